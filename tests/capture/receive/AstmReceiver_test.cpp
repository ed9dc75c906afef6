#include "capture/receive/AstmReceiver.h"
#include "tests/capture/receive/ReceiveFixture.h"
#include "tests/capture/serialkit/AstmFrames.h"
#include "capture/common/ResendMemory.h"
#include "capture/common/KeepStep.h"

namespace qz::receive::test {
namespace {

const std::string ENQ = "\x05", EOT = "\x04", ACK = "\x06", NAK = "\x15";

std::string Frame(int fn, const std::string& text, bool last = true) { return serial::test::AstmFrame(fn, text, last); }
std::string Record(const std::string& frame) { return serial::test::AstmRecord(frame); }

struct AstmReceiver : ReceiveFixture {
    // What arrived of a message given up is kept as raw data.
    void ExpectKeptRaw(const std::string& part)
    {
        const auto kept = Files("Slog/202612");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(File("Slog/202612", kept[0]).find(part), std::string::npos);
    }
};

TEST_F(AstmReceiver, EnqFramesEotGiveBlocksAndOneAckEach)
{
    Code("1610", "CRLF");
    const std::string f1 = Frame(1, "H|\\^&|||XX"), f2 = Frame(2, "R|1|^^^GLU|5.4|mmol/L");
    Play({{10, "junk line\r\n" + ENQ}, {20, f1}, {20, f2}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 3);
    EXPECT_EQ(Files("C1610_1"), (std::vector<std::string>{"C1610_0.txt", "C1610_1.txt", "C1610_2.txt", "C1610_3.txt"}));
    EXPECT_EQ(File("C1610_1", "C1610_0.txt"), ENQ + "\r\n");
    EXPECT_EQ(File("C1610_1", "C1610_2.txt"), Record(f2) + "\r\n");
    EXPECT_EQ(File("C1610_1", "C1610_3.txt"), EOT + "\r\n");
    EXPECT_EQ(got.records[1], Record(f1));
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK, ACK})) << "none after EOT";
    EXPECT_TRUE(PaneHas("受信データ出力(Write) -- 1610 -ASC-0003 : 2026-12-01 09:30:00"));
}

TEST_F(AstmReceiver, Code2910AnswersAckNulAndOnceMoreAfterEot)
{
    Code("2910", "CRLF");
    Play({{10, ENQ}, {20, Frame(1, "H|")}, {20, Frame(2, "L|1|N")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    const std::string ackNul("\x06\x00", 2);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ackNul, ackNul, ackNul, ackNul}));
}

TEST_F(AstmReceiver, BadChecksumIsNakedAndTheRepeatAccepted)
{
    Code("1610", "CRLF");
    std::string bad = Frame(1, "R|1|^^^GLU|5.4");
    bad[bad.size() - 3] ^= 1;  // one checksum character off
    const std::string good = Frame(1, "R|1|^^^GLU|5.4");
    Play({{10, ENQ}, {20, bad}, {20, good}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, NAK, ACK}));
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(got.records[1], Record(good));
}

TEST_F(AstmReceiver, FrameNumbersAreChecked)
{
    Code("1610", "CRLF");
    // Frame 1 twice (its ACK was lost): stored once; then frame 3 where 2 was due: NAK.
    Play({{10, ENQ}, {20, Frame(1, "H|")}, {20, Frame(1, "H|")}, {20, Frame(3, "R|x")}, {20, Frame(2, "R|x")},
          {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK, ACK, NAK, ACK}));
    EXPECT_EQ(got.blockCount, 3);
    EXPECT_EQ(got.records[2], Record(Frame(2, "R|x")));
}

