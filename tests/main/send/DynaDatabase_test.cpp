#include <gtest/gtest.h>

#include "base/foundation/Sqlite.h"
#include "main/database/PendingSends.h"
#include "main/send/DataSend.h"
#include "main/send/dyna/DynaDatabase.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

// DYNA's tables as the writers use them, in an SQLite file reached through the SQLite ODBC driver.
class DynaDatabaseTest : public ::testing::Test {
protected:
    DynaDatabaseTest()
    {
        mdb = fx.Folder("dyna") / "datadyna.mdb";
        {
            qz::sql::Database d(mdb);
            d.exec("CREATE TABLE 受診 (カルテ番号 REAL, 受診日 TEXT, 受診コード REAL);"
                   "CREATE TABLE 受診症状血圧 (受診コード REAL, カルテ番号 REAL, 受診日 TEXT, SP REAL, DP REAL, PR REAL, 体重 REAL, BMI REAL);"
                   "CREATE TABLE 小児科_成長 (受診コード REAL, カルテ番号 REAL, 日付 TEXT, 身長 REAL, 体重 REAL, 肥満度 REAL, 年齢 INTEGER, 月 INTEGER);"
                   "CREATE TABLE 受診症状 (受診コード REAL, カルテ番号 REAL, 順番 INTEGER, 症状 TEXT);"
                   "CREATE TABLE 受診症状検尿 (受診コード REAL, カルテ番号 REAL, 受診日 TEXT, 蛋白 TEXT, 糖 TEXT, 潜血 TEXT, ウロ TEXT, ＰＨ REAL, 白血球 TEXT, ケトン体 TEXT);"
                   "CREATE TABLE 患者マスター (カルテ番号 REAL, 年号 TEXT, 生年 TEXT, 月 TEXT, 日 TEXT);"
                   "INSERT INTO 受診 VALUES (1231, '2026/03/04', 501), (1234, '2026/03/04', 502), (1235, '2026/03/03', 503);"
                   "INSERT INTO 受診症状 VALUES (502, 1234, 40, 'old');"
                   "INSERT INTO 患者マスター VALUES (1234, '令和', '2', '5', '1');");
        }
        fx.settings.Set("DYNA", "Output", "2");
        fx.settings.Set("DYNA", "Driver", "SQLite3");
        fx.settings.Set("DYNA", "MDB", mdb.string());
    }
    std::vector<std::string> Rows(const std::string& sql)
    {
        qz::sql::Database d(mdb);
        qz::sql::Statement st(d, sql);
        std::vector<std::string> out;
        while (st.step()) {
            std::string row;
            for (int i = 0; i < st.columnCount(); ++i) row += (i ? "|" : "") + st.text(i);
            out.push_back(row);
        }
        return out;
    }
    SendFixture fx;
    std::filesystem::path mdb;
};

} // namespace

