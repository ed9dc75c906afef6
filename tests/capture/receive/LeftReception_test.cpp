// A reception that a kill left open in its folder, taken up at the next start: the routine is run
// on the fake port and left where a kill would leave it (its stop never reaches the receive frame
// that would settle it), then the start's take-up runs as the receive loop runs it.
#include "capture/receive/LeftReception.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"
#include "capture/receive/ReceiveFrame.h"
#include "tests/capture/receive/ReceiveFixture.h"
#include "tests/capture/serialkit/AstmFrames.h"

namespace qz::receive {
namespace {

using serial::test::AstmFrame;
using serial::test::AstmRecord;

const std::string kEnq = "\x05", kEot = "\x04";

struct LeftFixture : test::ReceiveFixture {
    std::vector<std::vector<std::string>> kept;  // the text records of each keep
    std::vector<bool> cut;                       // whether each keep was of a cut transmission
    std::vector<capture::CutLines> lines;         // and what each says of cuts
    void SetUp() override
    {
        test::ReceiveFixture::SetUp();
        keep = [this](const Reception& r) {
            std::vector<std::string> records;
            for (const std::string& record : r.records)
                if (!record.empty() && record != kEnq && record != kEot) records.push_back(record);
            kept.push_back(records);
            cut.push_back(r.cutShort);
            lines.push_back(r.cutLines);
            return Stored::Kept;
        };
    }
    // The routine on `sends`, each step after the receiver's last answer, stopped well after the
    // last one: left as a kill leaves it.
    void KilledAfter(const std::vector<std::string>& sends)
    {
        std::vector<test::Step> script;
        for (const std::string& s : sends) script.push_back({20, s});
        Play(script);
        waiter.StopAt(clock.NowMs() + 20000);
        Run();
        waiter.ClearStop();
    }
    int TakeUp() { return TakeUpLeftReceptions(ctx, keep); }
    // The routine through the receive frame, as the loop runs it, stopped once it waits on and on.
    Outcome Framed(const std::vector<test::Step>& script)
    {
        Play(script);
        waiter.StopAt(clock.NowMs() + 120000);
        ReceiveCall call{ec, ctx};
        call.memory = &memory;
        call.keep = keep;
        const Outcome o = RunReception(call, FindReceiveRoutine(ctx.Code4())->run);
        waiter.ClearStop();
        got = call.out;
        return o;
    }
};

std::vector<std::string> Frames(const std::vector<std::string>& records, bool enq = true)
{
    std::vector<std::string> out;
    if (enq) out.push_back(kEnq);
    int n = 1;
    for (const std::string& r : records) out.push_back(AstmFrame(n++ % 8, r));
    return out;
}

const std::string kHead = "H|\\^&|||XN^1|||||||P|1|20261216102030";
const std::string kP1 = "P|1|111", kO1 = "O|1|41", kR1 = "R|1|^^^1+300|98|mg/dL";
const std::string kP2 = "P|2|222", kO2 = "O|1|42", kR2 = "R|1|^^^1+300|77|mg/dL";

TEST_F(LeftFixture, TheSamplesAnsweredBeforeAKillGoOverOnceAtTheNextStartAndTheRestIsKeptRaw)
{
    Code("1610", "CRLF");
    KilledAfter(Frames({kHead, kP1, kO1, kR1, kP2}));
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(TakeUp(), 1);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(cut[0]);
    EXPECT_EQ(kept[0], (std::vector<std::string>{AstmRecord(AstmFrame(1, kHead)), AstmRecord(AstmFrame(2, kP1)),
                                                  AstmRecord(AstmFrame(3, kO1)), AstmRecord(AstmFrame(4, kR1))}));
    // The sample whose records did not all come is no result: kept raw, with the line that says so.
    EXPECT_TRUE(SlogHolds(kP2));
    EXPECT_TRUE(PaneHas("前回の受信途中のデータを保存しました"));
    // Taken up once: a start after it finds nothing.
    EXPECT_EQ(TakeUp(), 0);
    EXPECT_EQ(kept.size(), 1u);
    // The analyser, its transmission broken off, sends the whole message again: it is read whole,
    // naming the cut whose lines it withholds (the sample that went over at the start).
    std::vector<std::string> whole = Frames({kHead, kP1, kO1, kR1, kP2, kO2, kR2, "L|1|N"});
    whole.push_back(kEot);
    std::vector<test::Step> script;
    for (const std::string& s : whole) script.push_back({20, s});
    ASSERT_EQ(Framed(script), Outcome::Complete);
    ASSERT_EQ(kept.size(), 2u);
    const std::vector<std::string>& second = kept[1];
    EXPECT_EQ(std::count(second.begin(), second.end(), AstmRecord(AstmFrame(2, kP1))), 1) << second.size();
    EXPECT_EQ(std::count(second.begin(), second.end(), AstmRecord(AstmFrame(5, kP2))), 1) << second.size();
    EXPECT_FALSE(lines[0].remembers.empty());
    EXPECT_EQ(lines[1].resentOf, lines[0].remembers);
}

// A kill after the first part of a record (its frame ended with ETB and was answered): the sample
// that record belongs to has not come whole, so nothing of it goes over at the start; the answered
// part is kept raw with the rest. The analyser's resend then gives the sample once, whole.
TEST_F(LeftFixture, ASampleWhoseRecordWasCutAtAnAnsweredEtbFrameIsKeptRawAtTheNextStart)
{
    Code("1610", "CRLF");
    std::vector<std::string> sends = Frames({kHead, kP1, kO1, kR1});
    sends.push_back(AstmFrame(5, "R|2|^^^2+310|4", false));
    KilledAfter(sends);
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(TakeUp(), 1);
    EXPECT_TRUE(kept.empty()) << "a sample without all its records went over";
    EXPECT_TRUE(SlogHolds("R|2|^^^2+310|4"));
    EXPECT_TRUE(PaneHas("前回の受信途中のデータを保存しました"));
    std::vector<std::string> whole = Frames({kHead, kP1, kO1, kR1, "R|2|^^^2+310|45|mg/dL", "L|1|N"});
    whole.push_back(kEot);
    std::vector<test::Step> script;
    for (const std::string& s : whole) script.push_back({20, s});
    ASSERT_EQ(Framed(script), Outcome::Complete);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::count(kept[0].begin(), kept[0].end(), AstmRecord(AstmFrame(2, kP1))), 1);
}

TEST_F(LeftFixture, AMessageWhoseEveryFrameWasAnsweredGoesOverWholeWhenTheKillCameBeforeItsEot)
{
    // The Clinitek 500 keeps its message at the EOT; the analyser has every answer by then and
    // sends nothing again.
    Code("0320", "CRLF");
    KilledAfter(Frames({"H|\\^&||PSWD|SIEMENS CLINITEK", "P|1|12|20261215101500|000045", "R|1|x|GLU|x|<100", "L|1"}));
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(TakeUp(), 1);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].size(), 3u);  // the header and the sample's records
    EXPECT_TRUE(PaneHas("前回の受信で応答済みの検体を出力しました"));
    EXPECT_EQ(TakeUp(), 0);
}

