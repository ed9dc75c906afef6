#pragma once
// The text and number rules of the stored formats, as the other systems expect them: VB-style
// numeric tests, single-precision text, format masks and the decimal-keeping masks.
#include <optional>
#include <string>
#include <string_view>

namespace qz::send {

// Removes leading and trailing blanks (half-width spaces only, like VB Trim).
std::string Trim(std::string_view s);
// Removes every CR and LF.
std::string StripCrLf(std::string_view s);
// Replaces every occurrence of `from` by `to`.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// A plain number: optional blanks, sign, digits with one optional point (no exponent forms).
bool IsNumeric(std::string_view s);
// The number of a numeric text; nullopt when not numeric.
std::optional<double> ToNumber(std::string_view s);
// A settings-table cell read as a whole number; empty or non-numeric cells count as 0.
long CellInt(std::string_view s);

// A numeric, non-zero text written back as a plain number ("000123" -> "123"). Digit strings are
// handled as text so that long identifiers never pass through floating point.
std::string PlainNumber(std::string_view s);

// Text of a single-precision number: at most 7 significant digits, exponent form below 1E-04 and
// from 1E+07 on ("1E-05").
std::string SingleText(float v);
// Text of a double: at most 15 significant digits.
std::string DoubleText(double v);

// Rounds half away from zero to `digits` decimals.
double RoundOff(double v, int digits);

// 1-based position of the first "." when at least one character follows it, else 0.
int DecimalPos(std::string_view s);
// Mask of `width` characters with the point at `pos` ("#0.00" for 5, 3; ".000" for 4, 1).
std::string DecimalMask(int width, int pos);
// Formats a number with a mask of "0", "#", ".", "," and literal characters.
std::string FormatNumber(double v, std::string_view mask);
// Formats a text with a mask when it is numeric; other texts are returned unchanged.
std::string FormatText(std::string_view value, std::string_view mask);
// Keeps the decimals a value had: a numeric value with a point is formatted with
// DecimalMask(length, point position).
std::string KeepDecimals(std::string_view value);

// "YYYYMMDD" -> "YYYY/MM/DD" (empty unless the trimmed text has eight characters).
std::string DateSlashed(std::string_view yyyymmdd);

} // namespace qz::send
