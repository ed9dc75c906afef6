#include "base/foundation/LogWriter.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace qz {
namespace {

std::chrono::system_clock::time_point LocalTime(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm {};
    tm.tm_year = y - 1900; tm.tm_mon = mo - 1; tm.tm_mday = d;
    tm.tm_hour = h; tm.tm_min = mi; tm.tm_sec = s; tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

std::string Read(const std::filesystem::path& p)
{
    std::string b;
    ReadFileBytes(p, b);
    return b;
}

} // namespace

TEST(LogWriter, WritesLinesInCp932)
{
    test::TempDataDir dir;
    auto now = LocalTime(2024, 5, 1, 9, 30, 15);
    LogWriter log(dir.root(), {}, [&] { return now; });
    ASSERT_TRUE(log.LogWrite("0", "プログラム開始 -- Form_Load"));
    ASSERT_TRUE(log.LogWrite("0", ""));
    EXPECT_EQ(Read(dir.root() / "QZ_Varnet.log"),
              ToCp932("0-2024-05-01 09:30:15 プログラム開始 -- Form_Load\r\n") + "0-2024-05-01 09:30:15 \r\n");
}

// Whatever a message holds, it is one line: a line end or a NUL in it is written out.
TEST(LogWriter, ALineEndInAMessageStartsNoLine)
{
    test::TempDataDir dir;
    auto now = LocalTime(2024, 5, 1, 9, 30, 15);
    LogWriter log(dir.root(), {}, [&] { return now; });
    ASSERT_TRUE(log.LogWrite("0", std::string("ID=1\r\n0-2024-05-01 09:30:15 forged\0\x7F\t", 37)));
    // A program's own empty line after its line stays.
    ASSERT_TRUE(log.LogWrite("0", "条件\r\n"));
    EXPECT_EQ(Read(dir.root() / "QZ_Varnet.log"),
              "0-2024-05-01 09:30:15 ID=1\\x0D\\x0A0-2024-05-01 09:30:15 forged\\x00\\x7F\t\r\n" +
                  ToCp932("0-2024-05-01 09:30:15 条件\r\n") + "\r\n");
}

TEST(LogWriter, RotatesAboveTheLimitWithoutLosingLines)
{
    test::TempDataDir dir;
    auto now = LocalTime(2024, 5, 1, 23, 0, 0);
    LogWriter log(dir.root(), {}, [&] { return now; });
    auto path = dir.root() / "QZ_Varnet.log";
    auto rotated = dir.root() / "QZ_Comm_ 2024-05-01.log";

    ASSERT_TRUE(WriteFileAtomic(path, std::string(1000000, 'a')));  // at the limit: appended
    ASSERT_TRUE(log.LogWrite("0", "x"));
    EXPECT_FALSE(std::filesystem::exists(rotated));
    EXPECT_EQ(std::filesystem::file_size(path), 1000000u + 25);

    ASSERT_TRUE(log.LogWrite("0", "new"));  // now above: moved aside first
    EXPECT_EQ(Read(path), "0-2024-05-01 23:00:00 new\r\n");
    EXPECT_EQ(std::filesystem::file_size(rotated), 1000025u);

    ASSERT_TRUE(WriteFileAtomic(path, std::string(1000001, 'b')));  // second rotation that day
    ASSERT_TRUE(log.LogWrite("0", "later"));
    EXPECT_EQ(Read(rotated), std::string(1000001, 'b'));
    EXPECT_EQ(Read(path), "0-2024-05-01 23:00:00 later\r\n");
}

TEST(LogWriter, KeepsTheOldLogWhenItCannotBeMovedAside)
{
    test::TempDataDir dir;
    auto now = LocalTime(2024, 5, 2, 8, 0, 0);
    LogWriter log(dir.root(), {}, [&] { return now; });
    auto path = dir.root() / "QZ_Varnet.log";
    // A folder in the way of the day's copy makes the move fail.
    std::filesystem::create_directories(dir.root() / "QZ_Comm_ 2024-05-02.log" / "x");
    ASSERT_TRUE(WriteFileAtomic(path, std::string(1000001, 'c')));
    ASSERT_TRUE(log.LogWrite("0", "kept"));
    std::string bytes = Read(path);
    EXPECT_EQ(bytes.size(), 1000001u + 28);
    EXPECT_EQ(bytes.substr(1000001), "0-2024-05-02 08:00:00 kept\r\n");

    LogWriter nowhere(dir.root() / "missing", {}, [&] { return now; });
    EXPECT_FALSE(nowhere.LogWrite("0", "lost"));
}

TEST(LogWriter, WritesAWholeLineOrNothingWhenTheDiskFills)
{
    test::TempDataDir dir;
    auto path = dir.root() / "QZ_Varnet.log";
    ASSERT_TRUE(WriteFileAtomic(path, "0-2024-05-02 08:00:00 first\r\n"));
    // A file size limit in a child cuts a write short exactly as a full disk does.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{60, RLIM_INFINITY};  // soft limit only: it can be lifted again
        ::setrlimit(RLIMIT_FSIZE, &lim);
        auto now = LocalTime(2024, 5, 2, 8, 0, 1);
        LogWriter log(dir.root(), {}, [&] { return now; });
        bool cut = log.LogWrite("0", "a line that does not fit in what is left");
        lim = {RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        bool next = log.LogWrite("0", "next");
        ::_exit(!cut && next ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(path), "0-2024-05-02 08:00:00 first\r\n0-2024-05-02 08:00:01 next\r\n");
}

// The size test and the move aside happen while the log file itself is locked: no other writer,
// whatever its thread or program, can take the lock meanwhile. (A lock of one writer alone let two
// writers find the log too large at once; the second moved the first one's fresh log over the
// day's copy, and the old log was gone.)
TEST(LogWriter, HoldsTheLogFilesLockWhileItRotates)
{
    test::TempDataDir dir;
    const auto path = dir.root() / "QZ_Varnet.log";
    ASSERT_TRUE(WriteFileAtomic(path, std::string(1000001, 'l')));
    int asked = 0, lockedOut = 0;
    LogWriter log(dir.root(), {}, [&] {
        ++asked;
        const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (other >= 0) {
            lockedOut += ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(other);
        }
        return LocalTime(2024, 5, 3, 9, 0, 0);
    });
    ASSERT_TRUE(log.LogWrite("0", "first"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lockedOut, 1);
    EXPECT_EQ(Read(dir.root() / "QZ_Comm_ 2024-05-03.log"), std::string(1000001, 'l'));
    EXPECT_EQ(Read(path), "0-2024-05-03 09:00:00 first\r\n");
}

// Two writers that log in the same instant on a log above the limit: one of them moves the log
// aside, and both lines start the new log. Neither the old lines nor a new one are lost, whether
// the writers are two threads of one program or two programs.
TEST(LogWriter, TwoWritersRotatingAtOnceLoseNoLine)
{
    test::TempDataDir dir;
    auto now = LocalTime(2024, 5, 3, 10, 0, 0);
    const auto path = dir.root() / "QZ_Varnet.log";
    const auto rotated = dir.root() / "QZ_Comm_ 2024-05-03.log";
    const LogFileFormat small{"QZ_Varnet.log", "QZ_Comm_ ", 1000};  // the race is the same at any limit
    const std::string old(1001, 'o');
    const std::string a = "0-2024-05-03 10:00:00 a\r\n", b = "0-2024-05-03 10:00:00 b\r\n";
    const auto check = [&](int round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(Read(rotated), old);
        const std::string fresh = Read(path);
        EXPECT_TRUE(fresh == a + b || fresh == b + a) << fresh;
    };
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(WriteFileAtomic(path, old));
        // Both threads spin until both are there, so that their size tests meet as often as can be.
        std::atomic<int> ready{0};
        const auto write = [&](const char* message) {
            LogWriter log(dir.root(), small, [&] { return now; });
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            EXPECT_TRUE(log.LogWrite("0", message));
        };
        std::thread first(write, "a"), second(write, "b");
        first.join();
        second.join();
        check(round);
    }
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(WriteFileAtomic(path, old));
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                ::close(go[1]);
                char c;
                const bool started = ::read(go[0], &c, 1) == 0;  // both start when the pipe closes
                LogWriter log(dir.root(), small, [&] { return now; });
                ::_exit(started && log.LogWrite("0", i == 0 ? "a" : "b") ? 0 : 1);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        check(round);
    }
}

} // namespace qz
