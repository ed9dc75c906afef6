#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

namespace qz {

TEST(TextCodec, Cp932KeepsNecRowsAndWaveDash)
{
    // ① (NEC row 13), Ⅰ, ～ (FULLWIDTH TILDE, what CP932 maps 0x8160 to) and a half-width kana.
    const std::string text = "①Ⅰ～ｱ検査";
    std::string bytes = ToCp932(text);
    EXPECT_EQ(bytes, std::string("\x87\x40\x87\x54\x81\x60\xB1\x8C\x9F\x8D\xB8", 11));
    EXPECT_EQ(FromCp932(bytes), text);
}

TEST(TextCodec, ReplacesWhatCannotBeConverted)
{
    EXPECT_EQ(ToCp932("a\xF0\x9F\x98\x80" "b"), "a?b");
    EXPECT_FALSE(ToCp932Strict("a\xF0\x9F\x98\x80").has_value());
    EXPECT_EQ(FromCp932(std::string("a\x81", 2)), "a\xEF\xBF\xBD");
    EXPECT_FALSE(FromCp932Strict(std::string("a\x81", 2)).has_value());
}

TEST(TextCodec, AsciiTextIsTheSameAsTheConversionGivesIt)
{
    // Every ASCII byte, backslash and tilde included, as the code page conversion itself reads it,
    // alone and next to a two-byte character.
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
    EXPECT_EQ(FromCp932(ascii), ConvertText(ascii, "CP932", "UTF-8"));
    EXPECT_EQ(ToCp932(ascii), ConvertText(ascii, "UTF-8", "CP932"));
    EXPECT_EQ(FromCp932Strict(ascii), ConvertText(ascii, "CP932", "UTF-8"));
    EXPECT_EQ(ToCp932Strict(ascii), ConvertText(ascii, "UTF-8", "CP932"));
    EXPECT_EQ(FromCp932(ascii + "\\x\x8C\x9F"), ascii + "\\x検");
    EXPECT_EQ(ToCp932(ascii + "~検"), ascii + "~\x8C\x9F");
}

TEST(TextCodec, WidthCountsCp932Bytes)
{
    EXPECT_EQ(Cp932Width("AB"), 2u);
    EXPECT_EQ(Cp932Width("検査"), 4u);
    EXPECT_EQ(Cp932Width("ｱｲ"), 2u);
}

} // namespace qz
