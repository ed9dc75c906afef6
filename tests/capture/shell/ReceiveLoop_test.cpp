#include "capture/shell/ReceiveLoop.h"

#include "capture/common/CaptureDb.h"
#include "capture/common/ResultFile.h"
#include "capture/serial/Ec.h"
#include "capture/parsers/registry/ParserTable.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture/serialkit/FakePort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace qz::shell {
namespace {

using namespace qz::serial;
using namespace qz::serial::test;

// What the fake parsers saw, by routine name.
std::vector<std::pair<std::string, std::vector<std::string>>> g_parsed;
std::vector<int> g_blockCounts;

template <int N>
void FakeParser(parsers::ParseRun& run);

const std::map<std::string_view, parsers::ParserRoutine>& FakeParsers();

template <int N>
void FakeParser(parsers::ParseRun& run)
{
    for (const auto& [name, routine] : FakeParsers())
        if (routine == &FakeParser<N>) {
            g_parsed.emplace_back(std::string(name), run.Input().records);
            g_blockCounts.push_back(run.Input().blockCount);
        }
}

// A parser that writes no result and keeps the record raw itself, as one that refuses it does.
void KeepsRawParser(parsers::ParseRun& run)
{
    g_parsed.emplace_back("SmartGeneEdit", run.Input().records);
    run.KeepRaw(run.Record(0));
}

const std::map<std::string_view, parsers::ParserRoutine>& FakeParsers()
{
    static const std::map<std::string_view, parsers::ParserRoutine> m = {
        {"MEK6308CRPEdit", &FakeParser<1>}, {"TM2657Edit", &FakeParser<2>}, {"PU4010Edit", &FakeParser<3>},
        {"VetScanEdit", &FakeParser<4>},    {"LC550Edit", &FakeParser<5>},  {"HLC723G7Edit", &FakeParser<6>},
        {"IRMAEdit", &FakeParser<7>},       {"HI801Edit", &FakeParser<8>},  {"BITROS3600Edit", &FakeParser<9>},
        {"QuickEyeEdit", &FakeParser<10>}, {"PA4140Edit", &FakeParser<11>}, {"ImmunoReader2Edit", &FakeParser<12>},
        {"SmartGeneEdit", &KeepsRawParser},
    };
    return m;
}

struct Host final : LoopHost {
    int ends = 0;
    void EndProgram() override { ++ends; }
};

struct LoopTest : ::testing::Test {
    capture::test::CaptureFixture f;
    FakeClock clock;
    FakePort port{clock};
    FakeWaiter waiter{clock};
    FakeOpener opener;
    RecordingEcHost ecHost;
    Ec ec{ecHost, opener, waiter};
    ShellState state;
    Host host;

