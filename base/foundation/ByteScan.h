#pragma once
// Finding a few kinds of byte (a line end, a separator, a byte beyond ASCII, a control character)
// in texts that mostly hold none of them, eight bytes at a time: the readers and writers of large
// inputs look at every byte they pass on, and most of them are plain ASCII to go over whole.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qz::bytescan {

static_assert(std::endian::native == std::endian::little, "the word scans take the first byte as the lowest");

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

inline std::uint64_t Word(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The high bit of each byte of `w` below `n` (n at most 0x80); exact up to the first such byte,
// which is all a scan uses.
constexpr std::uint64_t BytesBelow(std::uint64_t w, unsigned char n) { return (w - kOnes * n) & ~w & kHighs; }
// The high bit of each byte of `w` equal to `b`, exact up to the first.
constexpr std::uint64_t BytesEqual(std::uint64_t w, char b)
{
    return BytesBelow(w ^ (kOnes * static_cast<unsigned char>(b)), 1);
}

// The high bit of every byte of `w` equal to `b`, each exact (for finding them all).
constexpr std::uint64_t EveryByteEqual(std::uint64_t w, char b)
{
    constexpr std::uint64_t kLows = ~kHighs;
    const std::uint64_t t = w ^ (kOnes * static_cast<unsigned char>(b));
    return ~(((t & kLows) + kLows) | t | kLows);
}

// Calls `at(position)` for every byte of `s` that is `b`, in order.
template <class At>
void EachByte(std::string_view s, char b, At at)
{
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8)
        for (std::uint64_t hits = EveryByteEqual(Word(s.data() + i), b); hits != 0; hits &= hits - 1)
            at(i + static_cast<std::size_t>(std::countr_zero(hits)) / 8);
    for (; i < s.size(); ++i)
        if (s[i] == b)
            at(i);
}

// The first position at or after `from` whose byte `byteHit` takes, or s.size(); `wordHits` gives
// the high bit of each byte of a word that it would take (exact up to the first).
template <class WordHits, class ByteHit>
std::size_t Scan(std::string_view s, std::size_t from, WordHits wordHits, ByteHit byteHit)
{
    std::size_t i = from;
    for (; i + 8 <= s.size(); i += 8)
        if (const std::uint64_t hits = wordHits(Word(s.data() + i)))
            return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    for (; i < s.size(); ++i)
        if (byteHit(static_cast<unsigned char>(s[i])))
            return i;
    return s.size();
}

// The first byte at or after `from` beyond ASCII (0x80 and above), or s.size().
inline std::size_t AsciiEnd(std::string_view s, std::size_t from = 0)
{
    return Scan(s, from, [](std::uint64_t w) { return w & kHighs; }, [](unsigned char c) { return c >= 0x80; });
}

inline bool IsAscii(std::string_view s) { return AsciiEnd(s) == s.size(); }

// The first `a` or `b` at or after `from`, or s.size().
inline std::size_t FindEither(std::string_view s, std::size_t from, char a, char b)
{
    return Scan(s, from, [a, b](std::uint64_t w) { return BytesEqual(w, a) | BytesEqual(w, b); },
                [a, b](unsigned char c) { return c == static_cast<unsigned char>(a) || c == static_cast<unsigned char>(b); });
}

// The first `a`, `b` or `c` at or after `from`, or s.size().
inline std::size_t FindAnyOf3(std::string_view s, std::size_t from, char a, char b, char c)
{
    return Scan(s, from, [a, b, c](std::uint64_t w) { return BytesEqual(w, a) | BytesEqual(w, b) | BytesEqual(w, c); },
                [a, b, c](unsigned char x) {
                    return x == static_cast<unsigned char>(a) || x == static_cast<unsigned char>(b) ||
                           x == static_cast<unsigned char>(c);
                });
}

// The first ASCII control character (below 0x20, or DEL) at or after `from`, or s.size().
inline std::size_t FindControl(std::string_view s, std::size_t from = 0)
{
    return Scan(s, from, [](std::uint64_t w) { return BytesBelow(w, 0x20) | BytesEqual(w, 0x7f); },
                [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

} // namespace qz::bytescan
