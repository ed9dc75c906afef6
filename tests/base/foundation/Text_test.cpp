/*
 * Checks cutting and padding of text, the reading, rounding and formatting of numbers, and XML
 * escaping, mostly by running tables of input and expected output through one loop each. Two kinds
 * of rounding are kept apart: masks work on the decimal digits of a text, while the Round
 * functions work on doubles, so the same written number can give different results. The tests
 * share no state, except that one holds a different locale while it runs.
 */
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"
#include "tests/support/ScopedLocale.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qz {

TEST(Text, CharacterAndByteWidths)
{
    EXPECT_EQ(Len("検査AB"), 4u);
    EXPECT_EQ(Left("検査AB", 3), "検査A");
    EXPECT_EQ(Right("検査AB", 3), "査AB");
    EXPECT_EQ(Mid("検査AB", 2, 2), "査A");
    EXPECT_EQ(Mid("検査AB", 3), "AB");
    // Two kanji at two bytes each, then one half-width kana and one ASCII letter: 2 + 2 + 1 + 1 =
    // 6.
    EXPECT_EQ(LenSjis("検査ｱB"), 6u);
    EXPECT_EQ(ZenkakuCheck("ｹﾝｻ"), 0);  // half-width katakana are single bytes
    EXPECT_EQ(ZenkakuCheck("ｹﾝｻ検"), 1);
    // The cut never ends in half a character.
    EXPECT_EQ(LeftSjis("AB検査", 3), "AB");
    EXPECT_EQ(LeftSjis("AB検査", 4), "AB検");

    struct Pad { std::string got, expected; };
    // PadLeft keeps the right end of a text that is too long, PadRight the left end. PadRightB
    // counts bytes: at width 9 four kanji take 8, a fifth would need 10, so one space fills the
    // rest.
    const Pad pads[] = {
        {PadLeft("123", 5, "0"), "00123"},
        {PadLeft("1234567", 5, "0"), "34567"},
        {PadRight("AB", 4, " "), "AB  "},
        {PadRight("ABCDEF", 4, " "), "ABCD"},
        {PadRightB("検査太", 10, " "), "検査太    "},
        {PadRightB("検査太郎花子", 9, " "), "検査太郎 "},  // cut at a character, then filled
        {PadRightB("ABCDEFGHIJK", 10, " "), "ABCDEFGHIJ"},
    };
    for (const auto& p : pads) EXPECT_EQ(p.got, p.expected);
}

TEST(Text, NumbersTheWayTheRecordsWriteThem)
{
    struct F { const char* value; const char* mask; const char* expected; };
    // A mask without a digit place before its point writes none, so .5 stays ".5". A value that
    // rounds to zero loses its minus sign, and a text that is no number comes back unchanged.
    const F formats[] = {
        {"123", "00000000", "00000123"},
        {"1234567", "###,###,###,##0", "1,234,567"},
        {"0", "###,###,###,##0", "0"},
        {"012.30", "##0.00", "12.30"},
        {".5", ".0", ".5"},
        {"0.500", ".000", ".500"},
        {"1.005", "0.00", "1.01"},      // decimal rounding, half away from zero
        {"-2.5", "0", "-3"},
        {"-0.001", "0.00", "0.00"},
        {"9.999", "0.00", "10.00"},
        {"abc", "0.00", "abc"},
    };
    for (const auto& f : formats) EXPECT_EQ(FormatNumber(std::string_view(f.value), f.mask), f.expected) << f.value << " " << f.mask;
    EXPECT_EQ(FormatNumber(2.5, "0"), "3");
    EXPECT_EQ(NumFormat("123", "1"), "00000123");
    EXPECT_EQ(NumFormat("123", "4"), "");

    // The position counts from 1 and is 0 unless a digit follows the point, so "12." answers like
    // "123".
    EXPECT_EQ(DecimalPos("12.3"), 3);
    EXPECT_EQ(DecimalPos("12."), 0);
    EXPECT_EQ(DecimalPos(".5"), 1);
    EXPECT_EQ(DecimalPos("123"), 0);
    // The first argument is the length of the whole mask and the second the place of its point: 5
    // and 3 give two places before the point and two after.
    EXPECT_EQ(DecimalMask(5, 3), "#0.00");
    EXPECT_EQ(DecimalMask(4, 1), ".000");
    EXPECT_EQ(DecimalMask(6, 4), "##0.00");
    EXPECT_EQ(DecimalMask(3, 0), "###");

    struct R { double value; int decimals; double expected; };
    // 1.005 * 100 falls just below 100.5 as a double, so this gives 1.0 where the mask above gives
    // "1.01". For 1e308 the scaling overflows and the answer is 0, unlike RoundUp, which throws.
    const R rounds[] = {{0.5, 0, 1}, {-0.5, 0, -1}, {0, 0, 0}, {2.5, 0, 3}, {-2.5, 0, -3}, {-2.4, 0, -2},
                        {1234.5, -1, 1230}, {1.005, 2, 1.0}, {1e308, 10, 0}};
    for (const auto& r : rounds) EXPECT_DOUBLE_EQ(RoundOff(r.value, r.decimals), r.expected) << r.value;
    EXPECT_DOUBLE_EQ(RoundDown(2.79, 1), 2.7);
    EXPECT_DOUBLE_EQ(RoundDown(-2.79, 1), -2.7);
    EXPECT_DOUBLE_EQ(RoundDown(3.0, 1), 3.0);
    EXPECT_DOUBLE_EQ(RoundDown(-0.05, 1), 0.0);
    // Up, away from zero; the double's own scaling decides (0.07 * 100 lies above 7, 12.3 * 10 is 123).
    const R ups[] = {{53.1915, 0, 54}, {34.0426, 1, 34.1}, {4.2553, 0, 5},  {8.5106, 0, 9}, {12.34, 1, 12.4},
                     {-12.34, 1, -12.4}, {5, 0, 5},       {-5, 0, -5},      {0, 2, 0},      {1234, -2, 1300},
                     {0.07, 2, 0.08},    {12.3, 1, 12.3}};
    // Compared exactly, not within a few units in the last place: the result must be the very
    // double the literal stands for.
    for (const auto& r : ups) EXPECT_EQ(RoundUp(r.value, r.decimals), r.expected) << r.value << " " << r.decimals;
    // A value too large to scale is an error for the caller, never handed back unrounded.
    EXPECT_THROW(RoundUp(1e308, 2), std::overflow_error);
    // Here the value is small, but the scale 10^400 is itself beyond a double.
    EXPECT_THROW(RoundUp(5, 400), std::overflow_error);
    // Ties go to the even neighbour, so 2.5 falls and 3.5 rises; 1e20 exceeds a 64-bit integer and
    // gives no value.
    EXPECT_EQ(RoundToEven(2.5), 2);
    EXPECT_EQ(RoundToEven(3.5), 4);
    EXPECT_EQ(RoundToEven(1e20), std::nullopt);
}

