// The capture window's own receivers on the fake port, and what every receive routine leaves on the
// line between two messages.
#include "capture/shell/WindowReceivers.h"
#include "tests/capture/receive/ReceiveFixture.h"
#include "tests/capture/serialkit/AstmFrames.h"

namespace qz::receive::test {
namespace {

using serial::test::AstmFrame;
using serial::test::AstmRecord;

const std::string ENQ = "\x05", EOT = "\x04", ACK = "\x06", NAK = "\x15";

struct WindowReceivers : ReceiveFixture {
    // The routine of the code: the window's own, else the receive-routine table's.
    Outcome RunAny()
    {
        if (const auto fn = shell::FindWindowReceiver(RoutineOf(ctx.Code4()))) {
            ReceiveCall call{ec, ctx};
            call.memory = &memory;
            call.keep = keep;
            const Outcome o = fn(call);
            got = call.out;
            return o;
        }
        return Run();
    }
    static std::string RoutineOf(const std::string& code)
    {
        for (const char* c : {"0700", "0980", "1180", "1190", "1200"})
            if (code == c)
                return "Jyusin" + code;
        return {};
    }
};

TEST_F(WindowReceivers, BadFramesAreNakedAndNotKeptRepeatsKeptOnce)
{
    struct Case {
        const char* code;
        const char* folder;
    } cases[] = {{"1190", "c1190_1"}, {"0700", "c700_1"}, {"1200", "c1200_1"}, {"1180", "c1180_1"}};
    const std::string f1 = AstmFrame(1, "H|\\^&|||SIM"), f2 = AstmFrame(2, "R|1|^^^GLU|5.4");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, "CRLF");
        const auto writesBefore = port.Writes().size();
        // Frame 1 with a checksum off by one, then right; then again (its ACK lost); frame 2 under a
        // wrong number (3), then right.
        Play({{10, ENQ + "\r\n"},
              {20, AstmFrame(1, "H|\\^&|||SIM", true, 1)},
              {20, f1},
              {20, f1},
              {20, AstmFrame(3, "R|1|^^^GLU|5.4")},
              {20, f2},
              {20, EOT + "\r\n"}});
        ASSERT_EQ(RunAny(), Outcome::Complete);
        std::vector<std::string> answers;
        for (std::size_t i = writesBefore; i < port.Writes().size(); ++i)
            answers.push_back(port.Writes()[i].bytes);
        EXPECT_EQ(answers, (std::vector<std::string>{ACK, NAK, ACK, ACK, NAK, ACK}));
        EXPECT_EQ(got.blockCount, 4);
        const std::string prefix = std::string(c.folder).substr(0, std::string(c.folder).find('_')) + "_";
        EXPECT_EQ(File(c.folder, prefix + "2.txt"), AstmRecord(f1) + "\r\n");
        EXPECT_EQ(File(c.folder, prefix + "3.txt"), AstmRecord(f2) + "\r\n");
        EXPECT_EQ(File(c.folder, prefix + "4.txt"), EOT + "\r\n");
        EXPECT_TRUE(PaneHas("チェックサム不一致のためNAKを送信しました"));
        EXPECT_TRUE(PaneHas("フレーム番号不一致のためNAKを送信しました"));
    }
}

TEST_F(WindowReceivers, BlockRowsCheckTheirFramesAndTakeTheChecksumWithTheFrame)
{
    // Code 1730 reads frames cut at ETX: the check reads the checksum that follows the record and
    // takes it off the line with its CR LF, so the next record starts at its own frame.
    Code("1730", "ETX");
    const std::string f1 = AstmFrame(1, "H|"), f2 = AstmFrame(2, "R|7.2");
    const std::string bad = AstmFrame(2, "R|7.2", true, 5);
    Play({{10, f1}, {20, bad}, {20, f2}, {20, EOT}});
    ASSERT_EQ(RunAny(), Outcome::Complete);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, NAK, ACK}));
    // The refused frame is not kept.
    EXPECT_EQ(got.records, (std::vector<std::string>{"\x02" "1H|", "\x02" "2R|7.2", EOT}));
    EXPECT_EQ(got.blockCount, 2);
}

