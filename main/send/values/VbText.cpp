/*
 * Turns stored texts into numbers and numbers back into the texts that the writers put out.
 * ToNumber is the gate for reading: it tests the whole text before converting, so a text with a
 * numeric beginning is not taken for a number. SingleText and DoubleText share GText and differ in
 * their number of significant digits.
 */
#include "main/send/values/VbText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/foundation/Dates.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

namespace qz::send {

std::string StripCrLf(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

std::optional<double> ToNumber(std::string_view s)
{
    if (!qz::IsNumeric(s, kWriterNumbers)) return std::nullopt;
    std::string t = qz::Trim(s);
    return qz::CStrtod(t.c_str());
}

long CellInt(std::string_view s)
{
    auto v = ToNumber(s);
    if (!v || !std::isfinite(*v)) return 0;
    // Halves round away from zero: "2.5" gives 3 and "-2.5" gives -3.
    return static_cast<long>(std::llround(*v));
}

std::string PlainNumber(std::string_view s)
{
    std::string t = qz::Trim(s);
    if (!qz::IsNumeric(t)) return {};
    bool neg = false;
    std::string body = t;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        neg = body[0] == '-';
        body.erase(0, 1);
    }
    // Whole numbers of any length stay text: "-0012" becomes "-12", and "-000" becomes "0" without
    // its sign.
    if (body.find_first_not_of("0123456789") == std::string::npos) {
        size_t nz = body.find_first_not_of('0');
        if (nz == std::string::npos) return "0";
        return (neg ? "-" : "") + body.substr(nz);
    }
    // The result is used unchecked, so whatever passes the numeric test above must be a number for
    // ToNumber too.
    return DoubleText(*ToNumber(t));
}

namespace {
// printf's %g switches to the exponent form exactly where the VB run time does (exponent below -4
// or at/above the precision); only the spelling of the exponent differs.
std::string GText(double v, int precision)
{
    // Negative zero also ends here and loses its sign.
    if (v == 0) return "0";
    std::string s = qz::CNumber(v, qz::CFormat::Shortest, precision);
    size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    char sign = exp[0];
    std::string digits = exp.substr(1);
    while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
    return mant + "E" + sign + digits;
}
} // namespace

// Seven digits hide the tail that widening brings: 0.1 as a single is 0.10000000149 as a double
// and still prints as "0.1".
std::string SingleText(float v) { return GText(static_cast<double>(v), 7); }
std::string DoubleText(double v) { return GText(v, 15); }

std::string KeepDecimals(std::string_view value)
{
    int p = qz::DecimalPos(value);
    // Position 0 means that there is no point, and the text goes back untouched.
    if (p == 0) return std::string(value);
    return qz::FormatNumber(value, qz::DecimalMask(static_cast<int>(qz::Len(value)), p), kWriterNumbers);
}

std::string DateSlashed(std::string_view yyyymmdd)
{
    std::string out;
    qz::DateEdit(yyyymmdd, out, "1");
    return out;
}

} // namespace qz::send
