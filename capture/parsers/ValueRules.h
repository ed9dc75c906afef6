#pragma once
// Text rules that every instrument parser applies to what an analyser sent: cutting fixed
// columns by character, the number test, the value format that keeps the decimals as sent,
// patient-ID and sample-number normalisation and the full-width signs of the result files.
// All of them work on the text itself: identifiers and values never pass through floating point.
#include <string>
#include <string_view>
#include <vector>

#include "base/foundation/Text.h"

namespace qz::parsers {

// A received text addressed by 1-based character columns, as the instrument manuals count them.
// Cutting beyond the end gives a shorter or empty text, never an error.
class Columns {
public:
    explicit Columns(std::string_view utf8);
    // Characters (not bytes) in the text.
    std::size_t Len() const { return starts_.size(); }
    // `width` characters from 1-based column `col`.
    std::string Mid(std::size_t col, std::size_t width) const;
    // From 1-based column `col` to the end.
    std::string From(std::size_t col) const;
    // The single character at `col` (empty beyond the end).
    std::string At(std::size_t col) const { return Mid(col, 1); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    std::vector<std::size_t> starts_;
};

// Characters of a UTF-8 text (the record length the layouts test).
inline std::size_t CharLen(std::string_view utf8) { return qz::Len(utf8); }
// Every occurrence of `what` removed.
inline std::string RemoveAll(std::string_view s, std::string_view what) { return qz::ReplaceAll(s, what, ""); }
// ASCII upper case (flags are compared upper-cased).
std::string Upper(std::string_view s);
// A number in the plain form the instruments send (blanks around, sign, digits, one point).
inline bool IsNumber(std::string_view s) { return qz::IsNumeric(s); }
// Only digits (blanks around allowed), the shape of an identifier that may be normalised.
bool IsDigits(std::string_view s);

// The value as the instrument sent it, through the mask that keeps its decimals: the mask has one
// place per character of `cut` (blanks included), so a right-aligned value keeps exactly its
// decimals, a blank behind a value with a point adds a decimal zero, and leading blanks and zeros
// go. A measured whole zero stays "0". A text that is not a number is returned unchanged.
std::string FormatKeepDecimals(std::string_view cut);
// A number text in its shortest decimal form (000123 -> 123, 12.50 -> 12.5); other text unchanged.
std::string ShortestNumber(std::string_view s);
// A patient ID as the normalising parsers write it: trimmed, empty -> "0", a number in its shortest
// form, other text as it is.
std::string NormalPatientId(std::string_view id);
// A numeric sample number as a whole number of at least six digits (123 -> 000123, 12.5 -> 000013);
// other text unchanged.
std::string SampleNo6(std::string_view s);
// The same for a number of at most six characters only; a longer one stays as sent (0012345).
std::string ShortSampleNo6(std::string_view s);
// Trims, turns "<" into "＜", trims again and turns ">" into "＞".
std::string FullWidthSigns(std::string_view s);
// A number of digits (blanks around allowed) divided by 10^scale, shortest form with a point
// ("0145", 1 -> "14.5"; "1200", 1 -> "120"; "0000", 1 -> "0").
std::string ScaleDown(std::string_view digits, int scale);

} // namespace qz::parsers
