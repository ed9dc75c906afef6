#include "base/paint/ColorMath.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qz::paint {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kFace = 0xE6EBEC;   // a typical button back colour
constexpr std::uint32_t kFocus = 0xE4AD89;  // blue focus ring
constexpr std::uint32_t kHot = 0x30B3F8;    // orange hot ring

TEST(ColorMath, ButtonPaletteFromSinglePrecisionFactors)
{
    const std::uint32_t pressed = ShadeColor(kFace, -0.05f);
    const std::uint32_t hotLight = BlendColor(kHot, kWhite, 0.5f);
    const std::uint32_t focusLight = BlendColor(kFocus, kWhite, 0.4f);
    struct Case {
        const char* what;
        std::uint32_t got, want;
    } cases[] = {
        {"pressed face", pressed, 0xD9DEDF},
        {"pressed band -0.05", ShadeColor(pressed, -0.05f), 0xCCD1D2},
        {"pressed band -0.03", ShadeColor(pressed, -0.03f), 0xD1D6D7},
        {"pressed band +0.02", ShadeColor(pressed, 0.02f), 0xDEE3E4},
        {"pressed band +0.03", ShadeColor(pressed, 0.03f), 0xE1E6E7},
        {"pushed-in top", ShadeColor(kFace, -0.1f), 0xCCD1D2},
        {"disabled face", BlendColor(kFace, kWhite, 0.8f), 0xFAFBFB},
        {"disabled black text", BlendColor(0x000000u, kWhite, 0.6f), 0x999999},
        {"disabled grey text", BlendColor(0x404040u, kWhite, 0.6f), 0xB3B3B3},
        {"outline: 68.5 and 86.5 go to even", BlendColor(kFocus, 0x000000u, 0.5f), 0x725644},
        {"hot light", hotLight, 0x98D9FC},
        {"hot dark", ShadeColor(kHot, -0.02f), 0x2BAEF3},
        {"hot light shaded", ShadeColor(hotLight, -0.05f), 0x8BCCEF},
        {"hot bottom", ShadeColor(kHot, -0.05f), 0x23A6EB},
        {"focus light", focusLight, 0xEFCEB8},
        {"focus top", ShadeColor(focusLight, 0.05f), 0xFCDBC5},
        {"focus bottom", ShadeColor(kFocus, -0.02f), 0xDFA884},
        {"shade caps at white", ShadeColor(0xF0F0F0u, 0.1f), 0xFFFFFF},
        {"shade floors at black", ShadeColor(0x101010u, -0.1f), 0x000000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << std::hex << " got " << c.got;

    // 237 shaded by the single-precision -0.1 is 211.4999996: 211, not 212.
    EXPECT_EQ(ShadeColor(Rgb{237, 237, 237}, -0.1f).r, 211);
    // Half to even both ways.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
}

TEST(ColorMath, FaceGradientThroughTheMeanColour)
{
    // A 25-pixel face: white at the top, the back colour at the bottom, the mean at row 12.
    const RampRows rows = GradientRows(SplitRgb(kWhite), SplitRgb(kFace), 50, 0, 24);
    ASSERT_EQ(rows.rows.size(), 25u);
    EXPECT_DOUBLE_EQ(rows.split, 11.5);
    EXPECT_EQ(MakeRgb(rows.rows[0]), kWhite);
    EXPECT_EQ(MakeRgb(rows.rows[12]), 0xF2F5F6u);
    EXPECT_EQ(MakeRgb(rows.rows[24]), kFace);

    // A reversed range is one row; a two-row face does not divide by zero.
    EXPECT_EQ(GradientRows(SplitRgb(kWhite), SplitRgb(kFace), 50, 5, 3).rows.size(), 1u);
    const RampRows two = GradientRows(SplitRgb(kWhite), SplitRgb(kFace), 50, 0, 1);
    ASSERT_EQ(two.rows.size(), 2u);
    EXPECT_EQ(MakeRgb(two.rows[0]), kWhite);
}

TEST(ColorMath, TintAverageMixAndOffset)
{
    struct Case {
        const char* what;
        std::uint32_t got, want;
    } cases[] = {
        {"tint 0 keeps", TintColor(0x123456, 0), 0x123456},
        {"tint 255 is white", TintColor(0x123456, 255), 0xFFFFFF},
        {"tint grey 94", TintColor(0x808080, 94), 0xAEAEAE},
        {"tint dark grey 166", TintColor(0x404040, 166), 0xBCBCBC},
        {"tint black 176", TintColor(0x000000, 176), 0xB0B0B0},
        {"tint per channel", TintColor(0x0000FF, 128), 0x8080FF},
        {"average 1,2 -> 2", AverageColor(0x000001, 0x000002), 0x000002},
        {"average 2,3 -> 2", AverageColor(0x000002, 0x000003), 0x000002},
        {"average per channel", AverageColor(0x00FF00, 0xFF0000), 0x808000},
        {"mix weight 102 to the first", MixColors(0x0000FF, 0xFF0000, 102), 0x990066},
        {"mix 255 is the first", MixColors(0x123456, 0xABCDEF, 255), 0x123456},
        {"mix 0 is the second", MixColors(0x123456, 0xABCDEF, 0), 0xABCDEF},
        {"offset -192 floors", OffsetColor(0x9B9C91, -192), 0x000000},
        {"offset -48", OffsetColor(0xFBFDFB, -48), 0xCBCDCB},
        {"offset +40 caps", OffsetColor(0x3BC7FF, 40), 0x63EFFF},
        {"offset resolves a system colour", OffsetColor(0x8000000F, -48), 0xA8B9BC},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << std::hex << " got " << c.got;
}

TEST(ColorMath, OleColoursResolveThroughTheFixedTable)
{
    struct Case {
        std::uint32_t ole, want;
    } cases[] = {
        {0x00123456, 0x123456},  // RGB unchanged
        {0x02123456, 0x123456},  // palette-relative RGB
        {0x8000000F, 0xD8E9EC},  // button face
        {0x80000010, 0x99A8AC},  // button shadow
        {0x80000012, 0x000000},  // button text
        {0x80000014, 0xFFFFFF},  // button highlight
        {0x80000015, 0x646F71},  // 3-D dark shadow
        {0x8000001E, 0xD8E9EC},  // menu bar, the last entry
        {0x8000001F, 0x000000},  // no such system colour: black
        {0x80010005, 0x000000},  // garbage in the index: black
        {0x01000005, 0x000000},  // a palette index without a palette: black
        {0xFF000000, 0x000000},  // unknown kind: black
    };
    for (const Case& c : cases) EXPECT_EQ(OleToRgb(c.ole), c.want) << std::hex << c.ole;

    std::uint32_t rgb = 1;
    EXPECT_FALSE(SystemColor(-1, rgb));
    EXPECT_FALSE(SystemColor(31, rgb));
    EXPECT_EQ(rgb, 1u);
}

} // namespace
} // namespace qz::paint
