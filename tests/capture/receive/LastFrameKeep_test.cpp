// The keep of an E1381 message at its last frame: a refusal gives the message back as it was
// before that frame, the frame sent again after a lost ACK is known, and a whole message sent again
// after a lost answer is answered as kept without going over twice, while look-alike messages of
// their own (another measurement a minute later) go over.
#include "capture/receive/LastFrameKeep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture/receive/ReceiveFixture.h"
#include "tests/capture/serialkit/AstmFrames.h"

namespace qz::receive {
namespace {

using serial::test::AstmFrame;
using serial::test::AstmRecord;

const std::string kEnq = "\x05", kEot = "\x04";

// A message of one result as a CR LF receiver keeps it: ENQ, the frames, EOT.
std::vector<std::string> Message(const std::string& time, const std::string& value, const std::string& controlId = "")
{
    return {kEnq,
            AstmRecord(AstmFrame(1, "H|\\^&|" + controlId + "||XN-350^1|||||||P|1|" + time)),
            AstmRecord(AstmFrame(2, "P|1||12345")),
            AstmRecord(AstmFrame(3, "R|1|^^^WBC|" + value + "|10*3/uL||N||||||" + time)),
            AstmRecord(AstmFrame(4, "L|1|N")),
            kEot};
}

TEST(LastFrameKeep, EachMessageGoesOverOnceAndLookAlikesOfTheirOwnGoOver)
{
    const auto first = Message("20261215140533", "6.5");
    const struct {
        const char* what;
        std::vector<std::string> second;
        bool keptAgain;
    } cases[] = {
        {"the same message again after a lost answer", first, false},
        {"the same message with other frame numbers and line ends", {kEnq, AstmRecord(AstmFrame(5, "H|\\^&|||XN-350^1|||||||P|1|20261215140533")) + "\r\n",
                                                                     AstmRecord(AstmFrame(6, "P|1||12345")),
                                                                     AstmRecord(AstmFrame(7, "R|1|^^^WBC|6.5|10*3/uL||N||||||20261215140533")),
                                                                     AstmRecord(AstmFrame(0, "L|1|N"))},
         false},
        {"the same patient and item a minute later, the same value", Message("20261215140633", "6.5"), true},
        {"a re-run at the same time with another value", Message("20261215140533", "6.6"), true},
        {"a control ID the instrument counts again from its start", Message("20261215140533", "7.0", "1"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        capture::test::CaptureFixture f;
        int kept = 0;
        const auto keep = [&] {
            ++kept;
            return Stored::Kept;
        };
        LastFrameKeep unit;
        EXPECT_EQ(unit.Keep(f.ctx, {}, first, keep), Stored::Kept);
        EXPECT_TRUE(unit.Settled());
        unit.Reset();
        EXPECT_EQ(unit.Keep(f.ctx, {}, c.second, keep), Stored::Kept) << "answered as kept either way";
        EXPECT_EQ(kept, c.keptAgain ? 2 : 1);
        const bool said = std::any_of(f.pane.begin(), f.pane.end(), [](const std::string& l) {
            return l.find(capture::kResentLine) != std::string::npos;
        });
        EXPECT_EQ(said, !c.keptAgain);
        // And after a restart, from the slot's memory on disk.
        LastFrameKeep later;
        EXPECT_EQ(later.Keep(f.ctx, {}, first, keep), Stored::Kept);
        EXPECT_EQ(kept, c.keptAgain ? 2 : 1);
    }
}

TEST(LastFrameKeep, ARefusalGivesTheMessageBackAsItWasBeforeItsLastFrame)
{
    capture::test::CaptureFixture f;
    const auto message = Message("20261215140533", "6.5");
    for (const bool failedBefore : {false, true}) {
        SCOPED_TRACE(failedBefore);
        Reception out;
        out.records = {"", message[0], message[1], message[2], "", message[4], message[5]};  // blocks 1..6
        out.undecoded.resize(2);
        out.keptRaw = true;
        BlockStore store(f.ctx, "c1190", "c1190");
        store.Recreate();
        // The frame's and the EOT's blocks could not be written; a block before them maybe neither.
        std::filesystem::remove_all(store.Folder());
        store.Write(7, "x");
        FrameSequence frames;
        frames.Start(1);
        frames.Take(1);
        frames.Take(2);
        frames.Take(3);
        LastFrameKeep::Held before{4, 1, frames, "\x02" "4R|1|^^^RBC", failedBefore};
        LastFrameKeep unit;
        int kept = 0;
        EXPECT_EQ(unit.Keep(f.ctx, before, out.records, [&] {
            ++kept;
            return Stored::Refused;
        }),
                  Stored::Refused);
        EXPECT_FALSE(unit.Settled());
        const LastFrameKeep::Held& back = unit.Rollback();
        EXPECT_EQ(back.blocks, 4);
        LastFrameKeep::Rollback(back, out, store);
        EXPECT_EQ(out.records.size(), 5u);
        EXPECT_EQ(out.undecoded.size(), 1u);
        EXPECT_EQ(out.unfinished, "\x02" "4R|1|^^^RBC");
        EXPECT_FALSE(out.keptRaw) << "what comes again is new";
        EXPECT_EQ(out.stored, Stored::Later);
        EXPECT_EQ(store.Failed(), failedBefore) << "the two blocks are written again; one lost before stays lost";
        // The frame sent again after the NAK tries the whole message again; it is new, not a repeat.
        EXPECT_FALSE(LastFrameKeep::IsRepeat(back.frames, 3, false));
        EXPECT_EQ(unit.Keep(f.ctx, before, out.records, [&] {
            ++kept;
            return Stored::Kept;
        }),
                  Stored::Kept);
        EXPECT_EQ(kept, 2) << "a refused message is no kept one";
        f.process.resendMemories.bySlot.clear();  // the next case runs as a program of its own
        std::filesystem::remove_all(f.base() / "Resend");
    }
}

TEST(LastFrameKeep, TheLastFrameAgainIsARepeatAndAnyOtherIsNot)
{
    FrameSequence frames;
    frames.Start(1);
    frames.Take(1);
    frames.Take(2);  // the last frame, kept with its message
    const struct {
        int number;
        bool valid;
        bool repeat;
    } cases[] = {{2, true, true}, {3, true, false}, {1, true, false}, {2, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(LastFrameKeep::IsRepeat(frames, c.number, c.valid), c.repeat) << c.number << c.valid;
        AstmUnit unit;
        unit.kind = AstmUnit::Kind::Frame;
        unit.frameNumber = c.number;
        unit.valid = c.valid;
        EXPECT_EQ(LastFrameKeep::IsRepeat(frames, unit), c.repeat);
    }
    AstmUnit eot;
    eot.kind = AstmUnit::Kind::Eot;
    EXPECT_FALSE(LastFrameKeep::IsRepeat(frames, eot));
}

TEST(LastFrameKeep, AMessageKeptWhoseMemoryCannotBeWrittenIsAnsweredAsKeptAndGoesOverOnce)
{
    capture::test::CaptureFixture f;
    std::ofstream(f.base() / "Resend") << "a file where the folder should be";
    int kept = 0;
    const auto keep = [&] {
        ++kept;
        return Stored::Kept;
    };
    const std::string id = AstmMessageIdentity(Message("20261215140533", "6.5"));
    // A refusal would have the instrument send again what is kept: each try would add a copy.
    EXPECT_EQ(KeepOnce(f.ctx, id, keep), Stored::Kept);
    EXPECT_EQ(KeepOnce(f.ctx, id, keep), Stored::Kept);
    EXPECT_EQ(kept, 1) << "this run still knows the message";
    EXPECT_TRUE(std::any_of(f.pane.begin(), f.pane.end(), [](const std::string& l) {
        return l.find(capture::kMemoryUnwrittenLine) != std::string::npos;
    }));
}

// The framed ASTM receiver (code 1610: frames at CR LF, every frame answered, nothing after EOT)
// cut short after frames it acknowledged: what the instrument was told is kept goes over, once.
struct CutFixture : test::ReceiveFixture {
    std::vector<std::vector<std::string>> kept;  // the records of each keep
    std::vector<capture::CutLines> lines;         // and what each says of cuts
    void SetUp() override
    {
        test::ReceiveFixture::SetUp();
        Code("1610", "CRLF");
        keep = [this](const Reception& r) {
            std::vector<std::string> records;
            for (const std::string& record : r.records)
                if (!record.empty() && record != kEnq && record != kEot) records.push_back(record);
            kept.push_back(records);
            lines.push_back(r.cutLines);
            return Stored::Kept;
        };
    }
    Outcome Receive(const std::vector<std::string>& sends)
    {
        std::vector<test::Step> script;
        for (const std::string& s : sends) script.push_back({20, s});
        Play(script);
        ReceiveCall call{ec, ctx};
        call.memory = &memory;
        call.keep = keep;
        const Outcome o = RunReception(call, FindReceiveRoutine("1610")->run);
        got = call.out;
        return o;
    }
};

const std::string kHead = "H|\\^&|||XN^1|||||||P|1|20261216102030";
const std::string kP1 = "P|1|111", kO1 = "O|1|41", kR1 = "R|1|^^^1+300|98|mg/dL";
const std::string kP2 = "P|2|222", kO2 = "O|1|42", kR2 = "R|1|^^^1+300|77|mg/dL";

std::vector<std::string> Frames(const std::vector<std::string>& records)
{
    std::vector<std::string> out{kEnq};
    int n = 1;
    for (const std::string& r : records) out.push_back(AstmFrame(n++, r));
    return out;
}

TEST_F(CutFixture, ACutAfterAnAcknowledgedSampleHandsItOverOnceAndTheResendAddsNothing)
{
    enum class Cut { Stop, PortLost, TimeOut };
    for (const Cut cut : {Cut::Stop, Cut::TimeOut, Cut::PortLost}) {
        SCOPED_TRACE(static_cast<int>(cut));
        std::filesystem::remove_all(ctx.baseFolder);
        std::filesystem::create_directories(ctx.baseFolder);
        process.resendMemories.bySlot.clear();  // a run of its own
        kept.clear();
        pane.clear();
        waiter.ClearStop();
        // The first sample, each frame acknowledged; the second one's patient too, then the cut.
        std::vector<std::string> sends = Frames({kHead, kP1, kO1, kR1, kP2});
        const std::int64_t after = clock.NowMs() + 20000;  // well after the last answer
        if (cut == Cut::Stop) waiter.StopAt(after);
        if (cut == Cut::PortLost) {
            ec.ComWait = "1";  // the port's loss ends the routine, for the loop to open it again
            port.LoseAt(after);
        }
        const Outcome o = Receive(sends);
        EXPECT_EQ(o, cut == Cut::PortLost ? Outcome::PortLost : Outcome::Stopped);
        ASSERT_EQ(kept.size(), 1u);
        // The sample whose records all came goes over as it is, under its header; the next one's
        // patient record alone holds no result yet: it stays raw.
        EXPECT_EQ(kept[0], (std::vector<std::string>{AstmRecord(AstmFrame(1, kHead)), AstmRecord(AstmFrame(2, kP1)),
                                                      AstmRecord(AstmFrame(3, kO1)), AstmRecord(AstmFrame(4, kR1))}));
        EXPECT_TRUE(SlogHolds(kP2));
        if (cut == Cut::PortLost) continue;  // the port is gone; the resend is the other cuts' case
        // After its reply time-out the instrument sends the whole message again: nothing of it
        // goes over again.
        waiter.ClearStop();
        kept.clear();
        std::vector<std::string> whole = Frames({kHead, kP1, kO1, kR1, "L|1|N"});
        whole.push_back(kEot);
        Receive(whole);
        EXPECT_TRUE(kept.empty()) << kept.size();
        EXPECT_TRUE(PaneHas(std::string(capture::kResentLine)));
    }
}

TEST_F(CutFixture, ASampleCutMidwayIsKeptRawAndTheSamplesBeforeItGoOver)
{
    const struct {
        const char* what;
        std::vector<std::string> sends;
        std::vector<std::string> over;  // the sample records that go over
        std::string raw;                // a record of what is kept raw
    } cases[] = {
        {"the only sample's result cut in its frame", [] {
             auto s = Frames({kHead, kP1, kO1});
             s.push_back(AstmFrame(4, "R|1|^^^1+3", false));
             return s;
         }(), {}, "P|1|111"},
        {"the second sample's result cut in its frame", [] {
             auto s = Frames({kHead, kP1, kO1, kR1, kP2, kO2});
             s.push_back(AstmFrame(7, "R|1|^^^1+3", false));
             return s;
         }(), {kP1, kO1, kR1}, "P|2|222"},
        {"the header alone", Frames({kHead}), {}, "XN^1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(ctx.baseFolder);
        std::filesystem::create_directories(ctx.baseFolder);
        process.resendMemories.bySlot.clear();  // a run of its own
        kept.clear();
        pane.clear();
        waiter.ClearStop();
        waiter.StopAt(clock.NowMs() + 20000);
        EXPECT_EQ(Receive(c.sends), Outcome::Stopped);
        if (c.over.empty()) {
            EXPECT_TRUE(kept.empty());
        } else {
            ASSERT_EQ(kept.size(), 1u);
            std::vector<std::string> want{AstmRecord(AstmFrame(1, kHead))};
            int n = 2;
            for (const std::string& r : c.over) want.push_back(AstmRecord(AstmFrame(n++, r)));
            EXPECT_EQ(kept[0], want);
        }
        // What did not go over is kept raw with the line of a reception cut short.
        EXPECT_TRUE(PaneHas("受信中断：途中までの受信データを保存しました"));
        EXPECT_TRUE(SlogHolds(c.raw));
        if (!c.over.empty()) EXPECT_FALSE(SlogHolds("P|1|111")) << "what went over is no raw copy too";
    }
}

// The whole message after a cut is read whole, as when it comes in one piece (the first result's
// date may date every line, one patient record may hold several orders): the parse withholds the
// lines the cut handed over, which it knows by the cut the reception names.
TEST_F(CutFixture, TheWholeMessageAfterACutIsReadWholeNamingTheCutAndLookAlikesGoOver)
{
    waiter.StopAt(clock.NowMs() + 20000);
    Receive(Frames({kHead, kP1, kO1, kR1}));
    ASSERT_EQ(kept.size(), 1u);
    const std::string cut = lines[0].remembers;
    EXPECT_FALSE(cut.empty()) << "a cut names itself, for the lines it hands over";
    EXPECT_TRUE(lines[0].resentOf.empty());
    waiter.ClearStop();
    // The whole message again: its first sample went over at the cut.
    kept.clear();
    lines.clear();
    std::vector<std::string> whole = Frames({kHead, kP1, kO1, kR1, kP2, kO2, kR2, "L|1|N"});
    whole.push_back(kEot);
    EXPECT_EQ(Receive(whole), Outcome::Complete);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].size(), 8u) << "read whole";
    EXPECT_EQ(lines[0].resentOf, cut);
    EXPECT_TRUE(lines[0].remembers.empty());
    // The same patient and item measured a minute later (a header of its own time) goes over whole,
    // and so does the same message again now that its exchange ended normally.
    for (const char* when : {"31", "30"}) {
        kept.clear();
        lines.clear();
        std::string later = kHead;
        later.replace(later.size() - 4, 2, when);
        std::vector<std::string> again = Frames({later, kP1, kO1, kR1, "L|1|N"});
        again.push_back(kEot);
        EXPECT_EQ(Receive(again), Outcome::Complete);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].size(), 5u);
        EXPECT_TRUE(lines[0].resentOf.empty()) << when;
    }
}

// A receiver whose records end at ETB (code 1440) takes a frame that ends with ETX only when its
// read time-out runs out, and answers it then: a stop or a lost port in that time cuts the read
// with the whole frame in hand. The sample it completes goes over with the frames answered before
// it, and the whole message the instrument sends again is read naming that cut, whose lines it
// withholds.
TEST_F(CutFixture, AFrameWaitingForItsReadTimeOutAtACutGoesOverWithItsSampleOnce)
{
    enum class Cut { Stop, PortLost };
    for (const Cut cut : {Cut::Stop, Cut::PortLost}) {
        SCOPED_TRACE(cut == Cut::Stop ? "a stop" : "a lost port");
        std::filesystem::remove_all(ctx.baseFolder);
        std::filesystem::create_directories(ctx.baseFolder);
        process.resendMemories.bySlot.clear();  // a run of its own
        kept.clear();
        lines.clear();
        pane.clear();
        waiter.ClearStop();
        Code("1440", "ETB");
        ec.TimeOut(1000);
        // ENQ, then each frame after the answer to the one before (the read's second and the pause).
        auto send = [&](const std::vector<std::string>& records, bool ended) {
            std::int64_t t = clock.NowMs() + 100;
            port.At(t, kEnq);
            t += 2000;
            int n = 1;
            for (const std::string& r : records) port.At(t += 3000, AstmFrame(n++, r));
            if (ended) port.At(t += 3000, kEot);
            return t;
        };
        auto receive = [&] {
            ReceiveCall call{ec, ctx};
            call.memory = &memory;
            call.keep = keep;
            try {
                return RunReception(call, FindReceiveRoutine("1440")->run);
            } catch (const serial::PortFatal&) {
                return Outcome::PortLost;  // the program ends here; what it held was kept first
            }
        };
        auto holds = [](const std::vector<std::string>& records, const std::string& text) {
            return std::any_of(records.begin(), records.end(),
                               [&](const std::string& r) { return r.find(text) != std::string::npos; });
        };
        const std::int64_t last = send({kHead, kP1, kO1, kR1}, false);
        if (cut == Cut::Stop) waiter.StopAt(last + 500);
        else port.LoseAt(last + 500);
        EXPECT_EQ(receive(), cut == Cut::Stop ? Outcome::Stopped : Outcome::PortLost);
        ASSERT_EQ(kept.size(), 1u) << "the sample in hand goes over at the cut";
        EXPECT_TRUE(holds(kept[0], kP1));
        EXPECT_TRUE(holds(kept[0], kR1)) << "its result frame, still waiting for its time-out, with it";
        if (cut == Cut::PortLost) continue;  // the port is gone; the resend is the stop's case
        waiter.ClearStop();
        kept.clear();
        lines.clear();
        send({kHead, kP1, kO1, kR1, kP2, kO2, kR2, "L|1|N"}, true);
        waiter.StopAt(clock.NowMs() + 60000);
        receive();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(holds(kept[0], kR1)) << "read whole";
        EXPECT_TRUE(holds(kept[0], kR2));
        EXPECT_FALSE(lines[0].resentOf.empty()) << "the first sample went over at the cut";
    }
}

} // namespace
} // namespace qz::receive