    void SetUp() override
    {
        g_parsed.clear();
        g_blockCounts.clear();
        opener.Add("/dev/ttyS0", port);
        auto& s = f.ctx.settings;
        s.port = "1";
        s.baudRate = 9600;
        s.parity = "N";
        s.dataBits = 8;
        s.stopBits = 1;
        s.delimiter = "0";  // ETX
    }
    RoutineRunner routine;
    ReceiveLoop::End Run(const std::string& code)
    {
        f.ctx.mcd = code;
        ReceiveLoop loop(f.ctx, ec, state, host);
        if (routine) loop.SetRoutineRunner(routine);
        loop.SetParserLookup([](std::string_view name) -> parsers::ParserRoutine {
            auto it = FakeParsers().find(name);
            return it == FakeParsers().end() ? nullptr : it->second;
        });
        return loop.Run();
    }
    bool PaneHas(const std::string& text) const
    {
        for (const auto& l : f.pane)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(LoopTest, ReceivesRecordsAndRunsTheParserOfEach)
{
    port.At(10, "0123456789AB\x03").At(400, "ZYXWVUTSRQ\x03");
    EXPECT_EQ(Run("0490"), ReceiveLoop::End::Stopped);  // the script runs out like a stop
    ASSERT_EQ(g_parsed.size(), 2u);
    EXPECT_EQ(g_parsed[0].first, "MEK6308CRPEdit");
    EXPECT_EQ(g_parsed[0].second, std::vector<std::string>{"0123456789AB"});
    EXPECT_EQ(g_parsed[1].second, std::vector<std::string>{"ZYXWVUTSRQ"});
    EXPECT_TRUE(PaneHas("通信開始:0490--:"));
    EXPECT_TRUE(PaneHas("通信条件(Condition) 1:"));
    EXPECT_TRUE(PaneHas("受信開始(Wait) --   0490"));
    EXPECT_TRUE(PaneHas("受信完了(Edit) -- 0490"));
    EXPECT_EQ(host.ends, 0);
}

TEST_F(LoopTest, IdEntryTwoEndsAfterTheFirstParsedReception)
{
    f.ctx.settings.idEntry = "2";
    port.At(10, "0123456789AB\x03").At(400, "second....\x03");
    EXPECT_EQ(Run("0490"), ReceiveLoop::End::ProgramEnded);
    EXPECT_EQ(g_parsed.size(), 1u);
    EXPECT_EQ(host.ends, 1);
    EXPECT_TRUE(f.process.stopFlag);
}

TEST_F(LoopTest, StopDuringTheWaitEndsCleanly)
{
    waiter.StopAt(60000);
    EXPECT_EQ(Run("0490"), ReceiveLoop::End::Stopped);
    EXPECT_FALSE(waiter.Exhausted());
    EXPECT_TRUE(g_parsed.empty());

    // A stop between the records of a multi-record reception: nothing is parsed.
    port.At(clock.NowMs() + 10, "first.....\x03");
    waiter.ClearStop();
    waiter.StopAt(clock.NowMs() + 5000);
    EXPECT_EQ(Run("0200"), ReceiveLoop::End::Stopped);
    EXPECT_TRUE(g_parsed.empty());
    // What came of it is kept as raw data, whatever the slot's Log says.
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::recursive_directory_iterator(f.base() / "Slog"))
        if (e.is_regular_file()) kept.push_back(capture::test::CaptureFixture::ReadText(e.path()));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], "first.....\r\n");
}

TEST_F(LoopTest, ATransmissionTheChecksDropIsKeptRaw)
{
    // Dropped unparsed as the record receiver and its checks say, each with its log line, and kept
    // raw whatever the slot's Log says: a dummy transmission, records too short, an intermediate
    // judgement.
    struct Case {
        const char *code, *record, *line;
    } cases[] = {
        {"0140", "99999999 CHECK", "受信データ(99999999)を解析せずに保存しました"},
        {"0090", "short", "データ<10(Warning)"},
        {"1550", "abc", "受信Err(Edit)<10"},
        {"2960", "a,b,c,d,e,f,g,h,i,5,k", "途中判定のためスキップ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        f.pane.clear();
        port.At(clock.NowMs() + 10, std::string(c.record) + "\x03");
        EXPECT_EQ(Run(c.code), ReceiveLoop::End::Stopped);
        EXPECT_TRUE(g_parsed.empty());
        EXPECT_TRUE(PaneHas(c.line));
        std::string kept;
        for (const auto& e : std::filesystem::recursive_directory_iterator(f.base() / "Slog"))
            if (e.is_regular_file()) kept += capture::test::CaptureFixture::ReadText(e.path());
        EXPECT_NE(kept.find(c.record), std::string::npos) << kept;
    }
}

TEST_F(LoopTest, AReceptionWithoutResultsIsKeptRawOnce)
{
    // No result came of either: the loop keeps a copy with its log line where the parser kept
    // none, and adds no second copy where the parser kept the record raw itself. A 0910/0911 record
    // with neither STX nor "8a" is not parsed at all.
    struct Case {
        const char *code, *record;
    } cases[] = {{"0140", "0123456789 NO RESULT"},
                 {"2660", "0123456789 KEPT BY PARSER"},
                 {"0910", "0123456789 NEITHER MARK"},
                 {"0911", "9876543210 NEITHER MARK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        f.pane.clear();
        port.At(clock.NowMs() + 10, std::string(c.record) + "\x03");
        EXPECT_EQ(Run(c.code), ReceiveLoop::End::Stopped);
        int copies = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(f.base() / "Slog"))
            if (e.is_regular_file() && capture::test::CaptureFixture::ReadText(e.path()).find(c.record) != std::string::npos)
                ++copies;
        EXPECT_EQ(copies, 1);
        EXPECT_TRUE(PaneHas("結果のない受信データを保存しました"));
    }
}

TEST_F(LoopTest, ARecordCutByAStopIsKeptRaw)
{
    // No read time-out: the record waits for its ETX, and the stop comes first.
    port.At(10, "0123456789AB");
    waiter.StopAt(5000);
    EXPECT_EQ(Run("0490"), ReceiveLoop::End::Stopped);
    EXPECT_TRUE(g_parsed.empty());
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::recursive_directory_iterator(f.base() / "Slog"))
        if (e.is_regular_file()) kept.push_back(capture::test::CaptureFixture::ReadText(e.path()));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].substr(0, 12), "0123456789AB");
}

