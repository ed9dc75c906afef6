#include "capture/receive/BlockReceiver.h"
#include "capture/common/ResendMemory.h"
#include "base/foundation/AtomicFile.h"
#include "tests/capture/receive/ReceiveFixture.h"
#include "tests/capture/serialkit/AstmFrames.h"

#include <algorithm>
#include <fstream>
#include <functional>

namespace qz::receive::test {
namespace {

const std::string ENQ = "\x05", EOT = "\x04", ACK = "\x06";

class BlockReceiver : public ReceiveFixture {
protected:
    // The contents of every raw-data file kept under Slog, in name order.
    std::vector<std::string> RawKept()
    {
        std::vector<std::filesystem::path> paths;
        std::error_code ec;
        const auto slog = std::filesystem::path(ctx.baseFolder) / "Slog";
        for (auto it = std::filesystem::recursive_directory_iterator(slog, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file())
                paths.push_back(it->path());
        std::sort(paths.begin(), paths.end());
        std::vector<std::string> out;
        for (const auto& p : paths) {
            std::ifstream in(p, std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }
};

TEST_F(BlockReceiver, LoneEnqIsBlockZeroAndItsAckLeaves600msAfterTheRead)
{
    Code("0860");
    Play({{10, ENQ}, {20, serial::test::AstmFrame(1, " DATA")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(File("c860_1", "c860_0.txt"), ENQ + "\r\n");
    EXPECT_EQ(got.blockCount, 2);
    // The ENQ comes without a delimiter: it is a record of its own, read after the first pause
    // (1000 ms) and one settle step (1 + 100 ms), not a read time-out later; then the 500 ms pause
    // + 100 ms in the send.
    ASSERT_FALSE(port.Writes().empty());
    EXPECT_EQ(port.Writes()[0].atMs, 1000 + 101 + 500 + 100);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK})) << "nothing after the EOT record";
}

TEST_F(BlockReceiver, EachRowPausesBeforeItsOpeningRecordAndSettlesInItsOwnSteps)
{
    // The opening record is read after the row's first pause and one settle step (1 ms and the
    // step) that finds the queued count unchanged; each later record after one step of its own.
    struct Case {
        const char *code, *delimiter;
        std::vector<Step> script;  // the second step 20 ms after the first answer
        std::vector<std::int64_t> writes;
    } cases[] = {
        // ENQ pause 1000, settle 10, purge, 100 ms and the send.
        {"2030", "ETX", {{10, ENQ}}, {1000 + 11 + 100 + 100}},
        // ENQ pause 100, settle 100; later records settle in 10 ms steps, 100 ms before the send.
        {"2410", "CRLF", {{10, ENQ + "\r\n"}, {20, "A\r\n"}}, {100 + 101 + 100, 301 + 20 + 11 + 100 + 100}},
        // First line after 100 ms and a 100 ms step, answered at once; later lines in 1 ms steps, 1 ms
        // at the end of the pass.
        {"1070", "ETX", {{10, "L1\x03"}, {20, "L2\x03"}}, {100 + 101 + 100, 301 + 20 + 2 + 1 + 100}},
        // Pause 100, settle 100, the ACK alone at once; later frames in 1 ms steps, 100 ms each.
        {"1090", "ETX", {{10, ENQ}}, {100 + 101 + 100 + 100}},
        // A pass that read an empty line still ends with its 1 ms pause, unanswered; the stored line
        // after it is answered at once after its own 1 ms sleep and 1 ms step.
        {"1900", "ETX", {{10, "L1\x03"}, {20, std::string("\x03") + "L2\x03"}}, {100 + 101 + 100, 301 + 20 + 2 + 1 + 2 + 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        const std::size_t from = port.Writes().size();
        const std::int64_t t0 = clock.NowMs();
        Play(c.script);
        Run();
        ASSERT_GE(port.Writes().size() - from, c.writes.size());
        for (std::size_t i = 0; i < c.writes.size(); ++i)
            EXPECT_EQ(port.Writes()[from + i].atMs - t0, c.writes[i]) << i;
    }
}

TEST_F(BlockReceiver, ChecksumCharactersGoWithTheirCheckedFrame)
{
    // Frames ended by ETX, each followed by two checksum characters and CR LF; the next frame only
    // after an ACK. Under "ETX" a row that checks its frames (1220, 1580) takes the checksum
    // characters off the line with the frame, so they never open the next record.
    struct Case {
        const char* code;
        const char* folder;
        const char* prefix;
        bool enq;
        bool checked;
    } cases[] = {{"1220", "c1220_1", "c1220", true, true}, {"1580", "c1580_1", "c1580", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        port.Writes();  // fresh port per case below
        FakePort p(clock);
        FakeOpener o;
        o.Add("/dev/ttyS0", p);
        Ec e(host, o, waiter);
        e.COMn(1);
        e.TimeOut(100);
        e.Mcd = c.code;
        ctx.mcd = c.code;
        std::vector<std::string> sends;
        if (c.enq)
            sends.push_back(ENQ);
        const std::string f1 = serial::test::AstmFrame(1, "H|"), f2 = serial::test::AstmFrame(2, "R|7.2"),
                          f3 = serial::test::AstmFrame(3, "L|");
        // 1580 keeps the line ends inside a block: the drifted characters stand on a line of their own.
        auto sum = [&](const std::string& f) { return c.checked ? std::string() : f.substr(f.size() - 4, 2) + "\r\n"; };
        sends.push_back(f1);
        sends.push_back(f2);
        sends.push_back(f3);
        sends.push_back(EOT);
        std::size_t next = 1;
        const std::int64_t t0 = clock.NowMs();
        p.At(t0 + 10, sends[0]);
        p.OnWrite = [&](FakePort& fp, std::string_view) {
            if (next < sends.size())
                fp.At(fp.Clock().NowMs() + 20, sends[next++]);
        };
        ReceiveCall call{e, ctx};
        ASSERT_EQ(FindReceiveRoutine(c.code)->run(call), Outcome::Complete);
        const int base = c.enq ? 1 : 0;
        EXPECT_EQ(File(c.folder, std::string(c.prefix) + "_" + std::to_string(base) + ".txt"), "\x02" "1H|\r\n");
        EXPECT_EQ(File(c.folder, std::string(c.prefix) + "_" + std::to_string(base + 1) + ".txt"),
                  sum(f1) + "\x02" "2R|7.2\r\n");
        EXPECT_EQ(File(c.folder, std::string(c.prefix) + "_" + std::to_string(base + 3) + ".txt"),
                  sum(f3) + EOT + "\r\n");
        EXPECT_EQ(call.out.blockCount, base + 3) << "ended by the EOT test";
    }
}

TEST_F(BlockReceiver, EotFollowedByEnqContinuesTheSameReception)
{
    Code("0320", "CRLF");
    Play({{10, ENQ + "\r\n"}, {20, "A\r\n"}, {20, EOT + ENQ + "\r\n"}, {20, "B\r\n"}, {20, EOT + "\r\n"}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 4);
    EXPECT_EQ(got.records[2], EOT + ENQ);
    EXPECT_EQ(got.records[3], "B");
}

TEST_F(BlockReceiver, MissingEotEndsAtTheReceiveTimeOutAndTheNextEnqStartsAfresh)
{
    // Valid frames: the last frame's checksum and CR LF go with it, so nothing of the lost message
    // is left to swallow the next ENQ.
    Code("0860");
    using serial::test::AstmFrame;
    Play({{10, ENQ}, {20, AstmFrame(1, "old")}, {60000, ENQ}, {20, AstmFrame(1, "new")}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_TRUE(PaneHas("受信タイムアウト"));
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(got.records[1], "\x02" "1new");
    EXPECT_EQ(Files("c860_1").size(), 3u);
    // What came of the message given up is kept as raw data, although the slot keeps no raw log.
    EXPECT_EQ(RawKept(), (std::vector<std::string>{"\x05\r\n\x02" "1old\r\n"}));
}

TEST_F(BlockReceiver, StreamWithoutEndLineIsGivenUpWithItsLinesKept)
{
    Code("2440", "CRLF");
    port.At(10, "R1\r\nR2\r\n").At(60000, "S\r\n:END,\r\n");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_TRUE(PaneHas("受信タイムアウト"));
    EXPECT_EQ(got.records, (std::vector<std::string>{"S", ":END,"}));
    EXPECT_EQ(RawKept(), (std::vector<std::string>{"R1\r\nR2\r\n"}));
}

TEST_F(BlockReceiver, ARecordWithoutItsEndAtTheReadTimeOutIsKeptRawAndNeverABlock)
{
    // The line goes quiet inside a record: the record is kept raw with its log line and is no
    // block. A message that a quiet line ends goes over with its whole records (1070, 0601); any
    // other is given up, and the next message is taken whole (2440).
    struct Case {
        const char *code, *delimiter;
        std::vector<std::pair<int, std::string>> lines;
        std::vector<std::string> records;
        std::vector<std::string> kept;
    } cases[] = {
        {"1070", "ETX", {{10, "L1\x03"}, {2000, "L2\x03"}, {4000, "L3 cut"}}, {"L1", "L2"}, {"L3 cut\r\n"}},
        {"0601", "CR", {{10, "L0\r"}, {1000, "L1\r"}, {2000, "L2 cut"}}, {"L0", "L1"}, {"L2 cut\r\n"}},
        {"2440", "CRLF", {{10, "R1\r\nR2\r\n"}, {100, "R3 cut"}, {60000, "S\r\n:END,\r\n"}}, {"S", ":END,"},
         {"R1\r\nR2\r\n", "R3 cut\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        pane.clear();
        const std::vector<std::string> before = RawKept();
        const std::int64_t t0 = clock.NowMs();
        for (const auto& [ms, bytes] : c.lines)
            port.At(t0 + ms, bytes);
        ASSERT_EQ(Run(), Outcome::Complete);
        std::vector<std::string> records = got.records;
        records.erase(std::remove(records.begin(), records.end(), std::string()), records.end());
        EXPECT_EQ(records, c.records);
        std::vector<std::string> kept;
        for (const std::string& k : RawKept())
            if (std::find(before.begin(), before.end(), k) == before.end())
                kept.push_back(k);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept);
        EXPECT_TRUE(PaneHas("受信タイムアウト：終了コードのないデータを保存しました"));
    }
}

TEST_F(BlockReceiver, QuietLineEndsAfterItsIdleTime)
{
    Code("1070");
    port.At(10, "L1\x03").At(2000, "L2\x03").At(4000, "L3\x03");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(Files("c1070_1"), (std::vector<std::string>{"c1070_0.txt", "c1070_1.txt", "c1070_2.txt"}));
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK, ACK}));
    // Block 2 is stored once it settled (a 1 ms sleep and a 1 ms step after 4000): the line stays
    // quiet 5 s after that.
    EXPECT_EQ(clock.NowMs(), 4000 + 2 + 5000);
}

TEST_F(BlockReceiver, AStopInTheQuietTimeEndsTheMessageAsTheQuietTimeWould)
{
    // Every line answered: the stop button 2 s into the 5 s of quiet ends the message with the
    // lines it has, for the parser.
    Code("1070");
    port.At(10, "L1\x03").At(2000, "L2\x03");
    waiter.StopAt(4000);
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 1);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK}));
    EXPECT_LT(clock.NowMs(), 4100);

    // 1920 starts its quiet time at its second line: stopped before that, its message has not
    // shown its end and stays a stop (the receive frame keeps what came raw).
    Code("1920", "CRLF");
    waiter.ClearStop();
    port.At(clock.NowMs() + 10, "A\r\n");
    waiter.StopAt(clock.NowMs() + 5000);
    EXPECT_EQ(Run(), Outcome::Stopped);
}

TEST_F(BlockReceiver, APortLostInTheQuietTimeEndsTheMessageAsTheQuietTimeWouldBeforeTheProgramEnds)
{
    // Every line of the message came whole (1070 answered each, 1350 answers none): the port going
    // away 2 s into the 5 s of quiet ends the program, and the message goes over first, with the
    // lines it has, as at the quiet end, not only as a raw copy.
    for (const char* code : {"1070", "1350"}) {
        SCOPED_TRACE(code);
        Code(code);
        std::vector<std::vector<std::string>> stored;
        keep = [&](const Reception& r) {
            stored.push_back(r.records);
            return Stored::Kept;
        };
        const std::int64_t t = clock.NowMs();
        port.At(t + 10, "L1\x03").At(t + 2000, "L2\x03").LoseAt(t + 4000);
        EXPECT_THROW(Run(), serial::PortFatal);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0], (std::vector<std::string>{"L1", "L2"}));
    }
    keep = nullptr;
}

TEST_F(BlockReceiver, AStopInTheQuietTimeOfAMessageAnsweredAtItsEndSendsNothingAndStoresNothing)
{
    // 2430 answers its message with one ACK when the line has stayed quiet for 1.2 s; a stop sends
    // none. Unanswered, the message is the instrument's to send again: the stop stores nothing.
    Code("2430", "CRLF");
    int stores = 0;
    keep = [&](const Reception&) {
        ++stores;
        return Stored::Kept;
    };
    port.At(10, "A\r\n").At(500, "B\r\n");
    waiter.StopAt(1000);
    EXPECT_EQ(Run(), Outcome::Stopped);
    EXPECT_EQ(stores, 0);
    EXPECT_TRUE(Writes().empty());
    EXPECT_LT(clock.NowMs(), 1100);
}

TEST_F(BlockReceiver, IdleTimesAfterFirstAndLaterBlocksDiffer)
{
    Code("1560", "CRLF");
    port.At(10, "A\r\n").At(12000, "B\r\n");  // 10 s after block 0: past its 5 s
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 0);

