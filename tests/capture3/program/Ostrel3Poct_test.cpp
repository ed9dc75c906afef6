// Ostrel3 for the POCT1-A white-cell analyser, as a program: every observation it acknowledged goes
// over once, whether the conversation is completed, the connection drops, a new hello comes, or
// the program is stopped or killed in the middle of it; the device's resend of what it was told is
// kept (the same observations again, the whole conversation again) adds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture3/program/ProgramSlot.h"
#include "tests/capturesocket/PeerProcess.h"

namespace fs = std::filesystem;
using namespace qz::socketcap::test;
using qz::test::WaitFor;

namespace {

constexpr auto ReadText = &qz::capture::test::CaptureFixture::ReadText;
constexpr auto Files = &qz::capture::test::CaptureFixture::Files;

struct Slot : qz::capture3::test::ProgramSlot {
    Slot() : ProgramSlot("HemoCue") {}
    std::vector<std::string> Args() const { return ProgramSlot::Args("Ostrel3", "2550"); }
    // The patients of the result files handed over, sorted.
    std::vector<std::string> Patients() const
    {
        std::vector<std::string> ids;
        for (const fs::path& f : Files(out)) {
            const std::string text = ReadText(f);
            ids.push_back(qz::Split(text.substr(0, text.find("\r\n")), ',').at(3));
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Runs a peer script to its end; its exit code.
    int Peer(const std::string& steps) const
    {
        Child peer({PeerPath(), WriteScript(data, "peer.txt", Connect() + steps).string()});
        return peer.Wait();
    }
    std::string Connect() const { return "connect 127.0.0.1 " + std::to_string(port) + " 60000\n"; }
};

// Each message sent, then what the program answers to it.
std::string Hello() { return "send <HEL.R01><HDR><HDR.control_id V=\"1\"/></HDR></HEL.R01>\\r\\n\nexpect 30000 V=\"AA\"\n"; }
std::string Status()
{
    return "send <DST.R01><HDR><HDR.control_id V=\"2\"/></HDR></DST.R01>\\r\\n\nexpect 30000 V=\"ROBS\"\n";
}
std::string Observation(int controlId, const std::string& patient)
{
    return "send <OBS.R01><HDR><HDR.control_id V=\"" + std::to_string(controlId) +
           "\"/></HDR><SVC><SVC.observation_dttm V=\"2026-12-16T10:20:30+09:00\"/><SVC.sequence_nbr V=\"" +
           std::to_string(controlId) + "\"/><PT><PT.patient_id V=\"" + patient +
           "\"/><OBS><OBS.observation_id V=\"x\"><TRANSLTN V=\"Leukocytes\" SN=\"HemoCue\"/></OBS.observation_id>"
           "<OBS.value V=\"6.4\" U=\"10*9/L\"/></OBS></PT></SVC></OBS.R01>\\r\\n\nexpect 30000 V=\"AA\"\n";
}
std::string EndOfTopic()
{
    return "send <EOT.R01><HDR><HDR.control_id V=\"9\"/></HDR></EOT.R01>\\r\\n\nexpect 30000 START_CONTINUOUS\n";
}

using Strings = std::vector<std::string>;

} // namespace

TEST(Ostrel3Poct, AcknowledgedObservationsGoOverOnceAfterADropOrANewHello)
{
    Slot s;
    Child program(s.Args());
    ASSERT_TRUE(program.Started());
    // The connection drops after an acknowledged observation: it goes over at once.
    ASSERT_EQ(s.Peer(Hello() + Status() + Observation(3, "73001") + "close\n"), 0);
    ASSERT_TRUE(WaitFor([&] { return s.Patients() == Strings{"73001"}; })) << s.Patients().size();
    // The device connects again and sends the conversation anew, the observation it was told is
    // kept among the rest: that one adds nothing.
    ASSERT_EQ(s.Peer(Hello() + Status() + Observation(3, "73001") + Observation(4, "73002") + EndOfTopic() + "close\n"), 0);
    ASSERT_TRUE(WaitFor([&] { return s.Patients().size() == 2; }));
    // A new hello in the middle of a conversation: what was acknowledged before it goes over, and
    // the conversation goes on to its end.
    ASSERT_EQ(s.Peer(Hello() + Status() + Observation(5, "72001") + Hello() + Status() + Observation(6, "72002") +
                     EndOfTopic() + "close\n"),
              0);
    ASSERT_TRUE(WaitFor([&] { return s.Patients().size() == 4; }));
    EXPECT_EQ(s.Patients(), (Strings{"72001", "72002", "73001", "73002"}));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_TRUE(Files(s.work).empty());
    EXPECT_EQ(s.Patients().size(), 4u) << "nothing more at the stop";
}

TEST(Ostrel3Poct, AcknowledgedObservationsGoOverOnceAfterAStopOrAKillInTheMiddle)
{
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        Slot s;
        {
            Child program(s.Args());
            ASSERT_TRUE(program.Started());
            Child peer({PeerPath(), WriteScript(s.data, "peer.txt",
                                                s.Connect() + Hello() + Status() + Observation(3, "71001") +
                                                    Observation(4, "71002") + "say answered\ngo\n")
                                        .string()});
            // Both acknowledged: each was made durable in the work folder before its answer.
            ASSERT_EQ(peer.ReadLine(), "answered");
            EXPECT_EQ(Files(s.work).size(), 2u);
            program.Signal(sig);
            program.Wait();
            peer.Go();
            EXPECT_EQ(peer.Wait(), 0);
            // A stop hands them over on its way out; a kill leaves them for the next start.
            EXPECT_EQ(s.Patients().size(), sig == SIGTERM ? 2u : 0u);
        }
        Child program(s.Args());
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([&] { return s.Patients().size() == 2; }));
        // The device never got its end of topic answered, so it sends the conversation again, and
        // goes on with a new observation.
        ASSERT_EQ(s.Peer(Hello() + Status() + Observation(3, "71001") + Observation(4, "71002") +
                         Observation(5, "71003") + EndOfTopic() + "close\n"),
                  0);
        ASSERT_TRUE(WaitFor([&] { return s.Patients().size() == 3; }));
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
        EXPECT_EQ(s.Patients(), (Strings{"71001", "71002", "71003"}));
    }
}

