#include "capture/common/KeepStep.h"
#include "capture/common/OptionFiles.h"
#include "capture/common/ResendMemory.h"
#include "capture/common/ResultFile.h"
#include "capture/common/StartTables.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "capture2/loops/FrameLoops.h"
#include "tests/capture/shell/ReceiveSeam.h"
#include "tests/capture2/loops/LoopFixture.h"

#include <algorithm>

namespace qz::capture2::test {
namespace {

constexpr const char* kToday = "20261217";


TEST(GlucoseCheckTest, FramesAndTheirCodes)
{
    EXPECT_EQ(RecvFrameSum("\x02\x06" "0CA\x03"), "CA");
    EXPECT_EQ(RecvFrameSum("\x02" "AB"), "100");
    const std::string enq = "\x02\x05" "0CB\x03", eot = "\x02\x04" "0CC\x03";
    const std::string data = Glucose("D0WBD123");
    std::string lower = Glucose("D0WBD124");
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        std::string frame;
        int blocks;
        int code;
        int endAfter;
    } cases[] = {
        {enq, 0, 0, 0},
        {eot, 2, 0, 1},
        {eot, 0, 121, 0},
        {enq, 1, 122, 0},
        {data, 1, 0, 0},
        {Glucose("D0RSD"), 1, 2, 0},
        {Glucose("\x16" "0WSY"), 3, 1, 0},
        {"x" + enq, 0, 100, 0},
        {data.substr(0, data.size() - 1), 1, 110, 0},
        {Glucose("Q0WBD1"), 1, 120, 0},
        {Glucose("D0"), 1, 123, 0},
        {Glucose("DxWBD1"), 1, 130, 0},
        {kStx + "D0WBD1" + "00" + kEtx, 1, 133, 0},
        {Glucose("D0XBD1"), 1, 135, 0},
        {Glucose("D0WZZ1"), 1, 136, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        int endFlag = 1;
        EXPECT_EQ(RecvCheck0990(c.frame, c.blocks, endFlag), c.code);
        if (c.code != 0 || c.endAfter == 1)
            EXPECT_EQ(endFlag, c.endAfter);
    }
}

class FrameLoop : public LoopTest {
protected:
    // Runs `code` on `units`, each answered as it comes, and is killed after the last answer; false
    // where the loop ended before that answer.
    bool KilledAfterAnswers(const char* code, const std::vector<std::string>& units)
    {
        return shell::seam::DiesAfter([&] {
            std::int64_t at = clock.NowMs();
            for (const std::string& unit : units) port.At(at += 100, unit);
            std::size_t writes = 0;
            port.OnWrite = [&writes, n = units.size()](serial::test::FakePort&, std::string_view) {
                if (++writes == n) ::kill(::getpid(), SIGKILL);
            };
            Run(code);
            ::_exit(shell::seam::kNotKilledAfterAnswer);
        });
    }
};

// The bytes of every result file handed over to `folder`.
std::string HandedOver(const std::filesystem::path& folder)
{
    std::string all;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         ++it) {
        std::string bytes;
        qz::ReadFileBytes(it->path(), bytes);
        all += bytes;
    }
    return all;
}

std::size_t Count(const std::string& all, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
    return n;
}

const std::string kGlucoseEnq = "\x02\x05" "0CB\x03", kGlucoseEot = "\x02\x04" "0CC\x03";

// A chemistry result frame of one test (patient at 15, date and time at 33): ":" closes the batch,
// another function character goes on with it.
std::string ChemistryFrame(char kind, const std::string& pid)
{
    return kStx + std::string(1, kind) + std::string(12, ' ') + "         " + pid + std::string(5, ' ') + "121626" +
           "0930" + std::string(6, ' ') + "  1" + "  1  6.50 " + kEtx;
}

std::string TonometerReport(const std::string& id)
{
    return "\x02\rFT-1000\r2014/05/23 10:15\rID:" + id + "\r[IOP]          mmHg\r   RIGHT    LEFT\r"
           "   15.5     16.0 [AVG]\r\x03\r";
}

TEST_F(FrameLoop, GlucoseExchange)
{
    const std::string ack = "\x02\x06" "0CA\x03", nak = "\x02\x15" "0BB\x03";
    const std::string syn = Glucose("\x16" "0WSY"), enq = "\x02\x05" "0CB\x03", eot = "\x02\x04" "0CC\x03";
    const std::string data = Glucose("D0WBD20261217093000123");
    // SYN, ENQ, a frame in two pieces, a bad frame, EOT; then two frames in one read.
    port.At(0, syn).At(100, enq).At(200, data.substr(0, 4)).At(300, data.substr(4));
    port.At(400, kStx + "D0WBD1" + "00" + kEtx).At(500, eot).At(600, syn + enq);
    EXPECT_EQ(Run("0990"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(), (std::vector<std::string>{ack, ack, ack, nak, ack, ack, ack}));
    EXPECT_EQ(Block("c990", 1), enq + "\r\n");  // the second exchange renewed the folder
    EXPECT_TRUE(PaneHas("[SYN]データ受信 --   0990:"));
    EXPECT_TRUE(PaneHas("受信チェックエラー CD=(133)"));
}

// Each reading frame (0990), each report (2620) and each result frame of a batch (2140, 2990) is
// answered as it comes: killed after that answer, the program hands it over at its next start,
// once. An exchange that went over whole leaves nothing to take up, also where the loop's folder
// holds the messages before it (2620).
TEST_F(FrameLoop, WhatWasAnsweredBeforeAKillGoesOverOnceAtTheNextStart)
{
    const std::string enq = "\x02\x05" "0CB\x03", eot = "\x02\x04" "0CC\x03";
    const std::string reading = Glucose("D1WBDDAT 240501|TIM 101509|PID 12345|BGD  98 |JDG 0");
    const auto report = TonometerReport;
    const auto handedOver = [&] { return HandedOver(ctx.jyusinDataPath); };
    const auto chemistry = ChemistryFrame;
    const struct {
        const char* code;
        const char* what;
        std::vector<std::string> sent;  // each answered; the kill after the last answer
        std::vector<std::string> ids;   // the patients whose results go over, once each
        std::size_t lines;              // the result lines of each
        std::size_t beforeKill;         // how many of them went over before the kill
    } cases[] = {
        {"0990", "a reading before the end frame", {enq, reading}, {",12345,"}, 1, 0},
        {"0990", "after the whole exchange", {enq, reading, eot}, {",12345,"}, 1, 1},
        {"2620", "a report before its closing record, after a whole message",
         {"\x05\r", report("000123"), "\x04\r", "\x05\r", report("000456")}, {",123,", ",456,"}, 2, 1},
        {"2140", "a result frame before the frame that closes its batch", {chemistry('1', "1234")}, {",1234,"}, 1, 0},
        {"2990", "a batch closed, then a frame of the next", {chemistry(':', "5678"), chemistry('1', "1234")},
         {",5678,", ",1234,"}, 1, 1},
    };
    ASSERT_TRUE(qz::WriteFileAtomic(std::filesystem::path(ctx.baseFolder) / "QZ_KENSAKOMOKU2990.DAT",
                                    "2990,1,TP,2990010\r\n"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + ": " + c.what);
        ctx.mcd = c.code;
        *ctx.Process().tables = capture::LoadStartTables(ctx);
        EXPECT_TRUE(KilledAfterAnswers(c.code, c.sent));
        std::size_t over = 0;
        for (const std::string& id : c.ids) over += Count(handedOver(), id);
        EXPECT_EQ(over, c.beforeKill * c.lines);
        for (int start = 0; start < 2; ++start) {  // the next start, and one after it
            SCOPED_TRACE(start);
            process.resendMemories.bySlot.clear();
            EXPECT_EQ(Run(c.code), LoopEnd::Stopped);
            waiter.ClearStop();
            for (const std::string& id : c.ids) EXPECT_EQ(Count(handedOver(), id), c.lines) << id;
        }
        std::filesystem::remove_all(ctx.jyusinDataPath);
        std::filesystem::remove_all(std::filesystem::path(ctx.baseFolder) / "Resend");
    }
}

// Killed after a reading (0990) or a report (2620) was answered, the program hands it over at its
// next start; the analyser, never told its message was kept, then sends all of it again. Nothing in
// its exchange tells that resend from another measurement of equal bytes: both are kept, and said
// once. The same exchange once more is kept and said again, as any equal message within the retry
// time is.
TEST_F(FrameLoop, TheWholeExchangeAgainAfterAKillsTakeUpIsKeptBothAndSaid)
{
    const std::string reading = Glucose("D1WBDDAT 240501|TIM 101509|PID 12345|BGD  98 |JDG 0");
    const struct {
        const char* code;
        std::vector<std::string> killed;  // each answered; the kill after the last answer
        std::vector<std::string> whole;   // the exchange sent again after the start
        const char* id;
        std::size_t lines;                // the result lines of each hand-over
    } cases[] = {
        {"0990", {kGlucoseEnq, reading}, {kGlucoseEnq, reading, kGlucoseEot}, ",12345,", 1},
        {"2620", {"\x05\r", TonometerReport("000123")}, {"\x05\r", TonometerReport("000123"), "\x04\r"}, ",123,", 2},
    };
    const std::string keptBoth(capture::kKeptBothLine);
    const auto said = [&](const std::string& what) {
        std::size_t n = 0;
        for (const std::string& l : paneLines()) n += l.find(what) != std::string::npos;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(KilledAfterAnswers(c.code, c.killed));
        const std::size_t before = said(keptBoth);
        for (int again = 0; again < 2; ++again) {
            SCOPED_TRACE(again);
            process.resendMemories.bySlot.clear();  // the next start reads the memory from its file
            std::int64_t at = clock.NowMs();
            for (const std::string& unit : c.whole) port.At(at += 100, unit);
            EXPECT_EQ(Run(c.code), LoopEnd::Stopped);
            waiter.ClearStop();
            EXPECT_EQ(Count(HandedOver(ctx.jyusinDataPath), c.id), (2u + again) * c.lines);
            EXPECT_EQ(said(keptBoth), before + 1 + again);
            EXPECT_FALSE(PaneHas(std::string(capture::kResentLine)));
        }
        std::filesystem::remove_all(ctx.jyusinDataPath);
        std::filesystem::remove_all(std::filesystem::path(ctx.baseFolder) / "Resend");
    }
}

// A batch whose closing frame got the error reply (its results could not be kept) and then a kill:
// the next start takes up the frame before it, which was answered as kept, and the closing frame
// the analyser sends again goes over once.
TEST_F(FrameLoop, AClosingFrameRefusedBeforeAKillGoesOverOnceWhenSentAgain)
{
    ctx.mcd = "2140";
    *ctx.Process().tables = capture::LoadStartTables(ctx);
    const std::string good = ctx.jyusinDataPath;
    qz::WriteFileAtomic(std::filesystem::path(ctx.baseFolder) / "taken", "x");
    ctx.jyusinDataPath = (std::filesystem::path(ctx.baseFolder) / "taken" / "QZ_CommOut").string();
    const std::string closing = ChemistryFrame(':', "5678");
    EXPECT_TRUE(KilledAfterAnswers("2140", {ChemistryFrame('1', "1234"), closing}));
    ctx.jyusinDataPath = good;
    port.At(clock.NowMs() + 100, closing);
    EXPECT_EQ(Run("2140"), LoopEnd::Stopped);
    const std::string all = HandedOver(ctx.jyusinDataPath);
    EXPECT_EQ(Count(all, ",1234,"), 1u);
    EXPECT_EQ(Count(all, ",5678,"), 1u);
}

// The analyser reads none of the answers: each is given up after the send's stall limit, and the
// loop goes on with what comes (the second exchange renews the folder) instead of ending.
TEST_F(FrameLoop, AnAnalyserThatReadsNothingDoesNotEndTheLoop)
{
    const std::string syn = Glucose("\x16" "0WSY"), enq = "\x02\x05" "0CB\x03", eot = "\x02\x04" "0CC\x03";
    port.holdWrites = true;
    port.At(0, syn).At(100, enq).At(200, Glucose("D0WBD20261217093000123")).At(300, eot).At(400, syn + enq);
    EXPECT_EQ(Run("0990"), LoopEnd::Stopped);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Block("c990", 1), enq + "\r\n");
    EXPECT_TRUE(PaneHas("相手が受信しないため送信を中止しました"));
}

TEST_F(FrameLoop, CoagulationQueryGetsItsOrderFrame)
{
    order(kToday, "1", "1650", "S123", "", "2", {"041", "051"});
    const std::string query = kStx + "R" + std::string(18, 'x') + "0001" + "02" + std::string(11, ' ') + "S123" + kEtx;
    Play({query, kStx + "Z" + kEtx, ""});
    EXPECT_EQ(Run("1650"), LoopEnd::Stopped);
    const std::string answer = kStx + "S2210101U" + "261217" + "0930" + "0001" + "02" + std::string(11, ' ') + "S123" +
                               "C" + std::string(11, ' ') + "041      051      " + kEtx;
    EXPECT_EQ(Writes(), (std::vector<std::string>{kAck, answer, kNak}));
    EXPECT_TRUE(PaneHas("問合情報受信完了(Edit) -- 1650-"));
}

TEST_F(FrameLoop, CoagulationQueryWithoutOrderGetsBlanks)
{
    Play({kStx + "R" + std::string(18, 'x') + "01" + kEtx});
    EXPECT_EQ(Run("1650"), LoopEnd::Stopped);
    ASSERT_EQ(Writes().size(), 2u);
    EXPECT_EQ(Writes()[1].substr(Writes()[1].size() - 46), std::string(45, ' ') + kEtx);
    EXPECT_EQ(Writes()[1].substr(20, 21), "  01" + std::string(17, ' '));  // rack, position, sample
}

TEST_F(FrameLoop, CoagulationAnswerGoesThroughItsCharacterTable)
{
    order(kToday, "1", "1650", "S*1^2|3", "", "1", {"0&1"});
    const std::string query =
        kStx + "R" + std::string(18, 'x') + "0001" + "02" + std::string(8, ' ') + "S*1^2|3" + kEtx;
    // Bytes in front of an STX move the kind character: that frame is refused.
    Play({"zz" + kStx + "R" + kEtx, query, ""});
    EXPECT_EQ(Run("1650"), LoopEnd::Stopped);
    // The sample keeps its 15 places; "*" "^" "&" travel as blanks, "|" as itself.
    const std::string answer = kStx + "S2210101U" + "261217" + "0930" + "0001" + "02" + std::string(8, ' ') + "S 1 2|3" +
                               "C" + std::string(11, ' ') + "0 1      " + kEtx;
    EXPECT_EQ(Writes(), (std::vector<std::string>{kNak, kAck, answer}));
}

TEST_F(FrameLoop, ChemistryOrderAnswerTravelsThroughTheTextTable)
{
    order(kToday, "1", "2140", "X", "000777", "1", {"2140010"}, {}, "ｱｲ@漢");
    ctx.Tables().option2140 = qz::capture::OptionLoad2140(ctx.baseFolder);  // the built-in rows
    ctx.settings.log = "1";
    const std::string request = ";" + std::string(12, ' ') + "000777" + std::string(22, ' ');
    Play({kStx + request + kEtx, ""});
    EXPECT_EQ(Run("2140"), LoopEnd::Stopped);
    // The request is kept raw by the loop and by the order answer, then the answer text.
    const std::string kept = RawKept(ctx.baseFolder);
    std::size_t requests = 0;
    for (std::size_t at = kept.find(request); at != std::string::npos; at = kept.find(request, at + 1))
        ++requests;
    EXPECT_EQ(requests, 3u); // twice the request, and inside the answer
    // One byte per position of the text's Shift_JIS length: half-width kana as their codes, "@"
    // as CR, a kanji as one blank, and one blank more at the end for the kanji's second byte.
    const std::string answer = kStx + request + " 88" + "1" + std::string(87, '0') + "100000" + "\xB1\xB2\r " +
                               std::string(26, ' ') + " " + kEtx;
    EXPECT_EQ(Writes(), (std::vector<std::string>{answer}));
}

TEST_F(FrameLoop, ChemistryBatchesAndReplies)
{
    const std::string any = "\x02>\x03", error = "\x02?\x03";
    struct Case {
        const char* code;
        std::vector<std::string> frames;
        std::vector<std::string> replies;
        std::vector<std::string> pane;
    } cases[] = {
        {"2140", {any, any}, {any, any}, {"ANY受信 2140:"}},
        {"2140", {kStx + "1" + std::string(20, 'a') + kEtx, kStx + ":" + std::string(20, 'b') + kEtx}, {any, any},
         {"データ受信中 --  2140:"}},
        {"2140", {"garbage" + kEtx}, {error}, {"受信チェックエラー CD=(10) 2140:"}},
        {"2140", {kStx + ";" + std::string(12, ' ') + "000999" + std::string(20, ' ') + kEtx}, {error},
         {"オーダデータ送信エラー CD=(6) 2140:"}},
        {"2990", {"garbage" + kEtx}, {any}, {"受信チェックエラー CD=(10) 2990:"}},
        {"2990", {kStx + ";" + kEtx, kStx + "1abc" + kEtx, kStx + ":abc" + kEtx}, {any, any, any},
         {"オーダデータ受信(SPE) (未対応)--  2990:", "データ受信 --  1 2990:", "データ受信 --  2 2990:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + c.frames[0]);
        const std::size_t from = port.Writes().size();
        std::vector<std::string> s = c.frames;
        s.push_back("");
        Play(s);
        waiter.ClearStop();
        EXPECT_EQ(Run(c.code), LoopEnd::Stopped);
        EXPECT_EQ(Writes(from), c.replies);
        for (const auto& p : c.pane)
            EXPECT_TRUE(PaneHas(p)) << p;
    }
}

TEST_F(FrameLoop, ChemistryBatchThatCouldNotBeKeptIsRefusedAndClosesAgainWithTheResentFrame)
{
    // Code 2140 parses a batch before it answers the frame that closes it. With the hand-over
    // folder unusable the closing frame gets the error reply; the analyser sends that frame again
    // and the batch, its first record still in hand, closes once more and is kept whole.
    ctx.Tables() = qz::capture::LoadStartTables(ctx);
    const std::string any = "\x02>\x03", error = "\x02?\x03";
    auto result = [](char fn, const std::string& item) {
        std::string r(51, ' ');
        r[0] = '\x02';
        r[1] = fn;
        r.replace(14, 2, "A1");
        r.replace(32, 6, "121626");
        r.replace(38, 4, "0930");
        r.replace(48, 3, "001");
        return r + item + kEtx;
    };
    const std::string good = ctx.jyusinDataPath;
    qz::WriteFileAtomic(std::filesystem::path(ctx.baseFolder) / "taken", "x");
    ctx.jyusinDataPath = (std::filesystem::path(ctx.baseFolder) / "taken" / "QZ_CommOut").string();
    const std::string closing = result(':', "  2   4.1 ");
    Play({result('1', "  1   6.8 "), closing, closing, ""});
    const auto answer = port.OnWrite;
    port.OnWrite = [&, answer](serial::test::FakePort& p, std::string_view bytes) {
        if (bytes == error) ctx.jyusinDataPath = good;  // room again before the frame comes back
        answer(p, bytes);
    };
    EXPECT_EQ(Run("2140"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(), (std::vector<std::string>{any, error, any}));
    EXPECT_TRUE(PaneHas("受信エラー：結果を保存できないため受信を拒否しました"));
    int lines = 0;
    for (const auto& e : std::filesystem::directory_iterator(good)) {
        std::string bytes;
        qz::ReadFileBytes(e.path(), bytes);
        for (char c : bytes) lines += c == '\n';
    }
    EXPECT_EQ(lines, 2) << "both records of the batch, once";
}

TEST_F(FrameLoop, ABatchNotKeptIsWithdrawnWhereRefusedAndWaitsInTheWorkFolderWhereNot)
{
    // With the hand-over folder unusable the result file stays in the work folder. Code 2140
    // refuses the batch (the analyser sends it again), so its file is withdrawn; code 2990 has no
    // refusal and answers as always, so its file waits for the next start, its raw data kept.
    ctx.Tables() = qz::capture::LoadStartTables(ctx);
    const std::string any = "\x02>\x03", error = "\x02?\x03";
    std::string closing(51, ' ');
    closing[0] = '\x02';
    closing[1] = ':';
    closing.replace(14, 2, "A1");
    closing.replace(32, 6, "121626");
    closing.replace(38, 4, "0930");
    closing.replace(48, 3, "001");
    closing += "  2   4.1 " + kEtx;
    qz::WriteFileAtomic(std::filesystem::path(ctx.baseFolder) / "taken", "x");
    ctx.jyusinDataPath = (std::filesystem::path(ctx.baseFolder) / "taken" / "QZ_CommOut").string();
    struct Case {
        const char* code;
        std::string reply;
        bool withdrawn;
        const char* line;
    } cases[] = {
        {"2140", error, true, "受信エラー：結果を保存できないため受信を拒否しました"},
        {"2990", any, false, "受信エラー：結果を保存できないため受信データを保存しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::filesystem::remove_all(ctx.jyusinWKPath);
        pane.clear();
        const std::size_t from = port.Writes().size();
        Play({closing, ""});
        waiter.ClearStop();
        EXPECT_EQ(Run(c.code), LoopEnd::Stopped);
        EXPECT_EQ(Writes(from), std::vector<std::string>{c.reply});
        EXPECT_TRUE(PaneHas(c.line));
        EXPECT_TRUE(PaneHas("受信データを保存しました(" + std::string(c.code) + "-"));
        int waiting = 0, withdrawn = 0;
        for (const auto& e : std::filesystem::directory_iterator(ctx.jyusinWKPath))
            ++(qz::capture::IsUnfinishedWorkFile(e.path()) ? withdrawn : waiting);
        EXPECT_EQ(withdrawn, c.withdrawn ? 1 : 0);
        EXPECT_EQ(waiting, c.withdrawn ? 0 : 1);
    }
}

TEST_F(FrameLoop, RecordLoopsKeepWhatComes)
{
    // Tonometer: ENQ CR, a report over lines up to ETX CR, a line of no known form (skipped), EOT CR;
    // then a second message. Block files are numbered by the lines of the whole run, taken or not,
    // and the folder is not made anew between messages.
    Play({"\x05\r", "\x02" "1,2\r3\x03\r", "??\r4\x04\r", "\x05\r", "\x04\r"});
    EXPECT_EQ(Run("2620"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(), (std::vector<std::string>(5, "\x06\r")));
    EXPECT_EQ(Block("c2620", 1), "\x05\r\r\n");
    EXPECT_EQ(Block("c2620", 2), "<missing>");
    EXPECT_EQ(Block("c2620", 3), "\x02" "1,2\r3\x03\r\r\n");
    EXPECT_EQ(Block("c2620", 4), "<missing>");
    EXPECT_EQ(Block("c2620", 5), "4\x04\r\r\n");
    EXPECT_EQ(Block("c2620", 6), "\x05\r\r\n");
    EXPECT_EQ(Block("c2620", 7), "\x04\r\r\n");
    EXPECT_TRUE(PaneHas("受信データ破棄：形式不明のデータ"));
    EXPECT_TRUE(PaneHas("受信完了(Edit) -- 2620-"));

    // A report need not open with STX: its lines are taken together up to the one that ends with
    // ETX CR, and answered once.
    const std::size_t from = port.Writes().size();
    waiter.ClearStop();
    port.At(clock.NowMs() + 10, "\x05\r").At(clock.NowMs() + 20, "FT-1000\r");
    port.At(clock.NowMs() + 30, "2014/05/24\x03\r").At(clock.NowMs() + 40, "\x04\r");
    EXPECT_EQ(Run("2620"), LoopEnd::Stopped);
    EXPECT_EQ(Writes(from), (std::vector<std::string>(3, "\x06\r")));
    EXPECT_EQ(Block("c2620", 2), "<missing>");
    EXPECT_EQ(Block("c2620", 3), "FT-1000\r2014/05/24\x03\r\r\n");
}

TEST_F(FrameLoop, TympanometerMessageEndsAfterFiveQuietSeconds)
{
    port.At(0, "01J1\x03\r\n02").At(3000, "J2\x03").At(20000, "03M1\x03");
    EXPECT_EQ(Run("1671"), LoopEnd::Stopped);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Block("c1671", 1), "03M1\x03\r\n");  // the second message renewed the folder
    EXPECT_EQ(Block("c1671", 2), "<missing>");
}

TEST_F(FrameLoop, TympanometerReadsWhatCameWithinTheHundredMillisecondsAfterARead)
{
    // A read, then 100 ms: the two pieces that came meanwhile are one read, one block.
    port.At(0, "01J1").At(30, "\x03\r\n").At(60, "02J2\x03");
    EXPECT_EQ(Run("1671"), LoopEnd::Stopped);
    EXPECT_EQ(Block("c1671", 1), "01J1\r\n");
    EXPECT_EQ(Block("c1671", 2), "\x03\r\n02J2\x03\r\n");
    EXPECT_EQ(Block("c1671", 3), "<missing>");
}

TEST_F(FrameLoop, UrineBlocksWithoutStxAreDropped)
{
    Play({"junk\x03", kStx + "A\x17", kStx + "B" + kEtx});
    EXPECT_EQ(Run("0855"), LoopEnd::Stopped);
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(PaneHas("受信データ破棄：STXのないデータ"));
}

TEST_F(FrameLoop, StopEndsEveryLoopDuringItsWait)
{
    for (const char* code : {"0855", "0990", "1650", "1671", "2140", "2620", "2990"}) {
        SCOPED_TRACE(code);
        waiter.ClearStop();
        port.At(clock.NowMs() + 1, "\x02");  // a unit begun and never finished
        waiter.StopAt(clock.NowMs() + 200);
        EXPECT_EQ(Run(code), LoopEnd::Stopped);
        EXPECT_FALSE(waiter.Exhausted());
        clock.Advance(1000);
        lc.port.Purge(true, false);
    }
}

} // namespace
} // namespace qz::capture2::test

namespace qz::capture2::test {
namespace {

// A received message reaches the parser of its code and ends as a handed-over result file.

// The chemistry analyser's answer comes at the end and nothing marks a message as sent again: the
// same message twice is kept twice, the second said as perhaps a resend, so that a doubled record
// can be seen and deleted.
TEST_F(FrameLoop, AMessageAgainWhereNothingTellsAResendIsKeptAndSaid)
{
    const auto base = std::filesystem::path(ctx.baseFolder);
    ctx.jyusinWKPath = (base / "wk").string();
    ctx.jyusinDataPath = (base / "out").string();
    std::filesystem::create_directories(ctx.jyusinWKPath);
    std::filesystem::create_directories(ctx.jyusinDataPath);
    const std::string frame = kStx + ":" + std::string(12, ' ') + "         1234" + std::string(5, ' ') + "121626" +
                              "0930" + std::string(6, ' ') + "  1" + "  1  6.50 " + kEtx;
    for (int i = 0; i < 2; ++i) {
        Play({frame, ""});
        waiter.ClearStop();
        EXPECT_EQ(Run("2140"), LoopEnd::Stopped);
    }
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(ctx.jyusinDataPath)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u);
    std::size_t said = 0;
    for (const std::string& l : paneLines()) said += l.find(capture::kKeptBothLine) != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1u);
}

TEST_F(FrameLoop, ResultsReachTheHandOverFolder)
{
    const auto base = std::filesystem::path(ctx.baseFolder);
    ctx.jyusinWKPath = (base / "wk").string();
    ctx.jyusinDataPath = (base / "out").string();
    std::filesystem::create_directories(ctx.jyusinWKPath);
    std::filesystem::create_directories(ctx.jyusinDataPath);
    ctx.jyusinDataPath2 = (base / "side").string();  // the tympanometer's report files
    auto handedOver = [&] {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(ctx.jyusinDataPath)) {
            std::string bytes;
            qz::ReadFileBytes(e.path(), bytes);
            all += bytes;
        }
        return all;
    };
    struct Case {
        const char* code;
        std::vector<std::string> script;
        std::string item;
    } cases[] = {
        {"0990",
         {"\x02\x05" "0CB\x03", Glucose("D1WBDDAT 240501|TIM 101509|PID 12345|BGD  98 |JDG 0"), "\x02\x04" "0CC\x03"},
         "0990010"},
        {"1650",
         {kStx + "D" + std::string(8, ' ') + "261216" + "0930" + std::string(6, ' ') + "00045-1        " +
          std::string(12, ' ') + "04100123 " + kEtx},
         "1650010"},
        {"2620",
         {"\x05\r",
          "\x02\rFT-1000\r2014/05/23 10:15\rID:000123\r[IOP]          mmHg\r   RIGHT    LEFT\r"
          "   15.5     16.0 [AVG]\r\x03\r",
          "\x04\r"},
         "2620010"},
        {"1190",
         {kEnq, Frame(1, "H|\\^&|||XS-800i\r"), Frame(2, "P|1\r"), Frame(3, "O|1||^^123456^B|^^^^WBC\r"),
          Frame(4, "R|1|^^^^WBC^1|6.5|10*3/uL||N||||||20240501101509\r"), Frame(5, "L|1|N\r"), kEot},
         "1190010"},
        {"0980",
         {kEnq, Frame(1, "H|\\^&|||HA-8180^1|||||||P|1|20240501101000\r", false), Frame(2, "P|1\r", false),
          Frame(3, "O|1|00123^01-05|7\r", false), Frame(4, "R|1|^^^HbA1c^Value|6.2|%||||F|||20240501101509\r", false),
          Frame(5, "L|1|N\r"), kEot},
         ",123,0980,"},
        {"1160",
         {kEnq, Frame(1, "H|\\^&|||AIA-900\r"), Frame(2, "P|1\r"), Frame(3, "O|1|12-345\r"),
          Frame(4, "R|1|^^^021|3.25|ng/mL|0.00to4.00|N||||||20240501101509\r"), Frame(5, "L|1|N\r"), kEot},
         "0210,021,,0.00,4.00,,3.25,ng/mL,"},
        {"1660",
         {kEnq, Frame(1, "H|\\^&|||cobas6000\r"), Frame(2, "P|1\r"),
          Frame(3, "O|1|  0012345  |7^1^1" + std::string(19, '|') + "20240501101509\r"),
          Frame(4, "R|1|^^^989/|141|mmol/L||N||F\r"), Frame(5, "L|1|N\r"), kEot},
         ",12345,1660,"},
        {"1730",
         {kEnq, Frame(1, "H|\\^&|||cobas e411\r"), Frame(2, "P|1\r"),
          Frame(3, "O|1|  0012345  |7^1^1" + std::string(19, '|') + "20240501101509\r"),
          Frame(4, "R|1|^^^989/|141|mmol/L||N||F\r"), Frame(5, "L|1|N\r"), kEot},
         ",1730,"},
        // The report's header block (STX at position 1: model at 2, patient at 20, date at 34, time at
        // 45, sample at 54), then an item block (key, mark 6 after it, grade, quantity, unit).
        {"0855",
         {kStx + "VPU-4010" + std::string(10, ' ') + "       000123 2026/12/15 10:15    0012\x17" + kStx +
          "PRO   *2+*   100   mg/dL " + kEtx},
         "0850020,PRO,,,,,100,mg/dL,"},
        // A right and left pair, read with the line ends between the records.
        {"1671", {Tympanogram('R') + "\r\n" + Tympanogram('L') + "\r\n"}, ",123,1671,"},
        // A closing frame: patient at 15, month, day, year at 33, time at 39, one test block at 52.
        {"2140",
         {kStx + ":" + std::string(12, ' ') + "         1234" + std::string(5, ' ') + "121626" + "0930" +
          std::string(6, ' ') + "  1" + "  1  6.50 " + kEtx},
         "2140010,TP,"},
        {"2990",
         {kStx + ":" + std::string(12, ' ') + "         1234" + std::string(5, ' ') + "121626" + "0930" +
          std::string(6, ' ') + "  1" + "  1  6.50 " + kEtx},
         "2990010,TP,"},
    };
    ASSERT_TRUE(qz::WriteFileAtomic(base / "QZ_KENSAKOMOKU2990.DAT", "2990,1,TP,2990010\r\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<std::string> s = c.script;
        s.push_back("");
        Play(s);
        waiter.ClearStop();
        ctx.mcd = c.code;
        *ctx.Process().tables = capture::LoadStartTables(ctx);  // as the program does when it connects
        EXPECT_EQ(Run(c.code), LoopEnd::Stopped);
        EXPECT_NE(handedOver().find(c.item), std::string::npos) << handedOver();
    }

    // The same messages when nothing can be handed over (the folder's place taken by a file, as on a
    // disk where nothing can be created): the answer that acknowledges each is its refusal, and the
    // other answers stay as they were.
    qz::WriteFileAtomic(base / "taken", "x");
    ctx.jyusinDataPath = (base / "taken" / "out").string();
    // The messages are those kept above: the slot's memory of kept messages is let go, so that each
    // is a new message again and not one sent again after a lost answer.
    std::filesystem::remove_all(base / "Resend");
    process.resendMemories.bySlot.clear();  // the program run anew
    struct Refusal {
        const char* code;
        std::string refused;  // the last answer
    } refusals[] = {
        {"0990", "\x02\x15" "0BB\x03"},
        {"1650", kNak},
        {"2620", "\x15\r"},
        {"1190", kNak},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.code);
        const Case* c = nullptr;
        for (const Case& k : cases)
            if (std::string_view(k.code) == r.code) c = &k;
        ASSERT_NE(c, nullptr);
        std::vector<std::string> s = c->script;
        s.push_back("");
        const std::size_t from = port.Writes().size();
        Play(s);
        waiter.ClearStop();
        EXPECT_EQ(Run(r.code), LoopEnd::Stopped);
        const std::vector<std::string> w = Writes(from);
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w.back(), r.refused);
        for (std::size_t i = 0; i + 1 < w.size(); ++i)
            EXPECT_NE(w[i], r.refused) << "only the acknowledging answer changes";
    }
}

TEST_F(FrameLoop, ACutMessageIsKeptRawAndNothingOfItReachesTheNextOne)
{
    const auto base = std::filesystem::path(ctx.baseFolder);
    ctx.jyusinWKPath = (base / "wk").string();
    ctx.jyusinDataPath = (base / "out").string();
    ctx.jyusinDataPath2 = (base / "side").string();
    std::vector<std::string> handedOver;  // every line handed over so far
    auto collect = [&] { handedOver = LinesIn(ctx.jyusinDataPath); };
    auto rawKept = [&] { return RawKept(base); };
    auto reset = [&] {
        std::filesystem::remove_all(base / "out");
        std::filesystem::remove_all(base / "Slog");
        std::filesystem::create_directories(base / "wk");
        std::filesystem::create_directories(base / "out");
        waiter.ClearStop();
    };

    // Tonometer: the first message (patient 777) never gets its closing record; the second one,
    // without a patient line, is cut off from it by its own opening record or by a quiet line.
    const std::string cut = "\x02\rFT-1000\r2014/05/23 10:15\rID:000777\r[IOP]          mmHg\r   RIGHT    LEFT\r"
                            "   15.5     16.0 [AVG]\r\x03\r";
    const std::string whole = "\x02\rFT-1000\r2014/05/24 11:00\r[IOP]          mmHg\r   RIGHT    LEFT\r"
                              "   20.5     21.0 [AVG]\r\x03\r";
    struct Case {
        const char* name;
        std::int64_t gapMs;  // before the second message
    } cases[] = {{"next ENQ", 5}, {"quiet line", 60000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        port.At(clock.NowMs(), "\x05\r").At(clock.NowMs() + 10, cut);
        port.At(clock.NowMs() + 10 + c.gapMs, "\x05\r").At(clock.NowMs() + 20 + c.gapMs, whole);
        port.At(clock.NowMs() + 30 + c.gapMs, "\x04\r");
        EXPECT_EQ(Run("2620"), LoopEnd::Stopped);
        collect();
        ASSERT_FALSE(handedOver.empty());
        for (const std::string& line : handedOver) {
            EXPECT_EQ(line.find("777"), std::string::npos) << line;
            EXPECT_EQ(line.find("15.5"), std::string::npos) << line;
            EXPECT_EQ(line.rfind("20140524,", 0), 0u) << line;
        }
        EXPECT_NE(rawKept().find("ID:000777"), std::string::npos);
    }

    // Tympanometer: a record cut before its ETX is no result; the next message is read whole.
    reset();
    const std::string cutRecord = Tympanogram('R', "0000000777").substr(0, 40);
    port.At(clock.NowMs(), cutRecord).At(clock.NowMs() + 20000, Tympanogram('R') + "\r\n" + Tympanogram('L') + "\r\n");
    EXPECT_EQ(Run("1671"), LoopEnd::Stopped);
    collect();
    ASSERT_FALSE(handedOver.empty());
    for (const std::string& line : handedOver)
        EXPECT_EQ(line.find("777"), std::string::npos) << line;
    EXPECT_NE(rawKept().find(cutRecord), std::string::npos);
    EXPECT_TRUE(PaneHas("ETXのない最後のデータ"));
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ctx.jyusinDataPath2, ec)) {
        std::string bytes;
        qz::ReadFileBytes(e.path(), bytes);
        EXPECT_EQ(bytes.find("777"), std::string::npos) << e.path();
    }
    // Each read is a block of the message, the records go to c1671_Rep_1 (the slot's), and the block log lines
    // carry "0000".
    EXPECT_EQ(Block("c1671", 1), Tympanogram('R') + "\r\n" + Tympanogram('L') + "\r\n\r\n");
    std::string second;
    EXPECT_TRUE(qz::ReadFileBytes(base / "c1671_Rep_1" / "c1671_0002.txt", second));
    EXPECT_EQ(second, Tympanogram('L') + "\r\n");
    // The block line ends with the time alone, in the pane and in the capture log.
    EXPECT_TRUE(PaneHas("受信データ出力(Write) -- 1671 -ASC-0000 : " + ctx.Now().LogText()));
    EXPECT_FALSE(PaneHas("-ASC-0000 : 1671"));
}

