#include "base/foundation/NtCodeConvert.h"
#include "main/foundation/NtStringBuilder.h"

#include <gtest/gtest.h>

namespace qz {

TEST(NtCodeConvert, TapeCodes)
{
    NtCodeConvert c;
    struct Case { std::uint8_t (NtCodeConvert::*fn)(std::uint8_t, std::int32_t) const; int code, type, expected; };
    const Case cases[] = {
        {&NtCodeConvert::ConvertToIso, 0x41, 0, 0x41}, {&NtCodeConvert::ConvertToIso, 0x43, 0, 0xC3},
        {&NtCodeConvert::ConvertToIso, 0x0D, 0, 0x8D}, {&NtCodeConvert::ConvertToIso, 0x0A, 0, 0x0A},
        {&NtCodeConvert::ConvertToAscii, 0xC3, 1, 0x43}, {&NtCodeConvert::ConvertToAscii, 0x43, 1, 0},
        {&NtCodeConvert::ConvertToAscii, 0x00, 1, 0x00}, {&NtCodeConvert::ConvertToEia, 0x61, 0, 0x61},
        {&NtCodeConvert::ConvertToEia, 0x41, 0, 0x61}, {&NtCodeConvert::ConvertToAscii, 0x61, 2, 0x41},
        {&NtCodeConvert::ConvertToEia, 0x0A, 0, 0x80}, {&NtCodeConvert::ConvertToEia, 0x0D, 0, 0},
        {&NtCodeConvert::ConvertToIso, 0x80, 2, 0x0A}, {&NtCodeConvert::ConvertToIso, 0xC8, 0, 0},
        {&NtCodeConvert::ConvertToEia, 0xC3, 1, 0x73}, {&NtCodeConvert::ConvertToIso, 0x73, 2, 0xC3},
        {&NtCodeConvert::ConvertToEia, 0x8D, 1, 0}, {&NtCodeConvert::ConvertToEia, 0x20, 2, 0x20},
        {&NtCodeConvert::ConvertToAscii, 0x41, 3, 0}, {&NtCodeConvert::ConvertToIso, 0x41, 3, 0},
        {&NtCodeConvert::ConvertToEia, 0x41, 3, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ((c.*k.fn)(static_cast<std::uint8_t>(k.code), k.type), k.expected) << std::hex << k.code << " " << k.type;
    // Every EIA code has odd parity.
    for (int a = 0; a < 128; ++a)
        if (int e = c.ConvertToEia(static_cast<std::uint8_t>(a), 0)) EXPECT_EQ(__builtin_popcount(e) % 2, 1) << a;
}

TEST(NtStringBuilder, GrowsByDoublingAndCutsByLength)
{
    NtStringBuilder b;
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(b.ToString(), "");
    b.Append("ab");
    EXPECT_EQ(b.ToString(), "ab");
    EXPECT_EQ(b.Capacity(), 255);

    NtStringBuilder full;
    full.Append(std::string(255, 'x'));
    EXPECT_EQ(full.Capacity(), 255);
    full.Append("y");
    EXPECT_EQ(full.Capacity(), 510);

    NtStringBuilder big;
    big.Append(std::string(600, 'z'));
    EXPECT_EQ(big.Capacity(), 1020);
    EXPECT_EQ(big.ToString(), std::string(600, 'z'));

    NtStringBuilder cut;
    cut.Append("abcdef");
    cut.Length(3);
    EXPECT_EQ(cut.ToString(), "abc");
    cut.Append("Z");
    EXPECT_EQ(cut.ToString(), "abcZ");
    cut.Length(0);
    cut.Append("x");
    EXPECT_EQ(cut.ToString(), "x");
    cut.Append("検査");
    EXPECT_EQ(cut.Length(), 3);
    EXPECT_EQ(cut.ToString(), "x検査");
}

} // namespace qz
