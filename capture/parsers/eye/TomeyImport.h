#pragma once
// The link-folder imports of the Tomey devices: one polling tick over the bracketed-key CSV files,
// and the attachment lines of the files a CSV lists ("[FILE]").
//
// Usage:
//   ImportTomeyCsv(run, [&](const std::vector<BracketLine>& lines, const std::filesystem::path& csv) {
//       ... read the lines, run.OpenResultFile(), write the items ...
//       WriteAttachments(run, csv, entries, {"2695", run.Name() + "(画像)", "1"});
//       return CsvDone{};                  // or CsvDone{"reason"} to set the CSV aside after its files
//   }, kKeys);
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/eye/BracketCsv.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::eye {

// What became of one CSV: its result files are handed over in either case; with a reason the CSV
// is then set aside (quarantined) instead of being deleted, so it is never read again.
struct CsvDone {
    std::optional<std::string> setAside;
};

// One tick over the link folder's "*.csv" files (any letter case) that are ready, in name order:
// each is copied raw, decoded from Shift_JIS and read with `keys` (every line, when `keys` is
// empty: BracketLine::key is then unused), the run's line is started afresh (date and time empty,
// patient "0" or the operator's, "HVE"), and `read` writes its result files. The CSV is deleted
// only once they are in the hand-over folder. A file that cannot be read or decoded is set aside.
void ImportTomeyCsv(ParseRun& run, std::span<const std::string_view> keys,
                    const std::function<CsvDone(const std::vector<BracketLine>&, const std::filesystem::path&)>& read);

// The header lines every Tomey CSV shares: "[PT_ID]" (the patient rule), "[ST_DT]" (M/D/Y) and
// "[ST_TM]" (12-hour clock) into the run's line; with `nowWhenBlank` a blank date or time is today's
// or now. False for any other key.
bool TomeyHeader(ParseRun& run, std::string_view key, const BracketLine& line, bool nowWhenBlank);

// Why a header line shows that its CSV is no reading of the device, or nullopt: a "[PT_ID]",
// "[ST_DT]" or "[ST_TM]" line without its value, a date without month, day and year (a blank one
// is today's with `nowWhenBlank`), a 12-hour time without its seconds, or a line of one of
// `valueKeys` (keys a model always writes with a value) without one. Tested before TomeyHeader;
// the CSV is then set aside with this reason, never filed under a patient, date or time made up.
std::optional<std::string> TomeyHeaderFault(std::string_view key, const BracketLine& line, bool nowWhenBlank,
                                            std::initializer_list<std::string_view> valueKeys = {});

// The code of an examination's image lines: the slot's code plus five ("2690" -> "2695").
std::string ImageCode(const std::string& code);

// One file a CSV lists: its name as written and the label that becomes part of its new name.
struct Attachment {
    std::string file, label;
};

// The entries of a "[FILE]" line: three elements each from element 1 on (file, unused, label),
// while an entry's first element is not the line's last; a missing label is empty.
std::vector<Attachment> FileEntries(const BracketLine& line);

struct AttachmentLines {
    std::string kikiCd;   // field 5
    std::string kikiName; // field 6
    std::string kind;     // attachment kind for ResultAttachName3 ("1" jpg, "2" PNG, else pdf)
    std::string tani;     // field 15: the unit the file's item lines left, where the device keeps it
};

// One line per entry into the run's open result file, "File01" ... in list order (item numbers
// going on past the tenth), the value being the attachment's generated name in JyusinDataPath2;
// each listed file beside `csv` is moved there under that name first, keeping its own extension. A
// listed name that is not a bare file name (a separator, "..") is refused with a log line; a
// listed file that is not there still gets its line. Date, time and patient are the run's line's.
// An attachment that cannot be kept fails the CSV, said once while the CSV stays.
void WriteAttachments(ParseRun& run, const std::filesystem::path& csv, const std::vector<Attachment>& entries,
                      const AttachmentLines& how);

} // namespace qz::parsers::eye
