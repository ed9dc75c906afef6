// A POCT1-A device forgets an observation once it got its "AA": each is kept as it is acknowledged
// and goes over once, at the end of topic or wherever the conversation is cut short (the connection
// ends, the program stops or is killed, a new hello, a long pause); a second hello goes on with
// the conversation; an observation sent again after a lost answer adds nothing, while another
// measurement that only looks like it goes over; a message nothing of which can be read is refused.
#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"
#include "capture/recovery/WorkFolderRecovery.h"
#include "tests/capture3/link/LinkSeams.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

std::string Msg(const std::string& kind, int controlId, const std::string& body = "")
{
    return "<" + kind + ".R01>\r\n<HDR>\r\n<HDR.control_id V=\"" + std::to_string(controlId) + "\"/>\r\n</HDR>\r\n" + body +
           "</" + kind + ".R01>\r\n";
}

// One observation message: patient, sequence number and time of its own, WBC 6.4.
std::string Obs(int controlId, const std::string& patient, int sequence = 1,
                const std::string& time = "2026-12-16T10:20:30+09:00")
{
    return Msg("OBS", controlId,
               "<SVC>\r\n<SVC.observation_dttm V=\"" + time + "\"/>\r\n<SVC.sequence_nbr V=\"" +
                   std::to_string(sequence) + "\"/>\r\n<PT>\r\n<PT.patient_id V=\"" + patient +
                   "\"/>\r\n<OBS>\r\n<OBS.observation_id V=\"x\"><TRANSLTN V=\"Leukocytes\" SN=\"HemoCue\"/>"
                   "</OBS.observation_id>\r\n<OBS.value V=\"6.4\" U=\"10*9/L\"/>\r\n</OBS>\r\n</PT>\r\n</SVC>\r\n");
}

const std::string kHello = Msg("HEL", 1), kStatus = Msg("DST", 2), kEnd = Msg("EOT", 9);

struct Rig : LinkRig {
    explicit Rig() : LinkRig("2550", nullptr) { UseProgramParser(*this); }
    void Talk(const std::vector<std::string>& messages)
    {
        for (const std::string& m : messages) {
            Feed(m);
            Advance(10);  // the request and the directive follow their pause
        }
    }
    // The patients of the result files handed over, in the order of their names.
    std::vector<std::string> Patients() const
    {
        std::vector<std::string> out;
        for (const auto& f : Files(ctx.jyusinDataPath)) {
            const std::string text = ReadText(f);
            out.push_back(qz::Split(text.substr(0, text.find("\r\n")), ',').at(3));
        }
        return out;
    }
    std::size_t InWork() const { return Files(ctx.jyusinWKPath).size(); }
    std::string Types() const
    {
        std::string out;
        const std::string open = "<ACK.type_cd V=\"";
        for (std::size_t at = replies.find(open); at != std::string::npos; at = replies.find(open, at + 1))
            out += replies.substr(at + open.size(), 2) + " ";
        return out;
    }
    std::string Pane() const
    {
        std::string all;
        for (const auto& l : pane) all += l + "\n";
        return all;
    }
    void End()
    {
        LinkOutput out;
        link->End(out);
        Take(out);
    }
};

using Strings = std::vector<std::string>;

} // namespace

