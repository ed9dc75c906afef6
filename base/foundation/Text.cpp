/*
 * Implements the text and number helpers on two shared foundations. The character functions step
 * through UTF-8 by lead byte alone, so they do not validate, and malformed bytes still move them
 * forward. Number texts are split into decimal digit strings, so the mask formatter rounds on the
 * written digits and a double is first turned into its shortest text. The double rounding
 * functions scale by a power of ten instead and carry binary error. CP932 widths come from really
 * converting the text. The only lasting state is one "C" locale handle, which keeps number parsing
 * independent of the process locale.
 */
#include "base/foundation/Text.h"

#include "base/foundation/ByteScan.h"

#include "base/foundation/NumberText.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

namespace qz {
namespace {

// The byte length a UTF-8 lead byte announces. A stray continuation byte (0x80-0xBF) counts as 1,
// so every loop built on this moves forward even on malformed text. The length may reach past the
// end of a cut text, so callers clamp it.
size_t CharLen(unsigned char c)
{
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

// Byte offset of the character with 0-based index `n` (or the end).
size_t Offset(std::string_view s, size_t n)
{
    size_t i = 0;
    while (n > 0 && i < s.size()) {
        i += CharLen(static_cast<unsigned char>(s[i]));
        --n;
    }
    // A last character cut short can push i past the end; clamping keeps the result a valid
    // argument for substr.
    return i < s.size() ? i : s.size();
}

std::string_view FirstChar(std::string_view s)
{
    if (s.empty()) return s;
    return s.substr(0, std::min(s.size(), CharLen(static_cast<unsigned char>(s[0]))));
}

std::string Repeat(std::string_view ch, size_t n)
{
    // An empty `ch` gives an empty result whatever `n` is, which is why an empty pad text fills
    // nothing in the Pad functions.
    std::string out;
    out.reserve(ch.size() * n);
    for (size_t i = 0; i < n; ++i) out += ch;
    return out;
}


bool IsDigit(char c) { return c >= '0' && c <= '9'; }

locale_t CLocale()
{
    // Made once, on first use, and kept for the whole run. The strtod_l and strtof_l calls need it
    // so that "." stays the decimal point whatever setlocale has chosen.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// A plain decimal number split into its parts; false when the text is not one.
struct Decimal {
    bool negative = false;
    std::string intDigits;   // without leading zeros ("" for zero)
    std::string fracDigits;
};

// Moves the decimal point of the digits by `exp` places, as text.
void ShiftPoint(Decimal& d, long exp)
{
    // The digits stay the same and only the split moves. For 1.25 the digits are "125" and the
    // point is 1: exp 1 gives "12" and "5", exp -2 puts the point at -1 and gives "" and "0125",
    // exp 4 gives "12500" and "".
    std::string digits = d.intDigits + d.fracDigits;
    long point = static_cast<long>(d.intDigits.size()) + exp;
    if (point <= 0) {
        d.intDigits.clear();
        d.fracDigits = std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        d.intDigits = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
        d.fracDigits.clear();
    } else {
        d.intDigits = digits.substr(0, static_cast<size_t>(point));
        d.fracDigits = digits.substr(static_cast<size_t>(point));
    }
    // Restores the rule that intDigits has no leading zeros: 0.05 shifted by 2 is cut as "005" and
    // must end as "5".
    size_t nz = d.intDigits.find_first_not_of('0');
    d.intDigits = nz == std::string::npos ? std::string() : d.intDigits.substr(nz);
}

// Fills `d` from a sign, digits and at most one point, with an exponent only when `form` is
// WithExponent. On false `d` may be partly filled and must not be used. The digits are kept as
// text, so no precision is lost however long the number is.
bool ParseDecimal(std::string_view s, Decimal& d, NumberForm form = NumberForm::Plain)
{
    s = TrimView(s);
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        d.negative = s[0] == '-';
        s.remove_prefix(1);
    }
    std::string_view exp;
    if (form == NumberForm::WithExponent) {
        size_t e = s.find_first_of("Ee");
        if (e != std::string_view::npos) {
            exp = s.substr(e + 1);
            s = s.substr(0, e);
            // An "E" with nothing after it, or with only a sign, makes the whole text no number:
            // "1E" and "1E+" are both refused.
            if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
                if (exp.size() == 1) return false;
            } else if (exp.empty()) {
                return false;
            }
        }
    }
    size_t dot = s.find('.');
    std::string_view ip = s.substr(0, dot);
    std::string_view fp = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    // "5." and ".5" pass, a lone "." or an empty text does not. A second point lands in the
    // fraction part and fails the digit check there.
    if (ip.empty() && fp.empty()) return false;
    for (char c : ip) if (!IsDigit(c)) return false;
    for (char c : fp) if (!IsDigit(c)) return false;
    while (!ip.empty() && ip.front() == '0') ip.remove_prefix(1);
    d.intDigits = std::string(ip);
    d.fracDigits = std::string(fp);
    if (exp.empty()) return true;

    const bool negExp = exp[0] == '-';
    if (exp[0] == '+' || exp[0] == '-') exp.remove_prefix(1);
    long e = 0;
    for (char c : exp) {
        if (!IsDigit(c)) return false;
        // Stops growing once e has six digits, so a very long exponent cannot overflow; the
        // remaining characters are still checked to be digits.
        if (e < 100000) e = e * 10 + (c - '0');
    }
    if (negExp) e = -e;
    // The significant digits: a value beyond the range of a double is no number (it cannot be
    // converted); one too small for it is zero.
    std::string all = d.intDigits + d.fracDigits;
    // Zero is settled before the range checks, so "0E999" is a valid zero and not an overflow.
    size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        d.intDigits.clear();
        d.fracDigits.clear();
        return true;
    }
    // The value is 0.ddd times ten to this power, with the first d not zero. For 0.0012 the digits
    // are "0012", first is 2, and the magnitude is 0 - 2 + 0 = -2, that is 0.12e-2.
    long magnitude = static_cast<long>(d.intDigits.size()) - static_cast<long>(first) + e;
    if (magnitude > 309) return false;
    // Magnitude 309 is the decade in which the double range ends, so the conversion itself
    // decides: 1.7e308 is finite and passes, 1.8e308 becomes infinite and is refused.
    if (magnitude > 308) {
        const std::string text = std::string(s) + "e" + std::to_string(e);
        if (!std::isfinite(CStrtod(text.c_str()))) return false;
    }
    // Far below the smallest double. Answering zero here also spares ShiftPoint from building a
    // string of up to a million zeros.
    if (magnitude < -400) {
        d.intDigits.clear();
        d.fracDigits.assign(1, '0');
        return true;
    }
    ShiftPoint(d, e);
    return true;
}

// Adds one unit in the last place of a digit string; returns true on carry out of the front.
bool Increment(std::string& digits)
{
    // Runs from the last digit while there are nines: "199" becomes "200" and returns false. "99"
    // becomes "00" and returns true; the length never changes, so the caller puts the "1" in
    // front.
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    return true;
}

} // namespace

void AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Example: U+3042 gives 0xE0|3, 0x80|1, 0x80|2, which is E3 81 82.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ---- characters ------------------------------------------------------------------------------

std::size_t Len(std::string_view s)
{
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += CharLen(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

std::string Left(std::string_view s, std::size_t n)
{
    return std::string(s.substr(0, Offset(s, n)));
}

std::string Right(std::string_view s, std::size_t n)
{
    size_t len = Len(s);
    // The text can only be walked from the front, so the last n characters are found by skipping
    // the first len - n. The test on n comes first because len - n would wrap around for a larger
    // n.
    return n >= len ? std::string(s) : std::string(s.substr(Offset(s, len - n)));
}

std::string Mid(std::string_view s, std::size_t start, std::size_t n)
{
    // Positions count from 1; a start of 0 is taken as 1, since start - 1 would otherwise wrap to
    // a huge index.
    if (start == 0) start = 1;
    size_t from = Offset(s, start - 1);
    std::string_view rest = s.substr(from);
    return n == std::string_view::npos ? std::string(rest) : std::string(rest.substr(0, Offset(rest, n)));
}

// The pieces are views into `s`, so its bytes must outlive them. No piece is empty, which lets
// ToU32 read ch[0] unchecked, and a last character cut short comes out as the bytes that are
// there.
std::vector<std::string_view> Chars(std::string_view s)
{
    std::vector<std::string_view> out;
    for (size_t i = 0; i < s.size();) {
        size_t len = std::min(CharLen(static_cast<unsigned char>(s[i])), s.size() - i);
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

std::u32string ToU32(std::string_view s)
{
    std::u32string out;
    for (std::string_view ch : Chars(s)) {
        unsigned char c = static_cast<unsigned char>(ch[0]);
        // The lead byte keeps only its payload bits, then each following byte adds six: E3 81 82
        // goes 0x3, 0xC1, 0x3042.
        char32_t cp = ch.size() == 1 ? c : ch.size() == 2 ? (c & 0x1F) : ch.size() == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < ch.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
        out += cp;
    }
    return out;
}

std::string FromU32(std::u32string_view s)
{
    std::string out;
    for (char32_t cp : s) AppendUtf8(cp, out);
    return out;
}

std::string Trim(std::string_view s)
{
    return std::string(TrimView(s));
}

std::string TrimWhite(std::string_view s)
{
    auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && white(s.front())) s.remove_prefix(1);
    while (!s.empty() && white(s.back())) s.remove_suffix(1);
    return std::string(s);
}

void SplitViewsInto(std::string_view s, char sep, std::vector<std::string_view>& out)
{
    out.clear();
    size_t start = 0;
    bytescan::EachByte(s, sep, [&](size_t at) {
        out.emplace_back(s.data() + start, at - start);
        start = at + 1;
    });
    // The field after the last separator is added outside the loop, so n separators give n + 1
    // fields: "a,,b" gives "a", "", "b", and "a," ends with an empty field.
    out.emplace_back(s.data() + start, s.size() - start);
}

std::vector<std::string_view> SplitViews(std::string_view s, char sep)
{
    // Counted first: a line of many fields is cut with one allocation, not one per doubling.
    std::vector<std::string_view> out;
    out.reserve(static_cast<std::size_t>(std::count(s.begin(), s.end(), sep)) + 1);
    SplitViewsInto(s, sep, out);
    return out;
}

std::vector<std::string> Split(std::string_view s, char sep)
{
    const std::vector<std::string_view> views = SplitViews(s, sep);
    // Copies the views into strings of their own, so the result does not depend on the memory
    // behind `s`.
    return {views.begin(), views.end()};
}

std::size_t FindLineEnd(std::string_view s, std::size_t from)
{
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] == '\r' || s[i] == '\n') return i;
    return std::string_view::npos;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to)
{
    // An empty `from` would be found at every position without moving on, and the loop below would
    // not end.
    if (from.empty()) return std::string(s);
    std::string out;
    size_t start = 0;
    while (true) {
        size_t at = s.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(s.substr(start, at - start));
        out.append(to);
        // The search goes on behind the match in the source text, so inserted text is not searched
        // again: replacing "a" by "aa" ends and doubles each "a" once.
        start = at + from.size();
    }
    out.append(s.substr(start));
    return out;
}

std::string AsciiLower(std::string_view s)
{
    std::string out(s);
    // Working byte by byte is fine for UTF-8, because all bytes of a multi-byte character are 0x80
    // or above.
    for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// ---- CP932 widths ----------------------------------------------------------------------------

std::size_t LenSjis(std::string_view s)
{
    return ToCp932(s).size();
}

std::string LeftSjis(std::string_view s, std::size_t bytes)
{
    std::string out;
    size_t used = 0;
    for (std::string_view ch : Chars(s)) {
        size_t w = ToCp932(ch).size();
        // Stops at the first character that does not fit, even if a narrower one after it would:
        // "aあb" at 2 bytes gives "a", not "ab".
        if (used + w > bytes) break;
        out.append(ch);
        used += w;
    }
    return out;
}

int ZenkakuCheck(std::string_view s)
{
    // Each character counts one in Len and one or two in CP932, so the lengths differ only when
    // some character takes two bytes.
    return LenSjis(s) != Len(s) ? 1 : 0;
}

std::string PadLeft(std::string_view s, std::size_t width, std::string_view pad)
{
    size_t len = Len(s);
    std::string filled = len < width ? Repeat(FirstChar(pad), width - len) + std::string(s) : std::string(s);
    // Cutting keeps the right end: "42" at width 5 with "0" gives "00042", while "123456" gives
    // "23456". PadRight keeps the left end instead.
    return Right(filled, width);
}

std::string PadRight(std::string_view s, std::size_t width, std::string_view pad)
{
    size_t len = Len(s);
    std::string filled = len < width ? std::string(s) + Repeat(FirstChar(pad), width - len) : std::string(s);
    return Left(filled, width);
}

std::string PadRightB(std::string_view s, std::size_t width, std::string_view pad)
{
    std::string cut = LeftSjis(s, width);
    size_t bytes = LenSjis(cut);
    // The cut may leave one byte free where a double-byte character did not fit: "あい" at width 3
    // is cut to "あ", 2 bytes, and one pad character fills the third.
    return bytes < width ? cut + Repeat(FirstChar(pad), width - bytes) : cut;
}

// ---- numbers ---------------------------------------------------------------------------------

namespace {

// The plain form read as ParseDecimal reads it, without the digits copied out: asked of every field
// of inputs of millions of lines.
bool PlainNumber(std::string_view s)
{
    s = TrimView(s);
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    bool digit = false, point = false;
    for (char c : s) {
        if (IsDigit(c)) digit = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    // At least one digit is needed, so "", "-" and "." are refused. This must accept the same
    // texts as the Plain form of ParseDecimal, or IsNumeric and FormatNumber would disagree on
    // what a number is.
    return digit;
}

} // namespace

bool IsNumeric(std::string_view s)
{
    return PlainNumber(s);
}

bool IsNumeric(std::string_view s, NumberForm form)
{
    Decimal d;
    if (form == NumberForm::Plain) return PlainNumber(s);
    // ParseDecimal knows only ASCII digits and signs, so full-width forms are mapped first.
    if (form == NumberForm::AnyWidth) return ParseDecimal(HalfWidthNumber(s), d);
    return ParseDecimal(s, d, form);
}

std::string HalfWidthNumber(std::string_view s)
{
    std::string out;
    for (std::string_view c : Chars(s)) {
        const std::u32string u = ToU32(c);
        const char32_t ch = u.empty() ? 0 : u[0];
        if (ch >= U'０' && ch <= U'９') out += static_cast<char>('0' + (ch - U'０'));
        else if (ch == U'．') out += '.';
        else if (ch == U'＋') out += '+';
        else if (ch == U'－' || ch == U'−') out += '-';
        else if (ch == U'　') out += ' ';
        else out += c;
    }
    return out;
}

std::string CNumber(double value, CFormat format, int precision)
{
    // The largest double has 309 digits before the point in fixed form. A precision that asks for
    // more than the buffer holds makes to_chars report an error, and the result is then an empty
    // string.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value,
                                 format == CFormat::Fixed ? std::chars_format::fixed : std::chars_format::general,
                                 precision);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

double CStrtod(const char* text, char** end)
{
    return strtod_l(text, end, CLocale());
}

float CStrtof(const char* text, char** end)
{
    return strtof_l(text, end, CLocale());
}

double Val(std::string_view s)
{
    // Blanks, tabs and line feeds are dropped wherever they stand, as VB's Val does.
    std::string t;
    for (char c : s) if (c != ' ' && c != '\t' && c != '\n' && c != '\r') t += c;
    // "&H1F" gives 31 and "&O17" gives 15. With another letter after "&" the base is 0 and the
    // decimal reading below finds no digit, so the result is 0.
    if (t.size() >= 2 && t[0] == '&') {
        int base = (t[1] == 'H' || t[1] == 'h') ? 16 : (t[1] == 'O' || t[1] == 'o') ? 8 : 0;
        if (base) {
            long long v = 0;
            auto r = std::from_chars(t.data() + 2, t.data() + t.size(), v, base);
            return r.ptr == t.data() + 2 ? 0.0 : static_cast<double>(v);
        }
    }
    size_t i = 0;
    std::string num;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) num += t[i++];
    bool digits = false, dot = false;
    for (; i < t.size(); ++i) {
        if (IsDigit(t[i])) { num += t[i]; digits = true; }
        else if (t[i] == '.' && !dot) { num += '.'; dot = true; }
        else break;
    }
    if (!digits) return 0.0;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        std::string exp = "e";
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) exp += t[j++];
        size_t start = exp.size();
        while (j < t.size() && IsDigit(t[j])) exp += t[j++];
        // The exponent counts only when it has a digit, and "D" is rewritten as "e" for strtod:
        // "1.5D2x" gives 150, while "12E" gives 12.
        if (exp.size() > start) num += exp;
    }
    return CStrtod(num.c_str());
}

