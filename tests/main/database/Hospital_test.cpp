#include "tests/base/database/DbFixture.h"

#include "main/database/Hospital.h"

namespace {

using namespace qz::db;
using qz::test::DbTest;

TEST(CompactionDate, AddDaysCrossesMonthAndYearEnds)
{
    EXPECT_EQ(AddDaysYmd("20240101", 20), "20240121");
    EXPECT_EQ(AddDaysYmd("20231220", 20), "20240109");
    EXPECT_EQ(AddDaysYmd("20240215", 20), "20240306");
    EXPECT_EQ(AddDaysYmd("20241301", 20), "");
    EXPECT_EQ(AddDaysYmd("18991231", 20), "");
    EXPECT_EQ(AddDaysYmd("2024011", 20), "");
}

TEST_F(DbTest, CompactionDueDateFromTheSiteRow)
{
    std::string due = "keep";
    EXPECT_EQ(CompactDateGet(db, due), 0);
    EXPECT_EQ(due, "20240506") << "no site row: due today";
    db.exec("INSERT INTO T_HOSPITAL (HCD, HOSPITAL) VALUES (10, 'clinic')");
    due = "keep";
    EXPECT_EQ(CompactDateGet(db, due), 0);
    EXPECT_EQ(due, "20240506") << "site row without a date: due today";
    struct Case { const char* stored; const char* want; };
    const Case cases[] = {{"20240101", "20240121"}, {"2024", "20240526"}, {"", "20240506"}, {"20241399", "keep"}};
    for (const auto& c : cases) {
        qz::sql::Statement st(db, "UPDATE T_HOSPITAL SET KENSACD = ?1 WHERE HCD = 10");
        st.bind(1, c.stored).run();
        due = "keep";
        EXPECT_EQ(CompactDateGet(db, due), 0);
        EXPECT_EQ(due, c.want) << c.stored;
    }
    db.exec("DROP TABLE T_HOSPITAL");
    std::string error;
    EXPECT_EQ(CompactDateGet(db, due, &error), -1);
    EXPECT_FALSE(error.empty());
}

TEST_F(DbTest, CompactionDateSetCreatesThenUpdatesTheSiteRow)
{
    CompactDateSet(db, "20240506");
    EXPECT_EQ(rows("SELECT HCD, KENSACD, TOROKUYMD, IFNULL(KOSINYMD, '-') FROM T_HOSPITAL"),
              std::vector<std::string>{"10|20240506|20240506070809|-"});
    setNow(qz::test::LocalTime(2024, 6, 1));
    CompactDateSet(db, "20240601");
    EXPECT_EQ(rows("SELECT HCD, KENSACD, TOROKUYMD, KOSINYMD FROM T_HOSPITAL"),
              std::vector<std::string>{"10|20240601|20240506070809|20240601000000"});
}

TEST_F(DbTest, CompactionRunsOnTheLiveFileAndKeepsTheData)
{
    qz::sql::Transaction tx(db);
    for (int i = 0; i < 200; ++i) {
        qz::sql::Statement st(db, "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSANAME) VALUES ('1', ?1, ?2)");
        st.bindAll(std::to_string(i), std::string(500, 'x')).run();
    }
    tx.commit();
    db.exec("DELETE FROM T_KENSABODY WHERE RENBAN <> '7'");
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    auto before = std::filesystem::file_size(path);
    CompactDatabase(db);
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    EXPECT_LT(std::filesystem::file_size(path), before);
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSABODY"), "1");
}

} // namespace
