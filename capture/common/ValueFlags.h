#pragma once
// Flag and output decisions several parsers share.
//
// Usage:
//   rec.kijyunFrom.clear(); rec.kijyunTo.clear(); rec.ijyoFlg.clear();
//   IopFlagSet(rec, "22");                          // range 9-21, flag "H"
//   if (KomokuOutCheck(option1720, "VC") == 1) ...  // option1720 = OptionLoad1720(base)
//   int code = QualitativeConv("1", "2+", "0");     // 2 (high)
#include <string_view>

#include "capture/common/ResultRecord.h"
#include "capture/common/SettingsTable.h"

namespace qz::capture {

// Intraocular pressure: when the record has no range yet, sets 9 to 21 and flags a numeric value
// below 9 "L" and above 21 "H" (compared in single precision). Returns 0.
int IopFlagSet(ResultRecord& record, std::string_view value);

// 1 when the first row of the 1720 output table naming `itemName` has "1" in column 2, else 0.
int KomokuOutCheck(const SettingsTable& option1720, std::string_view itemName);

// Qualitative mark to flag code: 0 none, 1 low, 2 high.
int QualitativeConv(std::string_view judgeFlag, std::string_view mark, std::string_view mode);

// A plain signed decimal number ("12", "-3.5", " 8.9 ", "+1e2" is not one); the text that the
// number tests of these routines accept.
bool ReadsAsNumber(std::string_view text, double* value = nullptr);

// A number as the settings files' positions are read (VB's IsNumeric): ReadsAsNumber's forms, also
// written in full-width characters ("３"), with an exponent ("1e1", "2D3"), or in hex or octal
// ("&H0B", "&O17"); blanks and tabs around. `value` gets the number (VB's Val of it).
bool ReadsAsSettingNumber(std::string_view text, double* value = nullptr);

} // namespace qz::capture
