#include "main/reports/BiochemistryReport.h"

#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/LogWriter.h"
#include "tests/main/reports/XlsxTool.h"
#include "tests/support/ReadText.h"
#include "tests/support/TempDataDir.h"

namespace fs = std::filesystem;
using namespace qz::reports;
using qz::reports::test::CellValue;
using qz::reports::test::RecordingOutput;

namespace {

// Captions, stale values inside the cleared ranges, a merged patient cell and a cell outside them.
const char* kTemplate = R"({"sheets": ["MASTER"],
  "cells": {"A1": "生化学検査報告書", "D10": "TP", "E8": "stale", "B30": "H", "H57": "L", "A42": "row 42 kept",
            "A58": "stale"},
  "bold": ["C6"], "merge": ["C6:E6", "I6:K6"]})";

ReportFields Report(const std::string& id, const std::string& name, const std::string& ymd)
{
    ReportFields f;
    f[1] = ymd.substr(0, 4);
    f[2] = ymd.substr(4, 2);
    f[3] = ymd.substr(6, 2);
    f[4] = id;
    f[5] = name;
    return f;
}

struct BiochemistryTest : ::testing::Test {
    qz::test::TempDataDir dir;
    RecordingOutput output;
    qz::LogWriter log{dir.root()};
    ReportContext ctx;
    void SetUp() override
    {
        ctx.templateFolder = dir.root() / "XLS";
        ctx.output = &output;
        ctx.printer = "queue1";
        ctx.workFolder = dir.root() / "work";
        ctx.log = &log;
        ctx.today = "20240615";
        fs::create_directories(ctx.templateFolder);
        qz::reports::test::MakeTemplate(ctx.templateFolder / "EXL01.xlsx", kTemplate);
    }
};

TEST_F(BiochemistryTest, TwoReportsASheetAndAHalfSheetAtTheEnd)
{
    ReportTable table = {Report("0012", "山田 太郎", "20240601"), Report("0013", "佐藤 花子", "20240602"),
                         Report("0014", "鈴木 一郎", "20240603")};
    table[0][21] = "7.2";   // TP, row 10
    table[0][61] = "H";
    table[0][110] = "650";  // WBC, row 45
    table[0][35] = "99";    // gathered, never printed
    table[0][43] = "98";
    table[1][58] = "12.0";  // last manual-entry item, row 57
    table[1][98] = "L";
    table[1][42] = "0.8";   // T-BIL, row 16
    table[2][41] = "0.30";  // CRP, row 35

    const ReportResult r = SeikaReportPrint(ctx, table);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.printed, 2);
    ASSERT_EQ(output.printed.size(), 2u);
    EXPECT_EQ(output.printers, (std::vector<std::string>{"queue1", "queue1"}));

    const auto& first = output.printed[0];
    const std::pair<const char*, const char*> firstCells[] = {
        {"C2", "報告日： 2024年06月15日"}, {"I2", "報告日： 2024年06月15日"},
        {"A5", "2024 年"}, {"A7", "06月 01日"}, {"C6", "(0012) 山田 太郎　殿"},
        {"G5", "2024 年"}, {"G7", "06月 02日"}, {"I6", "(0013) 佐藤 花子　殿"},
        {"A10", "7.2"}, {"B10", "H"}, {"A45", "650"}, {"G57", "12.0"}, {"H57", "L"}, {"G16", "0.8"},
        {"A9", "   測  定  値  "}, {"G44", "   測  定  値  "},
        {"A1", "生化学検査報告書"}, {"D10", "TP"}, {"A42", "row 42 kept"},
        {"E8", ""}, {"B30", ""}, {"A58", ""}, {"A16", ""}};
    for (const auto& [cell, text] : firstCells) EXPECT_EQ(CellValue(first, cell), text) << cell;
    EXPECT_EQ(first.at("cell A10"), "n\t7.2");
    EXPECT_TRUE(first.count("bold C6"));
    for (const auto& [key, value] : first)
        EXPECT_TRUE(value.find("\t99") == std::string::npos && value.find("\t98") == std::string::npos) << key;

    const auto& second = output.printed[1];
    EXPECT_EQ(CellValue(second, "C6"), "(0014) 鈴木 一郎　殿");
    EXPECT_EQ(second.at("cell A35"), "n\t0.3"); // a number: the template formats it
    EXPECT_EQ(CellValue(second, "A10"), "");
    for (const char* emptyRight : {"I2", "G5", "G7", "I6", "G57", "H57", "G16"})
        EXPECT_EQ(CellValue(second, emptyRight), "") << emptyRight;
    EXPECT_EQ(CellValue(second, "G9"), "   測  定  値  ");
}

TEST_F(BiochemistryTest, CountsOfZeroAndOne)
{
    ReportResult r = SeikaReportPrint(ctx, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(output.printed.empty());

    r = SeikaReportPrint(ctx, {Report("1", "A", "20240601")});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(output.printed.size(), 1u);
    EXPECT_EQ(CellValue(output.printed[0], "C6"), "(1) A　殿");
    EXPECT_EQ(CellValue(output.printed[0], "I6"), "");
}

TEST_F(BiochemistryTest, FailuresStopTheReportWithTheirMessageAndALogLine)
{
    // A printer that fails on the second sheet: the first stays printed, the run stops.
    output.failAt = 2;
    ReportTable four(4, Report("1", "A", "20240601"));
    ReportResult r = SeikaReportPrint(ctx, four);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.printed, 1);
    EXPECT_EQ(r.title, "生化学検査報告書出力");
    EXPECT_NE(r.message.find("is gone"), std::string::npos) << r.message;

    fs::remove(ctx.templateFolder / "EXL01.xlsx");
    r = SeikaReportPrint(ctx, four);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.printed, 0);
    // The workbook's own box: its title, the information icon, the reason in the log only.
    EXPECT_EQ(r.title, "印刷処理");
    EXPECT_EQ(r.message, "ＥＸＣＥＬ／ＯＰＥＮ処理にて異常が発生しました。");
    EXPECT_TRUE(r.information);
    const std::string logText = qz::test::ReadCp932Text(log.file());
    EXPECT_NE(logText.find("生化学検査報告書出力: ＥＸＣＥＬ／ＯＰＥＮ処理にて異常が発生しました。"), std::string::npos) << logText;
    EXPECT_NE(logText.find("is gone"), std::string::npos) << logText;
}

} // namespace
