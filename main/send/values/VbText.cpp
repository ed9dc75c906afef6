#include "main/send/values/VbText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "main/foundation/TextCodec.h"

namespace qz::send {

std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string StripCrLf(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to)
{
    if (from.empty()) return std::string(s);
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

bool IsNumeric(std::string_view s)
{
    std::string t = Trim(s);
    size_t i = 0, n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' && !point) point = true;
        else break;
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        size_t exp = 0;
        while (i < n && t[i] >= '0' && t[i] <= '9') { ++i; ++exp; }
        if (exp == 0) return false;
    }
    return i == n;
}

std::optional<double> ToNumber(std::string_view s)
{
    if (!IsNumeric(s)) return std::nullopt;
    std::string t = Trim(s);
    return std::strtod(t.c_str(), nullptr);
}

long CellInt(std::string_view s)
{
    auto v = ToNumber(s);
    if (!v || !std::isfinite(*v)) return 0;
    return static_cast<long>(std::llround(*v));
}

std::string PlainNumber(std::string_view s)
{
    std::string t = Trim(s);
    if (!IsNumeric(t)) return {};
    bool neg = false;
    std::string body = t;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        neg = body[0] == '-';
        body.erase(0, 1);
    }
    if (body.find_first_not_of("0123456789") == std::string::npos) {
        size_t nz = body.find_first_not_of('0');
        if (nz == std::string::npos) return "0";
        return (neg ? "-" : "") + body.substr(nz);
    }
    return DoubleText(*ToNumber(t));
}

namespace {
// printf's %g switches to the exponent form exactly where the VB run time does (exponent below -4
// or at/above the precision); only the spelling of the exponent differs.
std::string GText(double v, int precision)
{
    if (v == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    std::string s = buf;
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

std::string SingleText(float v) { return GText(static_cast<double>(v), 7); }
std::string DoubleText(double v) { return GText(v, 15); }

double RoundOff(double v, int digits)
{
    double scale = std::pow(10.0, digits);
    double scaled = v * scale;
    // A product such as 3.5786 * 100 may land a hair below the half; nudge by the representation
    // error before rounding so that the decimal value the user sees rounds away from zero.
    double r = std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9));
    return r / scale;
}

int DecimalPos(std::string_view s)
{
    size_t p = s.find('.');
    if (p == std::string_view::npos || p + 1 >= s.size()) return 0;
    // Position counted in characters, as the stored texts are UTF-8.
    int pos = 0;
    for (size_t i = 0; i <= p; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++pos;
    return pos;
}

std::string DecimalMask(int width, int pos)
{
    if (width <= 0) return {};
    if (pos <= 0 || pos > width) {
        std::string m(static_cast<size_t>(width), '#');
        if (pos == width + 1) m.back() = '0';
        return m;
    }
    std::string m;
    for (int i = 1; i <= width; ++i) {
        if (i == pos) m += '.';
        else if (i > pos || i == pos - 1) m += '0';
        else m += '#';
    }
    return m;
}

std::string FormatNumber(double v, std::string_view mask)
{
    // Split the mask into its number part (first to last placeholder) and literal prefix/suffix.
    size_t first = mask.find_first_of("0#.,");
    if (first == std::string_view::npos) return std::string(mask);
    size_t last = mask.find_last_of("0#.,");
    std::string_view prefix = mask.substr(0, first);
    std::string_view body = mask.substr(first, last - first + 1);
    std::string_view suffix = mask.substr(last + 1);

    size_t point = body.find('.');
    std::string_view intPart = body.substr(0, point);
    std::string_view fracPart = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    int fracZeros = 0, fracAll = 0;
    for (char c : fracPart) {
        if (c == '0') { ++fracZeros; ++fracAll; }
        else if (c == '#') ++fracAll;
    }
    int intZeros = 0;
    bool grouping = false;
    for (char c : intPart) {
        if (c == '0') ++intZeros;
        else if (c == ',') grouping = true;
    }

    bool neg = v < 0;
    double a = RoundOff(std::fabs(v), fracAll);
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", fracAll, a);
    std::string digits = buf;
    std::string ip = digits, fp;
    if (size_t d = digits.find('.'); d != std::string::npos) {
        ip = digits.substr(0, d);
        fp = digits.substr(d + 1);
    }
    // Integer digits: no leading zeros beyond what the mask forces.
    size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? std::string() : ip.substr(nz);
    while (static_cast<int>(ip.size()) < intZeros) ip.insert(ip.begin(), '0');
    if (grouping && ip.size() > 3) {
        std::string g;
        int count = 0;
        for (size_t i = ip.size(); i-- > 0;) {
            g.insert(g.begin(), ip[i]);
            if (++count % 3 == 0 && i > 0) g.insert(g.begin(), ',');
        }
        ip = g;
    }
    // Optional decimals lose their trailing zeros.
    while (static_cast<int>(fp.size()) > fracZeros && !fp.empty() && fp.back() == '0') fp.pop_back();

    std::string out(prefix);
    bool isZero = ip.find_first_not_of("0,") == std::string::npos &&
                  fp.find_first_not_of('0') == std::string::npos;
    if (neg && !isZero) out += '-';
    out += ip;
    if (point != std::string_view::npos) out += '.' + fp;
    out += suffix;
    return out;
}

std::string FormatText(std::string_view value, std::string_view mask)
{
    auto v = ToNumber(value);
    if (!v) return std::string(value);
    return FormatNumber(*v, mask);
}

std::string KeepDecimals(std::string_view value)
{
    int p = DecimalPos(value);
    if (p == 0) return std::string(value);
    int len = 0;
    for (unsigned char c : value)
        if ((c & 0xC0) != 0x80) ++len;
    return FormatText(value, DecimalMask(len, p));
}

std::string DateSlashed(std::string_view yyyymmdd)
{
    std::string t = Trim(yyyymmdd);
    if (t.size() != 8) return {};
    return t.substr(0, 4) + "/" + t.substr(4, 2) + "/" + t.substr(6, 2);
}

} // namespace qz::send
