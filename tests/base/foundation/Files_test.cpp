#include "base/foundation/Files.h"
#include "base/foundation/ReadyFiles.h"
#include "base/foundation/AtomicFile.h"
#include "tests/support/TempDataDir.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qz {
namespace fs = std::filesystem;

namespace {
void Touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(WriteFileAtomic(p, "x"));
}

std::chrono::system_clock::time_point LocalDay(int y, int m, int d)
{
    std::tm tm {};
    tm.tm_year = y - 1900; tm.tm_mon = m - 1; tm.tm_mday = d; tm.tm_hour = 12; tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}
} // namespace

TEST(Files, LikePatterns)
{
    struct L { const char* text; const char* pattern; bool match; };
    const L cases[] = {
        {"a.csv", "*.csv", true}, {"a.csv.bak", "*.csv", false}, {"abc", "a?c", true}, {"ac", "a?c", false},
        {"a1", "a#", true}, {"ab", "a#", false}, {"b", "[a-c]", true}, {"d", "[a-c]", false},
        {"d", "[!a-c]", true}, {"-", "[a-]", true}, {"?", "[?]", true}, {"x", "[?]", false},
        {"検査1.txt", "検査#.txt", true}, {"", "*", true}, {"", "?", false}, {"[", "[", true},
        {"irai001.dat", "irai*.dat", true}, {"x.txt", "*.TXT", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Like(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

TEST(Files, ChecksSearchesAndDeletes)
{
    test::TempDataDir dir;
    fs::path f = dir.root();
    Touch(f / "in" / "A.TXT");
    Touch(f / "in" / "xuke.csv");
    Touch(f / "in" / ".hidden.csv");
    fs::create_directories(f / "in" / "folder.csv");
    EXPECT_EQ(FileCheck(9, f / "in"), 1);
    EXPECT_EQ(FileCheck(2, f / "in"), 1);
    EXPECT_EQ(FileCheck(3, f / "in"), 0);
    EXPECT_EQ(FileCheck(1, f / "in"), 1);  // xuke.csv (not the hidden file or the folder)
    EXPECT_EQ(FileCheck(4, f / "in"), 0);
    EXPECT_EQ(FileCheck(1, f / "missing"), 0);
    Touch(f / "in" / "ruke.txt");
    EXPECT_EQ(FileCheck(3, f / "in"), 1);

    Touch(f / "tree" / "b.csv");
    Touch(f / "tree" / "sub" / "deep" / "a.csv");
    Touch(f / "tree" / "sub" / "c.txt");
    auto found = FileSearch(f / "tree", "*.CSV");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (std::vector<fs::path>{f / "tree" / "b.csv", f / "tree" / "sub" / "deep" / "a.csv"}));
    fs::create_directories(f / "empty" / "x");
    EXPECT_EQ(FileSearch(f / "empty", "*"), std::vector<fs::path>{});
    EXPECT_EQ(FileSearch(f / "missing", "*"), std::nullopt);

    Touch(f / "xml" / "a.xml");
    Touch(f / "xml" / "b.XML");
    Touch(f / "xml" / "c.txt");
    EXPECT_EQ(FileDeleteExt(f / "xml", "xml"), 0);
    EXPECT_FALSE(fs::exists(f / "xml" / "a.xml"));
    EXPECT_FALSE(fs::exists(f / "xml" / "b.XML"));
    EXPECT_TRUE(fs::exists(f / "xml" / "c.txt"));
    EXPECT_EQ(FileDeleteExt(f / "missing", "xml"), 1);
}

// Errors go to the caller: a folder below that cannot be read fails the whole search, and a
// matching file that cannot be deleted fails FileDeleteExt. Checked in a child process without
// root's rights (root reads and deletes everything).
TEST(Files, SearchAndDeleteExtPassTheirErrorsOn)
{
    test::TempDataDir dir;
    const fs::path f = dir.root() / "errors";
    Touch(f / "tree" / "a.csv");
    Touch(f / "tree" / "shut" / "b.csv");
    Touch(f / "xml" / "a.xml");
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    for (const fs::path& p : {dir.root(), f, f / "tree"}) fs::permissions(p, open);
    fs::permissions(f / "tree" / "shut", fs::perms::none);
    fs::permissions(f / "xml", open & ~fs::perms::owner_write);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(4);
        const bool searchFailed = !FileSearch(f / "tree", "*.csv");
        const bool deleteFailed = FileDeleteExt(f / "xml", "xml") == 2;
        _exit((searchFailed ? 0 : 1) | (deleteFailed ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(f / "tree" / "shut", fs::perms::owner_all);
    fs::permissions(f / "xml", fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "a search that could not read a folder passed for complete";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "a failed deletion was not reported";
    EXPECT_NE(WEXITSTATUS(status), 4);
    EXPECT_TRUE(fs::exists(f / "xml" / "a.xml"));
}

TEST(Files, LockCheckSeesAnotherProcessHoldingTheFile)
{
    test::TempDataDir dir;
    fs::path p = dir.root() / "busy.txt";
    Touch(p);
    EXPECT_EQ(FileLockCheck(p), 0);
    EXPECT_EQ(FileLockCheck(dir.root() / "missing.txt"), 0);

    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = ::open(p.c_str(), O_WRONLY | O_APPEND);
        char c = fd >= 0 ? '1' : '0';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        if (read(release[0], &c, 1) < 0) _exit(2);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    EXPECT_EQ(FileLockCheck(p), 1);
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(FileLockCheck(p), 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// One reader's hold of a file: a second holder is kept off while it lasts, a holder that crashed
// keeps no one off, and a file removed or replaced under its name is not held for its old self.
TEST(Files, AClaimKeepsOtherReadersOffUntilItsHolderEnds)
{
    test::TempDataDir dir;
    const fs::path p = dir.root() / "in.csv";
    Touch(p);
    {
        FileClaim first, second;
        ASSERT_EQ(first.Take(p), FileClaim::Claimed);
        EXPECT_EQ(second.Take(p), FileClaim::Held);
        std::string bytes;
        ASSERT_TRUE(first.Read(bytes));
        EXPECT_EQ(bytes, "x");
        EXPECT_TRUE(first.StillNamed());
        ASSERT_TRUE(WriteFileAtomic(p, "another")); // renamed over the name
        EXPECT_FALSE(first.StillNamed());
        EXPECT_EQ(second.Take(p), FileClaim::Claimed) << "the new file is nobody's yet";
    }
    EXPECT_EQ(FileClaim().Take(dir.root() / "missing.csv"), FileClaim::Gone);

    // A holder that ends without letting go (killed): its hold ends with it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileClaim held;
        const char c = held.Take(p) == FileClaim::Claimed ? '1' : '0';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    EXPECT_EQ(FileClaim().Take(p), FileClaim::Held);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(FileClaim().Take(p), FileClaim::Claimed);
    for (int fd : {ready[0], ready[1]}) close(fd);
}

// A claim by name holds where the share's lock fails or does nothing: the reader whose rename finds
// the file has it, the other finds nothing; a claim not taken goes back under its name, unless it
// is pinned (a note names it where it lies).
TEST(Files, AClaimByNameHoldsWhereTheLockFailsOrDoesNothing)
{
    test::TempDataDir dir;
    const fs::path p = dir.root() / "in.csv";
    const fs::path mineA = dir.root() / ".in.csv.A", mineB = dir.root() / ".in.csv.B";
    const struct {
        const char* what;
        FileLock lock;
        int lockError;
    } cases[] = {
        {"lock fails", [](int) { return ENOLCK; }, ENOLCK},
        {"lock does nothing", [](int) { return 0; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Touch(p);
        {
            FileClaim a(c.lock), b(c.lock);
            ASSERT_EQ(a.Take(p, mineA), FileClaim::Claimed);
            EXPECT_EQ(a.LockError(), c.lockError);
            EXPECT_EQ(a.Path(), mineA);
            EXPECT_FALSE(fs::exists(p));
            EXPECT_EQ(b.Take(p, mineB), FileClaim::Gone) << "the other reader moved it first";
            std::string bytes;
            ASSERT_TRUE(a.Read(bytes));
            EXPECT_EQ(bytes, "x");
            EXPECT_TRUE(a.StillNamed());
        }
        EXPECT_TRUE(fs::exists(p)) << "not taken: back under its name";
        EXPECT_FALSE(fs::exists(mineA));
        {
            FileClaim a(c.lock);
            ASSERT_EQ(a.Take(p, mineA), FileClaim::Claimed);
            a.Pin();
        }
        EXPECT_FALSE(fs::exists(p));
        EXPECT_TRUE(fs::exists(mineA)) << "pinned: it stays where its note finds it";
        fs::remove(mineA);
    }
    // A name taken again meanwhile keeps the claimed file where it is, for a later put-back.
    Touch(p);
    {
        FileClaim a([](int) { return ENOLCK; });
        ASSERT_EQ(a.Take(p, mineA), FileClaim::Claimed);
        ASSERT_TRUE(WriteFileAtomic(p, "newer"));
    }
    std::string there;
    ASSERT_TRUE(ReadFileBytes(p, there));
    EXPECT_EQ(there, "newer");
    EXPECT_TRUE(fs::exists(mineA));
}

TEST(Files, ArchiveCopiesGoToTheirMonthFolder)
{
    test::TempDataDir dir;
    auto now = LocalDay(2024, 5, 31);
    ArchiveCopier copier(dir.root(), [&] { return now; });
    fs::path src = dir.root() / "sent.csv";
    Touch(src);
    std::string n1 = copier.NextNumber(), n2 = copier.NextNumber();
    EXPECT_EQ(n1, "00000001");
    EXPECT_EQ(copier.SendFileLogCopy(src, 2360, "A20240531120000", n1, "txt"), 0);
    EXPECT_EQ(copier.SendFileLogCopy(src, 2360, "A20240531120000", n2, "txt"), 0);
    EXPECT_TRUE(fs::exists(dir.root() / "Sout" / "202405" / "2360-A20240531120000_00000001.txt"));
    EXPECT_TRUE(fs::exists(dir.root() / "Sout" / "202405" / "2360-A20240531120000_00000002.txt"));
    now = LocalDay(2024, 6, 1);
    EXPECT_EQ(copier.CopyPath("OLog", 0, "20240601120000", copier.NextNumber(), "dat"),
              dir.root() / "OLog" / "202406" / "0000-20240601120000_00000003.dat");
    EXPECT_EQ(copier.SendFileLogCopy(dir.root() / "missing", 1, "a", "b", "txt"), 0);
    EXPECT_FALSE(fs::exists(dir.root() / "Sout" / "202406" / "0001-a_b.txt"));
}

TEST(Files, ReadyFilesWaitUntilUnchanged)
{
    test::TempDataDir dir;
    const fs::path a = dir.root() / "a.txt", b = dir.root() / "b.txt";
    Touch(a);
    ReadyFiles steady;
    using P = std::vector<fs::path>;
    EXPECT_EQ(steady.Ready({a}, 0), P{});            // first sight
    ASSERT_TRUE(WriteFileAtomic(a, "xy"));          // still growing
    EXPECT_EQ(steady.Ready({a}, 0), P{});
    EXPECT_EQ(steady.Ready({a}, 0), P{a});            // unchanged since the last look
    ASSERT_EQ(steady.Seen(a)->size, 2u);

    // Taken but still there: not handed out again until it changes.
    steady.Taken(a);
    EXPECT_EQ(steady.Ready({a}, 0), P{});
    ASSERT_TRUE(WriteFileAtomic(a, "xyz"));
    EXPECT_EQ(steady.Ready({a}, 0), P{});
    EXPECT_EQ(steady.Ready({a}, 0), P{a});

    // A file no longer listed is forgotten; a missing file is never steady.
    Touch(b);
    EXPECT_EQ(steady.Ready({b}, 0), P{});
    EXPECT_FALSE(steady.Seen(a));
    EXPECT_EQ(steady.Ready({b, dir.root() / "gone.txt"}, 0), P{b});
}

// A name taken between the look for a free name and the move (here a link to nowhere, which a look
// does not see, as it would not see another process's file made that moment) is never replaced: the
// move takes the next free name. Across file systems the same.
TEST(Files, MovesToAFreeNameNeverReplacingOneTakenMeanwhile)
{
    test::TempDataDir dir;
    const struct {
        fs::path aside;
    } cases[] = {{dir.root() / "aside"}, {test::OtherFileSystemFolder()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aside.string());
        if (c.aside.empty())
            GTEST_SKIP() << "no second file system here";
        const fs::path aside = c.aside / ("q" + std::to_string(::getpid()));
        fs::create_directories(aside);
        fs::create_symlink(aside / "nowhere", aside / "lab.csv");
        Touch(aside / "lab_1.csv");
        ASSERT_TRUE(WriteFileAtomic(dir.root() / "lab.csv", "mine"));
        fs::path target;
        EXPECT_FALSE(MoveToFreeName(dir.root() / "lab.csv", aside, target));
        EXPECT_EQ(target, aside / "lab_2.csv");
        EXPECT_TRUE(fs::is_symlink(aside / "lab.csv"));
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(target, bytes));
        EXPECT_EQ(bytes, "mine");
        EXPECT_FALSE(fs::exists(dir.root() / "lab.csv"));
        fs::remove_all(aside);
    }
}

TEST(Files, MovesAsideUnderAFreeName)
{
    test::TempDataDir dir;
    const fs::path aside = dir.root() / "aside";
    fs::create_directories(aside);
    Touch(aside / "x.csv");
    EXPECT_EQ(FreeNameIn(aside, "x.csv"), aside / "x_1.csv");
    Touch(dir.root() / "x.csv");
    EXPECT_FALSE(MoveFileTo(dir.root() / "x.csv", FreeNameIn(aside, "x.csv")));
    EXPECT_TRUE(fs::exists(aside / "x_1.csv"));
    EXPECT_FALSE(fs::exists(dir.root() / "x.csv"));
    EXPECT_TRUE(UnsafeImportFolder("", ""));
    EXPECT_TRUE(UnsafeImportFolder("/", ""));
    EXPECT_TRUE(UnsafeImportFolder(dir.root(), dir.root() / "data"));
    EXPECT_FALSE(UnsafeImportFolder(dir.root() / "in", dir.root() / "data"));
}

TEST(Files, MovesAcrossFileSystemsByCopyThenRemove)
{
    test::TempDataDir dir;
    const fs::path other = test::OtherFileSystemFolder();
    struct stat shm{}, tmp{};
    if (other.empty() || ::stat(other.c_str(), &shm) != 0 || ::stat(dir.root().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system here";
    const fs::path from = other / ("qz-move-" + std::to_string(::getpid()) + ".csv");
    const fs::path to = dir.root() / "uke.csv";
    ASSERT_TRUE(WriteFileAtomic(from, "1,2,3\r\n"));
    EXPECT_FALSE(MoveFileTo(from, to));
    EXPECT_FALSE(fs::exists(from));
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(to, bytes));
    EXPECT_EQ(bytes, "1,2,3\r\n");
    // A taken name or a missing source moves nothing and keeps what is there.
    ASSERT_TRUE(WriteFileAtomic(from, "new"));
    EXPECT_TRUE(MoveFileTo(from, to));
    EXPECT_TRUE(fs::exists(from));
    fs::remove(from);
    EXPECT_TRUE(MoveFileTo(from, dir.root() / "other.csv"));
    EXPECT_TRUE(ReadFileBytes(to, bytes));
    EXPECT_EQ(bytes, "1,2,3\r\n");
}

TEST(Files, AMoveToAFreeNameNeverReplacesAFileThatTookTheName)
{
    // Two processes may pick one numbered name: the second move leaves the first file as it is.
    test::TempDataDir dir;
    const fs::path first = dir.root() / "a.pdf", second = dir.root() / "b.pdf", to = dir.root() / "1020-1~QZB.pdf";
    ASSERT_TRUE(WriteFileAtomic(first, "first"));
    ASSERT_TRUE(WriteFileAtomic(second, "second"));
    EXPECT_FALSE(MoveFileToFreeName(first, to));
    EXPECT_EQ(MoveFileToFreeName(second, to), std::errc::file_exists);
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(to, bytes));
    EXPECT_EQ(bytes, "first");
    EXPECT_TRUE(fs::exists(second));
}

} // namespace qz
