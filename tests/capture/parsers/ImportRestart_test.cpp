// A folder import killed between handing an input's results over and removing the input: the
// restarted Ostrel removes the input and never hands its results over a second time.
#include "tests/capture/parsers/OstrelRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::WaitFor;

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
