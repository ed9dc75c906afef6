// The port module and the termios core over a real pseudo-terminal.
#include "capture/serial/Ec.h"
#include "serial/PollWaiter.h"
#include "serial/TermiosPort.h"
#include "tests/capture/serialkit/FakePort.h"
#include "tests/capture/serialkit/PtyPair.h"

#include <gtest/gtest.h>

#include <thread>

namespace qz::serial {
namespace {

// Members are built in the order declared: the waiter needs the stop event, and the module needs
// host, opener and waiter, so ec stays last.
struct PtyFixture : ::testing::Test {
    test::PtyPair pty;
    StopEvent stop;
    PollWaiter waiter{stop};
    TermiosPortOpener opener;
    test::RecordingEcHost host;
    Ec ec{host, opener, waiter};

    PtyFixture()
    {
        // The device must be set before the port is opened, because the number alone would select
        // a /dev/ttyS name.
        ec.SetDevice(1, pty.SlavePath());
        ec.COMn(1);
    }
};

TEST_F(PtyFixture, RecordsAndRepliesGoThroughTheDevice)
{
    ASSERT_TRUE(ec.IsOpen(1)) << (host.log.empty() ? "" : host.log.back());
    // A pseudo-terminal keeps the speed but not the character format, so only the speed is checked.
    ec.Setting("115200,N,8,1");
    EXPECT_EQ(ec.Setting(), "baud=115200 parity=N data=8 stop=1");
    ec.Delimiter("CRLF");
    // Both records go out in one write, so the second is already behind the first when the first
    // is read. Its two bytes 82 A0 are one CP932 character.
    pty.Write("A\rB\r\n\x82\xa0\r\n");
    EXPECT_EQ(ec.ReadLine().bytes, "A\rB");
    EXPECT_EQ(ec.AsciiLine(), "あ");
    ec.ReplyMode = 1;
    EXPECT_EQ(ec.ASCII("ACK"), WaitResult::Ok);
    // The explicit length 2 keeps the NUL, which would otherwise end the string.
    EXPECT_EQ(pty.ReadExactly(2), std::string("\x06\x00", 2));
    ec.ReplyMode = 0;
    EXPECT_EQ(ec.ASCII("xyz"), WaitResult::Ok);
    EXPECT_EQ(pty.ReadExactly(3), "xyz");
}

TEST_F(PtyFixture, TheDeviceIsOpenedExclusively)
{
    TermiosPort::OpenError error{};
    EXPECT_EQ(TermiosPort::Open(pty.SlavePath(), &error), nullptr);
    EXPECT_EQ(error, TermiosPort::OpenError::Busy);
    ec.COMnClose(1);
    EXPECT_NE(TermiosPort::Open(pty.SlavePath()), nullptr) << "free again after the close";
}

TEST_F(PtyFixture, StopFromAnotherThreadEndsAWaitWithoutData)
{
    // The stop may be set before or after the wait begins. Both orders must give Stopped, so the
    // event has to stay set until it is cleared.
    std::thread stopper([this] { stop.Set(); });
    EXPECT_EQ(ec.WaitBytes(-1), WaitResult::Stopped);
    stopper.join();
    stop.Clear();
    pty.Write("x");
    EXPECT_EQ(ec.WaitBytes(-1), WaitResult::Ok);
}

TEST_F(PtyFixture, ClosedDeviceIsAPortLostNotAHang)
{
    ec.ComWait = "1";
    pty.CloseMaster();
    EXPECT_EQ(ec.WaitBytes(-1), WaitResult::PortLost);
    EXPECT_EQ(ec.PortWaitState, "2");
}

TEST_F(PtyFixture, OneMebibyteAt115200ArrivesComplete)
{
    ec.Setting("115200,N,8,1");
    std::string data(1 << 20, '\0');
    // The i / 7 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
    // 36. A lost or doubled block thus shows up as a mismatch.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    // A pseudo-terminal buffers far less than 1 MiB, so the writing needs its own thread while
    // this one drains the other end.
    std::thread writer([&] { pty.Write(data); });
    std::string got;
    while (got.size() < data.size()) {
        // Generous bound only against a hang; the data normally flows at once.
        const WaitResult r = ec.WaitBytes(30000);
        ASSERT_EQ(r, WaitResult::Ok) << ToString(r) << " after " << got.size();
        got += ec.Binary();
    }
    writer.join();
    EXPECT_EQ(got.size(), data.size());
    // Comparing inside EXPECT_TRUE avoids printing two strings of a megabyte each when they
    // differ.
    EXPECT_TRUE(got == data);
}

} // namespace
} // namespace qz::serial