TEST(PoctKeep, WhatWasAcknowledgedGoesOverOnceWhereverTheConversationEnds)
{
    // Each acknowledged observation waits, durable, in the work folder until the conversation ends,
    // and each is said as it goes over, under its own patient.
    {
        Rig rig;
        rig.Talk({kHello, kStatus, Obs(3, "71001"), Obs(4, "71002")});
        EXPECT_EQ(rig.Types(), "AA AA AA AA ");
        EXPECT_TRUE(rig.Patients().empty());
        EXPECT_EQ(rig.InWork(), 2u);
        EXPECT_EQ(rig.Pane().find("出力完了(Write)"), std::string::npos) << rig.Pane();
        rig.Talk({kEnd});
        EXPECT_EQ(rig.Patients(), (Strings{"71001", "71002"}));
        EXPECT_EQ(rig.InWork(), 0u);
        for (const std::string patient : {"71001", "71002"})
            EXPECT_NE(rig.Pane().find("出力完了(Write) -- 2550-" + patient + "-"), std::string::npos) << rig.Pane();
        EXPECT_NE(rig.replies.find("START_CONTINUOUS"), std::string::npos);
    }
    // The connection ends (a drop, or the program stops) before the end of topic: they go over at once.
    {
        Rig rig;
        EXPECT_TRUE(rig.link->EndsAtDrop());
        rig.Talk({kHello, kStatus, Obs(3, "73001")});
        rig.End();
        EXPECT_EQ(rig.Patients(), Strings{"73001"});
        EXPECT_EQ(rig.InWork(), 0u);
        EXPECT_EQ(rig.wakeAt, -1);
        EXPECT_NE(rig.Pane().find("接続が終わったため応答済みの結果1件を出力しました"), std::string::npos) << rig.Pane();
    }
    // The program is killed: what it acknowledged is a whole result file in the work folder, which
    // the next start hands over.
    {
        Rig rig;
        rig.Talk({kHello, kStatus, Obs(3, "71001")});
        rig.link.reset();  // nothing of the link runs again
        ASSERT_EQ(rig.InWork(), 1u);
        EXPECT_EQ(qz::capture::RecoverWorkFolder(rig.ctx).handedOver, 1);
        EXPECT_EQ(rig.Patients(), Strings{"71001"});
    }
}

TEST(PoctKeep, ASecondHelloGoesOnWithTheConversationAndLetsTheAcknowledgedGoOver)
{
    Rig rig;
    rig.Talk({kHello, kStatus, Obs(3, "72001")});
    rig.replies.clear();
    rig.Talk({kHello});
    // Answered as any message of the conversation: the numbers go on.
    EXPECT_NE(rig.replies.find("<HDR.control_id V=\"4005\"/>"), std::string::npos) << rig.replies;
    EXPECT_NE(rig.replies.find("<ACK.ack_control_id V=\"10004\"/>"), std::string::npos) << rig.replies;
    EXPECT_EQ(rig.Patients(), Strings{"72001"});
    EXPECT_EQ(rig.BlockText(3), kHello);
    rig.Talk({kStatus, Obs(3, "72002"), kEnd});
    EXPECT_EQ(rig.Patients(), (Strings{"72001", "72002"}));
    EXPECT_EQ(rig.Types(), "AA AA AA ");
}

TEST(PoctKeep, APauseLongerThanTheReceiveTimeOutCutsNothingShort)
{
    Rig rig;
    rig.Talk({kHello, kStatus, Obs(3, "74001")});
    rig.Advance(35000);  // the device is slow between two observations
    EXPECT_EQ(rig.Patients(), Strings{"74001"}) << "a long pause lets what was acknowledged go over";
    EXPECT_EQ(rig.wakeAt, -1);
    rig.replies.clear();
    rig.Talk({Obs(4, "74002"), kEnd});
    EXPECT_EQ(rig.Types(), "AA ") << "still in its conversation";
    EXPECT_NE(rig.replies.find("START_CONTINUOUS"), std::string::npos);
    EXPECT_EQ(rig.Patients(), (Strings{"74001", "74002"}));
    EXPECT_EQ(rig.Pane().find("会話の外"), std::string::npos) << rig.Pane();
}

TEST(PoctKeep, AMessageCutOffByAPauseIsKeptRawAndTheConversationGoesOn)
{
    Rig rig;
    const std::string obs = Obs(4, "75002");
    rig.Talk({kHello, kStatus, Obs(3, "75001"), obs.substr(0, 40)});
    rig.Advance(30000);
    EXPECT_EQ(rig.Patients(), Strings{"75001"});
    EXPECT_NE(rig.Pane().find("メッセージの終わりが来ないため受信を破棄しました"), std::string::npos) << rig.Pane();
    EXPECT_FALSE(Files(rig.base() / "Slog").empty());
    rig.Talk({obs, kEnd});
    EXPECT_EQ(rig.Patients(), (Strings{"75001", "75002"}));
}

