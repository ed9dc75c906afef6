// An HL7 analyser that did not get its answer sends the same message again (the same control ID
// from the same sender, on the same connection or a new one, within its retry time): it is
// answered as accepted and kept once. Honest look-alikes, another measurement of the same patient
// and item, or the same bytes after the retry time, go over.
#include <gtest/gtest.h>

#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"
#include "capture3/link/LinkBase.h"
#include "tests/capture3/link/LinkSeams.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

std::string Mek(const std::string& control, const std::string& patient, const std::string& wbc,
                const std::string& when = "20261216105959")
{
    return "\x0bMSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|" + control + "|P|2.5\rPID|1||\"" + patient +
           "\"\rSPM|1" + std::string(10, '|') + "P\rOBX|1|NM|WBC^WBC||" + wbc +
           "|10*3/uL^^|3.5-9.0|^||||F|||||||" + when + "\r\x1c\r";
}

std::string Oul(const std::string& control, const std::string& patient, const std::string& value,
                const std::string& when = "20261216101500")
{
    return "\x0bMSH|^~\\&|BiOLiS30i||||20261216120000||OUL^R22^OUL_R22|" + control + "|P|2.5\rPID|1||" + patient +
           "^^^^PI\rOBX|1|NM|3^ALT(GPT)^L||" + value + "^|U/L^||N|||F|||" + when + "\r\x1c\r";
}

std::string Message(const std::string& code, const std::string& control, const std::string& patient,
                    const std::string& value, const std::string& when)
{
    return code == "2590" ? Mek(control, patient, value, when) : Oul(control, patient, value, when);
}

std::size_t Handed(const LinkRig& rig) { return Files(rig.ctx.jyusinDataPath).size(); }