std::string FormatNumber(std::string_view value, std::string_view mask)
{
    return FormatNumber(value, mask, NumberForm::Plain);
}

std::string FormatNumber(std::string_view value, std::string_view mask, NumberForm form)
{
    Decimal d;
    // Checked before the mask is looked at, so text that is no number comes back as it is for any
    // mask.
    if (!ParseDecimal(value, d, form)) return std::string(value);

    // The mask: literal text before the first and after the last digit place is kept around the
    // number; the places themselves decide digits, point and grouping.
    size_t first = mask.find_first_of("0#.,");
    size_t last = mask.find_last_of("0#.,");
    std::string_view prefix, suffix, places;
    // A mask without digit places is returned as literal text; the number does not appear in it.
    if (first == std::string_view::npos) return std::string(mask);
    prefix = mask.substr(0, first);
    suffix = mask.substr(last + 1);
    places = mask.substr(first, last - first + 1);
    size_t point = places.find('.');
    std::string_view intPlaces = places.substr(0, point);
    std::string_view fracPlaces = point == std::string_view::npos ? std::string_view() : places.substr(point + 1);
    size_t minInt = 0, decimals = 0, minFrac = 0;
    bool grouping = false;
    for (size_t i = 0; i < intPlaces.size(); ++i) {
        if (intPlaces[i] == '0') ++minInt;
        // A comma groups only with something on both sides of it in the integer part: "#,##0"
        // groups, "0," does not.
        if (intPlaces[i] == ',' && i > 0 && i + 1 < intPlaces.size()) grouping = true;
    }
    for (size_t i = 0; i < fracPlaces.size(); ++i) {
        if (fracPlaces[i] == '0' || fracPlaces[i] == '#') ++decimals;
        // The last "0" decides how many decimals are always shown, as places before it must be
        // filled too: "0.0#" shows one to two, "0.#0" shows two.
        if (fracPlaces[i] == '0') minFrac = decimals;
    }

    // Decimal rounding, half away from zero.
    std::string frac = d.fracDigits;
    std::string ip = d.intDigits;
    // "1.005" with "0.00" drops the third decimal, a 5, so "100" becomes "101" and is cut back
    // into "1" and "01". "9.99" with "0.0" turns "99" into "00" with a carry, then "100", which
    // gives "10.0".
    if (frac.size() > decimals) {
        bool up = frac[decimals] >= '5';
        frac.resize(decimals);
        if (up) {
            std::string all = ip + frac;
            if (all.empty()) all = "0";
            bool carry = Increment(all);
            if (carry) all.insert(all.begin(), '1');
            // The fraction keeps its length, so whatever the carry added falls to the integer
            // part.
            ip = all.substr(0, all.size() - frac.size());
            frac = all.substr(all.size() - frac.size());
        }
    }
    while (!ip.empty() && ip.front() == '0') ip.erase(ip.begin());
    while (frac.size() > minFrac && frac.back() == '0') frac.pop_back();
    while (frac.size() < minFrac) frac += '0';
    if (ip.size() < minInt) ip.insert(0, minInt - ip.size(), '0');
    if (grouping && ip.size() > 3) {
        std::string g;
        for (size_t i = 0; i < ip.size(); ++i) {
            // A comma goes in wherever a multiple of three digits remains: "1234567" gets one
            // before index 1 and one before index 4. It runs after zero filling, so filled zeros
            // are grouped as well.
            if (i > 0 && (ip.size() - i) % 3 == 0) g += ',';
            g += ip[i];
        }
        ip = g;
    }
    // The sign is judged on the rounded digits: -0.004 with "0.00" gives "0.00", not "-0.00".
    bool zero = true;
    for (char c : ip + frac) if (c != '0' && c != ',') zero = false;
    std::string out(prefix);
    if (d.negative && !zero) out += '-';
    out += ip;
    // The point follows the mask and not the digits: 5 with "0.##" gives "5.".
    if (point != std::string_view::npos) out += '.';
    out += frac;
    out += suffix;
    return out;
}

