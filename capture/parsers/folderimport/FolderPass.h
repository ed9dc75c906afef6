#pragma once
// Pieces the laboratory CSV imports share: the link folder made when missing, a line cut into its
// columns and the clean-ups of their remark and item columns.
#include "capture/parsers/ParseFrame.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers {
class ImportCycle;
}

namespace qz::parsers::folderimport {

// Makes the slot's link folder when it is set but missing (a failure is left to the import cycle,
// which reports the unusable folder).
void MakeLinkFolder(const ParseRun& run);

// The lines of an input (CP932 text); an unreadable one is set aside by the cycle and gives nothing.
std::optional<std::vector<std::string>> InputLines(ImportCycle& cycle, const std::filesystem::path& file);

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