TEST_F(AstmReceiver, RecordsContinuedOverEtbAreJoined)
{
    Code("1610", "CRLF");
    const std::string last = Frame(2, "456|mg/dL");
    Play({{10, ENQ}, {20, Frame(1, "R|1|^^^TP|123", false)}, {20, last}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(got.records[1], "\x02" "1R|1|^^^TP|123456|mg/dL\r\x03" + last.substr(last.size() - 4, 2));
    EXPECT_EQ(Writes().size(), 3u) << "each frame is acknowledged";
}

TEST_F(AstmReceiver, ARecordWhoseEtbContinuationNeverComesIsKeptRaw)
{
    Code("1610", "CRLF");
    Play({{10, ENQ}, {20, Frame(1, "H|")}, {20, Frame(2, "R|1|^^^TP|12", false)}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2) << "ENQ, H and EOT";
    EXPECT_TRUE(PaneHas("ETBの続きが来ないまま終了しました"));
    ExpectKeptRaw("R|1|^^^TP|12");
}

TEST_F(AstmReceiver, MessageWithoutEotTimesOutAndTheNextEnqStartsAfresh)
{
    Code("1610", "CRLF");
    Play({{10, ENQ}, {20, Frame(1, "H|old")}, {60000, ENQ}, {20, Frame(1, "H|new")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_TRUE(PaneHas("受信タイムアウト"));
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(got.records[1], Record(Frame(1, "H|new")));
    EXPECT_EQ(File("C1610_1", "C1610_1.txt"), Record(Frame(1, "H|new")) + "\r\n");
    ExpectKeptRaw("H|old");
}

TEST_F(AstmReceiver, EnqInTheMiddleDropsTheUnfinishedMessage)
{
    Code("1610", "CRLF");
    Play({{10, ENQ}, {20, Frame(1, "H|old")}, {20, ENQ}, {20, Frame(1, "H|new")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(got.records[1], Record(Frame(1, "H|new")));
    ExpectKeptRaw("H|old");
}

TEST_F(AstmReceiver, Code3000PadsRecordsAndWaitsLonger)
{
    Code("3000", "CRLF");
    const std::int64_t t0 = clock.NowMs();
    Play({{10, ENQ}, {0, Frame(1, "H|")}, {0, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(File("C3000_1", "C3000_1.txt"), Record(Frame(1, "H|")) + std::string(1, '\0') + "\r\n");
    const auto& w = port.Writes();
    ASSERT_EQ(w.size(), 2u);
    // The ENQ after the start pause of 1000 ms and a settle step; then 500 ms and the send.
    EXPECT_EQ(w[0].atMs - t0, 1000 + 101 + 500 + 100);
    EXPECT_EQ(w[1].atMs - w[0].atMs, 101 + 600) << "a settle step, the 500 ms pause and the send's own 100 ms";
}

TEST_F(AstmReceiver, Code3000JoinsAFrameThatArrivesInTwoPieces)
{
    Code("3000", "CRLF");
    const std::string f1 = Frame(1, "R|1|^^^ALB|4.2|g/dL");
    const std::int64_t t0 = clock.NowMs();
    port.At(t0 + 10, ENQ).At(t0 + 2000, f1.substr(0, 9)).At(t0 + 2300, f1.substr(9)).At(t0 + 3300, EOT);
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(File("C3000_1", "C3000_1.txt"), Record(f1) + std::string(1, '\0') + "\r\n");
    const auto& w = port.Writes();
    ASSERT_EQ(w.size(), 2u) << "the first piece is neither stored nor answered";
    EXPECT_EQ(w[1].atMs, t0 + 2300 + 600);
}

TEST_F(AstmReceiver, AtEtxARecordIsTheFrameUpToItsEtxWithoutCrOrLf)
{
    Code("2810", "ETX");
    Play({{10, ENQ}, {20, Frame(1, "H|\\^&")}, {20, Frame(2, "L|1|N")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.records[1], "\x02" "1H|\\^&");
    EXPECT_EQ(File("C2810_1", "C2810_2.txt"), "\x02" "2L|1|N\r\n");
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK, ACK}));
}

// Instruments that open without ENQ (1695, start mode "1") or are read at CR (2870) or GS (3070) send
// lines of their own, not E1381 frames: every non-empty line is a block and is acknowledged as it
// comes, nothing is checked.
TEST_F(AstmReceiver, LinesAreBlocksEachAcknowledged)
{
    struct Case {
        const char *code, *delimiter, *end;
        std::string opening;  // the first block
    } cases[] = {
        {"2870", "CR", "\r", ENQ},
        {"1695", "CRLF", "\r\n", "\x02" "01 HLC-723G11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        const std::size_t before = port.Writes().size();
        const std::string line = "\x02" "02" "2026/12/15 14:03:27" + std::string(20, ' ') + "12";
        // Before the opening: a line that is dropped silently where the message opens with ENQ.
        const std::string lead = c.opening == ENQ ? "text before the ENQ" + std::string(c.end) : "";
        Play({{10, lead + c.opening + (c.opening == ENQ ? "" : c.end)}, {20, line + c.end},
              {20, c.end + line + c.end}, {20, EOT}});
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(got.blockCount, 3);
        const std::string folder = std::string("C") + c.code + "_1", prefix = std::string("C") + c.code;
        EXPECT_EQ(Files(folder), (std::vector<std::string>{prefix + "_0.txt", prefix + "_1.txt", prefix + "_2.txt",
                                                            prefix + "_3.txt"}));
        EXPECT_EQ(File(folder, prefix + "_0.txt"), c.opening + "\r\n");
        EXPECT_EQ(got.records[1], line);
        EXPECT_EQ(got.records[3], EOT);
        // After the opening (purge, 500 ms, the send's own 100 ms) and after each line: the line
        // 20 ms later, each read after one settle step (1 + 100 ms), then 100 + 100 ms; the empty
        // line, read after a settle step of its own, and the EOT get nothing.
        const auto& w = port.Writes();
        ASSERT_EQ(w.size() - before, 3u);
        EXPECT_EQ(w[before + 1].atMs - w[before].atMs, 20 + 101 + 200);
        EXPECT_EQ(w[before + 2].atMs - w[before + 1].atMs, 20 + 101 + 101 + 200);
        EXPECT_FALSE(PaneHas("text before")) << "a line before the ENQ is dropped silently";
        EXPECT_FALSE(PaneHas("NAK"));
    }
}

TEST_F(AstmReceiver, Code3070KeepsAnEtxLineUnansweredAndEndsOnEtxEot)
{
    Code("3070", "GS");
    std::int64_t at = clock.NowMs();
    for (const auto& [delay, bytes] : std::vector<std::pair<int, std::string>>{
             {10, ENQ}, {1890, "\x02\x1emtrsl|pi12345|\r\nqn2.50\x1d"}, {300, "\x03" "4F"}, {1000, "\x03\x04"}})
        port.At(at += delay, bytes);  // the line once the ENQ is answered (1000 + 101 + 500 + 100 ms)
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 3);
    ASSERT_EQ(got.records.size(), 4u);
    EXPECT_EQ(got.records[1], "\x02\x1emtrsl|pi12345|qn2.50") << "GS ends the line, CR and LF left out";
    EXPECT_EQ(got.records[2], "\x03" "4F");
    EXPECT_EQ(got.records[3], "\x03\x04");
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK})) << "the ENQ and the first line only";
}

// Lines opened with ENQ (2870, 3070) are an E1381 exchange: cut after a line's answer, the analyser
// sends the whole transmission again, and the line that went over at the cut adds nothing then. Two
// exchanges that each ended normally are two measurements, however equal.
TEST_F(AstmReceiver, ALineExchangeSentAgainAfterACutAddsOnlyWhatWasNotKept)
{
    Code("2870", "CR");
    std::vector<std::vector<std::string>> kept;  // the lines with text of each keep
    std::vector<capture::CutLines> cuts;
    keep = [&](const Reception& r) {
        std::vector<std::string> lines;
        for (const std::string& b : r.records)
            if (b.find("2026/12/15") != std::string::npos) lines.push_back(b);
        kept.push_back(lines);
        cuts.push_back(r.cutLines);
        return Stored::Kept;
    };
    const std::string first = "\x02" "02" "2026/12/15 14:03:27 0001", second = "\x02" "02" "2026/12/15 14:05:10 0002";
    Play({{10, ENQ}, {20, first + "\r"}});  // then nothing: the receive time-out cuts it
    waiter.StopAt(clock.NowMs() + 120000);
    EXPECT_EQ(Run(), Outcome::Stopped);
    waiter.ClearStop();
    ASSERT_EQ(kept, (std::vector<std::vector<std::string>>{{first}})) << "the answered line goes over at the cut";
    EXPECT_FALSE(cuts[0].remembers.empty());
    // The whole again is read whole, naming the cut, whose line the parse withholds.
    Play({{10, ENQ}, {20, first + "\r"}, {20, second + "\r"}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1], (std::vector<std::string>{first, second}));
    EXPECT_EQ(cuts[1].resentOf, cuts[0].remembers);
    for (int twin = 0; twin < 2; ++twin) {
        Play({{10, ENQ}, {20, second + "\r"}, {20, EOT}});
        ASSERT_EQ(Run(), Outcome::Complete);
    }
    ASSERT_EQ(kept.size(), 4u);
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(kept[i], (std::vector<std::string>{second})) << i;
        EXPECT_TRUE(cuts[i].resentOf.empty()) << i;
    }
    keep = nullptr;
}

TEST_F(AstmReceiver, ALineMessageWithoutItsEndIsGivenUpAfterTheReceiveTimeOut)
{
    Code("2870", "CR");
    Play({{10, ENQ}, {20, "\x02" "2026/12/15 partial\r"}});
    waiter.StopAt(120000);
    EXPECT_EQ(Run(), Outcome::Stopped);
    EXPECT_TRUE(PaneHas("受信タイムアウト"));
    EXPECT_EQ(Writes().size(), 2u);
}

TEST_F(AstmReceiver, StopWhileWaitingLeavesNothingToParse)
{
    Code("1610", "CRLF");
    waiter.StopAt(5000);
    EXPECT_EQ(Run(), Outcome::Stopped);
    EXPECT_TRUE(port.Writes().empty());
    EXPECT_TRUE(host.log.empty()) << "a stop is no port failure";
}

TEST_F(AstmReceiver, LostPortIsClosedForTheLoopToReopen)
{
    Code("1610", "CRLF");
    ec.ComWait = "1";
    port.LoseAt(3000);
    EXPECT_EQ(Run(), Outcome::PortLost);
    EXPECT_FALSE(ec.IsOpen(1));
}

// What the loop's early store saw of each message, and how many answers had gone out by then.
struct KeepLog {
    std::vector<Reception> seen;
    std::vector<std::size_t> writesBefore;
};

TEST_F(AstmReceiver, AMessageIsStoredBeforeItsLastFrameIsAcknowledgedWithTheSameBytesOnTheLine)
{
    Code("1610", "CRLF");
    KeepLog k;
    keep = [&](const Reception& r) {
        k.seen.push_back(r);
        k.writesBefore.push_back(port.Writes().size());
        return Stored::Kept;
    };
    const std::string h = Frame(1, "H|\\^&|||XX"), l = Frame(2, "L|1|N");
    Play({{10, ENQ}, {20, h}, {20, l}, {20, EOT}, {20, ENQ}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.stored, Stored::Kept);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK, ACK})) << "as without the early store";
    ASSERT_EQ(k.seen.size(), 1u);
    EXPECT_EQ(k.writesBefore[0], 2u) << "stored before the terminator's frame was answered";
    // The blocks are those of the whole transmission, its EOT taken as come.
    EXPECT_EQ(k.seen[0].blockCount, 3);
    EXPECT_EQ(k.seen[0].records[2], Record(l));
    EXPECT_EQ(k.seen[0].records[3], EOT);
    EXPECT_EQ(File("C1610_1", "C1610_3.txt"), EOT + "\r\n");
    // The next transmission's ENQ stays for the next call, and a lost ACK's repeat is no new message.
    Play({{0, ENQ}, {20, Frame(1, "H|\\^&|||YY")}, {20, l}, {20, l}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(k.seen.size(), 2u);
    EXPECT_EQ(Writes().size(), 7u);
}

TEST_F(AstmReceiver, AMessageThatCannotBeKeptIsRefusedAndTriedAgainWhenItsFrameComesAgain)
{
    Code("1610", "CRLF");
    KeepLog k;
    int refusals = 1;
    keep = [&](const Reception& r) {
        k.seen.push_back(r);
        return refusals-- > 0 ? Stored::Refused : Stored::Kept;
    };
    const std::string h = Frame(1, "H|"), r1 = Frame(2, "R|1|^^^GLU|", false), r2 = Frame(3, "5.4"),
                      l = Frame(4, "L|1|N");
    Play({{10, ENQ}, {20, h}, {20, r1}, {20, r2}, {20, l}, {20, l}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK, ACK, ACK, NAK, ACK}));
    ASSERT_EQ(k.seen.size(), 2u);
    EXPECT_EQ(k.seen[1].records, k.seen[0].records) << "the whole message again";
    EXPECT_EQ(k.seen[1].blockCount, 4);
    EXPECT_EQ(got.stored, Stored::Kept);
}

TEST_F(AstmReceiver, AnInstrumentThatGivesUpAfterTheRefusalLeavesNothingToStore)
{
    Code("1610", "CRLF");
    keep = [](const Reception&) { return Stored::Refused; };
    Play({{10, ENQ}, {20, Frame(1, "H|")}, {20, Frame(2, "L|1|N")}, {20, Frame(2, "L|1|N")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK, NAK, NAK}));
    EXPECT_EQ(got.stored, Stored::Refused);
}

TEST_F(AstmReceiver, AnEndAnswerAfterEotSaysWhetherTheMessageWasKept)
{
    const std::string ackNul("\x06\x00", 2);
    for (const Stored outcome : {Stored::Kept, Stored::Refused}) {
        Code("2910", "CRLF");
        const std::size_t earlier = Writes().size();
        std::size_t writesBefore = 0;
        keep = [&](const Reception& r) {
            writesBefore = port.Writes().size() - earlier;
            EXPECT_EQ(r.blockCount, 3);
            return outcome;
        };
        // A message of its own each time (its header's control ID), not the one before again.
        Play({{10, ENQ}, {20, Frame(1, outcome == Stored::Kept ? "H|\\^&|1" : "H|\\^&|2")}, {20, Frame(2, "L|1|N")},
              {20, EOT}});
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(writesBefore, 3u) << "every frame answered as usual, the decision at EOT";
        const std::vector<std::string> all = Writes();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(earlier), all.end()),
                  (std::vector<std::string>{ackNul, ackNul, ackNul, outcome == Stored::Kept ? ackNul : NAK}));
    }
}

// The last frame's answer went missing: the instrument's EOT comes after its 15 s wait, and it sends
// the whole message again, which is answered as kept and not kept twice; the same again after an
// exchange that ended in time, and the next measurement (another time in its header), are kept.
TEST_F(AstmReceiver, AMessageSentAgainAfterItsEndAnswerWasLostIsAnsweredAndKeptOnce)
{
    const std::string ackNul("\x06\x00", 2);
    Code("2910", "CRLF");
    int kept = 0;
    keep = [&](const Reception&) {
        ++kept;
        return Stored::Kept;
    };
    const std::pair<const char*, int> sends[] = {
        {"20261201093000", 15000}, {"20261201093000", 20}, {"20261201093000", 20}, {"20261201093100", 20}};
    for (const auto& [time, eotAfterMs] : sends) {
        const std::size_t earlier = Writes().size();
        Play({{10, ENQ}, {20, Frame(1, std::string("H|\\^&||||||||||P|1|") + time)}, {20, Frame(2, "L|1|N")},
              {eotAfterMs, EOT}});
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(got.stored, Stored::Kept) << time;
        const std::vector<std::string> all = Writes();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(earlier), all.end()),
                  (std::vector<std::string>{ackNul, ackNul, ackNul, ackNul}))
            << time;
    }
    EXPECT_EQ(kept, 3);
    EXPECT_TRUE(PaneHas(std::string(capture::kResentLine)));
}

// A message without a result time, each exchange ended normally (its EOT in time after the last
// ACK): two measurements, both kept. When the last ACK went missing the analyser's EOT comes only
// after its 15 s wait and it sends the message again: that resend adds nothing, and its line names
// the patient of the message itself, not the one the program parsed last.
TEST_F(AstmReceiver, TwoExchangesThatEndedNormallyAreTwoAndAResendAfterALostLastAnswerIsOne)
{
    Code("1610", "CRLF");
    int kept = 0;
    keep = [&](const Reception&) {
        ++kept;
        return Stored::Kept;
    };
    const auto send = [&](int eotAfterMs) {
        Play({{10, ENQ}, {20, Frame(1, "H|\\^&|||XX")}, {20, Frame(2, "P|1||5001")}, {20, Frame(3, "R|1|^^^GLU|98|mg/dL")},
              {20, Frame(4, "L|1|N")}, {eotAfterMs, EOT}});
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(got.stored, Stored::Kept);
    };
    ctx.curKanjyaId = "4999";  // the patient parsed before
    send(20);
    send(20);
    EXPECT_EQ(kept, 2) << "the same bytes in an exchange of their own";
    send(15000);  // the last ACK lost: the EOT after the analyser's wait
    EXPECT_EQ(kept, 3);
    send(20);
    EXPECT_EQ(kept, 3) << "the resend adds nothing";
    EXPECT_TRUE(PaneHas(std::string(capture::kResentLine) + "1610-5001-"));
    send(20);
    EXPECT_EQ(kept, 4) << "the resend ended normally: the same again is another measurement";
}

// A frame refused for its number names the patient of the message it belongs to.
TEST_F(AstmReceiver, AFrameNumberRefusalNamesThePatientOfItsOwnMessage)
{
    Code("1610", "CRLF");
    ctx.curKanjyaId = "4999";
    Play({{10, ENQ}, {20, Frame(1, "H|\\^&|||XX")}, {20, Frame(2, "P|1||5002")}, {20, Frame(4, "R|1|^^^GLU|98|mg/dL")},
          {20, Frame(3, "R|1|^^^GLU|98|mg/dL")}, {20, Frame(4, "L|1|N")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_TRUE(PaneHas("受信エラー：フレーム番号不一致のためNAKを送信しました -- 1610-5002-"));
}

TEST_F(AstmReceiver, BlocksThatCannotBeWrittenRefuseTheMessage)
{
    Code("1610", "CRLF");
    int calls = 0;
    keep = [&](const Reception&) {
        ++calls;
        return Stored::Kept;
    };
    // The data folder's place is taken by a file: no block can be written.
    const std::filesystem::path taken = std::filesystem::path(ctx.baseFolder) / "taken";
    qz::WriteFileAtomic(taken, "x");
    ctx.baseFolder = taken.string();
    Play({{10, ENQ}, {20, Frame(1, "H|")}, {20, Frame(2, "L|1|N")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK, NAK}));
    EXPECT_EQ(got.stored, Stored::Refused);
    EXPECT_TRUE(PaneHas("受信エラー：結果を保存できないため受信を拒否しました"));
}

} // namespace
} // namespace qz::receive::test
