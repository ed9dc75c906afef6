#include "main/send/values/Widths.h"

#include "main/foundation/TextCodec.h"

namespace qz::send {

namespace {
size_t CharLen(unsigned char c) { return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }
} // namespace

size_t CharCount(std::string_view s)
{
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += CharLen(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

std::string LeftChars(std::string_view s, size_t n)
{
    size_t i = 0;
    for (size_t k = 0; k < n && i < s.size(); ++k) i += CharLen(static_cast<unsigned char>(s[i]));
    return std::string(s.substr(0, std::min(i, s.size())));
}

std::string RightChars(std::string_view s, size_t n)
{
    size_t count = CharCount(s);
    if (count <= n) return std::string(s);
    size_t i = 0;
    for (size_t k = 0; k < count - n; ++k) i += CharLen(static_cast<unsigned char>(s[i]));
    return std::string(s.substr(i));
}

std::string PadRight(std::string_view s, size_t n, char fill)
{
    size_t count = CharCount(s);
    if (count >= n) return LeftChars(s, n);
    return std::string(s) + std::string(n - count, fill);
}

std::string PadLeft(std::string_view s, size_t n, char fill)
{
    size_t count = CharCount(s);
    if (count >= n) return RightChars(s, n);
    return std::string(n - count, fill) + std::string(s);
}

std::string LeftBytes(std::string_view s, size_t n)
{
    std::string out;
    size_t bytes = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = CharLen(static_cast<unsigned char>(s[i]));
        std::string_view ch = s.substr(i, len);
        size_t w = qz::Cp932Width(ch);
        if (bytes + w > n) break;
        out += ch;
        bytes += w;
        i += len;
    }
    return out;
}

std::string FitBytes(std::string_view s, size_t n)
{
    std::string out = LeftBytes(s, n);
    size_t w = qz::Cp932Width(out);
    return out + std::string(n > w ? n - w : 0, ' ');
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
