// The program end to end: started hidden on the offscreen platform, it receives from a
// pseudo-terminal, hands a result file over and ends cleanly on SIGTERM.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture/serialkit/SerialSim.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Ostrel on slot 1 of code 0490 (records up to ETX) on a pseudo-terminal, started and listening.
struct Running0490 {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder(), out = data / "out", log = data / "OstrelAPP0490.log";
    Pty pty;
    pid_t pid = -1;
    // `left`: what a killed run left in the work folder.
    explicit Running0490(const std::vector<std::pair<std::string, std::string>>& left = {})
    {
        fs::create_directories(data / "work");
        for (const auto& [name, bytes] : left) qz::WriteFileAtomic(data / "work" / name, bytes);
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" +
                                        (data / "work").string() + "\r\n[MC1]\r\nName=Analyser\r\nPort=" + pty.name +
                                        "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=0\r\n"));
        pid = Spawn({(qz::test::BinDir() / "Ostrel").string(), "0490", "0", "1", data.string(), "", "0", "K1"});
    }
    bool Listening() const
    {
        return pid > 0 && WaitFor([&] { return ReadText(log).find("受信開始(Wait) -- 0490") != std::string::npos; });
    }
};

TEST(OstrelProgram, StartTakesUpWhatAKillLeftAndSigtermEndsItWhileAFloodComesIn)
{
    // At start it takes up what a killed run left: the whole result file is handed over, the one
    // cut short set aside. Then the instrument never stops sending: every record is a reception
    // with its parse, hand-over and log lines. SIGTERM still ends the program cleanly (waited for
    // with a generous bound).
    const std::string line = "20261215,140533,0,123,0490,XN-350,000001,0490010,WBC,,,,,6.4,,HVM,,,\r\n";
    Running0490 r({{"0490-1-2026121514053300001~QZB.csv", line}, {"0490-1-2026121514053300002~QZB.csv", "2026121"}});
    ASSERT_TRUE(r.Listening()) << ReadText(r.log);
    const auto files = qz::capture::test::CaptureFixture::Files;
    ASSERT_TRUE(WaitFor([&] { return files(r.out).size() == 1 && files(r.data / "Quarantine" / "0490_1").size() == 1; }));
    EXPECT_EQ(ReadText(files(r.out)[0]), line);
    const int fd = r.pty.master;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        std::string burst;
        for (int i = 0; i < 64; ++i) burst += "0490 sample record\x03";
        while (!stop) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 100) > 0 && write(fd, burst.data(), burst.size()) < 0) continue;
        }
    });
    const bool busy = WaitFor([&] { return files(r.out).size() >= 20; });
    EXPECT_TRUE(busy) << ReadText(r.log);
    kill(r.pid, SIGTERM);
    const int exitCode = WaitExit(r.pid);
    stop = true;
    flood.join();
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(ReadText(r.log).find("プログラム終了 -- 0490"), std::string::npos);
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
        const char* display;  // "1": the window is shown, and the fatal end still ends the program
        const char* expected;
    };
    // An unsupported code; a slot whose port does not exist (ComWait off).
    const Case cases[] = {{"0855", "0", "システムエラー：未対応機器 -- 0855--:"},
                          {"0490", "0", "既に使用されているか存在しないポートです。別ポートを使用して下さい"},
                          {"0855", "1", "システムエラー：未対応機器 -- 0855--:"},
                          {"0260", "1", "既に使用されているか存在しないポートです。別ポートを使用して下さい"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " display " + c.display);
        qz::test::TempDataDir dir;
        const fs::path data = dir.dataFolder();
        fs::create_directories(data);
        qz::WriteFileAtomic(data / "QZ_Varnet.ini", "[MC1]\r\nPort=/dev/qz-no-such-port\r\nBaudRate=9600\r\n");
        const pid_t pid = Spawn({(qz::test::BinDir() / "Ostrel").string(), c.code, c.display, "1", data.string(), "", "0", ""});
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid), 1) << c.code;
        const std::string text = ReadText(data / (std::string("OstrelAPP") + c.code + ".log"));
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("プログラム異常終了 -- ") + c.code), std::string::npos) << text;
    }
}