TEST_F(WindowReceivers, AnswersLeaveAfterTheExchangesPauses)
{
    // Code 1190: a record is read once it has settled; its answer leaves after the exchange's
    // 100 ms pause and the 100 ms of the ACK itself. A frame that comes in pieces, each within the
    // port's 100 ms read time-out of the one before, is read whole although it takes longer than
    // that in all.
    Code("1190", "CRLF");
    const std::string f1 = AstmFrame(1, "H|\\^&|||SIM"), f2 = AstmFrame(2, "R|1|^^^GLU|5.4");
    port.At(10, ENQ + "\r\n");
    port.OnWrite = [&](serial::test::FakePort& p, std::string_view) {
        const std::int64_t now = p.Clock().NowMs();
        if (p.Writes().size() == 1) {
            p.At(now + 20, f1.substr(0, 5)).At(now + 100, f1.substr(5, 5)).At(now + 180, f1.substr(10));
        } else if (p.Writes().size() == 2) {
            p.At(now + 20, f2);
        } else if (p.Writes().size() == 3) {
            p.At(now + 20, EOT + "\r\n");
        }
    };
    ASSERT_EQ(RunAny(), Outcome::Complete);
    ASSERT_EQ(port.Writes().size(), 3u);
    // The start record after the pause of 1000 ms and one settle step (1 + 100 ms); a frame in
    // pieces once the queued count stood still over a step (three steps here).
    EXPECT_EQ(port.Writes()[0].atMs, 1000 + 101 + 200);
    EXPECT_EQ(port.Writes()[1].atMs, 1301 + 20 + 3 * 101 + 200);
    EXPECT_EQ(port.Writes()[2].atMs, 1824 + 20 + 101 + 200);
    EXPECT_EQ(got.records[2], AstmRecord(f1));
}

TEST_F(WindowReceivers, TheNextMessagesEnqRightBehindTheEotIsKept)
{
    // The instrument opens its next message at once: nothing between two messages purges it, so it
    // is answered without waiting for the instrument's retry.
    struct Case {
        const char* code;
        const char* delimiter;
        std::string end;
        std::string enq;
    } cases[] = {{"1610", "CRLF", EOT, ENQ},
                 {"2000", "CRLF", EOT + "\r\n", ENQ + "\r\n"},
                 {"1190", "CRLF", EOT + "\r\n", ENQ + "\r\n"},
                 // As analysers send them: ENQ and EOT without a delimiter, the ENQ right behind the EOT.
                 {"1190", "CRLF", EOT, ENQ},
                 {"0700", "CRLF", EOT, ENQ},
                 {"1200", "CRLF", EOT, ENQ},
                 {"0860", "ETX", EOT, ENQ},
                 {"2580", "CRLF", EOT, ENQ},
                 {"2000", "CRLF", EOT, ENQ}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.end.size() == 1 ? " bare" : " with line ends"));
        Code(c.code, c.delimiter);
        ec.TimeOut(0);  // no read time-out: nothing may wait for one
        const std::string first = AstmFrame(1, "H|first"), second = AstmFrame(1, "H|second");
        Play({{10, c.enq}, {20, first}, {20, c.end + c.enq}, {20, second}, {20, c.end}});
        ASSERT_EQ(RunAny(), Outcome::Complete);
        const auto afterFirst = port.Writes().size();
        ASSERT_EQ(RunAny(), Outcome::Complete);
        ASSERT_GT(port.Writes().size(), afterFirst);
        EXPECT_EQ(port.Writes()[afterFirst].bytes, ACK) << "the waiting ENQ is answered";
        bool seen = false;
        for (const auto& r : got.records)
            seen = seen || r.find("H|second") != std::string::npos;
        EXPECT_TRUE(seen);
        EXPECT_FALSE(waiter.Exhausted());
    }
}