TEST_F(LoopTest, ARecordTheReadTimeOutCutIsKeptRawAndNotParsed)
{
    // The read time-out runs out before the first record's ETX (the instrument paused inside it);
    // its rest comes up to the ETX, then the next record whole.
    f.ctx.settings.timeOut = 100;
    port.At(10, "0123456789").At(400, "abcde\x03").At(2000, "ZYXWVUTSRQ\x03");
    waiter.StopAt(6000);
    EXPECT_EQ(Run("0490"), ReceiveLoop::End::Stopped);
    ASSERT_EQ(g_parsed.size(), 1u);
    EXPECT_EQ(g_parsed[0].second, std::vector<std::string>{"ZYXWVUTSRQ"});
    EXPECT_TRUE(PaneHas("受信Err(TimeOut)：区切りのない受信を破棄しました"));
    EXPECT_TRUE(PaneHas("受信Err(TimeOut)：区切りのない受信の残りを破棄しました"));
    std::string kept;
    for (const auto& e : std::filesystem::recursive_directory_iterator(f.base() / "Slog"))
        if (e.is_regular_file()) kept += capture::test::CaptureFixture::ReadText(e.path());
    EXPECT_NE(kept.find("0123456789"), std::string::npos) << kept;
    EXPECT_NE(kept.find("abcde"), std::string::npos) << kept;
}

TEST_F(LoopTest, ARecordSentAnewAfterACutOneIsRead)
{
    // The instrument gives a cut record up and sends one anew: it opens as the cut one did, so it
    // is no rest of it. The cut one alone is kept raw.
    f.ctx.settings.timeOut = 100;
    const std::string head = "        RESULT  26/12/15 ";
    port.At(10, head + "011111").At(600, head + "022222   01.25\x03");
    waiter.StopAt(6000);
    EXPECT_EQ(Run("0490"), ReceiveLoop::End::Stopped);
    ASSERT_EQ(g_parsed.size(), 1u);
    EXPECT_EQ(g_parsed[0].second, std::vector<std::string>{head + "022222   01.25"});
    EXPECT_TRUE(PaneHas("受信Err(TimeOut)：区切りのない受信を破棄しました"));
    EXPECT_FALSE(PaneHas("受信Err(TimeOut)：区切りのない受信の残りを破棄しました"));
}

TEST_F(LoopTest, AReceptionInHandIsParsedEvenWhenAStopCame)
{
    // The routine has acknowledged a whole message when the stop button is pressed.
    routine = [this](RoutineCall& c) {
        c.out.records = {"", "acknowledged message"};
        f.process.stopFlag = true;
        return RoutineEnd::Complete;
    };
    EXPECT_EQ(Run("1610"), ReceiveLoop::End::Stopped);
    ASSERT_EQ(g_parsed.size(), 1u);
    EXPECT_EQ(g_parsed[0].second[1], "acknowledged message");
}

TEST_F(LoopTest, UnsupportedCodesLogAndKeepTheRawData)
{
    for (const char* code : {"1860", "0010"}) {  // no branch / a parser not built
        f.pane.clear();
        port.At(clock.NowMs() + 10, std::string("RAW-") + code + "-DATA\x03");
        EXPECT_EQ(Run(code), ReceiveLoop::End::Unsupported) << code;
        EXPECT_TRUE(PaneHas(std::string("システムエラー：未対応機器 --   ") + code)) << code;
        EXPECT_TRUE(ecHost.pane.empty());
    }
    // Both receptions are kept under Slog although the slot's Log is off.
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::recursive_directory_iterator(f.base() / "Slog"))
        if (e.is_regular_file()) kept.push_back(capture::test::CaptureFixture::ReadText(e.path()));
    ASSERT_EQ(kept.size(), 2u);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept[0].substr(0, 13), "RAW-0010-DATA");
    EXPECT_EQ(kept[1].substr(0, 13), "RAW-1860-DATA");
    EXPECT_TRUE(g_parsed.empty());
}