// Ostrel on slot 1 of `code` with the simulated instrument playing `script`; returns the result files
// handed over once `files` of them are there (the program goes on listening until it is ended).
std::vector<std::string> ReceiveOnTheRoad(const std::string& code, const std::string& delimiter, const std::string& script,
                                          std::size_t files)
{
    // A script that ends on an answer (the EOT's ACK, which follows the hand-over) runs to its end
    // before the program is ended: ending it first would cut the answer's pause short. The line then
    // hangs up, and the slot waits for the port (ComWait) instead of ending. A script that ends
    // waiting for the close ends with the program.
    const bool endsWithClose = script.rfind("closed") != std::string::npos &&
                               script.find('\n', script.rfind("closed")) + 1 == script.size();
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
    const fs::path out = data / "handover";
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" +
                                    (data / "work").string() + "\r\n[MC1]\r\nName=Analyser\r\nPort=" + sim.Device() +
                                    "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=" +
                                    delimiter + "\r\nTimeOut=100\r\nComWait=" + (endsWithClose ? "0" : "1") + "\r\n"));
    const pid_t pid = Spawn({(qz::test::BinDir() / "Ostrel").string(), code, "0", "1", data.string(), "", "0", "K1"});
    EXPECT_GT(pid, 0);
    const fs::path log = data / ("OstrelAPP" + code + ".log");
    EXPECT_TRUE(WaitFor([&] { return ReadText(log).find("受信開始(Wait) -- " + code) != std::string::npos; }))
        << ReadText(log);
    sim.Go();
    std::vector<std::string> found;
    const bool arrived = WaitFor([&] {
        found.clear();
        std::error_code ec;
        for (auto it = fs::directory_iterator(out, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string bytes;
            qz::ReadFileBytes(it->path(), bytes);
            found.push_back(qz::FromCp932(bytes));
        }
        return found.size() >= files;
    });
    EXPECT_TRUE(arrived) << ReadText(log);
    int simEnd = endsWithClose ? 0 : sim.Finish();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid), 0) << ReadText(log);
    if (endsWithClose) simEnd = sim.Finish();
    EXPECT_EQ(simEnd, 0) << "the instrument did not get every answer in time\n" << ReadText(log);
    EXPECT_EQ(ReadText(log).find("不一致"), std::string::npos) << ReadText(log);
    std::sort(found.begin(), found.end());
    return found;
}

bool Has(const std::vector<std::string>& files, std::size_t i, const std::string& part)
{
    return i < files.size() && files[i].find(part) != std::string::npos;
}

// A code that no parser serves: after its first reception the program says so and stays open with
// the port still open; only its end closes the port.
TEST(OstrelProgram, AnUnservedCodeLeavesThePortOpenUntilTheProgramEnds)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\nask <ENQ> | <ACK>\nframe 1 H|\\^&|||X\n"
                                                        "expect <ACK>\nframe 2 L|1|N\nexpect <ACK>\nsend <EOT>\n"
                                                        "closed 60000\n");
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + (data / "out").string() + "\r\nJyusinWKPath=" +
                                    (data / "work").string() + "\r\n[MC1]\r\nName=Analyser\r\nPort=" + sim.Device() +
                                    "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=0\r\n"));
    const pid_t pid = Spawn({(qz::test::BinDir() / "Ostrel").string(), "3170", "0", "1", data.string(), "", "0", "K1"});
    ASSERT_GT(pid, 0);
    const fs::path log = data / "OstrelAPP3170.log";
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("受信開始(Wait) -- 3170") != std::string::npos; }))
        << ReadText(log);
    sim.Go();
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("システムエラー：未対応機器 -- 3170") != std::string::npos; }))
        << ReadText(log);
    const auto portOpen = [&] {
        std::error_code ec;
        for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
             !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code lec;
            if (fs::read_symlink(it->path(), lec) == fs::path(sim.Device()))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(portOpen());
    // Nothing closes it by itself: looked at for a while, it stays open.
    EXPECT_FALSE(WaitFor([&] { return !portOpen(); }, std::chrono::seconds(2)));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid), 0) << ReadText(log);
    EXPECT_EQ(sim.Finish(), 0) << ReadText(log);
}

// The instrument closes a message and opens the next at once: EOT and ENQ leave in one write, and
// the ENQ gets one try only (an instrument would wait its 15 s reply timer before a second).
TEST(OstrelProgram, TwoMessagesBackToBackAreBothStored)
{
    const std::string message = "frame 1 H|\\^&|||XS-800i\nexpect <ACK>\n"
                                "frame 2 P|1|||000567|\nexpect <ACK>\n"
                                "frame 3 O|1||^^\\x20%SAMPLE%^B|\nexpect <ACK>\n"
                                "frame 4 R|1|^^^^WBC^1|%VALUE%|10*3/uL||N||||||20261215103000\nexpect <ACK>\n"
                                "frame 5 L|1|N\nexpect <ACK>\n";
    auto with = [&](const std::string& sample, const std::string& value) {
        std::string m = message;
        m.replace(m.find("%SAMPLE%"), 8, sample);
        m.replace(m.find("%VALUE%"), 7, value);
        return m;
    };
    const auto files = ReceiveOnTheRoad("1190", "2",
                                        "open\ngo\nask <ENQ> | <ACK>\n" + with("000041", "6.50") +
                                            "ask <EOT><ENQ> | <ACK> 5000 1\n" + with("000042", "7.25") +
                                            "send <EOT>\nclosed 60000\n",
                                        2);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(Has(files, 0, ",1190010,WBC,,,,,6.50,")) << files[0];
    EXPECT_TRUE(Has(files, 1, ",1190010,WBC,,,,,7.25,")) << files[1];
}

