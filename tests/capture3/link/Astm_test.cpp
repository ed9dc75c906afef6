// ASTM over TCP: every member's answers, message ends and parser input, whatever the network cut;
// the Afinion parser on what the link leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "capture3/afinion/AfinionEdit.h"
#include "capture/common/KeepStep.h"
#include "tests/capture3/link/LinkRig.h"
#include "tests/capture/serialkit/AstmFrames.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

namespace {

const std::string ENQ = "\x05", EOT = "\x04", ACK = "\x06";

std::string Frame(int n, const std::string& record) { return qz::serial::test::AstmFrame(n, record); }

struct Case {
    std::string code;
    std::vector<std::string> arrivals;
    std::string replies;
    std::size_t parses;
    std::size_t records;  // entries handed to the last parse
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases{
        // ENQ, frames, EOT: the ENQ and every frame acknowledged, the EOT not.
        {"2100", {ENQ, Frame(1, "H|\\^&"), Frame(2, "P|1||12-345"), Frame(3, "L|1|N"), EOT}, ACK + ACK + ACK + ACK, 1, 5},
        {"2450", {"H|junk\r", ENQ, Frame(1, "H|\\^&"), EOT}, ACK + ACK, 1, 3},
        // Never answers; the terminator ends it and the EOT after it starts nothing.
        {"2321", {Frame(1, "H|\\^&"), Frame(2, "L|1|N"), EOT}, "", 1, 2},
        {"2600", {ENQ, Frame(1, "H|\\^&"), Frame(2, "L|1|N"), EOT}, ACK + ACK + ACK, 1, 4},
        // Silent until the end, then ACK and EOT.
        {"1091", {ENQ, Frame(1, "H|\\^&"), EOT}, "\x06\x04", 1, 3},
        // Ends at the terminator, which is not answered.
        {"1762", {ENQ, Frame(1, "H|\\^&"), Frame(2, "L|1|N"), EOT}, ACK + ACK, 1, 3},
        {"0521", {ENQ, Frame(1, "L|1|N"), ENQ, Frame(1, "H|\\^&\rL|1|N")}, ACK + ACK, 2, 2},
        // Records without frames, the terminator split over two arrivals.
        {"2490", {"H|\\^&\r", "R|1|^^^WBC|12\rL|1", "|N\r"}, "", 1, 1},
    };
    return cases;
}

// The arrival that ends a transmission is not answered: 2600, which ends at an arrival whose last
// character is EOT, does not acknowledge its last frame when that frame came in the EOT's own
// arrival (its second checksum character, CR, LF and the EOT at least). 2100 ends only at an arrival
// that begins with EOT, and acknowledges every other.
std::string Answers(const Case& c, const std::vector<std::string>& cut)
{
    const bool glued = c.code == "2600" && cut.back().size() >= 4;
    return glued ? c.replies.substr(1) : c.replies;
}

} // namespace

TEST(AstmLink, SameAnswersAndMessagesHoweverTheStreamIsCut)
{
    for (const Case& c : Cases()) {
        std::string firstRecords;
        for (const auto& cut : Cuttings(c.arrivals)) {
            LinkRig rig(c.code);
            ASSERT_TRUE(rig.link) << c.code;
            for (const auto& a : cut) rig.Feed(a);
            EXPECT_EQ(rig.replies, Answers(c, cut)) << c.code;
            ASSERT_EQ(Parsed().size(), c.parses) << c.code;
            const auto& last = Parsed().back();
            EXPECT_EQ(last.records.size(), c.records) << c.code;
            std::string joined;
            for (const auto& r : last.records) joined += r + "|";
            if (firstRecords.empty()) firstRecords = joined;
            EXPECT_EQ(joined, firstRecords) << c.code;
            EXPECT_EQ(rig.ends, 0);
        }
    }
}