TEST_F(WindowReceivers, TransmissionsJoinedByEotEnqCountTheirFramesFromOneAgain)
{
    // A record that begins with EOT and ENQ continues the reception (0980, and the block receivers
    // 0320 and 1620, whose readers keep each patient's sample apart); the frames after it are the
    // next transmission's, numbered from 1, and are acknowledged, not refused.
    struct Case {
        const char* code;
        const char* delimiter;
        bool etb;        // frames end with ETB
        bool lastAck;    // the end record is acknowledged too
        const char* folder;
        int firstBlock;
    } cases[] = {{"0980", "ETX", false, true, "c980_1", 0},
                 {"0320", "CRLF", false, false, "c320_1", 0},
                 {"1620", "CRLF", true, true, "c1620_1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        ec.TimeOut(0);
        const auto writesBefore = port.Writes().size();
        auto frame = [&](int n, const std::string& text) { return AstmFrame(n, text, !c.etb); };
        Play({{10, ENQ},
              {20, frame(1, "H|one")},
              {20, frame(2, "R|1|6.5")},
              {20, EOT + ENQ},
              {20, frame(1, "H|two")},
              {20, frame(2, "R|1|5.4")},
              {20, EOT}});
        ASSERT_EQ(RunAny(), Outcome::Complete);
        std::vector<std::string> answers;
        for (std::size_t i = writesBefore; i < port.Writes().size(); ++i)
            answers.push_back(port.Writes()[i].bytes);
        EXPECT_EQ(answers, std::vector<std::string>(c.lastAck ? 7 : 6, ACK));
        EXPECT_FALSE(PaneHas("不一致"));
        EXPECT_EQ(got.blockCount, c.firstBlock + 6);
        std::string all;
        for (const auto& r : got.records)
            all += r + "\n";
        EXPECT_NE(all.find("H|one"), std::string::npos);
        EXPECT_NE(all.find("R|1|5.4"), std::string::npos);
        EXPECT_NE(all.find(EOT + ENQ), std::string::npos);
        const std::string prefix = std::string(c.folder).substr(0, std::string(c.folder).find('_')) + "_";
        EXPECT_EQ(File(c.folder, prefix + std::to_string(c.firstBlock) + ".txt"), ENQ + "\r\n");
        EXPECT_FALSE(waiter.Exhausted());
    }
}

TEST_F(WindowReceivers, Code1180EndsItsReceptionAtAnEotWithTheNextEnqBehindIt)
{
    // Its reader takes a reception as one sample: the EOT ends the first message, and the ENQ right
    // behind it opens the next reception, whose frames count from 1 again.
    Code("1180", "CRLF");
    ec.TimeOut(0);
    const auto writesBefore = port.Writes().size();
    Play({{10, ENQ},
          {20, AstmFrame(1, "H|one")},
          {20, AstmFrame(2, "R|1|6.5")},
          {20, EOT + ENQ},
          {20, AstmFrame(1, "H|two")},
          {20, AstmFrame(2, "R|1|5.4")},
          {20, EOT}});
    for (const char* text : {"R|1|6.5", "R|1|5.4"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(RunAny(), Outcome::Complete);
        EXPECT_EQ(got.blockCount, 4);
        ASSERT_EQ(got.records.size(), 5u);
        EXPECT_EQ(got.records[1], ENQ);
        EXPECT_NE(got.records[3].find(text), std::string::npos);
        EXPECT_EQ(got.records[4], EOT);
        EXPECT_EQ(File("c1180_1", "c1180_4.txt"), EOT + "\r\n");
    }
    std::vector<std::string> answers;
    for (std::size_t i = writesBefore; i < port.Writes().size(); ++i)
        answers.push_back(port.Writes()[i].bytes);
    EXPECT_EQ(answers, std::vector<std::string>(6, ACK));  // each ENQ and frame, neither EOT
    EXPECT_FALSE(PaneHas("不一致"));
}

TEST_F(WindowReceivers, TextBeforeTheMessageIsKeptRawWithItsLineAndTheMessageGoesOn)
{
    // 0980 opens its message on the first record whatever it holds, 1190 on the first record read:
    // a text ended by the delimiter is that record (block 0 of 0980, block 1 of 1190) and answered,
    // and it is kept raw with its line as well, for the reader passes over it. A text that never
    // got its delimiter, cut by the read time-out, is no record: it is kept raw with its line, gets
    // no answer, and the instrument's ENQ, coming on its own seconds later, opens the message.
    struct Case {
        const char* code;
        const char* delimiter;
        bool whole;  // the text ends with the delimiter
        int firstBlock;
        bool lastAck;
    } cases[] = {{"0980", "ETX", true, 0, true}, {"0980", "ETX", false, 0, true},
                 {"1190", "CRLF", true, 1, false}, {"1190", "CRLF", false, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.whole ? " whole" : " cut"));
        Code(c.code, c.delimiter);
        pane.clear();
        const std::string noise = std::string("NOISE-BEFORE-") + c.code + (c.whole ? "-W" : "-C");
        const bool etx = c.delimiter == std::string("ETX");
        const std::string end = etx ? "" : "\r\n";
        const auto from = port.Writes().size();
        const std::vector<Step> message{{20, ENQ + end}, {20, AstmFrame(1, "H|")}, {20, EOT + end}};
        if (c.whole) {
            // The text is a record and answered: the instrument's ENQ follows that answer.
            std::vector<Step> s{{10, noise + (etx ? "\x03" : "\r\n")}};
            s.insert(s.end(), message.begin(), message.end());
            Play(s);
        } else {
            // The ENQ comes on its own, seconds after the text; each step after it once the step
            // before is answered.
            port.At(clock.NowMs() + 10, noise);
            std::vector<Step> s = message;
            s[0].delayMs = 3000;
            Play(s);
        }
        ASSERT_EQ(RunAny(), Outcome::Complete);
        const int first = c.firstBlock;
        if (c.whole) {
            EXPECT_EQ(got.records.at(first), noise);
            EXPECT_EQ(got.records.at(first + 1), ENQ);
        } else {
            EXPECT_EQ(got.records.at(first), ENQ);
            for (const std::string& r : got.records)
                EXPECT_EQ(r.find("NOISE"), std::string::npos) << r;
        }
        const int blocks = first + (c.whole ? 3 : 2);
        EXPECT_EQ(got.blockCount, blocks);
        // Cut at its ETX, the frame's record ends before its CR; cut at CR LF, it is the whole frame.
        EXPECT_EQ(got.records.at(blocks - 1), etx ? std::string("\x02" "1H|") : AstmRecord(AstmFrame(1, "H|")));
        EXPECT_EQ(got.records.at(blocks), EOT);
        std::vector<std::string> answers;
        for (std::size_t i = from; i < port.Writes().size(); ++i)
            answers.push_back(port.Writes()[i].bytes);
        // The text (when it is a record), the ENQ and the frame; 0980 its end record too.
        EXPECT_EQ(answers, std::vector<std::string>((c.whole ? 3 : 2) + (c.lastAck ? 1 : 0), ACK));
        EXPECT_TRUE(PaneHas("受信エラー：電文外の受信データを保存しました"));
        bool kept = false;
        for (const std::string& name : Files("Slog/202612"))
            kept = kept || File("Slog/202612", name).find(noise) != std::string::npos;
        EXPECT_TRUE(kept) << noise;
        EXPECT_FALSE(waiter.Exhausted());
    }
}

TEST_F(WindowReceivers, TheAnswerToTheEndRecordFollowsTheStore)
{
    // 0980 answers its end record: that answer goes after the loop's early store, with the whole
    // message in hand, and is NAK when the results could not be kept.
    std::vector<std::vector<std::string>> answers;
    for (const Stored outcome : {Stored::Kept, Stored::Refused}) {
        Code("0980", "ETX");
        // The second run is a message of its own, not the first one sent again: the slot's memory of
        // kept messages is let go.
        std::filesystem::remove_all(std::filesystem::path(ctx.baseFolder) / "Resend");
        process.resendMemories.bySlot.clear();
        int countAtStore = -1;
        keep = [&](const Reception& r) {
            countAtStore = r.blockCount;
            return outcome;
        };
        const auto from = port.Writes().size();
        Play({{10, ENQ}, {20, AstmFrame(1, "H|")}, {20, AstmFrame(2, "L|1")}, {20, EOT}});
        ASSERT_EQ(RunAny(), Outcome::Complete);
        EXPECT_EQ(countAtStore, 3);
        EXPECT_EQ(got.stored, outcome);
        answers.emplace_back();
        for (std::size_t i = from; i < port.Writes().size(); ++i)
            answers.back().push_back(port.Writes()[i].bytes);
    }
    EXPECT_EQ(answers[0], std::vector<std::string>(4, ACK));
    EXPECT_EQ(answers[1], (std::vector<std::string>{ACK, ACK, ACK, NAK}));
}

TEST_F(WindowReceivers, AstmFramesAreStoredAtTheTerminatorFrameBeforeItIsAnswered)
{
    // 1190 answers every frame and never the EOT: the frame holding the terminator record is
    // answered after the store (the EOT counted in), NAK when nothing could be kept; the frame sent
    // again tries the whole message again.
    Code("1190", "CRLF");
    std::vector<int> counts;
    KeepInTurn({Stored::Refused, Stored::Kept}, counts);
    const std::string last = AstmFrame(2, "L|1|N");
    Play({{10, ENQ + "\r\n"}, {20, AstmFrame(1, "H|\\^&")}, {20, last}, {20, last}, {20, EOT + "\r\n"}});
    ASSERT_EQ(RunAny(), Outcome::Complete);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK, NAK, ACK})) << "nothing answers the EOT";
    EXPECT_EQ(counts, (std::vector<int>{4, 4}));
    EXPECT_EQ(got.stored, Stored::Kept);
    EXPECT_EQ(got.blockCount, 4);
    EXPECT_EQ(File("c1190_1", "c1190_4.txt"), EOT + "\r\n");
    EXPECT_EQ(Files("c1190_1").size(), 4u);
}