TEST_F(FrameLoop, EveryLoopGivesUpACutMessageAndHandsTheNextOverWhole)
{
    // Each loop's message of one patient cut at two points (after a whole part, the line then
    // quiet past the receive time-out; inside a frame, the next message right behind it), then a
    // whole message of another patient: only the whole one is handed over, under its own patient,
    // and the cut one is kept raw.
    const auto base = std::filesystem::path(ctx.baseFolder);
    ctx.jyusinWKPath = (base / "wk").string();
    ctx.jyusinDataPath = (base / "out").string();
    auto fields = [](const std::string& line) {
        std::vector<std::string> f;
        for (std::size_t at = 0;;) {
            const auto comma = line.find(',', at);
            f.push_back(line.substr(at, comma - at));
            if (comma == std::string::npos) return f;
            at = comma + 1;
        }
    };
    const std::string enqF = "\x02\x05" "0CB\x03", eotF = "\x02\x04" "0CC\x03";
    auto glucose = [&](const std::string& pid) {
        return std::vector<std::string>{enqF, Glucose("D1WBDDAT 240501|TIM 101509|PID " + pid + "|BGD  98 |JDG 0"), eotF};
    };
    auto urine = [](const std::string& pid) {
        return std::vector<std::string>{kStx + "VPU-4010" + std::string(10, ' ') + "       " + pid +
                                            " 2026/12/15 10:15    0012\x17",
                                        kStx + "PRO   *2+*   100   mg/dL " + kEtx};
    };
    const auto chemistry = ChemistryFrame;
    auto blood = [](const std::string& pid) {
        return std::vector<std::string>{kEnq,
                                        Frame(1, "H|\\^&|||XS-800i\r"),
                                        Frame(2, "P|1\r"),
                                        Frame(3, "O|1||^^" + pid + "^B|^^^^WBC\r"),
                                        Frame(4, "R|1|^^^^WBC^1|6.5|10*3/uL||N||||||20240501101509\r"),
                                        Frame(5, "L|1|N\r"),
                                        kEot};
    };
    struct Case {
        const char* code;
        std::vector<std::string> cut;  // what came of the first message
        std::int64_t gapMs;            // before the whole one
        std::vector<std::string> whole;
        std::string cutId, wholeId;    // patient field of the hand-over lines
    };
    const std::vector<std::string> g7 = glucose("77777"), u7 = urine("000777"), b7 = blood("777777");
    const Case cases[] = {
        {"0990", {g7[0], g7[1]}, 60000, glucose("12345"), "77777", "12345"},
        {"0990", {g7[0], g7[1].substr(0, 12)}, 10, glucose("12345"), "77777", "12345"},
        {"0855", {u7[0]}, 60000, urine("000123"), "777", "123"},
        {"0855", {u7[0], u7[1].substr(0, 8)}, 10, urine("000123"), "777", "123"},
        {"2140", {chemistry('1', "7777")}, 60000, {chemistry(':', "1234")}, "7777", "1234"},
        {"2140", {chemistry(':', "7777").substr(0, 30)}, 10, {chemistry(':', "1234")}, "7777", "1234"},
        {"2990", {chemistry('1', "7777")}, 60000, {chemistry(':', "1234")}, "7777", "1234"},
        {"1190", {b7[0], b7[1], b7[2], b7[3]}, 60000, blood("123456"), "777777", "123456"},
        {"1190", {b7[0], b7[1], b7[2], b7[3], b7[4].substr(0, 12)}, 10, blood("123456"), "777777", "123456"},
    };
    ASSERT_TRUE(qz::WriteFileAtomic(base / "QZ_KENSAKOMOKU2990.DAT", "2990,1,TP,2990010\r\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " gap " + std::to_string(c.gapMs));
        // Each case a slot afresh: the whole message of one case is no resend of another's.
        std::filesystem::remove_all(base / "out");
        std::filesystem::remove_all(base / "Slog");
        std::filesystem::remove_all(base / "Resend");
        process.resendMemories.bySlot.clear();  // the program run anew
        std::filesystem::create_directories(base / "wk");
        std::filesystem::create_directories(base / "out");
        waiter.ClearStop();
        ctx.mcd = c.code;
        *ctx.Process().tables = capture::LoadStartTables(ctx);
        std::int64_t at = clock.NowMs();
        for (const std::string& piece : c.cut)
            port.At(at += 10, piece);
        at += c.gapMs;
        for (const std::string& piece : c.whole)
            port.At(at += 10, piece);
        EXPECT_EQ(Run(c.code), LoopEnd::Stopped);
        int lines = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(ctx.jyusinDataPath, ec)) {
            std::string bytes;
            qz::ReadFileBytes(e.path(), bytes);
            for (std::size_t from = 0; from < bytes.size();) {
                const auto eol = bytes.find("\r\n", from);
                const std::string line = bytes.substr(from, eol - from);
                from = eol == std::string::npos ? bytes.size() : eol + 2;
                const auto f = fields(line);
                ASSERT_GT(f.size(), 3u) << line;
                EXPECT_EQ(f[3], c.wholeId) << line;
                ++lines;
            }
        }
        EXPECT_GT(lines, 0);
        const std::string raw = RawKept(base);
        EXPECT_TRUE(raw.find(c.cutId) != std::string::npos || raw.find(c.cut.back().substr(1)) != std::string::npos)
            << "the cut message is kept raw: " << raw;
    }
}

