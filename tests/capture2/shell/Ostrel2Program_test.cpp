// The built Ostrel2: what a killed run left taken up at start, then an analyser that never stops
// sending, and SIGTERM from the main program in the middle of it.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/common/CaptureFixture.h"
#include "capture/common/ResendMemory.h"
#include "tests/capture/serialkit/PtyPair.h"
#include "tests/capture/serialkit/SerialSim.h"
#include "tests/capturesocket/PeerProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p)
{
    std::string bytes;
    qz::ReadFileBytes(p, bytes);
    return qz::FromCp932(bytes);
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(Ostrel2Program, StartTakesUpWhatAKillLeftAndSigtermEndsItWhileAFloodComesIn)
{
    // Code 2990: every data frame is answered, saved and logged, and each ":" frame closes a batch
    // for the parser. The analyser sends without pause and reads the answers as they come.
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    qz::serial::test::PtyPair pty;
    // A killed run left one whole result file and one cut short.
    const std::string line = "20261215,140533,0,123,2990,3100,000001,2990010,TP,,,,,6.4,,HVM,,,\r\n";
    fs::create_directories(data / "work");
    qz::WriteFileAtomic(data / "work" / "2990-1-2026121514053300001~QZB.csv", line);
    qz::WriteFileAtomic(data / "work" / "2990-1-2026121514053300002~QZB.csv", "2026121");
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + (data / "out").string() + "\r\nJyusinWKPath=" +
                                    (data / "work").string() + "\r\n[MC1]\r\nName=Chemistry\r\nPort=" +
                                    pty.SlavePath() + "\r\nBaudRate=9600\r\nDataBits=8\r\nParity=n\r\nStopBits=1\r\n"
                                                      "Handshake=N\r\nTimeOut=1000\r\n"));
    qz::socketcap::test::Child program(
        {(qz::test::BinDir() / "Ostrel2").string(), "2990", "0", "1", data.string(), "", "0", ""});
    ASSERT_TRUE(program.Started());
    const fs::path log = data / "Ostrel2990.log";
    ASSERT_TRUE(qz::test::WaitFor([&] { return ReadText(log).find("受信開始(Wait)") != std::string::npos; }))
        << ReadText(log);
    const auto files = qz::capture::test::CaptureFixture::Files;
    ASSERT_EQ(files(data / "out").size(), 1u) << "handed over at start";
    EXPECT_EQ(ReadText(files(data / "out")[0]), line);
    EXPECT_EQ(files(data / "Quarantine" / "2990_1").size(), 1u);

    const int fd = pty.MasterFd();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        std::string burst;
        for (int i = 0; i < 32; ++i) burst += std::string("\x02" "1") + std::string(40, 'a') + "\x03\x02:" + std::string(40, 'b') + "\x03";
        char sink[4096];
        while (!stop) {
            pollfd p{fd, POLLIN | POLLOUT, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            if (p.revents & POLLIN) [[maybe_unused]] auto n = read(fd, sink, sizeof sink);
            if (p.revents & POLLOUT) [[maybe_unused]] auto n = write(fd, burst.data(), burst.size());
        }
    });
    const bool busy = qz::test::WaitFor([&] { return Count(ReadText(log), "データ受信 -- ") >= 40; });
    EXPECT_TRUE(busy) << ReadText(log);
    program.Signal(SIGTERM);
    const int exitCode = program.Wait();
    stop = true;
    flood.join();
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(ReadText(log).find("プログラム終了"), std::string::npos);
}

TEST(Ostrel2Program, AFatalEndWithTheWindowShownEndsTheProgram)
{
    // Display "1" and a port that is not there: the end is logged and the program goes, without
    // waiting on anyone.
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        "[MC1]\r\nPort=/dev/qz-no-such-port\r\nBaudRate=9600\r\nDataBits=8\r\nParity=n\r\n"
                        "StopBits=1\r\nHandshake=N\r\nTimeOut=1000\r\n");
    qz::socketcap::test::Child program(
        {(qz::test::BinDir() / "Ostrel2").string(), "0980", "1", "1", data.string(), "", "0", ""});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(), 1);
    const std::string log = ReadText(data / "Ostrel0980.log");
    EXPECT_NE(log.find("プログラム異常終了 -- 【 "), std::string::npos) << log;
}

