#pragma once
// Item tables of a few instruments: the site's file in the data folder, or built-in rows.
//
// Usage (one loader per program, by instrument code, at start):
//   SettingsTable items = DataLoad1730(ctx.baseFolder);   // columns: name, test number, item code
//   if (int row = items.FindRow(2, testNo)) { code = items.Cell(row, 3); ... }
// Column layouts:
//   DataLoad1730   -> 1 name, 2 test number, 3 item code   (missing file: 78 built-in rows in memory)
//   DataLoad2760   -> 1 test code, 2 name, 3 item code, 4 unit ("'" lines skipped; missing: empty)
//   DataLoad2770   -> 1 item code, 2 name, 3 unit, 4 output flag (missing: built-in file written)
//   KomokuLoad1610 -> 1 name, 2 test code, 3 item code    (missing: built-in file written)
//   KomokuLoad3000/3150 -> 1 instrument, 2 test code, 3 name, 4 item code (missing: empty)
// Each table holds at most 500 rows.
#include <filesystem>

#include "capture/common/SettingsTable.h"

namespace qz::capture {

inline constexpr std::size_t kItemTableRows = 500;

SettingsTable DataLoad1730(const std::filesystem::path& base);
SettingsTable DataLoad2760(const std::filesystem::path& base);
SettingsTable DataLoad2770(const std::filesystem::path& base);
SettingsTable KomokuLoad1610(const std::filesystem::path& base);
SettingsTable KomokuLoad3000(const std::filesystem::path& base);
SettingsTable KomokuLoad3150(const std::filesystem::path& base);
// QZ_KENSAKOMOKU2990.DAT (same columns as 3000); `missing` tells that the file was not there.
SettingsTable KomokuLoad2990(const std::filesystem::path& base, bool* missing = nullptr);
// QZ_KENSAKOMOKU.DAT of the network capture program (same columns as 3000; "'" lines skipped, an
// empty line takes an empty row). Not capped: every counted row is there to be looked up.
SettingsTable KomokuLoad(const std::filesystem::path& base);

} // namespace qz::capture
