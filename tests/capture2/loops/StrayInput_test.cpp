// What the loops read besides the messages they take: text between messages, a message of a kind
// no parser reads, a record of no known form. Each ends raw with a log line; the messages beside it
// go over as they would alone.
#include "capture/common/CaptureLog.h"
#include "capture/common/StartTables.h"
#include "capture/receive/AstmReceiver.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture2/loops/LoopFixture.h"

#include <algorithm>
#include <random>

namespace qz::capture2::test {
namespace {

using capture::test::CaptureFixture;

class StrayInput : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        base = ctx.baseFolder;
        ctx.jyusinWKPath = (base / "wk").string();
        ctx.jyusinDataPath = (base / "out").string();
        ctx.jyusinDataPath2 = (base / "side").string();
        ASSERT_TRUE(qz::WriteFileAtomic(base / "QZ_KENSAKOMOKU2990.DAT", "2990,1,TP,2990010\r\n"));
    }

    void Reset(const char* code)
    {
        // A slot afresh: what it kept before (its memory of kept messages among them) is gone, so
        // that the same message is taken again as new.
        for (const char* f : {"out", "Slog", "wk", "Resend"})
            std::filesystem::remove_all(base / f);
        process.resendMemories.bySlot.clear();
        std::filesystem::create_directories(base / "wk");
        std::filesystem::create_directories(base / "out");
        waiter.ClearStop();
        ctx.mcd = code;
        *ctx.Process().tables = capture::LoadStartTables(ctx);
        pane.clear();
    }

    // Plays the pieces `gapMs` apart and runs the loop to the end of them.
    void RunPieces(const char* code, const std::vector<std::string>& pieces, std::int64_t gapMs = 10)
    {
        std::int64_t at = clock.NowMs();
        for (const std::string& piece : pieces)
            port.At(at += gapMs, piece);
        EXPECT_EQ(Run(code), LoopEnd::Stopped);
    }

    // The result lines handed over, sorted, a side file's running number left out. An "ERROR:"
    // line, the refusal of what a parser could not read, is no result.
    std::vector<std::string> Results() const
    {
        std::vector<std::string> results;
        for (std::string line : HandedOver()) {
            if (line.rfind("ERROR:", 0) == 0)
                continue;
            if (const auto side = line.find("~QZB.csv"); side != std::string::npos)
                line.erase(line.rfind(',', side) + 1, side - line.rfind(',', side) - 1);
            results.push_back(line);
        }
        std::sort(results.begin(), results.end());
        return results;
    }

    // Every line handed over, sorted.
    std::vector<std::string> HandedOver() const
    {
        std::vector<std::string> lines = LinesIn(ctx.jyusinDataPath);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::string RawKept() const { return test::RawKept(base); }

    // The size of the largest raw copy kept.
    std::uintmax_t LargestRawCopy() const
    {
        std::uintmax_t largest = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(base / "Slog", ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file())
                largest = std::max(largest, it->file_size());
        return largest;
    }

    int PaneCount(const std::string& part)
    {
        int n = 0;
        for (const auto& l : paneLines())
            n += l.find(part) != std::string::npos;
        return n;
    }

    std::filesystem::path base;
};

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::vector<std::string> AstmMessage(const std::vector<std::string>& records)
{
    std::vector<std::string> m{kEnq};
    for (std::size_t i = 0; i < records.size(); ++i)
        m.push_back(Frame(static_cast<int>(i + 1) % 8, records[i]));
    m.push_back(kEot);
    return m;
}

// The ASTM host loop keeps a text, a whole frame or an EOT that comes outside a message as block 1
// of its block folder and raw with a log line; it acknowledges a text or frame before the first
// ENQ, and after an EOT only where the code answers every text (1190) or its parse takes the end
// back (1160); an EOT only where every EOT gets its ACK (1190).
TEST_F(StrayInput, AstmTextOutsideAMessageIsBlockOneKeptRawAndAnsweredAsTheCodeAnswers)
{
    const struct {
        const char* code;
        const char* folder;
        bool ackAfterEot;       // the EOT itself gets an ACK
        bool strayAckedAfter;
    } cases[] = {
        {"0980", "c980", false, false}, {"1160", "c1160", false, true}, {"1190", "c1190", true, true},
        {"1660", "c1660", false, false}, {"1730", "c1730", false, false},
    };
    const std::string before = "NOISE-BEFORE-1234\r\n", between = "JUNK-BETWEEN-5678\r\n";
    const std::string outside = Frame(1, "R|1|^^^OUTSIDE|9.9\r");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Reset(c.code);
        std::vector<std::string> s{before};
        const std::vector<std::string> m = AstmMessage({"H|\\^&|||AIA-900\r", "L|1|N\r"});
        s.insert(s.end(), m.begin(), m.end());
        s.push_back(kEot);  // an EOT of no message
        s.push_back(between);
        s.push_back(outside);
        const std::size_t from = port.Writes().size();
        RunPieces(c.code, s);
        std::vector<std::string> expected{kAck, kAck, kAck, kAck};  // the text before, the ENQ and both frames
        if (c.ackAfterEot)
            expected.insert(expected.end(), {kAck, kAck});  // the message's EOT and the one of no message
        if (c.strayAckedAfter)
            expected.insert(expected.end(), {kAck, kAck});
        EXPECT_EQ(Writes(from), expected);
        EXPECT_EQ(Block(c.folder, 1), outside.substr(0, outside.size() - 2) + "\r\n");
        const std::string raw = RawKept();
        for (const std::string& t : {before.substr(0, 17), between.substr(0, 17), outside.substr(0, 10), kEot + "\r\n"})
            EXPECT_NE(raw.find(t), std::string::npos) << t;
        EXPECT_EQ(PaneCount("受信データ破棄：ENQのないデータ -- "), 4);
    }
}

