// The program end to end: started hidden on the offscreen platform, it receives from a
// pseudo-terminal, hands a result file over and ends cleanly on SIGTERM.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

using qz::test::WaitFor;

std::string ReadText(const fs::path& p)
{
    std::string bytes;
    qz::ReadFileBytes(p, bytes);
    return qz::FromCp932(bytes);
}

struct Pty {
    int master = -1, slave = -1;
    std::string name;
    Pty()
    {
        char buf[128];
        if (openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = buf;
    }
    ~Pty()
    {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
};

pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int WaitExit(pid_t pid)
{
    int status = 0;
    const bool exited = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(OstrelProgram, HiddenRunReceivesFromAPseudoTerminalAndEndsOnSigterm)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    Pty pty;
    ASSERT_FALSE(pty.name.empty());
    const fs::path out = data / "hand over", work = data / "work";
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" + work.string() +
                                    "\r\n[MC1]\r\nName=Analyser\r\nPort=" + pty.name +
                                    "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=0\r\n"));

    // The older single-argument form, with a data folder full of "/".
    const pid_t pid = Spawn({(qz::test::BinDir() / "Ostrel").string(), "/0490=0=1=" + data.string() + "===="});
    ASSERT_GT(pid, 0);
    const fs::path log = data / "OstrelAPP0490.log";
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("受信開始(Wait) -- 0490") != std::string::npos; }))
        << ReadText(log);

    const std::string record = "0490 sample record\x03";
    ASSERT_EQ(write(pty.master, record.data(), record.size()), static_cast<ssize_t>(record.size()));
    const bool handedOver = WaitFor([&] {
        std::error_code ec;
        return fs::exists(out, ec) && !fs::is_empty(out, ec);
    });
    EXPECT_TRUE(handedOver) << ReadText(log);

    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid), 0);
    const std::string text = ReadText(log);
    EXPECT_NE(text.find("受信完了(Edit) -- 0490"), std::string::npos) << text;
    EXPECT_NE(text.find("プログラム終了 -- 0490"), std::string::npos) << text;
}

TEST(OstrelProgram, IdEntryTwoEndsByItselfAfterOneReception)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    Pty pty;
    ASSERT_FALSE(pty.name.empty());
    const fs::path out = data / "out";
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        "[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" + (data / "wk").string() +
                            "\r\n[MC2]\r\nName=A\r\nIDEntry=2\r\nPort=" + pty.name +
                            "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=0\r\n");
    const pid_t pid =
        Spawn({(qz::test::BinDir() / "Ostrel").string(), "0490", "0", "2", data.string(), "1234", "0", "K1"});
    ASSERT_GT(pid, 0);
    const fs::path log = data / "OstrelAPP0490.log";
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("受信開始(Wait)") != std::string::npos; })) << ReadText(log);
    const std::string record = "one reception\x03";
    ASSERT_EQ(write(pty.master, record.data(), record.size()), static_cast<ssize_t>(record.size()));
    EXPECT_EQ(WaitExit(pid), 0);  // no signal: the program ends after its one reception
    std::error_code ec;
    EXPECT_FALSE(fs::is_empty(out, ec)) << ReadText(log);
    EXPECT_NE(ReadText(log).find("プログラム開始 -- 0490-1234-K1:"), std::string::npos);
}

TEST(OstrelProgram, StartFailuresEndAbnormally)
{
    struct Case {
        const char* code;
        const char* expected;
    };
    // An unsupported code; a slot whose port does not exist (ComWait off).
    const Case cases[] = {{"0855", "システムエラー：未対応機器 -- 0855--:"},
                          {"0490", "既に使用されているか存在しないポートです。別ポートを使用して下さい"}};
    for (const auto& c : cases) {
        qz::test::TempDataDir dir;
        const fs::path data = dir.dataFolder();
        fs::create_directories(data);
        qz::WriteFileAtomic(data / "QZ_Varnet.ini", "[MC1]\r\nPort=/dev/qz-no-such-port\r\nBaudRate=9600\r\n");
        const pid_t pid = Spawn({(qz::test::BinDir() / "Ostrel").string(), c.code, "0", "1", data.string(), "", "0", ""});
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid), 1) << c.code;
        const std::string text = ReadText(data / (std::string("OstrelAPP") + c.code + ".log"));
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("プログラム異常終了 -- ") + c.code), std::string::npos) << text;
    }
}

} // namespace
