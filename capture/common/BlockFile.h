#pragma once
// Block files (one received record or byte block per file) and the small text, number and hex
// helpers that receive routines and parsers share.
//
// Usage:
//   RecordFileWrite(ctx.baseFolder + "/c290", "c290", "3", record);  // c290/c290_3.txt, CP932 + CR LF
//   RecordFileWriteDat(folder, "c801", "1", bytes);                   // c801_1.dat, bytes as given
//   int v = HexWordValue("34", "12");                                  // 4660
//   std::string part = AnsiMid(text, 5, 10);                           // CP932 byte cut
#include <filesystem>
#include <string>
#include <string_view>

namespace qz::capture {

// <folder>/<name>_<n>.txt with the text (UTF-8 inside, CP932 in the file) and CR LF. Replaces a file
// of that name. Returns false when it could not be written.
bool RecordFileWrite(const std::filesystem::path& folder, std::string_view name, std::string_view n,
                     std::string_view text);
// Same as RecordFileWrite (kept as a separate name for the receive stage that writes each record).
bool RecordFileWrite2(const std::filesystem::path& folder, std::string_view name, std::string_view n,
                      std::string_view text);
// <folder>/<name>_<n>.dat with the bytes exactly (an empty block gives an empty file).
bool RecordFileWriteDat(const std::filesystem::path& folder, std::string_view name, std::string_view n,
                        std::string_view bytes);
std::filesystem::path BlockFilePath(const std::filesystem::path& folder, std::string_view name,
                                    std::string_view n, std::string_view extension);

// "0".."9", "A".."F" -> 0..15; anything else (lower case included) -> 0.
int HexDigitValue(std::string_view digit);
// 16 x value of the first character + value of the last character ("F" -> 255, "1F0" -> 16).
int HexByteValue(std::string_view text);
// 256 x HexByteValue(high) + HexByteValue(low).
int HexWordValue(std::string_view low, std::string_view high);

// "Jan".."Dec" -> "01".."12"; otherwise two blanks / empty.
std::string MonthToNumber(std::string_view month);
std::string MonthDateEdit(std::string_view month);

std::string StrUpper(std::string_view text);
// Leading number of a value text: "3.45L" -> "3.45", "  -12.5kg" -> "-12.5", "..5" -> "5".
std::string NumericPart(std::string_view text);
// From the first character that is not a digit, "." or "-": "12.3mg/dL" -> "mg/dL".
std::string UnitPart(std::string_view text);

// Byte-counted cuts of the CP932 form (start is 1-based); a double-byte character that the cut goes
// through is left out whole (the cut stays within its bytes, at a character boundary).
std::string AnsiMid(std::string_view text, int start, int length = -1);
std::string AnsiRight(std::string_view text, int count);

} // namespace qz::capture
