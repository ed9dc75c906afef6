// The main program as a site runs it, against hard faults: killed with SIGKILL while it imports,
// started without a screen on a database it cannot open. Verdicts are on the stored rows and the
// log, never on timing; every wait is bounded.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/ReadText.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qz::test::WaitFor;
const auto ReadText = qz::test::ReadCp932Text;

long long Scalar(const fs::path& db, const std::string& sql)
{
    try {
        qz::sql::Database conn(db, qz::sql::OpenMode::ReadOnly);
        qz::sql::Statement st(conn, sql);
        return st.step() ? st.int64(0) : -1;
    } catch (const std::exception&) {
        return -1;  // not made yet, or busy for a moment
    }
}

struct MainProgram {
    pid_t pid = -1;
    explicit MainProgram(const fs::path& bin)
    {
        std::string path = (bin / "QZ_Varnet").string();
        char* argv[] = {path.data(), nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) pid = -1;
    }
    // The exit status once it ended by itself within the bound; nullopt when it did not.
    std::optional<int> Ended()
    {
        int status = 0;
        if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) return std::nullopt;
        pid = -1;
        return status;
    }
    // SIGTERM, as the session sends at logout or a service stop.
    void Terminate() { ::kill(pid, SIGTERM); }
    void Kill()
    {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~MainProgram() { Kill(); }
};

void WriteIni(const fs::path& data, const std::string& extra = "")
{
    fs::create_directories(data);
    ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                                    qz::ToCp932("[User]\r\nMCCnt=0\r\nAppPath=" + data.string() + "\r\n" + extra)));
}

} // namespace

TEST(CrashSafety, KilledWhileImportingStoresEveryFileExactlyOnce)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    WriteIni(data);
    const fs::path in = data / "QZ_CommOut";
    fs::create_directories(in);
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "1900-1-202612161015%08d~QZB.csv", i);
        const std::string pid = std::to_string(100000 + i);
        const std::string line = "20261216,101500,," + pid + ",1900,CBC,000001,";
        ASSERT_TRUE(qz::WriteFileAtomic(in / name, line + "WBC,WBC,5.2\r\n" + line + "RBC,RBC,4.5\r\n"));
    }
    const fs::path db = data / "QZ_Varnet.hvm";
    auto stored = [&] { return Scalar(db, "SELECT COUNT(*) FROM T_KENSAHEAD"); };
    auto left = [&] {
        std::error_code ec;
        return std::distance(fs::directory_iterator(in, ec), fs::directory_iterator());
    };

    // Kills at progress points drawn from a fixed seed, the first before anything is stored.
    std::mt19937 rng(21);
    long long at = 0;
    for (int round = 0; round < 5 && left() > 0; ++round) {
        MainProgram program(qz::test::BinDir());
        ASSERT_GT(program.pid, 0);
        if (round == 0) {
            ASSERT_TRUE(WaitFor([&] { return ReadText(data / "QZ_Varnet.log").find("プログラム開始") != std::string::npos; }));
        } else {
            at = std::min<long long>(kFiles, at + 1 + static_cast<long long>(rng() % (kFiles / 5)));
            ASSERT_TRUE(WaitFor([&] { return stored() >= at || left() == 0; })) << "round " << round;
        }
        program.Kill();
    }

    // A last run finishes the import.
    MainProgram last(qz::test::BinDir());
    ASSERT_GT(last.pid, 0);
    ASSERT_TRUE(WaitFor([&] { return left() == 0; }, std::chrono::seconds(120))) << left() << " files left";
    last.Kill();

    EXPECT_EQ(stored(), kFiles);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(DISTINCT KANJYAID) FROM T_KENSAHEAD"), kFiles);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM T_KENSABODY"), 2 * kFiles);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM (SELECT KEYNO FROM T_KENSABODY GROUP BY KEYNO HAVING COUNT(*) <> 2)"), 0);
    qz::sql::Database conn(db, qz::sql::OpenMode::ReadOnly);
    qz::sql::Statement check(conn, "PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), "ok");
    EXPECT_FALSE(fs::exists(data / "QZ_CommOutNG"));
}

