#pragma once
// The master-file editor without Qt: one settings table (a copy of the program's table, or the
// file read afresh) edited in memory by row number, the input check, update and delete marks, and
// the save at close: the old file is copied to a dated backup under a free name, the new content
// is written to a temporary file and renamed over the old one, and the table is read back through
// the file's loader. A line the loader could not read (SettingsTable::Refused) is written back
// byte for byte at its place, unless its row was deleted or given values. The window
// (MasterFileForm) only shows and forwards.
//
// Use: MasterEditor ed(file, startTable, dataFolder); ed.listedRows() for the list, ed.load(row)
// for a double-click, ed.update(values, env) for the update button (a CheckFailure to show, or
// nothing), ed.markDeleted(rows), and at close ed.changed() ? ed.save(now) : nothing. After a good
// save ed.table() holds what the file holds: the caller swaps it into the program's tables.
#include "main/masters/MasterFile.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz::masters {

struct SaveOutcome {
    bool ok = false;
    std::string error;               // why the save failed (the old file is then untouched)
    std::filesystem::path backup;    // the backup made ("" when there was no old file)
};

class MasterEditor {
public:
    MasterEditor(const MasterFile& file, SettingsTable start, std::filesystem::path dataFolder);

    const MasterFile& file() const { return *file_; }
    const SettingsTable& table() const { return table_; }
    std::filesystem::path path() const;

    bool deleted(int row) const;
    // Rows the list shows, in row order: live and listed by the file.
    std::vector<int> listedRows() const;
    int liveRows() const;
    // "No." of a row, and its cells for the list's further columns.
    std::string numberText(int row) const;
    std::vector<std::string> listCells(int row) const;

    // A double-click: the row's values for the fields (a choice as its stored code, a choices
    // list with blanks) and editing of that row begins.
    Values load(int row);
    bool editing() const { return editing_; }
    int editRow() const { return editRow_; }

    // The update button: the file's check, then the text checks that keep the file sound (no ","
    // or line break in a field, no "'" starting a line) and the row limit for a new row. On
    // success the row is replaced (after load) or appended; nullopt.
    std::optional<CheckFailure> update(const Values& values, const CheckEnv& env = {});
    // Marks the rows deleted (also with none: the file is then rewritten at close).
    void markDeleted(const std::vector<int>& rows);
    // Appends rows to the table after the check of update() for each (rows of an instrument's
    // initial data); nothing is appended when one fails or the limit would be passed.
    std::optional<CheckFailure> append(const SettingsTable& rows);

    // "1" once an update, a delete or an append changed the table.
    bool changed() const { return changed_; }

    // Writes the file (see the head of this file) and reads it back. `now` names the backup.
    SaveOutcome save(std::chrono::system_clock::time_point now);

    // The message of a text that the file cannot hold in a field (named `label`), "" when it can.
    // `lineStart` for the field that begins a line.
    static std::string TextFault(std::string_view text, bool lineStart, std::string_view label);

private:
    std::optional<CheckFailure> soundCheck(const std::vector<std::string>& cells) const;
    std::vector<std::string> cellsOf(const Values& values, int baseRow) const;

    const MasterFile* file_;
    SettingsTable table_;
    std::filesystem::path folder_;
    std::vector<bool> deleted_;
    bool editing_ = false;
    int editRow_ = 0;
    bool changed_ = false;
};

// The backup name of a save at `now`: "YYYYMMDDHHMMSS_<file>" in the folder, or, when that name
// is taken, "YYYYMMDDHHMMSS-2_<file>", "-3", ... (a second save in one second keeps the first
// backup).
std::filesystem::path BackupPath(const std::filesystem::path& folder, std::string_view fileName,
                                 std::chrono::system_clock::time_point now);

} // namespace qz::masters