std::size_t Said(const LinkRig& rig, std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(rig.pane.begin(), rig.pane.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

std::size_t Accepted(const std::string& replies)
{
    std::size_t n = 0;
    for (std::size_t at = replies.find("MSA|AA|"); at != std::string::npos; at = replies.find("MSA|AA|", at + 1)) ++n;
    return n;
}

// The first message of a link with the program's parser: R1, patient 42001, fed and returned.
std::string FeedFirst(LinkRig& rig, const std::string& code)
{
    UseProgramParser(rig);
    const std::string first = Message(code, "R1", "42001", "6.1", "20261216105959");
    rig.Feed(first);
    return first;
}

} // namespace

TEST(Hl7Resend, AMessageSentAgainAfterALostAnswerIsAcceptedAndKeptOnce)
{
    for (const std::string code : {"2590", "2360"}) {
        for (const char* how : {"on the same connection", "on a new connection", "after a restart"}) {
            SCOPED_TRACE(code + " " + how);
            LinkRig rig(code, nullptr);
            UseProgramParser(rig);
            const std::string message = Message(code, "R1", "42001", "6.1", "20261216105959");
            rig.Feed(message);
            ASSERT_EQ(Handed(rig), 1u);
            // A new connection is a new link; a restart a new link over what the slot's memory kept.
            if (std::string(how) != "on the same connection") UseProgramParser(rig);
            rig.Feed(message);
            EXPECT_EQ(Handed(rig), 1u);
            EXPECT_EQ(Accepted(rig.replies), 2u) << rig.replies;
            if (code == "2590") EXPECT_NE(rig.replies.rfind("MSA|AA|R1\x1c\r"), std::string::npos);
            EXPECT_EQ(Said(rig, qz::capture::kResentLine), 1u);
        }
    }
}

// A block that holds a message kept before and a new one: only the new one goes over, and the
// frame is answered once, by its first message.
TEST(Hl7Resend, InABlockOnlyTheMessagesNotKeptBeforeGoOver)
{
    LinkRig rig("2590", nullptr);
    UseProgramParser(rig);
    const std::string first = Mek("R1", "42001", "6.1");
    rig.Feed(first);
    const std::string second = Mek("R2", "42002", "6.2");
    rig.replies.clear();
    rig.Feed(first.substr(0, first.size() - 2) + second.substr(1));
    EXPECT_EQ(Handed(rig), 2u);
    EXPECT_EQ(Accepted(rig.replies), 1u) << rig.replies;
    EXPECT_NE(rig.replies.find("MSA|AA|R1\x1c\r"), std::string::npos) << rig.replies;
}

// A frame one of whose messages could not be kept is refused once, whatever the others became:
// the analyser sends it again, the message kept before is then a resend and the other is read.
TEST(Hl7Resend, AFrameIsRefusedWhenAnyOfItsMessagesCouldNotBeKept)
{
    for (const std::string code : {"2590", "2360"}) {
        SCOPED_TRACE(code);
        LinkRig rig(code, nullptr);
        const std::string first = FeedFirst(rig, code);
        ASSERT_EQ(Handed(rig), 1u);
        // Nothing can be handed over now: a file stands where the hand-over folder would be.
        const std::string handOver = rig.ctx.jyusinDataPath;
        ASSERT_TRUE(qz::WriteFileAtomic(rig.base() / "taken", "x"));
        rig.ctx.jyusinDataPath = (rig.base() / "taken" / "out").string();
        UseProgramParser(rig);
        const std::string second = Message(code, "R2", "42002", "6.2", "20261216110059");
        const std::string frame = first.substr(0, first.size() - 2) + second.substr(1);
        rig.replies.clear();
        rig.Feed(frame);
        EXPECT_EQ(Accepted(rig.replies), 0u) << rig.replies;
        EXPECT_EQ(std::count(rig.replies.begin(), rig.replies.end(), '\x1c'), 1) << rig.replies;
        EXPECT_NE(rig.replies.find(code == "2590" ? "MSA|AR|R1\x1c\r" : "MSA|AR|OUL\r"), std::string::npos)
            << rig.replies;
        // The folder is there again; the frame comes again.
        rig.ctx.jyusinDataPath = handOver;
        UseProgramParser(rig);
        rig.replies.clear();
        rig.Feed(frame);
        EXPECT_EQ(Accepted(rig.replies), 1u) << rig.replies;
        EXPECT_EQ(Handed(rig), 2u);
        EXPECT_EQ(Said(rig, qz::capture::kResentLine), 2u);
    }
}

// The same control ID from the same sender within its retry time is the message sent again, also
// where the analyser made its header anew (2590 and 2360 put a new MSH-7 on a resend).
TEST(Hl7Resend, TheSameControlIdWithANewMessageTimeIsAResend)
{
    for (const std::string code : {"2590", "2360"}) {
        SCOPED_TRACE(code);
        LinkRig rig(code, nullptr);
        const std::string first = FeedFirst(rig, code);
        std::string again = first;
        const std::size_t type = again.find("||OUL^R22");
        ASSERT_NE(type, std::string::npos);
        again.replace(type - 14, 14, "20261216110500");
        ASSERT_NE(again, first);
        UseProgramParser(rig);  // on a new connection
        rig.Feed(again);
        EXPECT_EQ(Handed(rig), 1u);
        EXPECT_EQ(Accepted(rig.replies), 2u) << rig.replies;
        EXPECT_EQ(Said(rig, qz::capture::kResentLine), 1u);
    }
}

TEST(Hl7Resend, HonestLookAlikesGoOver)
{
    for (const std::string code : {"2590", "2360"}) {
        struct Case {
            const char* what;
            std::string second;
            int minutesLater;
        } cases[] = {
            {"the same patient and item a minute later", Message(code, "R2", "42001", "6.1", "20261216110059"), 1},
            // The analyser's counter came round again after its retry time: another measurement.
            {"the same control ID after the retry time", Message(code, "R1", "42001", "6.3", "20261216111659"), 11},
            {"the same bytes after the retry time", Message(code, "R1", "42001", "6.1", "20261216105959"), 11},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(code + " " + c.what);
            LinkRig rig(code, nullptr);
            UseProgramParser(rig);
            rig.Feed(Message(code, "R1", "42001", "6.1", "20261216105959"));
            rig.clock.minute += c.minutesLater;
            rig.Feed(c.second);
            EXPECT_EQ(Handed(rig), 2u);
            EXPECT_EQ(Said(rig, qz::capture::kResentLine), 0u);
        }
    }
}

// A message kept durably is answered as kept even when its memory cannot be written: a refusal
// would have the analyser send again what is kept, a copy more at each try. The run still knows it.
TEST(Hl7Resend, AMessageWhoseMemoryCannotBeWrittenIsAcceptedAndKeptOnce)
{
    for (const std::string code : {"2590", "2360"}) {
        SCOPED_TRACE(code);
        LinkRig rig(code, nullptr);
        UseProgramParser(rig);
        // A file where the memory's folder would be.
        ASSERT_TRUE(qz::WriteFileAtomic(qz::capture::ResendMemoryFile(rig.ctx).parent_path(), "x"));
        const std::string message = Message(code, "R1", "42001", "6.1", "20261216105959");
        rig.Feed(message);
        rig.Feed(message);
        EXPECT_EQ(Accepted(rig.replies), 2u) << rig.replies;
        EXPECT_EQ(rig.replies.find("MSA|AR|"), std::string::npos) << rig.replies;
        EXPECT_EQ(Handed(rig), 1u);
        EXPECT_EQ(Said(rig, qz::capture::kMemoryUnwrittenLine), 1u);
    }
}
