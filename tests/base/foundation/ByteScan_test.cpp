// The word-at-a-time scans must find what a byte-by-byte look finds, wherever the byte stands in a
// word and whatever stands beside it: a zero byte, the byte one below or above the one looked for
// (where a subtraction's borrow would mislead a careless word test), bytes beyond ASCII.
#include "base/foundation/ByteScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qz::bytescan {
namespace {

// Texts of every length up to three words with `b` at every place, the others filled with each of
// the neighbours in turn.
std::vector<std::string> TextsAround(char b)
{
    const std::vector<char> neighbours = {'\0', static_cast<char>(b - 1), static_cast<char>(b + 1), 'a',
                                          static_cast<char>(0x80), static_cast<char>(0xFF)};
    std::vector<std::string> texts;
    for (std::size_t size = 0; size <= 24; ++size)
        for (char fill : neighbours) {
            texts.emplace_back(size, fill);
            for (std::size_t at = 0; at < size; ++at) {
                std::string t(size, fill);
                t[at] = b;
                texts.push_back(t);
                if (at + 9 < size) {
                    t[at + 9] = b; // a second one a word further on
                    texts.push_back(t);
                }
            }
        }
    return texts;
}

TEST(ByteScan, WordScansFindWhatALookAtEachByteFinds)
{
    for (char b : {',', '\r', '\n', '\x01', '\x7f', '"'}) {
        for (const std::string& t : TextsAround(b)) {
            SCOPED_TRACE(testing::PrintToString(t) + " looking for " + testing::PrintToString(b));
            const std::string_view s = t;
            const auto first = [&](auto hit, std::size_t from) {
                return static_cast<std::size_t>(std::find_if(s.begin() + from, s.end(), hit) - s.begin());
            };
            for (std::size_t from = 0; from <= s.size(); from += 3) {
                const auto at = [&](unsigned char c) { return c == static_cast<unsigned char>(b); };
                EXPECT_EQ(FindEither(s, from, b, '|'), first([&](unsigned char c) { return at(c) || c == '|'; }, from));
                EXPECT_EQ(FindAnyOf3(s, from, 'x', b, 'y'),
                          first([&](unsigned char c) { return at(c) || c == 'x' || c == 'y'; }, from));
                EXPECT_EQ(FindControl(s, from), first([](unsigned char c) { return c < 0x20 || c == 0x7f; }, from));
                EXPECT_EQ(AsciiEnd(s, from), first([](unsigned char c) { return c >= 0x80; }, from));
            }
            std::vector<std::size_t> places, expected;
            EachByte(s, b, [&](std::size_t p) { places.push_back(p); });
            for (std::size_t p = 0; p < s.size(); ++p)
                if (s[p] == b)
                    expected.push_back(p);
            EXPECT_EQ(places, expected);
        }
    }
}

} // namespace
} // namespace qz::bytescan
