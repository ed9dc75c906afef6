#include "base/foundation/Sqlite.h"
#include "tests/main/patients/PatientFixture.h"
#include "tests/support/UnfinishedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <utility>

namespace {

namespace fs = std::filesystem;
using qz::test::PatientTest;
using Rows = std::vector<std::string>;

class PatientImportTest : public PatientTest {
protected:
    Rows names() { return rows("SELECT KANJYAID || ':' || SHIMEI FROM T_KANJYA ORDER BY KANJYAID"); }
    Rows setAside()
    {
        Rows out;
        if (fs::exists(env.quarantine))
            for (const auto& e : fs::directory_iterator(env.quarantine)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(PatientImportTest, AGrowingFileWaitsForTheNextTick)
{
    put("kanja.txt", {"1,k,山田,19500102,,男"});
    EXPECT_EQ(once("2").imported, 0);
    {
        std::ofstream more(in / "kanja.txt", std::ios::app | std::ios::binary);
        more << "2,k,Tanaka,19600102,,F\r\n";
    }
    EXPECT_EQ(once("2").imported, 0); // changed since the last look
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(once("2").imported, 1);
    EXPECT_EQ(names(), (Rows{"1:山田", "2:Tanaka"}));
    EXPECT_FALSE(present("kanja.txt"));
}

TEST_F(PatientImportTest, AFileItsWriterAddsToWhileItIsStoredStaysUntilItIsReadWhole)
{
    // The reception system appends the next patient while the file's first one is being stored.
    put("kanja.txt", {"1,k,山田,19500102,,男"});
    bool append = true;
    env.results = [&]() -> qz::sql::Database& {
        if (std::exchange(append, false)) {
            std::ofstream more(in / "kanja.txt", std::ios::app | std::ios::binary);
            more << "2,k,Tanaka,19600102,,F\r\n";
        }
        return db;
    };
    import = std::make_unique<qz::patients::PatientImport>(env);
    EXPECT_EQ(tick("2").imported, 1);
    EXPECT_EQ(names(), Rows{"1:山田"});
    ASSERT_TRUE(present("kanja.txt"));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("kanja.txt"), std::string::npos) << logs[0];

    // Once it stays the same it is read again whole, and then removed.
    EXPECT_EQ(once("2").imported, 0);
    EXPECT_EQ(once("2").imported, 1);
    EXPECT_EQ(names(), (Rows{"1:山田", "2:Tanaka"}));
    EXPECT_FALSE(present("kanja.txt"));
}

// A sync tool that touches a file's time every second without changing it: the file is read once
// its bytes stayed as they are for the longest wait, not left for ever.
TEST_F(PatientImportTest, AFileWhoseTimeAloneIsTouchedIsReadAtTheEndOfTheLongestWait)
{
    std::int64_t seconds = 0;
    env.ready = qz::ReadyFiles::Sound();
    env.seconds = [&seconds] { return seconds; };
    import = std::make_unique<qz::patients::PatientImport>(env);
    put("kanja.txt", {"1,k,山田,19500102,,男"});
    const auto base = fs::last_write_time(in / "kanja.txt");
    std::error_code ec;
    int imported = 0;
    for (; seconds <= 70; ++seconds) {
        fs::last_write_time(in / "kanja.txt", base + std::chrono::seconds(seconds + 1), ec);
        const int now = once("2").imported;
        EXPECT_TRUE(now == 0 || seconds >= 60) << "read while its bytes were new, at " << seconds;
        imported += now;
    }
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(names(), Rows{"1:山田"});
    EXPECT_FALSE(present("kanja.txt"));
}

// A patient file copied over a share that stalls at a line end longer than the quiet time is taken
// at the stall: its writer, on another machine, is invisible here. It then writes the rest into the
// file it kept open, or reopens the name and appends. Nothing is lost: the file is held until it
// stayed as it was read, and what came after is read on its own and said.
TEST_F(PatientImportTest, AFileStalledPastTheQuietTimeLosesNothing)
{
    std::int64_t seconds = 0;
    env.ready = qz::ReadyFiles::Sound();
    env.seconds = [&seconds] { return seconds; };
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "handle kept" : "reopened");
        db.exec("DELETE FROM T_KANJYA");
        logs.clear();
        import = std::make_unique<qz::patients::PatientImport>(env);
        put("kanja.txt", {"1,k,山田,19500102,,男"});
        const std::uint64_t inode = qz::FileMarkOf(in / "kanja.txt")->inode;
        for (const std::int64_t end = seconds + 7; seconds < end; ++seconds) once("2");
        ASSERT_EQ(names(), Rows{"1:山田"}) << "not taken at the stall";
        const std::string rest = "2,k,Tanaka,19600102,,F\r\n";
        if (kept) {
            // The writer's handle follows its file wherever the reader moved it.
            ASSERT_TRUE(qz::test::AppendByInode(in, inode, rest)) << "the file was removed at once after its read";
        } else {
            std::ofstream(in / "kanja.txt", std::ios::app | std::ios::binary) << rest;
        }
        for (const std::int64_t end = seconds + 20; seconds < end; ++seconds) once("2");
        EXPECT_EQ(names(), (Rows{"1:山田", "2:Tanaka"}));
        if (kept)
            EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) {
                return l.find("読込後に追加された") != std::string::npos;
            })) << "what came after was not said";
        EXPECT_TRUE(fs::is_empty(in));
    }
}