// After a lost answer the device sends the observation again in its conversation, or, the
// conversation cut, the whole conversation: answered as accepted, nothing of it kept again, also by
// a link of a later connection or start. Another measurement of the same patient and item (another
// sequence number, a minute later) goes over, and so does the same observation in a conversation
// after one that ended normally: the device ends its topic only with every answer in hand.
TEST(PoctKeep, AResendAddsNothingWhileAnHonestLookAlikeGoesOver)
{
    Rig rig;
    rig.Talk({kHello, kStatus, Obs(3, "76001"), Obs(3, "76001"), kEnd});
    EXPECT_EQ(rig.Types(), "AA AA AA AA ");
    EXPECT_EQ(rig.Patients(), Strings{"76001"});
    EXPECT_NE(rig.Pane().find("再送"), std::string::npos) << rig.Pane();

    rig.Talk({kHello, kStatus, Obs(3, "76001", 2)});
    rig.End();     // cut after its answer: the answer may not have reached the device
    rig.Remake();  // a new connection, or the next start
    UseProgramParser(rig);
    rig.replies.clear();
    rig.Talk({kHello, kStatus, Obs(3, "76001", 2), kEnd});
    EXPECT_EQ(rig.Types(), "AA AA AA ");
    EXPECT_NE(rig.replies.find("START_CONTINUOUS"), std::string::npos);
    EXPECT_EQ(rig.Patients(), (Strings{"76001", "76001"})) << "the whole conversation again adds nothing";

    rig.Talk({kHello, kStatus, Obs(3, "76001", 1, "2026-12-16T10:21:30+09:00"), kEnd});
    EXPECT_EQ(rig.Patients(), (Strings{"76001", "76001", "76001"}));

    // The first conversation again, after it and the one of its resend ended normally: a second
    // measurement of equal content, kept as such and not said to be a resend.
    rig.pane.clear();
    rig.Talk({kHello, kStatus, Obs(3, "76001"), kEnd});
    rig.Talk({kHello, kStatus, Obs(3, "76001", 2), kEnd});
    EXPECT_EQ(rig.Patients(), (Strings{"76001", "76001", "76001", "76001", "76001"}));
    EXPECT_EQ(rig.Pane().find("再送"), std::string::npos) << rig.Pane();
}

// The device numbers and dates each message it sends: the observation sent again, in the same
// conversation or in a whole new one, comes under a header of its own, and is still the same.
TEST(PoctKeep, AResendUnderANewHeaderAddsNothing)
{
    const auto dated = [](std::string message, const std::string& when) {
        const std::size_t at = message.find("</HDR>");
        return message.insert(at, "<HDR.creation_dttm V=\"" + when + "\"/>\r\n");
    };
    Rig rig;
    rig.Talk({kHello, kStatus, dated(Obs(3, "79001"), "2026-12-16T10:21:00+09:00"),
              dated(Obs(4, "79001"), "2026-12-16T10:21:31+09:00")});
    EXPECT_EQ(rig.Types(), "AA AA AA AA ");
    rig.End();  // the conversation is cut before its end of topic
    EXPECT_EQ(rig.Patients(), Strings{"79001"});
    rig.Talk({Msg("HEL", 11), Msg("DST", 12), dated(Obs(13, "79001"), "2026-12-16T10:25:00+09:00"), Msg("EOT", 14)});
    EXPECT_EQ(rig.Patients(), Strings{"79001"}) << "the whole conversation again adds nothing";
    EXPECT_EQ(rig.InWork(), 0u);
    // Another measurement in the same header goes over all the same.
    rig.Talk({kHello, kStatus, Obs(3, "79001", 2), kEnd});
    EXPECT_EQ(rig.Patients(), (Strings{"79001", "79001"}));
}

