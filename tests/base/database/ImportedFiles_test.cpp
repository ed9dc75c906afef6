#include "tests/base/database/DbFixture.h"

#include "base/database/ImportedFiles.h"

namespace {

using namespace qz::db;
using qz::test::DbTest;

TEST_F(DbTest, AnEarlierIdentityTableIsRebuiltOnceAndKeepsWhatItKnew)
{
    // The table as earlier versions made it: a row-id table with a second index by date.
    db.exec("DROP TABLE IF EXISTS T_IMPORTEDFILE; PRAGMA user_version = 0");
    db.exec("CREATE TABLE T_IMPORTEDFILE (FILENAME TEXT NOT NULL, FILESIZE INTEGER NOT NULL, "
            "HASH TEXT NOT NULL, TOROKUYMD TEXT NOT NULL, PRIMARY KEY (FILENAME, FILESIZE, HASH));"
            "CREATE INDEX IX_IMPORTEDFILE_TOROKU ON T_IMPORTEDFILE(TOROKUYMD);");
    // An order file's identity (name, folder entry, time) and a result file's of that build (name).
    const FileIdentity order = FileIdentity::Of("order.csv|1234|1700000000.5", "order bytes");
    MarkImported(db, order, "20240101000000");
    MarkImported(db, FileIdentity::Of("1900-a.csv", "old bytes"), "20240101000000");
    MarkImported(db, FileIdentity::Of("1900-b.csv", "older"), "20230101000000");

    qz::db::UpgradeResultsSchema(db);
    qz::db::UpgradeResultsSchema(db);  // the second start finds the step made and does nothing
    EXPECT_EQ(qz::db::SchemaVersion(db), qz::db::CurrentSchemaVersion());
    qz::sql::Statement shape(db, "SELECT sql FROM sqlite_master WHERE name = 'T_IMPORTEDFILE'");
    ASSERT_TRUE(shape.step());
    EXPECT_NE(shape.text(0).find("WITHOUT ROWID"), std::string::npos);
    qz::sql::Statement index(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'IX_IMPORTEDFILE_TOROKU'");
    ASSERT_TRUE(index.step());
    EXPECT_EQ(index.int64(0), 0);

    // Each file is known as before: the result file by its name with its content, the order file
    // by its name, folder entry and time.
    const FileIdentity old = FileIdentity::Of("1900-a.csv", "old bytes");
    EXPECT_TRUE(IsImported(db, old));
    EXPECT_FALSE(IsImported(db, FileIdentity::Of("1900-x.csv", "old bytes")));
    EXPECT_TRUE(IsImported(db, order));
    ForgetImportedBefore(db, "20231231000000");
    EXPECT_TRUE(IsImported(db, old));
    EXPECT_FALSE(IsImported(db, FileIdentity::Of("1900-b.csv", "older")));
    const FileIdentity fresh = FileIdentity::Of("1900-c.csv", "new");
    MarkImported(db, fresh, "20240506070809");
    EXPECT_TRUE(IsImported(db, fresh));
}

// A result file's identity stands for the file only while it lies in the folder: those whose file
// is gone are forgotten (with the content-only rows of an earlier build), an order file's never.
TEST_F(DbTest, OnlyTheIdentitiesOfResultFilesThatAreGoneAreForgotten)
{
    const FileIdentity order = FileIdentity::Of("order.csv|1234|1700000000.5", "order bytes");
    const FileIdentity there = FileIdentity::Of("1900-a.csv", "a");
    const FileIdentity gone = FileIdentity::Of("1900-b.csv", "b");
    const FileIdentity contentOnly = FileIdentity::Of("", "c");
    CreateImportedFilesTable(db);
    for (const FileIdentity* id : {&order, &there, &gone, &contentOnly})
        MarkImported(db, *id, "20261231000000");
    ForgetImportedResultsNotIn(db, [](const std::string& name) { return name == "1900-a.csv"; });
    EXPECT_TRUE(IsImported(db, order));
    EXPECT_TRUE(IsImported(db, there));
    EXPECT_FALSE(IsImported(db, gone));
    EXPECT_FALSE(IsImported(db, contentOnly));
    ForgetImported(db, there);
    EXPECT_FALSE(IsImported(db, there));
    EXPECT_TRUE(IsImported(db, order));
}

} // namespace