TEST_F(DynaDatabaseTest, VitalsFillThreeTablesOfTheDaysVisit)
{
    fx.AddHeader("00000001", "9020", "123", "20260304");
    fx.AddItems("00000001", {{"11", "身長", "170.0"}, {"12", "体重", "65"}, {"13", "BMI", "22.5"},
                             {"21", "SBP", "128"}, {"22", "DBP", "76"}, {"23", "PR", "70"}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0) << (fx.log.empty() ? "" : fx.log.back());
    EXPECT_EQ(Rows("SELECT 受診コード, カルテ番号, 受診日, SP, DP, PR, 体重, BMI FROM 受診症状血圧"),
              (std::vector<std::string>{"502.0|1234.0|2026/03/04|128.0|76.0|70.0|65.0|22.5"}));
    EXPECT_EQ(Rows("SELECT 日付, 身長, 体重, 肥満度, 年齢, 月 FROM 小児科_成長"),
              (std::vector<std::string>{"2026/03/04|170.0|65.0|22.5|5|10"}));
    EXPECT_EQ(Rows("SELECT 順番, 症状 FROM 受診症状 WHERE 順番 > 40 ORDER BY 順番"),
              (std::vector<std::string>{"50|　　－計測－", "60| 身長 170 Cm 　 体重 65 Kg", "70| ＳＷ 63.6　2% 　ＢＭＩ 22.5"}));
    // A second send updates the same rows and adds chart text after the highest position.
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM 受診症状血圧"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(Rows("SELECT MAX(順番) FROM 受診症状"), (std::vector<std::string>{"100"}));
}

// Rows of the day's visit: the send writes over the first DYNA returns only (two readings), also
// when that row holds a number with more digits than its text shows, and when the columns written
// are empty in both readings (a weight alone sent on a day of two blood-pressure readings).
TEST_F(DynaDatabaseTest, OnlyTheFirstRowOfTheVisitAndDayIsWrittenOver)
{
    const std::vector<Item> pressure{{"21", "SBP", "128"}, {"22", "DBP", "76"}}, weight{{"12", "体重", "65"}};
    struct Case { const char* rows; std::vector<Item> items; std::vector<std::string> after; } cases[] = {
        {"(502, 1234, '2026/03/04', 140, 90, NULL), (502, 1234, '2026/03/04', 135, NULL, NULL)", pressure,
         {"128.0|76.0|-", "135.0|-|-"}},
        {"(502, 1234, '2026/03/04', 0.1 + 0.2, 90, NULL)", pressure, {"128.0|76.0|-"}},
        {"(502, 1234, '2026/03/04', 140, 90, NULL), (502, 1234, '2026/03/04', 135, 85, NULL)", weight,
         {"140.0|90.0|65.0", "135.0|85.0|-"}},
    };
    for (const Case& c : cases) {
        {
            qz::sql::Database d(mdb);
            d.exec("DELETE FROM 受診症状血圧");
            d.exec(std::string("INSERT INTO 受診症状血圧 (受診コード, カルテ番号, 受診日, SP, DP, 体重) VALUES ") + c.rows);
        }
        const std::string key = "0000000" + std::to_string(&c - cases + 1);
        fx.AddHeader(key, "9020", "123", "20260304");
        fx.AddItems(key, c.items);
        EXPECT_EQ(DataSend(fx.env, key, "1"), 0) << c.rows << (fx.log.empty() ? "" : fx.log.back());
        EXPECT_EQ(Rows("SELECT SP, IFNULL(DP, '-'), IFNULL(体重, '-') FROM 受診症状血圧 ORDER BY rowid"), c.after)
            << c.rows;
    }
}

// A table whose driver gives no row identity has its row told by all its columns, so readings
// equal in every column cannot be told apart. A table whose identity column holds the same value in
// every row stands for it here: the first row returned is updated, as for any table, and the send
// goes; the readings equal to it keep their values.
TEST_F(DynaDatabaseTest, RowsEqualInEveryColumnWithoutARowIdentityTakeTheUpdateOfTheFirst)
{
    {
        // A column of the name the driver reports as the row identity, the same in every row.
        qz::sql::Database d(mdb);
        d.exec("DROP TABLE 受診症状血圧;"
               "CREATE TABLE 受診症状血圧 (_ROWID_ INTEGER, 受診コード REAL, カルテ番号 REAL, 受診日 TEXT, SP REAL,"
               " DP REAL, PR REAL, 体重 REAL, BMI REAL);"
               "INSERT INTO 受診症状血圧 (_ROWID_, 受診コード, カルテ番号, 受診日, SP, DP) VALUES"
               " (1, 502, 1234, '2026/03/04', 140, 90), (1, 502, 1234, '2026/03/04', 140, 90),"
               " (1, 502, 1234, '2026/03/04', 140, 90);");
    }
    fx.AddHeader("00000001", "9020", "123", "20260304");
    fx.AddItems("00000001", {{"21", "SBP", "128"}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0) << (fx.log.empty() ? "" : fx.log.back());
    EXPECT_EQ(Rows("SELECT _ROWID_, 受診コード, カルテ番号, 受診日, SP, DP FROM 受診症状血圧 ORDER BY SP"),
              (std::vector<std::string>{"1|502.0|1234.0|2026/03/04|128.0|90.0", "1|502.0|1234.0|2026/03/04|140.0|90.0",
                                        "1|502.0|1234.0|2026/03/04|140.0|90.0"}));
}

// An automatic send stopped once its chart lines are added, before the target is marked as
// delivered (and one stopped after its first line, which the removal of the others stands for):
// the send made again at the next start adds only the lines that are not there, and the rows it
// updates stay one each.
TEST_F(DynaDatabaseTest, ASendMadeAgainAfterAKillAddsEachChartLineOnce)
{
    fx.AddHeader("00000001", "9020", "123", "20260304");
    fx.AddItems("00000001", {{"11", "身長", "170.0"}, {"12", "体重", "65"}, {"21", "SBP", "128"}});
    const std::vector<std::string> lines = {"50|　　－計測－", "60| 身長 170 Cm 　 体重 65 Kg",
                                            "70| ＳＷ 63.6　2% 　ＢＭＩ "};
    qz::db::CreatePendingSendsTable(fx.db);
    for (bool cut : {false, true}) {
        qz::db::MarkSendPending(fx.db, "00000001");
        ASSERT_TRUE(fx.SendStoppedAt("00000001", SendStep::Made));
        if (cut) {
            qz::sql::Database d(mdb);
            d.exec("DELETE FROM 受診症状 WHERE 順番 > 80");
        }
        EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0) << (fx.log.empty() ? "" : fx.log.back());
        qz::db::ClearSendPending(fx.db, "00000001", true);
    }
    // The second round began at 80, after the first round's lines.
    std::vector<std::string> expected = lines;
    for (const char* again : {"80|　　－計測－", "90| 身長 170 Cm 　 体重 65 Kg", "100| ＳＷ 63.6　2% 　ＢＭＩ "})
        expected.push_back(again);
    EXPECT_EQ(Rows("SELECT 順番, 症状 FROM 受診症状 WHERE 順番 > 40 ORDER BY 順番"), expected);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM 受診症状血圧"), (std::vector<std::string>{"1"}));
}

TEST_F(DynaDatabaseTest, BirthDataThatGivesNoAgeIsShownAndTheRowIsStillSaved)
{
    {
        qz::sql::Database d(mdb);
        d.exec("UPDATE 患者マスター SET 月 = 'x5' WHERE カルテ番号 = 1234");
    }
    std::vector<std::string> boxes;
    fx.env.showError = [&](const std::string& message, const std::string& title) { boxes.push_back(title + ":" + message); };
    fx.AddHeader("00000001", "9020", "123", "20260304");
    fx.AddItems("00000001", {{"11", "身長", "170.0"}, {"12", "体重", "65"}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"年齢算出Func:型が一致しません。"}));
    EXPECT_EQ(Rows("SELECT 身長, 体重, 年齢 IS NULL, 月 IS NULL FROM 小児科_成長"),
              (std::vector<std::string>{"170.0|65.0|1|1"}));
}

