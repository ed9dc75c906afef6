#include "base/foundation/NtComm.h"
#include "tests/capture/serialkit/PtyPair.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz {
namespace {

TEST(NtComm, DefaultsAndFlowControlWord)
{
    NtComm c;
    EXPECT_EQ(c.PortNumber(), 1);
    EXPECT_EQ(c.BaudRate(), 9600u);
    EXPECT_EQ(c.Parity(), 0);
    EXPECT_EQ(c.DataBits(), 8);
    EXPECT_EQ(c.StopBits(), 0);
    EXPECT_EQ(c.Handshake(), 0);
    EXPECT_EQ(c.FlagWord() & 0x337C, 0u) << "a fresh object has DTR and RTS control disabled";
    EXPECT_EQ(c.TimeOut(), 1000);
    EXPECT_EQ(c.ReadBufferSize(), 102400);
    EXPECT_EQ(c.WriteBufferSize(), 102400);
    EXPECT_FALSE(c.Dtr());
    EXPECT_FALSE(c.Rts());

    const struct {
        int value;
        std::uint32_t bits;
        int readBack;
    } cases[] = {{0, 0x1010, 0}, {1, 0x1310, 1}, {2, 0x2014, 2}, {3, 0x1068, 3}, {7, 0x0000, 0}};
    for (const auto& k : cases) {
        c.Handshake(k.value);
        EXPECT_EQ(c.FlagWord() & 0x337C, k.bits) << k.value;
        EXPECT_EQ(c.Handshake(), k.readBack) << k.value;
    }
    EXPECT_THROW(c.Parity(256), std::overflow_error);
    EXPECT_EQ(c.Parity(), 0);
}

TEST(NtComm, ClosedPortReportsThroughResults)
{
    NtComm c;
    EXPECT_FALSE(c.OpenPort2(0));
    EXPECT_EQ(c.PortNumber(), 0);
    EXPECT_FALSE(c.OpenPort2(-3));
    // A number above 255 is kept whole for the open (no such port here), and reading it back as
    // 8 bits overflows instead of naming port 44.
    EXPECT_FALSE(c.OpenPort2(300));
    EXPECT_THROW(c.PortNumber(), std::overflow_error);
    c.PortNumber(12);
    EXPECT_EQ(c.PortNumber(), 12);
    c.Dtr(true);
    EXPECT_FALSE(c.Dtr());
    EXPECT_FALSE(c.Cts());
    EXPECT_EQ(c.ReadBufferDataSize(), -1);
    EXPECT_EQ(c.WriteBufferDataSize(), -1);
    EXPECT_TRUE(c.ReadBinary1().empty());
    EXPECT_TRUE(c.WriteText(""));
    EXPECT_FALSE(c.WriteText("A"));
    EXPECT_FALSE(c.ClearReadBuffer());
    EXPECT_FALSE(c.ClosePort());
}

TEST(NtComm, ReadsAndWritesOverAPseudoTerminal)
{
    serial::test::PtyPair pty;
    NtComm c;
    c.DeviceName(pty.SlavePath());
    c.Handshake(0);
    c.TimeOut(50);
    ASSERT_TRUE(c.OpenPort1());
    EXPECT_TRUE(c.WriteText("ABC"));
    EXPECT_EQ(pty.ReadExactly(3), "ABC");
    // Text is CP932, not the low byte of each character.
    EXPECT_TRUE(c.WriteText("検"));
    EXPECT_EQ(pty.ReadExactly(2), "\x8c\x9f");
    EXPECT_TRUE(c.ReadBinary1().empty());

    pty.Write("xy\x82\xa0");
    EXPECT_EQ(c.ReadText2(4), "xyあ");
    // A short read gives nothing, and its bytes are gone.
    pty.Write("123");
    EXPECT_TRUE(c.ReadBinary2(5).empty());
    pty.Write("z");
    EXPECT_EQ(c.ReadText2(1), "z");

    c.Parity(1);  // settings take effect at the next open
    EXPECT_TRUE(c.ClosePort());
    c.StopBits(1);  // one and a half stop bits: Linux cannot, so the open fails
    EXPECT_FALSE(c.OpenPort1());
    c.StopBits(0);
    EXPECT_TRUE(c.OpenPort1());
    EXPECT_TRUE(c.ClosePort());
}

} // namespace
} // namespace qz