TEST_F(FrameLoop, EveryLoopRefusesAMessageNotShiftJisAloneAndHandsTheNextOver)
{
    // Each loop's message with 81 20 (a lead byte without its second) in its patient field, then a
    // whole message of another patient: the good one goes over under its patient, the bad one only
    // as an error line, kept raw with a log line; nothing of it with a byte guessed.
    const auto base = std::filesystem::path(ctx.baseFolder);
    ctx.jyusinWKPath = (base / "wk").string();
    ctx.jyusinDataPath = (base / "out").string();
    ctx.jyusinDataPath2 = (base / "reports").string(); // the tympanograms' side files
    const std::string bad = "\x81\x20";
    const std::string enqF = "\x02\x05" "0CB\x03", eotF = "\x02\x04" "0CC\x03";
    auto glucose = [&](const std::string& pid) {
        return std::vector<std::string>{enqF, Glucose("D1WBDDAT 240501|TIM 101509|PID " + pid + "|BGD  98 |JDG 0"), eotF};
    };
    auto urine = [](const std::string& pid) {
        return std::vector<std::string>{kStx + "VPU-4010" + std::string(10, ' ') + "       " + pid +
                                            " 2026/12/15 10:15    0012\x17",
                                        kStx + "PRO   *2+*   100   mg/dL " + kEtx};
    };
    auto chemistry = [](const std::string& pid) {
        return std::vector<std::string>{kStx + ":" + std::string(12, ' ') + "         " + pid + std::string(5, ' ') +
                                        "121626" + "0930" + std::string(6, ' ') + "  1" + "  1  6.50 " + kEtx};
    };
    auto blood = [](const std::string& pid) {
        return std::vector<std::string>{kEnq,
                                        Frame(1, "H|\\^&|||XS-800i\r"),
                                        Frame(2, "P|1\r"),
                                        Frame(3, "O|1||^^" + pid + "^B|^^^^WBC\r"),
                                        Frame(4, "R|1|^^^^WBC^1|6.5|10*3/uL||N||||||20240501101509\r"),
                                        Frame(5, "L|1|N\r"),
                                        kEot};
    };
    auto hba1c = [](const std::string& pid) {
        return std::vector<std::string>{kEnq,
                                        Frame(1, "H|\\^&|||HA-8180^1|||||||P|1|20240501101000\r", false),
                                        Frame(2, "P|1\r", false),
                                        Frame(3, "O|1|" + pid + "^01-05|7\r", false),
                                        Frame(4, "R|1|^^^HbA1c^Value|6.2|%||||F|||20240501101509\r", false),
                                        Frame(5, "L|1|N\r"),
                                        kEot};
    };
    auto cobas = [](const std::string& pid) {
        return std::vector<std::string>{kEnq, Frame(1, "H|\\^&|||cobas6000\r"), Frame(2, "P|1\r"),
                                        Frame(3, "O|1|  " + pid + "  |7^1^1" + std::string(19, '|') + "20240501101509\r"),
                                        Frame(4, "R|1|^^^989/|141|mmol/L||N||F\r"), Frame(5, "L|1|N\r"), kEot};
    };
    auto tonometer = [](const std::string& pid) {
        return std::vector<std::string>{"\x05\r",
                                        "\x02\rFT-1000\r2014/05/23 10:15\rID:" + pid +
                                            "\r[IOP]          mmHg\r   RIGHT    LEFT\r   15.5     16.0 [AVG]\r\x03\r",
                                        "\x04\r"};
    };
    auto immuno = [](const std::string& pid) {
        return std::vector<std::string>{kEnq,
                                        Frame(1, "H|\\^&|||AIA-900\r"),
                                        Frame(2, "P|1\r"),
                                        Frame(3, "O|1|" + pid + "\r"),
                                        Frame(4, "R|1|^^^021|3.25|ng/mL||N||||||20240501101509\r"),
                                        Frame(5, "L|1|N\r"),
                                        kEot};
    };
    auto e411 = [](const std::string& pid) {
        return std::vector<std::string>{kEnq,
                                        Frame(1, "H|\\^&\r"),
                                        Frame(2, "O|1|" + pid + "|12|||20240501101509\r"),
                                        Frame(3, "R|1|^^^1^1|1.50|uIU/mL||N\r"),
                                        Frame(4, "L|1|N\r"),
                                        kEot};
    };
    auto coagulation = [](const std::string& sample) {
        return std::vector<std::string>{kStx + "D" + std::string(8, ' ') + "261216" + "0930" + std::string(6, ' ') +
                                        sample + std::string(15 - sample.size(), ' ') + std::string(12, ' ') +
                                        "04100123 " + kEtx};
    };
    auto tympanogram = [](const std::string& id) {
        std::string head(71, ' ');
        head.replace(0, 3, "  J");
        head.replace(4, id.size(), id);
        head.replace(17, 6, "261215");
        head.replace(26, 3, "270");
        head.replace(29, 4, "0150");
        head.replace(33, 1, "R");
        head.replace(67, 4, "1200");
        return std::vector<std::string>{head + ",550,-10,35,1700,1750" + kEtx};
    };
    struct Case {
        const char* code;
        std::vector<std::string> badMessage, good;
        std::string goodId;  // patient field of the good message's lines
        std::int64_t quietMs = 2000;  // between the two messages
    };
    const Case cases[] = {
        {"1650", coagulation("0" + bad + "777"), coagulation("000123"), "123"},
        {"1160", immuno("7" + bad + "77"), immuno("12345"), "12345"},
        {"1730", e411("1" + bad + "11"), e411("111"), "111"},
        {"1671", tympanogram("000" + bad + "777"), tympanogram("0000000123"), "123", 6000},
        {"0990", glucose("7" + bad + "77"), glucose("12345"), "12345"},
        {"0980", hba1c("00" + bad + "77"), hba1c("00123"), "123"},
        {"1660", cobas("00" + bad + "345"), cobas("0012345"), "12345"},
        {"2620", tonometer("0" + bad + "777"), tonometer("000123"), "123"},
        {"0855", urine("0" + bad + "777"), urine("000123"), "123"},
        {"2140", chemistry("7" + bad + "7"), chemistry("1234"), "1234"},
        {"2990", chemistry("7" + bad + "7"), chemistry("1234"), "1234"},
        {"1190", blood("77" + bad + "77"), blood("123456"), "123456"},
    };
    ASSERT_TRUE(qz::WriteFileAtomic(base / "QZ_KENSAKOMOKU2990.DAT", "2990,1,TP,2990010\r\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::filesystem::remove_all(base / "out");
        std::filesystem::remove_all(base / "Slog");
        std::filesystem::create_directories(base / "wk");
        std::filesystem::create_directories(base / "out");
        waiter.ClearStop();
        ctx.mcd = c.code;
        *ctx.Process().tables = capture::LoadStartTables(ctx);
        std::int64_t at = clock.NowMs();
        for (const std::string& piece : c.badMessage)
            port.At(at += 10, piece);
        at += c.quietMs;
        for (const std::string& piece : c.good)
            port.At(at += 10, piece);
        EXPECT_EQ(Run(c.code), LoopEnd::Stopped);
        int good = 0, errors = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(ctx.jyusinDataPath, ec)) {
            std::string bytes;
            qz::ReadFileBytes(e.path(), bytes);
            const std::string text = qz::FromCp932(bytes);
            for (std::size_t from = 0; from < text.size();) {
                const auto eol = text.find("\r\n", from);
                const std::string line = text.substr(from, eol - from);
                from = eol == std::string::npos ? text.size() : eol + 2;
                if (line.rfind("ERROR:", 0) == 0) {
                    ++errors;
                    continue;
                }
                EXPECT_NE(line.find("," + c.goodId + "," + c.code + ","), std::string::npos) << line;
                ++good;
            }
        }
        EXPECT_GT(good, 0);
        EXPECT_GT(errors, 0);
        EXPECT_TRUE(PaneHas("文字コード不正"));
        EXPECT_NE(RawKept(base).find(bad), std::string::npos) << "the refused message is kept raw";
    }
}

