#include "capture/common/ItemTables.h"

#include <string>
#include <system_error>
#include <vector>

#include "base/foundation/SettingsTables.h"
#include "capture/common/ItemTablesBuiltin.h"

namespace fs = std::filesystem;

namespace qz::capture {

namespace {

template <std::size_t N>
std::vector<std::string> Lines(const std::array<const char*, N>& builtin) {
    return std::vector<std::string>(builtin.begin(), builtin.end());
}

// A table whose built-in file is written when the site has none. When the file cannot be
// written or read, the built-in rows serve from memory so the instrument still gets its items.
SettingsTable LoadWithBuiltinFile(const fs::path& path, const std::vector<std::string>& builtin,
                                  const TableSpec& rule) {
    WriteTableFileIfMissing(path, builtin);
    TableFile status = TableFile::Missing;
    SettingsTable t = LoadSettingsTable(path, rule, &status);
    if (status != TableFile::Loaded) t = TableFromLines(builtin, rule);
    return t;
}

SettingsTable Komoku(const fs::path& path) {
    return LoadSettingsTable(path, TableSpec{kItemTableRows, 4, true});
}

} // namespace

SettingsTable DataLoad1730(const fs::path& base) {
    const fs::path path = base / "QZ_DATA1730.DAT";
    std::error_code ec;
    if (fs::exists(path, ec)) return LoadSettingsTable(path, TableSpec{kItemTableRows, 3, false});
    SettingsTable t;
    int code = 1730010;
    for (const auto& [name, number] : builtin::kData1730) {
        t.AddRow({name, number, std::to_string(code)});
        code += 10;
    }
    return t;
}

SettingsTable DataLoad2760(const fs::path& base) {
    return LoadSettingsTable(base / "QZ_DATA2760.DAT", TableSpec{kItemTableRows, 4, true});
}

SettingsTable DataLoad2770(const fs::path& base) {
    return LoadWithBuiltinFile(base / "QZ_DATA2770.DAT", Lines(builtin::kData2770File),
                               TableSpec{kItemTableRows, 4, false});
}

SettingsTable KomokuLoad1610(const fs::path& base) {
    const SettingsTable file = LoadWithBuiltinFile(base / "QZ_KENSAKOMOKU1610.DAT",
                                                   std::vector<std::string>(qz::builtin::Komoku1610File().begin(), qz::builtin::Komoku1610File().end()),
                                                   TableSpec{kItemTableRows, 4, true});
    // The shared item list keeps name, test code and item code in that order.
    SettingsTable t;
    for (int r = 1; r <= file.Count(); ++r) t.AddRow({file.Cell(r, 3), file.Cell(r, 2), file.Cell(r, 4)});
    t.SetFile(file.File());
    for (int line : file.RefusedLines()) t.AddRefusedLine(line);
    return t;
}

SettingsTable KomokuLoad3000(const fs::path& base) { return Komoku(base / "QZ_KENSAKOMOKU3000.DAT"); }
SettingsTable KomokuLoad3150(const fs::path& base) { return Komoku(base / "QZ_KENSAKOMOKU3150.DAT"); }
SettingsTable KomokuLoad(const fs::path& base) {
    return LoadSettingsTable(base / "QZ_KENSAKOMOKU.DAT", TableSpec{0, 4, true});
}
SettingsTable KomokuLoad2990(const fs::path& base, bool* missing) {
    TableFile status = TableFile::Loaded;
    SettingsTable t = LoadSettingsTable(base / "QZ_KENSAKOMOKU2990.DAT", TableSpec{1000, 4, true}, &status);
    if (missing) *missing = status == TableFile::Missing;
    return t;
}

} // namespace qz::capture
