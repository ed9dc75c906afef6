// The keep of an E1381 message at its last frame: a refusal gives the message back as it was
// before that frame, the frame sent again after a lost ACK is known, and a whole message sent again
// after a lost answer is answered as kept without going over twice, while look-alike messages of
// their own (another measurement a minute later) go over.
#include "capture/receive/LastFrameKeep.h"

#include <gtest/gtest.h>

#include <fstream>

#include "capture/common/ResendMemory.h"
#include "tests/capture/common/CaptureFixture.h"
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

TEST(LastFrameKeep, AMessageThatCannotBeRememberedIsRefusedForTheInstrumentToSendItAgain)
{
    capture::test::CaptureFixture f;
    std::ofstream(f.base() / "Resend") << "a file where the folder should be";
    int kept = 0;
    EXPECT_EQ(KeepOnce(f.ctx, AstmMessageIdentity(Message("20261215140533", "6.5")), [&] {
        ++kept;
        return Stored::Kept;
    }),
              Stored::Refused);
    EXPECT_EQ(kept, 1);
}

} // namespace
} // namespace qz::receive