TEST_F(FrameLoop, TheTonometersLineLayoutRefusesAReadingAloneAndFilesEachReadingApart)
{
    // One transmission of the line layout: a reading of 111, a reading whose TOMEY line holds 81 20,
    // a second reading of 111 on the same day. 111's readings go over, each in a file of its own; the
    // refused reading's pressure only raw, with an error line.
    const auto base = std::filesystem::path(ctx.baseFolder);
    ctx.jyusinWKPath = (base / "wk").string();
    ctx.jyusinDataPath = (base / "out").string();
    std::filesystem::create_directories(base / "wk");
    std::filesystem::create_directories(base / "out");
    ctx.settings.ft01Format = "1";
    const std::string bad = "\x81\x20";
    auto head = [](const std::string& pid, const std::string& hm) {
        std::string h(40, ' ');
        h.replace(0, 5, "TOMEY");
        h.replace(12, pid.size(), pid);
        h.replace(18, 8, "26.12.15");
        h.replace(27, 5, hm);
        return h + "\r";
    };
    Play({"\x05\r",
          "\x02\r" + head("000111", "10:15") + "TR15\rTL16\r" + head("0" + bad + "777", "10:18") + "TR17\r" +
              head("000111", "10:20") + "TR18\r\x03\r",
          "\x04\r"});
    EXPECT_EQ(Run("2620"), LoopEnd::Stopped);
    std::vector<std::vector<std::string>> files;  // patient, time and value of each line, file by file
    int errors = 0;
    for (const auto& e : std::filesystem::directory_iterator(ctx.jyusinDataPath)) {
        std::string bytes;
        ASSERT_TRUE(qz::ReadFileBytes(e.path(), bytes));
        std::vector<std::string> lines;
        for (const std::string& line : qz::Split(qz::FromCp932(bytes), '\n')) {
            if (line.empty()) continue;
            if (line.rfind("ERROR:", 0) == 0) {
                ++errors;
                continue;
            }
            const std::vector<std::string> f = qz::Split(line, ',');
            ASSERT_GT(f.size(), 13u) << line;
            lines.push_back(f[3] + ":" + f[1] + ":" + f[13]);
        }
        if (!lines.empty()) files.push_back(lines);
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::vector<std::string>>{{"111:101500:15", "111:101500:16"}, {"111:102000:18"}}));
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(PaneHas("文字コード不正"));
    EXPECT_NE(RawKept(base).find("TR17"), std::string::npos) << "the refused reading is kept raw";
}