std::string FormatNumber(double value, std::string_view mask)
{
    // Infinities and NaN give an empty text, and so does a value whose plain notation needs more
    // than the 64 characters of the buffer, such as 1e100.
    if (!std::isfinite(value)) return {};
    char buf[64];
    // Shortest text that reads back as the same double, in plain notation.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc()) return {};
    return FormatNumber(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), mask);
}

std::string NumFormat(std::string_view value, std::string_view kind)
{
    // A value that is no number passes through FormatNumber unchanged, so the result is not sure
    // to have the width of the mask.
    if (kind == "1") return FormatNumber(value, "00000000");
    if (kind == "2") return FormatNumber(value, "###,###,###,##0");
    if (kind == "3") return FormatNumber(value, "000000");
    return {};
}

int DecimalPos(std::string_view value)
{
    size_t dot = value.find('.');
    if (dot == std::string_view::npos || dot + 1 >= value.size()) return 0;
    return static_cast<int>(Len(value.substr(0, dot))) + 1;
}

std::string DecimalMask(int width, int pointPos)
{
    std::string mask;
    for (int i = 1; i <= width; ++i) {
        if (pointPos == 0) mask += '#';
        else if (i == pointPos) mask += '.';
        else if (i > pointPos || i == pointPos - 1) mask += '0';
        else mask += '#';
    }
    return mask;
}

