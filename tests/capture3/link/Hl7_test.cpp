// HL7 over TCP: one acknowledgement per message whatever the network cut, the echoed header fields
// taken from the message header only; the quiet-time readers.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/capture3/link/LinkRig.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "base/foundation/Text.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

std::string Mllp(const std::string& body) { return "\x0b" + body + "\x1c\r"; }
// The message as the parser and the block file get it: without the CR after FS.
std::string Framed(const std::string& body) { return "\x0b" + body + "\x1c"; }

const std::string kOul = "MSH|^~\\&|BiOLiS30i|LAB|||20240105093000||OUL^R22|MSG1|P|2.5\rPID|1||123\rOBX|1|NM|GLU||98\r";
const std::string kMek = "MSH|^~\\&| MEK-9100 | NK ||| 20240105093000 || OUL^R22 | C42 |P|2.5|||NE|AL|| UNICODE UTF-8 \r"
                         "SPM|1|a|b|c|d|e|f|g|NOT-MSH\r";

} // namespace

TEST(Hl7Link, BiolisAcknowledgementCarriesTheMessageTimeExactly)
{
    LinkRig rig("2360");
    rig.Feed(Mllp(kOul));
    EXPECT_EQ(rig.replies,
              "MSH|^~\\&|^BiOLiS30i^||^Laboratory Information System^||20240105093000||ACK^R23^ACK|OUL||2.5||||||ASCII|||"
              "\rMSA|AA|OUL\r\x1c\r");
    ASSERT_EQ(Parsed().size(), 1u);
    EXPECT_EQ(Parsed()[0].blockCount, 1);
    EXPECT_EQ(rig.BlockText(1), Mllp(kOul) + "\r\n");
    EXPECT_EQ(rig.ends, 0);
}

TEST(Hl7Link, BiolisMessageEndsAtItsFsWhereverItStands)
{
    const std::string body = "\x0b" + kOul + "\x1c";
    struct Case {
        std::string tail;  // after the FS
        bool complete, midway;
    } cases[] = {{"", true, false}, {"\r", true, false}, {"\r1234", true, false},  // FS 1st, 2nd, 6th from the end
                 {"\r12345", true, true},                                                   // 7th: the mid-way line first
                 // 8th: complete all the same; what follows its CR waits as the next message's start.
                 {"\r123456", true, false}};
    for (const Case& c : cases) {
        LinkRig rig("2360");
        rig.Feed(body + c.tail);
        EXPECT_EQ(Parsed().size(), c.complete ? 1u : 0u) << c.tail.size();
        EXPECT_EQ(rig.replies.empty(), !c.complete) << c.tail.size();
        bool midway = false, written = false;
        for (const std::string& line : rig.pane) {
            midway = midway || line.rfind("受信データ中途出力(Write) -- 2360 -ASC-0000 : ", 0) == 0;
            written = written || line.rfind("受信データ出力(Write) -- 2360 -ASC-0001 : ", 0) == 0;
        }
        EXPECT_EQ(midway, c.midway) << c.tail.size();
        EXPECT_EQ(written, c.complete) << c.tail.size();
    }
}

TEST(Hl7Link, BiolisCrAfterTheFsInAPacketOfItsOwnIsNoMessage)
{
    // The message ends with its FS; the CR behind it, come alone, begins nothing: no "FS never
    // came" line and no raw copy of it when the receive time-out has passed, and the next message
    // is answered once (another message: the same one again would be a resend).
    LinkRig rig("2360");
    rig.Feed("\x0b" + kOul + "\x1c");
    rig.Feed("\r");
    rig.Advance(60000);
    rig.Feed(Mllp(qz::ReplaceAll(kOul, "MSG1", "MSG2")));
    rig.Advance(60000);
    EXPECT_EQ(Parsed().size(), 2u);
    for (const std::string& line : rig.pane) EXPECT_EQ(line.find("受信エラー"), std::string::npos) << line;
    EXPECT_TRUE(Files(rig.base() / "Slog").empty());
}

