// Two slots of one instrument code on one machine: two built Ostrel3 processes of one code in one
// data folder, each on its own port, their analysers sending at the same time: the Afinion (2100,
// ASTM) and the BiOLiS (2360, HL7, whose parser reads its blocks back). Every acknowledged message
// goes over once, under its own slot, with its own patient and value.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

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

// One Afinion transmission, every frame answered.
std::string AfinionMessage(const std::string& patient, const std::string& value)
{
    std::string s = "send \\x05\nexpect 30000 \\x06\n";
    for (const std::string& frame : {AstmFrame(1, "H|\\^&|||Afinion"), AstmFrame(2, "P|1||" + patient),
                                     AstmFrame(3, "R|1|^^^HbA1c|" + value + "|%||N||||||20261229101500"),
                                     AstmFrame(4, "L|1|N")})
        s += "send " + PeerBytes(frame) + "\nexpect 30000 \\x06\n";
    return s + "send \\x04\n";
}

// One BiOLiS message, answered AA. A test code the site's table does not name is filed under its
// name ("GLU").
std::string BiolisMessage(const std::string& patient, const std::string& value)
{
    const std::string message = "\x0bMSH|^~\\&|BiOLiS30i|LAB|||20261229101500||OUL^R22|M" + patient +
                                "|P|2.5\rPID|1||" + patient + "^^^^MR\rOBX|1|NM|77^GLU|1|" + value +
                                "|mg/dL||N||||||20261229101500\r\x1c\r";
    return "send " + PeerBytes(message) + "\nexpect 30000 " + PeerBytes("MSA|AA|OUL\r\x1c\r") + "\n";
}

} // namespace

TEST(Ostrel3Slots, TwoSlotsOfOneCodeReceivingTogetherEachHandOverTheirOwnMessagesOnce)
{
    constexpr int kMessages = 8;
    const struct {
        const char *code, *item;
        std::function<std::string(const std::string&, const std::string&)> message;
    } members[] = {{"2100", "2100070", AfinionMessage}, {"2360", "GLU", BiolisMessage}};
    for (const auto& m : members) {
        SCOPED_TRACE(m.code);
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
            return std::vector<std::string>{(qz::test::BinDir() / "Ostrel3").string(), m.code, "0", slot, data.string(),
                                            "", "0", "K1"};
        };
        Child second(args("2")), third(args("3"));
        ASSERT_TRUE(second.Started() && third.Started());
        const fs::path log = data / ("OstrelAPP" + std::string(m.code) + ".log");
        ASSERT_TRUE(qz::test::WaitFor([&] {
            const std::string text = CaptureFixture::ReadText(log);
            const auto first = text.find("接続要求待ち");
            return first != std::string::npos && text.find("接続要求待ち", first + 1) != std::string::npos;
        })) << CaptureFixture::ReadText(log);

        // Patients 20000.. with 5.<i> on slot 2, 30000.. with 6.<i> on slot 3.
        std::vector<std::string> sent;
        std::string script2 = "connect 127.0.0.1 " + std::to_string(port2) + " 60000\n";
        std::string script3 = "connect 127.0.0.1 " + std::to_string(port3) + " 60000\n";
        for (int i = 0; i < kMessages; ++i) {
            const std::string p2 = std::to_string(20000 + i), p3 = std::to_string(30000 + i);
            const std::string v2 = "5." + std::to_string(i), v3 = "6." + std::to_string(i);
            script2 += m.message(p2, v2);
            script3 += m.message(p3, v3);
            sent.push_back("N2/" + p2 + "/" + v2);
            sent.push_back("N3/" + p3 + "/" + v3);
        }
        std::sort(sent.begin(), sent.end());
        Child peer2({PeerPath(), WriteScript(data, "peer2.txt", script2 + "silent 500\nclose\n").string()});
        Child peer3({PeerPath(), WriteScript(data, "peer3.txt", script3 + "silent 500\nclose\n").string()});
        // Each analyser had every frame or message acknowledged.
        EXPECT_EQ(peer2.ReadLine(), "ok");
        EXPECT_EQ(peer3.ReadLine(), "ok");
        EXPECT_EQ(peer2.Wait(), 0);
        EXPECT_EQ(peer3.Wait(), 0);

        const auto got = [&] { return qz::capture::test::SortedHandedOverValues(data / "out", m.item); };
        qz::test::WaitFor([&] { return got().size() >= sent.size(); });
        second.Signal(SIGTERM);
        third.Signal(SIGTERM);
        EXPECT_EQ(second.Wait(), 0);
        EXPECT_EQ(third.Wait(), 0);
        EXPECT_EQ(got(), sent) << CaptureFixture::ReadText(log);
        EXPECT_EQ(CaptureFixture::ReadText(log).find("受信フォルダを作成できませんでした"), std::string::npos);
    }
}