TEST_F(FrameLoop, AFrameWhoseEtxNeverComesIsKeptRaw)
{
    const auto base = std::filesystem::path(ctx.baseFolder);
    ctx.jyusinWKPath = (base / "wk").string();
    ctx.jyusinDataPath = (base / "out").string();
    const std::string coagulation = kStx + "D" + std::string(8, ' ') + "261216" + "0930" + std::string(6, ' ') +
                                    "00045-1        " + std::string(12, ' ') + "04100123 ";
    const std::string chemistry = kStx + ":" + std::string(12, ' ') + "         7777     1216260930";
    for (const auto& [code, cut] : {std::pair<const char*, std::string>{"1650", coagulation}, {"2140", chemistry}}) {
        SCOPED_TRACE(code);
        std::filesystem::remove_all(base / "out");
        std::filesystem::remove_all(base / "Slog");
        std::filesystem::create_directories(base / "wk");
        std::filesystem::create_directories(base / "out");
        waiter.ClearStop();
        ctx.mcd = code;
        *ctx.Process().tables = capture::LoadStartTables(ctx);
        port.At(clock.NowMs() + 10, cut);
        EXPECT_EQ(Run(code), LoopEnd::Stopped);
        EXPECT_TRUE(PaneHas("受信タイムアウト：終了データが来ないため受信を破棄しました -- "));
        EXPECT_TRUE(std::filesystem::is_empty(base / "out"));
        const std::string raw = RawKept(base);
        EXPECT_NE(raw.find(cut), std::string::npos) << raw;
    }
}