// The last frame with its terminator record, then EOT: in an arrival of its own the frame is
// answered ACK at once, before any EOT comes (an instrument that waits for it is not left hanging);
// in the EOT's arrival 2600 answers that arrival with nothing, while 2100 and 2450, which end only at
// an arrival that begins with EOT, answer it ACK like every other.
TEST(AstmLink, LastFrameAnsweredAloneAndWithItsEotAsTheMemberSays)
{
    struct Cut {
        std::string code;
        bool glued;
        std::string answers;
    };
    const std::string last = Frame(2, "L|1|N");
    for (const Cut& c : {Cut{"2600", false, ACK + ACK + ACK}, Cut{"2600", true, ACK + ACK},
                         Cut{"2100", false, ACK + ACK + ACK}, Cut{"2100", true, ACK + ACK + ACK},
                         Cut{"2450", false, ACK + ACK + ACK}, Cut{"2450", true, ACK + ACK + ACK}}) {
        LinkRig rig(c.code);
        rig.Feed(ENQ);
        rig.Feed(Frame(1, "H|\\^&"));
        if (c.glued) {
            rig.Feed(last + EOT);
        } else {
            rig.Feed(last);
            EXPECT_EQ(rig.replies, ACK + ACK + ACK) << c.code << ": the last frame waits for its ACK";
            rig.Feed(EOT);
        }
        EXPECT_EQ(rig.replies, c.answers) << c.code << (c.glued ? " glued" : " apart");
        EXPECT_EQ(Parsed().size(), 1u) << c.code;
    }
}

// The same with the records sent as lines, without E1381 framing (2600 opens on any chunk): the
// arrival that ends with the EOT is answered by nothing, the line in it included; a line in an
// arrival of its own is answered ACK at once.
TEST(AstmLink, ALastRecordSentAsALineIsAnsweredAsTheLastFrameIs)
{
    for (const bool glued : {false, true}) {
        for (const bool enq : {true, false}) {
            LinkRig rig("2600");
            std::string answered;
            if (enq) {
                rig.Feed(ENQ);
                answered += ACK;
            }
            rig.Feed("H|\\^&|||MEK-9100\r");
            answered += ACK;
            EXPECT_EQ(rig.replies, answered);
            if (glued) {
                rig.Feed("L|1|N\r" + EOT);
            } else {
                rig.Feed("L|1|N\r");
                answered += ACK;
                EXPECT_EQ(rig.replies, answered) << "the line waits for no EOT to be answered";
                rig.Feed(EOT);
            }
            EXPECT_EQ(rig.replies, answered) << (glued ? "glued" : "apart") << (enq ? ", after ENQ" : "");
            EXPECT_EQ(Parsed().size(), 1u);
        }
    }
}

// A member that opens its transmission only with ENQ (2100, 2450) takes a record sent as a line
// after the ENQ as a frame: stored, answered and read; before the ENQ it opens nothing.
TEST(AstmLink, RecordsSentAsLinesAfterTheEnqAreStoredAndAnswered)
{
    for (const char* code : {"2100", "2450"}) {
        SCOPED_TRACE(code);
        LinkRig rig(code);
        rig.Feed("P|1||00-999\r");
        EXPECT_EQ(rig.replies, "") << "idle: no transmission opens on it";
        rig.Feed(ENQ);
        rig.Feed("H|\\^&|||Afinion\r");
        rig.Feed("P|1||12-345\r");
        rig.Feed("R|1|^^^HbA1c|5.6|%||N||||||20240501101500\r");
        rig.Feed("L|1|N\r");
        EXPECT_EQ(rig.replies, ACK + ACK + ACK + ACK + ACK);
        rig.Feed(EOT);
        EXPECT_EQ(rig.replies, ACK + ACK + ACK + ACK + ACK) << "the EOT is not answered";
        ASSERT_EQ(Parsed().size(), 1u);
        EXPECT_EQ(Parsed()[0].blockCount, 6);
        EXPECT_EQ(rig.BlockText(2), "P|1||12-345\r\r\n");
        EXPECT_EQ(rig.BlockText(3), "R|1|^^^HbA1c|5.6|%||N||||||20240501101500\r\r\n");
    }
}

TEST(AstmLink, BlockFilesHoldEachUnitAndTheParserTheirCount)
{
    LinkRig rig("2100");
    for (const auto& a : Cases()[0].arrivals) rig.Feed(a);
    ASSERT_EQ(Parsed().size(), 1u);
    EXPECT_EQ(Parsed()[0].blockCount, 5);
    EXPECT_EQ(rig.BlockText(0), "\x05\r\n");
    EXPECT_EQ(rig.BlockText(2), Frame(2, "P|1||12-345"));
    EXPECT_EQ(rig.BlockText(4), "\x04\r\n");
    // One reception line per unit, numbered from 0.
    EXPECT_NE(std::find_if(rig.pane.begin(), rig.pane.end(),
                           [](const std::string& l) {
                               return l.find("受信データ出力(Write) -- 2100 -ASC-0004 : 2026-12-15 14:05:33") !=
                                      std::string::npos;
                           }),
              rig.pane.end());
}

