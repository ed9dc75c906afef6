#pragma once
// Outside laboratories' result files in the MEDIS fixed-column format: records of 256 CP932 bytes,
// of which the first 255 are read. Positions count bytes from 1, so a double-byte name in a record
// moves nothing after it; each field is decoded on its own once cut.
//
// Record layout as the imports read it:
//   9-18 patient ID (10), 23-28 the care laboratory's patient ID (6),
//   79-238 five item slots of 32 bytes: item code (17), value (8), qualifier (1), unused (6),
//   239-246 examination date, 247-248 hour, 250-254 abnormality flags of slots 1 to 5.
//
// Usage of the import (one pass over the link folder):
//   MedisRules rules = ...;                       // patient position, option columns, backups
//   SettingsTable options = capture::OptionLoad9010(ctx.baseFolder);
//   MedisOutcome out = ImportMedis(run, options, rules);
#include "capture/common/SettingsTable.h"
#include "capture/parsers/ParseFrame.h"

#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::folderimport {

class MedisRecord {
public:
    static constexpr std::size_t kCut = 256;  // bytes per record in the file
    static constexpr std::size_t kRead = 255; // bytes of it that are read

    explicit MedisRecord(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t Size() const { return bytes_.size(); }
    const std::string& Bytes() const { return bytes_; }
    // `width` bytes from 1-based byte position `pos`, decoded to UTF-8 (shorter beyond the end).
    std::string Cut(std::size_t pos, std::size_t width) const;

    std::string Date() const { return Cut(239, 8); }
    // "HH0000", or "000000" when the hour is blank or "00".
    std::string Time() const;

    struct Slot {
        std::string code;  // trimmed
        std::string value; // trimmed, the qualifier's sign in front ("L" <, "E" <=, "U" >=, "o" >)
    };
    // Slot 1 to 5.
    Slot ItemSlot(int n) const;
    // The abnormality flag of slot n as a result field: "異常値", "L", "H", "パニック値" or empty.
    std::string Flag(int n) const;

private:
    std::string bytes_;
};

// Every CR and LF byte removed (line ends and stray ones alike; neither occurs inside a CP932
// character), then the bytes cut into records of 256, of which 255 are kept; the last record may
// be shorter.
std::vector<MedisRecord> CutMedisRecords(std::string_view bytes);

// Option-table columns (0-based, as the settings files number them; -1 for none) that give a
// matched item's fields.
struct MedisColumns {
    int name = -1, unit = -1;
    int code = -1; // the system's item code; -1 keeps the laboratory's code
    // Field 21, 11 (lower bound) and 12 (upper bound) for a male and a female patient. A patient
    // of unknown sex gets none of them.
    int male[3] = {-1, -1, -1};
    int female[3] = {-1, -1, -1};
    int more[4] = {-1, -1, -1, -1}; // fields 22 to 25, whatever the sex
};

// The columns of "QZ_OPTION9010.DAT" (and of the table of code 9060, laid out alike).
extern const MedisColumns kOption9010Columns;

// A matched item's code, name, unit, bounds by sex ("1" male, "2" female, else none) and fields 21
// to 25 from option row `row` (1-based).
void TakeOptionRow(CurrentLine& line, const capture::SettingsTable& options, int row, const MedisColumns& columns,
                   std::string_view sex);

struct MedisRules {
    // Patient ID at 9-18 trimmed, or at 23-28 cleaned ("001234" -> "1234", blank -> "0").
    enum class Patient { At9, At23 } patient = Patient::At9;
    MedisColumns columns;
    // An item without an option row: written with the laboratory's code and one log line each, and
    // told to the user one box each (MedisOutcome::unknownItems); written with one log line each; or
    // left out without a word.
    enum class Unmatched { WriteShown, WriteLogged, Drop } unmatched = Unmatched::WriteShown;
    // The copy of each input in the slot's OutPath: none, or named by the time with this ending
    // when the slot's OutFile is empty.
    std::string backupEnding;
    EmptyFile empty = EmptyFile::HandOver;
    // The routine the missing-folder line names ("IngaiEdit").
    std::string_view routine;
    // The work files in the data folder: the list of the pass's inputs ("WkData9010.txt") and every
    // record of the pass as one line ("WkData9010-2.txt", replaced at every pass that reads).
    std::string listFile, recordsFile;
};

struct MedisOutcome {
    bool folderUsable = false;
    bool found = false;                    // "*.dat" files were there, read or not yet still
    int inputs = 0;                        // inputs read
    int handedOver = 0;                    // inputs whose result files went over (and were removed)
    // For each item without an option row, in order: "検査コードが存在してません -- ID:" patient "-CD:" code.
    std::vector<std::string> unknownItems;
};

// One pass: every "*.dat" below the link folder, one result file per run of records of one patient
// and date within an input, each input removed once its result files went over. The files go over
// without a "出力完了(Write) -- " line each: the caller closes the pass with its own line.
MedisOutcome ImportMedis(ParseRun& run, const capture::SettingsTable& options, const MedisRules& rules);

} // namespace qz::parsers::folderimport
