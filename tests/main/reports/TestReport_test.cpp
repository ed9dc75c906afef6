/*
 * Prints reports through KensaReportPrint from a small workbook made for each test, then checks
 * the printouts cell by cell. SetUp writes the template and points the context at it and at a
 * RecordingOutput, so no printer is needed. Patient builds the common numbered fields, and the
 * tests add results by field number before printing. Printouts are kept in print order, so
 * printed[0] belongs to the first record passed in.
 */
#include "main/reports/TestReport.h"

#include <gtest/gtest.h>

#include "tests/main/reports/XlsxTool.h"
#include "tests/support/TempDataDir.h"

namespace fs = std::filesystem;
using namespace qz::reports;
using qz::reports::test::CellValue;
using qz::reports::test::RecordingOutput;

namespace {

struct TestReportTest : ::testing::Test {
    qz::test::TempDataDir dir;
    RecordingOutput output;
    ReportContext ctx;
    void SetUp() override
    {
        ctx.templateFolder = dir.root() / "XLS";
        ctx.output = &output;
        ctx.workFolder = dir.root() / "work";
        ctx.today = "20240615";
        fs::create_directories(ctx.templateFolder);
        // B7 holds a caption the report has to replace with WBC, A1 a heading it has to leave
        // alone, and B2 a bold font that has to survive the write.
        qz::reports::test::MakeTemplate(ctx.templateFolder / "EXL01.xlsx", R"({"sheets": ["MASTER"],
            "cells": {"A1": "検査報告書", "B7": "old caption"}, "bold": ["B2"], "merge": ["D2:F2", "G2:I2"],
            "formats": {"D6": "yyyy/mm/dd"}})");
    }
};

ReportFields Patient(const char* id, const char* sex, const char* birth, const char* age)
{
    ReportFields f;
    f[1] = "2024", f[2] = "04", f[3] = "15", f[4] = id, f[5] = "山田 太郎", f[7] = sex, f[8] = birth, f[9] = age;
    return f;
}

TEST_F(TestReportTest, OnePrintoutPerReportWithEveryKindOfRow)
{
    ReportFields a = Patient("0012", "1", "1980/04/15", "44");
    // Result field n lands in row n - 14. Its mark is at n + 40, the lower limit at n + 80 and the
    // upper limit at n + 120, so fields 21, 61, 101 and 141 become E7 12.5, D7 ↑ and F7 3.5-9.0.
    a[21] = "12.5", a[61] = "↑", a[101] = "3.5", a[141] = "9.0";  // WBC: range
    a[29] = "0.8", a[69] = "", a[109] = "", a[149] = "";           // CRP without limits: "-"
    a[31] = "A", a[111] = "1", a[151] = "2";                       // ABO: never a range
    a[33] = "陰性", a[113] = "x";                                   // HIV: "(-)" whatever the limits
    a[34] = "5.1", a[154] = "12.0";                                // LH, upper limit only
    a[35] = "3.3";                                                 // FSH, no limits: empty
    a[36] = "   ";                                                 // E2 blanks only: no value
    a[43] = "内科", a[46] = "再検査 不要";                           // text rows
    ReportFields b = Patient("0013", "2", "", "0");
    ReportFields c = Patient("0014", "9", "2000/01/01", "24");

    const ReportResult r = KensaReportPrint(ctx, {a, b, c});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(output.printed.size(), 3u);
    const auto& first = output.printed[0];
    const std::pair<const char*, const char*> cells[] = {
        {"F5", "基準値"}, {"B7", "WBC"}, {"B18", "Rｈ（D)式"}, {"B32", "コメント"}, {"A1", "検査報告書"},
        {"B2", "0012"}, {"D2", "山田 太郎  様"}, {"G2", "1980/04/15生 44才   男性"}, {"D5", "2024"},
        {"D6", "2024/04/15"},
        {"D7", "↑"}, {"E7", "12.5"}, {"F7", "3.5-9.0"},
        {"E15", "0.8"}, {"F15", "-"},
        {"E17", "A"}, {"F17", ""},
        {"E19", "陰性"}, {"F19", "(-)"},
        {"E20", "5.1"}, {"F20", "-12.0"},
        {"E21", "3.3"}, {"F21", ""},
        {"D22", ""}, {"E22", ""}, {"F22", ""},
        {"D29", "内科"}, {"E29", ""}, {"F29", ""}, {"D32", "再検査 不要"},
        {"E8", ""}, {"F8", ""}};
    for (const auto& [cell, text] : cells) EXPECT_EQ(CellValue(first, cell), text) << cell;
    // CellValue drops the type, so the raw fact is compared here to prove that the year is stored
    // as a number.
    EXPECT_EQ(first.at("cell D5"), "n\t2024");
    EXPECT_TRUE(first.count("bold B2"));

    // The second report shows none of the first one's values, only its captions.
    const auto& second = output.printed[1];
    // An empty birth date leaves just its suffix 生. Sex 9 on the third report adds neither a word
    // nor trailing blanks.
    EXPECT_EQ(CellValue(second, "G2"), "生 0才   女性");
    for (const char* cell : {"D7", "E7", "F7", "E15", "F15", "D29", "D32"}) EXPECT_EQ(CellValue(second, cell), "") << cell;
    EXPECT_EQ(CellValue(second, "B15"), "CRP");
    EXPECT_EQ(CellValue(output.printed[2], "G2"), "2000/01/01生 24才");
}

TEST_F(TestReportTest, NothingToPrintAndAMissingTemplate)
{
    // An empty list counts as success. It runs while the template still exists, so the later
    // failure comes from the removal alone.
    ReportResult r = KensaReportPrint(ctx, {});
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(output.printed.empty());
    fs::remove(ctx.templateFolder / "EXL01.xlsx");
    r = KensaReportPrint(ctx, {Patient("1", "1", "", "0")});
    EXPECT_FALSE(r.ok);
    // The workbook's own message, in a box of its own.
    EXPECT_EQ(r.title, "印刷処理");
    EXPECT_EQ(r.message, "ＥＸＣＥＬ／ＯＰＥＮ処理にて異常が発生しました。");
    EXPECT_TRUE(output.printed.empty());
}

} // namespace