TEST_F(WindowReceivers, AMessageGivenUpLeavesTheReceiverWaitingForTheNext)
{
    // The instrument goes silent half-way: the message is given up after the receive time-out, its
    // records kept raw, and the next message is received in the same call (a stop would end the
    // program's reception).
    for (const char* code : {"1200", "0980"}) {
        SCOPED_TRACE(code);
        Code(code, code == std::string("0980") ? "ETX" : "CRLF");
        const std::int64_t t = clock.NowMs();
        port.At(t + 10, ENQ).At(t + 300, AstmFrame(1, "H|lost"));
        port.At(t + 60000, ENQ).At(t + 61000, AstmFrame(1, "H|next")).At(t + 62000, EOT);
        ASSERT_EQ(RunAny(), Outcome::Complete);
        EXPECT_TRUE(PaneHas("受信タイムアウト"));
        std::string all;
        for (const auto& r : got.records)
            all += r;
        EXPECT_NE(all.find("H|next"), std::string::npos);
        EXPECT_EQ(all.find("H|lost"), std::string::npos);
        EXPECT_FALSE(Files("Slog/202612").empty()) << "what came of the lost message is kept";
    }
}

TEST_F(WindowReceivers, AnEotWithOtherCharactersBehindItIsOneRecord)
{
    // 1180: such a record is stored and acknowledged and the message goes on; only a lone EOT ends it.
    Code("1180", "CRLF");
    std::size_t from = port.Writes().size();
    Play({{10, ENQ + "\r\n"},
          {20, AstmFrame(1, "R|1|^^^A|1.0")},
          {20, EOT + "X\r\n"},
          {20, AstmFrame(2, "R|2|^^^B|2.0")},
          {20, EOT}});
    ASSERT_EQ(RunAny(), Outcome::Complete);
    EXPECT_EQ(Writes().size() - from, 4u) << "ENQ, both frames and the longer EOT record; not the lone EOT";
    EXPECT_EQ(got.blockCount, 5);
    ASSERT_EQ(got.records.size(), 6u);
    EXPECT_EQ(got.records[3], EOT + "X");
    EXPECT_EQ(got.records[4], AstmRecord(AstmFrame(2, "R|2|^^^B|2.0")));
    EXPECT_EQ(got.records[5], EOT);
    EXPECT_EQ(File("c1180_1", "c1180_5.txt"), EOT + "\r\n");

    // 0980: the whole record is the end record, acknowledged; nothing of it opens the next message.
    Code("0980", "ETX");
    Play({{10, ENQ}, {20, AstmFrame(1, "H|")}, {20, EOT + "X"}});
    ASSERT_EQ(RunAny(), Outcome::Complete);
    EXPECT_EQ(got.records.back(), EOT + "X");
    from = port.Writes().size();
    Play({{10, ENQ}, {20, AstmFrame(1, "H|")}, {20, EOT}});
    ASSERT_EQ(RunAny(), Outcome::Complete);
    EXPECT_EQ(got.records.front(), ENQ);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(Writes().size() - from, 3u);
}