TEST(PoctKeep, ADocumentNothingOfWhichCanBeReadIsAnsweredWithAnError)
{
    Rig rig;
    rig.Talk({kHello, kStatus, "<?xml version=\"1.0\" encoding=\"X-NO-SUCH\"?>\r\n" + Obs(3, "77001"), Obs(4, "77002"),
              kEnd});
    EXPECT_EQ(rig.Types(), "AA AA AE AA ");
    EXPECT_NE(rig.Pane().find("X-NO-SUCH"), std::string::npos) << rig.Pane();
    std::size_t errors = 0;
    for (const auto& f : Files(rig.ctx.jyusinDataPath)) errors += ReadText(f).rfind("ERROR:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(Files(rig.ctx.jyusinDataPath).size(), 2u);
}

TEST(PoctKeep, AnObservationThatCannotBeMadeDurableIsRefused)
{
    // The work folder lies below a plain file: nothing can be kept, the observation is refused.
    {
        Rig rig;
        qz::WriteFileAtomic(rig.base() / "full", "x");
        rig.ctx.jyusinWKPath = (rig.base() / "full" / "QZ_CommWK").string();
        UseProgramParser(rig);
        rig.Talk({kHello, kStatus, Obs(3, "78001"), kEnd});
        EXPECT_EQ(rig.Types(), "AA AA AE ");
        EXPECT_TRUE(rig.Patients().empty());
        // Not remembered: the device's resend is kept once the folder can be written again.
        rig.ctx.jyusinWKPath = (rig.base() / "QZ_CommWK").string();
        UseProgramParser(rig);
        rig.Talk({kHello, kStatus, Obs(3, "78001"), kEnd});
        EXPECT_EQ(rig.Patients(), Strings{"78001"});
    }
    // The hand-over folder cannot be written: kept in the work folder all the same, the observation
    // is acknowledged and goes over at the next start.
    {
        Rig rig;
        const std::string out = rig.ctx.jyusinDataPath;
        qz::WriteFileAtomic(rig.base() / "full", "x");
        rig.ctx.jyusinDataPath = (rig.base() / "full" / "QZ_CommOut").string();
        UseProgramParser(rig);
        rig.Talk({kHello, kStatus, Obs(3, "78002"), kEnd});
        EXPECT_EQ(rig.Types(), "AA AA AA ");
        EXPECT_EQ(rig.InWork(), 1u);
        rig.ctx.jyusinDataPath = out;
        EXPECT_EQ(qz::capture::RecoverWorkFolder(rig.ctx).handedOver, 1);
        EXPECT_EQ(rig.Patients(), Strings{"78002"});
    }
}

// Messages of the conversation that hold no patient's result (the device's own acknowledgement, a
// control observation) are answered and read with nothing else: no "no data" line in the middle of
// a conversation whose results go over, which says it once, at its end, only when none came.
TEST(PoctKeep, AMessageWithoutResultsSaysNoDataOnlyForAConversationWithout)
{
    const std::string control = "<OBS.R02>\r\n<HDR>\r\n</HDR>\r\n" + Svc() + "</OBS.R02>\r\n";
    const auto noData = [](const Rig& rig) {
        std::size_t n = 0;
        for (const std::string& line : rig.pane) n += line.find("データなしのため出力なし") != std::string::npos;
        return n;
    };
    {
        Rig rig;
        rig.Talk({kHello, kStatus, Msg("ACK", 3), control, Obs(4, "71001"), kEnd});
        EXPECT_EQ(rig.Types(), "AA AA AA AA AA ");
        EXPECT_EQ(rig.Patients(), Strings{"71001"});
        EXPECT_EQ(noData(rig), 0u) << rig.Pane();
    }
    {
        Rig rig;
        rig.Talk({kHello, kStatus, Msg("ACK", 3), control, kEnd});
        EXPECT_TRUE(rig.Patients().empty());
        EXPECT_EQ(noData(rig), 1u) << rig.Pane();
    }
}

// An observation without its time goes over dated "00000000", a date every import takes, and
// is answered as kept.
TEST(PoctKeep, AnObservationWithoutItsTimeGoesOverWithoutADate)
{
    Rig rig;
    std::string obs = Obs(3, "71001");
    obs.erase(obs.find("<SVC.observation_dttm"), obs.find("<SVC.sequence_nbr") - obs.find("<SVC.observation_dttm"));
    rig.Talk({kHello, kStatus, obs, kEnd});
    EXPECT_EQ(rig.Types(), "AA AA AA ");
    const auto files = Files(rig.ctx.jyusinDataPath);
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::string> f = qz::Split(ReadText(files[0]).substr(0, ReadText(files[0]).find("\r\n")), ',');
    EXPECT_EQ(f.at(0), "00000000");
    EXPECT_EQ(f.at(3), "71001");
}