TEST_F(FrameLoop, AResultRecordSplitOverEtbFramesIsHandedOverWhole)
{
    // Every code of the host loop that sends one frame per record: the result record cut inside
    // its value into an ETB frame and the next frame; the value, unit and range go over whole.
    const auto base = std::filesystem::path(ctx.baseFolder);
    ctx.jyusinWKPath = (base / "wk").string();
    ctx.jyusinDataPath = (base / "out").string();
    struct Case {
        const char* code;
        std::vector<std::string> head;  // the frames before the result record
        std::string first, rest;        // the result record in two parts
        std::string item;               // what the hand-over holds
    } cases[] = {
        {"1160", {Frame(1, "H|\\^&|||AIA-900\r"), Frame(2, "P|1\r"), Frame(3, "O|1|12-345\r")}, "R|1|^^^021|3.",
         "25|ng/mL|0.00to4.00|N||||||20240501101509\r", "0210,021,,0.00,4.00,,3.25,ng/mL,"},
        {"1190", {Frame(1, "H|\\^&|||XS-800i\r"), Frame(2, "P|1\r"), Frame(3, "O|1||^^123456^B|^^^^WBC\r")},
         "R|1|^^^^WBC^1|6.", "5|10*3/uL||N||||||20240501101509\r", ",6.5,10*3/uL,"},
        {"1660", {Frame(1, "H|\\^&|||cobas6000\r"), Frame(2, "P|1\r"),
                  Frame(3, "O|1|  0012345  |7^1^1" + std::string(19, '|') + "20240501101509\r")},
         "R|1|^^^989/|14", "1|mmol/L||N||F\r", ",141,mmol/L,"},
        {"1730", {Frame(1, "H|\\^&|||cobas e411\r"), Frame(2, "P|1\r"),
                  Frame(3, "O|1|  0012345  |7^1^1" + std::string(19, '|') + "20240501101509\r")},
         "R|1|^^^989/|14", "1|mmol/L||N||F\r", ",141,mmol/L,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::filesystem::remove_all(base / "out");
        std::filesystem::create_directories(base / "wk");
        std::filesystem::create_directories(base / "out");
        std::vector<std::string> s{kEnq};
        s.insert(s.end(), c.head.begin(), c.head.end());
        s.push_back(Frame(4, c.first, false));
        s.push_back(Frame(5, c.rest));
        s.push_back(Frame(6, "L|1|N\r"));
        s.push_back(kEot);
        s.push_back("");
        Play(s);
        waiter.ClearStop();
        ctx.mcd = c.code;
        *ctx.Process().tables = capture::LoadStartTables(ctx);
        EXPECT_EQ(Run(c.code), LoopEnd::Stopped);
        std::string all;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(ctx.jyusinDataPath, ec)) {
            std::string bytes;
            qz::ReadFileBytes(e.path(), bytes);
            all += bytes;
        }
        EXPECT_NE(all.find(c.item), std::string::npos) << all;
    }
}

} // namespace
} // namespace qz::capture2::test