TEST_F(WindowReceivers, Code0980RefusesADamagedFrameAndStoresTheOneSentAgain)
{
    // 0980 reads its frames up to ETX: the checksum behind the ETX decides, as for the CR LF codes.
    Code("0980", "ETX");
    const std::string f1 = AstmFrame(1, "R|1|^^^HbA1c|6.2");
    const std::size_t from = port.Writes().size();
    Play({{10, ENQ}, {20, AstmFrame(1, "R|1|^^^HbA1c|6.9", true, 1)}, {20, f1}, {20, EOT}});
    ASSERT_EQ(RunAny(), Outcome::Complete);
    const std::vector<std::string> all = Writes();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()),
              (std::vector<std::string>{ACK, NAK, ACK, ACK}));
    EXPECT_EQ(got.records, (std::vector<std::string>{ENQ, "\x02" "1R|1|^^^HbA1c|6.2", EOT}));
}

TEST_F(WindowReceivers, AnEnqInTheMiddleOfAMessageOpensTheNextAndTheCutOneIsKeptRaw)
{
    // The receivers whose messages open with ENQ (0980 and 1190 when the instrument opens them
    // so): patient 777's message never gets its EOT, the next message's ENQ comes instead; only
    // the next one is returned.
    for (const char* code : {"1200", "0700", "1180", "1190", "0980"}) {
        SCOPED_TRACE(code);
        Code(code, std::string_view(code) == "0980" ? "ETX" : "CRLF");
        std::filesystem::remove_all(std::filesystem::path(ctx.baseFolder) / "Slog");
        Play({{10, ENQ + "\r\n"},
              {20, AstmFrame(1, "P|1||777")},
              {20, ENQ + "\r\n"},
              {20, AstmFrame(1, "P|1||123")},
              {20, AstmFrame(2, "L|1")},
              {20, EOT}});
        ASSERT_EQ(RunAny(), Outcome::Complete);
        bool whole = false;
        for (const std::string& r : got.records) {
            EXPECT_EQ(r.find("777"), std::string::npos) << r;
            whole = whole || r.find("P|1||123") != std::string::npos;
        }
        EXPECT_TRUE(whole);
        EXPECT_TRUE(PaneHas("受信途中にENQを受信"));
        std::string raw;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(std::filesystem::path(ctx.baseFolder) / "Slog", ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::string bytes;
            if (it->is_regular_file() && qz::ReadFileBytes(it->path(), bytes)) raw += bytes;
        }
        EXPECT_NE(raw.find("P|1||777"), std::string::npos);
    }
}