TEST_F(DynaDatabaseTest, LongPatientIdsFindTheirOwnChartNumbersOnly)
{
    // Chart and visit numbers of 18 digits: a double holds only about 16 of them.
    {
        qz::sql::Database d(mdb);
        d.exec("DROP TABLE 受診; CREATE TABLE 受診 (カルテ番号 INTEGER, 受診日 TEXT, 受診コード INTEGER);"
               "DROP TABLE 受診症状検尿;"
               "CREATE TABLE 受診症状検尿 (受診コード INTEGER, カルテ番号 INTEGER, 受診日 TEXT, 蛋白 TEXT, 糖 TEXT,"
               " 潜血 TEXT, ウロ TEXT, ＰＨ REAL, 白血球 TEXT, ケトン体 TEXT);"
               "INSERT INTO 受診 VALUES (123456789012345664, '2026/03/04', 900000000000000001),"
               " (123456789012345675, '2026/03/04', 900000000000000003);");
    }
    fx.AddHeader("00000001", "0120", "12345678901234567", "20260304");
    fx.AddItems("00000001", {{"0120150", "PRO", "+"}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0) << (fx.log.empty() ? "" : fx.log.back());
    EXPECT_EQ(Rows("SELECT 受診コード, カルテ番号, 蛋白 FROM 受診症状検尿"),
              (std::vector<std::string>{"900000000000000003|123456789012345675|(+)"}));
    // A chart number of the ID before (12345678901234566 and 4) is not this patient's.
    {
        qz::sql::Database d(mdb);
        d.exec("DELETE FROM 受診 WHERE 受診コード = 900000000000000003; DELETE FROM 受診症状検尿;");
    }
    fx.log.clear();
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 14);
    EXPECT_TRUE(Rows("SELECT * FROM 受診症状検尿").empty());
}

