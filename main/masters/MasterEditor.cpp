/*
 * Edits one master table in memory and writes it back to its file. A load followed by update
 * replaces that row, while update without a load adds one; append adds many rows at once. Deleting
 * only sets a flag, so row numbers stay valid until save leaves the flagged rows out and reloads
 * the table. Lines the loader refused are carried along and written back byte for byte.
 */
#include "main/masters/MasterEditor.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"

#include <cstdio>

namespace qz::masters {

// Only the address of the MasterFile is kept, so it must outlive the editor.
MasterEditor::MasterEditor(const MasterFile& file, SettingsTable start, std::filesystem::path dataFolder)
    : file_(&file), table_(std::move(start)), folder_(std::move(dataFolder))
{
}

std::filesystem::path MasterEditor::path() const { return folder_ / std::string(file_->rule.fileName); }

// The flags are indexed by row number and reach only as far as the highest row ever marked; a row
// beyond them is not deleted.
bool MasterEditor::deleted(int row) const
{
    return row >= 0 && row < static_cast<int>(deleted_.size()) && deleted_[static_cast<size_t>(row)];
}

// Returns table row numbers, not list positions, so there are gaps: with row 2 of 3 deleted the
// result is 1, 3.
std::vector<int> MasterEditor::listedRows() const
{
    std::vector<int> rows;
    for (int r = 1; r <= table_.Count(); ++r)
        if (!deleted(r) && (!file_->listed || file_->listed(table_, r))) rows.push_back(r);
    return rows;
}

// Rows that the listed filter hides are counted as well, because this is the number held against
// rowLimit.
int MasterEditor::liveRows() const
{
    int n = 0;
    for (int r = 1; r <= table_.Count(); ++r)
        if (!deleted(r)) ++n;
    return n;
}

std::string MasterEditor::numberText(int row) const
{
    if (!file_->fourDigitNumbers) return std::to_string(row);
    char text[16];
    std::snprintf(text, sizeof text, "%04d", row);
    return text;
}

std::vector<std::string> MasterEditor::listCells(int row) const
{
    std::vector<std::string> cells;
    for (const ListColumn& c : file_->columns) cells.push_back(c.cell(table_, row));
    return cells;
}

// Puts the editor in edit mode, so the next successful update writes to this row instead of adding
// one. In fields marked spacesAsUnderscore a stored "A_B" is handed out as "A B".
Values MasterEditor::load(int row)
{
    Values values;
    for (const Field& f : file_->fields) {
        std::string v = table_.Cell(row, f.column);
        values.push_back(f.spacesAsUnderscore ? ReplaceAll(v, "_", " ") : v);
    }
    editing_ = true;
    editRow_ = row;
    return values;
}

// Returns an empty text when the value can be stored. Cells are joined with commas and no quoting,
// so a comma would shift the following columns and a line break would split the row. An empty
// label also drops the particle that would follow it.
std::string MasterEditor::TextFault(std::string_view text, bool lineStart, std::string_view label)
{
    const std::string l(label);
    if (text.find(',') != std::string_view::npos) return l + (l.empty() ? "" : "に") + "「,」(カンマ)は入力できません。";
    if (text.find_first_of("\r\n") != std::string_view::npos) return l + (l.empty() ? "" : "に") + "改行は入力できません。";
    // The reader trims fields, so a blank before the "'" would not keep the line a row for long.
    std::string_view t = TrimView(text);
    if (lineStart && !t.empty() && t.front() == '\'') return l + (l.empty() ? "" : "の") + "先頭に「'」は入力できません。";
    return "";
}

// Later writes win: a field replaces a fixed cell of the same column, and both replace the base
// row's value. If values is shorter than the field list, the remaining columns keep what they had.
std::vector<std::string> MasterEditor::cellsOf(const Values& values, int baseRow) const
{
    // Cells of the stored columns firstColumn.. in file order: the base row's (columns that are
    // no field keep their value), the fixed cells, then the fields on top.
    const TableRule& rule = file_->rule;
    std::vector<std::string> cells;
    for (int c = 0; c < rule.fields; ++c) cells.push_back(table_.Cell(baseRow, rule.firstColumn + c));
    auto put = [&](int column, const std::string& v) {
        // Columns outside the stored range are ignored: with firstColumn 1 and three fields,
        // column 3 goes to index 2 and column 4 nowhere.
        int i = column - rule.firstColumn;
        if (i >= 0 && i < rule.fields) cells[static_cast<size_t>(i)] = v;
    };
    for (const auto& [column, v] : file_->fixedCells) put(column, v);
    for (size_t i = 0; i < file_->fields.size() && i < values.size(); ++i) {
        const Field& f = file_->fields[i];
        put(f.column, f.spacesAsUnderscore ? JoinChoices(values[i]) : values[i]);
    }
    return cells;
}

// Checks every cell of the row, including those no field covers; a fault there is reported with
// field -1 and no label. Only the first cell starts a line, so only it is tested for a leading
// "'".
std::optional<CheckFailure> MasterEditor::soundCheck(const std::vector<std::string>& cells) const
{
    const TableRule& rule = file_->rule;
    for (size_t i = 0; i < cells.size(); ++i) {
        int column = rule.firstColumn + static_cast<int>(i);
        int field = -1;
        std::string label;
        for (size_t f = 0; f < file_->fields.size(); ++f)
            if (file_->fields[f].column == column) {
                field = static_cast<int>(f);
                label = file_->fields[f].label == "～" ? "" : FieldLabel(file_->fields[f]);
            }
        std::string fault = TextFault(cells[i], i == 0, label);
        if (!fault.empty()) return CheckFailure{fault, field};
    }
    return std::nullopt;
}

namespace {
CheckFailure LimitFailure(int limit)
{
    return {"登録できるデータは" + std::to_string(limit) + "件までです。", -1};
}
} // namespace

// The table is untouched until all checks have passed, and a failure leaves edit mode on, so
// corrected values can be passed again for the same row.
std::optional<CheckFailure> MasterEditor::update(const Values& values, const CheckEnv& env)
{
    if (file_->check) {
        if (auto f = file_->check(values, env)) return f;
    }
    // Row 0 is always empty: a new row starts from empty cells.
    std::vector<std::string> cells = cellsOf(values, editing_ ? editRow_ : 0);
    if (auto f = soundCheck(cells)) return f;
    int target = editing_ ? editRow_ : 0;
    if (!editing_) {
        // Only a new row counts against the limit; with a limit of 100 an existing row can still
        // be changed when 100 are live.
        if (liveRows() >= file_->rowLimit) return LimitFailure(file_->rowLimit);
        // The number follows the last row, deleted ones included, so no flagged number is reused.
        target = table_.Count() + 1;
        table_.SetCount(target);
    }
    for (size_t i = 0; i < cells.size(); ++i)
        table_.SetCell(target, file_->rule.firstColumn + static_cast<int>(i), cells[i]);
    // save writes a refused row's original bytes in preference to its cells, so the new values
    // would be lost if that entry stayed.
    table_.DropRefusedRow(target);
    editing_ = false;
    changed_ = true;
    return std::nullopt;
}

// Numbers outside the table are skipped. Edit mode ends, so the next update adds a row rather than
// writing to one just flagged.
void MasterEditor::markDeleted(const std::vector<int>& rows)
{
    for (int r : rows) {
        if (r < 1 || r > table_.Count()) continue;
        if (static_cast<int>(deleted_.size()) <= r) deleted_.resize(static_cast<size_t>(r) + 1, false);
        deleted_[static_cast<size_t>(r)] = true;
    }
    editing_ = false;
    changed_ = true;
}

// All rows are checked before the first is added, so a failure leaves the table as it was. Only
// the character rules apply here; the file's own check function is not called.
std::optional<CheckFailure> MasterEditor::append(const SettingsTable& rows)
{
    if (liveRows() + rows.Count() > file_->rowLimit) return LimitFailure(file_->rowLimit);
    const TableRule& rule = file_->rule;
    for (int r = 1; r <= rows.Count(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < rule.fields; ++c) cells.push_back(rows.Cell(r, rule.firstColumn + c));
        if (auto f = soundCheck(cells)) {
            f->message = std::to_string(r) + "行目: " + f->message;
            // The fault lies in an incoming row, not in an input field, so the message names the
            // row instead.
            f->field = -1;
            return f;
        }
    }
    int n = table_.Count();
    for (int r = 1; r <= rows.Count(); ++r) {
        table_.SetCount(++n);
        for (int c = 0; c < rule.fields; ++c)
            table_.SetCell(n, rule.firstColumn + c, rows.Cell(r, rule.firstColumn + c));
        table_.DropRefusedRow(n);
    }
    editing_ = false;
    changed_ = true;
    return std::nullopt;
}

// Any failure returns before the table and its flags are touched, so the edits remain and save can
// be called again.
SaveOutcome MasterEditor::save(std::chrono::system_clock::time_point now)
{
    SaveOutcome out;
    const TableRule& rule = file_->rule;
    // A line the loader could not read goes back as it was, at its place: as its row (unless that
    // row was deleted or given values), or after the row it followed.
    std::vector<TableFileLine> store{{std::string(file_->header), false}};
    // Places the refused lines that hold no row number of their own. The last call also takes
    // lines that point past the end: with three rows, one recorded after row 5 is written after
    // row 3.
    auto refusedAfter = [&](int row, bool last) {
        for (const RefusedLine& l : table_.Refused())
            if (!l.counted && (l.row == row || (last && l.row > row))) store.push_back({l.bytes, true});
    };
    // Row 0 stands for lines ahead of the first row; in an empty table this call has to write them
    // all.
    refusedAfter(0, table_.Count() == 0);
    for (int r = 1; r <= table_.Count(); ++r) {
        if (!deleted(r)) {
            if (const RefusedLine* refused = table_.RefusedRow(r)) {
                store.push_back({refused->bytes, true});
            } else if (!file_->keepOnSave || file_->keepOnSave(table_, r)) {
                std::string line;
                for (int c = 0; c < rule.fields; ++c) {
                    if (c > 0) line += ',';
                    line += table_.Cell(r, rule.firstColumn + c);
                }
                if (file_->trailingComma) line += ',';
                store.push_back({std::move(line), false});
            }
        }
        // Runs for deleted rows too, so a refused line survives the deletion of the row it
        // followed.
        refusedAfter(r, r == table_.Count());
    }
    const std::filesystem::path target = path();
    const std::string name(rule.fileName);
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) {
        std::string bytes, why;
        std::filesystem::path backup = BackupPath(folder_, name, now);
        // The existing file is copied before it is overwritten; if that copy cannot be made, the
        // file is left alone.
        if (!ReadFileBytes(target, bytes) || !WriteFileAtomic(backup, bytes, &why)) {
            out.error = name + " のバックアップを作成できませんでした。" + why;
            return out;
        }
        out.backup = backup;
    }
    if (!WriteTableLines(target, store)) {
        out.error = name + " を書き込めませんでした。";
        return out;
    }
    // Deleted rows are gone after the reload and later rows move up, so the old flags must be
    // cleared and row numbers held by callers no longer apply.
    LoadTable(table_, rule, folder_);
    deleted_.clear();
    editing_ = false;
    changed_ = false;
    out.ok = true;
    return out;
}

// Only picks a free name and creates nothing. If "S_a.txt" exists for stamp S, it tries
// "S-2_a.txt", then "S-3_a.txt", so saves with equal stamps keep separate backups.
std::filesystem::path BackupPath(const std::filesystem::path& folder, std::string_view fileName,
                                 std::chrono::system_clock::time_point now)
{
    const std::string stamp = TimeStamp(now);
    std::filesystem::path p = folder / (stamp + "_" + std::string(fileName));
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(p, ec); ++n)
        p = folder / (stamp + "-" + std::to_string(n) + "_" + std::string(fileName));
    return p;
}

} // namespace qz::masters
