#include "main/send/values/Widths.h"

#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

namespace qz::send {

std::string AlignRightBytes(std::string_view s, size_t n)
{
    size_t w = qz::Cp932Width(s);
    if (w >= n) return std::string(s);
    return std::string(n - w, ' ') + std::string(s);
}

std::string AlignLeftBytes(std::string_view s, size_t n)
{
    size_t w = qz::Cp932Width(s);
    if (w >= n) return std::string(s);
    return std::string(s) + std::string(n - w, ' ');
}

std::string KanaField20(std::string_view s)
{
    return AlignLeftBytes(qz::Cp932Width(s) >= 20 ? qz::Left(s, 10) : std::string(s), 20);
}

} // namespace qz::send