TEST_F(LoopTest, ChecksDropOrJoinBeforeParsing)
{
    // 2150: nine characters are dropped with a warning, ten are parsed.
    port.At(10, "123456789\x03").At(500, "1234567890\x03");
    Run("2150");
    EXPECT_TRUE(PaneHas("データ<10(Warning) -- 2150:2026-12-15 14:05:33"));
    ASSERT_EQ(g_parsed.size(), 1u);
    EXPECT_EQ(g_parsed[0].second[0], "1234567890");

    // 0140: a record of nines is dropped without a word.
    g_parsed.clear();
    f.pane.clear();
    port.At(clock.NowMs() + 10, "99999999ABC\x03");
    Run("0140");
    EXPECT_TRUE(g_parsed.empty());
    EXPECT_FALSE(PaneHas("Warning"));

    // 1400: records are joined until one ends with SUB; the list starts afresh afterwards.
    g_parsed.clear();
    f.pane.clear();
    port.At(clock.NowMs() + 10, "part1;\x03").At(clock.NowMs() + 500, "part2;\x03").At(clock.NowMs() + 900, "end\x1a\x03");
    Run("1400");
    ASSERT_EQ(g_parsed.size(), 1u);
    EXPECT_EQ(g_parsed[0].second[1], "part1;part2;end\x1a");
    EXPECT_TRUE(PaneHas("データ中途受信（LOOP） -- 1400"));
    EXPECT_TRUE(state.records[1].empty());

    // 2960: a record whose tenth field is "5" is an interim judgement, dropped with a word; stage
    // "4", and a record of nine fields ending in "5", are parsed.
    g_parsed.clear();
    f.pane.clear();
    port.At(clock.NowMs() + 10, "x,d,t,x,1,x,x,x,x,5,x,x,000\x03")
        .At(clock.NowMs() + 500, "x,d,t,x,2,x,x,x,x,4,x,x,000\x03")
        .At(clock.NowMs() + 900, "x,d,t,x,3,x,x,x,5\x03");
    Run("2960");
    EXPECT_TRUE(PaneHas("途中判定のためスキップ -- 2960"));
    ASSERT_EQ(g_parsed.size(), 2u);
    EXPECT_EQ(g_parsed[0].second[0], "x,d,t,x,2,x,x,x,x,4,x,x,000");
    EXPECT_EQ(g_parsed[1].second[0], "x,d,t,x,3,x,x,x,5");
}

TEST_F(LoopTest, RecordReceiverRulesByCode)
{
    struct Case {
        const char* code;
        const char* slotDelimiter;  // what the loop set before the call
        std::string bytes;          // all there at once
        std::vector<std::string> entries;  // one call per entry, into entries 0, 1, ...
        int completions;                   // "受信完了(Edit)" lines
        int tooShort;                      // "受信Err(Edit)<10" lines
    } cases[] = {
        // A record shorter than ten characters is logged and the next one read into the same entry.
        {"1550", "ETX", "abc\x03" "0123456789\x03", {"0123456789"}, 1, 1},
        {"0490", "ETX", "abc\x03", {"abc"}, 1, 0},
        // These codes read up to their own delimiter whatever the slot says.
        {"2940", "ETX", "A\x03" "B\r\n", {"A\x03" "B"}, 1, 0},
        {"1300", "CRLF", "X\r\nY\x03", {"XY"}, 1, 0},
        // Code 0210 logs the completion only for its second record.
        {"0210", "ETX", "first\x03" "second\x03", {"first", "second"}, 1, 0},
        // Two records in one burst: the second waits in the queue for the next call.
        {"0490", "ETX", "R1\x03" "R2\x03", {"R1", "R2"}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        FakePort p(clock);
        FakeOpener o;
        o.Add("/dev/ttyS0", p);
        Ec e(ecHost, o, waiter);
        e.COMn(1);
        e.Delimiter(c.slotDelimiter);
        f.ctx.mcd = c.code;
        f.pane.clear();
        ShellState st;
        ReceiveLoop loop(f.ctx, e, st, host);
        p.At(clock.NowMs(), c.bytes);
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            ASSERT_EQ(loop.JyusinRecord(static_cast<int>(i)), ReceiveLoop::Got::Record);
            EXPECT_EQ(st.records[i], c.entries[i]);
        }
        int completions = 0, tooShort = 0;
        for (const auto& l : f.pane) {
            completions += l.rfind(std::string("受信完了(Edit) -- ") + c.code, 0) == 0;
            tooShort += l.rfind(std::string("受信Err(Edit)<10 -- ") + c.code, 0) == 0;
        }
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(tooShort, c.tooShort);
    }
}

