#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/SyncTogether.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

TEST(AtomicFile, WritesReplacesAndReportsFailure)
{
    test::TempDataDir dir;
    auto path = dir.root() / "a.txt";
    ASSERT_TRUE(WriteFileAtomic(path, "one"));
    ASSERT_TRUE(WriteFileAtomic(path, "two\r\n"));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, "two\r\n");
    // Only the target is left: no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 1);

    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir.root() / "missing" / "b.txt", "x", &error));
    EXPECT_FALSE(error.empty());

    // A folder or a missing file is no file to read.
    EXPECT_FALSE(ReadFileBytes(dir.root(), bytes));
    EXPECT_FALSE(ReadFileBytes(dir.root() / "missing.txt", bytes));
}

// An append adds to the file that is there (a reader holding it open sees the new bytes), makes
// a missing one whole, and never replaces a file that appeared meanwhile.
TEST(AtomicFile, AppendsInPlaceAndMakesOnlyAMissingFile)
{
    test::TempDataDir dir;
    const auto path = dir.root() / "a.txt";
    auto inode = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    auto bytes = [&] {
        std::string b;
        ReadFileBytes(path, b);
        return b;
    };
    ASSERT_TRUE(AppendToFile(path, "one\r\n"));
    const auto first = inode();
    ASSERT_TRUE(AppendToFile(path, "two\r\n"));
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(bytes(), "one\r\ntwo\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 1);

    // Only where the plan put it: another length adds nothing.
    AppendOptions at;
    at.at = 5;
    EXPECT_FALSE(AppendToFile(path, "three\r\n", nullptr, at));
    EXPECT_EQ(errno, ESTALE);
    at.at = 10;
    EXPECT_TRUE(AppendToFile(path, "three\r\n", nullptr, at));
    EXPECT_EQ(bytes(), "one\r\ntwo\r\nthree\r\n");

    // A file that appears while a missing one is being made is added to.
    const auto other = dir.root() / "b.txt";
    AppendSeam appear = [&](AppendStep step) {
        if (step == AppendStep::Missing) WriteFileAtomic(other, "theirs\r\n");
    };
    AppendOptions seam;
    seam.seam = &appear;
    ASSERT_TRUE(AppendToFile(other, "ours\r\n", nullptr, seam));
    std::string b;
    ReadFileBytes(other, b);
    EXPECT_EQ(b, "theirs\r\nours\r\n");

    // A folder of that name is no file to add to; a missing folder is reported.
    std::string error;
    std::filesystem::create_directory(dir.root() / "d");
    EXPECT_FALSE(AppendToFile(dir.root() / "d", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(AppendToFile(dir.root() / "missing" / "c.txt", "x"));
}

// A disk that fills in the middle of a write leaves every file as it was: an append cut short is
// cut back to the file's length before it (no half line for the next append to be joined to), a
// file made new or made over leaves nothing of itself under any name, and the failure is said.
// Once there is room again the next write is whole.
TEST(AtomicFile, AFullDiskLeavesEveryFileAsItWas)
{
    namespace fs = std::filesystem;
    const std::string more = "two,2026/12/16,5.2\r\nthree,2026/12/16,4.5\r\n";
    struct Case {
        const char* name;
        std::function<bool(const fs::path&, std::string*)> write;
        bool missing;  // the file is not there before the write
    } cases[] = {
        {"append in place", [&](const fs::path& f, std::string* e) { return AppendToFile(f, more, e); }, false},
        {"append at its planned place",
         [&](const fs::path& f, std::string* e) {
             AppendOptions at;
             at.at = 5;
             return AppendToFile(f, more, e, at);
         },
         false},
        {"append made durable with others",
         [&](const fs::path& f, std::string* e) {
             SyncTogether together;
             AppendOptions with;
             with.together = &together;
             return AppendToFile(f, more, e, with) && together.Sync(e);
         },
         false},
        {"append making the file", [&](const fs::path& f, std::string* e) { return AppendToFile(f, more, e); }, true},
        {"whole file over one", [&](const fs::path& f, std::string* e) { return WriteFileAtomic(f, more, e); }, false},
        {"whole file made new",
         [&](const fs::path& f, std::string* e) {
             return WriteFileAtomic(f, more, e, FileSync::Durable, OnExisting::Keep);
         },
         true},
    };
    for (const Case& c : cases) {
        // No room at all, a write cut short after a few bytes, inside the second line, one byte short.
        for (std::uintmax_t room : {std::uintmax_t(0), std::uintmax_t(3), std::uintmax_t(25), more.size() - 1}) {
            test::TempDataDir dir;
            const fs::path file = dir.root() / "WOLF.txt";
            if (!c.missing) ASSERT_TRUE(WriteFileAtomic(file, "one\r\n"));
            std::string error;
            {
                FullDiskForTests full(dir.root(), room);
                EXPECT_FALSE(c.write(file, &error)) << c.name << " " << room;
                EXPECT_EQ(errno, ENOSPC) << c.name << " " << room;
            }
            EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << c.name << " " << room << " " << error;
            std::string bytes;
            if (c.missing) {
                EXPECT_FALSE(fs::exists(file)) << c.name << " " << room;
            } else {
                ASSERT_TRUE(ReadFileBytes(file, bytes));
                EXPECT_EQ(bytes, "one\r\n") << c.name << " " << room;
            }
            // Nothing else in the folder: no temporary file stays.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.root()), {}), c.missing ? 0 : 1) << c.name << " " << room;

            error.clear();
            EXPECT_TRUE(c.write(file, &error)) << c.name << " " << room << " " << error;
            ASSERT_TRUE(ReadFileBytes(file, bytes));
            const bool replaces = std::string(c.name).rfind("whole", 0) == 0;
            EXPECT_EQ(bytes, (c.missing || replaces ? "" : "one\r\n") + more) << c.name << " " << room;
        }
    }
    // Files elsewhere are written as always.
    test::TempDataDir full, other;
    FullDiskForTests disk(full.root(), 0);
    EXPECT_TRUE(AppendToFile(other.root() / "a.txt", more));
    EXPECT_FALSE(AppendToFile(full.root() / "a.txt", more));
}

// Another program appends to the same file while this append runs out of room: the cut never takes
// that program's line with it. With nothing of this append written there is nothing to cut; with a
// part written before the other line, the other line stays whole.
TEST(AtomicFile, AnAppendCutShortNeverCutsWhatAnotherWriterAdded)
{
    namespace fs = std::filesystem;
    const std::string other = "other,2026/12/16,1.1\r\n";
    for (std::uintmax_t room : {std::uintmax_t(0), std::uintmax_t(3)}) {
        test::TempDataDir dir;
        const fs::path file = dir.root() / "WOLF.txt";
        ASSERT_TRUE(WriteFileAtomic(file, "one\r\n"));
        const auto otherWriter = [&] {
            const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
            ::close(fd);
        };
        {
            FullDiskForTests full(dir.root(), room, otherWriter);
            EXPECT_FALSE(AppendToFile(file, "two,2026/12/16,5.2\r\n")) << room;
        }
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(file, bytes));
        if (room == 0)
            EXPECT_EQ(bytes, "one\r\n" + other);
        else
            EXPECT_NE(bytes.find(other), std::string::npos) << bytes;
    }
}

// The program's writers of one file append under its lock: while an append runs out of room and
// cuts its part back, no other writer of the program can add a line (the lock is held), so the cut
// takes this append's bytes alone; the lock is let go with the return.
TEST(AtomicFile, AnAppendWritesAndCutsBackUnderTheFilesLock)
{
    namespace fs = std::filesystem;
    test::TempDataDir dir;
    const fs::path file = dir.root() / "WOLF.txt";
    ASSERT_TRUE(WriteFileAtomic(file, "one\r\n"));
    const auto locked = [&] {
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    };
    bool heldWhenFull = false;
    {
        FullDiskForTests full(dir.root(), 3, [&] { heldWhenFull = locked(); });
        EXPECT_FALSE(AppendToFile(file, "two,2026/12/16,5.2\r\n"));
    }
    EXPECT_TRUE(heldWhenFull);
    EXPECT_FALSE(locked());
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes, "one\r\n");
}

} // namespace qz