// A resend after a lost answer: the 1190 analyser waits for the answer to its EOT, which the line
// lost. After its wait it sends EOT (answered as every EOT is) and the whole message again: that copy
// is answered ACK as usual and goes over no second time. The same sample measured again a minute
// later goes over.
TEST(Ostrel2Program, AMessageSentAgainAfterALostAnswerGoesOverOnceAndTheNextMeasurementGoesOver)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    const auto message = [](const std::string& time) {
        return "ask <ENQ> | <ACK>\n"
               "frame 1 H|\\^&|||XS-800i^00-10^12345^^^^12345678||||||||E1394-97\nexpect <ACK>\n"
               "frame 2 P|1|||123|^YAMADA^HANAKO|||F\nexpect <ACK>\n"
               "frame 3 O|1||1^2^\\x20\\x20S8^B|^^^^WBC\\^^^^PLT|||||||N||||||||||||||F\nexpect <ACK>\n"
               "frame 4 R|1|^^^^WBC^1|5.2|10*3/uL||N||||||" + time + "\nexpect <ACK>\n"
               "frame 5 L|1|N\nexpect <ACK>\n"
               "send <EOT>\nexpect <ACK>\n";
    };
    // The first EOT's ACK is read off the line as a line that lost it would: the analyser acts as if
    // none came.
    const std::string script = "open\ngo\n" + message("20261215101600") + "pause 2000\nsend <EOT>\nexpect <ACK>\n" +
                               message("20261215101600") + message("20261215101700") + "closed 60000\n";
    qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + (data / "out").string() + "\r\nJyusinWKPath=" +
                                    (data / "work").string() + "\r\n[MC1]\r\nName=XS-800i\r\nPort=" + sim.Device() +
                                    "\r\nBaudRate=9600\r\nDataBits=8\r\nParity=n\r\nStopBits=1\r\nHandshake=N\r\n"
                                    "TimeOut=1000\r\n"));
    qz::socketcap::test::Child program(
        {(qz::test::BinDir() / "Ostrel2").string(), "1190", "0", "1", data.string(), "", "0", ""});
    ASSERT_TRUE(program.Started());
    const fs::path log = data / "Ostrel1190.log";
    ASSERT_TRUE(qz::test::WaitFor([&] { return ReadText(log).find("受信開始(Wait)") != std::string::npos; }))
        << ReadText(log);
    sim.Go();
    const auto files = qz::capture::test::CaptureFixture::Files;
    // The third message is the last: once its file is there, the resend before it was dealt with.
    const bool done = qz::test::WaitFor([&] {
        return files(data / "out").size() >= 2 && ReadText(log).find(qz::capture::kResentLine) != std::string::npos;
    });
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(sim.Finish(), 0) << ReadText(log);
    ASSERT_TRUE(done) << ReadText(log);
    ASSERT_EQ(files(data / "out").size(), 2u) << ReadText(log);
    std::string both;
    for (const fs::path& f : files(data / "out")) both += ReadText(f);
    EXPECT_EQ(Count(both, "20261215,101600,"), 1u) << both;
    EXPECT_EQ(Count(both, "20261215,101700,"), 1u) << both;
}

// Killed after the 1190 analyser's last frame was answered, before its EOT (the analyser keeps its
// message until its EOT is answered): the next start hands the message over from the blocks the
// killed run left, once.
TEST(Ostrel2Program, AMessageAnsweredToItsLastFrameBeforeAKillGoesOverOnceAtTheNextStart)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    const fs::path log = data / "Ostrel1190.log";
    const auto files = qz::capture::test::CaptureFixture::Files;
    const auto run = [&](const std::string& script, bool kill) {
        qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\n" + script + "closed 60000\n");
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + (data / "out").string() + "\r\nJyusinWKPath=" +
                                        (data / "work").string() + "\r\n[MC1]\r\nName=XS-800i\r\nPort=" + sim.Device() +
                                        "\r\nBaudRate=9600\r\nDataBits=8\r\nParity=n\r\nStopBits=1\r\nHandshake=N\r\n"
                                        "TimeOut=1000\r\n"));
        const std::size_t startsBefore = Count(ReadText(log), "受信開始(Wait)");
        qz::socketcap::test::Child program(
            {(qz::test::BinDir() / "Ostrel2").string(), "1190", "0", "1", data.string(), "", "0", ""});
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(qz::test::WaitFor([&] { return Count(ReadText(log), "受信開始(Wait)") > startsBefore; }))
            << ReadText(log);
        sim.Go();
        if (kill) {
            EXPECT_TRUE(sim.WaitSaid("answered")) << ReadText(log);
            program.Signal(SIGKILL);
            EXPECT_EQ(program.Wait(), -2);
        } else {
            EXPECT_TRUE(qz::test::WaitFor([&] { return !files(data / "out").empty(); })) << ReadText(log);
            program.Signal(SIGTERM);
            EXPECT_EQ(program.Wait(), 0);
        }
        EXPECT_EQ(sim.Finish(), 0) << ReadText(log);
    };
    run("ask <ENQ> | <ACK>\n"
        "frame 1 H|\\^&|||XS-800i^00-10^12345^^^^12345678||||||||E1394-97\nexpect <ACK>\n"
        "frame 2 P|1|||123|^YAMADA^HANAKO|||F\nexpect <ACK>\n"
        "frame 3 O|1||1^2^\\x20\\x20S8^B|^^^^WBC\\^^^^PLT|||||||N||||||||||||||F\nexpect <ACK>\n"
        "frame 4 R|1|^^^^WBC^1|5.2|10*3/uL||N||||||20261215101600\nexpect <ACK>\n"
        "frame 5 L|1|N\nexpect <ACK>\nsay answered\n",
        true);
    EXPECT_TRUE(files(data / "out").empty());
    run("", false);
    ASSERT_EQ(files(data / "out").size(), 1u) << ReadText(log);
    const std::string text = ReadText(files(data / "out")[0]);
    EXPECT_EQ(Count(text, "20261215,101600,"), 1u) << text;
    EXPECT_NE(text.find(",5.2,"), std::string::npos) << text;
}

} // namespace
