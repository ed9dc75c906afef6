#include "base/database/PatientId.h"

namespace qz::db {

bool IsPlainNumber(std::string_view id)
{
    bool digit = false, dot = false;
    for (char c : id) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.' && !dot) dot = true;
        else return false;
    }
    return digit;
}

std::string PatientIdNumberForm(std::string_view id)
{
    if (!IsPlainNumber(id))
        return std::string(id);
    std::size_t dot = id.find('.');
    std::string_view whole = id.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view() : id.substr(dot + 1);
    std::size_t nz = whole.find_first_not_of('0');
    std::string out = nz == std::string_view::npos ? "0" : std::string(whole.substr(nz));
    std::size_t last = frac.find_last_not_of('0');
    if (last != std::string_view::npos)
        out += "." + std::string(frac.substr(0, last + 1));
    return out;
}

} // namespace qz::db
