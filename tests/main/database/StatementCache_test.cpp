// Statements kept per connection: prepared once, handed out reset, never shared by two users at once.
#include "base/foundation/Sqlite.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace qz::sql {
namespace {

TEST(StatementCache, OneStatementPerSqlHandedOutResetAndNeverTwiceAtOnce)
{
    qz::test::TempDataDir tmp;
    Database db(tmp.root() / "c.db");
    db.exec("CREATE TABLE T (A TEXT)");
    for (const char* v : {"x", "y"}) {
        auto ins = db.cached("INSERT INTO T (A) VALUES (?1)");
        ins->bind(1, v).run();
    }
    {
        auto sel = db.cached("SELECT A FROM T ORDER BY A");
        ASSERT_TRUE(sel->step());
        EXPECT_EQ(sel->text(0), "x");
        // The same text while the first lease still stands: its own statement, from the start.
        auto again = db.cached("SELECT A FROM T ORDER BY A");
        ASSERT_TRUE(again->step());
        EXPECT_EQ(again->text(0), "x");
        ASSERT_TRUE(sel->step());
        EXPECT_EQ(sel->text(0), "y");
    }
    // Back in the cache, reset: no read stays open, and the next lease reads from the first row.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s))
        EXPECT_FALSE(sqlite3_stmt_busy(s));
    auto sel = db.cached("SELECT A FROM T ORDER BY A");
    ASSERT_TRUE(sel->step());
    EXPECT_EQ(sel->text(0), "x");
    int kept = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s))
        ++kept;
    EXPECT_EQ(kept, 2) << "one insert and one select kept, the second select finalised";
}

TEST(StatementCache, MovedAndClosedConnectionsFinaliseTheirStatements)
{
    qz::test::TempDataDir tmp;
    Database db(tmp.root() / "c.db");
    db.exec("CREATE TABLE T (A TEXT)");
    db.cached("INSERT INTO T (A) VALUES (?1)")->bind(1, "x").run();
    Database moved(std::move(db));
    EXPECT_EQ(sqlite3_next_stmt(moved.handle(), nullptr), nullptr);
    moved.cached("INSERT INTO T (A) VALUES (?1)")->bind(1, "y").run();
    auto count = moved.cached("SELECT COUNT(*) FROM T");
    ASSERT_TRUE(count->step());
    EXPECT_EQ(count->int64(0), 2);
}

} // namespace
} // namespace qz::sql
