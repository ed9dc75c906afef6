/*
 * Converts between the library's UTF-16 text and UTF-8 strings; without an iconv converter the
 * result is empty.
 */
#include "charcode/CharTypes.h"

#include "charcode/IconvCodec.h"

namespace morvik {

std::string ToUtf8(const Text& text)
{
    Bytes b = detail::EncodeLenient("UTF-8", text).value_or(Bytes{});
    return std::string(b.begin(), b.end());
}

Text FromUtf8(const std::string& utf8)
{
    return detail::DecodeLenient("UTF-8", Bytes(utf8.begin(), utf8.end())).value_or(Text{});
}

} // namespace morvik
