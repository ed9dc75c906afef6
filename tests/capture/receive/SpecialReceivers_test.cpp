#include "capture/receive/ReceiveTable.h"
#include "capture/receive/RecordArrayReceivers.h"
#include "capture/receive/SpecialReceivers.h"
#include "capture/receive/SpirometerReceivers.h"
#include "tests/capture/receive/ReceiveFixture.h"

#include <algorithm>
#include <fstream>

namespace qz::receive::test {
namespace {

const std::string ENQ = "\x05", EOT = "\x04", ACK = "\x06";

using RecordArray = ReceiveFixture;
using Special = ReceiveFixture;
using Spirometer = ReceiveFixture;

TEST(Tympanometer, FurtherLinesByKindEarAndSettings)
{
    struct Case {
        const char *code, *oneEar, *hz, *shigeki;
        int lines;
    } cases[] = {
        {"0070", "0", "3", "1", 5}, {"0070", "0", "3", "0", 2}, {"0070", "0", "2", "1", 3}, {"0070", "0", "", "", 5},
        {"0070", "1", "1", "1", 0}, {"0070", "1", "3", "1", 2}, {"0070", "0", "9", "1", 0}, {"1670", "0", "1", "1", 7},
        {"1670", "1", "3", "0", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TympanometerLines(FindReceiveRoutine(c.code)->rules.fixedMLines, c.oneEar, c.hz, c.shigeki), c.lines)
            << c.code << " " << c.oneEar << " " << c.hz << " " << c.shigeki;
}

TEST_F(RecordArray, TympanometerReadsTheLinesItsDataKindCallsFor)
{
    Code("0070", "CR");
    ctx.settings.refrecsHz = "1";
    ctx.settings.refrecsShigeki = "1";
    port.At(10, "01M first\r").At(500, "second\r");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.dataTypeMark, "M");
    EXPECT_EQ(got.blockCount, 1);
    EXPECT_EQ(got.records, (std::vector<std::string>{"01M first", "second"}));

    // An unknown kind is not parsed as the kind that came before.
    port.At(clock.NowMs() + 10, "01X\r");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.dataTypeMark, "");
    EXPECT_TRUE(PaneHas("未対応のデータ種別です"));
}

TEST_F(RecordArray, Code0601CountsEveryLineItKeepsAndEndsWhenQuiet)
{
    Code("0601", "CR");
    port.At(10, "L0\r").At(1000, "L1\r").At(2000, "L2\r");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(got.records.size(), 3u);
    EXPECT_GE(clock.NowMs(), 5000);
    EXPECT_LT(clock.NowMs(), 5200);
}

TEST_F(RecordArray, Code1430JoinsTheLinesWithoutASeparator)
{
    Code("1430", "CRLF");
    port.At(10, "MO,1,Wk,\r\n").At(200, "60.5,CS,4B\r\n").At(400, "\r\n").At(600, "C\r\n");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.records[0], "MO,1,Wk,60.5,CS,4BC");
    EXPECT_EQ(got.records[10], "C");
}

TEST_F(RecordArray, Code1330KeepsBlockFilesAndLogsItsEnd)
{
    Code("1330", "CRLF");
    port.At(10, "R0\r\n").At(300, "R1\r\n").At(600, "R2\r\n");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c1330_1"), (std::vector<std::string>{"1330_0.txt", "1330_1.txt", "1330_2.txt"}));
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_TRUE(PaneHas("受信完了 -- 13300002 : "));

    // Two lines that come together: the second is read after the first one's pass has ended with
    // its 1 ms pause, and after its own 1 ms sleep and 1 ms settle step; the line then stays quiet
    // for 3 s.
    port.At(clock.NowMs() + 10, "S0\r\n");
    const std::int64_t together = clock.NowMs() + 300;
    port.At(together, "S1\r\nS2\r\n");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(clock.NowMs(), together + 2 + 1 + 2 + 3000);
}

