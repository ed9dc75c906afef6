// A resend after a lost answer on the road: the built Ostrel receiving from a simulated analyser
// whose answer to the frame that completed its message never reached it. As the analyser does
// after its reply time-out, it sends EOT and then the whole message again: that copy is answered
// as usual and goes over no second time. The same patient's next measurement a minute later, the
// same in all but its time, goes over.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/ResendMemory.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/serialkit/SerialSim.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;
using qz::test::SamplesIn;

struct ResendCase {
    const char* code;
    const char* name;
    // The message's records with "{t}" where its time goes ("{m}": to the minute).
    std::vector<std::string> records;
    const char* first;   // a part of the first measurement's result line
    const char* later;   // of the one a minute later
};

std::string WithTime(std::string record, const std::string& time)
{
    for (std::size_t at = record.find("{t}"); at != std::string::npos; at = record.find("{t}"))
        record.replace(at, 3, time);
    for (std::size_t at = record.find("{m}"); at != std::string::npos; at = record.find("{m}"))
        record.replace(at, 3, time.substr(0, 12));
    return record;
}

// One message: ENQ, a frame per record each answered, then, when `lost`, the answer to the last
// frame read off the line as a line that lost it would (the analyser acts as if none came) and,
// after the analyser's wait, its EOT; otherwise the EOT at once.
std::string Message(const std::vector<std::string>& records, const std::string& time, bool lost)
{
    std::string s = "ask <ENQ> | <ACK>\n";
    int n = 1;
    for (const std::string& r : records) {
        s += "frame " + std::to_string(n) + " " + WithTime(r, time) + "\nexpect <ACK>\n";
        n = (n + 1) % 8;
    }
    if (lost) s += "pause 15500\n";  // the analyser's 15 s wait for the ACK it missed
    return s + "send <EOT>\npause 1500\n";
}

class ResendRoad : public ::testing::TestWithParam<ResendCase> {};

TEST_P(ResendRoad, TheMessageSentAgainAfterALostAnswerGoesOverOnceAndTheNextMeasurementGoesOver)
{
    const ResendCase& c = GetParam();
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder(), out = data / "handover", work = data / "work";
    fs::create_directories(data);
    const std::string script = "open\ngo\n" + Message(c.records, "20261215103000", true) +
                               Message(c.records, "20261215103000", false) +
                               Message(c.records, "20261215103100", false);
    qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
    qz::test::WriteOneReceptionIni(data, out, work, c.name, sim.Device());
    // A slot that goes on receiving (no ID entry mode that ends the program after one reception).
    std::string ini = ReadBytes(data / "QZ_Varnet.ini");
    ini.replace(ini.find("IDEntry=3"), 9, "IDEntry=0");
    ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_Varnet.ini", ini));

    const pid_t pid = qz::test::StartOstrel({c.code, "0", "1", data.string(), "", "0", ""});
    ASSERT_NE(pid, -1);
    const fs::path log = data / ("OstrelAPP" + std::string(c.code) + ".log");
    const auto logText = [&] { return qz::FromCp932(ReadBytes(log)); };
    ASSERT_TRUE(qz::test::WaitFor([&] { return logText().find("受信開始(Wait) -- " + std::string(c.code)) != std::string::npos; }))
        << logText();
    sim.Go();
    EXPECT_EQ(sim.Finish(), 0) << logText();
    // The third message is the last: once its file is there, the resend before it was dealt with.
    const bool done = qz::test::WaitFor([&] {
        return FilesIn(out).size() >= 2 && logText().find(qz::capture::kResentLine) != std::string::npos;
    });
    kill(pid, SIGTERM);
    EXPECT_TRUE(qz::test::WaitForEnd(pid));
    ASSERT_TRUE(done) << logText();
    const auto files = FilesIn(out);
    ASSERT_EQ(files.size(), 2u) << logText();
    std::string both;
    for (const fs::path& f : files) both += qz::FromCp932(ReadBytes(f)) + "\n";
    for (const char* part : {c.first, c.later}) {
        const std::size_t at = both.find(part);
        ASSERT_NE(at, std::string::npos) << part << "\n" << both;
        EXPECT_EQ(both.find(part, at + 1), std::string::npos) << part << " went over twice\n" << both;
    }
}