TEST_F(DynaDatabaseTest, UrineMarksInDynaNotation)
{
    fx.AddHeader("00000001", "0120", "123", "20260304");
    fx.AddItems("00000001", {{"0120150", "PRO", "+/-"}, {"0120120", "URO", "+/-"}, {"0120040", "GLU", "1000"},
                             {"0120110", "PH", "6.5"}, {"0120100", "OB", "2+"},
                             {"0120120", "URO", "abc"}});   // a later row that is no mark leaves the first
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(Rows("SELECT 受診コード, 受診日, 蛋白, 糖, 潜血, ウロ, ＰＨ, 白血球 FROM 受診症状検尿"),
              (std::vector<std::string>{"502.0|2026/03/04|(+-)|1000|(2+)|正|6.5|"}));
    std::string uro = "keep";
    TeiseiMarkDyna("2", "2.0", uro);
    EXPECT_EQ(uro, "keep");
}

TEST_F(DynaDatabaseTest, FailureCodes)
{
    struct Case { const char* kiki; const char* id; const char* ymd; const char* mdb; const char* weight; SendResultCode code; const char* log; };
    const std::string missing = (fx.temp.root() / "none.mdb").string();
    Case cases[] = {
        {"1930", "123", "20260304", missing.c_str(), "60", 12, "datadynaなし(U12) -- DynaEdit3 :2026-03-04 09:08:07"},
        {"1930", "12A", "20260304", nullptr, "60", 5, nullptr},
        {"1930", "123", "20260305", nullptr, "60", 14, "患者ID、受信日のデータなし(U14) -- DynaEdit3 :2026-03-04 09:08:07"},
        {"1930", "123", "20260304", nullptr, "＞150", 13, nullptr},
        {"2020", "123", "20260304", nullptr, "60", code::NothingSent, nullptr},   // no DYNA row for 2020
    };
    int n = 1;
    for (const auto& c : cases) {
        fx.log.clear();
        fx.settings.Set("DYNA", "MDB", c.mdb ? c.mdb : mdb.string());
        std::string key = "0000010" + std::to_string(n++);
        fx.AddHeader(key, c.kiki, c.id, c.ymd);
        fx.AddItems(key, {{"1930010", "体重", c.weight}});
        EXPECT_EQ(DataSend(fx.env, key, "1"), c.code) << c.weight;
        if (c.log) {
            ASSERT_EQ(fx.log.size(), 1u);
            EXPECT_EQ(fx.log[0], std::string("0|") + c.log);
        } else if (c.code == 13) {
            ASSERT_EQ(fx.log.size(), 1u);
            EXPECT_NE(fx.log[0].find("datadyna OPEN ERROR(U13) 体重 が数値ではありません"), std::string::npos);
        } else {
            EXPECT_TRUE(fx.log.empty());
        }
    }
    EXPECT_TRUE(Rows("SELECT * FROM 小児科_成長").empty());
}

TEST(DynaValues, AgeStandardWeightAndEra)
{
    auto a = StandardWeightOf(170, 65);
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->sw, 63.6);
    EXPECT_DOUBLE_EQ(a->ob, 2);
    auto b = StandardWeightOf(120.5, 25.3);
    EXPECT_DOUBLE_EQ(b->sw, 31.9);
    EXPECT_DOUBLE_EQ(b->ob, -21);
    EXPECT_FALSE(StandardWeightOf(3, 10));
    EXPECT_EQ(WarekiToSeireki("R", "2"), "2020");
    EXPECT_EQ(WarekiToSeireki("X", "2"), "");
    struct Case { const char* birth; const char* ref; int years; int months; } cases[] = {
        {"20200501", "20200601", 0, 1}, {"20200501", "20200531", 0, 0}, {"20191115", "20200310", 0, 3},
        {"20000229", "20260228", 25, 11}, {"0501", "20260304", 0, 0}};
    for (const auto& c : cases) {
        auto age = AgeAt(c.birth, c.ref);
        ASSERT_TRUE(age) << c.birth;
        EXPECT_EQ(age->years, c.years) << c.birth << " " << c.ref;
        EXPECT_EQ(age->months, c.months) << c.birth << " " << c.ref;
    }
    EXPECT_FALSE(AgeAt("19801a01", "20260304"));   // no age: the growth row's age stays as stored
}