    // B opens the next reception; after its second line the limit is 20 s, so a 10 s gap does not
    // end it, and the line then stays quiet for 20 s.
    port.At(15000, "C\r\n").At(25000, "D\r\n");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.records, (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(clock.NowMs(), 25000 + 2 + 20000);
}

TEST_F(BlockReceiver, GapAfterTheFirstLineHasNoLimitWhereTheQuietTimeStartsLater)
{
    // 1920 arms its 3 s quiet time only after its second line: a first line followed by a long
    // pause is not a message of its own, the lines after the pause belong to it.
    Code("1920", "CRLF");
    port.At(10, "A\r\n").At(120000, "B\r\n");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(got.records, (std::vector<std::string>{"", "A", "B"}));
    EXPECT_EQ(clock.NowMs(), 120000 + 2 + 3000);
    EXPECT_FALSE(PaneHas("受信タイムアウト"));
}

TEST_F(BlockReceiver, NumberingFromOneAndEndLine)
{
    Code("1920", "CRLF");
    port.At(10, "A\r\nB\r\n");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c1920_1"), (std::vector<std::string>{"c1920_1.txt", "c1920_2.txt"}));
    EXPECT_EQ(got.blockCount, 2);

    Code("2440", "CRLF");
    port.At(clock.NowMs() + 10, "X\r\n:end,\r\n :END, \r\nlate\r\n");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_TRUE(PaneHas("受信データ出力(Write) -- 2440 CNT:0002"));
}

TEST_F(BlockReceiver, Code1210AnswersOnlyWhenTheSlotAsksAndEndsOnComDot)
{
    Code("1210");
    port.At(10, "R1\x03").At(1500, "R2 com.\x03").At(1800, "R3 COM.\x03");
    ctx.settings.tusin = "1";
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_TRUE(port.Writes().empty());
    EXPECT_EQ(File("c1210_1", "c1210_2.txt"), "R3 COM.\r\n");

    // Unanswered, the analyser sends its report at its own pace: what came behind the first text
    // before it was read is the report's own, its end too, and stays for the blocks after it.
    const std::int64_t t = clock.NowMs();
    port.At(t + 10, "H1\x03L1\x03\x04H2\x03L2\x03\x04");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(File("c1210_1", "c1210_1.txt"), "L1\r\n");
    EXPECT_FALSE(PaneHas("電文外の受信データ"));
    ASSERT_EQ(Run(), Outcome::Complete) << "the next report opens with the text that waited behind the EOT";
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(File("c1210_1", "c1210_0.txt"), "H2\r\n");
}

TEST_F(BlockReceiver, BlockThatCannotBeSavedFailsTheReceptionVisibly)
{
    Code("0860");
    // The data folder lies below a file: no reception folder can be made and no block written.
    std::ofstream(tmp.root() / "file") << "x";
    ctx.baseFolder = (tmp.root() / "file" / "data").string();
    Play({{10, ENQ}, {20, serial::test::AstmFrame(1, " DATA")}, {20, EOT}});
    EXPECT_EQ(Run(), Outcome::Stopped) << "given up, then the script ran out while waiting for the next";
    EXPECT_TRUE(PaneHas("受信フォルダを作成できませんでした"));
    EXPECT_TRUE(PaneHas("受信データを保存できなかったため受信を破棄しました"));
}

TEST_F(BlockReceiver, EveryCodeOfTheFamiliesHasItsRoutine)
{
    for (const char* code : {"1240", "1480", "1541", "2060", "0550", "3040", "2850", "2080", "1930", "2680"})
        EXPECT_NE(FindReceiveRoutine(code), nullptr) << code;
    EXPECT_EQ(FindReceiveRoutine("1480")->routine, "Jyusin1160");
    EXPECT_EQ(FindReceiveRoutine("2910")->routine, "JyusinStandard");
    EXPECT_EQ(FindReceiveRoutine("9999"), nullptr);
}

TEST_F(BlockReceiver, UrineAnalyserFramesAreCheckedBeforeTheirAnswer)
{
    // Clinitek 500 (records cut at CR LF) and AE-4020 (cut at ETX, the checksum read ahead): a
    // damaged frame is answered NAK and not stored; the frame sent again is.
    using serial::test::AstmFrame;
    const std::string f1 = AstmFrame(1, "H|\\^&||PSWD|SIEMENS"), bad = AstmFrame(2, "P|1|12", true, 1),
                      f2 = AstmFrame(2, "P|1|12"), f3 = AstmFrame(3, "L|1");
    struct Case {
        const char *code, *delimiter, *folder;
    } cases[] = {{"0320", "CRLF", "c320_1"}, {"1090", "ETX", "c1090_1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        const std::size_t before = port.Writes().size();
        Play({{10, ENQ + "\r\n"}, {20, f1}, {20, bad}, {20, f2}, {20, f3}, {20, EOT + "\r\n"}});
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::vector<std::string> all = Writes();
        const std::vector<std::string> w(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        ASSERT_GE(w.size(), 5u);
        EXPECT_EQ((std::vector<std::string>(w.begin(), w.begin() + 5)),
                  (std::vector<std::string>{ACK, ACK, "\x15", ACK, ACK}));
        int stored = 0;
        for (const std::string& name : Files(c.folder))
            stored += File(c.folder, name).find("P|1|12") != std::string::npos;
        EXPECT_EQ(stored, 1);
    }
}

TEST_F(BlockReceiver, BloodGasAndBloodCountFramesAreCheckedBeforeTheirAnswer)
{
    // i-STAT station, ABL5 and MEK-1303 (records cut at CR LF): a damaged frame is answered NAK and
    // not stored; the frame sent again is.
    using serial::test::AstmFrame;
    const std::string f1 = AstmFrame(1, "H|\\^&"), bad = AstmFrame(2, "P|1||777", true, 1),
                      f2 = AstmFrame(2, "P|1||777"), f3 = AstmFrame(3, "L|1");
    struct Case {
        const char *code, *folder;
    } cases[] = {{"2350", "c2350_1"}, {"2510", "c2510_1"}, {"2580", "c2580_1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, "CRLF");
        const std::size_t before = port.Writes().size();
        Play({{10, ENQ + "\r\n"}, {20, f1}, {20, bad}, {20, f2}, {20, f3}, {20, EOT + "\r\n"}});
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::vector<std::string> all = Writes();
        const std::vector<std::string> w(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        ASSERT_GE(w.size(), 4u);
        EXPECT_NE(std::find(w.begin(), w.end(), "\x15"), w.end());
        int stored = 0;
        for (const std::string& name : Files(c.folder))
            stored += File(c.folder, name).find("P|1||777") != std::string::npos;
        EXPECT_EQ(stored, 1);
    }
}

TEST_F(BlockReceiver, FramesCutAtEtxAreCheckedWithTheChecksumThatFollows)
{
    // ABL800 (1240: the first record opens the message) and OPTICCA (0860: ENQ opens it), records
    // cut at ETX: the checksum behind each ETX is read for the check and goes with its frame. A
    // damaged frame is answered NAK and not stored; the frame sent again is.
    using serial::test::AstmFrame;
    const std::string f1 = AstmFrame(1, "H|\\^&"), bad = AstmFrame(2, "P|1||777", true, 1),
                      f2 = AstmFrame(2, "P|1||777"), f3 = AstmFrame(3, "L|1");
    struct Case {
        const char *code, *folder;
        std::vector<Step> play;
        std::vector<std::string> answers;
    } cases[] = {
        {"1240", "c1240_1", {{10, f1}, {20, bad}, {20, f2}, {20, f3}, {20, EOT}}, {ACK, "\x15", ACK, ACK}},
        {"0860", "c860_1", {{10, ENQ}, {20, f1}, {20, bad}, {20, f2}, {20, f3}, {20, EOT}}, {ACK, ACK, "\x15", ACK, ACK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, "ETX");
        const std::size_t before = port.Writes().size();
        Play(c.play);
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::vector<std::string> all = Writes();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.answers);
        std::vector<std::string> stored;
        for (const std::string& name : Files(c.folder))
            if (File(c.folder, name).find("P|1||777") != std::string::npos)
                stored.push_back(File(c.folder, name));
        EXPECT_EQ(stored, std::vector<std::string>{"\x02" "2P|1||777\r\n"});
        EXPECT_EQ(got.records.back(), EOT);
    }
    EXPECT_TRUE(PaneHas("チェックサム不一致のためNAKを送信しました"));
}

TEST_F(BlockReceiver, BytesWaitingAtThePurgeAfterTheFirstBlockAreKeptRaw)
{
    // The frame rows purge the queue after block 0 before they answer it: what was waiting then is
    // kept raw with a log line, and the frames that follow the answer are taken as usual.
    using serial::test::AstmFrame;
    const std::string f1 = AstmFrame(1, "H|\\^&"), f2 = AstmFrame(2, "P|1||777"), f3 = AstmFrame(3, "L|1");
    for (const std::string& stray : {std::string("stray text"), std::string()}) {
        SCOPED_TRACE(stray);
        Code("1240", "ETX");
        pane.clear();
        const std::size_t keptBefore = RawKept().size(), before = port.Writes().size();
        Play({{10, f1 + stray}, {20, f2}, {20, f3}, {20, EOT}});
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::vector<std::string> all = Writes();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  (std::vector<std::string>{ACK, ACK, ACK}));
        std::vector<std::string> stored;
        for (const std::string& name : Files("c1240_1"))
            if (File("c1240_1", name).find("P|1||777") != std::string::npos)
                stored.push_back(name);
        EXPECT_EQ(stored.size(), 1u);
        const std::vector<std::string> kept = RawKept();
        ASSERT_EQ(kept.size(), keptBefore + (stray.empty() ? 0 : 1));
        if (!stray.empty()) {
            EXPECT_EQ(kept.back(), stray + "\r\n");
        }
        EXPECT_EQ(PaneHas("受信エラー：電文外の受信データを保存しました"), !stray.empty());
    }
}

TEST_F(BlockReceiver, EveryEtxAndEtbFrameRowChecksItsFrames)
{
    // The ASTM members of the ETX/ETB frame family: a damaged frame is answered NAK and not stored,
    // the frame sent again is. Rows read up to ETB get frames continued with ETB and acknowledge
    // the EOT as well.
    using serial::test::AstmFrame;
    const std::string f1 = AstmFrame(1, "H|\\^&"), bad = AstmFrame(2, "P|1||777", true, 1),
                      f2 = AstmFrame(2, "P|1||777"), f3 = AstmFrame(3, "L|1");
    const std::string e1 = AstmFrame(1, "H|\\^&", false), eBad = AstmFrame(2, "P|1||777", false, 1),
                      e2 = AstmFrame(2, "P|1||777", false);
    const std::vector<Step> etx{{10, f1}, {20, bad}, {20, f2}, {20, f3}, {20, EOT}};
    const std::vector<Step> etb{{10, e1}, {20, eBad}, {20, e2}, {20, f3}, {20, EOT}};
    const std::vector<std::string> answers{ACK, "\x15", ACK, ACK}, withLast{ACK, "\x15", ACK, ACK, ACK};
    struct Case {
        const char *code, *delimiter, *folder, *tusin;
        const std::vector<Step>& play;
        const std::vector<std::string>& answers;
    } cases[] = {
        {"2320", "ETX", "c2320_1", "", etx, answers},   {"1580", "ETX", "c1580_1", "", etx, answers},
        {"1210", "ETX", "c1210_1", "2", etx, answers},
        {"1380", "CRLF", "c1380_1", "", etb, withLast}, {"1440", "CRLF", "c1440_1", "", etb, withLast},
        {"1530", "CRLF", "c1530_1", "", etb, withLast}, {"1540", "CRLF", "c1540_1", "", etb, withLast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        ctx.settings.tusin = c.tusin;
        const std::size_t before = port.Writes().size();
        Play(c.play);
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::vector<std::string> all = Writes();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.answers);
        int stored = 0;
        for (const std::string& name : Files(c.folder))
            stored += File(c.folder, name).find("P|1||777") != std::string::npos;
        EXPECT_EQ(stored, 1);
    }
    // 1210 on a slot that does not answer: nothing is sent, the reception is marked for the parser.
    Code("1210", "ETX");
    ctx.settings.tusin = "1";
    const std::size_t before = port.Writes().size();
    const std::int64_t t = clock.NowMs();
    port.At(t + 10, f1).At(t + 1500, bad).At(t + 3000, "R COM.\x03");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(port.Writes().size(), before);
    EXPECT_EQ(got.frameFault, "チェックサム不一致");
}

TEST_F(BlockReceiver, UrineStripAndFecalBloodFramesCarryNoFrameNumberAndAreTakenAsTheyCome)
{
    // The text stands right behind the STX and the ETX ends the frame: no frame number, no
    // checksum. Each frame is answered and stored; the EOT ends the reception unanswered.
    const std::string first = "\x02" "000123,x,x,S00000012,0,x,2026/12/15,10:15,0 1+      0.50\x03",
                      second = "\x02" "000456,x,x,S00000013,0,x,2026/12/16,11:20,0 2+      1.00\x03";
    for (const char* code : {"1840", "2040", "2060"}) {
        SCOPED_TRACE(code);
        Code(code, "ETX");
        const std::size_t before = port.Writes().size();
        Play({{10, first}, {20, second}, {20, EOT}});
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::vector<std::string> all = Writes();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  (std::vector<std::string>{ACK, ACK}));
        const std::string folder = std::string("c") + code + "_1";
        std::string stored;
        for (const std::string& name : Files(folder))
            stored += File(folder, name);
        EXPECT_NE(stored.find("000123,x,x,S00000012"), std::string::npos);
        EXPECT_NE(stored.find("000456,x,x,S00000013"), std::string::npos);
        EXPECT_TRUE(got.frameFault.empty()) << got.frameFault;
    }
}

TEST_F(BlockReceiver, ConverterThatIsNeverAnsweredHasItsDamagedFrameKeptAndTheReceptionMarked)
{
    // DCV-2006 (2500): no answer, so no frame can come again; every frame is stored and the
    // reception carries its first fault for the parser.
    using serial::test::AstmFrame;
    Code("2500", "ETX");
    port.At(10, AstmFrame(1, "H|")).At(60, AstmFrame(2, "R|1|^^^pH|7.1", true, 1)).At(110, AstmFrame(3, "L|1"));
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_TRUE(port.Writes().empty());
    EXPECT_EQ(got.records, (std::vector<std::string>{"\x02" "1H|", "\x02" "2R|1|^^^pH|7.1", "\x02" "3L|1"}));
    EXPECT_EQ(got.frameFault, "チェックサム不一致");
    EXPECT_TRUE(PaneHas("受信エラー：チェックサム不一致"));

    // The next reception starts clean; frame numbers run on from any first one.
    const std::int64_t t = clock.NowMs();
    port.At(t + 10, AstmFrame(6, "H|")).At(t + 60, AstmFrame(7, "R|1|^^^pH|7.1")).At(t + 110, AstmFrame(0, "L|1"));
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2) << "the last checksum is no block of its own";
    EXPECT_EQ(got.frameFault, "");

    port.At(clock.NowMs() + 10, AstmFrame(1, "H|")).At(clock.NowMs() + 60, AstmFrame(3, "L|1"));
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(got.frameFault, "フレーム番号不一致");
}

TEST_F(BlockReceiver, TheAnswerAfterTheEndSaysWhetherTheMessageWasKept)
{
    // 1960, 1380 and 1620 answer once more after their ending record, 2430 once at the idle end: each
    // goes after the loop's early store, NAK when the message could not be kept; every other answer
    // stays.
    struct Case {
        const char* code;
        const char* delimiter;
        std::vector<Step> script;
    } cases[] = {
        {"1960", "ETX", {{10, ENQ + "\x03"}, {20, "A\x03"}, {20, EOT + "\x03"}}},
        {"1380", "ETB", {{10, "A\x17"}, {20, "B\x17"}, {20, EOT}}},
        {"1620", "ETB", {{10, "A\x17"}, {20, "\x04\x05\x17"}, {20, "Z\x04\x17"}}},
        {"2430", "CRLF", {{10, "A\r\n"}, {20, "B\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // 2430 never answers a line: its lines come by the clock.
        const auto answers = KeptThenRefused(c.code, c.delimiter, c.script, std::string_view(c.code) == "2430");
        ASSERT_FALSE(answers[0].empty());
        EXPECT_EQ(answers[0].back(), ACK);
        std::vector<std::string> refused = answers[0];
        refused.back() = "\x15";
        EXPECT_EQ(answers[1], refused);
    }
}


TEST_F(BlockReceiver, EachRowLogsItsBlocksWithItsOwnTexts)
{
    // Every block is logged once, with the row's lead, marker and number: " -ASC-" or a blank, no
    // marker at all (1980), numbers from 1 (2460), "出力1"/"出力2" (2410, 2680); 2030 also logs a
    // record that came before its ENQ, and 1890 an empty line it keeps as a block. The rows that
    // purge after the opening record get their next lines only once it has been answered.
    const std::string at = " : 2026-12-01 09:30:00", lead = "受信データ出力(Write) -- ";
    const LoggedRun cases[] = {
        {"2030", "ETX", {{10, "junk\x03\x05"}, {3000, "A\x03"}, {4000, EOT}},
         {"受信データ[ENQ]以外 -- 2030 0000" + at, lead + "2030 0000" + at, lead + "2030 0001" + at,
          lead + "2030 0002" + at}},
        {"2410", "CRLF", {{10, ENQ + "\r\n"}, {1000, "A\r\n"}},
         {"受信データ出力1(Write) -- 2410 -ASC-0000" + at, "受信データ出力2(Write) -- 2410 -ASC-0001" + at}},
        {"2680", "LF", {{10, "A\n"}, {1000, "B\n"}},
         {"受信データ出力1(Write) -- 2680 -ASC-0000" + at, "受信データ出力2(Write) -- 2680 -ASC-0001" + at}},
        {"1980", "CRLF", {{10, "A\r\n"}, {1000, "B\r\n"}}, {lead + "19800000" + at, lead + "1980 0001" + at}},
        {"1220", "ETX", {{10, ENQ}, {2000, "A\x03"}, {3000, EOT}},
         {lead + "1220 0000" + at, lead + "1220 0001" + at, lead + "1220 0002" + at}},
        {"2460", "CRLF", {{10, ENQ + "\r\n"}, {2000, "A\r\n"}, {3000, EOT + "\r\n"}},
         {lead + "2460 0001" + at, lead + "2460 0002" + at, lead + "2460 0003" + at}},
        {"1380", "ETB", {{10, "A\x17"}, {1000, "B\x17"}, {2000, EOT}},
         {lead + "1380 -ASC-0000" + at, lead + "1380 0001" + at, lead + "1380 0002" + at}},
        {"1890", "LF", {{10, "A\n"}, {1500, "\n"}, {2000, "B\n"}},
         {lead + "1890 -ASC-0000" + at, lead + "1890 -ASC-0001" + at, lead + "1890 -ASC-0002" + at}},
    };
    for (const LoggedRun& c : cases)
        ExpectLogged(c);
}

TEST_F(BlockReceiver, FoldersTakeTheCodeAndTheSlotAsEachRowNamesThem)
{
    struct Case {
        const char *code, *delimiter, *slot, *folder, *prefix;
        std::vector<Step> script;
    } cases[] = {
        {"0550", "CRLF", "2", "c410_2", "c410", {{10, ENQ + "\r\n"}, {20, "A\r\n"}, {20, EOT + "\r\n"}}},
        {"2850", "CRLF", "4", "c2850_4", "c2850", {{10, ENQ + "\r\n"}, {20, "A\r\n"}, {20, EOT + "\r\n"}}},
        {"1541", "ETB", "3", "c1541_3", "c1541", {{10, "A\x17"}, {20, "B\x17"}, {20, EOT}}},
        {"1480", "CRLF", "1", "c1160_1", "c1160", {{10, "A\r\n"}, {20, "B\r\n"}, {20, EOT + "\r\n"}}},
        {"1280", "ETX", "1", "c1280_1", "c1280", {{10, ENQ}, {20, "A\x03"}, {20, EOT}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        ctx.slot = c.slot;
        Play(c.script);
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::string p = c.prefix;
        EXPECT_EQ(Files(c.folder), (std::vector<std::string>{p + "_0.txt", p + "_1.txt", p + "_2.txt"}));
    }
    // 2680's folder joins code and slot with "-"; its blocks keep the bare prefix.
    Code("2680", "LF");
    ctx.slot = "3";
    const std::int64_t t0 = clock.NowMs();
    port.At(t0 + 10, "A\n").At(t0 + 1000, "B\n");
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Files("c2680-3"), (std::vector<std::string>{"c2680_0.txt", "c2680_1.txt"}));
    EXPECT_TRUE(Files("c2680_1").empty());
}

TEST_F(BlockReceiver, Code1980TakesItsQuietTimeFromTheSlotsInterval)
{
    for (const auto& [interval, quietMs] : std::vector<std::pair<std::string, int>>{{"30", 30000}, {"", 15000}}) {
        SCOPED_TRACE(interval);
        Code("1980", "CRLF");
        ctx.settings.interval = interval;
        const std::int64_t t0 = clock.NowMs();
        port.At(t0 + 10, "A\r\n").At(t0 + 1000, "B\r\n");
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(got.blockCount, 1);
        EXPECT_EQ(clock.NowMs(), t0 + 1000 + 2 + quietMs);
    }
}

// The end answer of checked frames acknowledges the whole message. When the last frame's answer
// went missing, the instrument's EOT comes only after its 15 s wait and it sends the message again,
// which is answered as kept and not kept twice; the same again after an exchange that ended in time
// is another measurement, and so is another message.
TEST_F(BlockReceiver, AMessageSentAgainAfterItsEndAnswerWasLostIsAnsweredAndKeptOnce)
{
    Code("1380", "ETB");
    int calls = 0;
    keep = [&](const Reception&) {
        ++calls;
        return Stored::Kept;
    };
    const std::pair<const char*, int> sends[] = {{"B\x17", 15000}, {"B\x17", 20}, {"B\x17", 20}, {"C\x17", 20}};
    for (const auto& [second, eotAfterMs] : sends) {
        const std::size_t from = port.Writes().size();
        Play({{10, "A\x17"}, {20, second}, {eotAfterMs, EOT}});
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::vector<std::string> all = Writes();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(from), all.end()),
                  (std::vector<std::string>{ACK, ACK, ACK}));
        EXPECT_EQ(got.stored, Stored::Kept);
    }
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(PaneHas(std::string(capture::kResentLine)));
}

// A row that answers every frame and nothing after the EOT (0320): the instrument took the message
// as delivered at its last frame's answer. When that answer went missing, its EOT comes only after
// its 15 s wait, and it sends the whole message again, which adds nothing. The same bytes again
// after an exchange that ended normally (the EOT in time) are another measurement: kept.
TEST_F(BlockReceiver, AMessageWhoseFramesWereEachAnsweredIsKeptOnceWhenSentAgain)
{
    using serial::test::AstmFrame;
    Code("0320", "CRLF");
    int calls = 0;
    keep = [&](const Reception&) {
        ++calls;
        return Stored::Kept;
    };
    const struct {
        const char* sample;
        int eotAfterMs;
    } sends[] = {{"P|1|12|20261215101500|000045", 15000},  // the last ACK lost
                 {"P|1|12|20261215101500|000045", 20},     // its resend
                 {"P|1|12|20261215101500|000045", 20},     // the same strip measured again
                 {"P|1|13|20261215103000|000046", 20}};
    for (const auto& send : sends) {
        Play({{10, ENQ}, {20, AstmFrame(1, "H|\\^&||PSWD|SIEMENS CLINITEK")}, {20, AstmFrame(2, send.sample)},
              {20, AstmFrame(3, "R|1|x|GLU|x|<100")}, {20, AstmFrame(4, "L|1")}, {send.eotAfterMs, EOT}});
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(got.stored, Stored::Kept);
    }
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(std::count_if(pane.begin(), pane.end(),
                            [](const std::string& l) { return l.find(std::string(capture::kResentLine)) != std::string::npos; }),
              1);
}

// The same holds where the frames carry an instrument's own text instead of ASTM records, so that
// no terminator record stores the message at its frame: the message ends at its end record (EOT;
// "COM." for the AX-4280 on a slot that answers), every frame of it answered; sent again after its
// last answer went missing (the end after the sender's 15 s wait) it adds nothing, and the same
// again after an exchange that ended in time, or another message, is kept.
TEST_F(BlockReceiver, AnAnsweredTextMessageIsKeptOnceWhenSentAgain)
{
    const auto hlc = [](const std::string& sample, int endMs) {
        return std::vector<Step>{{10, " HLC-723 1215 " + sample + "  6.5\r\n\x03"}, {endMs, EOT}};
    };
    const auto ocSensor = [](const std::string& sample, int endMs) {
        return std::vector<Step>{{10, ENQ}, {20, "     2026/12/15 08:05      " + sample + " 000789  012 ++\r\n\x03"},
                                 {endMs, EOT}};
    };
    const auto us2200 = [](const std::string& sample, int endMs) {
        return std::vector<Step>{{10, "\x02" "000123,x,x,S0000" + sample + ",0,x,2026/12/15,10:15,0 1+      0.50\x03"},
                                 {endMs, EOT}};
    };
    const auto ax4280 = [](const std::string& sample, int endMs) {
        return std::vector<Step>{{10, " VAX-4280  R12 " + sample + " 2026/12/15 10:15\x03"}, {endMs, " GLU  -  COM.\x03"}};
    };
    struct Case {
        const char *code, *tusin;
        std::function<std::vector<Step>(const std::string&, int)> script;
    } cases[] = {{"1580", "", hlc}, {"2060", "", ocSensor}, {"1840", "", us2200}, {"1210", "2", ax4280}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, "ETX");
        ctx.settings.tusin = c.tusin;
        int calls = 0;
        keep = [&](const Reception&) {
            ++calls;
            return Stored::Kept;
        };
        const auto resent = [this] {
            return std::count_if(pane.begin(), pane.end(), [](const std::string& l) {
                return l.find(std::string(capture::kResentLine)) != std::string::npos;
            });
        };
        const auto resentBefore = resent();
        const std::pair<const char*, int> sends[] = {{"0012", 15000}, {"0012", 20}, {"0012", 20}, {"0013", 20}};
        for (const auto& [sample, endMs] : sends) {
            Play(c.script(sample, endMs));
            ASSERT_EQ(Run(), Outcome::Complete);
            EXPECT_EQ(got.stored, Stored::Kept);
        }
        EXPECT_EQ(calls, 3);
        EXPECT_EQ(resent() - resentBefore, 1);
    }
    keep = nullptr;
}

// 1840's frames carry no number: one sent again after its ACK went missing comes after the
// analyser's wait for that ACK, and is acknowledged again and kept once; the analyser, having
// missed an answer, may send the whole transmission again, which adds nothing then. The same frame
// twice at once is no resend the receiver can tell: both are kept.
TEST_F(BlockReceiver, AnUnnumberedFrameSentAgainAfterAMissedAckIsKeptOnce)
{
    Code("1840", "ETX");
    const std::string frame = "\x02" "000123,x,x,S00000012,0,x,2026/12/15,10:15,0 1+      0.50\x03";
    std::vector<std::size_t> samples;  // the frames holding the sample in each keep
    keep = [&](const Reception& r) {
        samples.push_back(static_cast<std::size_t>(std::count_if(
            r.records.begin(), r.records.end(), [](const std::string& b) { return b.find("S00000012") != std::string::npos; })));
        return Stored::Kept;
    };
    Play({{10, frame}, {15000, frame}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(samples, (std::vector<std::size_t>{1}));
    EXPECT_EQ(Writes(), (std::vector<std::string>{ACK, ACK})) << "each frame answered, the EOT not";
    Play({{10, frame}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(samples, (std::vector<std::size_t>{1})) << "the whole again adds nothing";
    EXPECT_TRUE(PaneHas(std::string(capture::kResentLine)));
    Play({{10, frame}, {20, frame}, {20, EOT}});
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(samples, (std::vector<std::size_t>{1, 2}));
    keep = nullptr;
}

// 1160 cut by its receive time-out after the first sample's frames were answered: that sample goes
// over at the cut. The whole message the analyser sends again is read whole (the parser reads the
// block files), naming the cut, whose lines the parse withholds.
TEST_F(BlockReceiver, AResendAfterATimeOutCutIsReadWholeNamingTheCut)
{
    using serial::test::AstmFrame;
    Code("1160", "CRLF");
    std::vector<std::string> seen;  // the block files of each keep, joined
    std::vector<capture::CutLines> lines;
    keep = [&](const Reception& r) {
        lines.push_back(r.cutLines);
        std::string blocks;
        for (const auto& e : std::filesystem::directory_iterator(r.folder)) {
            std::string bytes;
            qz::ReadFileBytes(e.path(), bytes);
            blocks += bytes;
        }
        seen.push_back(blocks);
        return Stored::Kept;
    };
    const std::vector<std::string> records{"H|\\^&|||AIA^1", "P|1|0045", "O|1|0045", "R|1|^^^TSH|1.2|uIU/mL",
                                           "P|2|0046", "O|1|0046", "R|1|^^^TSH|3.4|uIU/mL", "L|1|N"};
    std::vector<Step> cut{{10, ENQ + "\r\n"}};
    for (int i = 0; i < 5; ++i) cut.push_back({20, AstmFrame(i + 1, records[static_cast<std::size_t>(i)])});
    Play(cut);  // then nothing: the receive time-out
    Run();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("R|1|^^^TSH|1.2"), std::string::npos);
    std::vector<Step> whole{{10, ENQ + "\r\n"}};
    for (std::size_t i = 0; i < records.size(); ++i) whole.push_back({20, AstmFrame(static_cast<int>(i + 1), records[i])});
    whole.push_back({20, EOT + "\r\n"});
    Play(whole);
    ASSERT_EQ(Run(), Outcome::Complete);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[1].find("R|1|^^^TSH|1.2"), std::string::npos);
    EXPECT_NE(seen[1].find("R|1|^^^TSH|3.4"), std::string::npos);
    EXPECT_FALSE(lines[0].remembers.empty());
    EXPECT_EQ(lines[1].resentOf, lines[0].remembers) << "the first sample went over at the cut";
    keep = nullptr;
}

// 2030 answers its transmission once, after storing it; two messages in it are each kept on their
// own. That answer stands for both: an earlier message that could not be kept has it refuse the
// transmission, which the analyser sends again, and the message kept the first time adds nothing.
TEST_F(BlockReceiver, AnEndAnswerRefusesATransmissionWhoseEarlierMessageCouldNotBeKept)
{
    using serial::test::AstmFrame;
    Code("2030", "ETX");
    std::vector<std::string> stored;
    int refusals = 1;
    keep = [&](const Reception& r) {
        if (refusals > 0) {
            --refusals;
            return Stored::Refused;
        }
        for (const std::string& rec : r.records)
            if (rec.find("P|1|") != std::string::npos) stored.push_back(rec.substr(rec.find("P|1|")));
        return Stored::Kept;
    };
    const std::vector<Step> transmission{{10, ENQ},
                                         {20, AstmFrame(1, "H|\\^&")},
                                         {20, AstmFrame(2, "P|1|0012")},
                                         {20, AstmFrame(3, "R|1|^^^GLU|98")},
                                         {20, AstmFrame(4, "L|1")},
                                         {20, AstmFrame(5, "H|\\^&")},
                                         {20, AstmFrame(6, "P|1|0013")},
                                         {20, AstmFrame(7, "R|1|^^^GLU|105")},
                                         {20, AstmFrame(0, "L|1")},
                                         {20, EOT}};
    Play(transmission);
    ASSERT_EQ(Run(), Outcome::Complete);
    ASSERT_FALSE(Writes().empty());
    EXPECT_EQ(Writes().back(), "\x15") << "the transmission is refused: its first message was not kept";
    EXPECT_EQ(stored, (std::vector<std::string>{"P|1|0013"}));

    Play(transmission);
    ASSERT_EQ(Run(), Outcome::Complete);
    EXPECT_EQ(Writes().back(), ACK);
    EXPECT_EQ(stored, (std::vector<std::string>{"P|1|0013", "P|1|0012"})) << "each sample once";
    keep = nullptr;
}

// A receiver whose last answer is the one to the message's end (2030 answers the transmission
// after its EOT, 2910 answers the EOT) cannot tell the message sent again after that answer went
// missing from a second measurement of equal bytes: both are kept, and the second is said. Where
// the last answer is a frame's (1610), the sender's EOT in time shows it had it: no such doubt.
TEST_F(BlockReceiver, AnEqualMessageAfterAnEndAnswerIsKeptAndSaid)
{
    using serial::test::AstmFrame;
    const struct {
        const char* code;
        const char* delimiter;
        bool doubt;
    } cases[] = {{"2030", "ETX", true}, {"2910", "CRLF", true}, {"1610", "CRLF", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        pane.clear();
        int kept = 0;
        keep = [&](const Reception&) {
            ++kept;
            return Stored::Kept;
        };
        const std::vector<Step> message{{10, ENQ},
                                        {20, AstmFrame(1, "H|\\^&")},
                                        {20, AstmFrame(2, "P|1|0012")},
                                        {20, AstmFrame(3, "R|1|^^^GLU|98")},
                                        {20, AstmFrame(4, "L|1")},
                                        {20, EOT}};
        Play(message);
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(kept, 1);
        EXPECT_FALSE(PaneHas(std::string(capture::kKeptBothLine)));
        Play(message);
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(kept, 2) << "two exchanges that each ended normally";
        EXPECT_EQ(PaneHas(std::string(capture::kKeptBothLine)), c.doubt);
    }
    keep = nullptr;
}

TEST_F(BlockReceiver, AnEndAnswerRefusesAMessageWhoseBlocksCouldNotBeWritten)
{
    // The answer after the end acknowledges the whole message: with its blocks unwritten it is NAK,
    // the refusal logged and nothing is left to store. The answers before it stay.
    struct Case {
        const char* code;
        const char* delimiter;
        std::vector<Step> script;
        std::vector<std::string> answers;
    } cases[] = {
        {"1380", "ETB", {{10, "A\x17"}, {20, "B\x17"}, {20, EOT}}, {ACK, ACK, "\x15"}},
        {"2430", "CRLF", {{10, "A\r\n"}, {20, "B\r\n"}}, {"\x15"}},
    };
    // The data folder lies below a file: no reception folder can be made and no block written.
    std::ofstream(tmp.root() / "file") << "x";
    ctx.baseFolder = (tmp.root() / "file" / "data").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        int calls = 0;
        keep = [&](const Reception&) {
            ++calls;
            return Stored::Kept;
        };
        const std::size_t from = port.Writes().size();
        if (std::string_view(c.code) == "2430") {  // never answers a line: its lines come by the clock
            std::int64_t at = clock.NowMs();
            for (const Step& step : c.script)
                port.At(at += step.delayMs, step.bytes);
        } else {
            Play(c.script);
        }
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::vector<std::string> all = Writes();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(from), all.end()), c.answers);
        EXPECT_EQ(got.stored, Stored::Refused);
        EXPECT_EQ(calls, 0) << "nothing to store from blocks that were not written";
        EXPECT_TRUE(PaneHas("受信エラー：結果を保存できないため受信を拒否しました"));
    }
}
} // namespace
TEST_F(BlockReceiver, AstmFramesAreStoredAtTheTerminatorFrameBeforeItIsAnswered)
{
    // Rows of ASTM frames that answer every frame and never the EOT: the frame holding the
    // terminator record is answered after the store, with the coming EOT counted in, and gets NAK
    // when the results could not be kept; the frame sent again tries the whole message again.
    using serial::test::AstmFrame;
    struct Case {
        const char* code;
        const char* delimiter;
        std::string enq;  // the opening record, empty for rows that open on the first frame
        int eotBlock;
    } cases[] = {{"2580", "CRLF", ENQ, 3}, {"1240", "ETX", "", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        std::vector<int> counts;
        KeepInTurn({Stored::Refused, Stored::Kept}, counts);
        const std::string last = AstmFrame(2, "L|1|N");
        std::vector<Step> script;
        if (!c.enq.empty()) script.push_back({10, c.enq});
        script.push_back({10, AstmFrame(1, "H|\\^&")});
        script.push_back({20, last});
        script.push_back({20, last});  // again after the NAK
        script.push_back({20, EOT});
        const std::size_t from = Writes().size();
        Play(script);
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::vector<std::string> all = Writes();
        const std::vector<std::string> answers(all.begin() + static_cast<long>(from), all.end());
        std::vector<std::string> expected(c.enq.empty() ? 1 : 2, ACK);
        expected.push_back("\x15");
        expected.push_back(ACK);
        EXPECT_EQ(answers, expected) << "nothing answers the EOT";
        EXPECT_EQ(counts, (std::vector<int>{c.eotBlock, c.eotBlock})) << "stored whole, the EOT counted in";
        EXPECT_EQ(got.stored, Stored::Kept);
        EXPECT_EQ(got.blockCount, c.eotBlock);
        EXPECT_EQ(got.records.back(), EOT);
        EXPECT_EQ(Files(c.code == std::string("2580") ? "c2580_1" : "c1240_1").size(),
                  static_cast<std::size_t>(c.eotBlock + 1));
        keep = nullptr;
    }
}

TEST_F(BlockReceiver, EveryEnqStartedRowRefusesADamagedFrameAndStoresNothingOfIt)
{
    // Every ENQ-started routine of the table (2410 excepted: its records carry no checksum): a
    // frame whose value changed on the line (1.50 -> 1.90, the old checksum kept) is answered NAK
    // and nothing of it is stored; the frame sent again is acknowledged and stored once.
    using serial::test::AstmFrame;
    const std::string good = AstmFrame(2, "R|1|^^^HbA1c|1.50");
    std::string bad = good;
    bad.replace(bad.find("1.50"), 4, "1.90");
    int rows = 0;
    for (const BlockRow& row : BlockRows()) {
        if (row.start != StartOn::Enq || row.routine == "Jyusin2410")
            continue;
        ++rows;
        const std::string code(row.codes.substr(0, 4));
        SCOPED_TRACE(code);
        const bool crlf = row.frameDelimiter == "CRLF";
        const std::string end = crlf ? "\r\n" : "";
        Code(code.c_str(), crlf ? "CRLF" : "ETX");
        pane.clear();
        std::filesystem::remove_all(std::filesystem::path(ctx.baseFolder));
        std::filesystem::create_directories(ctx.baseFolder);
        const std::size_t from = Writes().size();
        Play({{10, ENQ + end}, {20, AstmFrame(1, "H|\\^&")}, {20, bad}, {20, good}, {20, AstmFrame(3, "L|1")},
              {20, EOT + end}});
        ASSERT_EQ(Run(), Outcome::Complete);
        const std::vector<std::string> all = Writes();
        const std::vector<std::string> answers(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
        ASSERT_GE(answers.size(), 4u);
        EXPECT_EQ((std::vector<std::string>(answers.begin(), answers.begin() + 4)),
                  (std::vector<std::string>{ACK, ACK, "\x15", ACK}));
        EXPECT_TRUE(PaneHas("チェックサム不一致のためNAKを送信しました"));
        int kept = 0;
        for (const std::string& r : got.records) {
            EXPECT_EQ(r.find("1.90"), std::string::npos) << r;
            kept += r.find("1.50") != std::string::npos;
        }
        EXPECT_EQ(kept, 1);
        for (auto it = std::filesystem::recursive_directory_iterator(ctx.baseFolder);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file())
                continue;
            std::string bytes;
            ASSERT_TRUE(qz::ReadFileBytes(it->path(), bytes));
            EXPECT_EQ(bytes.find("1.90"), std::string::npos) << it->path();
        }
    }
    EXPECT_EQ(rows, 12);
}

TEST_F(BlockReceiver, EveryEnqStartedRowGivesUpACutMessageAndTakesTheNextWhole)
{
    // A message of patient 777 that never gets its EOT, ended by a quiet line past the receive
    // time-out or by the next message's ENQ right behind it; then a whole message of patient 123.
    // The routine returns the whole one alone, and the cut one is kept raw. (1090 and 2410 take
    // every ENQ into one reception until the line goes quiet.)
    using serial::test::AstmFrame;
    const std::string cut = AstmFrame(1, "P|1||777"), whole = AstmFrame(1, "P|1||123");
    int rows = 0;
    for (const BlockRow& row : BlockRows()) {
        if (row.start != StartOn::Enq || row.eotContinues || row.idleLater > 0)
            continue;
        for (const std::int64_t gap : {std::int64_t{60000}, std::int64_t{20}}) {
            const std::string code(row.codes.substr(0, 4));
            SCOPED_TRACE(code + " gap " + std::to_string(gap));
            ++rows;
            const bool crlf = row.frameDelimiter == "CRLF";
            const std::string end = crlf ? "\r\n" : "";
            Code(code.c_str(), crlf ? "CRLF" : "ETX");
            pane.clear();
            std::filesystem::remove_all(std::filesystem::path(ctx.baseFolder));
            std::filesystem::create_directories(ctx.baseFolder);
            Play({{10, ENQ + end}, {20, cut}, {gap, ENQ + end}, {20, whole}, {20, AstmFrame(2, "L|1")}, {20, EOT + end}});
            ASSERT_EQ(Run(), Outcome::Complete);
            bool wholeThere = false;
            for (const std::string& r : got.records) {
                EXPECT_EQ(r.find("777"), std::string::npos) << r;
                wholeThere = wholeThere || r.find("P|1||123") != std::string::npos;
            }
            EXPECT_TRUE(wholeThere);
            const std::vector<std::string> raw = RawKept();
            EXPECT_TRUE(std::any_of(raw.begin(), raw.end(),
                                    [](const std::string& r) { return r.find("P|1||777") != std::string::npos; }));
        }
    }
    EXPECT_EQ(rows, 2 * 11);

    // Rows whose message opens with its first record, when the instrument opens it with ENQ: the
    // same for an ENQ in its middle.
    for (const char* code : {"1240", "2350"}) {
        SCOPED_TRACE(code);
        const bool crlf = std::string_view(code) == "2350";
        const std::string end = crlf ? "\r\n" : "";
        Code(code, crlf ? "CRLF" : "ETX");
        std::filesystem::remove_all(std::filesystem::path(ctx.baseFolder));
        std::filesystem::create_directories(ctx.baseFolder);
        Play({{10, ENQ + end}, {20, cut}, {20, ENQ + end}, {20, whole}, {20, AstmFrame(2, "L|1")}, {20, EOT + end}});
        ASSERT_EQ(Run(), Outcome::Complete);
        for (const std::string& r : got.records)
            EXPECT_EQ(r.find("777"), std::string::npos) << r;
        EXPECT_NE(got.records.size(), 0u);
        const std::vector<std::string> raw = RawKept();
        EXPECT_TRUE(std::any_of(raw.begin(), raw.end(),
                                [](const std::string& r) { return r.find("P|1||777") != std::string::npos; }));
    }
}

} // namespace qz::receive::test
