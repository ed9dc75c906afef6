// The slot's memory of kept messages: a resend after a lost answer is known by its identity, through
// a restart, within the sender's retry time; an exchange that ended normally is known no more; the
// process holds its memory whatever becomes of the file.
#include "capture/common/ResendMemory.h"

#include <gtest/gtest.h>

#include <fstream>

#include "CaptureFixture.h"

namespace qz::capture {
namespace {

namespace fs = std::filesystem;
using test::CaptureFixture;

TEST(ResendMemory, AKeptIdentityIsKnownThroughARestartWithinTheRetryTimeAndNoLonger) {
    CaptureFixture f;
    f.ctx.mcd = "1190";
    f.ctx.slot = "3";
    const fs::path file = ResendMemoryFile(f.ctx);
    EXPECT_EQ(file, f.base() / "Resend" / "1190_3.txt");
    std::int64_t now = 1000000;
    const auto clock = [&] { return now; };
    {
        ResendMemory memory(file, clock);
        EXPECT_FALSE(memory.Kept("a"));
        // A message and its samples in one write; a control ID of any bytes stays one identity.
        EXPECT_TRUE(memory.RememberAll({"a", "line\nbreak\\n", ""}, "P001"));
        EXPECT_TRUE(memory.Kept("a"));
        EXPECT_EQ(memory.Patient("a"), "P001");
        EXPECT_EQ(memory.File(), file);
    }
    now += kResendRetrySeconds;  // the sender's last retry
    {
        ResendMemory memory(file, clock);  // the next start
        EXPECT_TRUE(memory.Kept("a"));
        EXPECT_TRUE(memory.Kept("line\nbreak\\n"));
        EXPECT_FALSE(memory.Kept("line"));
        EXPECT_EQ(memory.Patient("a"), "P001");
        now += 1;  // past the retry time: the same bytes now are another measurement
        EXPECT_FALSE(memory.Kept("a"));
        EXPECT_TRUE(memory.Remember("c"));
    }
    ResendMemory again(file, clock);
    EXPECT_FALSE(again.Kept("a"));
    EXPECT_TRUE(again.Kept("c"));
}

TEST(ResendMemory, PastFourThousandIdentitiesAResendWithinTheRetryTimeIsStillKnown) {
    CaptureFixture f;
    std::int64_t now = 1000000;
    ResendMemory memory(ResendMemoryFile(f.ctx), [&] { return now; });
    std::vector<std::string> many;
    for (int i = 0; i < 4200; ++i) many.push_back("m" + std::to_string(i));
    EXPECT_TRUE(memory.RememberAll(many));
    EXPECT_TRUE(memory.Remember("later"));
    EXPECT_TRUE(memory.Kept("m0"));
    EXPECT_TRUE(memory.Kept("m4199"));
    EXPECT_TRUE(ResendMemory(ResendMemoryFile(f.ctx), [&] { return now; }).Kept("m0"));
}

TEST(ResendMemory, AnExchangeThatEndedNormallyIsSettledAndKnownNoMore) {
    CaptureFixture f;
    ResendMemory& memory = SlotMemory(f.ctx);
    EXPECT_TRUE(memory.RememberAll({"msg", "sample1"}));
    memory.Settle({"msg", "sample1"});
    EXPECT_FALSE(memory.Kept("msg"));
    EXPECT_FALSE(memory.Kept("sample1"));
    EXPECT_FALSE(ResendMemory(ResendMemoryFile(f.ctx)).Kept("msg")) << "nor after a restart";
}

TEST(ResendMemory, TheProcessKeepsItsMemoryWhenTheFileIsRemovedEmptiedOrCannotBeWritten) {
    CaptureFixture f;
    ResendMemory& memory = SlotMemory(f.ctx);
    EXPECT_EQ(&memory, &SlotMemory(CaptureContext(f.ctx))) << "one memory a slot and process";
    EXPECT_TRUE(memory.Remember("x"));
    fs::remove(ResendMemoryFile(f.ctx));
    EXPECT_TRUE(SlotMemory(f.ctx).Kept("x"));
    std::ofstream(ResendMemoryFile(f.ctx), std::ios::binary) << std::string(64, '\0');
    EXPECT_TRUE(SlotMemory(f.ctx).Kept("x"));
    fs::remove_all(f.base() / "Resend");
    std::ofstream(f.base() / "Resend") << "a file where the folder should be";
    EXPECT_FALSE(memory.Remember("y")) << "not on disk";
    EXPECT_TRUE(memory.Kept("y")) << "yet this run knows it";
    EXPECT_FALSE(memory.Remember(""));  // no identity is never one kept
    EXPECT_FALSE(memory.Kept(""));
}

TEST(ResendMemory, TheIdentityJoinsTheProtocolsOwnWithTheContentWhateverItsLineEnds) {
    const std::string msg = "H|\\^&|||X^1|||||||P|1|20261215140533\rR|1|^^^WBC|5.2\r";
    const std::string crlf = "H|\\^&|||X^1|||||||P|1|20261215140533\r\nR|1|^^^WBC|5.2\r\n";
    const std::string later = "H|\\^&|||X^1|||||||P|1|20261215140633\rR|1|^^^WBC|5.2\r";
    EXPECT_EQ(MessageIdentity("7^20261215140533", msg), MessageIdentity("7^20261215140533", crlf));
    EXPECT_NE(MessageIdentity("7^20261215140533", msg), MessageIdentity("7^20261215140633", later));
    // A counter that restarted: the same control ID on another result is another message.
    EXPECT_NE(MessageIdentity("7", msg), MessageIdentity("7", later));
    EXPECT_NE(MessageIdentity("7", msg), MessageIdentity("8", msg));
    EXPECT_FALSE(MessageIdentity("", msg).empty());
}

} // namespace
} // namespace qz::capture
