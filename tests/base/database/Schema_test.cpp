#include "DbFixture.h"

#include "base/database/ImportedFiles.h"
#include "base/database/Schema.h"

namespace {

using qz::db::ColumnExists;
using qz::test::DbTest;

TEST_F(DbTest, NewFileHasEveryTableWithTextColumnsAndNumericSiteCode)
{
    for (const char* table : {"T_KENSAHEAD", "T_KENSABODY", "T_KANJYA", "T_KENSAINIT", "T_HOSPITAL", "T_MEISYO",
                              "T_ORDER"}) {
        auto cols = qz::db::TableColumns(table);
        // An empty list would let the loop below pass without checking a single column.
        ASSERT_FALSE(cols.empty()) << table;
        for (const auto& c : cols)
            EXPECT_EQ(ColumnExists(db, table, c), 1) << table << "." << c;
    }
    // SQLite reports the type as the table declared it, so TEXT(200) comes back with its length.
    EXPECT_EQ(value("SELECT type FROM pragma_table_info('T_HOSPITAL') WHERE name = 'HCD'"), "INTEGER");
    EXPECT_EQ(value("SELECT type FROM pragma_table_info('T_KENSAHEAD') WHERE name = 'KEYNO'"), "TEXT");
    EXPECT_EQ(value("SELECT type FROM pragma_table_info('T_KENSAHEAD') WHERE name = 'KOMOKU21'"), "TEXT(200)");
    for (const char* table : {"T_IMPORTEDFILE", "T_PENDINGWRITE", "T_SENDPENDING", "T_SENDDELIVERED", "T_SENDPLANNED"})
        EXPECT_TRUE(db.tableExists(table)) << table;
    // Running the creation again on a current file changes nothing and does not fail.
    qz::db::CreateResultsSchema(db);
    qz::db::UpgradeResultsSchema(db);
    // The loop above shows that each listed column exists; equal counts show that the table has
    // none beyond the list.
    EXPECT_EQ(qz::db::TableColumns("T_KENSAHEAD").size(),
              std::stoul(value("SELECT COUNT(*) FROM pragma_table_info('T_KENSAHEAD')")));
}

TEST_F(DbTest, ColumnExistsIsExactAndAnswersOneForAnUnreadableTable)
{
    EXPECT_EQ(ColumnExists(db, "T_KENSAHEAD", "KOMOKU21"), 1);
    // The match is by exact case, although SQLite itself treats column names as equal in either
    // case.
    EXPECT_EQ(ColumnExists(db, "T_KENSAHEAD", "komoku21"), 0);
    EXPECT_EQ(ColumnExists(db, "T_KENSAHEAD", "NOSUCH"), 0);
    // A table that cannot be read answers 1, as if the column were there. A caller that adds
    // columns on a 0 therefore leaves such a table alone.
    EXPECT_EQ(ColumnExists(db, "T_MISSING", "X"), 1);
}

TEST(SchemaUpgrade, OlderFileGetsEveryBlockOnceAndKeepsItsRows)
{
    qz::test::TempDataDir dir;
    std::filesystem::create_directories(dir.dataFolder());
    qz::sql::Database db(dir.dataFolder() / "old.hvm");
    qz::db::CreateResultsSchemaWithoutSpareColumns(db);
    // Stored before the upgrade, to show at the end that adding columns keeps the rows.
    db.exec("INSERT INTO T_KENSAHEAD (KEYNO, STATUS) VALUES ('00000001', '20')");
    struct Case { const char* table; const char* marker; const char* last; };
    // The marker is the column whose absence shows that a block is still to be added; the last one
    // shows that the block was added to its end.
    const Case cases[] = {{"T_KANJYA", "KOMOKU11", "KOMOKU40"},
                          {"T_KENSAHEAD", "KOMOKU21", "KOMOKU40"},
                          {"T_KENSABODY", "KOMOKU11", "KOMOKU40"},
                          {"T_KENSAINIT", "ETC11", "ETC40"},
                          {"T_ORDER", "KENSA1_2", "KENSA40_2"}};
    for (const auto& c : cases)
        ASSERT_EQ(ColumnExists(db, c.table, c.marker), 0) << c.table;
    qz::db::UpgradeResultsSchema(db);
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnExists(db, c.table, c.marker), 1) << c.table;
        EXPECT_EQ(ColumnExists(db, c.table, c.last), 1) << c.table;
    }
    qz::db::UpgradeResultsSchema(db);  // a second start finds the markers and does nothing
    qz::sql::Statement st(db, "SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO = '00000001'");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "20");
}

