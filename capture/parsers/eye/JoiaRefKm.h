#pragma once
// The JOIA refraction / keratometry / tonometry exam of one XML file, as the KensaDataEdit2210
// family and the MR-6000 write it, and its output: the 25 items with the chart side file, the
// single measurements, and the tonometry file under the code plus one.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/eye/EyeSideFile.h"
#include "capture/parsers/eye/TagLines.h"

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace qz::parsers::eye {

// The lines an importer's detail log (the slot's LogMeisai "1") writes to the capture log alone:
// the text, the file it names, "-" and the usual tail. An empty text is not written.
struct EyeDetail {
    std::string_view start;     // before the link folder is looked at (names no file)
    std::string_view rawSave;   // before the raw copy of an input
    std::string_view openIn;    // before an input is read
    std::string_view closeIn;   // after it was read
    std::string_view deleteIn;  // after it left the link folder
    std::string_view moved;     // per result file moved: its work path, "-" and its hand-over path
    std::string_view openOut;   // per result file started: its work path
    std::string_view openedOut; // the same, with "-" and the file's number among the input's
    std::string_view closeOut;  // per result file of result lines (not one of an error line)
    std::string_view deleteOut; // per empty result file deleted: its work path
    // Per result line: the text said after it (the result file's path follows), "" for none;
    // null: no such lines.
    std::string (*lineOut)(const std::string& line) = nullptr;
    // A result file after the first of an input is said opened with this text alone, when given.
    std::string_view openNext = {};
    // Whether the side file a result file's lines name (GazouFile) is said opened, opened with its
    // number and written ("出力データopenG:", "出力データopenG(ato):", "出力データWrite(G):"),
    // after the result file's opening lines.
    bool sideFile = false;
};
inline constexpr EyeDetail kNoDetail{};
// The detail texts of the result lines of the 2210 family by their item: "出力データWrite:" after
// items 010 to 250, "出力データWrite<k>:" after a measurement row of item k, "出力データWrite眼圧:"
// after the pressures and "出力データWrite角膜:" after the corneal thickness.
std::string JoiaLineText(const std::string& line);
// The eye XML importers' own texts: KensaDataEdit2210's, with its side file, item lines and the
// tonometry file.
inline constexpr EyeDetail kXmlDetail{"Start:",
                                      "受信データ保存(xml):",
                                      "受信データopen:",
                                      "受信データclose:",
                                      {},
                                      {},
                                      "出力データopen:",
                                      "出力データopen(ato):",
                                      "出力データclose:",
                                      {},
                                      &JoiaLineText,
                                      "出力データopen眼圧:",
                                      true};
// CT-800A's texts; its result lines are numbered by their item (RT 1, LT 2, comment 3).
std::string TonometerLineText(const std::string& line);
inline constexpr EyeDetail kFileDetail{{},
                                       "受診データSlog保存 -- File:",
                                       "File Open(In) -- File:",
                                       "File Close(In) -- File:",
                                       "File Delete(In) -- File:",
                                       "File Move -- File:",
                                       "File Open(Out) -- File:",
                                       {},
                                       {},
                                       "File Delete -- File:",
                                       &TonometerLineText};

// One detail line (written only when the slot's LogMeisai is "1").
void DetailLine(ParseRun& run, std::string_view text, const std::string& subject);

// `write` throws NotTheFormat, before it starts a result file, for a file that cannot be read as
// the instrument's: the file is set aside with that reason.
struct NotTheFormat : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// One tick over the link folder's XML files (the folder made when missing), in name order: `write`
// is given each ready file's bytes as read, then its result files are handed over before the file
// is removed (empty result files deleted); `write` returns false to keep the input for the next
// tick. A file that cannot be read stays, logged, and ends the tick; one gone since the listing is
// logged "読込ファイルが存在していません。(Read) -- ".
void ImportEyeFiles(ParseRun& run, const std::function<bool(std::string&& bytes)>& write,
                    const EyeDetail& detail = kNoDetail);

// One examination per start: with IDEntry "2", a tick that read a file asks for the program's
// ordinary end once its files are handed over.
void EndInIdModeTwo(ParseRun& run, bool readAFile);

// A list number read whole ("10" is ten, "01" one); -1 when it is not a number.
int ListNumber(std::string no);

// Flags an intraocular pressure on the run's line (range 9 to 21).
void IopFlag(ParseRun& run, const std::string& value);
// Pressures of one eye as "average/1st/2nd/3rd" (entries 0 to 3, each trimmed, a missing one
// empty); nullopt when all four are blank.
std::optional<std::string> Pressures(const std::map<int, std::string>& table);
// The tonometer lines of an examination: RT (010) and LT (020) as Pressures gives them, flagged on
// their average, each only when it has a value (with `needAverage` only when it has an average),
// then the comment line (040) with the time "HH:MM" of the line's KensaHm.
void WritePressures(ParseRun& run, const std::map<int, std::string>& right, const std::map<int, std::string>& left,
                    bool needAverage);

struct JoiaEye {
    std::map<int, Refraction> ref;      // 0 median, 1.. list numbers
    std::map<int, std::string> se;      // spherical equivalent by the same entries
    std::map<int, Kerato> kerato;       // 0 median, 1..
    std::map<int, std::string> iop;     // 0 average, 1..
    std::map<int, std::string> pachy;   // 0 average, 1..
    std::string correctedIop;
    int refCount = 0, keratoCount = 0;  // last list number read for this eye (0: none)
};

// The nsCommon header of a JOIA file, searched line by line: the first ID after each patient tag,
// the model name, the date as written and the time with its ":" removed.
struct JoiaHead {
    std::optional<std::string> patientId;
    std::string model, date, time;
    bool inPatient = false; // between a patient tag and the ID after it
    void Line(const TagLine& line);
};

struct JoiaExam {
    JoiaHead head;
    std::string measureType;
    JoiaEye right, left;
    std::string vd, pd;
    bool refKm = false;  // measure type REF or KM read
    bool tonometry = false;
    bool pachymetry = false;
};

struct JoiaRules {
    bool (*modelAccepted)(const std::string& model);
    // Main items and side file only for a REF or KM exam (else an empty result file).
    bool mainOnlyForRefKm;
    const EyeDetail* detail = &kNoDetail;
    bool pachyLists = false;     // the PachyList / PachyAverage / CCT_mm pachymetry is read
    bool cctInCorrected = false; // the nsTM:CCT beside the corrected pressure is read
};

// Reads the exam out of a file's lines by tag search (TagLines). Throws NotTheFormat for bytes that
// are no text, a value whose closing tag is not on its line, and a value of a table under no entry
// (none met yet, or a list number that is no number); the tables grow past their written entries.
JoiaExam ReadJoia(const std::string& bytes, const JoiaRules& rules);

// Writes one exam into the run: gates, side file, items, single measurements (MeisaiOut "1") and
// the tonometry file; logs readings past the tables. False (reported) when the side file could not
// be written: nothing of the exam is written then.
bool WriteJoia(ParseRun& run, const JoiaExam& exam, const JoiaRules& rules);

} // namespace qz::parsers::eye