const ResendCase kCases[] = {
    {"1190", "Analyser",
     {"H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97", "P|1|||0012-34|^Jim",
      "O|1||^^\\x20\\x20000042^B|^^^^WBC\\^^^^RBC|||||||N||||||||||||||F", "R|1|^^^^WBC^1|6.50|10*3/uL||H||||||{t}",
      "L|1|N"},
     "20261215,103000,,1234,1190,Analyser,000000,1190010,WBC,H,,,,6.50,10*3/uL,HVM,,,",
     "20261215,103100,,1234,1190,Analyser,000000,1190010,WBC,H,,,,6.50,10*3/uL,HVM,,,"},
    {"0700", "SD-9810",
     {"H|\\^&|||SD-9810", "O|1|000123|42", "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||{m}", "L|1"},
     "20261215,103000,,123,0700,", "20261215,103100,,123,0700,"},
    {"2320", "AQT90", {"H|\\^&", "P|1||00-12", "O|1||x^0042||||{t}", "R|4|^^^crp|<5|mg/L||<", "L|1"},
     "20261215,103000,", "20261215,103100,"},
};

INSTANTIATE_TEST_SUITE_P(Codes, ResendRoad, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string("c") + info.param.code; });

} // namespace

namespace {


// Ostrel for slot 1 of code 1610 on `device`, going on receiving; -1 when it could not start.
pid_t StartReceiving(const fs::path& data, const std::string& device)
{
    const fs::path out = data / "handover", work = data / "work";
    qz::test::WriteOneReceptionIni(data, out, work, "Analyser", device);
    std::string ini = ReadBytes(data / "QZ_Varnet.ini");
    ini.replace(ini.find("IDEntry=3"), 9, "IDEntry=0");
    if (!qz::WriteFileAtomic(data / "QZ_Varnet.ini", ini)) return -1;
    return qz::test::StartOstrel({"1610", "0", "1", data.string(), "", "0", ""});
}

std::string Frames(const std::vector<std::string>& records)
{
    std::string s = "ask <ENQ> | <ACK>\n";
    int n = 1;
    for (const std::string& r : records) {
        s += "frame " + std::to_string(n) + " " + r + "\nexpect <ACK>\n";
        n = (n + 1) % 8;
    }
    return s;
}

// The program stopped while the analyser's transmission was under way, after its first sample's
// frames were each acknowledged: that sample goes over at the stop. The analyser, its
// transmission broken off, sends the whole message again at the next start: the first sample goes
// over no second time, the second one goes over.
TEST(CutRoad, ASampleAcknowledgedBeforeAStopGoesOverOnceAlsoAfterTheAnalysersResend)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder(), out = data / "handover";
    fs::create_directories(data);
    const std::vector<std::string> first{"H|\\^&|||Analyser|||||||P|1|20261216102030", "P|1|111", "O|1|41",
                                         "R|1|^^^1+300|98|mg/dL|||||||20261216102030"};
    const std::vector<std::string> second{"P|2|222", "O|1|42", "R|1|^^^1+300|77|mg/dL|||||||20261216102030"};
    const fs::path log = data / "OstrelAPP1610.log";
    const auto logText = [&] { return qz::FromCp932(ReadBytes(log)); };
    const auto started = [&] { return logText().find("受信開始(Wait) -- 1610") != std::string::npos; };
    {
        // The next sample's first frame comes only once the result frame was acknowledged.
        const std::string script = "open\ngo\n" + Frames(first) + "frame 5 " + second[0] + "\nclosed 60000\n";
        qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
        const pid_t pid = StartReceiving(data, sim.Device());
        ASSERT_NE(pid, -1);
        ASSERT_TRUE(qz::test::WaitFor(started)) << logText();
        sim.Go();
        // The first sample acknowledged and the next one begun: the stop comes in the middle of
        // the transmission.
        const bool inHand = qz::test::WaitFor([&] { return logText().find("-ASC-0005") != std::string::npos; });
        kill(pid, SIGTERM);
        EXPECT_TRUE(qz::test::WaitForEnd(pid));
        ASSERT_TRUE(inHand) << logText();
        EXPECT_EQ(sim.Finish(), 0) << logText();
    }
    EXPECT_EQ(SamplesIn(out), std::vector<std::string>{"111:98"}) << logText();
    {
        std::vector<std::string> whole = first;
        whole.insert(whole.end(), second.begin(), second.end());
        whole.push_back("L|1|N");
        qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\n" + Frames(whole) + "send <EOT>\npause 1500\n");
        const pid_t pid = StartReceiving(data, sim.Device());
        ASSERT_NE(pid, -1);
        ASSERT_TRUE(qz::test::WaitFor([&] {
            const std::string t = logText();
            return t.rfind("受信開始(Wait) -- 1610") != t.find("受信開始(Wait) -- 1610");
        })) << logText();
        sim.Go();
        EXPECT_EQ(sim.Finish(), 0) << logText();
        const bool done = qz::test::WaitFor([&] { return SamplesIn(out).size() >= 2; });
        kill(pid, SIGTERM);
        EXPECT_TRUE(qz::test::WaitForEnd(pid));
        ASSERT_TRUE(done) << logText();
    }
    EXPECT_EQ(SamplesIn(out), (std::vector<std::string>{"111:98", "222:77"})) << logText();
}

} // namespace
