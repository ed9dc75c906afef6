#pragma once
// Pieces the laboratory CSV imports share: a line cut into its
// columns and the clean-ups of their remark and item columns.
#include "capture/parsers/ParseFrame.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers {
class ImportCycle;
}

namespace qz::parsers::folderimport {

// The lines of an input (CP932 text); an unreadable one is set aside by the cycle and gives nothing.
std::optional<std::vector<std::string>> InputLines(ImportCycle& cycle, const std::filesystem::path& file);

// Whether the cycle has inputs to read. An empty link folder is said at every tick ("出力データなし -- "),
// a folder whose files are not yet still is not;
// an unusable one the cycle reports once, and the polling goes on. The inputs found are listed in
// the data folder's work list (WorkListName).
bool AnyInput(ParseRun& run, const ImportCycle& cycle);

// An import whose link folder is missing, where that must end the program: the cycle has said so
// in the importer's own line; the abnormal end follows, with no error text of its own. Used where
// polling on (or a run-once "no data") would let the site take a missing folder for an empty one.
[[noreturn]] void EndWithoutLinkFolder(ParseRun& run);

// The list of the inputs a pass found, in the data folder: "WkData<code>.txt".
std::string WorkListName(const ParseRun& run);

// Each ready input of the cycle, numbered from 1, with its raw copy kept as a ".csv" and its lines
// given to `read`; an unreadable input is set aside.
void EachInput(ParseRun& run, ImportCycle& cycle,
               const std::function<void(const std::filesystem::path&, const std::vector<std::string>&)>& read,
               ParseRun::RawNumber copyName = ParseRun::RawNumber::AfterStamp);

// One pass of the laboratory CSV imports that make a result file per sample line: every "*.csv"
// below the link folder (made when missing), "出力開始(Write) -- " and the work list when there is
// any, each line from
// `firstLine` (0-based) that is not blank given to `sample`, each input removed only once its
// result files lie in the hand-over folder, and one "出力完了(Write) -- " for the whole pass.
// `refuse`, when given, names what makes a sample line unreadable (empty when it is fine); an input
// holding such a line is set aside whole with that reason before anything of it is written.
// `isSample`, when given, tells a sample line among the lines before `firstLine`: a file whose
// first line is one is the rest of a copy cut after its header went, and that line is read.
void SampleLinePass(ParseRun& run, std::size_t firstLine, const std::function<void(const std::string&)>& sample,
                    const std::function<std::string(const std::string&)>& refuse = {},
                    const std::function<bool(const std::string&)>& isSample = {});

// A line without its double quotes, cut at every "," (no quoting); columns counted from 0.
struct CsvColumns {
    explicit CsvColumns(std::string_view line);
    std::vector<std::string> c;
    // Column n as it stands; empty beyond the line.
    const std::string& At(std::size_t n) const;
    bool Has(std::size_t n) const { return n < c.size(); }
};

// A remark column: trimmed, every blank (half or full width) removed.
std::string NoBlanks(std::string_view text);

// The value of an item as the laboratory system sent it: a number keeps its decimals (leading zeros
// go, a measured zero stays "0"), then "<" and ">" are written full width.
std::string ItemValue(std::string_view text);

// Writes `carrier` as a line of the run's open result file and restores the line being built.
void WriteOther(ParseRun& run, const CurrentLine& carrier);

} // namespace qz::parsers::folderimport