TEST(Text, NumericTextsAndVal)
{
    struct N { const char* text; bool numeric; double val; };
    // Val reads as far as it can where IsNumeric judges the whole text: "1,000" stops at the comma
    // and gives 1, "1 2" skips the space and gives 12, and &H1F is hexadecimal, 16 + 15 = 31.
    const N cases[] = {
        {"123", true, 123}, {" -1.5 ", true, -1.5}, {".5", true, 0.5}, {"00123", true, 123},
        {"1E5", false, 1e5}, {"&H1F", false, 31}, {"1,000", false, 1}, {"", false, 0},
        {"-", false, 0}, {".", false, 0}, {"12a", false, 12}, {"1 2", false, 12}, {"abc", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNumeric(c.text), c.numeric) << c.text;
        EXPECT_DOUBLE_EQ(Val(c.text), c.val) << c.text;
    }
    EXPECT_EQ(Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    // Inserted text is not searched again; otherwise the new plus signs would be replaced without
    // end.
    EXPECT_EQ(ReplaceAll("1+1+", "+", "++"), "1++1++");
}

TEST(Text, NumberFormsOfTheStoredFormats)
{
    // Plain: capture programs, positions and IDs; WithExponent: the result writers; AnyWidth: what
    // the settings forms take as a number before their half-width test.
    struct N { const char* text; bool plain, exponent, anyWidth; };
    // The forms do not nest: AnyWidth takes full-width digits but no exponent. With exponents,
    // 1E400 is refused as too large for a double, while 1E-400, too small for one, still counts as
    // a number.
    const N cases[] = {
        {"3", true, true, true},         {" 3", true, true, true},         {"3 ", true, true, true},
        {"+3", true, true, true},        {"-1", true, true, true},         {" -1.5 ", true, true, true},
        {".5", true, true, true},        {"12.50", true, true, true},      {"1E5", false, true, false},
        {"1E2", false, true, false},     {"-2.5e-3", false, true, false},  {"1.5E+2", false, true, false},
        {"1E", false, false, false},     {"E5", false, false, false},      {"1E+", false, false, false},
        {"1E2.5", false, false, false},  {"1E400", false, false, false},   {"1E-400", false, true, false},
        {"&H1F", false, false, false},   {"1,000", false, false, false},   {"1+", false, false, false},
        {"+-", false, false, false},     {"1.2.3", false, false, false},   {"", false, false, false},
        {".", false, false, false},      {"-", false, false, false},       {"５", false, false, true},
        {"８０", false, false, true},    {"１．５", false, false, true},  {"－３", false, false, true},
        {"　７　", false, false, true},  {"５a", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNumeric(c.text), c.plain) << c.text;
        EXPECT_EQ(IsNumeric(c.text, NumberForm::WithExponent), c.exponent) << c.text;
        EXPECT_EQ(IsNumeric(c.text, NumberForm::AnyWidth), c.anyWidth) << c.text;
    }
    // The full-width space becomes an ordinary one and stays; nothing is trimmed.
    EXPECT_EQ(HalfWidthNumber("－１２．５０　"), "-12.50 ");

    // An exponent moves the point of the digits; the mask then works as on a plain number.
    struct F { const char* value; const char* mask; const char* out; };
    // 1.5E2 moves the point two places right to 150 before the mask applies. The last value has 20
    // digits, more than a double holds exactly, so going through one would alter them.
    const F masks[] = {
        {"1.5E2", "0.000", "150.000"}, {"1E2", "####", "100"},    {"2.5E-1", "0.00", "0.25"},
        {"-1.25e1", "#0.0", "-12.5"},  {"0E5", "#", ""},         {"123456789012345678E2", "0", "12345678901234567800"},
    };
    for (const auto& f : masks) EXPECT_EQ(FormatNumber(f.value, f.mask, NumberForm::WithExponent), f.out) << f.value;
    EXPECT_EQ(FormatNumber("1E5", "0"), "1E5") << "no number where exponents are not numbers";
}

TEST(Text, NumbersReadAndWrittenTheSameUnderTheSitesLocale)
{
    test::ScopedLocale japanese;
    // Stops the test when the locale is not in force, since the checks below would then prove
    // nothing about it.
    ASSERT_TRUE(japanese.active()) << test::kSiteLocale << " is missing: run scripts/install-deps.sh";
    struct W { double value; CFormat format; int precision; const char* out; };
    // Precision means decimals for Fixed and significant digits for Shortest. 12345678 has eight
    // digits against seven allowed, so it turns to an exponent; 0.1f widened to double is slightly
    // above 0.1, which seven digits hide.
    const W written[] = {
        {58.26, CFormat::Fixed, 1, "58.3"},      {1234567.5, CFormat::Fixed, 1, "1234567.5"},
        {0.1f, CFormat::Shortest, 7, "0.1"},     {12345678.0, CFormat::Shortest, 7, "1.234568e+07"},
        {1.0 / 3, CFormat::Shortest, 15, "0.333333333333333"}, {-0.00001, CFormat::Shortest, 15, "-1e-05"},
    };
    for (const auto& w : written) EXPECT_EQ(CNumber(w.value, w.format, w.precision), w.out) << w.out;
    struct R { const char* text; double value; };
    const R read[] = {{"12.5", 12.5}, {" -0.25mg", -0.25}, {"1E2", 100}, {"x", 0}};
    for (const auto& r : read) {
        EXPECT_DOUBLE_EQ(CStrtod(r.text), r.value) << r.text;
        EXPECT_FLOAT_EQ(CStrtof(r.text), static_cast<float>(r.value)) << r.text;
    }
    // The space inside the number is skipped and reading ends at the "k".
    EXPECT_DOUBLE_EQ(Val(" 1 234.5kg"), 1234.5);
    EXPECT_EQ(FormatNumber(1234.5, "#,##0.00"), "1,234.50");
    EXPECT_EQ(FormatNumber("1.005", "0.00"), "1.01");
}

} // namespace qz

