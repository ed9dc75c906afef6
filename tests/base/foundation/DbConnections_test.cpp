/*
 * Opens, closes and reopens the databases of one DbConnections object in a temporary folder, then
 * checks how the password setting falls back. The first test is a sequence: later steps use the
 * files and the create flag left by earlier ones. The main and second databases fail with
 * FatalError, whereas ExtDbOpen returns a code.
 */
#include "base/foundation/DbConnections.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qz {

TEST(DbConnections, OpensTheDatabasesOrFailsFatally)
{
    test::TempDataDir dir;
    Settings settings{NtIni(dir.root())};
    settings.Set("User", "DbPath", dir.root().string());
    DbConnections db(settings);

    try {
        db.DbOpen();
        FAIL() << "a folder without the database must not open";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), kDbOpenFailed);
    }
    // The failed open must not leave an empty database behind, which the next open would take for
    // a real one.
    EXPECT_FALSE(std::filesystem::exists(dir.root() / kDbFileName));
    EXPECT_THROW(sql::Statement(db.Db(), "SELECT 1"), sql::SqliteError);  // unopened: statements fail

    // The same object must recover from the failed open once creating is allowed.
    db.setCreateIfMissing(true);
    sql::Database& main = db.DbOpen();
    struct stat st {};
    ASSERT_EQ(::stat((dir.root() / kDbFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    sql::Statement mode(main, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
    // The statement above still exists here, so closing must work with a statement not yet
    // destroyed.
    db.DbClose();
    EXPECT_FALSE(db.Db().isOpen());

    db.DbOpen2();
    EXPECT_TRUE(db.Db2().isOpen());
    db.DbClose2();

    // A file that is no database is the same fatal failure.
    db.setCreateIfMissing(false);
    // SQLite does not read a file's header until it is first used, so DbOpen2 has to touch the
    // content to notice this one.
    ASSERT_TRUE(WriteFileAtomic(dir.root() / kDb2FileName, std::string(4096, 'x')));
    try {
        db.DbOpen2();
        FAIL() << "a file that is no database must not open";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), kDb2OpenFailed);
        EXPECT_NE(e.reason().find("not a database"), std::string::npos) << e.reason();
    }

    EXPECT_EQ(db.ExtDbOpen(dir.root() / "nowhere.mdb"), 1);
    EXPECT_EQ(db.ExtDbOpen(dir.root() / kDbFileName), 0);
    db.ExtDbClose();
}

TEST(DbConnections, PasswordSettingHasTheInstallationDefault)
{
    test::TempDataDir dir;
    Settings settings{NtIni(dir.root())};
    EXPECT_EQ(DbPassword(settings), kDefaultDbPassword);
    // An empty value counts as not set, just like a missing key.
    ASSERT_TRUE(settings.ini().WriteValue("User", "DbPassword", ""));
    EXPECT_EQ(DbPassword(settings), kDefaultDbPassword);
    ASSERT_TRUE(settings.ini().WriteValue("User", "DbPassword", "other"));
    EXPECT_EQ(DbPassword(settings), "other");
}

} // namespace qz
