#include "main/send/values/Widths.h"

#include "main/foundation/Text.h"
#include "main/foundation/TextCodec.h"

namespace qz::send {

size_t CharCount(std::string_view s) { return qz::Len(s); }

std::string LeftChars(std::string_view s, size_t n) { return qz::Left(s, n); }

std::string RightChars(std::string_view s, size_t n) { return qz::Right(s, n); }

std::string PadRight(std::string_view s, size_t n, char fill)
{
    return qz::PadRight(s, n, std::string_view(&fill, 1));
}

std::string PadLeft(std::string_view s, size_t n, char fill)
{
    return qz::PadLeft(s, n, std::string_view(&fill, 1));
}

std::string FitBytes(std::string_view s, size_t n)
{
    return qz::PadRightB(s, n, " ");
}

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

} // namespace qz::send