TEST(Ostrel3Poct, AnObservationSentInUtf16IsAnsweredAndGoesOver)
{
    Slot s;
    Child program(s.Args());
    ASSERT_TRUE(program.Started());
    // The observation as the device writes it in UTF-16 with its mark, every byte escaped for the peer.
    const std::string obs = Observation(3, "A7山田");
    const std::string doc = obs.substr(5, obs.find("\\r\\n\nexpect") - 5);
    const std::string bytes = "\xFF\xFE" + *qz::ConvertText("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + doc + "\r\n",
                                                            "UTF-8", "UTF-16LE");
    std::string escaped;
    for (const char c : bytes) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        escaped += std::string("\\x") + kHex[static_cast<unsigned char>(c) >> 4] + kHex[c & 0x0F];
    }
    ASSERT_EQ(s.Peer(Hello() + Status() + "send " + escaped + "\nexpect 30000 V=\"AA\"\n" + EndOfTopic() + "close\n"), 0);
    ASSERT_TRUE(WaitFor([&] { return s.Patients() == Strings{"A7山田"}; })) << s.Patients().size();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

TEST(Ostrel3Poct, APauseOf35SecondsMidConversationLosesAndDoublesNothing)
{
    Slot s;
    Child program(s.Args());
    ASSERT_TRUE(program.Started());
    // The device pauses longer than the receive time-out between two observations, once the first
    // one's answer has come whole (nothing comes to it meanwhile), then completes the conversation.
    ASSERT_EQ(s.Peer(Hello() + Status() + Observation(3, "74001") + "expect 30000 </ACK.R01>\nsilent 35000\n" +
                     Observation(4, "74002") +
                     EndOfTopic() + "close\n"),
              0);
    ASSERT_TRUE(WaitFor([&] { return s.Patients().size() == 2; }));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(s.Patients(), (Strings{"74001", "74002"}));
}
