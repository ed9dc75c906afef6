#pragma once
// Per-instrument option files QZ_OPTION<code>.DAT in the data folder.
//
// Usage:
//   SettingsTable t1350 = OptionLoad1350(ctx.baseFolder);    // at start, by instrument code
//   int row = t1350.FindRow(1, testCode);                    // first matching row, 0 if none
//   OptionHistory1570 seen = OptionLoad1570(ctx.baseFolder);
//   if (!seen.Contains(f)) { ...capture...; seen.Append(f); }
// A missing or unreadable file gives an empty table; each load starts from an empty table.
#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <optional>
#include <string>

#include "capture/common/SettingsTable.h"

namespace qz::capture {

SettingsTable OptionLoad9000(const std::filesystem::path& base);    // value, replacement
SettingsTable OptionLoad9000_2(const std::filesystem::path& base);  // selector, value, replacement
SettingsTable OptionLoad9030(const std::filesystem::path& base);    // key, -, -, name, unit, from, to
SettingsTable OptionLoad1350(const std::filesystem::path& base);    // test code, item name
SettingsTable OptionLoad1380(const std::filesystem::path& base);    // test code, item name
SettingsTable OptionLoad1720(const std::filesystem::path& base);    // item name, "1" = written
SettingsTable OptionLoad2190(const std::filesystem::path& base);    // code, name, unit
SettingsTable OptionLoad9010(const std::filesystem::path& base);    // 14 columns
SettingsTable OptionLoad9050(const std::filesystem::path& base);    // 9 columns, "'" lines skipped
SettingsTable OptionLoad9060(const std::filesystem::path& base);    // 14 columns
// Test number, test name, item code of the 7180-type analyser's order answer. Every line is a
// row ("'" starts no comment here); without the file the 37 built-in rows.
SettingsTable OptionLoad2140(const std::filesystem::path& base);
// The 37 built-in rows of that table (item codes "2140" + row x 10 in three digits).
SettingsTable Option2140BuiltIn();

// The history of measurements the importer of code 1570 has captured: the first four fields of
// each, trimmed. It grows without a row limit so that no measurement is ever captured twice.
class OptionHistory1570 {
public:
    using Key = std::array<std::string, 4>;
    explicit OptionHistory1570(std::filesystem::path file) : file_(std::move(file)) {}
    const SettingsTable& Table() const { return table_; }
    bool Contains(const Key& key) const;
    // Appends "a,b,c,d," as one line to the file (created when missing) and adds the row. Returns
    // false when the line could not be written (the row is then not added).
    bool Append(const Key& key);

    // The line Append writes for `key` and the place where the file ends now, for a caller that
    // adds it in a step which a restart must not repeat (a hand-over note). nullopt when the file
    // cannot be looked at.
    struct Planned {
        std::string bytes;
        std::uintmax_t at = 0;
    };
    std::optional<Planned> PlanAppend(const Key& key) const;
    // The row of a line such a step added.
    void Took(const Key& key);
    // Adds the lines the file gained at its end since it was loaded or added to here: a hand-over
    // finished at a start or a later tick added its line. A file removed or cut short takes no row
    // away until the next start.
    void Refresh();
    const std::filesystem::path& File() const { return file_; }
    // A line whose first four fields are no Shift_JIS text has no row to record it by: true the first
    // time it is met while the program runs.
    bool FirstRefusal(const std::string& line) { return refused_.insert(line).second; }

private:
    std::set<std::string> refused_;
    friend OptionHistory1570 OptionLoad1570(const std::filesystem::path& base);
    std::filesystem::path file_;
    SettingsTable table_;
    std::optional<std::uintmax_t> knownSize_; // the file's length as this table knows it
};

OptionHistory1570 OptionLoad1570(const std::filesystem::path& base);

} // namespace qz::capture