// Receivers whose blocks carry no ASTM records answer each block as it comes; killed before the
// exchange's end (the quiet end, the closing record, the EOT), what was answered goes over at the next
// start, read as the reception, once.
TEST_F(LeftFixture, TextBlocksAnsweredAsTheyCameGoOverAtTheNextStartAfterAKillBeforeTheEnd)
{
    struct Case {
        const char* code;
        const char* delimiter;
        std::vector<std::string> sends;
        std::vector<std::string> held;  // what the records handed over at the start hold
    };
    const std::string keyword = "\x02" "ABCDE0101,MACHINE,,SP-350,IDNO.,,00456,DATE,,2026-12-16,TIME,,11:00:00\x17";
    const std::vector<Case> cases{
        // FREND: each message answered by its type; the kill comes before the quiet end.
        {"2220", "ETX",
         {"\x02 xFREND|P77||0042|||10|5.2|mg/L|0.5||20261215|103000\x03",
          "\x02 xFREND|P88||0043|||28|0|uIU/mL|0.01||20261216|110500\x03"},
         {"P77", "P88"}},
        // The glycohaemoglobin analyser's lines (a sample's "01", "02" and "03" records), each answered;
        // the kill comes before the EOT.
        {"1695", "CRLF",
         {"\x02" "01" + std::string(21, ' ') + "000456\r\n", "\x02" "02" + std::string(12, ' ') + "  12\r\n",
          "\x02" "03" + std::string(104, ' ') + "   6.5\r\n"},
         {"000456", "  12", "   6.5"}},
        // A spirometer's examination: ENQ, the control block, the keyword and measurement blocks, each
        // answered; the kill comes before the closing record.
        {"0150", "ETX",
         {kEnq, "\x01" "ABCDE0000" + std::string(18, ' ') + "01010201\x17", keyword,
          "\x02" "ABCDE0201VC,L,4.00,3.30,82.5,x,y\x17"},
         {"01010201", "00456", "3.30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        kept.clear();
        Code(c.code, c.delimiter);
        KilledAfter(c.sends);
        EXPECT_TRUE(kept.empty());
        EXPECT_EQ(TakeUp(), 1);
        ASSERT_EQ(kept.size(), 1u);
        std::string all;
        for (const std::string& r : kept[0]) all += r + "\n";
        for (const std::string& part : c.held) EXPECT_NE(all.find(part), std::string::npos) << part << " in\n" << all;
        EXPECT_TRUE(PaneHas("前回の受信で応答済みの検体を出力しました"));
        EXPECT_EQ(TakeUp(), 0);
        EXPECT_EQ(kept.size(), 1u);
    }
}

// Analysers that send a sample a frame, each frame answered: killed after some frames, the next
// start hands those over; the analyser, its transmission cut, sends it all again, and that adds only
// the frames not handed over. Two equal frames of one transmission are two samples, at the start
// and in the resend, and the same transmission again once the resend ended normally is another
// measurement.
TEST_F(LeftFixture, ASampleAFrameGoesOverOnceWhenTheTransmissionKilledIsSentAgainWhole)
{
    struct Case {
        const char *code, *delimiter, *end;
        bool enq;  // the transmission opens with ENQ
    };
    const Case cases[] = {
        {"1380", "ETB", "\x17", false},
        {"1580", "ETX", "\r\n\x03", false},
        {"1840", "ETX", "\x03", false},
        {"2570", "ETX", "\x03", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        kept.clear();
        lines.clear();
        Code(c.code, c.delimiter);
        // Two strips all negative, without a time: equal frames.
        const std::string a = "000000,x,x,S00000000,0,x,,,0 -", b = "000456,x,x,S00000013,0,x,,,0 2+",
                          d = "000789,x,x,S00000014,0,x,,,0 1+";
        const auto frames = [&](const std::vector<std::string>& texts, bool eot) {
            std::vector<std::string> out;
            if (c.enq) out.push_back(kEnq);
            for (const std::string& t : texts) out.push_back(t + c.end);
            if (eot) out.push_back(kEot);
            return out;
        };
        const auto texts = [](const std::vector<std::string>& records) {
            std::vector<std::string> out;
            for (std::string r : records) {
                while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
                out.push_back(r);
            }
            return out;
        };
        KilledAfter(frames({a, a, b}, false));
        // The next start is another process: it knows what was kept from the slot's memory file.
        process.resendMemories.bySlot.clear();
        EXPECT_EQ(TakeUp(), 1);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(texts(kept[0]), (std::vector<std::string>{a, a, b}));
        std::vector<test::Step> script;
        for (const std::string& s : frames({a, a, b, d}, true)) script.push_back({20, s});
        ASSERT_EQ(Framed(script), Outcome::Complete);
        ASSERT_EQ(kept.size(), 2u);
        // Read whole, naming the cut: the parse withholds the lines the cut handed over (each as
        // often as it gave it), so that only d goes over.
        EXPECT_EQ(texts(kept[1]), (std::vector<std::string>{a, a, b, d}));
        EXPECT_FALSE(lines[0].remembers.empty());
        EXPECT_EQ(lines[1].resentOf, lines[0].remembers);
        // Ended normally: the same frames later are other measurements.
        ASSERT_EQ(Framed(script), Outcome::Complete);
        ASSERT_EQ(kept.size(), 3u);
        EXPECT_EQ(texts(kept[2]), (std::vector<std::string>{a, a, b, d}));
        EXPECT_TRUE(lines[2].resentOf.empty());
    }
}

// Where the keep step does not run at the frames' end (the loop stores the reception after the
// routine), the whole transmission again after a kill cannot be told: it is kept both, and said.
TEST_F(LeftFixture, FramesAgainAfterAKillThatTheLoopStoresAreKeptBothAndSaid)
{
    Code("1380", "ETB");
    KilledAfter({"R 000123 AST 12.5\x17"});
    process.resendMemories.bySlot.clear();
    EXPECT_EQ(TakeUp(), 1);
    keep = nullptr;
    ASSERT_EQ(Framed({{20, "R 000123 AST 12.5\x17"}, {20, "R 000456 GLU 98\x17"}, {20, kEot}}), Outcome::Complete);
    EXPECT_EQ(got.stored, Stored::Later);
    EXPECT_TRUE(PaneHas(std::string(capture::kKeptBothLine)));
}

// Blocks answered one by one whose exchange marks no resend (FREND's messages, the standard
// receiver's lines): the same blocks again after a kill, in an exchange that ended normally, may be
// the instrument's resend or another measurement. Both are kept, and said once.
TEST_F(LeftFixture, TextBlocksAgainAfterAKillAreKeptBothAndSaidOnce)
{
    struct Case {
        const char *code, *delimiter;
        std::vector<std::string> sends;  // answered, then the kill
        std::vector<std::string> again;  // after the next start, ended normally ("" a quiet line)
    };
    const std::string frend1 = "\x02 xFREND|P77||0042|||10|5.2|mg/L|0.5||20261215|103000\x03",
                      frend2 = "\x02 xFREND|P88||0043|||28|0|uIU/mL|0.01||20261216|110500\x03";
    const std::vector<std::string> lines{"\x02" "01" + std::string(21, ' ') + "000456\r\n",
                                         "\x02" "02" + std::string(12, ' ') + "  12\r\n"};
    const std::vector<std::string> examination{kEnq, "\x01" "ABCDE0000" + std::string(18, ' ') + "01010201\x17",
                                               "\x02" "ABCDE0101,MACHINE,,SP-350,IDNO.,,00456\x17",
                                               "\x02" "ABCDE0201VC,L,4.00,3.30,82.5,x,y\x03"};
    const auto ended = [](std::vector<std::string> blocks, const char* end) {
        if (*end) blocks.push_back(end);
        return blocks;
    };
    const std::vector<Case> cases{
        // FREND: two equal readings (a control measured twice) and another; after the start the
        // analyser sends the last one again, alone.
        {"2220", "ETX", {frend1, frend1, frend2}, {frend2}},
        {"1695", "CRLF", lines, ended(lines, "\x04")},
        // A spirometer's examination, kept by the loop before its end is answered.
        {"0150", "ETX", examination, ended(examination, "\x04")},
    };
    const std::string line(capture::kKeptBothLine);
    const auto texts = [](const std::vector<std::string>& blocks) {
        return std::count_if(blocks.begin(), blocks.end(), [](const std::string& r) { return CarriesText(r); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        kept.clear();
        pane.clear();
        Code(c.code, c.delimiter);
        KilledAfter(c.sends);
        process.resendMemories.bySlot.clear();
        EXPECT_EQ(TakeUp(), 1);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(texts(kept[0]), texts(c.sends)) << "every block answered goes over, equal ones too";
        EXPECT_FALSE(PaneHas(line));
        std::vector<test::Step> script;
        for (const std::string& s : c.again) script.push_back({20, s});
        for (int again = 0; again < 2; ++again) {
            ASSERT_EQ(Framed(script), Outcome::Complete);
            // What the routine hands over is stored whole.
            ASSERT_NE(got.stored, Stored::Refused);
            EXPECT_EQ(texts(got.records), texts(c.again));
            EXPECT_EQ(std::count_if(pane.begin(), pane.end(),
                                    [&](const std::string& l) { return l.find(line) != std::string::npos; }),
                      1)
                << "said at the first exchange after the cut only";
        }
    }
}

// The same for such blocks cut short again: after the next start the standard receiver's lines come
// again and a stop cuts them before their EOT. What was answered goes over, kept both and said.
TEST_F(LeftFixture, TextBlocksAgainAfterAKillCutShortAgainAreKeptBoth)
{
    const std::vector<std::string> lines{"\x02" "01" + std::string(21, ' ') + "000456\r\n",
                                         "\x02" "02" + std::string(12, ' ') + "  12\r\n"};
    Code("1695", "CRLF");
    KilledAfter(lines);
    process.resendMemories.bySlot.clear();
    EXPECT_EQ(TakeUp(), 1);
    ASSERT_EQ(kept.size(), 1u);
    std::vector<test::Step> script;
    for (const std::string& s : lines) script.push_back({20, s});
    ASSERT_EQ(Framed(script), Outcome::Stopped);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1], kept[0]);
    EXPECT_TRUE(PaneHas(std::string(capture::kKeptBothLine)));
    EXPECT_FALSE(PaneHas(std::string(capture::kResentLine)));
}

TEST_F(LeftFixture, AReceptionSettledOrAnotherSlotsIsNotTakenUp)
{
    Code("1610", "CRLF");
    KilledAfter(Frames({kHead, kP1, kO1, kR1}));
    // Another slot of the same code starts: the folder is not its own.
    capture::CaptureContext other = ctx;
    other.slot = "2";
    EXPECT_EQ(TakeUpLeftReceptions(other, keep), 0);
    // Settled (kept, or kept raw): nothing is left for this slot's start either.
    SettleLeft(got.folder);
    EXPECT_EQ(TakeUp(), 0);
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(std::filesystem::exists(got.folder / "C1610_1.txt"));  // the blocks stay as they were
}

// A last frame that could not be kept is answered NAK: it and the EOT taken with it leave the
// reception's folder before that answer. A kill right after it leaves the next start only what
// was acknowledged: the sample the refused frame would have completed is kept raw, never handed
// over, and the analyser's resend gives it once.
TEST_F(LeftFixture, ALastFrameRefusedBeforeAKillIsNotTakenUp)
{
    for (const char* code : {"1610"}) {
        SCOPED_TRACE(code);
        Code(code, "CRLF");
        kept.clear();
        const auto accept = keep;
        int calls = 0;
        keep = [&](const Reception& r) { return ++calls == 1 ? Stored::Refused : accept(r); };
        KilledAfter(Frames({kHead, kP1, kO1, kR1 + "\rL|1|N"}));
        ASSERT_EQ(calls, 1) << "kept at the last frame";
        EXPECT_TRUE(kept.empty());
        keep = accept;
        EXPECT_EQ(TakeUp(), 1);
        for (const std::vector<std::string>& k : kept)
            for (const std::string& record : k) EXPECT_EQ(record.find("R|1|"), std::string::npos) << record;
        EXPECT_TRUE(PaneHas("前回の受信途中のデータを保存しました"));
    }
}

TEST_F(LeftFixture, AnUrineStripAnalysersFramesAreEachASampleWhenTheReceiveTimeOutCutsTheTransmission)
{
    // US-2200: one sample a frame, no frame number and no checksum. The second frame never gets
    // its end: the first one, answered, goes over; the piece is kept raw.
    Code("1840", "ETX");
    const std::string first = "\x02" "000123,x,x,S00000012,0,x,2026/12/15,10:15,0 1+      0.50\x03";
    const std::string piece = "\x02" "000456,x,x,S0000";
    Framed({{10, first}, {20, piece}});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], std::vector<std::string>{first.substr(0, first.size() - 1)});  // the block: up to its ETX
    EXPECT_TRUE(SlogHolds("000456,x,x,S0000"));
    // Killed after the next sample's frame was answered, the next start hands that one over.
    kept.clear();
    const std::string third = "\x02" "000789,x,x,S00000014,0,x,2026/12/15,10:20,0 2+      1.00\x03";
    KilledAfter({third});
    EXPECT_EQ(TakeUp(), 1);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], std::vector<std::string>{third.substr(0, third.size() - 1)});
}

} // namespace
} // namespace qz::receive
