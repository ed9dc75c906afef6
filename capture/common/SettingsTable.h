#pragma once
// The site-kept tables of the capture programs (QZ_OPTION*, QZ_DATA*, QZ_KENSAKOMOKU*, QZ_SEQ):
// CP932 text, one row per line, fields split at every "," (no quoting), each field trimmed.
//
// Usage:
//   SettingsTable t = LoadSettingsTable(base / "QZ_OPTION1350.DAT", {.maxRows = 1000, .columns = 2});
//   if (int row = t.FindRow(1, testCode)) name = t.Cell(row, 2);
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qz::capture {

struct TableSpec {
    std::size_t maxRows = 0;     // lines past this row are not stored; 0 = no limit
    int columns = 0;             // fields 1..columns are kept, further ones ignored
    bool skipComments = false;   // a line starting with "'" takes no row
};

class SettingsTable {
public:
    // Rows and columns count from 1. Cells outside the table read as "".
    int Count() const { return static_cast<int>(rows_.size()); }
    const std::string& Cell(int row, int col) const;
    // First row (1..Count) whose column `col` equals `key` exactly; 0 when none.
    int FindRow(int col, std::string_view key) const;
    void AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    void Clear() {
        rows_.clear();
        refusedLines_.clear();
    }
    const std::vector<std::vector<std::string>>& Rows() const { return rows_; }

    // The file the table was read from, and the numbers (from 1) of its lines that held a byte
    // that is not CP932. Such a line gives no cell text: it takes its place as an empty row (a
    // comment line where comments are skipped is passed over as before).
    const std::filesystem::path& File() const { return file_; }
    void SetFile(std::filesystem::path file) { file_ = std::move(file); }
    const std::vector<int>& RefusedLines() const { return refusedLines_; }
    void AddRefusedLine(int line) { refusedLines_.push_back(line); }

private:
    std::vector<std::vector<std::string>> rows_;
    std::filesystem::path file_;
    std::vector<int> refusedLines_;
};

enum class TableFile { Loaded, Missing, Unreadable };

// Splits text into lines at CR LF, CR or LF as a line-by-line read does (a final line end makes no
// extra line).
std::vector<std::string> SplitTableLines(std::string_view text);
// Splits a line at every "," and trims blanks from each field.
std::vector<std::string> SplitTableFields(std::string_view line);

// Reads `path` into a fresh table. A missing file, and one that exists but cannot be read, give
// an empty table (`status` tells which). The bytes are split at line ends first and each line is
// decoded on its own, checked: a line that does not decode is an empty row, listed in
// RefusedLines() for the caller to log.
SettingsTable LoadSettingsTable(const std::filesystem::path& path, const TableSpec& spec,
                                TableFile* status = nullptr);
// Builds a table from lines already in memory (built-in rows) by the same rules.
SettingsTable TableFromLines(const std::vector<std::string>& lines, const TableSpec& spec);
// Builds a table from a file's bytes by the rules of LoadSettingsTable; `firstLine` is the number
// of the first line of `bytes` in its file (for RefusedLines).
SettingsTable TableFromBytes(std::string_view bytes, const TableSpec& spec, int firstLine = 1);

// Writes `lines` as a new CP932 file with CR LF line ends, only when no file exists there.
bool WriteTableFileIfMissing(const std::filesystem::path& path, const std::vector<std::string>& lines);

} // namespace qz::capture
