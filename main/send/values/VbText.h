#pragma once
// The number texts of the stored formats that the foundation's Text.h does not give: numbers read
// from settings cells, single-precision text and the decimal-keeping mask.
#include <optional>
#include <string>
#include <string_view>

#include "base/foundation/NumberText.h"

namespace qz::send {

// Removes every CR and LF.
std::string StripCrLf(std::string_view s);

// What the writers take as a number: a value, a bound or a code may come with an exponent ("1E2").
inline constexpr qz::NumberForm kWriterNumbers = qz::NumberForm::WithExponent;

// The number of a numeric text (qz::IsNumeric in the writers' form); nullopt when not numeric.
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

// Keeps the decimals a value had: a numeric value with a point is formatted with
// DecimalMask(length, point position).
std::string KeepDecimals(std::string_view value);

// "YYYYMMDD" -> "YYYY/MM/DD" (empty unless the trimmed text has eight characters).
std::string DateSlashed(std::string_view yyyymmdd);

} // namespace qz::send
