#include "main/reports/ResultReports.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"
#include "tests/main/reports/XlsxTool.h"
#include "tests/support/TempDataDir.h"

namespace fs = std::filesystem;
using namespace qz::reports;

namespace {

struct ResultReportsTest : ::testing::Test {
    qz::test::TempDataDir dir;
    qz::sql::Database db{dir.root() / "results.db"};
    // Reference master: code, name, male from/to, female from/to, ..., instrument (column 9).
    qz::send::Table kijyun = {{"1", "TP", "6.5", "8.0", "6.0", "7.5"},
                              {"2", "AST", "10", "40", "10", "35"},
                              {"3", "WBC", "3.5", "9.0", "3.0", "8.5"}};
    ResultSources src;

    void head(const char* key, const char* id, const char* ymd, const char* deleted = "0")
    {
        qz::sql::Statement(db, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, DELETEFLG) VALUES (?1, ?2, ?3, ?4)")
            .bindAll(key, id, ymd, deleted)
            .run();
    }
    void item(const char* key, const char* renban, const char* code, const char* name, const char* value)
    {
        qz::sql::Statement(db, "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) VALUES (?1, ?2, ?3, ?4, ?5)")
            .bindAll(key, renban, code, name, value)
            .run();
    }
    void patient(const char* id, const char* name, const char* sex, const char* birth)
    {
        qz::sql::Statement(db, "INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD) VALUES (?1, ?2, 'カナ', ?3, ?4)")
            .bindAll(id, name, sex, birth)
            .run();
    }

    void SetUp() override
    {
        qz::db::CreateResultsSchema(db);
        src.db = &db;
        src.kijyun = &kijyun;
        patient("P1", "山田", "1", "19800415");
        patient("P2", "佐藤", "2", "1980/04/15");
        // P1 on the 14th: two headers of one day make one report.
        head("00000001", "P1", "20240414");
        item("00000001", "0001", "1380010", "TP", "7.2");
        item("00000001", "0002", "1260010", "WBC", "6.5");
        item("00000001", "0003", "1260050", "MCV", "90");  // not on the report
        item("00000001", "0004", "1380150", "U-AMY", "99");
        head("00000002", "P1", "20240414");
        item("00000002", "0001", "1380040", "AST", "50");
        item("00000002", "0002", "100001", "WBC", "12.5");
        item("00000002", "0003", "2570110", "PRL", "8.1");
        item("00000002", "0004", "100018", "PRL", "8.2");   // read last: wins the PRL line
        // P1 on the 15th and outside the period.
        head("00000003", "P1", "20240415");
        item("00000003", "0001", "100027", "コメント", "ok");
        head("00000004", "P1", "20240420");
        item("00000004", "0001", "1380010", "TP", "6.9");
        // P2: a WBC that is no number; a day whose only header is deleted.
        head("00000005", "P2", "20240414");
        item("00000005", "0001", "1260010", "WBC", "---");
        head("00000006", "P2", "20240415", "1");
        item("00000006", "0001", "1380010", "TP", "7.0");
        // P3 has no patient record.
        head("00000007", "P3", "20240414");
        item("00000007", "0001", "1380010", "TP", "6.0");
    }
};

TEST_F(ResultReportsTest, PeriodReportOneRowPerSelectedPatientAndDay)
{
    const ReportTable t = GatherPeriodReport(src, "20240414", "2024/04/15", {"P1", "P3", "P1", "P2"});
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0][4] + t[0][2] + t[0][3], "P10414");
    EXPECT_EQ(t[1][4] + t[1][3], "P115");
    EXPECT_EQ(t[2][4] + t[2][3], "P214");
    EXPECT_EQ(t[3][4] + t[3][3], "P314");

    const ReportFields& p1 = t[0];
    EXPECT_EQ(p1[1], "2024");
    EXPECT_EQ(p1[5], "山田");
    EXPECT_EQ(p1[21], "7.2");   // TP within range
    EXPECT_EQ(p1[61], "");
    EXPECT_EQ(p1[24], "50");    // AST of the second header, above range
    EXPECT_EQ(p1[64], "H");
    EXPECT_EQ(p1[110], "650");  // WBC in hundreds, judged unconverted
    EXPECT_EQ(p1[130], "");
    EXPECT_EQ(p1[35], "99");
    EXPECT_EQ(t[2][110], "0");
    EXPECT_EQ(t[3][5], "");
    EXPECT_EQ(t[3][21], "6.0");

    EXPECT_TRUE(GatherPeriodReport(src, "20240414", "20240415", {"P9"}).empty());
}

TEST_F(ResultReportsTest, MoreThanAThousandReportsAreAllGathered)
{
    std::vector<std::string> ids;
    {
        qz::sql::Transaction tx(db);
        for (int i = 0; i < 1005; ++i) {
            const std::string id = "X" + std::to_string(1000 + i);
            const std::string key = std::to_string(20000000 + i);
            head(key.c_str(), id.c_str(), "20240501");
            item(key.c_str(), "0001", "1380010", "TP", "7.0");
            ids.push_back(id);
        }
        tx.commit();
    }
    const ReportTable t = GatherPeriodReport(src, "20240501", "20240501", ids);
    ASSERT_EQ(t.size(), 1005u);
    EXPECT_EQ(t.back()[4], "X2004");
    EXPECT_EQ(t.back()[21], "7.0");
}

