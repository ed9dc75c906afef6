// A folder import killed between handing an input's results over and removing the input: the
// restarted Ostrel removes the input and never hands its results over a second time.
#include "tests/capture/parsers/OstrelRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::WaitFor;

bool Exists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

// Runs Ostrel with `args` until it stops itself by SIGKILL at `step`; false when it never got there.
bool RunUntilKilledAt(const std::vector<std::string>& args, const char* step)
{
    setenv("QZ_TEST_KILL_AT", step, 1);
    const pid_t pid = qz::test::StartOstrel(args);
    unsetenv("QZ_TEST_KILL_AT");
    if (pid == -1)
        return false;
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs Ostrel with `args` until `done` holds (false when it never does), then ends it.
bool RunUntil(const std::vector<std::string>& args, const std::function<bool()>& done)
{
    const pid_t pid = qz::test::StartOstrel(args);
    if (pid == -1)
        return false;
    const bool ok = WaitFor(done);
    int status = 0;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return ok;
}

// The spot-check exchange tree hands a data file over with its index: a kill after the results
// went over, or after the data file went to OK_DATA, neither hands the pair over twice nor leaves
// the index behind to be read alone.
TEST(ImportRestart, SpotCheckPairKilledAfterItsHandOverGoesOverOnceWithItsIndex)
{
    for (const char* step : {"handed-over", "input-gone"}) {
        SCOPED_TRACE(step);
        qz::test::TempDataDir dir;
        const fs::path data = dir.dataFolder(), in = data / "InData", out = data / "handover", work = data / "work";
        const fs::path pvitl = in / "PVITL";
        fs::create_directories(pvitl / "DATA");
        fs::create_directories(pvitl / "INDEX");
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" +
                                        work.string() + "\r\n[MC1]\r\nName=Monitor\r\nInData=" + in.string() +
                                        "\r\nInterval=1\r\n"));
        qz::WriteFileAtomic(pvitl / "DATA" / "s1.xml",
                            "<Data Type=\"Vitals\">\r\n<Patient ID=\"5\">\r\n<SpO2>\r\n<Value>97</Value>\r\n"
                            "</SpO2>\r\n</Patient>\r\n</Data>\r\n");
        qz::WriteFileAtomic(pvitl / "INDEX" / "s1.idx", "");
        const std::vector<std::string> args = {"2160", "0", "1", data.string(), "", "0", ""};

        ASSERT_TRUE(RunUntilKilledAt(args, step)) << "Ostrel did not reach the kill point";
        ASSERT_EQ(FilesIn(out).size(), 1u);
        ASSERT_TRUE(Exists(pvitl / "INDEX" / "s1.idx"));

        // Restarted: the pair is settled, and nothing more reaches the hand-over folder.
        EXPECT_TRUE(RunUntil(args, [&] { return Exists(pvitl / "INDEX" / "OK_INDEX" / "s1.idx"); }));
        EXPECT_TRUE(Exists(pvitl / "DATA" / "OK_DATA" / "s1.xml"));
        EXPECT_FALSE(Exists(pvitl / "DATA" / "s1.xml"));
        EXPECT_FALSE(Exists(pvitl / "INDEX" / "s1.idx"));
        EXPECT_EQ(FilesIn(out).size(), 1u);
        EXPECT_TRUE(FilesIn(work).empty());
    }
}

TEST(ImportRestart, KilledBetweenHandOverAndRemovalTheInputGoesOverOnce)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder(), in = data / "InData", out = data / "handover", work = data / "work";
    fs::create_directories(in);
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" + work.string() +
                                    "\r\n[MC1]\r\nName=Analyser\r\nInData=" + in.string() + "\r\nInterval=1\r\n"));
    qz::WriteFileAtomic(in / "RT1.csv", "ACE,2026/1/5,x,09:05,a,b,c,42\r\nl2\r\nl3\r\nl4\r\nCRP,1.5,mg/dL\r\n");
    const std::vector<std::string> args = {"1030", "0", "1", data.string(), "", "0", ""};
    const auto exists = [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(p, ec);
    };

    // The program stops itself by SIGKILL once the file is over, before the input is removed.
    setenv("QZ_TEST_KILL_AT", "handed-over", 1);
    pid_t pid = qz::test::StartOstrel(args);
    unsetenv("QZ_TEST_KILL_AT");
    ASSERT_NE(pid, -1);
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "Ostrel did not reach the kill point";
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(FilesIn(out).size(), 1u);
    ASSERT_TRUE(exists(in / "RT1.csv"));

    // Restarted: the input goes, and nothing more reaches the hand-over folder.
    pid = qz::test::StartOstrel(args);
    ASSERT_NE(pid, -1);
    EXPECT_TRUE(WaitFor([&] { return !exists(in / "RT1.csv"); }));
    EXPECT_EQ(FilesIn(out).size(), 1u);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(FilesIn(work).empty());
}

} // namespace