// SIGTERM while a big file is being stored: the program ends cleanly, the half-written record is
// rolled back and the file stays; the next start stores it whole, once.
TEST(CrashSafety, EndedBySigtermWhileImportingABigFileStoresItWholeAtTheNextStart)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    WriteIni(data);
    const fs::path in = data / "QZ_CommOut";
    fs::create_directories(in);
    constexpr int kLines = 9997;  // the most items a record has places for, about 3 MB with their ranges
    const std::string range = "," + std::string(280, '9') + "," + std::string(280, '9');
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += "20261216,101500,,100001,1900,CBC,000001,I" + std::to_string(i) + ",項目,5.2" + range + "\r\n";
    const fs::path file = in / "1900-1-2026121610150000000001~QZB.csv";
    ASSERT_TRUE(qz::WriteFileAtomic(file, qz::ToCp932(text)));
    const fs::path db = data / "QZ_Varnet.hvm";
    auto walSize = [&] {
        std::error_code ec;
        const auto n = fs::file_size(data / "QZ_Varnet.hvm-wal", ec);
        return ec ? 0 : n;
    };

    {
        MainProgram program(qz::test::BinDir());
        ASSERT_GT(program.pid, 0);
        // The import is under way once its rows spill into the log file (or it is already done).
        ASSERT_TRUE(WaitFor([&] { return walSize() > (2u << 20) || !fs::exists(file); }));
        program.Terminate();
        const std::optional<int> status = program.Ended();
        ASSERT_TRUE(status.has_value()) << "the program did not end after SIGTERM";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        EXPECT_NE(ReadText(data / "QZ_Varnet.log").find("プログラム終了"), std::string::npos);
    }
    {
        MainProgram again(qz::test::BinDir());
        ASSERT_GT(again.pid, 0);
        ASSERT_TRUE(WaitFor([&] { return !fs::exists(file); }, std::chrono::seconds(120)));
        again.Terminate();
        ASSERT_TRUE(again.Ended().has_value());
    }
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM T_KENSAHEAD"), 1);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM T_KENSABODY"), kLines);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(DISTINCT KENSACD) FROM T_KENSABODY"), kLines);
    EXPECT_FALSE(fs::exists(data / "QZ_CommOutNG"));
}

// SIGTERM at the first start, where the start waits on its message box before the settings
// window: the program ends by itself, cleanly, instead of waiting for a click.
TEST(CrashSafety, EndedBySigtermWhileTheFirstStartWaitsOnItsMessage)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    MainProgram program(qz::test::BinDir());
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(data / "QZ_Varnet.ini"); }));
    program.Terminate();
    const std::optional<int> status = program.Ended();
    ASSERT_TRUE(status.has_value()) << "the program did not end after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// SIGTERM, as at a logout or a shutdown, ends the program as its window's close does: records
// marked deleted are purged when the site asks for it, and a due compaction runs.
TEST(CrashSafety, EndedBySigtermPurgesAndCompactsAsTheWindowsCloseDoes)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    WriteIni(data, "Close=1\r\n");
    // A result file taken by the timer shows that the start is over.
    const fs::path in = data / "QZ_CommOut";
    fs::create_directories(in);
    ASSERT_TRUE(qz::WriteFileAtomic(in / "1900-1-2026121610150000000001~QZB.csv",
                                    "20261216,101500,,7,1900,CBC,000001,WBC,WBC,5.2\r\n"));
    MainProgram program(qz::test::BinDir());
    ASSERT_GT(program.pid, 0);
    const fs::path db = data / "QZ_Varnet.hvm";
    ASSERT_TRUE(WaitFor([&] { return Scalar(db, "SELECT COUNT(*) FROM T_KENSAHEAD WHERE KANJYAID = '7'") == 1; }));
    {
        qz::sql::Database conn(db);
        conn.exec("INSERT INTO T_KENSAHEAD (KEYNO, STATUS, DELETEFLG) VALUES ('00000100', '98', '1');"
                  "DELETE FROM T_HOSPITAL WHERE HCD = 10;"
                  "INSERT INTO T_HOSPITAL (HCD, KENSACD) VALUES (10, '20200101')");
    }
    program.Terminate();
    const std::optional<int> status = program.Ended();
    ASSERT_TRUE(status.has_value()) << "the program did not end after SIGTERM";
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM T_KENSAHEAD WHERE DELETEFLG = '1'"), 0) << ReadText(data / "QZ_Varnet.log");
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM T_KENSAHEAD"), 1);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM T_HOSPITAL WHERE HCD = 10 AND KENSACD = '20200101'"), 0);
    EXPECT_NE(ReadText(data / "QZ_Varnet.log").find("プログラム終了 -- :"), std::string::npos);
}

