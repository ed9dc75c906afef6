// Two slots of one instrument code on one machine: two built Ostrel3 processes of code 2100 in one
// data folder, each on its own port, their analysers sending at the same time. Every acknowledged
// message goes over once, under its own slot, with its own patient and value.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/common/HandedOver.h"
#include "tests/capture/serialkit/AstmFrames.h"
#include "tests/capturesocket/PeerProcess.h"

namespace fs = std::filesystem;
using namespace qz::socketcap::test;
using qz::capture::test::CaptureFixture;
using qz::serial::test::AstmFrame;

namespace {

// The Afinion's transmissions on one connection, every frame answered: patient <first + i>, an
// HbA1c of <units>.<i>.
std::string AnalyserScript(int port, int firstPatient, int units, int messages)
{
    std::string s = "connect 127.0.0.1 " + std::to_string(port) + " 60000\n";
    for (int i = 0; i < messages; ++i) {
        s += "send \\x05\nexpect 30000 \\x06\n";
        s += "send " + PeerBytes(AstmFrame(1, "H|\\^&|||Afinion")) + "\nexpect 30000 \\x06\n";
        s += "send " + PeerBytes(AstmFrame(2, "P|1||" + std::to_string(firstPatient + i))) + "\nexpect 30000 \\x06\n";
        s += "send " + PeerBytes(AstmFrame(3, "R|1|^^^HbA1c|" + std::to_string(units) + "." + std::to_string(i) +
                                                "|%||N||||||20261229101500")) +
             "\nexpect 30000 \\x06\n";
        s += "send " + PeerBytes(AstmFrame(4, "L|1|N")) + "\nexpect 30000 \\x06\n";
        s += "send \\x04\n";
    }
    return s + "silent 500\nclose\n";
}

} // namespace

TEST(Ostrel3Slots, TwoSlotsOfOneCodeReceivingTogetherEachHandOverTheirOwnMessagesOnce)
{
    constexpr int kMessages = 8;
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    const int port2 = FreePort();
    int port3 = FreePort();
    while (port3 == port2) port3 = FreePort();
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + (data / "out").string() + "\r\nJyusinWKPath=" +
                                    (data / "work").string() + "\r\n[MC2]\r\nName=N2\r\nRemotePort=" +
                                    std::to_string(port2) + "\r\nLocalIP=127.0.0.1\r\n[MC3]\r\nName=N3\r\nRemotePort=" +
                                    std::to_string(port3) + "\r\nLocalIP=127.0.0.1\r\n"));
    const auto args = [&](const char* slot) {
        return std::vector<std::string>{(qz::test::BinDir() / "Ostrel3").string(), "2100", "0", slot, data.string(), "",
                                        "0", "K1"};
    };
    Child second(args("2")), third(args("3"));
    ASSERT_TRUE(second.Started() && third.Started());
    const fs::path log = data / "OstrelAPP2100.log";
    ASSERT_TRUE(qz::test::WaitFor([&] {
        const std::string text = CaptureFixture::ReadText(log);
        const auto first = text.find("接続要求待ち");
        return first != std::string::npos && text.find("接続要求待ち", first + 1) != std::string::npos;
    })) << CaptureFixture::ReadText(log);

    Child peer2({PeerPath(), WriteScript(data, "peer2.txt", AnalyserScript(port2, 20000, 5, kMessages)).string()});
    Child peer3({PeerPath(), WriteScript(data, "peer3.txt", AnalyserScript(port3, 30000, 6, kMessages)).string()});
    // Each analyser had every frame of every message acknowledged.
    EXPECT_EQ(peer2.ReadLine(), "ok");
    EXPECT_EQ(peer3.ReadLine(), "ok");
    EXPECT_EQ(peer2.Wait(), 0);
    EXPECT_EQ(peer3.Wait(), 0);

    std::vector<std::string> sent;
    for (int i = 0; i < kMessages; ++i) {
        sent.push_back("N2/" + std::to_string(20000 + i) + "/5." + std::to_string(i));
        sent.push_back("N3/" + std::to_string(30000 + i) + "/6." + std::to_string(i));
    }
    std::sort(sent.begin(), sent.end());
    const auto got = [&] { return qz::capture::test::SortedHandedOverValues(data / "out", "2100070"); };
    qz::test::WaitFor([&] { return got().size() >= sent.size(); });
    second.Signal(SIGTERM);
    third.Signal(SIGTERM);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(third.Wait(), 0);
    EXPECT_EQ(got(), sent) << CaptureFixture::ReadText(log);
    EXPECT_EQ(CaptureFixture::ReadText(log).find("受信フォルダを作成できませんでした"), std::string::npos);
}
