/*
 * Cleans texts for fixed-width record fields and pads them. Every pad works on the output of
 * FieldText, so dropped control characters never count towards a width.
 */
#include "main/send/values/Widths.h"

#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

namespace qz::send {

std::string FieldText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Bytes of multi-byte UTF-8 characters are 0x80 or above and pass whole; as a signed char
        // they would be negative and be dropped.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) out += c;
    }
    return out;
}

std::string PadFieldB(std::string_view s, size_t n, std::string_view pad) { return qz::PadRightB(FieldText(s), n, pad); }

std::string PadField(std::string_view s, size_t n, std::string_view pad) { return qz::PadRight(FieldText(s), n, pad); }

std::string AlignRightBytes(std::string_view text, size_t n)
{
    const std::string s = FieldText(text);
    size_t w = qz::Cp932Width(s);
    // This also keeps the unsigned n - w from wrapping round.
    if (w >= n) return s;
    return std::string(n - w, ' ') + s;
}

std::string AlignLeftBytes(std::string_view text, size_t n)
{
    const std::string s = FieldText(text);
    size_t w = qz::Cp932Width(s);
    if (w >= n) return s;
    return s + std::string(n - w, ' ');
}

} // namespace qz::send
