// The whole road on one machine: QZ_Varnet started offscreen with one slot for a blood count
// analyser on a pseudo-terminal; it starts the capture program, the simulated instrument sends a
// result, and the result lands in the database while its file leaves the hand-over folder.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/ClaimedFiles.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/serialkit/SerialSim.h"
#include "tests/support/ReadText.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// The POSIX headers leave this variable to be declared by the program. Passing it to posix_spawn
// gives the child this process's environment, with the platform setting made just before.
extern char** environ;

namespace {

namespace fs = std::filesystem;

using qz::test::WaitFor;
const auto ReadText = qz::test::ReadCp932Text;

// Opens a connection of its own for each poll and turns every exception into 0, so a database or
// table that is not there yet reads as "nothing so far". A 0 therefore does not prove an empty
// table.
int Count(const fs::path& db, const std::string& sql)
{
    try {
        qz::sql::Database conn(db, qz::sql::OpenMode::ReadOnly);
        qz::sql::Statement st(conn, sql);
        return st.step() ? static_cast<int>(st.int64(0)) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

TEST(MainProgramEndToEnd, BloodCountResultFromThePseudoTerminalReachesTheDatabase)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\nsend <STX>D1U261215\\x20000000001234"
        "\\x20\\x20\\x20\\x20\\x20\\x20\\x20"
        "0065\\x200145001450" "0065\\x200145001450" "0065\\x200145001450" "0065\\x200145001450"
        "0065\\x200145001450" "0065\\x200145001450<ETX>\nclosed 60000\n");
    // The simulator must exist by now, because its device path becomes the slot's port, and the
    // file must be complete before the program is spawned and reads it.
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nMCCnt=1\r\nAppPath=" + data.string() +
                                    "\r\n[MC1]\r\nMcd=0530\r\nName=KX-21\r\nPort=" + sim.Device() +
                                    "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=0"
                                    "\r\nTimeOut=100\r\nConnect=0\r\nIDEntry=0\r\nOutSend=1\r\n"));

    std::vector<std::string> args = {(qz::test::BinDir() / "QZ_Varnet").string()};
    // The pointers lead into the strings of `args`, so that vector must stay unchanged until the
    // spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

    const fs::path captureLog = data / "OstrelAPP0530.log";
    // Sending waits for the capture log's line about reception, so the result does not go out
    // before the capture program listens.
    ASSERT_TRUE(WaitFor([&] { return ReadText(captureLog).find("受信開始(Wait) -- 0530") != std::string::npos; }))
        << ReadText(data / "QZ_Varnet.log");
    sim.Go();
    const fs::path db = data / "QZ_Varnet.hvm";
    // EXPECT, not ASSERT, from here on: a failed check must still reach the code below that ends
    // the child process.
    EXPECT_TRUE(WaitFor([&] { return Count(db, "SELECT COUNT(*) FROM T_KENSABODY") > 0; }))
        << ReadText(captureLog) << ReadText(data / "QZ_Varnet.log");
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM T_KENSAHEAD WHERE KENSAKIKICD = '0530' AND STATUS = '20'"), 1);
    EXPECT_TRUE(WaitFor([&] { return ReadText(data / "QZ_Varnet.log").find("データ更新 -- :") != std::string::npos; }));
    // Taken: nothing is left but the import's own hold of the file, which goes once it stayed as read.
    std::error_code ec;
    // With the error code form a folder that cannot be read ends the loop instead of throwing past
    // the clean-up.
    for (fs::directory_iterator it(data / "QZ_CommOut", ec), end; !ec && it != end; it.increment(ec))
        EXPECT_TRUE(qz::IsClaimedName(it->path().filename().string())) << it->path();

    kill(pid, SIGTERM);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs and its pid once it has ended. If the
    // bound passes, SIGKILL and a blocking wait follow, so no child is left behind.
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended);
    // Read only after the process is gone, since the last lines are written during its shutdown.
    const std::string log = ReadText(data / "QZ_Varnet.log");
    EXPECT_NE(log.find("プロセスID保存 :"), std::string::npos) << log;
    EXPECT_NE(log.find("QZ_Varnet終了のため終了 :"), std::string::npos) << log;
    EXPECT_NE(log.find("プログラム終了 -- :"), std::string::npos) << log;
}