// Stands outside the namespace, hence the qualified names.
TEST(Text, XmlTextKeepsOrDropsLineBreaksAndNeverHoldsControlCharacters)
{
    using qz::XmlLineBreaks;
    EXPECT_EQ(qz::XmlEscape("a<&>\"'b", XmlLineBreaks::Drop), "a&lt;&amp;&gt;&quot;&apos;b");
    EXPECT_EQ(qz::XmlEscape("a<&>\"'b", XmlLineBreaks::Drop, qz::XmlApostrophe::AsIs), "a&lt;&amp;&gt;&quot;'b");
    EXPECT_EQ(qz::XmlEscape("1\r\n2\t3", XmlLineBreaks::Drop), "12\t3");
    EXPECT_EQ(qz::XmlEscape("1\r\n2\t3", XmlLineBreaks::Keep), "1\r\n2\t3");
    // The length is given because the text holds a NUL, which would otherwise end it after "x".
    // XML 1.0 allows neither NUL nor escape, even as a character reference, so each becomes a
    // space.
    EXPECT_EQ(qz::XmlEscape(std::string("x\0y\x1Bz", 5), XmlLineBreaks::Keep), "x y z");
    EXPECT_EQ(qz::XmlEscape("ｱｲ漢字", XmlLineBreaks::Drop), "ｱｲ漢字");
}