TEST(Hl7Link, BiolisEarlierReceptionsLoseTheirLineEnds)
{
    // A message cut inside MSH-7 with a CR LF at the cut: the acknowledgement echoes MSH-7 whole and
    // the block file holds both parts.
    LinkRig rig("2360");
    rig.Feed("\x0bMSH|^~\\&|BiOLiS30i|LAB|||20240\r\n");
    EXPECT_TRUE(rig.replies.empty());
    rig.Feed("105093000||OUL^R22|MSG1|P|2.5\rPID|1||123\r\x1c\r");
    EXPECT_NE(rig.replies.find("||20240105093000||ACK^R23^ACK|OUL"), std::string::npos) << rig.replies;
    EXPECT_EQ(rig.BlockText(1), "\x0bMSH|^~\\&|BiOLiS30i|LAB|||20240105093000||OUL^R22|MSG1|P|2.5\rPID|1||123\r\x1c\r\r\n");
    ASSERT_EQ(Parsed().size(), 1u);
}

TEST(Hl7Link, BiolisLineEndsAfterTheFsInAReceptionOfTheirOwnOpenNoMessage)
{
    // The FS in one reception, its CR (or CR LF) in the next: each message answered once, no error
    // line and no raw copy, then or when the receive time-out has passed (two messages: the same
    // one again would be a resend).
    for (const std::string after : {"\r", "\r\n", "\n"}) {
        SCOPED_TRACE(after.size());
        LinkRig rig("2360");
        for (const char* control : {"MSG1", "MSG2"}) {
            rig.Feed(Framed(qz::ReplaceAll(kOul, "MSG1", control)));
            rig.Feed(after);
        }
        rig.Advance(120000);
        EXPECT_EQ(Parsed().size(), 2u);
        std::size_t answers = 0;
        for (std::size_t at = rig.replies.find("MSA|AA|OUL"); at != std::string::npos; at = rig.replies.find("MSA|AA|OUL", at + 1))
            ++answers;
        EXPECT_EQ(answers, 2u);
        for (const std::string& line : rig.pane)
            EXPECT_EQ(line.find("受信エラー"), std::string::npos) << line;
        EXPECT_FALSE(std::filesystem::exists(rig.base() / "Slog"));
    }
}

TEST(Hl7Link, IdModeTwoEndsAfterAParseUnlessTheAnalyserSendsOnItsOwn)
{
    struct Case {
        const char* code;
        std::string message;
        int ends;
    } cases[] = {{"2590", kMek, 1}, {"2360", kOul, 0}};
    for (const Case& c : cases) {
        LinkRig rig(c.code);
        rig.ctx.settings.idEntry = "2";
        rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return &RecordParse; }});
        rig.Feed(Mllp(c.message));
        ASSERT_EQ(Parsed().size(), 1u) << c.code;
        EXPECT_EQ(rig.ends, c.ends) << c.code;
    }
}

TEST(Hl7Link, EveryMessageIsAnsweredOnceHoweverTheStreamIsCut)
{
    for (const std::string code : {"2590", "2360"}) {
        std::string firstReplies;
        for (const auto& cut : Cuttings({Mllp(kOul), Mllp(kMek)})) {
            LinkRig rig(code);
            for (const auto& a : cut) rig.Feed(a);
            ASSERT_EQ(Parsed().size(), 2u) << code;
            // 2360 keeps the CR that came with the FS in the message, as it came.
            const std::string second = Parsed()[1].records[0];
            EXPECT_TRUE(second == Framed(kMek) || (code == "2360" && second == Mllp(kMek))) << code;
            if (firstReplies.empty()) firstReplies = rig.replies;
            EXPECT_EQ(rig.replies, firstReplies) << code;
        }
    }
}

