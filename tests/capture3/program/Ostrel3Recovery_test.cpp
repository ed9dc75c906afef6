// Ostrel3 at start: what a killed run of the same slot left in its work folder is taken up before
// anything is received (a whole result file handed over, one cut short set aside with a log line,
// another slot's files left alone), and the analyser is then served as usual.
#include <gtest/gtest.h>

#include <csignal>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture3/program/AfinionPeer.h"
#include "tests/capture3/program/ProgramSlot.h"
#include "tests/capturesocket/PeerProcess.h"

namespace fs = std::filesystem;
using namespace qz::socketcap::test;
using qz::test::WaitFor;

namespace {
constexpr auto Files = &qz::capture::test::CaptureFixture::Files;
constexpr auto ReadText = &qz::capture::test::CaptureFixture::ReadText;
} // namespace

TEST(Ostrel3Program, StartTakesUpWhatAKillLeftAndServesTheNextTransmission)
{
    const qz::capture3::test::ProgramSlot slot("Afinion");
    const fs::path &data = slot.data, &out = slot.out, &work = slot.work;
    fs::create_directories(work);
    const int port = slot.port;
    // A killed run left one whole result file and one cut short; slot 3's program left one too.
    const std::string line = "20240501,101500,K1,5,2100,Afinion,000000,2100070,HbA1c,,,,,5.6,%,HVM,,,\r\n";
    qz::WriteFileAtomic(work / "2100-2-2026121500000000001~QZB.csv", line);
    qz::WriteFileAtomic(work / "2100-2-2026121500000000002~QZB.csv", "20240501,1015");
    qz::WriteFileAtomic(work / "2100-3-2026121500000000003~QZB.csv", line);

    Child program(slot.Args("Ostrel3", "2100"));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return Files(out).size() == 1 && Files(data / "Quarantine" / "2100_2").size() == 1; }));
    EXPECT_EQ(ReadText(Files(out)[0]), line);
    EXPECT_EQ(ReadText(Files(data / "Quarantine" / "2100_2")[0]), "20240501,1015");
    EXPECT_TRUE(fs::exists(work / "2100-3-2026121500000000003~QZB.csv")) << "another slot's file is not touched";

    const fs::path script = WriteScript(data, "peer.txt", qz::capture3::test::AfinionPeerScript(port));
    Child peer({PeerPath(), script.string()});
    EXPECT_EQ(peer.ReadLine(), "ok");
    EXPECT_EQ(peer.Wait(), 0);
    ASSERT_TRUE(WaitFor([&] { return Files(out).size() == 2; }));

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    const std::string log = ReadText(data / "OstrelAPP2100.log");
    EXPECT_NE(log.find("前回の不完全な作業ファイルを退避しました"), std::string::npos) << log;
    EXPECT_EQ(log.find("プログラム異常終了"), std::string::npos) << log;
}