// Endless garbage on the line (a wrong baud rate, a broken cable): 30 s of random bytes, then a
// real message. What is kept of the garbage stays bounded (a raw copy a second and one for the
// reception of that second, each within its bound; the lines that name them a few a minute), and
// the real message is answered and goes over.
// Members: the ASTM host loop 0980 and 1160.
TEST_F(StrayInput, ThirtySecondsOfRandomBytesKeepABoundedTraceAndTheNextMessageGoesOver)
{
    const std::vector<std::string> message = AstmMessage({"H|\\^&|||HA-8180^1|||||||P|1|20240501101000\r", "P|1\r",
                                                          "O|1|00123^01-05|7\r",
                                                          "R|1|^^^HbA1c^Value|6.2|%||||F|||20240501101509\r", "L|1|N\r"});
    const std::vector<std::string> message1160 = AstmMessage(
        {"H|\\^&|||AIA-900\r", "P|1\r", "O|1|12-345\r", "R|1|^^^021|3.25|ng/mL|0.00to4.00|N||||||20240501101509\r", "L|1|N\r"});
    const qz::capture::LocalTime start = now;
    process.now = [&] {
        qz::capture::LocalTime t = start;
        const std::int64_t s = t.second + clock.NowMs() / 1000;
        t.second = static_cast<int>(s % 60);
        t.minute += static_cast<int>(s / 60);  // within the hour: the run is minutes long
        return t;
    };
    for (const auto& [code, good] : {std::pair{"0980", message}, std::pair{"1160", message1160}}) {
        SCOPED_TRACE(code);
        Reset(code);
        RunPieces(code, good);
        const std::vector<std::string> expected = Results();
        ASSERT_FALSE(expected.empty());
        Reset(code);
        std::mt19937 random(980);
        std::uniform_int_distribution<int> byte(0, 255);
        std::vector<std::string> pieces;
        for (int i = 0; i < 600; ++i) {  // 1 kB every 50 ms
            std::string piece(1024, '\0');
            for (char& c : piece) c = static_cast<char>(byte(random));
            pieces.push_back(piece);
        }
        const std::int64_t from = clock.NowMs();
        RunPieces(code, pieces, 50);
        const std::int64_t garbageSeconds = (clock.NowMs() - from) / 1000 + 1;
        clock.Advance(61000);
        RunPieces(code, good, 100);
        EXPECT_EQ(Results(), expected);
        std::size_t copies = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(base / "Slog", ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            ++copies;
            EXPECT_LE(it->file_size(), capture::kStrayCopyBytes + 4096);
        }
        EXPECT_LE(copies, static_cast<std::size_t>(2 * garbageSeconds + 5));  // a second's, and a reception's of it
        EXPECT_LE(PaneCount("受信データを保存しました("), 5 * (garbageSeconds / 60 + 2));
    }
}