TEST(CrashSafety, AStartWithoutAScreenLogsAnUnopenableDatabaseAndEndsWithFailure)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    WriteIni(data);
    ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_Varnet.hvm", std::string(8192, 'x')));
    MainProgram program(qz::test::BinDir());
    ASSERT_GT(program.pid, 0);
    std::optional<int> status = program.Ended();
    ASSERT_TRUE(status.has_value()) << "the program waited instead of ending";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const std::string log = ReadText(data / "QZ_Varnet.log");
    const size_t at = log.find("データベースの取得に失敗しました -- ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("not a database", at), std::string::npos) << log;
}

// The built program, sending a stored record automatically to three output files, killed inside
// each target in turn, once its lines are in the file and before the target is marked as
// delivered; the next start sends what was left: each file holds the record once, as a start that
// was never killed gives it. (Every other step of a send, for every writer, is the restart test's.)
TEST(CrashSafety, KilledInsideEachTargetOfAnAutomaticSendEachHoldsTheRecordOnce)
{
    const std::vector<std::string> targets = {"WOLF", "DSKARTE", "TOSHIBA"};
    struct Run {
        qz::test::TempDataDir dir;
        fs::path data = dir.dataFolder();
        fs::path db = data / "QZ_Varnet.hvm";
    };
    auto prepare = [&](Run& run) {
        std::string ini = "[MC1]\r\nMcd=1900\r\nOutSend=0\r\n";
        for (const std::string& t : targets) {
            fs::create_directories(run.data / t);
            ini += "[" + t + "]\r\nOutput=1\r\nPath=" + (run.data / t).string() + "\r\nFile=" + t + ".txt\r\n";
        }
        WriteIni(run.data, ini);
        fs::create_directories(run.data / "QZ_CommOut");
        ASSERT_TRUE(qz::WriteFileAtomic(run.data / "QZ_CommOut" / "1900-1-2026121610150000000001~QZB.csv",
                                        "20261216,101500,,800001,1900,CBC,000001,WBC,WBC,5.2\r\n"
                                        "20261216,101500,,800001,1900,CBC,000001,RBC,RBC,4.5\r\n"));
    };
    // How often each target's file names the patient.
    auto held = [&](const Run& run) {
        std::vector<std::size_t> counts;
        for (const std::string& t : targets) {
            std::string bytes;
            qz::ReadFileBytes(run.data / t / (t + ".txt"), bytes);
            std::size_t n = 0;
            for (std::size_t at = bytes.find("800001"); at != std::string::npos; at = bytes.find("800001", at + 1)) ++n;
            counts.push_back(n);
        }
        return counts;
    };
    auto sentAndDone = [](const Run& run) {
        return Scalar(run.db, "SELECT COUNT(*) FROM T_KENSAHEAD WHERE STATUS = '30'") == 1 &&
               Scalar(run.db, "SELECT COUNT(*) FROM T_SENDPENDING") == 0;
    };

    Run whole;
    prepare(whole);
    {
        MainProgram program(qz::test::BinDir());
        ASSERT_GT(program.pid, 0);
        ASSERT_TRUE(WaitFor([&] { return sentAndDone(whole); })) << ReadText(whole.data / "QZ_Varnet.log");
    }
    const std::vector<std::size_t> expected = held(whole);
    for (std::size_t n : expected) ASSERT_GT(n, 0u);

    {
        for (int nth = 1; nth <= 3; ++nth) {
            const std::string at = "send-made:" + std::to_string(nth);
            Run run;
            prepare(run);
            setenv("QZ_TEST_KILL_AT", at.c_str(), 1);
            MainProgram killed(qz::test::BinDir());
            unsetenv("QZ_TEST_KILL_AT");
            ASSERT_GT(killed.pid, 0);
            const std::optional<int> status = killed.Ended();
            ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << at;
            MainProgram restarted(qz::test::BinDir());
            ASSERT_GT(restarted.pid, 0);
            ASSERT_TRUE(WaitFor([&] { return sentAndDone(run); })) << at << ReadText(run.data / "QZ_Varnet.log");
            restarted.Kill();
            EXPECT_EQ(held(run), expected) << at;
        }
    }
}

