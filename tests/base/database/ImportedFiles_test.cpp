#include "tests/base/database/DbFixture.h"

#include "base/database/ImportedFiles.h"

namespace {

using namespace qz::db;
using qz::test::DbTest;

TEST_F(DbTest, AnEarlierIdentityTableIsRebuiltOnceAndKeepsWhatItKnew)
{
    // The table as earlier versions made it: a row-id table with a second index by date.
    db.exec("CREATE TABLE T_IMPORTEDFILE (FILENAME TEXT NOT NULL, FILESIZE INTEGER NOT NULL, "
            "HASH TEXT NOT NULL, TOROKUYMD TEXT NOT NULL, PRIMARY KEY (FILENAME, FILESIZE, HASH));"
            "CREATE INDEX IX_IMPORTEDFILE_TOROKU ON T_IMPORTEDFILE(TOROKUYMD);");
    const FileIdentity old = FileIdentity::Of("1900-a.csv", "old bytes");
    MarkImported(db, old, "20240101000000");
    MarkImported(db, FileIdentity::Of("1900-b.csv", "older"), "20230101000000");

    CreateImportedFilesTable(db);
    CreateImportedFilesTable(db);  // the second call finds the new shape and does nothing
    qz::sql::Statement shape(db, "SELECT sql FROM sqlite_master WHERE name = 'T_IMPORTEDFILE'");
    ASSERT_TRUE(shape.step());
    EXPECT_NE(shape.text(0).find("WITHOUT ROWID"), std::string::npos);
    qz::sql::Statement index(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'IX_IMPORTEDFILE_TOROKU'");
    ASSERT_TRUE(index.step());
    EXPECT_EQ(index.int64(0), 0);

    EXPECT_TRUE(IsImported(db, old));
    EXPECT_FALSE(IsImported(db, FileIdentity::Of("1900-a.csv", "other bytes")));
    ForgetImportedBefore(db, "20231231000000");
    EXPECT_TRUE(IsImported(db, old));
    EXPECT_FALSE(IsImported(db, FileIdentity::Of("1900-b.csv", "older")));
    const FileIdentity fresh = FileIdentity::Of("1900-c.csv", "new");
    MarkImported(db, fresh, "20240506070809");
    EXPECT_TRUE(IsImported(db, fresh));
}

} // namespace
