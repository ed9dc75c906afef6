/*
 * Checks the conversions between bytes and their written forms in both directions, and the
 * reduction of record text to single bytes. The tables fix the edge cases: unreadable or too large
 * numbers, control bytes, empty input and the limit on the length of a dump. Text and bytes do not
 * always survive a round trip, as several bytes share one placeholder.
 */
#include "capture2/loops/ByteConversions.h"

#include <gtest/gtest.h>

namespace qz::capture2 {
namespace {

const std::string P(kPlaceholderChar);

TEST(ByteConversionsTest, TextToBytes)
{
    // A token that is no number or exceeds one byte gives a zero byte and is neither dropped nor
    // cut to its low byte: FFFF becomes 00, not FF. Decimal fractions round half to even, so 2.5
    // gives 2 and 3.5 gives 4. In Iso mode 41 has two bits set and stays, while 0D has three and
    // becomes 8D.
    struct Case {
        std::string text;
        ByteMode mode;
        std::string bytes;
    } cases[] = {
        {"02 06 30 43 41 03", ByteMode::Hex, std::string("\x02\x06\x30\x43\x41\x03", 6)},
        {"  02   06\r\n30 ", ByteMode::Hex, std::string("\x02\x06\x30", 3)},
        {"GG 41", ByteMode::Hex, std::string("\0\x41", 2)},
        {"100 FFFF", ByteMode::Hex, std::string("\0\0", 2)},
        {"65 66", ByteMode::Dec, "AB"},
        {"256", ByteMode::Dec, std::string(1, '\0')},
        {"2.5 3.5", ByteMode::Dec, "\x02\x04"},
        {"   ", ByteMode::Hex, ""},
        {"AB", ByteMode::Ascii, "AB"},
        {"\xEF\xBD\xB1", ByteMode::Ascii, "\x71"},  // half-width katakana A: low byte of U+FF71
        {P, ByteMode::Ascii, std::string(1, '\0')},
        {"", ByteMode::Ascii, ""},
        {"A\r", ByteMode::Iso, "\x41\x8D"},         // even parity in bit 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConvertToBinary(c.text, c.mode), c.bytes);
    }
}

TEST(ByteConversionsTest, BytesToText)
{
    std::string seventeen(17, '\x41');
    const std::string line = [] {
        std::string l;
        for (int i = 0; i < 16; ++i)
            l += "41 ";
        return l + "\r\n";
    }();
    EXPECT_EQ(ConvertToText(seventeen, ByteMode::Hex), line + "41 ");
    // The line break follows the sixteenth byte at once, even when nothing comes after it.
    EXPECT_EQ(ConvertToText(std::string(16, '\x41'), ByteMode::Hex), line);
    EXPECT_EQ(ConvertToText(std::string("\x41\x00\xFF", 3), ByteMode::Ascii), "A" + P + P);
    EXPECT_EQ(ConvertToText("\x01\x7F", ByteMode::Dec), "001 127 ");
    EXPECT_EQ(ConvertToText("", ByteMode::Hex), "");
    // In full, 40000 bytes would take 125000 characters. The limit of 51200 equals 1024 lines of
    // 50 characters, or 16384 bytes.
    EXPECT_EQ(ConvertToText(std::string(40000, 'x'), ByteMode::Hex).size(), 51200u);
    EXPECT_EQ(GroupedCount(1234), "1,234");
    EXPECT_EQ(GroupedCount(0), "0");
    EXPECT_EQ(GroupedCount(1234567), "1,234,567");
    EXPECT_EQ(HexText("\x02\x31H|"), "02 31 48 7C ");
}

TEST(ByteConversionsTest, RecordTextBecomesSingleBytes)
{
    // Starts at a value no count can have, so the check below also proves that the call sets it.
    int replaced = -1;
    // ASCII as itself ("*", "@", "{" included), half-width katakana as its CP932 byte, a
    // character without a single-byte form as a blank.
    EXPECT_EQ(SingleByteText("*@{}\r\xEF\xBD\xB1\xE5\xB1\xB1", &replaced), "*@{}\r\xB1 ");
    EXPECT_EQ(replaced, 1);
}

} // namespace
} // namespace qz::capture2
