#include "tests/base/database/DbFixture.h"

#include "main/database/KikiMaster.h"

#include <algorithm>
#include <set>

namespace {

using namespace qz::db;
using qz::test::DbTest;
using Rows = std::vector<std::string>;

TEST(KikiMasterData, ListHas373RowsOf26FieldsAndNoCodeTwice)
{
    const auto& rows = KikiMasterData();
    ASSERT_EQ(rows.size(), 373u);
    int flag1 = 0, flag0 = 0;
    std::set<std::string> codes;
    for (auto row : rows) {
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 25) << row;
        std::string code(row.substr(2, 4));
        EXPECT_TRUE(codes.insert(code).second) << code;
        (row[0] == '1' ? flag1 : flag0)++;
    }
    EXPECT_EQ(flag1, 333);
    EXPECT_EQ(flag0, 40);
}

TEST_F(DbTest, SeedAddsFlaggedRowsOnceAndNeverChangesStoredOnes)
{
    db.exec("INSERT INTO T_KENSAINIT (KENSAKIKICD, KENSAKIKINAME, ETC11) VALUES ('0020', 'own name', '9')");
    EXPECT_EQ(KikiMasterInit(db), 332);
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSAINIT"), "333");
    EXPECT_EQ(value("SELECT MIN(KENSAKIKICD) || '-' || MAX(KENSAKIKICD) FROM T_KENSAINIT"), "0010-9998");
    EXPECT_EQ(value("SELECT KENSAKIKINAME || ETC11 FROM T_KENSAINIT WHERE KENSAKIKICD = '0020'"), "own name9");
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSAINIT WHERE KENSAKIKICD IN ('0030', '9999')"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSAINIT WHERE ETC11 <> '1'"), "1");
    auto before = rows("SELECT * FROM T_KENSAINIT ORDER BY KENSAKIKICD");
    EXPECT_EQ(KikiMasterInit(db), 0);
    EXPECT_EQ(rows("SELECT * FROM T_KENSAINIT ORDER BY KENSAKIKICD"), before);
}

TEST_F(DbTest, SeededRowsCarryTheirColumns)
{
    KikiMasterInit(db);
    const char* cols = "KENSAKIKINAME, PORT, BAUDRATE, DATABITS, STOPBITS, PARITY, FLOW, TIMEOUT, MOJICD, IDHOUHOU,"
                       " ORDERKEY, ETC1, ETC2, ETC3, ETC4, ETC5, ETC6, ETC7 <> '', ETC8, ETC9, ETC10, ETC11";
    auto row = [&](const char* code) {
        return rows(std::string("SELECT ") + cols + " FROM T_KENSAINIT WHERE KENSAKIKICD = ?", {code}).at(0);
    };
    EXPECT_EQ(row("0010"), "RION 標準純音聴力検査 AA-97B、AA-97|1|4800|7|1|e|N|1000|1|2|AA97B|オージオ|1|||||0||0|0|1");
    EXPECT_EQ(value("SELECT ETC5 || ETC6 || ETC7 || ETC8 || '|' || ETC9 FROM T_KENSAINIT WHERE KENSAKIKICD = '1745'"),
              "|0");
    EXPECT_EQ(row("2360").substr(row("2360").find("|55001")), "|55001|1|55001|0|1|1");
    EXPECT_EQ(row("1030").find("C:\\BanalystData\\Data") != std::string::npos, true);
    EXPECT_EQ(value("SELECT ETC10 FROM T_KENSAINIT WHERE KENSAKIKICD = '1040'"), "");
    EXPECT_EQ(value("SELECT STUMEI FROM T_KENSAINIT WHERE KENSAKIKICD = '9998'"), "手入力");
}

TEST_F(DbTest, SeedStopsAtTheFirstFailureAndKeepsTheRowsBeforeIt)
{
    db.exec("CREATE TRIGGER fail_one BEFORE INSERT ON T_KENSAINIT WHEN NEW.KENSAKIKICD = '0100'"
            " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(KikiMasterInit(db), qz::sql::SqliteError);
    EXPECT_EQ(value("SELECT MAX(KENSAKIKICD) FROM T_KENSAINIT"), "0090");
    int before = std::stoi(value("SELECT COUNT(*) FROM T_KENSAINIT"));
    db.exec("DROP TRIGGER fail_one");
    EXPECT_EQ(KikiMasterInit(db), 333 - before);
}

TEST(KikiMasterUpgrade, TableWithoutFlagColumnGetsNoRow)
{
    qz::test::TempDataDir dir;
    std::filesystem::create_directories(dir.dataFolder());
    qz::sql::Database db(dir.dataFolder() / "old.hvm");
    qz::db::CreateResultsSchemaWithoutSpareColumns(db);
    EXPECT_THROW(KikiMasterInit(db), qz::sql::SqliteError);
    qz::sql::Statement st(db, "SELECT COUNT(*) FROM T_KENSAINIT");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.int64(0), 0);
}

TEST_F(DbTest, InstrumentRowReadAndLists)
{
    KensaInitRow row;
    row[5] = "stale";
    EXPECT_EQ(KensaInitGet(db, "0010", row), -1);
    EXPECT_EQ(row[5], "");
    KikiMasterInit(db);
    db.exec("INSERT INTO T_KENSAINIT (KENSAKIKICD, KENSAKIKINAME, PORT, ETC11) VALUES ('7777', '', '1', '1'),"
            " ('7778', 'opt', '0', '2'), ('7779', 'hidden', '0', '3'), ('', 'no code', '0', '1'),"
            " ('7780', NULL, '0', NULL)");
    EXPECT_EQ(KensaInitGet(db, "7777", row), -1);
    ASSERT_EQ(KensaInitGet(db, "2360", row), 0);
    EXPECT_EQ(row[12], "2360");
    EXPECT_EQ(row[17], "192.168.1.114");
    EXPECT_EQ(row[18], "55001");
    EXPECT_EQ(row[21], "0");
    ASSERT_EQ(KensaInitGet(db, "0010", row), 0);
    EXPECT_EQ(row[2] + row[17] + "|" + row[21], "1|0");
    EXPECT_EQ(row[0] + row[23] + row[50], "");
    auto plain = KikiList(db, "0");
    auto with = KikiList(db, "1");
    // The two nameless rows are listed with empty names; the row without a code is not.
    EXPECT_EQ(plain.size(), 335u);
    EXPECT_EQ(with.size(), 336u);
    EXPECT_EQ(with.back().code, "9998");
    std::string nameless;
    for (const auto& e : with)
        if (e.name.empty()) nameless += e.code + ",";
    EXPECT_EQ(nameless, "7777,7780,");
}

} // namespace
