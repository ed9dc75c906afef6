// A kill -9 in the middle of a reception on the road: the built Ostrel receiving from a simulated
// analyser is killed right after an answer, then started again. What it had answered goes over at
// the next start, once: where the analyser had every answer it sends nothing again (the whole
// message goes over from the reception folder the kill left); where its transmission was broken off
// it sends the whole message again, and the samples that went over at the start add nothing.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/serialkit/SerialSim.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

namespace fs = std::filesystem;
using qz::test::ReadBytes;
using qz::test::SamplesIn;


struct KillCase {
    std::string name;
    std::string code;
    // Up to the answer after which the kill comes; "say answered" marks that answer.
    std::string beforeKill;
    // What the analyser sends after the next start (nothing, or its resend of the whole message).
    std::string afterStart;
    std::vector<std::string> results;  // "patient:value", sorted
};

class KillRoad : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillRoad, WhatWasAnsweredBeforeAKillGoesOverOnceAtTheNextStart)
{
    const KillCase& c = GetParam();
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder(), out = data / "handover", work = data / "work";
    fs::create_directories(data);
    const fs::path log = data / ("OstrelAPP" + std::string(c.code) + ".log");
    const auto logText = [&] { return qz::FromCp932(ReadBytes(log)); };
    const std::string waiting = "受信開始(Wait) -- " + c.code;
    const auto start = [&](const std::string& device) {
        qz::test::WriteOneReceptionIni(data, out, work, "Analyser", device);
        std::string ini = ReadBytes(data / "QZ_Varnet.ini");
        ini.replace(ini.find("IDEntry=3"), 9, "IDEntry=0");  // the slot goes on receiving
        return qz::WriteFileAtomic(data / "QZ_Varnet.ini", ini)
                   ? qz::test::StartOstrel({c.code, "0", "1", data.string(), "", "0", ""})
                   : -1;
    };
    {
        qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\n" + c.beforeKill + "closed 60000\n");
        const pid_t pid = start(sim.Device());
        ASSERT_NE(pid, -1);
        ASSERT_TRUE(qz::test::WaitFor([&] { return logText().find(waiting) != std::string::npos; })) << logText();
        sim.Go();
        const bool answered = sim.WaitSaid("answered");
        kill(pid, SIGKILL);
        EXPECT_TRUE(qz::test::WaitForEnd(pid));
        ASSERT_TRUE(answered) << logText();
        EXPECT_EQ(sim.Finish(), 0) << logText();
    }
    EXPECT_TRUE(SamplesIn(out).empty()) << "nothing went over before the kill";
    {
        qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\n" + c.afterStart + "closed 60000\n");
        const pid_t pid = start(sim.Device());
        ASSERT_NE(pid, -1);
        ASSERT_TRUE(qz::test::WaitFor([&] {
            const std::string t = logText();
            return t.rfind(waiting) != t.find(waiting);
        })) << logText();
        sim.Go();
        const bool done = qz::test::WaitFor([&] { return SamplesIn(out).size() >= c.results.size(); });
        // The resend (if any) was dealt with once the analyser got its last answer.
        EXPECT_TRUE(sim.WaitSaid("done")) << logText();
        kill(pid, SIGTERM);
        EXPECT_TRUE(qz::test::WaitForEnd(pid));
        ASSERT_TRUE(done) << logText();
        EXPECT_EQ(sim.Finish(), 0) << logText();
    }
    EXPECT_EQ(SamplesIn(out), c.results) << logText();
}

// The US-2200's frames: its text right behind the STX, no frame number and no checksum.
// One test field: read mark "0", no abnormal mark, the grade and the value in six characters each.
std::string UsFrame(const std::string& id, const std::string& sample, const std::string& grade)
{
    std::string field = "0 " + grade + std::string(6 - grade.size(), ' ') + "  0.50";
    for (std::size_t at = field.find(' '); at != std::string::npos; at = field.find(' ', at))
        field.replace(at, 1, "\\x20");
    return "send <STX>" + id + ",x,x," + sample + ",0,x,2026/12/15,10:15," + field + "<ETX>\nexpect <ACK>\n";
}