TEST_F(LoopTest, APortLostWhileWaitingIsClosedAndOpenedAnewTenSecondsLater)
{
    // The device goes away after the first reception; with ComWait "1" the receiver closes the
    // slot's port and the loop opens the device again every ten seconds, never the dead handle.
    f.ctx.settings.comWait = "1";
    port.At(10, "0123456789AB\x03").LoseAt(500);
    waiter.StopAt(25000);
    EXPECT_EQ(Run("0490"), ReceiveLoop::End::Stopped);
    EXPECT_EQ(g_parsed.size(), 1u);
    // Opened at the start, at about 10.5 s and at about 20.5 s.
    EXPECT_EQ(opener.opened.size(), 3u);
    EXPECT_FALSE(ec.IsOpen(1));
}

TEST_F(LoopTest, WithNoCurrentPortTheReceiverWaitsOrEndsByComWait)
{
    const std::string waitText = "対象となるポート番号が指定されていません。Waitします(Get InBuffer)　Error = 0";
    f.ctx.mcd = "0490";
    {
        // ComWait "1": the module's wait message, ten seconds' wait, and the wait goes on.
        ec.ComWait = "1";
        waiter.StopAt(25000);
        ReceiveLoop loop(f.ctx, ec, state, host);
        EXPECT_EQ(loop.JyusinRecord(0), ReceiveLoop::Got::Stopped);
        EXPECT_EQ(std::count(ecHost.pane.begin(), ecHost.pane.end(), waitText), 3);
        EXPECT_GE(clock.NowMs(), 25000);
    }
    {
        ec.ComWait = "0";
        waiter.ClearStop();
        ReceiveLoop loop(f.ctx, ec, state, host);
        EXPECT_THROW(loop.JyusinRecord(0), PortFatal);
        EXPECT_EQ(ecHost.pane.back(), "対象となるポート番号が指定されていません(Get InBuffer)。Error = 0");
    }
}

TEST_F(LoopTest, Code0840JoinsAShortFirstRecordWithTheNextRecord)
{
    const std::string first = "A" + std::string(13, ',');   // 13 commas: the first half
    const std::string second = "B" + std::string(20, ',');
    const std::string whole = "C" + std::string(14, ',');   // 14 commas: complete alone
    // A lone delimiter between the halves is no record: the reception waits for the second half.
    port.At(10, first + "\x03").At(500, "\x03").At(1000, second + "\x03").At(1500, whole + "\x03");
    Run("0840");
    ASSERT_EQ(g_parsed.size(), 2u);
    EXPECT_EQ(g_parsed[0].second, std::vector<std::string>{first + second});
    EXPECT_EQ(g_parsed[1].second, std::vector<std::string>{whole});
}

TEST_F(LoopTest, RecordsUpToComSwitchTheDelimiter)
{
    f.ctx.settings.delimiter = "2";  // CRLF for the first records
    const std::string com = std::string(46, 'x') + "COM.";
    port.At(10, "record-0..\r\n").At(300, "record-1..\r\n").At(600, "record-2..\r\n");
    port.At(900, "record-3..\x03").At(1200, "record-4..\x03").At(1500, com + "\x03");
    Run("0850");
    ASSERT_EQ(g_parsed.size(), 1u);
    EXPECT_EQ(state.endIndex0850, 5);
    EXPECT_EQ(g_parsed[0].second, (std::vector<std::string>{"record-0..", "record-1..", "record-2..", "record-3..", "record-4..", com}));
}