// One patient of the chemistry analyser that reads its records up to their ETB: header (its fields
// after the delimiters `header`), patient, one urine creatinine result and terminator, each frame
// sent with `frame` ("frame" ends it with ETX, "frame+" with ETB) and answered.
std::string Biolis24iPatient(const std::string& frame, const std::string& header, const std::string& id,
                             const std::string& value)
{
    return frame + " 1 H|\\^&" + header + "\nexpect <ACK>\n" + frame + " 2 P|1|" + id + "\nexpect <ACK>\n" + frame +
           " 3 R|1|^^^^U-CRE^1|" + value + "|mg/dL|0TO100|H\nexpect <ACK>\n" + frame + " 4 L|1\nexpect <ACK>\n";
}

// Two transmissions in one reception, joined by EOT and ENQ: the frames of the second count from 1
// again and are acknowledged, and the parser takes the samples of both.
TEST(OstrelProgram, TransmissionsJoinedByEotEnqAreBothParsed)
{
    {
        SCOPED_TRACE("0980");
        auto sample = [](const std::string& id, const std::string& rack, const std::string& value) {
            return "frame 1 H|\\^&|||HA-8180\nexpect <ACK>\n"
                   "frame 2 P|1\nexpect <ACK>\n"
                   "frame 3 O|1|" + id + "^" + rack + "\nexpect <ACK>\n"
                   "frame 4 R|1|^^^HbA1c|" + value + "|%||||F|||202612151020\nexpect <ACK>\n"
                   "frame 5 L|1\nexpect <ACK>\n";
        };
        const auto files = ReceiveOnTheRoad("0980", "0",
                                            "open\ngo\nask <ENQ> | <ACK>\n" + sample("123", "0101", "6.5") +
                                                "ask <EOT><ENQ> | <ACK> 5000 1\n" + sample("456", "0102", "5.4") +
                                                "send <EOT>\nexpect <ACK>\n",
                                            2);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_TRUE(Has(files, 0, ",123,0980,Analyser,000000,0980010,HbA1c,,,,,6.5,%,")) << files[0];
        EXPECT_TRUE(Has(files, 1, ",456,0980,Analyser,000000,0980010,HbA1c,,,,,5.4,%,")) << files[1];
    }
    {
        SCOPED_TRACE("1620");
        auto patient = [](const std::string& id, const std::string& value) {
            return Biolis24iPatient("frame+", "||||||||||20261215102030", id, value);
        };
        const auto files = ReceiveOnTheRoad("1620", "2",
                                            "open\ngo\nask <ENQ> | <ACK>\n" + patient("11", "50") +
                                                "ask <EOT><ENQ> | <ACK> 5000 1\n" + patient("22", "60") +
                                                "send <EOT>\nexpect <ACK>\n",
                                            2);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_TRUE(Has(files, 0, ",11,1620,Analyser,000000,1620880,U-CRE,H,0,100,,50,mg/dL,")) << files[0];
        EXPECT_TRUE(Has(files, 1, ",22,1620,Analyser,000000,1620880,U-CRE,H,0,100,,60,mg/dL,")) << files[1];
    }
}

// Plain frames (ETX, no ETB) on the analyser whose records are read up to their ETB, the next ENQ
// 50 ms after each EOT: the ACK that ends a reception comes after that ENQ, and the sender takes it
// for the ENQ's answer, so from then on its frames run one answer ahead and two of them may come in
// one read. Each message still goes over under its own patient.
TEST(OstrelProgram, PlainFramesOneAnswerAheadGoOverUnderTheirOwnPatients)
{
    auto patient = [](const std::string& id, const std::string& value) {
        return Biolis24iPatient("frame", "||||||||||||20261216102030", id, value);
    };
    const auto files = ReceiveOnTheRoad("1620", "2",
                                        "open\ngo\nask <ENQ> | <ACK>\n" + patient("11", "50") +
                                            "send <EOT>\npause 50\nask <ENQ> | <ACK>\n" + patient("22", "60") +
                                            "send <EOT>\npause 50\nask <ENQ> | <ACK>\n" + patient("33", "70") +
                                            "send <EOT>\nexpect <ACK>\n",
                                        3);
    ASSERT_EQ(files.size(), 3u);
    std::vector<std::string> all(files.begin(), files.end());
    std::sort(all.begin(), all.end());
    EXPECT_TRUE(Has(all, 0, ",11,1620,Analyser,000000,1620880,U-CRE,H,0,100,,50,mg/dL,")) << all[0];
    EXPECT_TRUE(Has(all, 1, ",22,1620,Analyser,000000,1620880,U-CRE,H,0,100,,60,mg/dL,")) << all[1];
    EXPECT_TRUE(Has(all, 2, ",33,1620,Analyser,000000,1620880,U-CRE,H,0,100,,70,mg/dL,")) << all[2];
}

} // namespace
