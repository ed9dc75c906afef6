#include "base/foundation/ClaimedFiles.h"
#include "base/foundation/AtomicFile.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/UnfinishedFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace qz {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file held after its read goes once it stayed as it was read for the quiet time; what its
// writer did meanwhile (through the handle it kept, or by reopening the name) is read on its own
// and said, never lost: bytes added come back under the file's name alone, a file written over in
// place comes back whole, a new file under the name is the writer's rest.
TEST(HeldFiles, AHeldFileGoesOnceItStayedAsReadAndWhatCameAfterIsReadOnItsOwn)
{
    enum Case { Unchanged, Appended, WrittenOver, Reopened };
    struct Row {
        Case kind;
        std::string back;   // what lies under the file's name at the end ("" nothing)
        bool said;          // "読込後に追加された…" said
    };
    const Row rows[] = {
        {Unchanged, "", false},
        {Appended, "line 2\r\n", true},
        {WrittenOver, "LINE A\r\nLINE B\r\n", true},
        {Reopened, "line 2\r\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        test::TempDataDir dir;
        const fs::path folder = dir.root() / "in";
        fs::create_directories(folder);
        const fs::path file = folder / "a.txt";
        ASSERT_TRUE(WriteFileAtomic(file, "line 1\r\n"));
        const FileMark read = *FileMarkOf(file);
        std::vector<std::string> said;
        HeldFiles held({5, "reader-host", {}, [&](const std::string& m) { said.push_back(m); }});
        ASSERT_TRUE(held.Hold(file, read, 100, "tag"));
        EXPECT_FALSE(fs::exists(file)) << "not moved under its claimed name";
        EXPECT_EQ(held.Held(), std::vector<fs::path>{file});
        if (row.kind == Appended) ASSERT_TRUE(test::AppendByInode(folder, read.inode, "line 2\r\n"));
        if (row.kind == Reopened) std::ofstream(file, std::ios::binary | std::ios::app) << "line 2\r\n";
        if (row.kind == WrittenOver) {
            const fs::path claimed = ClaimedName(file, read.inode, "reader-host");
            const int fd = ::open(claimed.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, "LINE A\r\nLINE B\r\n", 16, 0), 16);
            ::close(fd);
        }
        std::vector<std::string> ended;
        for (std::int64_t now = 100; now <= 120; ++now)
            for (const std::string& tag : held.Look({folder}, now)) ended.push_back(tag);
        EXPECT_EQ(ended, std::vector<std::string>{"tag"}) << "the hold never ended";
        EXPECT_TRUE(held.Held().empty());
        std::string back;
        if (!row.back.empty()) {
            ASSERT_EQ(Names(folder), std::vector<std::string>{"a.txt"});
            ASSERT_TRUE(ReadFileBytes(file, back));
            EXPECT_EQ(back, row.back);
            EXPECT_TRUE(held.IsAddedPart(file)) << "its reader would take it for a whole file";
        } else {
            EXPECT_TRUE(fs::is_empty(folder));
        }
        const bool saidAdded = std::any_of(said.begin(), said.end(), [](const std::string& m) {
            return m.find("読込後に追加された") != std::string::npos && m.find("a.txt") != std::string::npos;
        });
        EXPECT_EQ(saidAdded, row.said);
    }
}

// A run ended while it held a file leaves it under its claimed name: the next run of the same
// owner puts it back under its name; another owner's claim stays where it is until it is plainly
// a gone reader's; no hold, no move.
TEST(HeldFiles, AKilledRunsHoldIsPutBackByItsOwnOwnerOnly)
{
    test::TempDataDir dir;
    const fs::path folder = dir.root() / "in";
    fs::create_directories(folder);
    ASSERT_TRUE(WriteFileAtomic(folder / "mine.txt", "m"));
    ASSERT_TRUE(WriteFileAtomic(folder / "theirs.txt", "t"));
    {
        HeldFiles killed({5, "me-host", {}, {}});
        ASSERT_TRUE(killed.Hold(folder / "mine.txt", *FileMarkOf(folder / "mine.txt"), 0));
        HeldFiles other({5, "other-host", {}, {}});
        ASSERT_TRUE(other.Hold(folder / "theirs.txt", *FileMarkOf(folder / "theirs.txt"), 0));
    }
    std::vector<std::string> said;
    HeldFiles next({5, "me-host", {}, [&](const std::string& m) { said.push_back(m); }});
    next.Look({folder}, 1);
    EXPECT_TRUE(fs::exists(folder / "mine.txt"));
    EXPECT_FALSE(next.IsAddedPart(folder / "mine.txt")) << "a whole file is no part";
    // Another reader's hold lasts seconds: one left for ten minutes is a gone reader's, taken back
    // and said, never left hidden.
    next.Look({folder}, 599);
    EXPECT_FALSE(fs::exists(folder / "theirs.txt"));
    EXPECT_EQ(ClaimOwnerOf(folder / Names(folder).front()), "other-host");
    EXPECT_TRUE(said.empty());
    next.Look({folder}, 601);
    EXPECT_TRUE(fs::exists(folder / "theirs.txt"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("取込中のまま残されたファイルを戻して取り込みます(other-host)"), std::string::npos) << said[0];

    HeldFiles off({0, "me-host", {}, {}});
    EXPECT_FALSE(off.Hold(folder / "mine.txt", *FileMarkOf(folder / "mine.txt"), 2));
    EXPECT_TRUE(fs::exists(folder / "mine.txt"));
}

} // namespace
} // namespace qz