TEST_F(PatientImportTest, FolderRoadTakesTheKindsExtensionsInPassOrder)
{
    // The same patient in each file: the name left is the last file's. Text files go before CSV
    // files whatever the case of their extension and name (one that begins with "." too); other
    // files stay.
    put("c.csv", {"1,k,C,,,M"});
    put("b.txt", {"1,k,B,,,M"});
    put("a.TXT", {"1,k,A,,,M"});
    put("d.dat", {"2,k,D,,,M"});
    put(".e.txt", {"3,k,E,,,M"});
    EXPECT_EQ(tick("2").imported, 4);
    EXPECT_EQ(names(), (Rows{"1:C", "3:E"}));
    EXPECT_TRUE(present("d.dat"));
    EXPECT_FALSE(present(".e.txt") || present("a.TXT") || present("b.txt") || present("c.csv"));

    // A missing folder is made, and nothing read.
    fs::remove_all(in);
    EXPECT_EQ(tick("2").imported, 0);
    EXPECT_TRUE(fs::is_directory(in));
}

TEST_F(PatientImportTest, SingleFileRoadReadsOnlyThatFile)
{
    put("list.csv", {"1,k,One,,,M"});
    put("other.txt", {"2,k,Two,,,M"});
    EXPECT_EQ(tick("2", "list.csv").imported, 1);
    EXPECT_EQ(names(), Rows{"1:One"});
    EXPECT_TRUE(present("other.txt"));
    EXPECT_EQ(tick("2", "missing.txt").imported, 0);
}

TEST_F(PatientImportTest, UnknownKindsAndUnsafeFoldersReadNothing)
{
    put("kanja.txt", {"1,k,One,,,M"});
    for (const char* kind : {"", "0", "1", "16", "02", "x"}) EXPECT_EQ(tick(kind).imported, 0) << kind;
    EXPECT_TRUE(present("kanja.txt"));

    qz::WriteFileAtomic(dir.dataFolder() / "kanja.txt", qz::ToCp932("1,k,One,,,M\r\n"));
    import->Read({"2", dir.dataFolder(), "", false});
    EXPECT_EQ(import->Read({"2", dir.dataFolder(), "", false}).imported, 0);
    EXPECT_TRUE(fs::exists(dir.dataFolder() / "kanja.txt"));
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(logs.size(), 1u);
}

TEST_F(PatientImportTest, AFileThatCannotBeDecodedOrStoredIsSetAside)
{
    putBytes("bad.txt", "1,k,\x85\x40,,,M\r\n"); // a byte pair CP932 does not define
    put("good.txt", {"2,k,Good,,,M"});
    const auto r = tick("2");
    EXPECT_EQ(r.setAside, 1);
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(names(), Rows{"2:Good"});
    EXPECT_EQ(setAside(), Rows{"bad.txt"});
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("bad.txt"), std::string::npos);

    // A second one of the same name keeps the first; a file the database refuses goes the same way,
    // and none of its lines stay stored.
    putBytes("bad.txt", "\x85\x40\r\n");
    tick("2");
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON T_KANJYA WHEN NEW.KANJYAID = '4'"
            " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    put("half.txt", {"3,k,Three,,,M", "4,k,Four,,,M"});
    EXPECT_EQ(tick("2").setAside, 1);
    EXPECT_EQ(setAside(), (Rows{"bad.txt", "bad_1.txt", "half.txt"}));
    EXPECT_EQ(names(), Rows{"2:Good"});
}

TEST_F(PatientImportTest, ABusyDatabaseLeavesTheFileForLater)
{
    // The engine's own connection does not wait for the lock.
    qz::sql::Database mine(path, qz::sql::OpenMode::ReadWrite, 0);
    env.results = [&]() -> qz::sql::Database& { return mine; };
    import = std::make_unique<qz::patients::PatientImport>(env);
    put("kanja.txt", {"1,k,One,,,M"});
    put("more.txt", {"2,k,Two,,,M"});
    {
        qz::sql::Transaction holder(db);
        const auto r = tick("2");
        EXPECT_TRUE(r.waiting);
        EXPECT_EQ(r.imported, 0);
        EXPECT_TRUE(present("kanja.txt") && present("more.txt"));
        EXPECT_TRUE(setAside().empty());
    }
    EXPECT_EQ(once("2").imported, 2);
    EXPECT_EQ(names(), (Rows{"1:One", "2:Two"}));

    // A database that cannot be opened leaves the files too.
    env.results = []() -> qz::sql::Database& { throw std::runtime_error("no database"); };
    import = std::make_unique<qz::patients::PatientImport>(env);
    put("late.txt", {"3,k,Three,,,M"});
    EXPECT_TRUE(tick("2").waiting);
    EXPECT_TRUE(present("late.txt"));
}

TEST_F(PatientImportTest, AFileDroppedTwiceGivesItsRowsOnce)
{
    for (int drop = 0; drop < 2; ++drop) {
        put("kanja.txt", {"00123,ヤマダ,山田,19500102,,男", "00123,ヤマダ,山田,19500102,,男"});
        EXPECT_EQ(tick("2").imported, 1);
    }
    EXPECT_EQ(patients(), Rows{"123|山田|ヤマダ|1|19500102|<null>"});
}

TEST_F(PatientImportTest, TwoSetsOnOneFolderEachWaitForTheirOwnNextTick)
{
    put("a.csv", {"1,k,One,M,19500102"});
    for (int tick = 1; tick <= 2; ++tick) {
        const auto first = import->Read({"4", in, "", false, 1});
        const auto second = import->Read({"4", in, "", false, 2});
        EXPECT_EQ(first.imported, tick == 2 ? 1 : 0) << tick;
        EXPECT_EQ(second.imported, 0) << tick; // set 1 took it first
    }
    EXPECT_EQ(names(), Rows{"1:One"});
}

} // namespace
