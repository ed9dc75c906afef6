/*
 * Cuts received text by character and rewrites numbers as strings of digits. The number rules test
 * their input first and pass other text through, so a mixed identifier is not damaged. ScaleDown
 * and NormalPatientId finish through ShortestNumber and so share its treatment of zeros and signs.
 */
#include "capture/parsers/ValueRules.h"

#include "base/foundation/ByteScan.h"

#include <algorithm>

namespace qz::parsers {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

Columns::Columns(std::string_view utf8) : text_(utf8)
{
    starts_.reserve(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and any other byte starts one:
        // "a＜b" has five bytes and gives the starts 0, 1 and 4.
        if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80)
            starts_.push_back(i);
    }
}

std::string Columns::Mid(std::size_t col, std::size_t width) const
{
    if (col == 0 || col > starts_.size() || width == 0)
        return {};
    std::size_t first = col - 1;
    // Clamped to the character count: Mid(4, 5) on five characters gives first 3 and last 5, and
    // the cut ends with the text.
    std::size_t last = std::min(starts_.size(), first + width);
    std::size_t begin = starts_[first];
    std::size_t end = last < starts_.size() ? starts_[last] : text_.size();
    return text_.substr(begin, end - begin);
}

std::string Columns::From(std::size_t col) const
{
    if (col == 0 || col > starts_.size())
        return {};
    return text_.substr(starts_[col - 1]);
}

std::string Upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r) {
        // Bytes of multi-byte UTF-8 characters lie outside a to z, so they pass unchanged.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return r;
}

bool IsDigits(std::string_view s)
{
    const std::string_view t = TrimView(s);
    // all_of is true for an empty range, so blank text has to be ruled out separately.
    return !t.empty() && std::all_of(t.begin(), t.end(), IsDigit);
}

std::string FormatKeepDecimals(std::string_view cut)
{
    if (!IsNumber(cut))
        return std::string(cut);
    // The mask counts every character as cut, blanks included.
    std::string out = FormatNumber(cut, DecimalMask(static_cast<int>(Len(cut)), DecimalPos(cut)));
    // The all-"#" mask shows nothing for zero; the instrument measured 0 and the file says so.
    return out.empty() ? "0" : out;
}

std::string ShortestNumber(std::string_view s)
{
    // Most numbers (IDs, counts) are already in their shortest form: taken as they stand.
    if (const std::string_view t = TrimView(s);
        !t.empty() && (t[0] != '0' || t.size() == 1) && std::all_of(t.begin(), t.end(), IsDigit))
        return std::string(t);
    if (!IsNumber(s))
        return std::string(s);
    std::string t = Trim(s);
    bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+'))
        t.erase(0, 1);
    std::size_t point = t.find('.');
    std::string integer = t.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : t.substr(point + 1);
    // For all zeros the search gives npos, which min turns into the whole length. The integer is
    // then empty and becomes "0" below, as it does for ".5", which gives "0.5".
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    if (integer.empty())
        integer = "0";
    std::string out = frac.empty() ? integer : integer + "." + frac;
    // The sign is dropped from a zero: "-0.00" gives "0".
    return negative && out != "0" ? "-" + out : out;
}

std::string NormalPatientId(std::string_view id)
{
    const std::string_view t = TrimView(id);
    // An empty ID and one of zeros only, such as "000", both end as "0".
    if (t.empty())
        return "0";
    return IsNumber(t) ? ShortestNumber(t) : std::string(t);
}

std::string SampleNo6(std::string_view s)
{
    return IsNumber(s) ? FormatNumber(s, "000000") : std::string(s);
}

std::string ShortSampleNo6(std::string_view s)
{
    // Blanks and a sign count as characters here: "123456" with a blank before it has seven and
    // stays as sent.
    return CharLen(s) <= 6 ? SampleNo6(s) : std::string(s);
}

std::string FullWidthSigns(std::string_view s)
{
    // A value without either sign is only trimmed (once is enough: nothing is put in).
    if (const std::string_view t = TrimView(s); bytescan::FindEither(t, 0, '<', '>') == t.size())
        return std::string(t);
    return ReplaceAll(Trim(ReplaceAll(Trim(s), "<", "＜")), ">", "＞");
}

std::string ScaleDown(std::string_view digits, int scale)
{
    if (!IsNumber(digits))
        return std::string(digits);
    std::string t = Trim(digits);
    std::string sign;
    if (t[0] == '-' || t[0] == '+') {
        sign = t[0] == '-' ? "-" : "";
        t.erase(0, 1);
    }
    std::size_t point = t.find('.');
    std::string frac = point == std::string::npos ? std::string() : t.substr(point + 1);
    std::string all = t.substr(0, point) + frac;
    // Decimals already present add to the scale: "12.5" with scale 1 has two, giving "1.25". A
    // negative scale counts as 0.
    std::size_t fracLen = frac.size() + static_cast<std::size_t>(std::max(0, scale));
    // Zeros are put in front until one digit is left before the point: "5" with scale 2 becomes
    // "005", then "0.05".
    if (all.size() <= fracLen)
        all.insert(0, fracLen + 1 - all.size(), '0');
    return ShortestNumber(sign + all.substr(0, all.size() - fracLen) + "." + all.substr(all.size() - fracLen));
}

} // namespace qz::parsers
