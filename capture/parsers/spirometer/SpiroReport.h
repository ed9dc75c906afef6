#pragma once
// The report file that a spirometer writes beside its result file, and the tables its lines are
// built from.
//
// Usage:
//   SideFile side(run);                    // named by ResultFileName2 in JyusinDataPath2
//   run.line.GazouFile = side.PathText();  // every result line of the examination points at it
//   side.Fields({"MACHINE", "HI-101", ""});
//   side.Curve("QZB-VC-START", points, "QZB-VC-END");
//   side.Write();                          // whole, before the result file is handed over
//
// Lines are comma-joined without quoting, CP932 with CR LF. Instrument differences stay in the
// tables (FieldRow, KeywordRow, CodeTable) that each parser passes in.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/spirometer/SpiroWords.h"
#include "base/foundation/TextCodec.h"

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::spirometer {

// One point line of a curve section: two numbers, each written with RoundedText at its decimals
// (kAsSummed: NumberText, for a value that sums unrounded steps).
struct CurvePoint {
    static constexpr int kAsSummed = -1;
    double x, y;
    int xDecimals = 2, yDecimals = 2;
};

class SideFile {
public:
    // Names the report in the run's JyusinDataPath2 (by ResultFileName3 with `middle` when one is
    // given). When no name can be made (folder unset or not creatable) the failure is logged and the
    // report is not written; PathText() is then empty.
    explicit SideFile(ParseRun& run, std::string_view middle = {});
    ~SideFile();
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string PathText() const { return path_.string(); }

    void Line(std::string_view line);
    // The fields joined by ",".
    void Fields(std::initializer_list<std::string_view> fields);
    // A curve section: start marker, one "x,y" line per point, end marker.
    void Curve(std::string_view start, const std::vector<CurvePoint>& points, std::string_view end);

    // Writes the report at once (atomically). A report that cannot be written is logged and
    // reported as a failure of the run.
    bool Write();
    // Write for a reception whose lines need the report: one that cannot be written (or named)
    // keeps the reception raw whatever Log says and leaves its open result file unfinished, so none
    // of its lines goes over without the report. False then, and the parser is done.
    bool WriteOrKeep();

private:
    ParseRun& run_;
    std::filesystem::path path_;
    std::string bytes_;  // the report so far in CP932, lines ended by CR LF
};

// A number as the report writes it: shortest decimal text with up to `digits` significant digits,
// no exponent, "0." before fractions, no trailing zeros ("0.1", "2.5", "-0.37", "0"). Curves kept
// in single precision are written with 7 digits.
std::string NumberText(double value, int digits = 15);
// The same text for a value that RoundOff left with at most `decimals` (0 to 4) decimals, written
// straight from its digits (curve sections hold thousands of them).
std::string RoundedText(double value, int decimals);

// Starts an examination: the line's fields fresh, without the date or time of an earlier
// reception, and its result file opened. The report is named next (SideFile), its path set as
// the line's GazouFile.
void BeginExamination(ParseRun& run);

// ---- code tables ------------------------------------------------------------------------------

struct CodeText {
    int code;
    std::string_view text;
};

struct CodeTable {
    std::span<const CodeText> codes;
    std::string_view otherNumber;  // a number the table does not list
    std::string_view notNumber;    // a text that is not a number
};

// The text of a numeric code: the number taken whole (halves to the even neighbour).
std::string CodeTextOf(const CodeTable& table, std::string_view value);

// Codes compared as text ("03" is not "3").
struct TextCode {
    std::string_view code, text;
};
// The text of the trimmed `value`; empty when no code is the same.
std::string TextCodeOf(std::span<const TextCode> codes, std::string_view value);

// Tables several instruments share.
extern const CodeTable kGenderCodes;  // 1 男性, 2 女性
extern const CodeTable kRaceCodes;    // 1 白人 .. 4 その他
extern const CodeTable kKankiCodes;   // ventilation type 0 正常 .. 3 混合, other numbers 未判定(判定不能)
extern const CodeTable kSmokingCodes; // 0 なし, 1 あり, 2 元喫煙
extern const CodeTable kPSmokeCodes;  // 0 なし, 1 あり
extern const CodeTable kMarkCodes;    // judgement grades 0 (-), 1 (+), 2 (++)
// The coded interpretation of the HI-series spirometers.
extern const CodeTable kHiJudgementCodes;     // 0 コメントなし .. 3 著しい肺機能障害なし
extern const CodeTable kHiDyspnoeaCodes;      // 0 コメントなし, 1 呼吸困難度未入力
extern const CodeTable kHiPatternCodes;       // 1 正常 .. 4 混合性
extern const CodeTable kHiSeverityCodes;      // 1 境界領域 .. 6 重度２
extern const CodeTable kHiReversibilityCodes; // 0 コメントなし, 1 無し, 2 有り
extern const CodeTable kHiPresenceCodes;      // 0 コメントなし, 1 有り, 2 なし
extern const CodeTable kHiQualityCodes;       // 1 ＯＫ, 2 ＮＧ, other numbers 未測定
// The first lines of an HI-series header: the model, the patient ID, the date and the time.
void HiHeaderLines(SideFile& side, std::string_view model, const std::string& id, const std::string& date,
                   const std::string& time);

// The 39 result items of the HI-series measurement records (HI-105, HI-302): the item name and the
// last three digits of its code, by item number (1 to 39, kHiItems[n - 1]).
struct HiItem {
    std::string_view name, suffix;
};
extern const std::span<const HiItem> kHiItems;

// An HI-series result item: the value with its decimals as sent (a measured 0 stays "0"), no line
// for an empty value or one of the two texts that stand for no value.
void HiResultItem(ParseRun& run, std::string_view name, const std::string& code, const std::string& value,
                  std::string_view unit, std::string_view none1 = "*******", std::string_view none2 = "-------");

// What an HI-series parser carries through one examination.
struct HiExam {
    ParseRun& run;
    std::filesystem::path folder;
    std::string stamp;
    SideFile& side;
    int code;
    // Two fields of the measurement record as received: whether the VC and FVC curves were recorded.
    std::string vcPresence, fvcPresence;
};
// The waveform block of an HI-series examination holds at most this many bytes.
inline constexpr std::size_t kHiMaxWaveBytes = 200001;

// The COPD stage of an HI-series record: the lines "COPD", "COPDコメント" (the stage) and
// "判読コメント" (its reading), each padded to five places.
void HiCopdLines(SideFile& side, const std::string& value);

// ---- rows by field number ---------------------------------------------------------------------

enum class RowForm {
    Header,  // label, value, third column
    Triple,  // label, value n, n+1, n+2, unit
    Value,   // label, value, "", "", unit
    Code,    // label, code text, "", "", ""
    Pair     // label, "", "", value n, n+1, unit
};

struct FieldRow {
    int field;
    std::string_view label;
    RowForm form;
    std::string_view unit;             // unit, or the third column of a header row
    const CodeTable* codes = nullptr;  // Code rows (and header rows that show a code text)
};

// The row of `row` over the trimmed `fields`; nullopt when a field it shows is not in the record.
std::optional<std::string> RowLine(const FieldRow& row, const std::vector<std::string>& fields);

// Fields 5 to 108 of the measurement record of the HI-series spirometers (HI-105, HI-801).
extern const std::span<const FieldRow> kHiMeasurementRows;
inline constexpr int kHiMeasurementLast = 108;

// Rows looked up by field number (tables are sorted by field).
const FieldRow* FindRow(std::span<const FieldRow> table, int field);

// ---- keyword records --------------------------------------------------------------------------

enum class KeywordValue {
    Head10,   // the first ten characters of the value field, untrimmed
    Numeric,  // the numeric part of the value field
    Code,     // the code text of the numeric part
    Strip     // the whole value field without the keyword `strip` that follows inside it
};

struct KeywordRow {
    std::string_view keyword;
    KeywordValue value;
    const CodeTable* codes = nullptr;
    bool shortLine = false;  // "keyword,text," instead of "keyword,text,unit"
    std::string_view strip = {};  // Strip rows: the next record's keyword
};

// The row of the first keyword (table order) that `field` ends with; nullptr when none.
const KeywordRow* KeywordOf(std::span<const KeywordRow> table, std::string_view field);
// The report text of a keyword field's value.
std::string KeywordText(const KeywordRow& row, std::string_view valueField);

// ---- small shared pieces ----------------------------------------------------------------------

// The last line of a text block file (CP932), every byte checked: "" for an empty file; nullopt
// when it is missing or unreadable; a file that does not decode gives its reason in `error` (the
// caller refuses the block, never reads it with a byte guessed).
std::optional<CheckedText> CheckedLastLine(const std::filesystem::path& path);
// The same for a parser that has checked its blocks first (RefusedUndecodedBlock): nullopt also
// for a file that does not decode.
std::optional<std::string> LastLine(const std::filesystem::path& path);
// Checks every text block (*.txt) of an examination's block folder before any is read: when one
// does not decode, the examination is begun, refused whole (Refused with the block's name and the
// place of the byte: raw copy, log line, error line) and handed over, and true is returned; nothing
// of it goes over with a byte guessed or apart from the patient it belongs to. The caller ends.
bool RefusedUndecodedBlock(ParseRun& run, const std::filesystem::path& folder);
// The last line of a decoded text ("" for an empty text); line ends CR LF, CR or LF.
std::string LastLineOf(const std::string& text);
// Fields of a line cut at ",", each trimmed.
std::vector<std::string> TrimmedFields(std::string_view line);
// The reception's block folder: the one the receive stage named, else "<data folder>/<name>".
std::filesystem::path BlockFolder(const ParseRun& run, std::string_view name);
// A binary curve block for its section, or nullopt when there is none to decode: a missing block
// writes the instrument's error line naming the file, an oversized one is passed over with a log
// line and kept as raw data. A block that is read is copied into the raw-data tree as block `number`.
std::optional<WordBlock> CurveBlockFor(ParseRun& run, const std::filesystem::path& file, std::size_t maxBytes,
                                       std::string_view stamp, int number);

// The same for the waveform block of an HI-series reception, whose words are also dumped one per
// line into "<prefix>_<patient ID reduced to safe characters>_<HHMMSS>_HAKEI.csv" beside it.
std::optional<WordBlock> WaveBlockWithDump(ParseRun& run, const std::filesystem::path& file, std::size_t maxBytes,
                                           std::string_view stamp, int number, std::string_view prefix);

// Curves of the HI-series waveform blocks. A time column in steps of `step` (summed in single
// precision, rounded to `decimals`) beside (sample - minimum) / 100:
std::vector<CurvePoint> TimeCurve(const std::vector<unsigned>& samples, unsigned minimum, double step, int decimals);
// (maximum - volume) / 100 beside flow / 100. A volume without its flow ends the curve, or with
// `padFlow` gets the flow 0.
std::vector<CurvePoint> FlowCurve(const std::vector<unsigned>& volume, unsigned maximum, const std::vector<int>& flow,
                                  bool padFlow = false);
// The lowest and the highest word of a curve (0 for a curve without words).
unsigned Lowest(const std::vector<unsigned>& words);
unsigned Highest(const std::vector<unsigned>& words);

// A part of the input was unusable: logged, its raw data kept whatever the slot's Log says, and the
// parser goes on with the next item or section.
void SkipWithLog(ParseRun& run, const std::string& what, const std::filesystem::path& raw,
                 std::string_view stamp, std::string_view number, std::string_view extension);
// A text block kept raw as the slot's Log says, and whatever it says when the block is refused (it
// did not decode): nothing received is lost with the refusal.
void KeepTextBlock(ParseRun& run, const std::filesystem::path& block, std::string_view stamp, std::string_view number,
                   bool refused);

// ---- control-list spirometers ----------------------------------------------------------------
// A control block lists the reception's blocks; keyword, comment and measurement text blocks
// start with a ten-character header that ends with the block number.

// Fields of a keyword or measurement block: tabs count as commas; fields are not trimmed.
std::vector<std::string> TabCommaFields(std::string_view line);
// The name of a table's first group: the first of `words` (longer words first) that field 0 ends
// with, when a digit (the end of the block number) stands right before its first occurrence.
// nullopt when that word stands at the very start of field 0: the block's header is missing, so the
// table cannot be read.
std::optional<std::string> FirstGroupName(std::string_view field0, std::initializer_list<std::string_view> words);
// The report label of comment block `number` ("0102" 技師コメント, "0103" 判読コメント, "0105"
// COPDコメント, and with `lungAge` "0106" 肺年齢コメント); empty for any other block.
std::string_view CommentLabel(std::string_view number, bool lungAge = false);
// The text of a comment block after its ten-character header; nullopt for a shorter line.
std::optional<std::string> CommentText(std::string_view line);

// A curve block of a control-list spirometer and its sample count (the word at byte 10).
struct ListCurve {
    WordBlock block;
    unsigned count = 0;
};
// The curve block `file`, read only (a missing block reads as empty and is not created). nullopt
// when it cannot be decoded: larger than 32,767 bytes or more than 32,767 samples; that block is
// passed over with a log line naming `what` and its raw data kept.
std::optional<ListCurve> LoadListCurve(ParseRun& run, const std::filesystem::path& file, const std::string& what,
                                       std::string_view stamp, std::string_view number);
// VC layout: scale S at byte 12, raw samples from byte 48. Time in steps of S/100, volume
// S x (largest sample - sample) / 10000.
std::vector<CurvePoint> VcListPoints(const ListCurve& curve);
// FVC layout: zero point Z at byte 12, flow and volume factors at 16 and 18, (flow, volume) word
// pairs from byte 54 in the sign rule; the volume of sample Z is the zero of the volume axis.
std::vector<CurvePoint> FvcListPoints(const ListCurve& curve);

} // namespace qz::parsers::spirometer

namespace qz::parsers::spirometer {

// The numbers of a control block's block list (four-character entries from character 28, at most
// 100), in list order, trimmed; entries that are not numbers are passed over. A blank first entry
// is passed over too; the next blank entry ends the list.
std::vector<std::string> BlockListNumbers(std::string_view controlLine);

} // namespace qz::parsers::spirometer
