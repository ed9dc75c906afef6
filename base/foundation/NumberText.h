#pragma once
// Numbers in the texts the system stores and exchanges, beside the VB-style helpers of Text.h:
// which texts count as numbers in which part of the system, and number text written and read the
// same whatever locale the process runs under (Qt sets the C library's locale from LANG at start,
// and the sites run ja_JP.UTF-8).
#include <string>
#include <string_view>

namespace qz {

// Which texts are numbers. Plain (IsNumeric of Text.h): optional blanks around, an optional sign,
// digits with at most one decimal point, at least one digit (" 3", "+3", "-1", "12.50", ".5").
// No exponents, thousands separators, hex or full-width forms: "1E5", "&H1F" or "1,000" are
// identifiers or codes in the capture programs, the database and the forms. WithExponent: a Plain
// number optionally followed by "E" or "e", an optional sign and digits ("1E5", "-2.5e-3"), within
// the range of a double: the result writers' test for values and for the checks they make on an ID
// (an ID itself is never rewritten through that form). AnyWidth: a Plain number that may be typed
// in full-width characters ("８０"), as the settings forms read what is typed; they refuse such a
// number afterwards with a half-width message of their own (ZenkakuCheck).
enum class NumberForm { Plain, WithExponent, AnyWidth };
bool IsNumeric(std::string_view s, NumberForm form);
// FormatNumber of Text.h for the numbers of `form`; an exponent moves the point of the digits as
// text ("1.5E2" with "0.0" gives "150.0").
std::string FormatNumber(std::string_view value, std::string_view mask, NumberForm form);
// Full-width digits, "．", "＋", "－" (or "−") and the ideographic space of a text as their
// half-width forms; every other character unchanged.
std::string HalfWidthNumber(std::string_view s);

// printf's "%.<precision>f" (Fixed) or "%.<precision>g" (Shortest) of `value`, always with "." as
// the decimal point.
enum class CFormat { Fixed, Shortest };
std::string CNumber(double value, CFormat format, int precision);
// strtod / strtof in the C locale: the number at the start of the text (after white space), "." as
// the decimal point whatever LANG says; 0 when none. `end` (optional) gets the first unread character.
double CStrtod(const char* text, char** end = nullptr);
float CStrtof(const char* text, char** end = nullptr);

} // namespace qz
