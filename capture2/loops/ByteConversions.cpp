#include "capture2/loops/ByteConversions.h"

#include "base/foundation/NtCodeConvert.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qz::capture2 {

namespace {

constexpr char32_t kPlaceholder = 0x80;
constexpr std::size_t kShownMax = 51200;

// The value of a token from its leading digits, rounded half to even; -1 when it has none.
double LeadingNumber(std::string_view token, bool hex)
{
    std::size_t i = 0;
    double v = 0;
    bool digits = false;
    const int base = hex ? 16 : 10;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            break;
        v = v * base + d;
        digits = true;
    }
    if (!digits)
        return -1;
    if (!hex && i < token.size() && token[i] == '.') {
        double scale = 0.1;
        for (++i; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i, scale /= 10)
            v += (token[i] - '0') * scale;
    }
    return std::nearbyint(v);  // the default rounding mode rounds halves to even
}

std::string Tokens(std::string_view text, bool hex)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\r' && text[i] != '\n')
            ++i;
        if (i == start)
            break;
        const double v = LeadingNumber(text.substr(start, i - start), hex);
        out.push_back(static_cast<char>(v >= 0 && v <= 255 ? static_cast<int>(v) : 0));
    }
    return out;
}

} // namespace

std::string SingleByteText(std::string_view utf8, int* replaced, bool keepWidth)
{
    std::string out;
    out.reserve(utf8.size());
    int blanks = 0;
    for (char32_t c : qz::ToU32(utf8)) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        const auto bytes = qz::ToCp932Strict(qz::FromU32(std::u32string_view(&c, 1)));
        if (bytes && bytes->size() == 1) {
            out += *bytes;
        } else {
            out.append(keepWidth && bytes ? bytes->size() : 1, ' ');
            ++blanks;
        }
    }
    if (replaced)
        *replaced = blanks;
    return out;
}

std::string TableBytes(std::string_view utf8, CharTable table)
{
    static constexpr std::string_view kFrame = ",.-/0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz|\x7F";
    static constexpr std::string_view kTextMore = "\\!#$%&~^\"'()";
    std::string out;
    for (char32_t c : qz::ToU32(utf8)) {
        if (c >= 0xFF65 && c <= 0xFF9F) {  // half-width katakana and marks: their CP932 byte
            out.push_back(static_cast<char>(c - 0xFF61 + 0xA1));
        } else if (c < 0x80 && kFrame.find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back(static_cast<char>(c));
        } else if (table == CharTable::Text && c == U'@') {
            out.push_back('\r');
        } else if (table == CharTable::Text && c < 0x80 && kTextMore.find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(' ');
        }
    }
    return out;
}

std::string TextTableFrame(std::string_view utf8)
{
    std::string out = TableBytes(utf8, CharTable::Text);
    const std::size_t width = qz::Cp932Width(utf8);
    if (out.size() < width)
        out.append(width - out.size(), ' ');
    return out;
}

std::string ConvertToBinary(std::string_view text, ByteMode mode)
{
    if (mode == ByteMode::Hex || mode == ByteMode::Dec)
        return Tokens(text, mode == ByteMode::Hex);
    static const NtCodeConvert codes;
    std::string out;
    for (char32_t c : qz::ToU32(text)) {
        if (c == kPlaceholder) {
            out.push_back('\0');
            continue;
        }
        // The low byte of the character's UTF-16 code.
        auto b = static_cast<std::uint8_t>(c & 0xFF);
        if (mode == ByteMode::Iso)
            b = codes.ConvertToIso(b, NtCodeConvert::Ascii);
        else if (mode == ByteMode::Eia)
            b = codes.ConvertToEia(b, NtCodeConvert::Ascii);
        out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string ConvertToText(std::string_view bytes, ByteMode mode)
{
    static const NtCodeConvert codes;
    std::u32string out;
    const std::size_t perLine = mode == ByteMode::Hex ? 16 : 12;
    std::size_t n = 0;
    for (char ch : bytes) {
        auto b = static_cast<std::uint8_t>(ch);
        if (mode == ByteMode::Hex || mode == ByteMode::Dec) {
            char cell[5];
            std::snprintf(cell, sizeof cell, mode == ByteMode::Hex ? "%02X " : "%03u ", static_cast<unsigned>(b));
            for (const char* p = cell; *p; ++p)
                out.push_back(static_cast<char32_t>(*p));
            if (++n % perLine == 0)
                out += U"\r\n";
        } else {
            if (mode == ByteMode::Iso)
                b = codes.ConvertToAscii(b, NtCodeConvert::Iso);
            else if (mode == ByteMode::Eia)
                b = codes.ConvertToAscii(b, NtCodeConvert::Eia);
            out.push_back(b >= 1 && b <= 127 ? static_cast<char32_t>(b) : kPlaceholder);
        }
        if (out.size() >= kShownMax)
            break;
    }
    if (out.size() > kShownMax)
        out.resize(kShownMax);
    return qz::FromU32(out);
}

std::string GroupedCount(std::int64_t n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return n < 0 ? "-" + digits : digits;
}

std::string HexText(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X ", static_cast<unsigned>(static_cast<std::uint8_t>(ch)));
        out += cell;
    }
    return out;
}

} // namespace qz::capture2