TEST_F(ResultReportsTest, TestReportOnlySelectedPairsOfThePeriodWithAgeOnTheExaminationDay)
{
    const ReportTable t = GatherTestReport(
        src, "2024/04/14", "20240415",
        {{"P1", "20240415"}, {"P1", "20240414"}, {"P2", "20240414"}, {"P2", "20240415"}, {"P1", "20240420"}});
    ASSERT_EQ(t.size(), 3u);
    const ReportFields& a = t[0];
    EXPECT_EQ(a[4] + a[3], "P114");
    EXPECT_EQ(a[7], "1");
    EXPECT_EQ(a[8], "1980/04/15");
    EXPECT_EQ(a[9], "43");
    EXPECT_EQ(a[21], "12.5");
    EXPECT_EQ(a[61], "↑");
    EXPECT_EQ(a[101], "3.5");
    EXPECT_EQ(a[141], "9.0");
    EXPECT_EQ(a[38], "8.2");
    EXPECT_EQ(t[1][9], "44");
    EXPECT_EQ(t[1][46], "ok");
    EXPECT_EQ(t[1][86] + t[1][126] + t[1][166], "");
    EXPECT_EQ(t[2][4], "P2");
    EXPECT_EQ(t[2][8], "");
    EXPECT_EQ(t[2][9], "0");
}

TEST_F(ResultReportsTest, TestReportAgeDropsTheFractionAndTheBirthDateStandsAlone)
{
    // Birth dates after the examination: the fraction of the year count is dropped towards zero.
    patient("P4", "鈴木", "2", "20250101");
    patient("P5", "高橋", "1", "20260101");
    patient("P6", "田中", "1", "19800415");
    head("00000011", "P4", "20240414");
    head("00000012", "P5", "20240414");
    // An examination date that is no eight-digit date leaves the age 0, not the birth date.
    head("00000013", "P6", "2024041");
    // Eight digits that are no date, as birth date or as examination date, give the age 0 too.
    patient("P7", "伊藤", "2", "19800231");
    head("00000014", "P7", "20240414");
    head("00000015", "P6", "00000000");
    for (const char* key : {"00000011", "00000012", "00000013", "00000014", "00000015"})
        item(key, "0001", "100001", "WBC", "5.0");
    const ReportTable t = GatherTestReport(
        src, "00000000", "20240414",
        {{"P4", "20240414"}, {"P5", "20240414"}, {"P6", "2024041"}, {"P7", "20240414"}, {"P6", "00000000"}});
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0][4] + "|" + t[0][9], "P4|0");
    EXPECT_EQ(t[1][4] + "|" + t[1][9], "P5|-1");
    EXPECT_EQ(t[2][4] + "|" + t[2][8] + "|" + t[2][9], "P6|1980/04/15|0");
    std::vector<std::string> undated = {t[3][4] + "|" + t[3][8] + "|" + t[3][9], t[4][4] + "|" + t[4][8] + "|" + t[4][9]};
    std::sort(undated.begin(), undated.end());
    EXPECT_EQ(undated, (std::vector<std::string>{"P6|1980/04/15|0", "P7|1980/02/31|0"}));
}

TEST_F(ResultReportsTest, PrintModeChoosesTheReport)
{
    fs::create_directories(dir.root() / "XLS");
    qz::reports::test::MakeTemplate(dir.root() / "XLS" / "EXL01.xlsx", R"({"cells": {"A1": "x"}})");
    qz::reports::test::RecordingOutput output;
    ReportContext ctx;
    ctx.templateFolder = dir.root() / "XLS";
    ctx.output = &output;
    ctx.workFolder = dir.root() / "work";
    ctx.today = "20240615";
    const std::vector<PatientDate> pairs = {{"P1", "20240414"}, {"P2", "20240414"}, {"P1", "20240415"}};
    const std::vector<std::string> ids = {"P1", "P2"};

    src.printMode = "4";
    EXPECT_EQ(ExlOutKikan(ctx, src, "20240414", "20240415", ids).printed, 0);
    EXPECT_EQ(ExlOutTrend(ctx, src, "20240414", "20240415", pairs).printed, 3);
    src.printMode = "3";
    EXPECT_EQ(ExlOutTrend(ctx, src, "20240414", "20240415", pairs).printed, 0);
    ReportResult r = ExlOutKikan(ctx, src, "20240414", "20240415", ids);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.printed, 2);  // three reports: two sheets
    ASSERT_EQ(output.printed.size(), 5u);
    EXPECT_EQ(qz::reports::test::CellValue(output.printed[3], "I6"), "(P1) 山田　殿");
    // Nothing in the period: nothing opened, nothing printed, no failure.
    r = ExlOutKikan(ctx, src, "20230101", "20230131", ids);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.printed, 0);
}

} // namespace