// The disk of a fixed-name output file (WOLF.txt, on a small file system of its own) fills in the
// middle of the program's automatic send, 44 bytes short of the file's page: the record is stored
// as failed, the file keeps what it held, and the other target (on another disk) has the record.
// Once there is room again the next record's lines stand whole after the earlier ones.
TEST(CrashSafety, AnOutputFileOnADiskThatFillsStaysWholeForTheNextSend)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    const fs::path small = data / "small";
    const qz::test::SmallDisk disk(small);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const fs::path wolf = small / "WOLF", toshiba = data / "TOSHIBA";
    fs::create_directories(wolf);
    fs::create_directories(toshiba);
    WriteIni(data, "[MC1]\r\nMcd=1900\r\nOutSend=0\r\n[WOLF]\r\nOutput=1\r\nPath=" + wolf.string() +
                       "\r\nFile=WOLF.txt\r\n[TOSHIBA]\r\nOutput=1\r\nPath=" + toshiba.string() +
                       "\r\nFile=TOSHIBA.txt\r\n");
    const std::string earlier = std::string(4050, 'E') + "\r\n";
    ASSERT_TRUE(qz::WriteFileAtomic(wolf / "WOLF.txt", earlier));
    disk.Fill();
    const fs::path db = data / "QZ_Varnet.hvm";
    auto handOver = [&](const char* name, const std::string& id) {
        fs::create_directories(data / "QZ_CommOut");
        ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_CommOut" / name,
                                        "20261216,101500,," + id + ",1900,CBC,000001,WBC,WBC,5.2\r\n"
                                        "20261216,101500,," + id + ",1900,CBC,000001,RBC,RBC,4.5\r\n"));
    };
    auto status = [&](const std::string& id) {
        return Scalar(db, "SELECT STATUS FROM T_KENSAHEAD WHERE KANJYAID = '" + id + "'");
    };
    auto sentOrFailed = [&](const std::string& id) { return status(id) == 30 || status(id) == 35; };

    MainProgram program(qz::test::BinDir());
    ASSERT_GT(program.pid, 0);
    handOver("1900-1-2026121610150000000001~QZB.csv", "800001");
    ASSERT_TRUE(WaitFor([&] { return sentOrFailed("800001"); })) << ReadText(data / "QZ_Varnet.log");
    EXPECT_EQ(status("800001"), 35);
    EXPECT_NE(ReadText(data / "QZ_Varnet.log").find("ファイルを書込めません WOLF.txt"), std::string::npos)
        << ReadText(data / "QZ_Varnet.log");
    std::string bytes;
    ASSERT_TRUE(qz::ReadFileBytes(wolf / "WOLF.txt", bytes));
    EXPECT_EQ(bytes, earlier);
    ASSERT_TRUE(qz::ReadFileBytes(toshiba / "TOSHIBA.txt", bytes));
    EXPECT_NE(bytes.find("800001"), std::string::npos);

    disk.Free();
    handOver("1900-1-2026121610160000000002~QZB.csv", "800002");
    ASSERT_TRUE(WaitFor([&] { return sentOrFailed("800002"); })) << ReadText(data / "QZ_Varnet.log");
    EXPECT_EQ(status("800002"), 30);
    program.Kill();
    ASSERT_TRUE(qz::ReadFileBytes(wolf / "WOLF.txt", bytes));
    ASSERT_EQ(bytes.rfind(earlier, 0), 0u);
    // Only the second record's lines, each whole, after the earlier ones.
    const std::string added = bytes.substr(earlier.size());
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(added.find("800001"), std::string::npos) << added;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < added.size(); ++lines) {
        const std::size_t end = added.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << added;
        EXPECT_NE(added.substr(at, end - at).find(",800002,"), std::string::npos) << added;
        at = end + 2;
    }
    EXPECT_GT(lines, 0u);
}