TEST_F(LoopTest, TheAmmoniaAnalyserKeepsEtxOnceSwitched)
{
    f.ctx.settings.delimiter = "2";  // CRLF; the ammonia analyser's stage goes to ETX after record 1
    port.At(10, "a-record-0\r\n").At(300, "a-record-1\r\n").At(600, "a-COM.\x03");
    port.At(900, "b-record-0\x03").At(1200, "b-COM.\x03");
    Run("1940");
    ASSERT_EQ(g_parsed.size(), 2u);
    EXPECT_EQ(g_parsed[0].second, (std::vector<std::string>{"a-record-0", "a-record-1", "a-COM."}));
    EXPECT_EQ(g_parsed[1].second, (std::vector<std::string>{"b-record-0", "b-COM."}));
}

TEST_F(LoopTest, WindowReceiverExchangesEnqAckEot)
{
    port.At(1100, "junk\r\n").At(3000, "\x05\r\n").At(5000, "R1\r\n").At(7000, "R2\r\n").At(9000, "\x04\r\n");
    Run("1200");
    ASSERT_EQ(g_parsed.size(), 1u);
    EXPECT_EQ(g_parsed[0].second, (std::vector<std::string>{"", "\x05", "R1", "R2", "\x04"}));
    EXPECT_EQ(g_blockCounts[0], 4);
    EXPECT_TRUE(PaneHas("受信データENQ以外 -- junk 1200 0000 : "));
    EXPECT_TRUE(std::filesystem::exists(f.base() / "c1200_1" / "c1200_4.txt"));
    // Reply mode 2: each acknowledgement is the single byte 06h; the EOT gets none.
    EXPECT_EQ(port.Written(), std::string(3, '\x06'));
}

TEST_F(LoopTest, Window0260ReadsTextThenBinaryBlocks)
{
    // The second block, the patient block, names the examination's date and time.
    port.At(100, "block one\x03").At(700, "block two,2026,12,01,09,30\x03").At(1300, "x,1,0,0,0\x03").At(2000, std::string("BIN\0DATA", 8));
    Run("0260");
    ASSERT_EQ(g_parsed.size(), 1u);
    EXPECT_EQ(g_blockCounts[0], 4);
    std::string bin;
    qz::ReadFileBytes(f.base() / "c801_1" / "c801_4.dat", bin);
    EXPECT_EQ(bin, std::string("BIN\0DATA", 8));
    EXPECT_FALSE(std::filesystem::exists(f.base() / "c801_1" / "c801_5.dat"));
    EXPECT_TRUE(PaneHas("受信データ出力(Write) -- 0260 -ASC-"));
    EXPECT_TRUE(PaneHas("受信データ出力(Write) -- 0260 -BIN-"));
}

// A parser that computes from the patient's data: the result line is written, then the look-up.
void NeedsThePatient(parsers::ParseRun& run)
{
    run.Defaults();
    run.OpenResultFile();
    run.line.KensaCd = "0490010";
    run.line.KensaDt = "1.2";
    run.WriteItem();
    const auto db = capture::CaptureDb::Open(run.Ctx());
    run.HandOver();
}

TEST(CaptureDbInAParse, AResultWithoutItsPatientsDataIsNotHandedOverAsANormalOne)
{
    capture::test::CaptureFixture f;  // no results database in the data folder
    f.ctx.settings.log = "0";
    parsers::ParseInput input;
    input.records = {"raw record"};
    const parsers::ParseReport r = parsers::RunParser(NeedsThePatient, f.ctx, input);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.notKept) << "not to be acknowledged: the instrument is to send it again";
    EXPECT_TRUE(r.handedOver.empty());
    std::error_code ec;
    EXPECT_TRUE(!std::filesystem::exists(f.ctx.jyusinDataPath, ec) || std::filesystem::is_empty(f.ctx.jyusinDataPath, ec));
    bool shown = false;
    for (const auto& line : f.pane)
        shown = shown || line.find("データベースの取得に失敗しました") != std::string::npos;
    EXPECT_TRUE(shown);
    // The reception's raw data is kept whatever the slot's Log says.
    EXPECT_TRUE(std::filesystem::exists(f.base() / "Slog"));
}

// A parser that hands one result line over.
void HandsOverOneLine(parsers::ParseRun& run)
{
    run.OpenResultFile();
    run.line.KensaCd = "0490010";
    run.line.KensaDt = "5.4";
    run.WriteItem();
    run.HandOver();
}

