// The slot's memory of kept messages: a resend after a lost answer is known by its identity, through
// a restart, within its bound; a memory that cannot be written says so and knows nothing more.
#include "capture/common/ResendMemory.h"

#include <gtest/gtest.h>

#include <fstream>

#include "CaptureFixture.h"

namespace qz::capture {
namespace {

namespace fs = std::filesystem;
using test::CaptureFixture;

TEST(ResendMemory, AKeptIdentityIsKnownAgainAfterARestartAndTheOldestGiveWayAtTheBound) {
    CaptureFixture f;
    f.ctx.mcd = "1190";
    f.ctx.slot = "3";
    const fs::path file = ResendMemoryFile(f.ctx);
    EXPECT_EQ(file, f.base() / "Resend" / "1190_3.txt");
    {
        ResendMemory memory(file, 3);
        EXPECT_FALSE(memory.Kept("a"));
        EXPECT_TRUE(memory.Remember("a"));
        EXPECT_TRUE(memory.Remember("line\nbreak\\n"));  // a control ID of any bytes stays one identity
        EXPECT_TRUE(memory.Kept("a"));
        EXPECT_EQ(memory.File(), file);
    }
    {
        ResendMemory memory(file, 3);  // the next start
        EXPECT_TRUE(memory.Kept("a"));
        EXPECT_TRUE(memory.Kept("line\nbreak\\n"));
        EXPECT_FALSE(memory.Kept("line"));
        EXPECT_TRUE(memory.Remember("a"));  // known already: nothing changes
        EXPECT_TRUE(memory.Remember("c"));
        EXPECT_TRUE(memory.Remember("d"));  // the fourth: "a", the oldest, gives way
        EXPECT_FALSE(memory.Kept("a"));
        EXPECT_TRUE(memory.Kept("d"));
    }
    ResendMemory again(file, 3);
    EXPECT_FALSE(again.Kept("a"));
    EXPECT_TRUE(again.Kept("line\nbreak\\n"));
    EXPECT_TRUE(again.Kept("c"));
    EXPECT_TRUE(again.Kept("d"));
}

TEST(ResendMemory, AnIdentityThatCannotBeMadeDurableIsNotKept) {
    CaptureFixture f;
    std::ofstream(f.base() / "Resend") << "a file where the folder should be";
    ResendMemory memory(ResendMemoryFile(f.ctx));
    EXPECT_FALSE(memory.Remember("x"));
    EXPECT_FALSE(memory.Kept("x"));
    EXPECT_FALSE(memory.Remember(""));  // no identity is never one kept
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