TEST(AstmLink, IdEntryTwoOrThreeEndsAfterTheParseBeforeTheAnswerAfterTheEnd)
{
    for (const std::string mode : {"2", "3", "0"}) {
        LinkRig rig("1091");
        rig.ctx.settings.idEntry = mode;
        rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return &RecordParse; }});
        for (const auto& a : {ENQ, Frame(1, "L|1|N"), EOT}) rig.Feed(a);
        EXPECT_EQ(rig.replies, mode == "0" ? "\x06\x04" : "") << mode;
        EXPECT_EQ(rig.ends, mode == "0" ? 0 : 1) << mode;
    }
}

// 1091 answers once, after the end: an equal message after that answer cannot be told from a
// second measurement, and is kept and said. 2321 answers nothing: no answer to miss, no doubt.
TEST(AstmLink, AnEqualMessageAfterTheAnswerToTheEndIsKeptAndSaid)
{
    for (const char* code : {"1091", "2321"}) {
        SCOPED_TRACE(code);
        LinkRig rig(code);
        rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return &RecordParse; }});
        const std::size_t before = Parsed().size();
        for (int twice = 0; twice < 2; ++twice)
            for (const auto& a : {ENQ, Frame(1, "H|\\^&"), Frame(2, "R|1|^^^PH|6.5"), Frame(3, "L|1|N"), EOT}) rig.Feed(a);
        EXPECT_EQ(Parsed().size(), before + 2);
        const bool said = std::any_of(rig.pane.begin(), rig.pane.end(), [](const std::string& l) {
            return l.find(qz::capture::kKeptBothLine) != std::string::npos;
        });
        EXPECT_EQ(said, std::string(code) == "1091");
    }
}

TEST(AstmLink, AMessageThatNeverEndsIsGivenUpAfterTheReceiveTimeOut)
{
    LinkRig rig("2100");
    rig.Feed(ENQ + Frame(1, "H|\\^&"));
    EXPECT_EQ(rig.wakeAt, 30000);
    rig.Advance(29999);
    rig.Advance(1);
    EXPECT_TRUE(Parsed().empty());
    EXPECT_NE(rig.pane.back().find("受信を破棄しました"), std::string::npos);
    // The EOT that comes late starts nothing; a new ENQ a fresh message.
    rig.Feed(EOT);
    rig.Feed(ENQ + Frame(1, "L|1|N") + EOT);
    ASSERT_EQ(Parsed().size(), 1u);
    EXPECT_EQ(Parsed()[0].blockCount, 3);
}

TEST(AstmLink, DamagedFramesAreRefusedAndNothingOfThemIsStored)
{
    const std::string good = Frame(2, "P|1||12-345");
    std::string badSum = good;
    badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
    // 100 kB of a frame whose ETX never comes: cut at the frame limit, the rest of it no record.
    const std::string endless = "\x02" "2P|1||" + std::string(100 * 1024, '9') + "\r";
    struct Damage {
        const char* what;
        std::string frame;
    };
    for (const Damage& d : {Damage{"checksum", badSum}, Damage{"frame number", Frame(3, "P|1||12-345")},
                            Damage{"no ETX", endless}}) {
        const std::string head = ENQ + Frame(1, "H|\\^&");
        // As sent, all in one, and the damaged frame cut at its middle.
        const std::vector<std::vector<std::string>> cuttings{
            {head, d.frame},
            {head + d.frame},
            {head, d.frame.substr(0, d.frame.size() / 2), d.frame.substr(d.frame.size() / 2)}};
        for (const auto& cut : cuttings) {
            LinkRig rig("2100");
            for (const auto& a : cut) rig.Feed(a);
            EXPECT_EQ(rig.replies, ACK + ACK + "\x15") << d.what;
            // Sent again whole, the message goes on and is parsed without any of the damaged bytes.
            for (const auto& a : {good, Frame(3, "L|1|N"), EOT}) rig.Feed(a);
            EXPECT_EQ(rig.replies, ACK + ACK + "\x15" + ACK + ACK) << d.what;
            ASSERT_EQ(Parsed().size(), 1u) << d.what;
            EXPECT_EQ(Parsed()[0].blockCount, 5) << d.what;
            EXPECT_EQ(rig.BlockText(2), good) << d.what;
            EXPECT_TRUE(std::any_of(rig.pane.begin(), rig.pane.end(),
                                    [](const std::string& l) { return l.find("のためNAKを送信しました") != std::string::npos; }))
                << d.what;
        }
    }
    {
        // The last frame again (its ACK was lost): acknowledged, kept once.
        LinkRig rig("2600");
        for (const auto& a : {ENQ, Frame(1, "H|\\^&"), Frame(1, "H|\\^&"), Frame(2, "L|1|N"), EOT}) rig.Feed(a);
        EXPECT_EQ(rig.replies, ACK + ACK + ACK + ACK);
        ASSERT_EQ(Parsed().size(), 1u);
        EXPECT_EQ(Parsed()[0].records.size(), 4u);
    }
    {
        // A member that never answers cannot ask for the frame again: the message is kept raw, not
        // parsed.
        LinkRig rig("2321");
        for (const auto& a : {Frame(1, "H|\\^&"), badSum, Frame(3, "L|1|N")}) rig.Feed(a);
        EXPECT_TRUE(Parsed().empty());
        EXPECT_FALSE(Files(rig.base() / "Slog").empty());
        for (const auto& a : {Frame(1, "H|\\^&"), Frame(2, "L|1|N")}) rig.Feed(a);
        EXPECT_EQ(Parsed().size(), 1u);
    }
}

