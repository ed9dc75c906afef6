/*
 * Runs SendAstmMessage against a simulated serial port and clock, and checks the frames it builds,
 * what it writes after a reply and when it gives up. Wire joins the clock, port, waiter, link and
 * reader, and its write hook schedules the next scripted reply, so a test states a dialogue as a
 * list of replies and compares the recorded writes. Because time is simulated, waits of ten or
 * fifteen seconds are checked to the millisecond.
 */
#include "capture/receive/AstmSender.h"
#include "tests/capture/serialkit/FakePort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::receive {
namespace {

using serial::test::FakeClock;
using serial::test::FakePort;
using serial::test::FakeWaiter;

// The sum covers the digit of the frame number, the text and the closing ETX or ETB, but not the
// STX in front. It is kept modulo 256 as two hex digits: for number 9 and "x", 49 + 120 + 3 = 172,
// which is AC.
TEST(AstmFrameTest, ChecksumCountsTheBytesSent)
{
    struct Case {
        int number;
        std::string text;
        bool last;
        std::string sum;
    } cases[] = {
        {1, "H", false, "90"},                            // 49 + 72 + 23
        {1, "L|1|N\r", true, "04"},                       // 513 + 3, mod 256
        {1, "H|\\^&\r", true, "E5"},
        {2, "L|1\r", true, "3B"},
        {1, "H|\\^&|||||||||||E1394-97\r", true, "EC"},
        {9, "x", true, "AC"},                             // frame numbers run modulo 8: "1"
        {1, "@", true, "74"},                             // "@" in data is itself, not CR
    };
    for (const Case& c : cases) {
        const std::string f = AstmFrame(c.number, c.text, c.last);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.front(), '\x02');
        // Counted from the back, since the text varies in length: two sum digits, CR and LF are
        // the last four bytes, and the closing control character stands just before them.
        EXPECT_EQ(f.substr(f.size() - 4), c.sum + "\r\n");
        EXPECT_EQ(f[f.size() - 5], c.last ? '\x03' : '\x17');
    }
}

TEST(AstmFrameTest, LongRecordsGoOnInFurtherFramesNeverCut)
{
    const std::string record = std::string(600, 'a') + "\r";
    // The record has 601 bytes with its CR: 234 go into the first frame, 240 into the second and
    // the remaining 127 into the third.
    const auto frames = SplitRecord(record, 234, 240);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].text.size(), 234u);
    EXPECT_EQ(frames[1].text.size(), 240u);
    EXPECT_EQ(frames[0].text + frames[1].text + frames[2].text, record);
    EXPECT_FALSE(frames[0].last);
    EXPECT_FALSE(frames[1].last);
    EXPECT_TRUE(frames[2].last);
    // With the last argument false, even the final piece is not marked as last, although the
    // record fits into one frame.
    EXPECT_FALSE(SplitRecord("P|1\r", 234, 240, false).back().last);
}

// The analyser: answers each write of the host with the next reply ("" none).
struct Wire {
    // The order of these members matters: port and waiter are built on clock, link on both of
    // them, and in on link.
    FakeClock clock;
    FakePort port{clock};
    FakeWaiter waiter{clock};
    PortLink link{port, waiter};
    ByteReader in{link};
    std::vector<std::string> replies;
    std::size_t next = 0;

    explicit Wire(std::vector<std::string> r = {}) : replies(std::move(r))
    {
        port.OnWrite = [this](FakePort& p, std::string_view) {
            // Read at the time of the write, so a test may set replies after construction. The
            // reply comes 5 ms after the write; writes beyond the end of the list get none.
            if (next < replies.size() && !replies[next].empty())
                p.At(p.Clock().NowMs() + 5, replies[next]);
            ++next;
        };
    }
    std::vector<std::string> Writes() const
    {
        std::vector<std::string> w;
        for (const auto& r : port.Writes())
            w.push_back(r.bytes);
        return w;
    }
};

struct SenderTest : ::testing::Test, Wire {
};

