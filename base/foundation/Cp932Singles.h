#pragma once
// The single bytes that Windows' code page 932 reads besides the JIS tables iconv knows: 0x80,
// 0xA0 and 0xFD-0xFF standing alone (not as the second byte of a character). Instruments send
// them (an analyser fills a field with 0xA0) and readers strip them, so they decode, and encode
// back, as Windows does. Header-only: the character-code library shares it without linking.
#include <cstddef>
#include <string>
#include <string_view>

namespace qz::cp932 {

struct WindowsSingle {
    unsigned char byte;
    char32_t code;
    const char* utf8;  // `code` in UTF-8
};

inline constexpr WindowsSingle kWindowsSingles[] = {
    {0x80, 0x0080, "\xC2\x80"},
    {0xA0, 0xF8F0, "\xEF\xA3\xB0"},
    {0xFD, 0xF8F1, "\xEF\xA3\xB1"},
    {0xFE, 0xF8F2, "\xEF\xA3\xB2"},
    {0xFF, 0xF8F3, "\xEF\xA3\xB3"},
};

// The first byte of a two-byte character.
constexpr bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The Windows single that `b` is when it stands alone; null for every other byte.
constexpr const WindowsSingle* SingleOfByte(unsigned char b)
{
    for (const WindowsSingle& s : kWindowsSingles)
        if (s.byte == b) return &s;
    return nullptr;
}

constexpr const WindowsSingle* SingleOfCode(char32_t code)
{
    for (const WindowsSingle& s : kWindowsSingles)
        if (s.code == code) return &s;
    return nullptr;
}

// Walks CP932 `bytes` character by character: `run(from, to)` for each stretch without a Windows
// single, `single(at, s)` for each single, in order. A lead byte takes the byte after it, so 0x80
// and 0xA0 as second bytes stay inside their characters.
template <typename Run, typename Single>
void SplitBytes(std::string_view bytes, Run run, Single single)
{
    std::size_t from = 0, i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(b)) {
            i += 2;
            continue;
        }
        if (const WindowsSingle* s = SingleOfByte(b)) {
            if (from < i) run(from, i);
            single(i, *s);
            from = ++i;
            continue;
        }
        ++i;
    }
    if (from < bytes.size()) run(from, bytes.size());
}

// The same over UTF-8 text: `run(from, to)` for each stretch without one of the singles' code
// points, `single(at, s)` for each of them.
template <typename Run, typename Single>
void SplitUtf8(std::string_view utf8, Run run, Single single)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b != 0xC2 && b != 0xEF) continue;
        for (const WindowsSingle& s : kWindowsSingles) {
            const std::string_view seq(s.utf8);
            if (utf8.substr(i, seq.size()) != seq) continue;
            if (from < i) run(from, i);
            single(i, s);
            from = i + seq.size();
            i = from - 1;
            break;
        }
    }
    if (from < utf8.size()) run(from, utf8.size());
}

} // namespace qz::cp932