TEST(LinkBlocks, TwoSlotsOfOneCodeInOneDataFolderKeepTheirBlocksApart)
{
    // One capture process per slot: each link keeps its blocks in its slot's own folder, so that a
    // reception of slot 2, which makes its folder anew, leaves slot 1's blocks (read back by its
    // parser) as they were.
    const std::string oul = "MSH|^~\\&|BiOLiS30i|LAB|||20240105093000||OUL^R22|MSG1|P|2.5\rPID|1||123\rOBX|1|NM|GLU||98\r";
    const struct {
        std::string code;
        std::vector<std::string> arrivals;
        std::int64_t quietMs;  // the quiet time that ends the member's message, 0 for an end mark
    } members[] = {
        {"2100", {ENQ, Frame(1, "H|\\^&"), Frame(2, "L|1|N"), EOT}, 0},
        {"2600", {ENQ, Frame(1, "H|\\^&"), Frame(2, "L|1|N"), EOT}, 0},
        {"2360", {"\x0b" + oul + "\x1c\r"}, 0},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.code);
        LinkRig one(m.code), two(m.code);
        one.ctx.slot = "1";
        one.Remake();
        two.ctx.slot = "2";
        two.ctx.baseFolder = one.ctx.baseFolder;
        two.Remake();
        for (LinkRig* rig : {&one, &two}) {
            for (const auto& a : m.arrivals) rig->Feed(a);
            rig->Advance(m.quietMs);
        }
        ASSERT_EQ(Parsed().size(), 2u);
        EXPECT_EQ(Parsed()[0].folder.filename().string(), "c" + m.code + "_1");
        EXPECT_EQ(Parsed()[1].folder.filename().string(), "c" + m.code + "_2");
        EXPECT_FALSE(LinkRig::Files(Parsed()[0].folder).empty()) << "slot 2's reception left slot 1's blocks";
    }
}

TEST(AstmLink, QuietTimeEndsTheMessageOfTheCodeWithoutAnEndMark)
{
    LinkRig rig("1101");
    rig.Feed("R|1|CRP|0.3");
    rig.Advance(2000);
    rig.Feed("\r");
    rig.Advance(2999);
    EXPECT_TRUE(Parsed().empty());
    rig.Advance(1);
    ASSERT_EQ(Parsed().size(), 1u);
    EXPECT_EQ(Parsed()[0].records[0], "R|1|CRP|0.3\r");
    EXPECT_EQ(rig.wakeAt, -1);
}

TEST(AstmLink, ARunawayStreamIsCutOffWithItsBytesKept)
{
    LinkRig rig("2490");
    rig.Feed(std::string(kMessageLimit + 1, 'x'));
    EXPECT_EQ(rig.closes, 1);
    EXPECT_TRUE(Parsed().empty());
    EXPECT_FALSE(Files(rig.base() / "Slog").empty());
}

