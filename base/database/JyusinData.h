#pragma once
// The received-data array of the result import: lines of one result file, each split at ",".
// Field k of a line holds field k + 1 of the result record. The manual-entry windows and the
// health-check forms fill arrays of the same layout. Lines and fields grow as they are set; a
// field that was never set reads as empty text.
#include <string>
#include <string_view>
#include <vector>

namespace qz::db {

class JyusinData {
public:
    JyusinData() = default;

    const std::string& at(int line, int field) const;
    void set(int line, int field, std::string value);
    // Replaces line `line` by `fields`.
    void setFields(int line, std::vector<std::string> fields);
    // Replaces line `line` by the fields of `csvLine` split at every "," (no quoting).
    void setLine(int line, std::string_view csvLine);
    // Number of lines held (index of the last line set + 1).
    int lineCount() const { return static_cast<int>(lines_.size()); }
    void clear() { lines_.clear(); }

private:
    std::vector<std::vector<std::string>> lines_;
};

} // namespace qz::db