TEST_F(WindowReceivers, TwoSlotsOfOneCodeNeverRemoveOrReadEachOthersBlocks)
{
    // Two analysers of one kind, one capture process per slot, in one data folder: every receiver
    // keeps its blocks in a folder of its own slot, so that a reception of slot 2 (which makes its
    // folder anew) leaves slot 1's blocks, still to be parsed, as they were.
    const std::string f1 = AstmFrame(1, "H|\\^&|||SIM"), f2 = AstmFrame(2, "R|1|^^^GLU|5.4");
    const std::vector<Step> framed{{10, ENQ}, {20, f1}, {20, f2}, {20, EOT}};
    struct Case {
        const char *code, *delimiter;
        std::vector<Step> script;
        bool byClock = false;  // the steps come by the clock, not after answers
    } cases[] = {
        // The capture window's own receivers.
        {"0700", "CRLF", framed}, {"0980", "ETX", framed}, {"1180", "CRLF", framed}, {"1190", "CRLF", framed},
        {"1200", "CRLF", framed},
        // The receive table's rows: E1381 receivers, frame rows, special and record receivers.
        {"1610", "CRLF", framed}, {"1240", "ETX", {{10, f1}, {20, f2}, {20, EOT}}}, {"0320", "CRLF", framed},
        {"2580", "CRLF", framed}, {"0160", "ETB", {{10, "B1\x17"}, {20, "B2\x0cZ\x17"}}},
        {"0740", "ETX", {{10, "\x02R1\x03"}}, true}, {"2290", "ETX", {{10, "R1\x03"}}, true},
        {"2220", "ETX", {{10, "\x02 DATA\x03"}, {20, "\x02" "ADATA\x03"}}},
        {"1330", "CRLF", {{10, "R0\r\n"}, {300, "R1\r\n"}, {600, "R2\r\n"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::array<std::filesystem::path, 2> folders;
        std::array<std::vector<std::string>, 2> blocks;
        for (int i = 0; i < 2; ++i) {
            Code(c.code, c.delimiter);
            ctx.slot = i == 0 ? "1" : "2";
            if (c.byClock) {
                std::int64_t at = clock.NowMs();
                for (const Step& step : c.script)
                    port.At(at += step.delayMs, step.bytes);
            } else {
                Play(c.script);
            }
            ASSERT_EQ(RunAny(), Outcome::Complete);
            folders[i] = got.folder;
            blocks[i] = Files(got.folder.filename().string());
            ASSERT_FALSE(blocks[i].empty());
        }
        EXPECT_NE(folders[0], folders[1]);
        for (int i = 0; i < 2; ++i) {
            // The slot closes the folder's name: c700_1, C1610_2.
            const std::string name = folders[i].filename().string();
            EXPECT_EQ(name.substr(name.size() - 2), (i == 0 ? "_1" : "_2")) << name;
        }
        EXPECT_EQ(Files(folders[0].filename().string()), blocks[0]) << "slot 2's reception left slot 1's blocks";
        ctx.slot = "1";
    }
}

} // namespace
} // namespace qz::receive::test