TEST(AstmLink, RandomBytesNeverCrashAndNeverGrowPastTheLimit)
{
    std::mt19937 gen(7);
    for (const std::string code : {"2100", "2321", "2600", "1762", "2490", "1101"}) {
        LinkRig rig(code);
        std::size_t fed = 0;
        while (fed < 16 * 1024 && rig.closes == 0) {
            std::string chunk(1 + gen() % 512, '\0');
            for (char& ch : chunk) ch = static_cast<char>(gen() % 32 == 0 ? gen() % 6 : gen() % 256);
            rig.Feed(chunk);
            fed += chunk.size();
            rig.Advance(10);
        }
        rig.Advance(60000);
        SUCCEED() << code;
    }
}

TEST(AfinionEdit, OneResultFilePerPatientWithMappedItemsAndFlags)
{
    LinkRig rig("2100", &AfinionEdit);
    rig.ctx.jyusinWKPath = (rig.base() / "wk").string();
    rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return &AfinionEdit; }});
    const std::vector<std::string> stream{
        ENQ,
        Frame(1, "H|\\^&|||Afinion"),
        Frame(2, "P|1||00123"),
        Frame(3, "R|1|^^^HbA1c|5.6|%||HH||||||20240501101500"),
        Frame(4, "R|2|^^^Chol|<0.5|mmol/L||!||||||20240601111111"),
        Frame(5, "R|3|^^^Odd|0|u||||||||"),
        Frame(6, "P|2||12-345"),
        Frame(7, "R|1|^^^CRP|12.30|mg/L||L"),
        Frame(0, "L|1|N"),
        EOT,
    };
    for (const auto& a : stream) rig.Feed(a);
    const auto files = Files(rig.ctx.jyusinDataPath);
    ASSERT_EQ(files.size(), 2u);
    const std::string first = ReadText(files[0]), second = ReadText(files[1]);
    EXPECT_NE(first.find("20240501,101500,,123,2100,NET-1,000000,2100070,HbA1c,H,,,,5.6,%,HVM,,,\r\n"), std::string::npos)
        << first;
    EXPECT_NE(first.find(",2100,NET-1,000000,2100010,Chol,,,,,＜0.5,mmol/L,HVM,,,result ambiguous\r\n"), std::string::npos)
        << first;
    // A measured zero is written, an unknown test under its own name.
    EXPECT_NE(first.find(",Odd,Odd,,,,,0,u,HVM,,,\r\n"), std::string::npos) << first;
    EXPECT_NE(second.find("20240501,101500,,12345,2100,NET-1,000000,2100080,CRP,L,,,,12.30,mg/L,HVM,,,\r\n"),
              std::string::npos)
        << second;
    // Names are taken as the files are begun (work names 1 and 2) and then moved (3 and 4); the next
    // transmission's single file takes 5 and 6.
    const auto endsWith = [](const std::filesystem::path& p, const std::string& tail) {
        return p.filename().string().ends_with(tail);
    };
    EXPECT_TRUE(endsWith(files[0], "00003~QZB.csv")) << files[0];
    EXPECT_TRUE(endsWith(files[1], "00004~QZB.csv")) << files[1];
    // Both files moved, then one closing line naming the last row's patient.
    std::vector<std::string> closing;
    for (const std::string& l : rig.pane)
        if (l.rfind("出力完了(Write) -- ", 0) == 0) closing.push_back(l);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].rfind("出力完了(Write) -- 2100-12345-", 0), 0u) << closing[0];
    for (const auto& a : std::vector<std::string>{ENQ, Frame(1, "P|1||7"), Frame(2, "R|1|^^^CRP|1.0|mg/L"), EOT})
        rig.Feed(a);
    const auto after = Files(rig.ctx.jyusinDataPath);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(endsWith(after[2], "00006~QZB.csv")) << after[2];
}

TEST(AfinionEdit, RecordsOnlyInTheOpeningBlockGiveNoFile)
{
    LinkRig rig("2100", &AfinionEdit);
    rig.ctx.jyusinWKPath = (rig.base() / "wk").string();
    rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return &AfinionEdit; }});
    rig.Feed(ENQ + EOT);
    EXPECT_TRUE(Files(rig.ctx.jyusinDataPath).empty());
    EXPECT_NE(rig.pane.back().find("検査データなし -- 2100-0-0:"), std::string::npos) << rig.pane.back();
    // Nothing went over, and the transmission stands in its block files as every one does: no raw
    // copy of its own.
    EXPECT_EQ(rig.BlockText(0), ENQ + "\r\n");
    EXPECT_EQ(rig.BlockText(1), EOT + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(rig.base() / "Slog"));
}

