// The 9080 health-check sheet filled into a working copy of a test-made template, read back with
// openpyxl from what was printed or shown.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "main/reports/Kenshin9080Print.h"
#include "tests/main/reports/XlsxTool.h"
#include "tests/main/send/SendFixture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace qz::reports;
using qz::reports::test::CellValue;
using qz::reports::test::ReadSheet;

namespace {

struct Kenshin9080PrintTest : ::testing::Test {
    qz::send::test::SendFixture f;
    fs::path xls = f.Folder("XLS");
    fs::path gazou = f.Folder("gazou");
    qz::reports::test::RecordingOutput output;
    ReportContext ctx;
    Kenshin9080Job job;
    KenshinSheetTable table;

    void SetUp() override
    {
        // The name cell is merged over D3:H3 as on the installation's sheets.
        qz::reports::test::MakeTemplate(xls / "EXL01.xlsx", R"({"sheets": ["MASTER"],
            "cells": {"A1": "健康診断個人票", "F11": "old", "U28": "keep"}, "merge": ["D3:H3"]})");
        Jpeg(gazou / "gazou.jpg", 20, 10);
        ctx.templateFolder = xls;
        ctx.output = &output;
        ctx.printer = "office";
        ctx.workFolder = f.Folder("work");
        ctx.today = "20250101";
        job.stamp = "20240614101500";
        job.gazouFolder = gazou;
        table.ymd = "20240614";
        table.kanjyaId = "123";
        table.name = "山田太郎";
        table.kana = "ﾔﾏﾀﾞ";
        table.sex = "1";
        table.birth = "19800615";
        table.extra = "東京都";
        table.items = {{"9080020", "咳"}, {"9080030", "頭痛"}, {"9080060", "170.5"}, {"9080610", "2024/05/01"}};
    }
    static void Jpeg(const fs::path& p, int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::gray);
        ASSERT_TRUE(img.save(QString::fromStdString(p.string()), "JPG"));
    }
};

} // namespace

TEST_F(Kenshin9080PrintTest, PrintsAFilledWorkingCopyAndKeepsTheTemplate)
{
    std::string before;
    ASSERT_TRUE(qz::ReadFileBytes(xls / "EXL01.xlsx", before));
    Jpeg(gazou / "123-20240614.jpg", 40, 30);
    const ReportResult r = KenshinSheetPrint9080(ctx, table, job);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.printed, 1);
    ASSERT_EQ(output.printed.size(), 1u);
    EXPECT_EQ(output.printers[0], "office");
    const auto& sheet = output.printed[0];
    EXPECT_EQ(CellValue(sheet, "X4"), "令和 6 年 06 月 14 日");
    EXPECT_EQ(CellValue(sheet, "D3"), "山田太郎 (ﾔﾏﾀﾞ)");
    EXPECT_EQ(CellValue(sheet, "Y5"), "(ID: 123 )");
    // The age is counted on the printing day (2025-01-01), not on the examination day.
    EXPECT_EQ(CellValue(sheet, "X3"), "昭和 55 年 06 月 15 日 ( 44 歳)");
    EXPECT_EQ(CellValue(sheet, "T7"), "咳 頭痛");
    EXPECT_EQ(sheet.at("cell F11"), "n\t170.5");
    EXPECT_EQ(CellValue(sheet, "U28"), "keep");   // a date with slashes writes nothing
    EXPECT_EQ(CellValue(sheet, "A1"), "健康診断個人票");
    ASSERT_TRUE(sheet.count("image W30"));
    // The record's own image (40 x 30), not the blank one (20 x 10).
    const std::string extent = sheet.at("image W30");
    const long cx = std::stol(extent), cy = std::stol(extent.substr(extent.find('\t') + 1));
    EXPECT_EQ(cx * 3, cy * 4) << extent;

    // The working copy stays; the template is as it was.
    EXPECT_TRUE(fs::exists(xls / "20240614101500-00000123-EXL01.xlsx"));
    std::string after;
    ASSERT_TRUE(qz::ReadFileBytes(xls / "EXL01.xlsx", after));
    EXPECT_EQ(before, after);
}

TEST_F(Kenshin9080PrintTest, PreviewShowsTheFilledCopyInsteadOfPrinting)
{
    job.preview = "1";
    const ReportResult r = KenshinSheetPrint9080(ctx, table, job);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(output.printed.empty());
    const fs::path copy = xls / "20240614101500-00000123-EXL01.xlsx";
    ASSERT_EQ(output.shown, std::vector<fs::path>{copy});
    const auto sheet = ReadSheet(copy, "MASTER");
    EXPECT_EQ(CellValue(sheet, "T7"), "咳 頭痛");
    EXPECT_TRUE(sheet.count("image W30"));   // the blank image

    qz::Settings s;
    s.Set("MC3", "Mcd", "9080");
    s.Set("MC3", "Preview", "1");
    EXPECT_EQ(Kenshin9080Preview(s), "1");
    s.Set("MC1", "Mcd", "9080");
    s.Set("MC1", "Preview", "0");
    EXPECT_EQ(Kenshin9080Preview(s), "1");   // the higher slot wins
    s.Set("MC7", "Mcd", "9080");
    s.Set("MC7", "Preview", "2");
    EXPECT_EQ(Kenshin9080Preview(s), "2");
    EXPECT_EQ(Kenshin9080Preview(qz::Settings{}), "");
}

TEST_F(Kenshin9080PrintTest, FailuresComeBackUnderTheTitleAndPrintNothing)
{
    // A workbook that cannot be opened has its own box titled 印刷処理; the others come under the
    // report's title.
    struct Case { std::function<void()> arrange; const char* fragment; std::string title; } cases[] = {
        {[&] { job.layout = 2; }, "ＥＸＣＥＬ／ＯＰＥＮ処理にて異常が発生しました。", "印刷処理"},   // no such template
        {[&] { fs::remove(gazou / "gazou.jpg"); }, "gazou", kKenshin9080Title},          // no image at all
        {[&] { table.birth = "00000000"; }, "00000000", kKenshin9080Title},              // a birth date that is no date
    };
    for (const Case& c : cases) {
        SetUp();
        c.arrange();
        const ReportResult r = KenshinSheetPrint9080(ctx, table, job);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.title, c.title);
        EXPECT_NE(r.message.find(c.fragment), std::string::npos) << r.message;
        EXPECT_TRUE(output.printed.empty());
    }
    // Without any image the message names both files looked for and the extensions tried, not
    // "gazou.jpg" alone.
    SetUp();
    fs::remove(gazou / "gazou.jpg");
    const ReportResult none = KenshinSheetPrint9080(ctx, table, job);
    EXPECT_EQ(none.message, "胸部画像がありません: " + (gazou / ChestImageStem(table.kanjyaId, table.ymd)).string() +
                                ", " + (gazou / "gazou").string() + " (.jpg .JPG .Jpg .jpeg .JPEG)");
    const ReportResult gone = ExlOutKenshin9080(f.db, ctx, "00000009", job);
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.title, "確認");
    EXPECT_EQ(gone.message, kKenshinNoRecordText);
}
