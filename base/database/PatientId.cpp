#include "base/database/PatientId.h"

#include <cstdlib>

namespace qz::db {

namespace {

// The parts of a decimal number; false when the text is none.
struct DecimalParts {
    bool negative = false;
    std::string whole, frac;
};

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool Digits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool SplitDecimal(std::string_view id, DecimalParts& p)
{
    std::string_view s = TrimBlanks(id);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        p.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::size_t dot = s.find('.');
    p.whole = std::string(s.substr(0, dot));
    p.frac = dot == std::string_view::npos ? std::string() : std::string(s.substr(dot + 1));
    if (p.whole.empty() && p.frac.empty()) return false;
    return (p.whole.empty() || Digits(p.whole)) && (p.frac.empty() || Digits(p.frac));
}

} // namespace

bool IsDecimalNumber(std::string_view id)
{
    DecimalParts p;
    return SplitDecimal(id, p);
}

std::string PatientIdNumberForm(std::string_view id)
{
    DecimalParts p;
    if (!SplitDecimal(id, p))
        return std::string(id);
    std::string whole = p.whole, frac = p.frac;
    const std::size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
    const std::size_t last = frac.find_last_not_of('0');
    frac = last == std::string::npos ? std::string() : frac.substr(0, last + 1);
    std::string out = frac.empty() ? whole : whole + "." + frac;
    if (p.negative && out != "0") out.insert(0, "-");
    return out;
}

} // namespace qz::db
