#include "capture/serial/Ec.h"
#include "tests/capture/serialkit/FakePort.h"

#include <gtest/gtest.h>

namespace qz::serial {
namespace {

using test::FakeClock;
using test::FakeOpener;
using test::FakePort;
using test::FakeWaiter;
using test::RecordingEcHost;

struct EcFixture : ::testing::Test {
    FakeClock clock;
    FakePort port{clock};
    FakeWaiter waiter{clock};
    FakeOpener opener;
    RecordingEcHost host;
    Ec ec{host, opener, waiter};

    EcFixture()
    {
        opener.Add("/dev/ttyS0", port);
        ec.Mcd = "2910";
    }
    void Open(const char* delimiter)
    {
        ec.COMn(1);
        ec.Delimiter(delimiter);
    }
};

TEST_F(EcFixture, RecordReadByteTable)
{
    struct Case {
        const char* delimiter;
        std::string bytes;
        const char* keep;
        std::string record;
    } cases[] = {
        {"CRLF", "A\rB\r\n", "0", "A\rB"},
        {"CRLF", "A\rB\r\n", "1", std::string("A\rB\r")},
        {"CRLF", "\r\n", "1", ""},
        {"CRLF", "\nA\nB\r\n", "0", "\nAB"},  // a leading LF stays, a later lone LF is dropped
        {"LFCR", "A\nB\n\r", "1", "A\nB\n"},
        {"CR", "\nA\r", "0", "\nA"},
        {"LF", "A\rB\n", "0", "A\rB"},
        {"ETX", "A\r\nB\x03", "0", "AB"},
        {"ETX", "A\x03", "1", std::string("A\0", 2)},
        {"EOT", "A\x03\x04", "0", "A\x03"},
        {"GS", "A\x1d", "0", "A"},
    };
    for (const auto& c : cases) {
        FakePort p(clock);
        FakeOpener o;
        o.Add("/dev/ttyS0", p);
        Ec e(host, o, waiter);
        e.COMn(1);
        e.Delimiter(c.delimiter);
        e.KeepDelimiter = c.keep;
        p.At(clock.NowMs(), c.bytes + "NEXT");
        const auto line = e.ReadLine();
        EXPECT_EQ(line.bytes, c.record) << c.delimiter << " keep " << c.keep;
        EXPECT_EQ(line.end, WaitResult::Ok);
        EXPECT_EQ(e.InBuffer(), 4) << "bytes after the delimiter stay queued";
    }
}

TEST_F(EcFixture, EotAndEnqEndTheirRecordsAndLeaveTheNextMessageQueued)
{
    // Instruments send ENQ and EOT without a delimiter behind them. With no read time-out at all
    // (TimeOut 0) such a record still comes back at once, and nothing after the EOT is taken.
    using C = Ec::Controls;
    const std::string ENQ = "\x05", EOT = "\x04";
    struct Case {
        const char* delimiter;
        C controls;
        std::string bytes;
        std::vector<std::string> records;  // the reads, in order
    } cases[] = {
        {"CRLF", C::EndRecord, EOT + ENQ, {EOT, ENQ}},
        {"CRLF", C::EndRecordJoinEnq, EOT + ENQ, {EOT + ENQ}},
        {"CRLF", C::EndRecord, EOT + "\r\n" + ENQ + "\r\n\x02" "1H|\r\n", {EOT, ENQ, "\x02" "1H|"}},
        {"CRLF", C::EndRecordJoinEnq, EOT + "\r\n" + ENQ + "\r\n" "\x02" "1H|\r\n", {EOT + ENQ, "\x02" "1H|"}},
        // The EOT ends its record and the next message's ENQ is read apart; other characters behind
        // the EOT still make one record with it.
        {"CRLF", C::EndRecordEnqApart, EOT + ENQ, {EOT, ENQ}},
        {"CRLF", C::EndRecordEnqApart, EOT + "X\r\n" + ENQ, {EOT + "X", ENQ}},
        {"CRLF", C::EndRecord, "noise" + ENQ, {"noise", ENQ}},
        {"CRLF", C::EndRecord, "\r\n" + ENQ, {"", ENQ}},                      // a lone delimiter stays a record
        {"ETX", C::EndRecord, "\r\n" + ENQ, {ENQ}},
        {"ETX", C::EndRecord, "C4\r\n" + EOT + ENQ, {"C4" + EOT, ENQ}},      // EOT third, as after a checksum
        {"ETX", C::EndRecordJoinEnq, "C4" + EOT + ENQ, {"C4" + EOT + ENQ}},   // EOT third, ENQ fourth
        {"ETB", C::EndRecord, "\x02" "1R|\x17" "C4\r\n", {"\x02" "1R|"}},   // frames read as before
        {"EOT", C::EndRecord, "A" + EOT + ENQ, {"A", ENQ}},                   // EOT as the delimiter itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        FakePort p(clock);
        FakeOpener o;
        o.Add("/dev/ttyS0", p);
        Ec e(host, o, waiter);
        e.COMn(1);
        e.Delimiter(c.delimiter);
        e.TimeOut(0);
        p.At(clock.NowMs(), c.bytes);
        for (const auto& want : c.records) {
            const auto line = e.ReadLine(true, c.controls);
            EXPECT_EQ(line.end, WaitResult::Ok);
            EXPECT_EQ(line.bytes, want);
        }
    }
    // Read as plain data, the EOT and the next ENQ wait for a delimiter or the time-out together.
    Open("CRLF");
    ec.TimeOut(100);
    port.At(clock.NowMs(), EOT + ENQ);
    EXPECT_EQ(ec.ReadLine(true).bytes, EOT + ENQ);
}

TEST_F(EcFixture, RecordIsDecodedAsCp932AfterFraming)
{
    Open("CR");
    // "検査" in CP932, split over two arrivals in the middle of a character.
    port.At(0, "\x8c").At(50, "\x9f\x8d\xb8\r");
    EXPECT_EQ(ec.AsciiLine(), "検査");
    // A byte that is not Shift_JIS gives no text at all, not one with the byte guessed.
    port.At(100, "45\x81\x20" "6\r");
    EXPECT_EQ(ec.AsciiLine(), std::nullopt);
}

TEST_F(EcFixture, ReadTimeOutReturnsWhatCameAndLeavesTheRest)
{
    Open("CR");
    ec.TimeOut(2000);
    for (int t = 0; t < 5000; t += 100)
        port.At(t, "x");
    const auto line = ec.ReadLine();
    EXPECT_EQ(line.end, WaitResult::Idle);
    EXPECT_EQ(clock.NowMs(), 2000);
    EXPECT_EQ(line.bytes, std::string(20, 'x')) << "the byte due at the deadline is left for the next read";
    // A time-out with KeepDelimiter adds a NUL, as the old read did.
    ec.KeepDelimiter = "1";
    const auto next = ec.ReadLine();
    EXPECT_EQ(next.bytes.back(), '\0');
}

TEST_F(EcFixture, StopEndsWaitsWithoutAnAbnormalEnd)
{
    Open("ETX");
    waiter.StopAt(700);
    const auto line = ec.ReadLine();  // no time-out: only the stop can end it
    EXPECT_EQ(line.end, WaitResult::Stopped);
    EXPECT_EQ(clock.NowMs(), 700);
    EXPECT_EQ(ec.WaitMs(100), WaitResult::Stopped);
    ec.ReplyMode = 1;
    EXPECT_EQ(ec.ASCII("ACK"), WaitResult::Stopped);
    EXPECT_TRUE(port.Writes().empty());
    EXPECT_TRUE(host.log.empty());
}

TEST_F(EcFixture, ReplyModesSendTheirBytesAfterAPause)
{
    Open("ETX");
    struct Case {
        int mode;
        const char* text;
        std::string sent;
        int pause;
    } cases[] = {
        {1, "x", std::string("\x06\x00", 2), 100},
        {2, "ACK", "\x06", 100},
        {3, "ACK", "\x02", 100},
        {4, "ACK", "\x03", 100},
        {5, "ACK", std::string("\x02\x00\x06\x00\x03", 5), 100},
        {0, "x", "x", 0},
        {0, "検査", "\x8c\x9f\x8d\xb8", 0},
        {1, "", "", 0},
    };
    for (const auto& c : cases) {
        const auto before = port.Written().size();
        const auto t0 = clock.NowMs();
        ec.ReplyMode = c.mode;
        EXPECT_EQ(ec.ASCII(c.text), WaitResult::Ok);
        EXPECT_EQ(port.Written().substr(before), c.sent) << "mode " << c.mode;
        EXPECT_EQ(clock.NowMs() - t0, c.pause) << "mode " << c.mode;
    }
}

TEST_F(EcFixture, SendThatNeverGetsOutGivesUpInsteadOfHanging)
{
    // Held off for good, or gone: the send ends the program with its own line, whatever ComWait
    // says (the send has no wait state).
    Open("ETX");
    port.holdWrites = true;
    for (const char* comWait : {"1", "0"}) {
        SCOPED_TRACE(comWait);
        ec.ComWait = comWait;
        const std::int64_t t0 = clock.NowMs();
        EXPECT_THROW(ec.ASCII("x"), PortFatal);
        EXPECT_EQ(clock.NowMs() - t0, Ec::kSendStallMs);
        EXPECT_EQ(host.log.back(), "文字列送信に失敗しました(Let ASCII)。Error = 0");
        EXPECT_EQ(ec.PortWaitState, "0");
    }
    port.holdWrites = false;
    port.LoseAt(clock.NowMs());
    for (const char* comWait : {"1", "0"}) {
        SCOPED_TRACE(comWait);
        ec.ComWait = comWait;
        EXPECT_THROW(ec.ASCII("x"), PortFatal);
        EXPECT_EQ(host.log.back(), "文字列送信に失敗しました(Let ASCII)。Error = 0");
        EXPECT_EQ(ec.PortWaitState, "0");
    }
}

TEST_F(EcFixture, AReadThatFailsEndsTheProgramWithTheLineOfItsRead)
{
    Open("CR");
    port.At(0, "AB");
    port.failReads = true;
    EXPECT_THROW(ec.ReadLine(), PortFatal);
    EXPECT_EQ(host.log.back(), "文字列受信に失敗しました(Get AsciiLine)。Error = 0");
    unsigned char b = 0;
    EXPECT_THROW(ec.NextByte(b, -1), PortFatal);
    EXPECT_EQ(host.log.back(), "バイナリーデータの受信に失敗しました(Get Binary)。Error = 0");
    EXPECT_THROW(ec.PeekBytes(2, -1), PortFatal);
    EXPECT_EQ(host.log.back(), "バイナリーデータの受信に失敗しました(Get Binary)。Error = 0");
}

TEST_F(EcFixture, OpenSelectCloseAndReset)
{
    ec.COMn(1);
    EXPECT_EQ(ec.COMn(), 1);
    EXPECT_EQ(ec.Setting(), "baud=9600 parity=N data=8 stop=1");
    EXPECT_EQ(port.inputPurges, 1);
    ec.Setting("2400,E,7,2");
    ec.HandShaking("x");
    ec.COMn(1);  // already open: only selected, nothing re-applied
    EXPECT_EQ(ec.Setting(), "baud=2400 parity=E data=7 stop=2");
    EXPECT_EQ(ec.HandShaking(), "X");
    EXPECT_EQ(opener.opened.size(), 1u);

    ec.Delimiter("etx");
    ec.COMnClose(1);
    EXPECT_EQ(ec.COMn(), 1) << "closing keeps the current port";
    EXPECT_FALSE(ec.IsOpen(1));
    ec.COMn(1);
    EXPECT_EQ(ec.Delimiter(), "") << "a close empties the delimiter until it is set again";
    ec.COMnClose(7);  // never opened: nothing happens
    EXPECT_TRUE(host.log.empty());

    ec.COMn(0);
    EXPECT_EQ(ec.COMn(), 0);
    EXPECT_FALSE(ec.IsOpen(1));
    ec.TimeOut(3000);  // no current port: ignored
    EXPECT_EQ(ec.TimeOut(), 0);
}

TEST_F(EcFixture, PortNumbersAndBusyPorts)
{
    EXPECT_THROW(ec.COMn(256), PortFatal);
    EXPECT_EQ(host.pane.back(), "指定されたポート番号は許容範囲にありません(Let COMn) -- Error= 0");
    EXPECT_EQ(host.log.back(), "指定されたポート番号は許容範囲にありません(Let COMn) -- Error=0");

    ec.ComWait = "1";
    ec.COMn(3);  // no such device
    EXPECT_EQ(ec.COMn(), 3);
    EXPECT_FALSE(ec.IsOpen(3));
    EXPECT_EQ(ec.PortWaitState, "1");
    EXPECT_EQ(host.log.back(), "既に使用されているか存在しないポートです。Waitします(Let COMn)。COM = 3 (/dev/ttyS2)");

    ec.ComWait = "0";
    EXPECT_THROW(ec.COMn(4), PortFatal);
    EXPECT_EQ(host.log.back(), "既に使用されているか存在しないポートです。別ポートを使用して下さい(Let COMn)。COM = 4 (/dev/ttyS3)");

    // A free device that refuses its set-up ends the program with the set-up message, also with
    // ComWait "1": waiting would not make it work.
    ec.ComWait = "1";
    opener.refuseSetup = {"/dev/ttyS4"};
    EXPECT_THROW(ec.COMn(5), PortFatal);
    EXPECT_EQ(host.log.back(), "ポートの標準設定が出来ませんでした(Let COMn)。Error = 0");
    ec.ComWait = "0";
    port.failSetLine = true;
    EXPECT_THROW(ec.COMn(1), PortFatal);
    EXPECT_EQ(host.log.back(), "ポートの標準設定が出来ませんでした(Let COMn)。Error = 0");
    EXPECT_FALSE(ec.IsOpen(1)) << "a port whose set-up failed is not kept";
    port.failSetLine = false;

    EXPECT_EQ(ec.MapSlotPort("12"), 12);
    EXPECT_EQ(ec.DeviceOf(12), "/dev/ttyS11");
    EXPECT_EQ(ec.MapSlotPort("/dev/ttyUSB0"), 1);
    EXPECT_EQ(ec.DeviceOf(1), "/dev/ttyUSB0");
    EXPECT_EQ(ec.MapSlotPort(""), 0);
}

TEST_F(EcFixture, LineSettingFailures)
{
    ec.COMn(1);
    ec.HandShaking("R");
    EXPECT_THROW(ec.Setting("9600,X,8,1"), PortFatal);
    EXPECT_EQ(host.log.back(), "設定文字列の解析に失敗しました(Let Setting)。Error = 0");
    // Parses, but Linux cannot run it: the open fails loudly instead of running something else.
    EXPECT_THROW(ec.Setting("9600,N,8,1.5"), PortFatal);
    EXPECT_EQ(host.log.back(), "現在設定値(DCB)の書き込みに失敗しました(Let Setting)。Error = 0");
    EXPECT_EQ(ec.Setting(), "baud=9600 parity=N data=8 stop=1");
    EXPECT_EQ(ec.HandShaking(), "R");
    ec.HandShaking("");
    EXPECT_EQ(port.flow, Flow::LinesOff);
    EXPECT_EQ(ec.HandShaking(), "N");
}

TEST_F(EcFixture, ReceiveQueueSize)
{
    ec.COMn(1);
    int size = 2047;
    EXPECT_THROW(ec.InBuffer(size), PortFatal);
    EXPECT_EQ(host.log.back(), "バッファの値が少なすぎます(Let InBuffer)。Error = 0");
    port.maxInputQueue = 4096;
    size = 20480;
    ec.InBuffer(size);
    EXPECT_EQ(size, 4096);
    EXPECT_EQ(port.inputQueue, 4096u);
    EXPECT_EQ(host.log.back(), "ポートの最大バッファサイズを越えた設定をしようとしました(Let InBuffer)。Error = 0");
}

TEST_F(EcFixture, NoCurrentPort)
{
    ec.ComWait = "1";
    EXPECT_EQ(ec.InBuffer(), 0);
    EXPECT_EQ(ec.PortWaitState, "1");
    EXPECT_EQ(host.log.back(), "対象となるポート番号が指定されていません。Waitします(Get InBuffer)　Error = 0");
    ec.ComWait = "0";
    EXPECT_THROW(ec.InBuffer(), PortFatal);
    EXPECT_THROW(ec.AsciiLine(), PortFatal);
    EXPECT_EQ(host.log.back(), "対象となるポート番号が指定されていません(Get AsciiLine)。Error = 0");
    EXPECT_THROW(ec.Delimiter("CR"), PortFatal);
    EXPECT_THROW((void)ec.InBufferClear(), PortFatal);
    EXPECT_EQ(host.log.back(), "対象となるポート番号が指定されていません(InBufferClear) -- Error=0");
    EXPECT_EQ(ec.ASCII(""), WaitResult::Ok) << "an empty send tests nothing";
}

TEST_F(EcFixture, LostPortEndsEveryReadAndOnlyTheCountQueryWaitsWithComWait)
{
    Open("CR");
    port.At(0, "AB").LoseAt(500);  // gone while the record read waits for its CR
    const std::string ascii = "受信バッファの状態を取得できませんでした(Get AsciiLine)。Error = 0";
    const std::string binary = "受信バッファの状態を取得できませんでした(Get Binary)。Error = 0";
    for (const char* comWait : {"1", "0"}) {
        SCOPED_TRACE(comWait);
        ec.ComWait = comWait;
        EXPECT_THROW(ec.ReadLine(), PortFatal);
        EXPECT_EQ(host.log.back(), ascii);
        unsigned char b = 0;
        EXPECT_THROW(ec.NextByte(b, -1), PortFatal);
        EXPECT_EQ(host.log.back(), binary);
        EXPECT_THROW(ec.PeekBytes(2, -1), PortFatal);
        EXPECT_EQ(host.log.back(), binary);
        EXPECT_EQ(ec.PortWaitState, "0");
    }
    ec.ComWait = "1";
    EXPECT_EQ(ec.InBuffer(), 0);
    EXPECT_EQ(ec.PortWaitState, "2");
    EXPECT_EQ(host.log.back(), "受信バッファのデータバイト数の読み取りに失敗しました。Waitします(Get InBuffer) Error = 0");
    ec.ComWait = "0";
    EXPECT_THROW(ec.InBuffer(), PortFatal);
    EXPECT_EQ(host.log.back(), "受信バッファのデータバイト数の読み取りに失敗しました(Get InBuffer)。Error = 0");
}

TEST_F(EcFixture, BinaryAndClear)
{
    Open("CR");
    EXPECT_EQ(ec.Binary(), "");
    port.At(0, "\x01\x02\x03\x04\x05");
    EXPECT_EQ(ec.Binary(), "\x01\x02\x03\x04\x05");
    // What the purge drops comes back to be kept: the bytes read ahead and those still waiting.
    port.At(0, "AB\rjunk");
    EXPECT_EQ(ec.ReadLine().bytes, "AB");
    port.At(0, "more");
    EXPECT_EQ(ec.InBufferClear(), "junkmore");
    EXPECT_EQ(ec.InBuffer(), 0);
    EXPECT_EQ(ec.InBufferClear(), "");
}

TEST_F(EcFixture, EtxFlagOnlyForCode0740)
{
    Open("ETX");
    port.At(0, "A\x03" "B\x03");
    ec.ReadLine();
    EXPECT_EQ(ec.Etx0740Flag, "0");
    ec.Mcd = "0740";
    ec.ReadLine();
    EXPECT_EQ(ec.Etx0740Flag, "1");
}

} // namespace
} // namespace qz::serial
