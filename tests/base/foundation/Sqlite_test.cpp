/*
 * Runs the SQL wrapper against real files in a temporary folder. One test writes, rolls back and
 * reads on a single connection, so its later checks rely on the rows the earlier steps left. The
 * other compares this process's open descriptors before and after repeated failing opens.
 */
#include "base/foundation/Sqlite.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

namespace qz::sql {

TEST(Sqlite, BindsReadsAndRollsBackUncommitted)
{
    test::TempDataDir dir;
    auto path = dir.root() / "t.hvm";
    Database db(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    db.exec("CREATE TABLE T (K TEXT PRIMARY KEY, \"OPTION\" TEXT, N INTEGER)");
    // The quote and the SQL inside the first value are bound, not spliced into the statement, so
    // they come back as plain text.
    Statement(db, "INSERT INTO T VALUES (?1, ?2, ?3)").bindAll(std::string("a'; DROP TABLE T;--"), "x", 5).run();
    {
        Transaction tx(db);
        Statement(db, "INSERT INTO T VALUES ('b', NULL, 1)").run();
        // no commit: rolled back
    }
    Statement q(db, "SELECT K, " + QuoteIdent("OPTION") + ", N FROM T ORDER BY K");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), "a'; DROP TABLE T;--");
    EXPECT_EQ(q.text(1), "x");
    EXPECT_EQ(q.int64(2), 5);
    EXPECT_FALSE(q.step());
    EXPECT_TRUE(db.columnExists("t", "option"));
    EXPECT_FALSE(db.columnExists("T", "NOPE"));
    EXPECT_THROW(Statement(db, "SELECT * FROM MISSING"), SqliteError);
}

namespace {
int OpenFdCount()
{
    // The count takes in ".", ".." and the descriptor opendir itself holds, so only the difference
    // between two calls means anything.
    int n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (d && ::readdir(d)) ++n;
    if (d) ::closedir(d);
    return n;
}
} // namespace

TEST(Sqlite, AFailedOpenKeepsNoHandle)
{
    test::TempDataDir dir;
    auto path = dir.root() / "garbage.hvm";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // SQLite takes an empty file as a new database, so the file needs content that lacks its
        // header.
        std::string junk(8192, 'x');
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    const int before = OpenFdCount();
    for (int i = 0; i < 20; ++i) {
        try {
            Database db(path, OpenMode::ReadWrite);
            FAIL() << "a file that is no database must not open";
        } catch (const SqliteError& e) {
            EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(OpenFdCount(), before);
}

} // namespace qz::sql