// An ASTM instrument (code 1610: every frame acknowledged, EOT unanswered) that sends each message
// once more when its last frame is refused, then gives up. Returns what went out on the line.
std::string AstmExchange(LoopTest& t, parsers::ParserRoutine parser)
{
    t.f.ctx.mcd = "1610";
    t.f.ctx.settings.delimiter = "2";  // CR LF
    auto frame = [](int n, const std::string& text) {
        std::string body = std::to_string(n) + text + "\r\x03";
        unsigned sum = 0;
        for (char c : body) sum += static_cast<unsigned char>(c);
        char cs[3];
        std::snprintf(cs, sizeof cs, "%02X", sum & 0xFFu);
        return "\x02" + body + cs + "\r\n";
    };
    const std::string last = frame(2, "L|1|N");
    // The frames once the ENQ is answered (after the pause of 1000 ms, a settle step, 500 ms and the send).
    t.port.At(100, "\x05").At(2100, frame(1, "H|\\^&")).At(3100, last).At(4100, last).At(5100, "\x04");
    ReceiveLoop loop(t.f.ctx, t.ec, t.state, t.host);
    loop.SetParserLookup([parser](std::string_view) { return parser; });
    EXPECT_EQ(loop.Run(), ReceiveLoop::End::Stopped);
    return t.port.Written();
}

TEST_F(LoopTest, AnAstmMessageIsAcknowledgedOnlyWhenItsResultsAreKept)
{
    const std::string ACK = "\x06", NAK = "\x15";
    // Kept: the exchange is the one without the early store; the repeat of the last frame (as after
    // a lost ACK) is acknowledged again and not stored twice.
    EXPECT_EQ(AstmExchange(*this, HandsOverOneLine), ACK + ACK + ACK + ACK);
    EXPECT_EQ(capture::test::CaptureFixture::Files(f.ctx.jyusinDataPath).size(), 1u);
}

TEST_F(LoopTest, AnAstmMessageWhoseResultsCannotBeHandedOverIsRefused)
{
    // The hand-over folder's place is taken by a file, as on a disk where nothing can be created.
    qz::WriteFileAtomic(f.base() / "taken", "x");
    f.ctx.jyusinDataPath = (f.base() / "taken" / "QZ_CommOut").string();
    EXPECT_EQ(AstmExchange(*this, HandsOverOneLine), "\x06\x06\x15\x15");
    EXPECT_TRUE(PaneHas("結果ファイル出力エラー："));
    EXPECT_TRUE(PaneHas("受信エラー：結果を保存できないため受信を拒否しました"));
    EXPECT_TRUE(std::filesystem::exists(f.base() / "Slog")) << "the raw message is kept";
}

TEST_F(LoopTest, AnAstmMessageWhosePatientLookUpFailsIsRefused)
{
    f.ctx.settings.idEntry = "2";  // a refused message does not end the one-shot run
    EXPECT_EQ(AstmExchange(*this, NeedsThePatient), "\x06\x06\x15\x15");
    EXPECT_TRUE(PaneHas("データベースの取得に失敗しました"));
    EXPECT_EQ(host.ends, 0);
}

TEST_F(LoopTest, TheBloodGasLinesOf2870ReachTheirResultFiles)
{
    // The analyser's lines: ENQ, then fixed-column lines ended by CR (STX in column 1, date from
    // column 2, pH at byte column 276), each acknowledged, then EOT; the line once the ENQ has been
    // answered (after the pause of 1000 ms, a settle step, 500 ms and the send).
    f.ctx.mcd = "2870";
    std::string line = "\x02" "2026/12/15" "14:03:27" "        12";
    line.resize(275, ' ');
    line += "7.40 ";
    port.At(100, "\x05").At(2100, line + "\r").At(3100, "\x04");
    ReceiveLoop loop(f.ctx, ec, state, host);
    loop.SetParserLookup(RegisteredParser);
    EXPECT_EQ(loop.Run(), ReceiveLoop::End::Stopped);
    EXPECT_EQ(port.Written(), "\x06\x06");
    const auto files = capture::test::CaptureFixture::Files(f.ctx.jyusinDataPath);
    ASSERT_EQ(files.size(), 1u);
    const std::string text = capture::test::CaptureFixture::ReadText(files[0]);
    EXPECT_EQ(text.substr(0, 16), "20261215,140327,");
    EXPECT_NE(text.find(",000012,2870010,pH,"), std::string::npos) << text;
}