// The tables an import keeps besides its rows came, in earlier builds, from the import's first
// batch: a store no import had written yet reaches this build without them, at the step before or
// before any step, and gets them from the upgrade alone (the send's tables only where the results are).
TEST(SchemaUpgrade, AStoreThatNoImportWroteGetsTheImportTables)
{
    qz::test::TempDataDir dir;
    std::filesystem::create_directories(dir.dataFolder());
    struct Case { const char* file; int version; bool results; };
    const Case cases[] = {{"results0.hvm", 0, true}, {"results1.hvm", 1, true},
                          {"orders0.hvm", 0, false}, {"orders1.hvm", 1, false}};
    for (const Case& c : cases) {
        // Names the file of the current case in any failure below.
        SCOPED_TRACE(c.file);
        qz::sql::Database db(dir.dataFolder() / c.file);
        if (c.results) qz::db::CreateResultsSchemaWithoutSpareColumns(db);
        else db.exec("CREATE TABLE T_ORDER (KENSAYMD TEXT, RENBAN TEXT, KENSAKIKICD TEXT, ORDERCD TEXT)");
        // Set after the tables are made, so the upgrade starts from exactly this step.
        db.exec("PRAGMA user_version = " + std::to_string(c.version));
        ASSERT_FALSE(db.tableExists("T_IMPORTEDFILE"));
        ASSERT_FALSE(db.tableExists("T_PENDINGWRITE"));
        if (c.results) qz::db::UpgradeResultsSchema(db);
        else qz::db::UpgradeOrderSchema(db);
        EXPECT_EQ(qz::db::SchemaVersion(db), qz::db::CurrentSchemaVersion());
        EXPECT_TRUE(db.tableExists("T_IMPORTEDFILE"));
        EXPECT_EQ(ColumnExists(db, "T_PENDINGWRITE", "APPENDAT"), 1);
        // The send tables must be there in a results file and must be missing in an order file, so
        // the expected value is c.results itself.
        for (const char* table : {"T_SENDPENDING", "T_SENDDELIVERED", "T_SENDPLANNED"})
            EXPECT_EQ(db.tableExists(table), c.results) << table;
        // The identity table has the shape the import writes: a file it knows is known.
        const auto id = qz::db::FileIdentity::Of("1900-a.csv", "bytes");
        qz::db::MarkImported(db, id, "20240506070809");
        EXPECT_TRUE(qz::db::IsImported(db, id));
    }
}

TEST(SchemaUpgrade, FailingBlockIsAddedWhollyOrNotAtAll)
{
    qz::test::TempDataDir dir;
    std::filesystem::create_directories(dir.dataFolder());
    qz::sql::Database db(dir.dataFolder() / "odd.hvm");
    // A table that already carries one column of the block: the block cannot be added.
    db.exec("CREATE TABLE T_KENSAHEAD (KEYNO TEXT, KOMOKU30 TEXT)");
    // KOMOKU30 is already there, and SQLite refuses a second column of the same name. The call
    // returns 0, and the columns that come before it in the block, 21 to 29, must not be left
    // behind, or the marker KOMOKU21 would make a half-added block look complete.
    EXPECT_EQ(qz::db::KensaHeadAlter(db, "T_KENSAHEAD"), 0);
    EXPECT_EQ(ColumnExists(db, "T_KENSAHEAD", "KOMOKU21"), 0);
    EXPECT_EQ(ColumnExists(db, "T_KENSAHEAD", "KOMOKU29"), 0);
}

TEST(SchemaUpgrade, OrderDatabaseIsUpgradedOnItsOwn)
{
    qz::test::TempDataDir dir;
    std::filesystem::create_directories(dir.dataFolder());
    qz::sql::Database db(dir.dataFolder() / "QZ_Varnet2.hvm");
    db.exec("CREATE TABLE T_ORDER (KENSAYMD TEXT, RENBAN TEXT, KENSAKIKICD TEXT, ORDERCD TEXT)");
    // This file holds T_ORDER and none of the results tables, and the order upgrade has to manage
    // with that.
    qz::db::UpgradeOrderSchema(db);
    EXPECT_EQ(ColumnExists(db, "T_ORDER", "KENSA40_2"), 1);
    qz::sql::Database fresh(dir.dataFolder() / "new2.hvm");
    // A new order file gets the later columns and the import tables from creation alone, with no
    // upgrade call after it.
    qz::db::CreateOrderSchema(fresh);
    EXPECT_EQ(ColumnExists(fresh, "T_ORDER", "KENSACNT"), 1);
    EXPECT_EQ(ColumnExists(fresh, "T_ORDER", "KENSA1_2"), 1);
    EXPECT_TRUE(fresh.tableExists("T_IMPORTEDFILE"));
    EXPECT_TRUE(fresh.tableExists("T_PENDINGWRITE"));
}

} // namespace