TEST(Hl7Link, MekAcknowledgementEchoesTheHeaderTrimmed)
{
    LinkRig rig("2590");
    rig.ctx.settings.idEntry = "2";
    rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return &RecordParse; }});
    rig.Feed(Mllp(kMek));
    EXPECT_EQ(rig.replies, "\x0bMSH|^~\\&|QZ_Varnet|Halvemoor|MEK-9100|NK|20261215140533||ACK^R22^ACK_R22|C42|P|2.5|||NE|AL||"
                           "UNICODE UTF-8|||LAB-29^IHE\rMSA|AA|C42\x1c\r");
    EXPECT_EQ(rig.ends, 1);
    EXPECT_EQ(rig.BlockText(0), Framed(kMek) + "\r\n");
    // A message without a header is answered with the last header's fields.
    rig.replies.clear();
    rig.Feed(Mllp("PID|1||9\r"));
    EXPECT_NE(rig.replies.find("|MEK-9100|NK|"), std::string::npos);
    // Bytes before the header's "MSH" leave the header its own: the answer names this message.
    rig.replies.clear();
    rig.Feed(Mllp(std::string("\0\r", 2) + qz::ReplaceAll(qz::ReplaceAll(kMek, " NK ", "NK2"), " C42 ", "C43")));
    EXPECT_NE(rig.replies.find("|MEK-9100|NK2|"), std::string::npos) << rig.replies;
    EXPECT_NE(rig.replies.find("|C43|P|2.5|"), std::string::npos) << rig.replies;
    EXPECT_NE(rig.replies.find("MSA|AA|C43\x1c\r"), std::string::npos) << rig.replies;
}

TEST(Hl7Link, ReaderMessageEndsAfterThreeQuietSeconds)
{
    for (const std::string code : {"2970", "3110"}) {
        LinkRig rig(code);
        rig.Feed("FLUA,+\r\n");
        // Kept at once, before the message is whole: the connection may go away meanwhile.
        EXPECT_EQ(rig.BlockText(0), "FLUA,+\r\n");
        rig.Advance(1000);
        rig.Feed("FLUB");
        rig.Advance(1000);
        rig.Feed(",-\r\n");
        rig.Advance(2999);
        EXPECT_TRUE(Parsed().empty());
        rig.Advance(1);
        ASSERT_EQ(Parsed().size(), 1u);
        EXPECT_EQ(Parsed()[0].records[0], "FLUA,+\r\nFLUB,-\r\n");
        EXPECT_EQ(rig.BlockText(0), "FLUA,+\r\n");
        EXPECT_EQ(rig.BlockText(2), ",-\r\n");
        EXPECT_EQ(Parsed()[0].blockCount, 3);
        EXPECT_EQ(rig.replies, "");
        // The next reception starts a new message in a fresh folder.
        rig.Advance(4000);
        rig.Feed("RSV,-");
        rig.Advance(3000);
        ASSERT_EQ(Parsed().size(), 2u);
        EXPECT_EQ(Files(rig.base() / ("c" + code + "_1")).size(), 1u);
    }
}

TEST(Hl7Link, WithoutAParserTheMessageIsKeptAndNothingHandedOver)
{
    LinkRig rig("2590", nullptr);
    rig.ctx.settings.idEntry = "2";
    rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return nullptr; }});
    rig.Feed(Mllp(kMek));
    EXPECT_EQ(rig.ends, 0);  // nothing was parsed, so the program goes on
    EXPECT_NE(rig.replies.find("MSA|AA|C42"), std::string::npos);
    EXPECT_FALSE(Files(rig.base() / "Slog").empty());
    EXPECT_TRUE(Files(rig.ctx.jyusinDataPath).empty());
}