double RoundOff(double value, int decimals)
{
    // Powers of ten up to 1e22 are exact doubles: the table gives what pow gives, without its cost
    // (curve decoders round every point).
    static constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double p = decimals >= 0 && decimals <= 22 ? kTen[decimals] : std::pow(10.0, decimals);
    double scaled = value * p;
    // An extreme `decimals` makes p infinite or zero; leaving here avoids dividing by it.
    if (!std::isfinite(p) || !std::isfinite(scaled) || p == 0.0) return 0.0;
    // Each sign needs its own step to move halves away from zero: -2.5 becomes trunc(-3.0) = -3,
    // whereas floor(-2.5 + 0.5) would give -2.
    double r = value > 0 ? std::floor(scaled + 0.5) : std::trunc(scaled - 0.5);
    double out = r / p;
    return std::isfinite(out) ? out : 0.0;
}

double RoundDown(double value, int decimals)
{
    double p = std::pow(10.0, decimals);
    double scaled = value * p;
    // Returning the value itself avoids the error that scaling and dividing back could add. An
    // infinite product also equals its own trunc, so a value too large to scale comes back
    // unchanged here, unlike in RoundUp.
    if (scaled == std::trunc(scaled)) return value;
    return std::trunc(scaled) / p;
}

double RoundUp(double value, int decimals)
{
    double p = std::pow(10.0, decimals);
    double scaled = value * p;
    // Must come before the fraction is taken: infinity minus infinity is NaN, both comparisons
    // below would fail, and the value would be returned unrounded. NaN input throws here too.
    if (!std::isfinite(scaled)) throw std::overflow_error("RoundUp: value too large to round");
    double frac = scaled - std::trunc(scaled);
    if (frac > 0) return (std::floor(scaled) + 1) / p;
    if (frac < 0) return (std::trunc(scaled) - 1) / p;
    return value;
}

std::optional<int> RoundToEven(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    double r = std::nearbyint(value);  // default rounding mode: halves to even
    // The range is tested after rounding, since converting an out-of-range double to int is
    // undefined: 2147483647.4 still fits, 2147483647.5 rounds to 2147483648 and gives nullopt.
    if (r < INT_MIN || r > INT_MAX) return std::nullopt;
    return static_cast<int>(r);
}

std::string XmlEscape(std::string_view text, XmlLineBreaks lineBreaks, XmlApostrophe apostrophe)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += apostrophe == XmlApostrophe::Entity ? "&apos;" : "'"; break;
        case '\r':
        case '\n':
            // Dropped breaks leave nothing in their place: "a", LF, "b" becomes "ab".
            if (lineBreaks == XmlLineBreaks::Keep) out += c;
            break;
        default:
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative,
            // compare below 0x20 and turn into blanks.
            out += (static_cast<unsigned char>(c) < 0x20 && c != '\t') ? ' ' : c;
        }
    }
    return out;
}

} // namespace qz