TEST(PrepareEntry0910, FromStxOr8a)
{
    struct Case {
        std::string in;
        bool parse;
        std::string out;
    };
    const Case cases[] = {
        {"\x02" "abc", true, "\x02" "abc"},
        {"", true, ""},
        {"xy\x02" "data!", true, "\x02" "data"},
        {"zz8a123?", true, "\x02" "01" "261215" + std::string(20, ' ') + "8a123"},
        {"nothing", false, "nothing"},
    };
    for (const auto& c : cases) {
        std::string e = c.in;
        EXPECT_EQ(PrepareEntry0910(e, "261215"), c.parse) << c.in;
        EXPECT_EQ(e, c.out) << c.in;
    }
}

} // namespace
} // namespace qz::shell

namespace qz::shell {
namespace {

// One record of a single-record code, parsed by a parser that hands one line over; the hand-over
// folder taken by a file when `full`. Returns what went out on the line.
std::string OneRecord(LoopTest& t, const std::string& code, bool full)
{
    t.f.ctx.mcd = code;
    if (full) {
        qz::WriteFileAtomic(t.f.base() / "taken", "x");
        t.f.ctx.jyusinDataPath = (t.f.base() / "taken" / "QZ_CommOut").string();
    }
    t.port.At(10, "0123456789AB\x03");
    ReceiveLoop loop(t.f.ctx, t.ec, t.state, t.host);
    loop.SetParserLookup([](std::string_view) { return &HandsOverOneLine; });
    EXPECT_EQ(loop.Run(), ReceiveLoop::End::Stopped);
    return t.port.Written();
}

std::vector<std::string> RawKept(const LoopTest& t)
{
    std::vector<std::string> kept;
    std::error_code ec;
    if (!std::filesystem::exists(t.f.base() / "Slog", ec)) return kept;
    for (const auto& e : std::filesystem::recursive_directory_iterator(t.f.base() / "Slog"))
        if (e.is_regular_file()) kept.push_back(capture::test::CaptureFixture::ReadText(e.path()));
    return kept;
}

TEST_F(LoopTest, TheReplyOf2760GoesOnceItsResultsAreStored)
{
    f.ctx.settings.log = "0";
    EXPECT_EQ(OneRecord(*this, "2760", false), std::string("\x02\x00\x06\x00\x03", 5));
    EXPECT_EQ(capture::test::CaptureFixture::Files(f.ctx.jyusinDataPath).size(), 1u);
    EXPECT_TRUE(RawKept(*this).empty());
}

TEST_F(LoopTest, TheReplyOf2760IsWithheldWhenItsResultsCouldNotBeKept)
{
    f.ctx.settings.log = "0";
    EXPECT_EQ(OneRecord(*this, "2760", true), "") << "its exchange has no negative reply";
    EXPECT_TRUE(PaneHas("受信エラー：結果を保存できないため受信を拒否しました"));
    // The result file written for it is withdrawn: the transmission comes again, and a restart must
    // not hand this copy over besides.
    const auto work = capture::test::CaptureFixture::Files(f.ctx.jyusinWKPath);
    ASSERT_EQ(work.size(), 1u);
    EXPECT_TRUE(capture::IsUnfinishedWorkFile(work[0])) << work[0];
    const auto kept = RawKept(*this);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].substr(0, 12), "0123456789AB");
}

TEST_F(LoopTest, ResultsThatCouldNotBeKeptOfAnUnansweredReceptionStayAsRawData)
{
    // 0490 never answers: nothing to refuse, so the reception is kept raw and the failure logged.
    f.ctx.settings.log = "0";
    EXPECT_EQ(OneRecord(*this, "0490", true), "");
    EXPECT_TRUE(PaneHas("結果ファイル出力エラー："));
    EXPECT_TRUE(PaneHas("受信エラー：結果を保存できないため受信データを保存しました"));
    const auto kept = RawKept(*this);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].substr(0, 12), "0123456789AB");
}

} // namespace
} // namespace qz::shell
