#pragma once
// Text and number helpers with the meaning the stored formats give them. Text is UTF-8; "characters"
// are Unicode code points (what the forms and records count), "bytes" are CP932 bytes (what fixed-width
// records of the outside systems count). Number helpers follow the rules of the VB runtime the record
// formats were defined with: half-away-from-zero rounding, Val, Format masks.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// ---- characters ------------------------------------------------------------------------------
// Number of characters (code points) of a UTF-8 text.
std::size_t Len(std::string_view s);
// First / last `n` characters; `Mid` takes `n` characters from the 1-based character `start`
// (npos: to the end). Out-of-range arguments give what is there, never an error.
std::string Left(std::string_view s, std::size_t n);
std::string Right(std::string_view s, std::size_t n);
std::string Mid(std::string_view s, std::size_t start, std::size_t n = std::string_view::npos);
// Splits a UTF-8 text into its characters.
std::vector<std::string_view> Chars(std::string_view s);

// UTF-8 to code points and back (for matchers and builders that work per character).
std::u32string ToU32(std::string_view s);
std::string FromU32(std::u32string_view s);
// One code point appended to `out` in UTF-8.
void AppendUtf8(char32_t cp, std::string& out);

// Removes blanks (U+0020) at both ends; `TrimWhite` also removes tabs, CR and LF.
inline std::string_view TrimView(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
std::string Trim(std::string_view s);
std::string TrimWhite(std::string_view s);
// Splits at every occurrence of `sep` (no quoting); an empty text gives one empty field.
std::vector<std::string> Split(std::string_view s, char sep);
// The same fields as views into `s`, for a reader that only looks at them.
std::vector<std::string_view> SplitViews(std::string_view s, char sep);
// The same into `out`, whose room is kept: a reader of millions of lines cuts each without an
// allocation.
void SplitViewsInto(std::string_view s, char sep, std::vector<std::string_view>& out);
// Position of the next CR or LF at or after `from`; npos when none.
std::size_t FindLineEnd(std::string_view s, std::size_t from);
// Replaces every occurrence of `from` (not empty) by `to`.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// ASCII lower case; other bytes unchanged.
std::string AsciiLower(std::string_view s);

// XML character data and attribute text: & < > " ' as entities; control characters other than
// tab, CR and LF (which no XML document may hold) become a blank; CR and LF kept or dropped. A
// format whose attributes are all in double quotes may name only & < > " and keep ' as it is.
enum class XmlLineBreaks { Keep, Drop };
enum class XmlApostrophe { Entity, AsIs };
std::string XmlEscape(std::string_view text, XmlLineBreaks lineBreaks,
                      XmlApostrophe apostrophe = XmlApostrophe::Entity);

// ---- CP932 widths ----------------------------------------------------------------------------
// Length of the text in CP932 bytes (a double-byte character counts 2).
std::size_t LenSjis(std::string_view s);
// The leading characters that take at most `bytes` CP932 bytes: a double-byte character that the
// cut would split is left out, so the result never ends in half a character.
std::string LeftSjis(std::string_view s, std::size_t bytes);
// 1 when the text holds a character that takes two CP932 bytes, else 0 (half-width katakana are
// single bytes; characters CP932 lacks count as one byte).
int ZenkakuCheck(std::string_view s);

// Filled on the left / right with the first character of `pad` to `width` characters, then cut to
// the rightmost / leftmost `width` characters. An empty pad text fills nothing.
std::string PadLeft(std::string_view s, std::size_t width, std::string_view pad);
std::string PadRight(std::string_view s, std::size_t width, std::string_view pad);
// Exactly `width` CP932 bytes: a longer text is first cut at a character boundary (LeftSjis), then
// filled with the (single-byte) pad character.
std::string PadRightB(std::string_view s, std::size_t width, std::string_view pad);

// ---- numbers ---------------------------------------------------------------------------------
// A number written plainly: optional blanks around, an optional sign, digits with at most one
// decimal point, at least one digit. No exponents, thousands separators or hex forms, so texts
// such as "1E5", "&H1F" or "1,000" are not numbers (they are identifiers or codes in this system).
bool IsNumeric(std::string_view s);
// VB `Val`: the number at the start of the text (blanks, tabs and line feeds are skipped anywhere,
// "&H"/"&O" prefixes and exponents are read); 0 when the text does not start with a number.
double Val(std::string_view s);

// VB `Format` for number masks built of "0" (digit always shown), "#" (digit shown when needed),
// "." and "," (thousands grouping when it stands between digit places). The value is a number
// text and is rounded in decimal, half away from zero, to the mask's decimals, so "1.005" with
// "0.00" gives "1.01". A text that is not numeric (IsNumeric) is returned unchanged.
std::string FormatNumber(std::string_view value, std::string_view mask);
std::string FormatNumber(double value, std::string_view mask);

// The record-key and count formats: kind "1" "00000000", "2" "###,###,###,##0", "3" "000000";
// any other kind gives "".
std::string NumFormat(std::string_view value, std::string_view kind);
// 1-based position of the first "." when at least one character follows it, else 0.
int DecimalPos(std::string_view value);
// A mask of `width` places with the point at `pointPos` (0: no point, every place "#"): "0" right
// before the point and after it, "#" elsewhere. (5, 3) gives "#0.00".
std::string DecimalMask(int width, int pointPos);

// Half away from zero on the double value (so 1.005 at 2 decimals gives 1.00, as its double is below
// 1.005). Negative decimals round to tens, hundreds... Overflow gives 0.
double RoundOff(double value, int decimals);
// Cut toward zero at `decimals`; a value without a fraction there is returned unchanged.
double RoundDown(double value, int decimals);
// Away from zero whenever anything is left behind `decimals` (12.34 at 1 gives 12.4, -12.34 gives
// -12.4); a value without a fraction there is returned unchanged. The scaling is the double's, so
// 0.07 at 2 gives 0.08 (0.07 * 100 lies just above 7). A value too large to scale throws
// std::overflow_error: a caller never gets it back unrounded as if it had been rounded.
double RoundUp(double value, int decimals);
// Nearest whole number, halves to the even one (VB CInt); nullopt outside the int range.
std::optional<int> RoundToEven(double value);

} // namespace qz
