#include "capture/common/SettingsTable.h"

#include <optional>
#include <system_error>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextLines.h"

namespace fs = std::filesystem;

namespace qz::capture {

const std::string& SettingsTable::Cell(int row, int col) const {
    static const std::string kEmpty;
    if (row < 1 || row > Count() || col < 1) return kEmpty;
    const auto& cells = rows_[static_cast<std::size_t>(row - 1)];
    return static_cast<std::size_t>(col) <= cells.size() ? cells[static_cast<std::size_t>(col - 1)] : kEmpty;
}

int SettingsTable::FindRow(int col, std::string_view key) const {
    for (int r = 1; r <= Count(); ++r)
        if (Cell(r, col) == key) return r;
    return 0;
}

std::vector<std::string> SplitTableLines(std::string_view text) {
    return qz::TextLines(text);
}

std::vector<std::string> SplitTableFields(std::string_view line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = line.find(',', start);
        // Blanks only: a tab around a field is part of it, as the sites' tables have always been read.
        out.emplace_back(qz::TrimView(
            line.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start)));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return out;
}

namespace {

bool IsComment(std::string_view line) { return !line.empty() && line.front() == '\''; }

// Adds one line as a row by the rule; false once the table is full.
bool AddLine(SettingsTable& t, std::string_view line, const TableSpec& rule) {
    // Past the last row a line is read but not kept, and the count stays at the table's size.
    if (rule.maxRows && static_cast<std::size_t>(t.Count()) >= rule.maxRows) return false;
    std::vector<std::string> fields = SplitTableFields(line);
    if (line.empty()) fields.clear();
    if (fields.size() > static_cast<std::size_t>(rule.columns)) fields.resize(static_cast<std::size_t>(rule.columns));
    t.AddRow(std::move(fields));
    return true;
}

} // namespace

SettingsTable TableFromLines(const std::vector<std::string>& lines, const TableSpec& rule) {
    SettingsTable t;
    for (const std::string& line : lines) {
        if (rule.skipComments && IsComment(line)) continue;
        if (!AddLine(t, line, rule)) break;
    }
    return t;
}

SettingsTable TableFromBytes(std::string_view bytes, const TableSpec& rule, int firstLine) {
    SettingsTable t;
    int number = firstLine - 1;
    bool full = false;
    // CR and LF never occur inside a CP932 character, so the lines are cut from the bytes and a
    // byte that does not decode costs only its own line; nothing of that line is read with a guess.
    qz::ForEachLine(bytes, [&](std::string_view raw) {
        ++number;
        if (full) return;
        // A comment is known by its first byte ("'" is ASCII), decodable or not.
        if (rule.skipComments && IsComment(raw)) return;
        const std::optional<std::string> line = qz::FromCp932Strict(raw);
        if (!line) {
            if (rule.maxRows && static_cast<std::size_t>(t.Count()) >= rule.maxRows) {
                full = true;
                return;
            }
            // The line keeps its place, so the rows after it keep their numbers.
            t.AddRow({});
            t.AddRefusedLine(number);
            return;
        }
        full = !AddLine(t, *line, rule);
    });
    return t;
}

SettingsTable LoadSettingsTable(const fs::path& path, const TableSpec& rule, TableFile* status) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (status) *status = TableFile::Missing;
        return {};
    }
    std::string bytes;
    // A file that exists but cannot be read counts as missing instead of stalling the load.
    if (!qz::ReadFileBytes(path, bytes)) {
        if (status) *status = TableFile::Unreadable;
        return {};
    }
    if (status) *status = TableFile::Loaded;
    SettingsTable t = TableFromBytes(bytes, rule);
    t.SetFile(path);
    return t;
}

bool WriteTableFileIfMissing(const fs::path& path, const std::vector<std::string>& lines) {
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    std::string bytes;
    for (const std::string& l : lines) bytes += qz::ToCp932(l) + "\r\n";
    return qz::WriteFileAtomic(path, bytes);
}

} // namespace qz::capture
