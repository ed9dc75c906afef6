// Files written after the rows' commit: a crash between an append and the removal of its row does
// not append it a second time at the next flush.
#include "base/database/PendingWrites.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p)
{
    std::string bytes;
    qz::ReadFileBytes(p, bytes);
    return bytes;
}

TEST(PendingWrites, AnAppendMadeBeforeACrashIsNotMadeAgain)
{
    qz::test::TempDataDir dir;
    fs::create_directories(dir.dataFolder());
    const fs::path dbPath = dir.dataFolder() / "orders.db", out = dir.dataFolder() / "out.txt";
    ASSERT_TRUE(qz::WriteFileAtomic(out, "head\r\n"));
    {
        qz::sql::Database db(dbPath);
        // The table as an earlier version made it: the column for the append's place comes with
        // the first start.
        db.exec("CREATE TABLE T_PENDINGWRITE (ID INTEGER PRIMARY KEY AUTOINCREMENT, PATH TEXT NOT NULL, "
                "BYTES TEXT NOT NULL, APPEND INTEGER NOT NULL, MKDIR INTEGER NOT NULL)");
        qz::db::UpgradeOrderSchema(db);
        // Two equal lines are two lines: each is appended once.
        for (const char* line : {"x\r\n", "x\r\n", "y\r\n"})
            qz::db::AddPendingWrite(db, {out, line, true, false});
        qz::db::AddPendingWrite(db, {dir.dataFolder() / "copy.txt", "whole", false, false});
    }

    // A program that dies once the first append is made, before its row is removed.
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        setenv("QZ_TEST_KILL_AT", "pending-written", 1);
        qz::sql::Database db(dbPath);
        qz::db::FlushPendingWrites(db);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(Read(out), "head\r\nx\r\n");

    // The next start makes the rest, once.
    qz::sql::Database db(dbPath);
    qz::db::CreatePendingWritesTable(db);
    EXPECT_TRUE(qz::db::FlushPendingWrites(db).empty());
    EXPECT_EQ(Read(out), "head\r\nx\r\nx\r\ny\r\n");
    EXPECT_EQ(Read(dir.dataFolder() / "copy.txt"), "whole");
    EXPECT_TRUE(qz::db::FlushPendingWrites(db).empty());
    EXPECT_EQ(Read(out), "head\r\nx\r\nx\r\ny\r\n");
}

} // namespace