// A patient whose results hold no value gives no line: no empty result goes over for it, the next
// patient's result does.
TEST(AfinionEdit, APatientWithoutValuesHandsOverNoEmptyFile)
{
    LinkRig rig("2100", &AfinionEdit);
    rig.ctx.jyusinWKPath = (rig.base() / "wk").string();
    rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return &AfinionEdit; }});
    for (const auto& a : std::vector<std::string>{ENQ, Frame(1, "P|1||5"), Frame(2, "R|1|^^^CRP||mg/L"),
                                                  Frame(3, "P|2||6"), Frame(4, "R|1|^^^CRP|1.0|mg/L"), EOT})
        rig.Feed(a);
    const auto files = Files(rig.ctx.jyusinDataPath);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(ReadText(files[0]).find(",6,2100,NET-1,000000,2100080,CRP,,,,,1.0,mg/L,HVM,,,\r\n"), std::string::npos);
}

// Records sent as CR LF lines after the ENQ, some with a frame number in front and some framed
// between them: every one is answered once and read as its record, the patient of a line included.
TEST(AfinionEdit, RecordLinesAmongFramesAfterTheEnqAreReadAsTheirRecords)
{
    LinkRig rig("2100", &AfinionEdit);
    rig.ctx.jyusinWKPath = (rig.base() / "wk").string();
    rig.link = MakeLink(LinkEnv{rig.ctx, [](const std::string&) { return &AfinionEdit; }});
    const std::vector<std::string> stream{
        ENQ,
        Frame(1, "H|\\^&|||Afinion"),
        "2P|1||00-123\r\n",
        "3R|1|^^^HbA1c|5.6|%||N||||||20240501101500\r\n",
        Frame(4, "R|2|^^^CRP|12.30|mg/L||L"),
        "L|1|N\r\n",
        EOT,
    };
    for (const auto& a : stream) rig.Feed(a);
    EXPECT_EQ(rig.replies, ACK + ACK + ACK + ACK + ACK + ACK);
    const auto files = Files(rig.ctx.jyusinDataPath);
    ASSERT_EQ(files.size(), 1u);
    const std::string text = ReadText(files[0]);
    EXPECT_NE(text.find("20240501,101500,,123,2100,NET-1,000000,2100070,HbA1c,,,,,5.6,%,HVM,,,\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(",123,2100,NET-1,000000,2100080,CRP,L,,,,12.30,mg/L,HVM,,,\r\n"), std::string::npos) << text;
}

// Killed after the first part of a record was answered (its frame ended with ETB): the journal
// knows the record did not come whole, so at the next start its sample is no result; the frames
// the kill left are kept raw.
TEST(AstmLink, ASampleCutAtAnAnsweredEtbFrameByAKillIsNoResultAtTheNextStart)
{
    namespace fs = std::filesystem;
    LinkRig rig("2100");
    for (const std::string& a : {std::string(ENQ), Frame(1, "H|\\^&|||Afinion"), Frame(2, "P|1||00123"),
                                 Frame(3, "R|1|^^^HbA1c|5.6|%||N"), qz::serial::test::AstmFrame(4, "R|2|^^^CRP|1", false)})
        rig.Feed(a);
    EXPECT_EQ(rig.replies, ACK + ACK + ACK + ACK + ACK);
    // A kill leaves the journal as it is: kept aside while the link goes, then put back.
    const fs::path aside = rig.base() / "aside";
    std::vector<fs::path> journals;
    for (const auto& e : fs::directory_iterator(rig.base()))
        if (e.path().filename().string().find("-open-") != std::string::npos) journals.push_back(e.path());
    ASSERT_EQ(journals.size(), 1u);
    fs::copy(journals[0], aside, fs::copy_options::recursive);
    rig.link.reset();
    fs::rename(aside, journals[0]);
    rig.Remake();
    LinkOutput out;
    rig.link->TakeUpLeft(out);
    EXPECT_TRUE(Parsed().empty()) << "a sample without all its records went over";
    EXPECT_FALSE(fs::exists(journals[0]));
}