const KillCase kCases[] = {
    // Every frame answered, the EOT not yet sent: the analyser has all its answers and sends nothing
    // again.
    {"c0320", "0320",
     "ask <ENQ> | <ACK>\n"
     "frame 1 H|\\^&||PSWD|SIEMENS CLINITEK 500\nexpect <ACK>\n"
     "frame 2 P|1|12|20261215101500|000045\nexpect <ACK>\n"
     "frame 3 R|1|x|GLU|x|100\nexpect <ACK>\n"
     "frame 4 L|1\nexpect <ACK>\nsay answered\n",
     "say done\n",
     {"45:100"}},
    {"c1840", "1840", UsFrame("000123", "S00000012", "1+") + UsFrame("000456", "S00000013", "2+") + "say answered\n",
     "say done\n",
     {"123:0.50", "123:1+", "456:0.50", "456:2+"}},
    // The first sample's frames answered and the next sample begun: the analyser sends the whole
    // message again after the next start.
    // The analyser gives the message up: what it was answered went over at the start.
    {"c1160_given_up", "1160",
     "frame 1 H|\\^&|||AIA-900\nexpect <ACK>\n"
     "frame 2 O|1|00-12^|x\nexpect <ACK>\n"
     "frame 3 R|1|12|1.5|ng/mL|0.00 to 4.00|||||||20261215102030\nexpect <ACK>\n"
     "frame 4 O|2|00-34^|x\nexpect <ACK>\nsay answered\n",
     "say done\n",
     {"12:1.5"}},
    {"c1160", "1160",
     "frame 1 H|\\^&|||AIA-900\nexpect <ACK>\n"
     "frame 2 O|1|00-12^|x\nexpect <ACK>\n"
     "frame 3 R|1|12|1.5|ng/mL|0.00 to 4.00|||||||20261215102030\nexpect <ACK>\n"
     "frame 4 O|2|00-34^|x\nexpect <ACK>\nsay answered\n",
     "frame 1 H|\\^&|||AIA-900\nexpect <ACK>\n"
     "frame 2 O|1|00-12^|x\nexpect <ACK>\n"
     "frame 3 R|1|12|1.5|ng/mL|0.00 to 4.00|||||||20261215102030\nexpect <ACK>\n"
     "frame 4 O|2|00-34^|x\nexpect <ACK>\n"
     "frame 5 R|1|12|2.5|ng/mL|0.00 to 4.00|||||||20261215102030\nexpect <ACK>\n"
     "frame 6 L|1\nexpect <ACK>\nsend <EOT>\nsay done\n",
     {"12:1.5", "34:2.5"}},
    {"c1190", "1190",
     "ask <ENQ> | <ACK>\n"
     "frame 1 H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97\nexpect <ACK>\n"
     "frame 2 P|1|||0012-34|^Jim\nexpect <ACK>\n"
     "frame 3 O|1||^^\\x20\\x20000042^B|^^^^WBC\\^^^^RBC|||||||N||||||||||||||F\nexpect <ACK>\n"
     "frame 4 R|1|^^^^WBC^1|6.50|10*3/uL||H||||||20261215103000\nexpect <ACK>\n"
     "frame 5 P|2|||0056-78|^Ann\nexpect <ACK>\nsay answered\n",
     "ask <ENQ> | <ACK>\n"
     "frame 1 H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97\nexpect <ACK>\n"
     "frame 2 P|1|||0012-34|^Jim\nexpect <ACK>\n"
     "frame 3 O|1||^^\\x20\\x20000042^B|^^^^WBC\\^^^^RBC|||||||N||||||||||||||F\nexpect <ACK>\n"
     "frame 4 R|1|^^^^WBC^1|6.50|10*3/uL||H||||||20261215103000\nexpect <ACK>\n"
     "frame 5 P|2|||0056-78|^Ann\nexpect <ACK>\n"
     "frame 6 O|1||^^\\x20\\x20000043^B|^^^^WBC\\^^^^RBC|||||||N||||||||||||||F\nexpect <ACK>\n"
     "frame 7 R|1|^^^^WBC^1|7.10|10*3/uL||H||||||20261215103000\nexpect <ACK>\n"
     "frame 0 L|1|N\nexpect <ACK>\nsend <EOT>\nsay done\n",
     {"1234:6.50", "5678:7.10"}},
};

INSTANTIATE_TEST_SUITE_P(Codes, KillRoad, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

} // namespace