// Six refusals are the first sending of a frame and five repeats, after which EOT still closes the
// exchange. Only contention ends without an EOT, as the line then belongs to the analyser.
TEST(AstmSenderTest, RepliesDecideWhatGoesNext)
{
    const std::vector<OutFrame> frames = {{"H|\\^&\r", true}, {"L|1\r", true}};
    const std::string f1 = AstmFrame(1, frames[0].text, true), f2 = AstmFrame(2, frames[1].text, true);
    const std::string enq = "\x05", eot = "\x04", ack = "\x06", nak = "\x15";
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        SendOutcome outcome;
        std::vector<std::string> writes;
    } cases[] = {
        {"acknowledged", {ack, ack, ack}, SendOutcome::Sent, {enq, f1, f2, eot}},
        {"NAK brings the same frame", {ack, nak, ack, ack}, SendOutcome::Sent, {enq, f1, f1, f2, eot}},
        {"other text counts as NAK", {ack, "?", ack, ack}, SendOutcome::Sent, {enq, f1, f1, f2, eot}},
        {"EOT in place of ACK", {ack, eot, ack}, SendOutcome::Sent, {enq, f1, f2, eot}},
        {"six refusals give up", {ack, nak, nak, nak, nak, nak, nak}, SendOutcome::Refused,
         {enq, f1, f1, f1, f1, f1, f1, eot}},
        {"silence after a frame", {ack, ""}, SendOutcome::NoReply, {enq, f1, eot}},
        {"silence after ENQ", {""}, SendOutcome::NoReply, {enq, eot}},
        {"contention: the analyser wins", {enq}, SendOutcome::Contention, {enq}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Wire for each case, so that no reply, unread byte or clock time carries over from
        // the one before.
        Wire w(c.replies);
        EXPECT_EQ(SendAstmMessage(w.link, w.in, frames), c.outcome);
        EXPECT_EQ(w.Writes(), c.writes);
    }
}

TEST_F(SenderTest, NoReplyEndsAfterFifteenSeconds)
{
    replies = {""};
    const std::int64_t start = clock.NowMs();
    EXPECT_EQ(SendAstmMessage(link, in, {{"L|1\r", true}}), SendOutcome::NoReply);
    ASSERT_EQ(port.Writes().size(), 2u);
    // The second write is the EOT that closes the unanswered attempt.
    EXPECT_EQ(port.Writes()[1].atMs - start, 15000);
}

TEST_F(SenderTest, RefusedEnqIsTriedAgainAfterTenSeconds)
{
    replies = {"\x15", "\x06", "\x06"};
    EXPECT_EQ(SendAstmMessage(link, in, {{"L|1\r", true}}), SendOutcome::Sent);
    ASSERT_EQ(port.Writes().size(), 4u);
    EXPECT_EQ(port.Writes()[1].bytes, "\x05");
    // The NAK arrives 5 ms after the first ENQ, and the ten seconds count from there. The four
    // writes are ENQ, ENQ, the frame and EOT.
    EXPECT_EQ(port.Writes()[1].atMs - port.Writes()[0].atMs, 5 + 10000);
}

TEST_F(SenderTest, ContentionLeavesTheAnalysersEnqToRead)
{
    replies = {"\x05"};
    EXPECT_EQ(SendAstmMessage(link, in, {{"L|1\r", true}}), SendOutcome::Contention);
    unsigned char b = 0;
    // The analyser's ENQ must still be there for whoever reads next from the same reader; if the
    // sender used it up, the start of the analyser's message would be lost.
    ASSERT_EQ(in.Next(b, clock.NowMs()), serial::WaitResult::Ok);
    EXPECT_EQ(b, 0x05);
}

// An analyser that takes nothing: the send gives up after the port's write time-out and 10 ms a
// byte (the ENQ: one) as an unanswered one, never as a lost port (which would end the program).
TEST_F(SenderTest, AnAnalyserThatReadsNothingGivesNoReply)
{
    port.holdWrites = true;
    const std::int64_t start = clock.NowMs();
    EXPECT_EQ(SendAstmMessage(link, in, {{"L|1\r", true}}), SendOutcome::NoReply);
    EXPECT_EQ(clock.NowMs() - start, 1000 + 10);
    EXPECT_TRUE(port.Writes().empty());
    // With the slot's time-out of 100 ms.
    PortLink shortLink(port, waiter, 100);
    ByteReader shortIn(shortLink);
    const std::int64_t again = clock.NowMs();
    EXPECT_EQ(SendAstmMessage(shortLink, shortIn, {{"L|1\r", true}}), SendOutcome::NoReply);
    EXPECT_EQ(clock.NowMs() - again, 100 + 10);
}

TEST_F(SenderTest, StopDuringTheWaitEndsAtOnce)
{
    replies = {""};
    // The stop falls inside the fifteen-second wait for the answer to ENQ.
    waiter.StopAt(3000);
    EXPECT_EQ(SendAstmMessage(link, in, {{"L|1\r", true}}), SendOutcome::Stopped);
    EXPECT_EQ(port.Writes().size(), 1u);  // ENQ, no EOT after the stop
}

} // namespace
} // namespace qz::receive
