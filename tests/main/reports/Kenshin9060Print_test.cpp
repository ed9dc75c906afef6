#include "main/reports/Kenshin9060Print.h"

#include <gtest/gtest.h>

#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"
#include "tests/main/reports/XlsxTool.h"
#include "tests/support/TempDataDir.h"

namespace fs = std::filesystem;
using namespace qz::reports;
using qz::reports::test::CellValue;
using qz::reports::test::RecordingOutput;

namespace {

struct Kenshin9060Test : ::testing::Test {
    qz::test::TempDataDir dir;
    RecordingOutput output;
    ReportContext ctx;
    fs::path book = dir.root() / "EXL01-9060.xlsx";
    void SetUp() override
    {
        ctx.templateFolder = dir.root() / "XLS";
        ctx.output = &output;
        ctx.workFolder = dir.root() / "work";
        ctx.today = "20250101";
        // Template content in cells that are written only when their item is there.
        qz::reports::test::MakeTemplate(book, R"({"cells": {"A1": "健康診断個人票", "B6": "性別", "H7": "tpl",
            "L7": "tpl", "B8": "tpl", "J10": "tpl", "J11": "tpl", "F29": "tpl", "J31": "tpl"}, "merge": ["B5:E5"]})");
    }
    KenshinSheetTable Record(const std::string& ymd, const std::string& birth, const std::string& sex) const
    {
        KenshinSheetTable t;
        t.ymd = ymd, t.kanjyaId = "0012", t.name = "山田 太郎", t.kana = "ヤマダ タロウ", t.sex = sex, t.birth = birth;
        t.extra = "本社";
        return t;
    }
};

TEST_F(Kenshin9060Test, FillsHeaderDirectAndComposedCells)
{
    KenshinSheetTable t = Record("20240414", "19800401", "1");
    t.items = {{"9060010", "170.5"}, {"9060020", "65"},   {"9060030", "22.4"}, {"9060110", "1.0"},
               {"9060120", "1.2"},   {"9060150", "-"},    {"9060180", "+"},    {"9060190", "120"},
               {"9060230", "5600"},  {"9060610", "180"},  {"9060480", "異常なし"}, {"9060500", "正常"},
               {"9060000", "x"},     {"9080010", "999"},  {"9060230 ", "7"},   // not printed, other form, trailing blank
               {"9060190", "132"},   {"9060020", "66"}};                       // later rows win
    const ReportResult r = KenshinSheetPrint9060(ctx, book, t);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(output.printed.size(), 1u);
    const auto& s = output.printed[0];
    const std::pair<const char*, const char*> cells[] = {
        {"J3", "令和 6 年 04 月 14 日"}, {"B5", "山田 太郎 (ヤマダ タロウ)"}, {"G5", "0012"}, {"J5", "本社"},
        {"B6", "男性"}, {"E6", "昭和 55 年 04 月 01 日"}, {"H6", "( 44 歳)"},
        {"H7", "170.5 cm"}, {"L7", "tpl"}, {"B8", "tpl"}, {"J7", "66(22.4) kg"},
        {"B9", "右   1.0  (1.2 )"}, {"F9", "左     ( )"},
        {"B10", "蛋白  ( - )    糖  (  )    ウロビリノーゲン  (  )    潜血  ( + )    "},
        {"J10", "最大     132 mmHg"}, {"J11", "tpl"},
        {"B12", "【末梢血液検査】"}, {"B13", "　WBC   5600 /mm3"}, {"F13", "  RBC    万/mm3"},
        {"F18", "　LDH     180 IU/L"}, {"B27", "  HCV抗体   "},
        {"F29", "          異常なし"}, {"J31", "(正常)"}, {"A1", "健康診断個人票"}};
    for (const auto& [cell, text] : cells) EXPECT_EQ(CellValue(s, cell), text) << cell;
}

// The age counts on the printing day, whatever day the examination was.
TEST_F(Kenshin9060Test, AgeOnThePrintingDayAndOddHeaders)
{
    const struct {
        const char* today;
        const char* ymd;
        const char* birth;
        const char* sex;
        const char* age;
        const char* sexCell;
        const char* birthCell;
    } cases[] = {
        {"20230401", "20220105", "19800401", "2", "( 43 歳)", "女性", "昭和 55 年 04 月 01 日"},
        {"20230331", "20230331", "19800401", "1", "( 42 歳)", "男性", "昭和 55 年 04 月 01 日"},
        {"20250101", "", "19800401", "", "( 44 歳)", "性別", "昭和 55 年 04 月 01 日"},
        {"20230401", "20230401", "", "3", "( 0 歳)", "性別", "  年  月  日"},
        {"20230401", "20230401", "20230402", "1", "( -1 歳)", "男性", "令和 5 年 04 月 02 日"},   // born tomorrow
    };
    for (const auto& c : cases) {
        output.printed.clear();
        ctx.today = c.today;
        const ReportResult r = KenshinSheetPrint9060(ctx, book, Record(c.ymd, c.birth, c.sex));
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_EQ(output.printed.size(), 1u);
        EXPECT_EQ(CellValue(output.printed[0], "H6"), c.age) << c.ymd << " " << c.birth;
        EXPECT_EQ(CellValue(output.printed[0], "B6"), c.sexCell) << c.sex;
        EXPECT_EQ(CellValue(output.printed[0], "E6"), c.birthCell) << c.birth;
        EXPECT_EQ(CellValue(output.printed[0], "J7"), "() kg");
    }
}

TEST_F(Kenshin9060Test, FailuresPrintNothing)
{
    ReportResult r = KenshinSheetPrint9060(ctx, book, Record("20230401", "1980A401", "1"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, "健康診断個人票出力");
    EXPECT_NE(r.message.find("1980A401"), std::string::npos);
    r = KenshinSheetPrint9060(ctx, book, Record("2023A401", "19800401", "1"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("2023A401"), std::string::npos);
    EXPECT_TRUE(output.printed.empty());

    // The entry: a key without a record, then a record whose old-format template is missing.
    qz::sql::Database db(dir.root() / "results.db");
    qz::db::CreateResultsSchema(db);
    r = ExlOutKenshin9060(db, ctx, "00000001");
    EXPECT_EQ(r.title, "確認");
    EXPECT_EQ(r.message, "データ表示エラーが発生しました。一旦終了します。    ");
    qz::sql::Statement(db, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD) VALUES ('00000001', 'P1', '20240414')").run();
    r = ExlOutKenshin9060(db, ctx, "00000001");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, "印刷処理");
    EXPECT_EQ(r.message, "ＥＸＣＥＬ／ＯＰＥＮ処理にて異常が発生しました。");
    EXPECT_TRUE(r.information);
    EXPECT_TRUE(output.printed.empty());
}

} // namespace
