#include "main/healthcheck/LaboFile.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

namespace qz::healthcheck {
namespace {

LaboContent Fixture123()
{
    std::string bytes;
    EXPECT_TRUE(qz::ReadFileBytes(qz::test::Fixture("healthcheck/123.lab"), bytes));
    return ParseLabo(bytes);
}

TEST(LaboFile, PatientIdIsThePlainNumberOrRefused)
{
    EXPECT_EQ(LaboPatientId("000123"), "123");
    EXPECT_EQ(LaboPatientId(" 123 "), "123");
    EXPECT_EQ(LaboPatientId("0"), "0");
    EXPECT_EQ(LaboPatientId("12.50"), "12.5");
    EXPECT_EQ(LaboFileName(*LaboPatientId("000123")), "123.lab");
    for (const char* bad : {"", "A123", "../123", "12 3", "1e5"})
        EXPECT_FALSE(LaboPatientId(bad)) << bad;
}

TEST(LaboFile, ReadsTheHandOverFile)
{
    const LaboContent c = Fixture123();
    EXPECT_EQ(c.count, 12);
    ASSERT_EQ(c.lines.size(), 10u);
    struct Want {
        const char* name;
        const char* value;
    };
    const Want want[] = {
        {"HbA1c", "5.8"},         {"尿糖", "(2+)"},  {"白血球数", "6500"}, {"所見", "HIGH"},
        {"γGTP", "45"},           {"尿ウロビリ", "正常"}, {"HbA1c", "9.9"}, {"総ｺﾚｽﾃﾛｰﾙ", "210"},
        {"名前のみ", ""},         {"改行\n入り", "1"},
    };
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(c.lines[i].name, want[i].name) << i;
        EXPECT_EQ(c.lines[i].value, want[i].value) << i;
    }
}

TEST(LaboFile, LinesEndAtCrAndStopAt500)
{
    EXPECT_EQ(ParseLabo("").count, 0);
    EXPECT_EQ(ParseLabo("a\r\nb\r\n").count, 2);
    EXPECT_EQ(ParseLabo("a\rb\rc").count, 3);
    EXPECT_EQ(ParseLabo("a\r\nb\r\n\r\n").lines.size(), 1u);   // an empty third line counts
    EXPECT_EQ(ParseLabo("a\r\nb\nc\r\n").count, 2);          // a lone LF inside a Windows file

    std::string many;
    for (int i = 1; i <= 600; ++i)
        many += qz::ToCp932("項目" + std::to_string(i) + "：" + std::to_string(i)) + "\r\n";
    const LaboContent c = ParseLabo(many);
    EXPECT_EQ(c.count, 500);
    ASSERT_EQ(c.lines.size(), 498u);
    EXPECT_EQ(c.lines.back().name, "項目500");
}

// A hand-over file saved with LF line ends: each LF ends a line, as CR LF does.
TEST(LaboFile, AFileWithLfLineEndsHasItsLines)
{
    const LaboContent c = ParseLabo(qz::ToCp932("ヘッダ1\nヘッダ2\nHbA1c：5.8\n白血球数：6500\n"));
    EXPECT_EQ(c.count, 4);
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0].name, "HbA1c");
    EXPECT_EQ(c.lines[0].value, "5.8");
    EXPECT_EQ(c.lines[1].name, "白血球数");
    EXPECT_EQ(c.lines[1].value, "6500");
}

TEST(LaboFile, FlagsAreRemovedOnlyFromNumbers)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"5.8H", "5.8"}, {"_5.0L", "5.0"}, {"12.3", "12.3"}, {"HIGH", "HIGH"}, {"(+)", "(+)"},
                 {"L", "L"},       {"", ""},          {"H5L", "5"}};
    for (const Case& c : cases)
        EXPECT_EQ(CleanLaboValue(c.in), c.out) << c.in;
}

TEST(LaboFile, UrineMarks)
{
    struct Case {
        const char* mode;
        const char* in;
        const char* out;
    } cases[] = {
        {"1", "(2+)", "++"},   {"1", "2+", "++"},     {"1", " (+) ", "+"},    {"1", "正常", "-"},
        {"2", "正常", "+/-"},  {"2", "(正常)", "+/-"}, {"1", "(-/+)", "+/-"}, {"1", "+5", "+++++"},
        {"1", "（+）", "（+）"}, {"1", "", ""},         {"1", "+/-", "+/-"},   {"2", " (+)", " (+)"},
        {"1", "(+4)", "++++"}, {"2", "(-)", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeiseiEdit(c.mode, c.in), c.out) << c.mode << " " << c.in;
}

TEST(LaboFile, FillsFollowTheMapAndTakeTheFirstLine)
{
    SettingsTable map;
    auto row = [&](int r, const char* window, const char* file) {
        map.SetCell(r, 1, window);
        map.SetCell(r, 2, file);
    };
    row(1, "HbA1c", "HbA1c");
    row(2, "白血球数", "");           // no file name: skipped
    row(3, "尿糖", "尿糖");
    row(4, "血糖", "GLU");             // not in the file
    row(5, "総ｺﾚｽﾃﾛｰﾙ", "総ｺﾚｽﾃﾛｰﾙ");
    map.SetCount(5);
    const auto fills = LaboFills(map, Fixture123());
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].itemName, "HbA1c");
    EXPECT_EQ(fills[0].value, "5.8");
    EXPECT_EQ(fills[1].itemName, "尿糖");
    EXPECT_EQ(TeiseiEdit("1", fills[1].value), "++");
    EXPECT_EQ(fills[2].value, "210");
}

} // namespace
} // namespace qz::healthcheck