// A query or an admission message holds no results: it is acknowledged AA as the link answers every
// message, and it stands in its block file as every message does, without a raw copy of its own
// (an analyser that queries before each sample would leave one per query).
// A query or an admission message is answered AA as every message is, but nothing reads it and its
// block file goes with the next message: it is kept raw with a log line. A result message that
// happens to hold no result stands in its block file only.
TEST(Hl7Link, MekMessageOfAKindNothingReadsIsAcknowledgedAndKeptRaw)
{
    const struct {
        std::string kind;
        bool keptRaw;
    } cases[] = {{"QRY^Q02", true}, {"ADT^A01", true}, {"OUL^R22", false}};
    for (const auto& c : cases) {
        LinkRig rig("2590", nullptr);
        rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string& code) {
                                        const NetParser* p = FindNetParser(code);
                                        return p ? p->routine : nullptr;
                                    }});
        const std::string message = "MSH|^~\\&|MEK-9100|NK|||20261216110000||" + c.kind + "|Q7|P|2.5\rPID|1||000780\r";
        rig.Feed(Mllp(message));
        EXPECT_NE(rig.replies.find("MSA|AA|Q7\x1c\r"), std::string::npos) << c.kind;
        EXPECT_TRUE(Files(rig.ctx.jyusinDataPath).empty()) << c.kind;
        EXPECT_EQ(rig.BlockText(0), Framed(message) + "\r\n") << c.kind;
        std::string raw;
        if (std::filesystem::exists(rig.base() / "Slog"))
            for (const auto& month : Files(rig.base() / "Slog"))
                for (const auto& f : Files(month)) raw += ReadText(f);
        EXPECT_EQ(raw.find(message) != std::string::npos, c.keptRaw) << c.kind;
        EXPECT_EQ(std::any_of(rig.pane.begin(), rig.pane.end(),
                              [](const std::string& l) { return l.find("結果がないため受信データを保存しました") != std::string::npos; }),
                  c.keptRaw)
            << c.kind;
    }
}

// Text that an analyser sends in front of a message's header without a VT to tell them apart is no
// part of the message: kept raw with a log line, the message answered and read as it is.
TEST(Hl7Link, TextInFrontOfTheHeaderIsKeptRaw)
{
    for (const std::string code : {"2360", "2590"}) {
        LinkRig rig(code);
        rig.Feed("NOISE-BETWEEN-5678\r\n" + (code == "2360" ? kOul : kMek) + "\x1c\r");
        ASSERT_EQ(Parsed().size(), 1u) << code;
        EXPECT_NE(rig.replies.find("MSA|AA|"), std::string::npos) << code;
        std::string raw;
        for (const auto& month : Files(rig.base() / "Slog"))
            for (const auto& f : Files(month)) raw += ReadText(f);
        EXPECT_NE(raw.find("NOISE-BETWEEN-5678\r\n"), std::string::npos) << code;
        EXPECT_TRUE(std::any_of(rig.pane.begin(), rig.pane.end(), [](const std::string& l) {
            return l.find("メッセージの外のデータを受信したため受信データを保存しました -- ") != std::string::npos;
        })) << code;
    }
}

TEST(Hl7Link, ASecondConnectionInsideTheQuietTimeLeavesTheFirstMessagesBlocks)
{
    // The readers' block folder is the slot's: a second connection's message while the first one
    // still waits for its quiet time neither empties nor overwrites it. It is read on its own, and
    // kept raw as no block file holds it; once the folder is free again it is made anew.
    for (const std::string code : {"2970", "3110"}) {
        SCOPED_TRACE(code);
        LinkRig rig(code);
        const LinkEnv env{rig.ctx, [](const std::string&) { return &RecordParse; }, {}, std::make_shared<LinkCarry>()};
        rig.link = MakeLink(env);
        const auto second = MakeLink(env);
        rig.Feed("FLUA,+\r\n");
        rig.Advance(1000);
        LinkOutput out;
        second->Feed("FLUB,-\r\n", rig.now, out);
        EXPECT_EQ(rig.BlockText(0), "FLUA,+\r\n");
        EXPECT_EQ(Files(rig.base() / ("c" + code + "_1")).size(), 1u);
        rig.Advance(2000);
        ASSERT_EQ(Parsed().size(), 1u);
        EXPECT_EQ(Parsed()[0].records[0], "FLUA,+\r\n");
        second->Tick(rig.now + 1000, out);
        ASSERT_EQ(Parsed().size(), 2u);
        EXPECT_EQ(Parsed()[1].records[0], "FLUB,-\r\n");
        EXPECT_FALSE(Files(rig.base() / "Slog").empty());
        second->Feed("RSV,-\r\n", rig.now + 5000, out);
        EXPECT_EQ(rig.BlockText(0), "RSV,-\r\n");
    }
}
