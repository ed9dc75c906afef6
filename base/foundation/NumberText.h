#pragma once
// Numbers in the texts the system stores and exchanges, beside the VB-style helpers of Text.h:
// number text written and read the same whatever locale the process runs under (Qt sets the C
// library's locale from LANG at start, and the sites run ja_JP.UTF-8).
#include <string>
#include <string_view>

namespace qz {

// printf's "%.<precision>f" (Fixed) or "%.<precision>g" (Shortest) of `value`, always with "." as
// the decimal point.
enum class CFormat { Fixed, Shortest };
std::string CNumber(double value, CFormat format, int precision);
// strtod / strtof in the C locale: the number at the start of the text (after white space), "." as
// the decimal point whatever LANG says; 0 when none. `end` (optional) gets the first unread character.
double CStrtod(const char* text, char** end = nullptr);
float CStrtof(const char* text, char** end = nullptr);

} // namespace qz
