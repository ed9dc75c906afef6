#include "main/detail/PageAddress.h"

#include <cctype>

namespace qz::detail {

std::string PercentEncode(std::string_view value)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string LinkedPatientPage(std::string_view patientId, bool newProduct)
{
    return (newProduct ? "/~qzn/N2017.cgi?" : "/~qzn/2000.cgi?show=") + PercentEncode(patientId);
}

} // namespace qz::detail