TEST_F(RecordArray, NoQuietEndBeforeTheLineThatArmsIt)
{
    // 0601 and 1330 arm their 3 s quiet time at the second line, and an empty line switches it off
    // (1430 and 2220 too): until the next line comes the reception waits for it, however long that
    // takes.
    struct Case {
        const char* code;
        const char* delimiter;
        std::vector<std::pair<std::int64_t, std::string>> lines;
        int blockCount;
    } cases[] = {
        {"0601", "CR", {{10, "L0\r"}, {60000, "L1\r"}, {61000, "L2\r"}}, 2},
        {"1330", "CRLF", {{10, "R0\r\n"}, {60000, "R1\r\n"}}, 1},
        {"2220", "ETX", {{10, "\x02 A\x03"}, {1000, "\x03"}, {60000, "\x02 B\x03"}}, 1},
        {"1430", "CRLF", {{10, "A\r\n"}, {1000, "\r\n"}, {60000, "B\r\n"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        const std::int64_t start = clock.NowMs();
        for (const auto& [at, bytes] : c.lines)
            port.At(start + at, bytes);
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(got.blockCount, c.blockCount);
        EXPECT_GE(clock.NowMs(), start + c.lines.back().first + 3000) << "ended by the quiet time after the last line";
    }
    EXPECT_EQ(got.records[0], "AB");  // joined without a separator
}

TEST_F(RecordArray, ALineCutWhileTheQuietTimeIsOffEndsTheMessageAndTheNextStaysApart)
{
    // A message in hand while its quiet time is off (0601 and 1330 before the second line, 1430 and
    // 2220 after an empty one): a line that the read time-out cuts is kept raw, the message ends
    // with its whole lines, and the next message, however much later, is a reception of its own.
    struct Case {
        const char *code, *delimiter;
        std::vector<std::pair<std::int64_t, std::string>> lines;
        std::string first, next;  // record 0 of each reception
        std::string cut;
    } cases[] = {
        {"0601", "CR", {{10, "L0\r"}, {1000, "L1 cut"}, {60000, "M0\r"}, {61000, "M1\r"}}, "L0", "M0", "L1 cut"},
        {"1330", "CRLF", {{10, "R0\r\n"}, {300, "R1 cut"}, {60000, "S0\r\n"}, {61000, "S1\r\n"}}, "R0", "S0",
         "R1 cut"},
        {"1430", "CRLF", {{10, "A\r\n"}, {1000, "\r\n"}, {2000, "B cut"}, {60000, "C\r\n"}}, "A", "C", "B cut"},
        {"2220", "ETX", {{10, "\x02 A\x03"}, {1000, "\x03"}, {2000, "\x02 B cut"}, {60000, "\x02 C\x03"}}, "\x02 A",
         "\x02 C", "\x02 B cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        pane.clear();
        const std::int64_t start = clock.NowMs();
        for (const auto& [at, bytes] : c.lines)
            port.At(start + at, bytes);
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(got.records.at(0), c.first);
        for (const std::string& r : got.records)
            EXPECT_EQ(r.find("cut"), std::string::npos) << r;
        EXPECT_LT(clock.NowMs(), start + 60000) << "ended before the next message came";
        EXPECT_TRUE(SlogHolds(c.cut)) << "the cut line is kept raw";
        EXPECT_TRUE(PaneHas("受信タイムアウト：終了コードのないデータを保存しました"));
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(got.records.at(0), c.next);
    }
}

TEST_F(Special, Code0160NumbersBlocksWithFourDigitsAndEndsOnFormFeed)
{
    Code("0160", "ETB");
    Play({{10, "B1\x17"}, {20, "B2\x17"}, {20, "B3\x0cZ\x17"}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c160_1"), (std::vector<std::string>{"c160_0001.txt", "c160_0002.txt", "c160_0003.txt"}));
    EXPECT_EQ(got.blockCount, 3);
    const std::string ackNul("\x06\x00", 2);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ackNul, ackNul, ackNul}));
    EXPECT_TRUE(PaneHas("受信データ出力(Write) -- 0160 - 03 : "));
    // Before every block a pause of 1000 ms, then one settle step (1 ms and 100 ms) that finds the
    // count unchanged, then the 100 ms of the ACK.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(port.Writes()[i].atMs, static_cast<std::int64_t>(i + 1) * (1000 + 101 + 100)) << i;
}

TEST_F(Special, Code2290PausesBeforeItsRecordAndSettlesInTenMillisecondSteps)
{
    Code("2290", "ETX");
    port.At(10, "R1\x03");
    ASSERT_EQ(Run(), Outcome::Complete);
    ASSERT_EQ(Writes(), std::vector<std::string>{ACK});
    // 1000 ms, one settle step of 1 + 10 ms, the 100 ms before the ACK and the 100 ms of the send.
    EXPECT_EQ(port.Writes()[0].atMs, 1000 + 11 + 100 + 100);
}

TEST_F(Special, Code0740PausesAtItsStartAndSettlesEachRecord)
{
    Code("0740", "ETX");
    port.At(10, "\x02R1\x03");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.records, std::vector<std::string>{"\x02R1"});
    EXPECT_EQ(Files("c740_1"), std::vector<std::string>{"c740_0.txt"});
    EXPECT_EQ(got.blockCount, 1);
    EXPECT_GE(clock.NowMs(), 1000 + 101);
    EXPECT_LT(clock.NowMs(), 1000 + 101 + 100);
    EXPECT_TRUE(Writes().empty()) << "0740 answers nothing";

    // A record that does not end the reception is followed by a purge and 500 ms before the next
    // record's wait.
    Code("0740", "CR");
    const std::int64_t start = clock.NowMs();
    port.At(start + 10, "R1\r").At(start + 1200, "R2\r");
    EXPECT_EQ(Run(), Outcome::Stopped);
    EXPECT_EQ(File("c740_1", "c740_1.txt"), "R2\r\n");
    EXPECT_GE(clock.NowMs(), start + 1000 + 101 + 500 + 101 + 500);
}

TEST_F(Special, FrendMessagesAreAnsweredByType)
{
    Code("2220", "ETX");
    Play({{10, "\x02 DATA\x03"}, {20, "\x02" "ADATA\x03"}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 1);
    // Type 32 is answered (the port's reply-mode bytes), type 65 is not.
    EXPECT_EQ(Writes(), (std::vector<std::string>{std::string("\x02\x00\x06\x00\x03", 5)}));
    EXPECT_EQ(memory.frendIdleMs, 10000) << "a second message lengthens the idle end for the rest of the run";
    EXPECT_EQ(FrendAnswer("\x02P"), std::string("$P\x00\x01\x01R\x7f", 7));
    EXPECT_EQ(FrendAnswer("\x02" "A"), "");
}

TEST_F(Special, AStopInTheQuietTimeEndsTheReceptionWithEveryReadingItAnswered)
{
    // FREND: two readings, each answered, then the stop button inside the quiet time that would end
    // the reception. The analyser holds both as delivered, so the reception comes back whole for
    // the parser (the loop parses a reception in hand even after a stop).
    Code("2220", "ETX");
    Play({{10, "\x02 R1\x03"}, {20, "\x02 R2\x03"}});
    waiter.StopAt(2000);
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 1);
    EXPECT_EQ(got.records, (std::vector<std::string>{"\x02 R1", "\x02 R2"}));
    EXPECT_EQ(Writes().size(), 2u);
    EXPECT_LT(clock.NowMs(), 2100) << "ended by the stop, not by the quiet time";

    // The quiet-line record lists end the same way.
    struct Case {
        const char *code, *delimiter;
        std::vector<std::pair<std::int64_t, std::string>> lines;
        int blockCount;
    } cases[] = {
        {"0601", "CR", {{10, "L0\r"}, {1000, "L1\r"}}, 1},
        {"1330", "CRLF", {{10, "R0\r\n"}, {300, "R1\r\n"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        waiter.ClearStop();
        const std::int64_t start = clock.NowMs();
        for (const auto& [at, bytes] : c.lines)
            port.At(start + at, bytes);
        waiter.StopAt(start + c.lines.back().first + 1500);
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(got.blockCount, c.blockCount);
    }
}

TEST_F(Special, AStopBeforeTheQuietTimeRunsOrInTheMiddleOfALineStaysAStop)
{
    // The reception has not shown its end: the quiet time has not started (it starts at the
    // second line), or a further line is arriving or read in part. Nothing goes to the parser;
    // the lines so far, the part line too, stay with the reception for the frame to keep raw.
    struct Case {
        const char *code, *delimiter;
        std::vector<std::pair<std::int64_t, std::string>> lines;
        std::int64_t stopAt;
        std::string unfinished;
    } cases[] = {
        {"0601", "CR", {{10, "L0\r"}}, 3000, ""},
        {"1330", "CRLF", {{10, "R0\r\n"}}, 3000, ""},
        {"0601", "CR", {{10, "L0\r"}, {1000, "L1\r"}, {1500, "L2 cut"}}, 1550, ""},
        {"1430", "CRLF", {{10, "W0\r\n"}, {500, "W1 cut"}}, 540, "W1 cut"},
        {"2220", "ETX", {{10, "\x02 R1\x03"}, {1000, "\x02 R2"}}, 1150, "\x02 R2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " stopped at " + std::to_string(c.stopAt));
        Code(c.code, c.delimiter);
        waiter.ClearStop();
        const std::int64_t start = clock.NowMs();
        for (const auto& [at, bytes] : c.lines)
            port.At(start + at, bytes);
        waiter.StopAt(start + c.stopAt);
        EXPECT_EQ(Run(), Outcome::Stopped);
        EXPECT_EQ(got.unfinished, c.unfinished);
        EXPECT_LT(clock.NowMs(), start + c.stopAt + 100) << "the stop is prompt";
        (void)ec.InBufferClear();
    }
}

TEST_F(Special, Code1620GoesOnAfterEotEnq)
{
    Code("1620", "CRLF");
    Play({{10, "F1\x17"}, {20, "\x04\x05" "\x17"}, {20, "F2\x17"}, {20, "Z\x04\x17"}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 3);
    EXPECT_EQ(Files("c1620_1").size(), 4u);
    EXPECT_EQ(got.records[1], "\x04\x05");
    EXPECT_EQ(Writes().size(), 4u) << "blocks 0 to 2 and one at the end";
}

TEST_F(Special, EachRoutineLogsItsBlocksWithItsOwnTexts)
{
    // 0740 numbers its line after raising the count, 2290 logs a blank, 0720's binary block shows no
    // number, 0230 writes fixed "0000" markers, 1680 logs data lines and an unknown item, 1430 a
    // blank after its first line.
    const std::string at = " : 2026-12-01 09:30:00", lead = "受信データ出力(Write) -- ";
    const LoggedRun cases[] = {
        {"0740", "ETX", {{10, "A\x03"}}, {lead + "0740 -ASC-0001" + at}},
        {"2290", "ETX", {{10, "A\x03"}}, {lead + "2290 0000" + at}},
        {"0720", "ETX", {{10, "A\x03"}, {500, "B,2026,12,1,9,30\x03"}, {1000, "C\x03"}, {1500, "\x01\x02"}},
         {lead + "0720 -ASC-0001" + at, lead + "0720 -ASC-0002" + at, lead + "0720 -ASC-0003" + at,
          lead + "0720 -BIN-2026-12-01 09:30:00"}},
        {"0230", "ETX", {{10, "A,x,2026,12,1,9,30,7\x03"}, {500, "second text\x03"}, {1000, "0123456789"}},
         {lead + "0230 -ASC-0000" + at, lead + "0230 -ASC-0000" + at, lead + "0230 -BIN-0000" + at}},
        {"1680", "CR", {{10, "01X\r"}, {1500, "B\r"}},
         {"データ受信(Write) -- 1680" + at, "未対応の検査項目 -- 1680" + at, "データ受信(Write) -- 1680" + at}},
        {"0601", "CR", {{10, "A\r"}, {1500, "B\r"}}, {lead + "0601 -ASC-0000" + at, lead + "0601 -ASC-0001" + at}},
        {"1430", "CRLF", {{10, "A\r\n"}, {1500, "B\r\n"}}, {lead + "1430 -ASC-0000" + at, lead + "1430 0001" + at}},
    };
    for (const LoggedRun& c : cases)
        ExpectLogged(c);
}

std::string Header(const std::string& list, const std::string& check = "0000")
{
    return "\x01" "HDR01" + check + std::string(17, ' ') + list + "\x17";
}
std::string TextBlock(const std::string& number, const std::string& data)
{
    return "\x02" "ABCDE" + number + data + "\x17";
}

TEST_F(Spirometer, BlockListSwitchesToBinaryAfterTheLastTextBlock)
{
    Code("0150", "ETX");
    const std::string wave1 = std::string("\x10\x00\x7f\x03", 4), wave2 = "\xff\xfe";
    Play({{10, ENQ},
          {20, Header("0101010203010302")},
          {20, TextBlock("0101", "FVC")},
          {20, TextBlock("0102", "FEV")},
          {20, wave1},
          {20, wave2},
          {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c150_1"), (std::vector<std::string>{"c150_.txt", "c150_0000.txt", "c150_0101.txt", "c150_0102.txt",
                                                      "c150_0301.dat", "c150_0302.dat"}));
    EXPECT_EQ(File("c150_1", "c150_0301.dat"), wave1);
    const std::string ackNul("\x06\x00", 2);
    EXPECT_EQ(Writes(), std::vector<std::string>(7, ackNul)) << "ENQ, header, four blocks and the closing record";
}

TEST_F(Spirometer, EveryExaminationOf1150StartsInAnEmptyFolder)
{
    // The folder is made anew at the ENQ; a header that comes without one must not find the
    // blocks of the examination before it.
    Code("1150", "ETX");
    Play({{10, ENQ}, {20, Header("0101")}, {20, TextBlock("0101", "FVC")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c1150_1"), (std::vector<std::string>{"c1150_.txt", "c1150_0000.txt", "c1150_0101.txt"}));
    Play({{10, Header("0102")}, {20, TextBlock("0102", "FEV")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c1150_1"), (std::vector<std::string>{"c1150_.txt", "c1150_0000.txt", "c1150_0102.txt"}));
}

TEST_F(Spirometer, DamagedHeaderIsLoggedAndKeptWithoutEndingTheProgram)
{
    Code("0150", "ETX");
    ctx.settings.log = "0";  // kept whatever the slot's raw-data setting says
    const std::string damaged = Header("0101\x81\x40", "0001");
    Play({{10, ENQ}, {20, damaged}});
    EXPECT_EQ(Run(), Outcome::Stopped) << "waits for the next message until the script runs out";
    EXPECT_TRUE(PaneHas("通信データ異常です(H-0000)。一旦終了します。制御コード=1--0150 : "));
    EXPECT_FALSE(process.abnormalEnd.load());
    const auto kept = Files("Slog/202612");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].substr(0, 8), "0150-01-");
    EXPECT_EQ(File("Slog/202612", kept[0]), damaged.substr(0, damaged.size() - 1) + "\r\n")
        << "the header's bytes as received, up to its end character";
}

// Code 0310 names its blocks by the header's list: three-digit entries from character 72 in
// fields of eight, the count at 68-71; 600-699 binary, 700 and above acknowledged unread.
TEST_F(Spirometer, Code0310TakesItsBlocksByTheHeadersList)
{
    Code("0310", "ETX");
    const std::string header = "\x01" + std::string(66, 'h') + "0003" + "100xxxxx" + "650xxxxx" + "700xxxxx" + "\x17";
    const std::string wave = std::string("\x10\x00\x7f", 3);
    // Block 100, the examination header, holds its date at characters 4 to 13; an instrument whose
    // clock was never set sends zeros there, a date all the same.
    for (const char* date : {"2026/12/15", "0000/00/00"}) {
        SCOPED_TRACE(date);
        pane.clear();
        const std::size_t before = port.Writes().size();
        const std::string block100 = "\x02" "10" + std::string(date) + " FVC\x17";
        Play({{10, ENQ}, {20, header}, {20, block100}, {20, wave}, {20, "unread 700"}});
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(Files("c310_1"), (std::vector<std::string>{"c310_0000.txt", "c310_0100.txt", "c310_0650.dat"}));
        EXPECT_EQ(File("c310_1", "c310_0100.txt"), block100.substr(0, block100.size() - 1) + "\r\n");
        EXPECT_EQ(File("c310_1", "c310_0650.dat"), wave);
        EXPECT_TRUE(PaneHas("0310 -ASC-000 : "));
        EXPECT_TRUE(PaneHas("0310 -ASC-100 : "));
        EXPECT_TRUE(PaneHas("0310 -BIN-650 : "));
        EXPECT_FALSE(PaneHas("700 : "));
        const std::string ackNul("\x06\x00", 2);
        const std::vector<std::string> all = Writes();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  std::vector<std::string>(6, ackNul))
            << "ENQ, header, the three listed blocks, and the bytes after the last one";
    }
}

TEST_F(Spirometer, FixedSequenceOfTextBlocksThenOneBinaryBlock)
{
    Code("0720", "ETX");
    port.At(10, "T1\x03").At(500, "T2,2026,12,01,09,30\x03").At(1000, "T3\x03").At(1500, std::string("\x01\x02\x00\x03", 4));
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c105_1"), (std::vector<std::string>{"c105_1.txt", "c105_2.txt", "c105_3.txt", "c105_4.dat"}));
    EXPECT_EQ(File("c105_1", "c105_4.dat"), std::string("\x01\x02\x00\x03", 4));

    Code("0230", "ETX");
    const auto t = clock.NowMs();
    // The first block is the measurement record, which names the examination's date and time.
    port.At(t + 10, "short\x03").At(t + 500, "first,x,2026,12,01,09,30\x03").At(t + 1000, "second text\x03").At(t + 1500, "0123456789");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c230_1"), (std::vector<std::string>{"c230_0001.txt", "c230_0002.txt", "c230_0003.dat"}));
    EXPECT_EQ(File("c230_1", "c230_0001.txt"), "first,x,2026,12,01,09,30\r\n") << "a burst under 10 bytes is no block";
    // ... but it is kept raw with a log line.
    const auto kept = Files("Slog/202612");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(File("Slog/202612", kept[0]), "short\x03\r\n");
    EXPECT_TRUE(PaneHas("受信エラー：電文外の受信データを保存しました"));
}

TEST_F(Spirometer, ASeriesWhoseDatedBlockHoldsZerosIsReceivedWhole)
{
    // The date of an instrument whose clock was never set is still the series' dated block: the
    // reception goes to the parser whole and nothing of it is kept as stray text.
    Code("0720", "ETX");
    port.At(10, "T1\x03").At(500, "T2,0000,00,00,00,00\x03").At(1000, "T3\x03").At(1500, std::string("\x01\x02\x00\x03", 4));
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c105_1"), (std::vector<std::string>{"c105_1.txt", "c105_2.txt", "c105_3.txt", "c105_4.dat"}));
    EXPECT_EQ(File("c105_1", "c105_2.txt"), "T2,0000,00,00,00,00\r\n");
    EXPECT_TRUE(Files("Slog/202612").empty());
}

TEST(FixedSeries, TheDatedBlockHoldsACalendarDateAndAClockTime)
{
    // Year, month, day, hour and minute from the given field, whole numbers, blanks around them.
    const struct {
        const char* record;
        std::size_t first;
        bool dated;
    } cases[] = {
        {"A,x,2026,12,15,10,30,00123", 2, true},
        {"B, 2024 , 4 , 5 , 9 , 7", 1, true},
        {"B,2024,2,29,0,0", 1, true},
        {"B,2026,12,15,10,30", 2, false},   // the fields end before the minute
        {"B,2026,13,15,10,30", 1, false},   // no month 13
        {"B,2025,2,29,10,30", 1, false},    // no 29 February that year
        {"B,2026,12,15,24,00", 1, false},   // no hour 24
        {"B,2026,12,15,10,60", 1, false},
        {"B,x,3.50,87.5,2,95,4", 2, false}, // values after bronchodilator
        {"C,1,0,0,0,3.50", 1, false},       // the HI-801's measurement block
        {"B,20261,12,15,10,30", 1, false},
        {"B,2026,012,15,10,30", 1, false},
        {"NOISE-BEFORE-1234", 1, false},
        // An instrument whose clock was never set sends zeros: the date "00000000".
        {"B,0,0,0,0,0", 1, true},
        {"B,x,0000,00,00,00,00", 2, true},
        {"B,0000,00,00,24,00", 1, false},
        {"B,0000,01,00,10,30", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldsDateAndTime(c.record, c.first), c.dated) << c.record;
}

TEST_F(Spirometer, AStopInThe1150QuietTimeEndsTheReception)
{
    // Its text blocks answered, the examination ends when the line stays quiet for 5 s: a stop
    // within that time ends it the same way, for the parser.
    Code("1150", "ETX");
    Play({{10, ENQ}, {20, Header("0101")}, {20, TextBlock("0101", "FVC")}});
    waiter.StopAt(8000);
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 1);
    EXPECT_LT(clock.NowMs(), 8100);
}

TEST_F(Spirometer, Code0310KeepsAHeaderWithoutABlockCountRaw)
{
    // Not acknowledged, and its folder is made anew by the next header: the header is kept raw
    // with a log line.
    Code("0310", "ETX");
    const std::string header = "\x01" + std::string(66, 'h') + "00x3" + "100xxxxx" + "\x17";
    Play({{10, ENQ}, {20, header}});
    EXPECT_EQ(Run(), Outcome::Stopped);
    const auto kept = Files("Slog/202612");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(File("Slog/202612", kept[0]).find(std::string(66, 'h') + "00x3"), std::string::npos);
    EXPECT_TRUE(PaneHas("ヘッダーを破棄して次の受信を待ちます"));
}

TEST_F(Spirometer, BytesWaitingAtAPurgeAreKeptRawAndTheExchangeGoesOn)
{
    // The block-list exchanges purge the queue after the header and after each block, and the
    // instrument waits for the answer before it sends the next block: what was waiting at a purge
    // is no block, but it is kept raw with a log line, and the exchange goes on as without it.
    const std::string ackNul("\x06\x00", 2);
    const std::string header0310 = "\x01" + std::string(66, 'h') + "0001" + "101xxxxx" + "\x17";
    struct Case {
        const char *code, *folder;
        std::vector<Step> play;
        std::vector<std::string> files;
        std::size_t answers;
        std::vector<std::string> kept;
    } cases[] = {
        {"0150", "c150_1", {{10, ENQ}, {20, Header("0101") + "after the header"}, {20, TextBlock("0101", "FVC")}, {20, EOT}},
         {"c150_.txt", "c150_0000.txt", "c150_0101.txt"}, 4, {"after the header\r\n"}},
        {"1150", "c1150_1", {{10, ENQ}, {20, Header("0101")}, {20, TextBlock("0101", "FVC") + "after the block"}, {20, EOT}},
         {"c1150_.txt", "c1150_0000.txt", "c1150_0101.txt"}, 4, {"after the block\r\n"}},
        {"0310", "c310_1", {{10, ENQ}, {20, header0310 + "after the header"}, {20, "\x02" "101 data\x17"}, {20, EOT}},
         {"c310_0000.txt", "c310_0101.txt"}, 4, {"after the header\r\n"}},
        // Nothing waiting: nothing kept, no line.
        {"0150", "c150_1", {{10, ENQ}, {20, Header("0101")}, {20, TextBlock("0101", "FVC")}, {20, EOT}},
         {"c150_.txt", "c150_0000.txt", "c150_0101.txt"}, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, "ETX");
        pane.clear();
        const std::vector<std::string> before = Files("Slog/202612");
        const std::size_t written = port.Writes().size();
        Play(c.play);
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(Files(c.folder), c.files);
        const std::vector<std::string> all = Writes();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(written), all.end()),
                  std::vector<std::string>(c.answers, ackNul));
        std::vector<std::string> kept;
        for (const std::string& name : Files("Slog/202612"))
            if (std::find(before.begin(), before.end(), name) == before.end())
                kept.push_back(File("Slog/202612", name));
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(PaneHas("受信エラー：電文外の受信データを保存しました"), !c.kept.empty());
    }
}

TEST_F(Spirometer, EveryTextBlockIsNamedByItselfListedOrNot)
{
    // A text block is read, named by its characters 7 to 10, and answered, whether the header lists
    // no block or lists others.
    for (const char* list : {"", "01010207"})
        for (const char* code : {"0150", "1150", "3120"}) {
            SCOPED_TRACE(std::string(code) + " list \"" + list + "\"");
            Code(code, "ETX");
            const std::string prefix = std::string("c") + (std::string(code) == "0150" ? "150" : code);
            const std::size_t before = port.Writes().size();
            Play({{10, ENQ}, {20, Header(list)}, {20, TextBlock("0101", "FVC")}, {20, TextBlock("0205", "FEV")},
                  {20, EOT}});
            ASSERT_EQ(Run(), Outcome::Complete);
            EXPECT_EQ(Files(prefix + "_1"), (std::vector<std::string>{prefix + "_.txt", prefix + "_0000.txt",
                                                                      prefix + "_0101.txt", prefix + "_0205.txt"}));
            EXPECT_EQ(File(prefix + "_1", prefix + "_0205.txt"), "\x02" "ABCDE0205FEV\r\n");
            EXPECT_EQ(port.Writes().size() - before, 5u) << "ENQ, header, two blocks and the closing record";
        }
}

TEST_F(Spirometer, ATextBlockNamedByLettersOrBlanksIsReadNamedAndAnswered)
{
    // Characters 7 to 10 name a text block whatever they hold: a block that comes alone after its
    // answer is the block, named by them (blanks made safe for a file name), and answered.
    struct Case {
        const char* name;  // characters 7 to 10
        const char* file;  // after the prefix and "_"
    } names[] = {{"AB01", "AB01.txt"}, {"    ", "____.txt"}};
    for (const Case& n : names)
        for (const char* code : {"0150", "1150", "3120"}) {
            SCOPED_TRACE(std::string(code) + " \"" + n.name + "\"");
            Code(code, "ETX");
            const std::string prefix = std::string("c") + (std::string(code) == "0150" ? "150" : code);
            const std::size_t before = port.Writes().size();
            Play({{10, ENQ}, {20, Header("")}, {20, TextBlock("0101", "FVC")}, {20, TextBlock(n.name, "FEV")},
                  {20, EOT}});
            ASSERT_EQ(Run(), Outcome::Complete);
            EXPECT_EQ(Files(prefix + "_1"), (std::vector<std::string>{prefix + "_.txt", prefix + "_0000.txt",
                                                                      prefix + "_0101.txt", prefix + "_" + n.file}));
            EXPECT_EQ(File(prefix + "_1", prefix + "_" + n.file), "\x02" "ABCDE" + std::string(n.name) + "FEV\r\n");
            EXPECT_EQ(port.Writes().size() - before, 5u) << "ENQ, header, two blocks and the closing record";
        }
}

TEST_F(Spirometer, Code0310TakesAnExaminationHeaderWithABlankDateThatComesAlone)
{
    Code("0310", "ETX");
    const std::string header = "\x01" + std::string(66, 'h') + "0002" + "100xxxxx" + "101xxxxx" + "\x17";
    const std::string block100 = "\x02" "10    /  /   FVC\x17";
    Play({{10, ENQ}, {20, header}, {20, block100}, {20, "\x02" "101 data\x17"}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c310_1"), (std::vector<std::string>{"c310_0000.txt", "c310_0100.txt", "c310_0101.txt"}));
    EXPECT_EQ(File("c310_1", "c310_0100.txt"), block100.substr(0, block100.size() - 1) + "\r\n");
}

TEST_F(Spirometer, ABlockWithoutItsEndAtTheReadTimeOutIsKeptRawAndNothingIsParsed)
{
    // Every spirometer routine: the block cut by the read time-out gets no block file; it is kept
    // raw with its log line, the examination it stood in is given up, and no reception is complete.
    const std::string header0310 = "\x01" + std::string(66, 'h') + "0002" + "101xxxxx" + "102xxxxx" + "\x17";
    struct Case {
        const char *code, *folder, *cutFile;
        std::vector<Step> play;  // after answers (block-list exchanges)
        std::vector<std::pair<int, std::string>> timed;  // by the clock (fixed series)
        const char* cut;
    } cases[] = {
        {"0150", "c150_1", "c150_0102.txt",
         {{10, ENQ}, {20, Header("01010102")}, {20, TextBlock("0101", "FVC")}, {20, "\x02" "ABCDE0102FEV,3."}}, {},
         "ABCDE0102FEV,3."},
        // 1150 with no whole block before the cut one (the quiet end of one after whole blocks: below).
        {"1150", "c1150_1", "c1150_0101.txt", {{10, ENQ}, {20, Header("01010102")}, {20, "\x02" "ABCDE0101FV"}}, {},
         "ABCDE0101FV"},
        {"3120", "c3120_1", "c3120_0102.txt",
         {{10, ENQ}, {20, Header("01010102")}, {20, TextBlock("0101", "FVC")}, {20, "\x02" "ABCDE0102FEV,3."}}, {},
         "ABCDE0102FEV,3."},
        {"0310", "c310_1", "c310_0102.txt",
         {{10, ENQ}, {20, header0310}, {20, "\x02" "101 data\x17"}, {20, "\x02" "102 cut da"}}, {}, "102 cut da"},
        {"0720", "c105_1", "c105_2.txt", {}, {{10, "T1\x03"}, {500, "T2,2026,12,01,09,30,ID9,CUT"}},
         "T2,2026,12,01,09,30,ID9,CUT"},
        {"2250", "c2250_1", "c2250_2.txt", {}, {{10, "T1\x03"}, {500, "T2,x,2026,12,01,09,30,CUT"}},
         "T2,x,2026,12,01,09,30,CUT"},
        {"0230", "c230_1", "c230_0001.txt", {}, {{10, "first,x,2026,12,01,09,30,3.5"}}, "first,x,2026,12,01,09,30,3.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, "ETX");
        pane.clear();
        const std::vector<std::string> before = Files("Slog/202612");
        if (!c.play.empty())
            Play(c.play);
        const std::int64_t t0 = clock.NowMs();
        for (const auto& [ms, bytes] : c.timed)
            port.At(t0 + ms, bytes);
        EXPECT_EQ(Run(), Outcome::Stopped) << "waits for the next examination until the script runs out";
        const std::vector<std::string> files = Files(c.folder);
        EXPECT_EQ(std::find(files.begin(), files.end(), c.cutFile), files.end());
        EXPECT_TRUE(SlogHolds(c.cut, before)) << "the cut block is kept raw";
        EXPECT_TRUE(PaneHas("受信タイムアウト：終了コードのないデータを保存しました"));
    }
}

// On 1150 a quiet line of 5 s after a text block ends the examination: a block cut by the read
// time-out is no block (kept raw, not answered), and the quiet line after it ends the examination
// with the whole blocks before it, unanswered, for the parser.
TEST_F(Spirometer, A1150BlockCutBeforeTheQuietEndLeavesTheWholeBlocksToGoOver)
{
    Code("1150", "ETX");
    const std::size_t before = port.Writes().size();
    Play({{10, ENQ}, {20, Header("01010102")}, {20, TextBlock("0101", "FVC")}, {20, "\x02" "ABCDE0102FEV,3."}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 1);
    EXPECT_EQ(Files("c1150_1"), (std::vector<std::string>{"c1150_0000.txt", "c1150_0101.txt"}));
    EXPECT_EQ(port.Writes().size() - before, 3u) << "ENQ, header and the whole block; nothing after the cut";
    EXPECT_TRUE(SlogHolds("ABCDE0102FEV,3.")) << "the cut block is kept raw";
    EXPECT_TRUE(PaneHas("受信タイムアウト：終了コードのないデータを保存しました"));
}

TEST_F(Spirometer, ARecordBeforeTheHeaderIsKeptRaw)
{
    // The block-list exchange waits for its SOH header: a record before it opens nothing, and is
    // kept raw with a log line rather than passed over unkept.
    Code("1150", "ETX");
    port.At(5, "noise\x03");
    Play({{10, ENQ}, {20, Header("0101")}, {20, TextBlock("0101", "FVC")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c1150_1"), (std::vector<std::string>{"c1150_.txt", "c1150_0000.txt", "c1150_0101.txt"}));
    const auto kept = Files("Slog/202612");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(File("Slog/202612", kept[0]), "noise\r\n");
    EXPECT_TRUE(PaneHas("受信エラー：電文外の受信データを保存しました"));
}

} // namespace
} // namespace qz::receive::test

namespace qz::receive::test {
namespace {

using LastAnswer = ReceiveFixture;

TEST_F(LastAnswer, TheAnswerThatClosesAMessageFollowsTheStoreAndRefusesWhatWasNotKept)
{
    // Each of these answers once more when the message is whole: that answer goes after the loop's
    // early store, with the whole reception in hand, and is NAK when the
    // results could not be kept. Every earlier answer stays as it is.
    const std::string ackNul("\x06\x00", 2), nak = "\x15";
    const std::string header0310 = "\x01" + std::string(66, 'h') + "0001" + "101" + "\x17";
    struct Case {
        const char* code;
        const char* delimiter;
        std::vector<Step> script;
        std::string ack, nak;
        int blockCount;
    } cases[] = {
        {"0160", "ETB", {{10, "B1\x17"}, {20, "B2\x0cZ\x17"}}, ackNul, nak, 2},
        {"1270", "ETX", {{10, "R1\x03"}}, ACK, "\x15", 0},
        {"2290", "ETX", {{10, "R1\x03"}}, ACK, "\x15", 1},
        {"0150", "ETX", {{10, ENQ}, {20, Header("0101")}, {20, TextBlock("0101", "FVC")}, {20, EOT}}, ackNul, nak, 2},
        {"0310", "ETX", {{10, ENQ}, {20, header0310}, {20, "\x02" "101 data\x17"}, {20, EOT}}, ackNul, nak, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        int countAtStore = -1;
        const auto answers = KeptThenRefused(c.code, c.delimiter, c.script, false, &countAtStore);
        EXPECT_EQ(countAtStore, c.blockCount) << "stored whole";
        ASSERT_FALSE(answers[0].empty());
        EXPECT_EQ(answers[0].back(), c.ack);
        std::vector<std::string> refused = answers[0];
        refused.back() = c.nak;
        EXPECT_EQ(answers[1], refused);
    }
}

TEST_F(LastAnswer, AStoredMessageIsAnsweredAlsoWhenAStopComesDuringThePause)
{
    // Left unanswered, a message already stored would come again and be stored twice.
    Code("1270", "ETX");
    keep = [](const Reception&) { return Stored::Kept; };
    port.At(10, "R1\x03");
    waiter.StopAt(1000 + 101 + 300);  // within the 500 ms before the answer
    EXPECT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Writes(), std::vector<std::string>{ACK});
    EXPECT_LT(port.Writes()[0].atMs, 1000 + 101 + 510) << "at once, the rest of the pause left out";
}

TEST_F(LastAnswer, AMessageWhoseBlocksCouldNotBeWrittenIsRefused)
{
    Code("2290", "ETX");
    // The data folder lies below a file: no reception folder can be made and no block written.
    std::ofstream(tmp.root() / "file") << "x";
    ctx.baseFolder = (tmp.root() / "file" / "data").string();
    port.At(10, "R1\x03");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.stored, Stored::Refused);
    EXPECT_EQ(Writes(), std::vector<std::string>{"\x15"});
    EXPECT_TRUE(PaneHas("受信データを保存できなかったため受信を破棄しました"));
    EXPECT_TRUE(PaneHas("受信エラー：結果を保存できないため受信を拒否しました"));
}

} // namespace
} // namespace qz::receive::test