// A flood that goes on: two minutes of random bytes at 20 kB/s, simulated by the port's and the
// log's clock, from 10:59 to 11:01, then a real message. In each hour what the program keeps of it
// stays within the slot's flood budget (set low here; the programs' bounds stand far above a busy
// site's hour): raw copies and their bytes, and log lines, among them the lines that every
// pseudo-reception the noise opens would give. Each bound is said once an hour, and the real
// message goes over with its lines.
// Member: the ASTM host loop 0980.
TEST_F(StrayInput, ATwoMinuteFloodKeepsWhatTheHoursBoundSays)
{
    const std::vector<std::string> message = AstmMessage({"H|\\^&|||HA-8180^1|||||||P|1|20240501101000\r", "P|1\r",
                                                          "O|1|00123^01-05|7\r",
                                                          "R|1|^^^HbA1c^Value|6.2|%||||F|||20240501101509\r", "L|1|N\r"});
    const capture::FloodBounds bounds{256 * 1024, 20, 300, 2};
    Reset("0980");
    RunPieces("0980", message);
    const std::vector<std::string> expected = Results();
    ASSERT_FALSE(expected.empty());
    Reset("0980");
    const std::filesystem::path log = capture::CaptureLogPath(ctx);
    std::filesystem::remove(log);
    process.flood.bounds = bounds;
    // The flood starts at 10:59:00 by the log's clock.
    const std::int64_t origin = clock.NowMs();
    process.now = [&] {
        const std::int64_t s = 59 * 60 + std::max<std::int64_t>(0, clock.NowMs() - origin) / 1000;
        qz::capture::LocalTime t = now;
        t.hour = 10 + static_cast<int>(s / 3600);
        t.minute = static_cast<int>(s / 60 % 60);
        t.second = static_cast<int>(s % 60);
        return t;
    };
    std::mt19937 random(980);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::string> pieces;
    for (int i = 0; i < 240; ++i) {  // 1 kB every 500 ms: more than the bounds take in a minute
        std::string piece(1024, '\0');
        for (char& c : piece) c = static_cast<char>(byte(random));
        pieces.push_back(piece);
    }
    RunPieces("0980", pieces, 500);
    clock.Advance(61000);
    RunPieces("0980", message, 100);
    EXPECT_EQ(Results(), expected);

    // Both hours kept raw copies, and no more than their bounds. (A copy is counted in the hour it
    // is made; one made just after the hour under its reception's earlier stamp names the hour before.)
    const auto kept = CaptureFixture::KeptCopies(base / "Slog");
    EXPECT_EQ(kept.hours.size(), 2u);
    EXPECT_LE(kept.copies, 2u * bounds.rawCopies);
    EXPECT_LE(kept.bytes, 2u * (bounds.rawBytes + capture::kStrayCopyBytes + 2));  // the last copy may spend it
    // Log lines by the hour of their stamp.
    std::string bytes;
    ASSERT_TRUE(qz::ReadFileBytes(log, bytes));
    const std::string text = qz::FromCp932(bytes);
    const std::map<int, std::size_t> perHour = CaptureFixture::LogLinesByHour(text);
    const std::size_t extra = 3 + capture::FloodBudget::kHeldLines + capture::FloodBudget::kLinesAfterResult;
    for (const auto& [hour, n] : perHour)
        EXPECT_LE(n, static_cast<std::size_t>(bounds.lines) + extra) << hour;
    EXPECT_EQ(perHour.size(), 2u);
    EXPECT_EQ(Occurrences(text, "ログがこの1時間の上限(300行)に達したため、11:00まで"), 1u);
    EXPECT_EQ(Occurrences(text, "ログがこの1時間の上限(300行)に達したため、12:00まで"), 1u);
    EXPECT_EQ(Occurrences(text, "受信データの控えがこの1時間の上限("), 2u);
    EXPECT_NE(text.rfind("出力完了(Write)"), std::string::npos);
    EXPECT_LT(bytes.size(), 200'000u);
}

// An ASTM record ends at CR: an LF inside a frame (its checksum counts it) cuts nothing, and the
// record goes over whole, as it would without the LF, never under the part before the LF. Inside
// the patient ID it stays where it stood: "12" LF "34" is no ID, and the record is refused with its
// trace rather than handed over as patient "1234".
TEST_F(StrayInput, AnLfInsideAFrameIsNoRecordEnd)
{
    const auto message = [](const std::string& header, const std::string& order) {
        return AstmMessage({header, "P|1\r", order, "R|1|^^^HbA1c^Value|4.4|%||||F|||20240501101509\r", "L|1|N\r"});
    };
    const std::string header = "H|\\^&|||HA-8180^1|||||||P|1|20240501101000\r";
    Reset("0980");
    RunPieces("0980", message(header, "O|1|1234^01|7\r"));
    const std::vector<std::string> whole = Results();
    ASSERT_EQ(whole.size(), 1u);
    Reset("0980");
    RunPieces("0980", message("H|\\^&|||HA-8180^1||\n|||||P|1|20240501101000\r", "O|1|1234^01|7\r"));
    EXPECT_EQ(Results(), whole);
    Reset("0980");
    RunPieces("0980", message(header, "O|1|12\n34^01|7\r"));
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(PaneCount("項目4に制御文字があります"), 1);
    EXPECT_NE(RawKept().find("12\n34"), std::string::npos);
}

// Inside a message a text that is no frame gets NAK, once for its pieces, and a frame with a bad
// checksum NAK; both are kept raw, and the frame sent again goes on with the message.
TEST_F(StrayInput, AstmTextInsideAMessageIsRefusedOnceAndKeptRaw)
{
    Reset("1160");
    const std::string h = Frame(1, "H|\\^&|||AIA-900\r"), p = Frame(2, "P|1\r");
    // A frame whose STX was lost reads as two texts: up to the record's CR, and its tail.
    const std::string lost = p.substr(1);
    std::string bad = Frame(3, "C|1|BADSUM\r");
    bad[bad.size() - 3] ^= 1;
    RunPieces("1160", {kEnq, h, lost, p, bad, Frame(3, "L|1|N\r"), kEot});
    EXPECT_EQ(Writes(), (std::vector<std::string>{kAck, kAck, kNak, kAck, kNak, kAck}));
    const std::string raw = RawKept();
    EXPECT_NE(raw.find("2P|1"), std::string::npos);
    EXPECT_NE(raw.find("BADSUM"), std::string::npos);
    EXPECT_EQ(PaneCount("受信データ破棄：形式不明のデータ -- "), 2);
}

// Bytes that run straight into the next unit (in front of an ENQ, an STX or an EOT) are no frame the
// analyser waits to have answered: the unit behind them gets the one answer of the analyser's turn,
// as when both came in one read. They are kept raw all the same.
TEST_F(StrayInput, AstmBytesInFrontOfTheNextUnitGetNoAnswerOfTheirOwn)
{
    Reset("1160");
    const std::vector<std::string> records = {"H|\\^&|||AIA-900\r", "P|1\r", "O|1|12-345\r",
                                              "R|1|^^^021|3.25|ng/mL|0.00to4.00|N||||||20240501101509\r", "L|1|N\r"};
    RunPieces("1160", AstmMessage(records));
    const std::vector<std::string> expected = Results();
    ASSERT_FALSE(expected.empty());

    Reset("1160");
    std::vector<std::string> s = AstmMessage(records);
    s[0] = "NOISE-A" + s[0];  // before the ENQ
    s[3] = "NOISE-B" + s[3];  // before the O frame
    s.back() = "NOISE-C" + s.back();  // before the EOT
    const std::size_t from = port.Writes().size();
    RunPieces("1160", s);
    // The ENQ and each of the five frames get their ACK, the EOT none; no NAK.
    EXPECT_EQ(Writes(from), std::vector<std::string>(6, kAck));
    EXPECT_EQ(Results(), expected);
    const std::string raw = RawKept();
    for (const char* noise : {"NOISE-A", "NOISE-B", "NOISE-C"})
        EXPECT_EQ(Occurrences(raw, noise), 1u) << noise;

    // A frame broken off by the STX of the next: kept raw, and the next one alone answered.
    Reset("1160");
    s = AstmMessage(records);
    s[3] = kStx + "3O|1|BROKEN-OFF" + s[3];
    const std::size_t before = port.Writes().size();
    RunPieces("1160", s);
    EXPECT_EQ(Writes(before), std::vector<std::string>(6, kAck));
    EXPECT_EQ(Results(), expected);
    EXPECT_EQ(Occurrences(RawKept(), "3O|1|BROKEN-OFF"), 1u);
}

// Noise that never reaches a line end or a unit of the exchange is taken in pieces of the longest
// frame, kept raw with its line: it never grows without bound. The pieces of one second share one
// copy of bounded size, and a line says how much of them it kept.
TEST_F(StrayInput, NoiseWithoutEndIsKeptInBoundedPieces)
{
    const std::size_t bound = receive::kMaxAstmFrame;
    const std::string noise(2 * bound, 'X');
    auto chemistry = [](const std::string& pid) {
        return kStx + ":" + std::string(12, ' ') + "         " + pid + std::string(5, ' ') + "121626" + "0930" +
               std::string(6, ' ') + "  1" + "  1  6.50 " + kEtx;
    };
    const std::string coagulation = kStx + "D" + std::string(8, ' ') + "261216" + "0930" + std::string(6, ' ') +
                                    "00045-1        " + std::string(12, ' ') + "04100123 " + kEtx;
    const std::string enqF = "\x02\x05" "0CB\x03", eotF = "\x02\x04" "0CC\x03";
    const std::string tooLong = "受信データ破棄：終了データのないデータ -- ", noStx = "受信チェックエラー CD=(10)",
                      noEnq = "受信データ破棄：ENQのないデータ -- ";
    const struct {
        const char* code;
        std::vector<std::string> good;
        std::string line;  // the line each piece is kept with
    } cases[] = {
        {"0980", AstmMessage({"H|\\^&|||HA-8180^1|||||||P|1|20240501101000\r", "P|1\r", "O|1|00123^01-05|7\r",
                              "R|1|^^^HbA1c^Value|6.2|%||||F|||20240501101509\r", "L|1|N\r"}), noEnq},
        {"1160", AstmMessage({"H|\\^&|||AIA-900\r", "P|1\r", "O|1|12-345\r",
                              "R|1|^^^021|3.25|ng/mL|0.00to4.00|N||||||20240501101509\r", "L|1|N\r"}), noEnq},
        {"0990", {enqF, Glucose("D1WBDDAT 240501|TIM 101509|PID 12345|BGD  98 |JDG 0"), eotF}, tooLong},
        {"1650", {coagulation}, tooLong},
        {"2140", {chemistry("1234")}, noStx},
        {"2990", {chemistry("1234")}, noStx},
        {"0855",
         {kStx + "VPU-4010" + std::string(10, ' ') + "       000123 2026/12/15 10:15    0012\x17",
          kStx + "PRO   *2+*   100   mg/dL " + kEtx}, tooLong},
        {"2620", {"\x05\r",
                  "\x02\rFT-1000\r2014/05/23 10:15\rID:000123\r[IOP]          mmHg\r   RIGHT    LEFT\r"
                  "   15.5     16.0 [AVG]\r\x03\r",
                  "\x04\r"}, tooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Reset(c.code);
        RunPieces(c.code, c.good);
        const std::vector<std::string> expected = Results();
        ASSERT_FALSE(expected.empty());

        Reset(c.code);
        std::vector<std::string> s{noise};
        s.insert(s.end(), c.good.begin(), c.good.end());
        RunPieces(c.code, s);
        EXPECT_EQ(Results(), expected);
        EXPECT_EQ(Occurrences(RawKept(), "X"), capture::kStrayCopyBytes);
        EXPECT_LE(LargestRawCopy(), capture::kStrayCopyBytes + 8);  // and the line ends of its pieces
        EXPECT_GE(PaneCount("受信データを保存しました("), 1);
        EXPECT_GE(PaneCount(c.line), 1);
        EXPECT_EQ(PaneCount("バイトのうち" + std::to_string(capture::kStrayCopyBytes) + "バイトを保存しました"), 1);
    }
    // Lines of no known form that never reach the end of a record: the same bound, in a second of
    // their own.
    ++now.second;
    Reset("2620");
    const std::vector<std::string> tonometer = cases[std::size(cases) - 1].good;
    RunPieces("2620", tonometer);
    const std::vector<std::string> expected = Results();
    Reset("2620");
    std::string lines;
    for (int i = 0; lines.size() < 2 * bound; ++i)
        lines += "NOISE-LINE-" + std::to_string(10000 + i) + "\r";
    std::vector<std::string> s{lines};
    s.insert(s.end(), tonometer.begin(), tonometer.end());
    RunPieces("2620", s);
    EXPECT_EQ(Results(), expected);
    EXPECT_GT(Occurrences(RawKept(), "NOISE-LINE-"), 0u);
    EXPECT_LT(Occurrences(RawKept(), "NOISE-LINE-"), Occurrences(lines, "NOISE-LINE-"));
    EXPECT_LE(LargestRawCopy(), capture::kStrayCopyBytes + 32);  // and the line ends of its pieces
    EXPECT_EQ(PaneCount("バイトを保存しました -- "), 1);

    // Frames that break off again and again at the next STX: bounded the same way.
    ++now.second;
    Reset("1160");
    std::string broken;
    while (broken.size() < 2 * bound)
        broken += kStx + "1BROKEN";
    RunPieces("1160", {kEnq, broken + Frame(1, "H|\\^&|||AIA-900\r")});
    EXPECT_GT(Occurrences(RawKept(), "K"), 0u);  // cut anywhere, kept up to the bound
    EXPECT_LE(LargestRawCopy(), capture::kStrayCopyBytes + 32);

    // The last piece kept while nothing follows it.
    ++now.second;
    Reset("1160");
    RunPieces("1160", {std::string(bound, 'X')});
    EXPECT_EQ(Occurrences(RawKept(), "X"), bound);
}

// What had come of a unit when the wait for the rest ended is kept: a frame cut off by the receive
// time-out with the message it was part of, a text cut off by the look at the order folder alone.
TEST_F(StrayInput, AstmUnitCutOffByTheWaitIsKept)
{
    Reset("1160");
    RunPieces("1160", {kEnq, Frame(1, "H|\\^&|||AIA-900\r"), kStx + "2P|1|CUT-OFF"});
    EXPECT_TRUE(PaneHas("受信タイムアウト：EOTが来ないため受信を破棄しました -- "));
    EXPECT_EQ(Occurrences(RawKept(), "2P|1|CUT-OFF"), 1u);
    EXPECT_EQ(Occurrences(RawKept(), "AIA-900"), 1u);

    Reset("0980");
    ctx.settings.orderPT = "4";
    waiter.StopAt(clock.NowMs() + 25000);
    RunPieces("0980", {"NOISE-AT-THE-LOOK"});
    EXPECT_EQ(Occurrences(RawKept(), "NOISE-AT-THE-LOOK"), 1u);
    EXPECT_TRUE(PaneHas("受信データ破棄：ENQのないデータ -- "));
}

// Every loop of the program: one stray text between two good messages and a message of a kind no
// parser reads. The good messages go over exactly as they do alone; the rest is kept raw, each with
// a log line, and nothing of it goes over.
TEST_F(StrayInput, EveryLoopKeepsWhatNoMessageTookRawAndHandsTheGoodOnesOver)
{
    const std::string stray = "STRAY-TEXT-4711", unknown = "UNKNOWN-KIND-4712";
    const std::string enqF = "\x02\x05" "0CB\x03", eotF = "\x02\x04" "0CC\x03";
    auto astm = [](const std::vector<std::string>& records) { return AstmMessage(records); };
    auto chemistry = [](char kind, const std::string& pid) {
        return kStx + std::string(1, kind) + std::string(12, ' ') + "         " + pid + std::string(5, ' ') + "121626" +
               "0930" + std::string(6, ' ') + "  1" + "  1  6.50 " + kEtx;
    };
    auto tympanogram = [](char ear, const std::string& patient) { return Tympanogram(ear, patient) + "\r\n"; };
    const std::string coagulation = kStx + "D" + std::string(8, ' ') + "261216" + "0930" + std::string(6, ' ') +
                                    "00045-1        " + std::string(12, ' ') + "04100123 " + kEtx;
    const std::string tonometer = "\x02\rFT-1000\r2014/05/23 10:15\rID:000123\r[IOP]          mmHg\r"
                                  "   RIGHT    LEFT\r   15.5     16.0 [AVG]\r\x03\r";
    struct Case {
        const char* code;
        std::vector<std::string> good;     // one good message
        std::vector<std::string> strayIn;  // the stray text as it comes between two messages
        std::vector<std::string> odd;      // a message of a kind no parser reads
        std::int64_t gapMs = 10;
        // In place of the first good message: one with a record too short in it, and whether the
        // rest of it goes over (else the short record takes its sample with it, or is all it held).
        std::vector<std::string> shortIn = {};
        bool restGoesOver = true;
        // The good message that comes second, where one sent again whole would be the first one
        // again (an ASTM message of the same header and records): one of its own, its header's
        // control ID another. None: the first one again.
        std::vector<std::string> secondGood = {};
    };
    // The records of an ASTM message with the header's control ID set.
    auto controlId = [](std::vector<std::string> records, const std::string& id) {
        records[0].insert(records[0].find('|', 2) + 1, id);
        return records;
    };
    const std::vector<std::string> r0980 = {"H|\\^&|||HA-8180^1|||||||P|1|20240501101000\r", "P|1\r", "O|1|00123^01-05|7\r",
                                            "R|1|^^^HbA1c^Value|6.2|%||||F|||20240501101509\r", "L|1|N\r"};
    const std::vector<std::string> r1160 = {"H|\\^&|||AIA-900\r", "P|1\r", "O|1|12-345\r",
                                            "R|1|^^^021|3.25|ng/mL|0.00to4.00|N||||||20240501101509\r", "L|1|N\r"};
    const std::vector<std::string> r1190 = {"H|\\^&|||XS-800i\r", "P|1\r", "O|1||^^123456^B|^^^^WBC\r",
                                            "R|1|^^^^WBC^1|6.5|10*3/uL||N||||||20240501101509\r", "L|1|N\r"};
    const std::vector<std::string> astmOdd = astm({"H|\\^&|||AIA-900\r", "M|1|" + unknown + "\r", "L|1|N\r"});
    const Case cases[] = {
        {"0980", astm(r0980), {stray + "\r\n"}, astmOdd, 10,
         astm({"H|\\^&|||HA-8180^1|||||||P|1|20240501101000\r", "P|1\r", "O|1|00123^01-05|7\r",
               "R|1|^^^HbA1c^Value|6.2|%||||F|||20240501101509\r", "R|2|^^^|SHORT|%\r", "L|1|N\r"}),
         true, astm(controlId(r0980, "2"))},
        {"1160", astm(r1160), {stray + "\r\n"}, astmOdd, 10, astm({"H|\\^&|||AIA-900\r", "P|1\r", "O|1|12-345\r", "R|1|^^^021|3.25|ng/mL|0.00to4.00|N||||||20240501101509\r", "R|2|^^^SHORT\r",
               "L|1|N\r"}), true, astm(controlId(r1160, "2"))},
        {"1190", astm(r1190), {stray + "\r\n"}, astmOdd, 10,
         astm({"H|\\^&|||XS-800i\r", "P|1\r", "O|1||^^123456^B|^^^^WBC\r",
               "R|1|^^^^WBC^1|6.5|10*3/uL||N||||||20240501101509\r", "R|SHORT\r", "L|1|N\r"}),
         true, astm(controlId(r1190, "2"))},
        {"1660",
         astm({"H|\\^&|||cobas6000\r", "P|1\r", "O|1|  0012345  |7^1^1" + std::string(19, '|') + "20240501101509\r",
               "R|1|^^^989/|141|mmol/L||N||F\r", "L|1|N\r"}),
         {stray + "\r\n"}, astmOdd},
        {"1730",
         astm({"H|\\^&|||cobas e411\r", "P|1\r", "O|1|  0012345  |7^1^1" + std::string(19, '|') + "20240501101509\r",
               "R|1|^^^989/|141|mmol/L||N||F\r", "L|1|N\r"}),
         {stray + "\r\n"}, astmOdd},
        {"0990", {enqF, Glucose("D1WBDDAT 240501|TIM 101509|PID 12345|BGD  98 |JDG 0"), eotF}, {stray + kEtx},
         {enqF, Glucose("D1WXX" + unknown), eotF}, 10,
         {enqF, Glucose("D1WSHORT"), Glucose("D1WQDSHORT 1"),
          Glucose("D1WBDDAT 240501|TIM 101509|PID 12345|BGD  98 |JDG 0"), eotF}},
        {"1650", {coagulation}, {stray + kEtx}, {kStx + "X" + unknown + kEtx}, 10, {kStx + "D  SHORT" + kEtx, coagulation}},
        {"2140", {chemistry(':', "1234")}, {stray + kEtx}, {}, 10, {kStx + "1  SHORT" + kEtx, chemistry(':', "1234")}},
        {"2990", {chemistry(':', "1234")}, {stray + kEtx}, {kStx + ";" + unknown + kEtx}},
        {"0855",
         {kStx + "VPU-4010" + std::string(10, ' ') + "       000123 2026/12/15 10:15    0012\x17",
          kStx + "PRO   *2+*   100   mg/dL " + kEtx},
         {stray + kEtx}, {kStx + unknown + kEtx}},
        {"2620", {"\x05\r", tonometer, "\x04\r"}, {stray + "\r"}, {"\x05\r", "\x02\r" + unknown + "\r\x03\r", "\x04\r"}, 10, {"\x05\r", "\x02\rFT-1000\r2014/05/23 10:15\rID:000123\r[IOP]          mmHg\r   RIGHT    LEFT\r   SHORT\r\x03\r", "\x04\r"}, false},
        {"1671", {tympanogram('R', "0000000123") + tympanogram('L', "0000000123")}, {"  X " + stray + "\x03\r\n"},
         {"  Z " + unknown + "\x03\r\n"}, 6000, {"  J SHORT\x03\r\n"}, false},
        // The tympanometer's message is what comes until the line is quiet: the stray record and the
        // odd one inside the messages.
        {"1671", {tympanogram('R', "0000000123"), tympanogram('L', "0000000123")}, {"  X " + stray + "\x03\r\n"},
         {"  Z " + unknown + "\x03\r\n"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The good messages alone.
        Reset(c.code);
        const std::vector<std::string>& second = c.secondGood.empty() ? c.good : c.secondGood;
        std::vector<std::string> alone = c.good;
        alone.insert(alone.end(), second.begin(), second.end());
        RunPieces(c.code, alone, c.gapMs);
        const std::vector<std::string> expected = Results();
        ASSERT_FALSE(expected.empty());

        // The same with the stray text between them, and the odd message after.
        Reset(c.code);
        std::vector<std::string> s = c.good;
        s.insert(s.end(), c.strayIn.begin(), c.strayIn.end());
        s.insert(s.end(), second.begin(), second.end());
        s.insert(s.end(), c.odd.begin(), c.odd.end());
        RunPieces(c.code, s, c.gapMs);
        EXPECT_EQ(Results(), expected);
        const std::string raw = RawKept();
        EXPECT_NE(raw.find(stray), std::string::npos) << raw;
        if (!c.odd.empty()) {
            EXPECT_NE(raw.find(unknown), std::string::npos) << raw;
        }
        // One copy of each: what a parser kept raw the loop does not keep again.
        EXPECT_EQ(Occurrences(raw, stray), 1u);
        if (!c.odd.empty()) {
            EXPECT_EQ(Occurrences(raw, unknown), 1u);
        }
        // A line for each: why it was not taken, or the refusal the exchange logs.
        EXPECT_GE(PaneCount("受信データ破棄：") + PaneCount("受信チェックエラー") + PaneCount("(未対応)") +
                      PaneCount("受信データを保存しました("),
                  c.odd.empty() ? 1 : 2);

        // The good message with a record too short in it, then the good one: the short record is
        // kept raw with a line, and what goes over is what goes over without it.
        if (c.shortIn.empty())
            continue;
        Reset(c.code);
        std::vector<std::string> t = c.shortIn;
        t.insert(t.end(), c.good.begin(), c.good.end());
        RunPieces(c.code, t, c.gapMs);
        std::vector<std::string> once;  // the results of one good message
        for (std::size_t i = 0; i < expected.size(); i += 2)
            once.push_back(expected[i]);
        EXPECT_EQ(Results(), c.restGoesOver ? expected : once);
        // Each piece with a short record in it has a copy of its own.
        auto count = [](const std::string& text) {
            std::size_t n = 0;
            for (std::size_t at = text.find("SHORT"); at != std::string::npos; at = text.find("SHORT", at + 1))
                ++n;
            return n;
        };
        std::size_t pieces = 0;
        for (const std::string& piece : c.shortIn)
            pieces += count(piece);
        EXPECT_GE(count(RawKept()), pieces) << RawKept();
        EXPECT_GE(PaneCount("受信データ破棄：") + PaneCount("処理エラー") + PaneCount("受信データを保存しました("), 1);
    }
}

// A stop (or a lost port) after the analyser had two pieces of a message answered, before the
// message's end: what came is kept raw with the line that says the reception was cut short, and
// nothing of it goes over. The stop ends the loop at once.
TEST_F(StrayInput, AStopInsideAMessageKeepsWhatWasAnsweredRawAndHandsNothingOver)
{
    const std::string enqF = "\x02\x05" "0CB\x03";
    auto chemistry = [](char kind, const std::string& pid) {
        return kStx + std::string(1, kind) + std::string(12, ' ') + "         " + pid + std::string(5, ' ') + "121626" +
               "0930" + std::string(6, ' ') + "  1" + "  1  6.50 " + kEtx;
    };
    const std::string report = "\x02\rFT-1000\r2014/05/23 10:15\rID:000123\r[IOP]          mmHg\r"
                               "   RIGHT    LEFT\r   15.5     16.0 [AVG]\r\x03\r";
    struct Case {
        const char* code;
        std::vector<std::string> pieces;  // the message up to the stop
        std::vector<std::string> answers; // what the loop answered them with
        std::vector<std::string> kept;    // texts that must be in the raw copy
        bool portLost = false;
    };
    const Case cases[] = {
        {"0980", {kEnq, Frame(1, "H|\\^&|||HA-8180^1\r"), Frame(2, "P|1|PID-CUT-0980\r")}, {kAck, kAck, kAck},
         {"HA-8180", "PID-CUT-0980"}},
        {"0980", {kEnq, Frame(1, "H|\\^&|||HA-8180^1\r"), Frame(2, "P|1|PID-LOST-0980\r")}, {kAck, kAck, kAck},
         {"HA-8180", "PID-LOST-0980"}, true},
        // Frames continued with ETB were acknowledged too; a frame broken off is kept beside them.
        {"1160", {kEnq, Frame(1, "H|\\^&|||AIA-900\r"), Frame(2, "P|1|ETB-PART-", false), kStx + "3BROKEN-OFF"},
         {kAck, kAck, kAck}, {"AIA-900", "ETB-PART-", "BROKEN-OFF"}},
        // The last frame before the EOT this analyser's message ends with.
        {"1190", {kEnq, Frame(1, "H|\\^&|||XS-800i\r"), Frame(2, "P|1|PID-CUT-1190\r"), Frame(3, "L|1|N\r")},
         {kAck, kAck, kAck, kAck}, {"XS-800i", "PID-CUT-1190", "L|1|N"}},
        {"0990", {enqF, Glucose("D1WBDDAT 240501|TIM 101509|PID 54321|BGD  98 |JDG 0")},
         {"\x02\x06" "0CA\x03", "\x02\x06" "0CA\x03"}, {"PID 54321"}},
        {"2140", {chemistry('1', "5555"), chemistry('1', "6666")}, {"\x02>\x03", "\x02>\x03"}, {"5555", "6666"}},
        {"2990", {chemistry('1', "5555"), chemistry('1', "6666")}, {"\x02>\x03", "\x02>\x03"}, {"5555", "6666"}},
        {"2620", {"\x05\r", report}, {"\x06\r", "\x06\r"}, {"ID:000123", "15.5"}},
        // The urine analyser is answered nothing: its first block is in hand all the same.
        {"0855", {kStx + "VPU-4010" + std::string(10, ' ') + "       000123 2026/12/15 10:15    0012\x17"}, {},
         {"000123 2026/12/15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.portLost ? " lost" : ""));
        Reset(c.code);
        const std::size_t from = port.Writes().size();
        std::int64_t at = clock.NowMs();
        for (const std::string& piece : c.pieces)
            port.At(at += 10, piece);
        // Well inside every receive time-out: the message is still open.
        if (c.portLost)
            port.LoseAt(at + 1000);
        else
            waiter.StopAt(at + 1000);
        EXPECT_EQ(Run(c.code), c.portLost ? LoopEnd::PortLost : LoopEnd::Stopped);
        EXPECT_FALSE(waiter.Exhausted());
        EXPECT_LT(clock.NowMs(), at + 2000);
        EXPECT_EQ(Writes(from), c.answers);
        const std::string raw = RawKept();
        for (const std::string& text : c.kept)
            EXPECT_EQ(Occurrences(raw, text), 1u) << text << "\n" << raw;
        EXPECT_EQ(PaneCount("受信中断：途中までの受信データを保存しました -- "), 1);
        EXPECT_TRUE(HandedOver().empty());
        clock.Advance(1000);
        lc.port.Purge(true, false);
        if (c.portLost)
            port.LoseAt(-1);
    }

    // Between messages a stop leaves nothing to keep: a lone ENQ answered carries no text either.
    Reset("0980");
    port.At(clock.NowMs() + 10, kEnq);
    waiter.StopAt(clock.NowMs() + 1000);
    EXPECT_EQ(Run("0980"), LoopEnd::Stopped);
    EXPECT_TRUE(RawKept().empty());
    EXPECT_EQ(PaneCount("受信中断"), 0);
}

// The tympanometer's message ends when the line has been quiet for five seconds. A stop in that
// time ends it as the quiet time would: the readings it holds go over as they would then, a last
// record without its ETX kept raw as then. A lost port leaves the message cut short: kept raw.
TEST_F(StrayInput, AStopInTheTympanometersQuietTimeHandsTheReadingsOver)
{
    const std::string message = Tympanogram('R', "0000000123") + "\r\n" + Tympanogram('L', "0000000123") + "\r\n";
    Reset("1671");
    RunPieces("1671", {message});
    const std::vector<std::string> expected = Results();
    ASSERT_FALSE(expected.empty());

    struct Case {
        const char* name;
        std::int64_t stopAfterMs;  // after the last read
    } cases[] = {{"in the quiet time", 3000}, {"in the pause after the read", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset("1671");
        const std::int64_t at = clock.NowMs() + 10;
        port.At(at, message + "  J CUT-NO-ETX");
        waiter.StopAt(at + c.stopAfterMs);
        EXPECT_EQ(Run("1671"), LoopEnd::Stopped);
        EXPECT_EQ(clock.NowMs(), at + c.stopAfterMs);
        EXPECT_EQ(Results(), expected);
        EXPECT_EQ(Occurrences(RawKept(), "CUT-NO-ETX"), 1u);
        EXPECT_TRUE(PaneHas("受信データ破棄：ETXのない最後のデータ"));
        EXPECT_EQ(PaneCount("受信中断"), 0);
        clock.Advance(10000);
    }

    Reset("1671");
    const std::int64_t at = clock.NowMs() + 10;
    port.At(at, message).LoseAt(at + 3000);
    EXPECT_EQ(Run("1671"), LoopEnd::PortLost);
    EXPECT_TRUE(HandedOver().empty());
    EXPECT_EQ(Occurrences(RawKept(), "0000000123"), 2u);
    EXPECT_EQ(PaneCount("受信中断：途中までの受信データを保存しました -- "), 1);
    port.LoseAt(-1);
}

} // namespace
} // namespace qz::capture2::test
