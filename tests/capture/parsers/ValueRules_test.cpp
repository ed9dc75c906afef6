#include "capture/parsers/ValueRules.h"

#include <gtest/gtest.h>

namespace qz::parsers {
namespace {

TEST(ParserValueRules, KeepsTheDecimalsAsSentAndAMeasuredZero)
{
    struct Case {
        const char* cut;
        const char* expected;
    };
    const Case cases[] = {
        {"12.30", "12.30"}, {" 4.5", "4.5"},   {"0.3 ", "0.30"}, {"0.04", "0.04"}, {"0056", "56"},
        {"0000", "0"},      {"   0", "0"},     {"0.0", "0.0"},   {".5", ".5"},     {" .5", "0.5"},
        {"-1.5", "-1.5"},   {"12.", "12"},     {"<0.3", "<0.3"}, {"----", "----"}, {"", ""},
        {"    ", "    "},   {"1E5", "1E5"},    {"000123456789012345678", "123456789012345678"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatKeepDecimals(c.cut), c.expected) << '"' << c.cut << '"';
}

TEST(ParserValueRules, IdentifiersAndScalesStayTextual)
{
    EXPECT_EQ(ShortestNumber("000123"), "123");
    EXPECT_EQ(ShortestNumber(" 12.50 "), "12.5");
    EXPECT_EQ(ShortestNumber("00000000001234567890123"), "1234567890123"); // no precision lost
    EXPECT_EQ(ShortestNumber("A-12"), "A-12");
    // Texts already in their shortest form, only trimmed.
    EXPECT_EQ(ShortestNumber("0"), "0");
    EXPECT_EQ(ShortestNumber(" 42 "), "42");
    EXPECT_EQ(NormalPatientId(" 0123 "), "123");
    EXPECT_EQ(NormalPatientId("  "), "0");
    EXPECT_EQ(NormalPatientId("A-12"), "A-12");
    EXPECT_EQ(SampleNo6("123"), "000123");
    EXPECT_EQ(SampleNo6("  12"), "000012");
    EXPECT_EQ(SampleNo6("123456789"), "123456789"); // single precision would give 123456792
    EXPECT_EQ(SampleNo6("    "), "    ");
    EXPECT_EQ(ScaleDown("0145", 1), "14.5");
    EXPECT_EQ(ScaleDown("1200", 1), "120");
    EXPECT_EQ(ScaleDown("0025", 2), "0.25");
    EXPECT_EQ(ScaleDown("0000", 1), "0");
    EXPECT_EQ(FullWidthSigns(" <0.3 "), "＜0.3");
    EXPECT_EQ(FullWidthSigns(">500"), "＞500");
    EXPECT_EQ(FullWidthSigns(" 5.5 "), "5.5");
}

TEST(ParserValueRules, ColumnsCountCharactersNotBytes)
{
    Columns c("AB血沈CD");
    EXPECT_EQ(c.Len(), 6u);
    EXPECT_EQ(c.Mid(3, 2), "血沈");
    EXPECT_EQ(c.Mid(5, 10), "CD");
    EXPECT_EQ(c.Mid(7, 1), "");
    EXPECT_EQ(c.From(4), "沈CD");
    EXPECT_EQ(c.Mid(0, 3), "");
}

} // namespace
} // namespace qz::parsers
