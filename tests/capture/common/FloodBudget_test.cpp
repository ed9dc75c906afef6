// The slot's flood budget: what input that gives no result can make a capture program keep within
// one hour (raw copies, log lines, error files), said once when a bound is reached and counted anew
// each hour, and never at the cost of a result's lines.
#include "capture/common/FloodBudget.h"

#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"

#include "CaptureFixture.h"

namespace qz::capture {
namespace {

namespace fs = std::filesystem;
using test::CaptureFixture;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The slot's counts of the hour named `hour`.
FloodBudget::Key Hour(const std::string& hour) { return {"slot", hour}; }

// A line through the budget as the capture log writes one: the writes it hands back (the last
// hour's tail) first, then what it decided for this one.
FloodBudget::Take Line(FloodBudget& b, const std::string& hour, FloodBudget::Write write) {
    FloodBudget::Answer a = b.Line(Hour(hour), std::move(write));
    for (const auto& held : a.held) held();
    return a.take;
}

std::size_t CopiesIn(const fs::path& folder) {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
        n += it->is_regular_file() ? 1 : 0;
    return n;
}

// Every kind of copy of unusable input counts against one budget: the stray bytes of each second
// (KeepUntaken) and the copies of refused receptions (KeepRawText, KeepRawBytes). Once the bound of
// copies or of bytes is spent nothing more is kept in that hour (a copy is never refused for its
// own size), one line says so, and the next hour keeps again.
TEST(FloodBudget, RawCopiesOfAnHourStopAtTheirBoundSaidOnceAndTheNextHourKeepsAgain) {
    const struct {
        const char* what;
        int copies;
        std::uintmax_t bytes;
        std::size_t kept;
    } rows[] = {
        {"copies", 4, 1u << 20, 4},
        {"bytes", 1000, 250, 3},  // 102 bytes a copy (CR LF with them): the third spends the bound
        {"a copy larger than the bound", 1000, 50, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CaptureFixture f;
        f.process.flood.bounds.rawCopies = row.copies;
        f.process.flood.bounds.rawBytes = row.bytes;
        const std::string piece(100, 'g');
        for (int second = 0; second < 30; ++second) {
            f.clock.second = second;
            if (second % 3 == 0)
                KeepRawBytes(f.ctx, piece, 490, f.clock.Stamp(), 1);
            else
                KeepUntaken(f.ctx, piece, "受信エラー：電文外の受信データを保存しました -- ");
        }
        const fs::path slog = f.base() / "Slog";
        EXPECT_EQ(CopiesIn(slog), row.kept);
        const std::string log = CaptureFixture::ReadText(CaptureLogPath(f.ctx));
        EXPECT_EQ(Count(log, "受信データの控えがこの1時間の上限("), 1u) << log;
        EXPECT_EQ(Count(log, "15:00まで控えを保存しません"), 1u);
        EXPECT_EQ(Count(log, "受信データの控えを保存できませんでした"), 0u);  // no failure: a bound
        // The next hour keeps again.
        f.clock.hour = 15;
        f.clock.second = 0;
        EXPECT_FALSE(KeepRawText(f.ctx, "next hour", 490, f.clock.Stamp(), 1).empty());
        EXPECT_EQ(CopiesIn(slog), row.kept + 1);
    }
}

// Lines caused by input stop at the hour's bound; the bound is said once, the program's own lines
// (a start, an end) are always written, and the next hour writes lines again.
TEST(FloodBudget, InputLinesStopAtTheHoursBoundAndTheProgramsOwnLinesAlwaysPass) {
    CaptureFixture f;
    f.process.flood.bounds.lines = 5;
    for (int n = 0; n < 40; ++n) LogMessage(f.ctx, "受信データ破棄：結果のないデータ -- ");
    LogMessage(f.ctx, "プログラム終了 -- ", PaneSpacing::Wide, LineCause::Program);
    std::string log = CaptureFixture::ReadText(CaptureLogPath(f.ctx));
    EXPECT_EQ(Count(log, "受信データ破棄：結果のないデータ"), 5u);
    EXPECT_EQ(Count(log, "ログがこの1時間の上限(5行)に達したため、15:00まで結果のない受信の行を記録しません"), 1u);
    EXPECT_EQ(Count(log, "プログラム終了"), 1u);
    EXPECT_EQ(f.pane.size(), 42u);  // the pane shows every line: it keeps only its latest anyway

    f.clock.hour = 15;
    for (int n = 0; n < 6; ++n) CaptureLogWrite(f.ctx, "0", "next hour -- ");
    log = CaptureFixture::ReadText(CaptureLogPath(f.ctx));
    EXPECT_EQ(Count(log, "next hour"), 5u);
    EXPECT_EQ(Count(log, "16:00まで結果のない受信の行を記録しません"), 1u);
}

// A real reception in the middle of a flood, once the line bound is spent: its lines before the
// result are written when the result goes over, in their order, and its closing line follows. An
// error file is no result: the lines held before it stay held.
TEST(FloodBudget, AResultThatGoesOverKeepsItsReceptionsLinesPastTheBound) {
    CaptureFixture f;
    f.process.flood.bounds.lines = 3;
    fs::create_directories(f.ctx.jyusinWKPath);
    fs::create_directories(f.ctx.jyusinDataPath);
    for (int n = 0; n < 10; ++n) LogMessage(f.ctx, "受信途中にENQを受信：前の受信を破棄しました -- ");
    const HandOverResult error = [&] {
        LogMessage(f.ctx, "noise before the error file -- ");
        const HandOverResult w = WriteWorkFile(f.ctx, {"ERROR:受信データ異常。"});
        return MoveToHandOver(f.ctx, w.workPath, EmptyRule::Skip);
    }();
    ASSERT_TRUE(error.ok);
    const std::string beforeResult = CaptureFixture::ReadText(CaptureLogPath(f.ctx));
    EXPECT_EQ(Count(beforeResult, "noise before the error file"), 0u);
    EXPECT_EQ(Count(beforeResult, "出力完了(Write)"), 0u);
    LogMessage(f.ctx, "データ受信中 -- ");
    LogMessage(f.ctx, "受信完了 -- ");
    const HandOverResult w = WriteWorkFile(f.ctx, {"0490,1,12345,20261215,140533,XN-350,WBC,6.2"});
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(MoveToHandOver(f.ctx, w.workPath, EmptyRule::Skip).ok);
    LogMessage(f.ctx, "受信終了 -- ");
    const std::string log = CaptureFixture::ReadText(CaptureLogPath(f.ctx));
    const std::size_t start = log.find("データ受信中"), done = log.find("受信完了"), written = log.rfind("出力完了(Write)"),
                      end = log.find("受信終了");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(start, done);
    EXPECT_LT(done, written);
    EXPECT_LT(written, end);
    // The lines held before the result come with it, the latest few at most.
    EXPECT_LE(Count(log, "受信途中にENQを受信"), 3u + FloodBudget::kHeldLines);
}

// An honest busy hour at the programs' bounds: a line a record for every sample (a few hundred for
// one of them), closing lines after each result, and now and then a reception refused for a reason
// of its format (its error file and lines) never spend the bound, since the lines of a reception
// that gave a result come off the count; an analyser refusing a sample every two seconds keeps
// every error file.
TEST(FloodBudget, ABusySitesHourKeepsEveryLineAndEveryErrorFile) {
    FloodBudget b;
    int written = 0, lines = 0;
    const auto line = [&] {
        ++lines;
        if (Line(b, "h", [] {}) == FloodBudget::Take::Yes) ++written;
    };
    for (int sample = 0; sample < 3000; ++sample) {
        for (int n = 0; n < (sample == 1500 ? 400 : 40); ++n) line();
        if (sample % 50 == 0) {  // refused: no result, its lines stay counted
            for (int n = 0; n < 6; ++n) line();
            continue;
        }
        EXPECT_TRUE(b.Delivered(Hour("h")).empty());
        for (int n = 0; n < 3; ++n) line();
    }
    EXPECT_EQ(written, lines);
    int errorFiles = 0;
    for (int n = 0; n < 1800; ++n) errorFiles += b.ErrorFile(Hour("h")).take == FloodBudget::Take::Yes ? 1 : 0;
    EXPECT_EQ(errorFiles, 1800);
}

// A flood has spent the bound; a real reception of a few hundred lines that follows keeps every
// line when its result goes over, and its closing lines pass.
TEST(FloodBudget, AReceptionPastTheSpentBoundKeepsAllItsLines) {
    FloodBudget b;
    b.bounds.lines = 100;
    std::vector<int> written;
    for (int n = 0; n < 5000; ++n) Line(b, "h", [] {});
    for (int n = 0; n < 400; ++n)
        if (Line(b, "h", [&written, n] { written.push_back(n); }) == FloodBudget::Take::Yes) written.push_back(n);
    for (const auto& held : b.Delivered(Hour("h"))) held();
    ASSERT_EQ(written.size(), 400u);
    EXPECT_EQ(written.front(), 0);
    EXPECT_EQ(written.back(), 399);
    for (int n = 0; n < FloodBudget::kLinesAfterResult; ++n) EXPECT_EQ(Line(b, "h", [] {}), FloodBudget::Take::Yes);
}

// A result that cannot go over (its hand-over folder cannot be made) is said at once, also past
// the spent bound: no result would come after it to write a held line.
TEST(FloodBudget, AResultThatCannotBeKeptIsSaidPastTheBound) {
    CaptureFixture f;
    f.process.flood.bounds.lines = 1;
    fs::create_directories(f.ctx.jyusinWKPath);
    for (int n = 0; n < 5; ++n) LogMessage(f.ctx, "受信データ破棄：結果のないデータ -- ");
    ASSERT_TRUE(WriteFileAtomic(f.base() / "not a folder", "x"));
    f.ctx.jyusinDataPath = (f.base() / "not a folder" / "in").string();
    const HandOverResult w = WriteWorkFile(f.ctx, {"0490,1,12345,20261215,140533,XN-350,WBC,6.2"});
    ASSERT_TRUE(w.ok);
    EXPECT_FALSE(MoveToHandOver(f.ctx, w.workPath, EmptyRule::Skip).ok);
    EXPECT_EQ(Count(CaptureFixture::ReadText(CaptureLogPath(f.ctx)), "結果ファイル出力エラー："), 1u);
}

// Only the latest lines are held while the bound is spent, and the turn of the hour writes what
// the last one held before the new hour's first line (a reception in progress keeps them); the new
// hour counts from nothing.
TEST(FloodBudget, HoldsOnlyTheLatestLinesAndWritesThemWhenTheHourTurns) {
    FloodBudget b;
    b.bounds.lines = 1;
    std::vector<std::string> written;
    const auto line = [&](std::string text) { return [&written, text] { written.push_back(text); }; };
    EXPECT_EQ(Line(b, "h1", line("first")), FloodBudget::Take::Yes);
    EXPECT_EQ(Line(b, "h1", line("0")), FloodBudget::Take::NoFirst);
    const int flood = static_cast<int>(FloodBudget::kHeldLines) + 36;
    for (int n = 1; n < flood; ++n) EXPECT_EQ(Line(b, "h1", line(std::to_string(n))), FloodBudget::Take::No);
    for (const auto& held : b.Delivered(Hour("h1"))) held();
    ASSERT_EQ(written.size(), FloodBudget::kHeldLines);
    EXPECT_EQ(written.front(), std::to_string(flood - static_cast<int>(FloodBudget::kHeldLines)));
    EXPECT_EQ(written.back(), std::to_string(flood - 1));
    // The line written before the result was its reception's and comes off the count; the closing
    // lines pass besides.
    for (int n = 0; n < 1 + FloodBudget::kLinesAfterResult; ++n)
        EXPECT_EQ(Line(b, "h1", line("closing")), FloodBudget::Take::Yes) << n;
    EXPECT_EQ(Line(b, "h1", line("noise")), FloodBudget::Take::No);
    written.clear();
    EXPECT_EQ(Line(b, "h2", line("next hour")), FloodBudget::Take::Yes);
    EXPECT_EQ(written, std::vector<std::string>{"noise"});  // before the new hour's first line
    EXPECT_EQ(Line(b, "h2", line("held")), FloodBudget::Take::NoFirst);
    EXPECT_EQ(Line(b, "h3", line("another hour")), FloodBudget::Take::Yes);
    EXPECT_EQ(written.back(), "held");
    EXPECT_TRUE(b.Delivered(Hour("h3")).empty());
}

// The budget runs no write itself: a held line is written by the caller, outside the budget's
// lock, so a write that goes through the budget again (a log line whose write logs its own
// failure, an error file said) does not wait on the budget for ever.
TEST(FloodBudget, HeldWritesAreTheCallersToRunAndMayUseTheBudget) {
    FloodBudget b;
    b.bounds.lines = 1;
    int reentered = 0;
    std::string now = "h1";
    const FloodBudget::Write reenters = [&] {
        if (b.ErrorFile(Hour(now)).take == FloodBudget::Take::Yes) ++reentered;
    };
    EXPECT_EQ(b.Line(Hour("h1"), [] {}).take, FloodBudget::Take::Yes);
    EXPECT_EQ(b.Line(Hour("h1"), reenters).take, FloodBudget::Take::NoFirst);
    EXPECT_EQ(reentered, 0);  // held, not run
    for (const auto& held : b.Delivered(Hour("h1"))) held();
    EXPECT_EQ(reentered, 1);
    // At the turn of the hour the last hour's tail comes back with the answer of the new hour's call.
    EXPECT_EQ(b.Line(Hour("h1"), [] {}).take, FloodBudget::Take::Yes);  // passes after the result
    for (int n = 0; n < FloodBudget::kLinesAfterResult + 1; ++n) b.Line(Hour("h1"), reenters);
    now = "h2";
    FloodBudget::Answer turned = b.Raw(Hour(now), 1, true);
    EXPECT_EQ(turned.take, FloodBudget::Take::Yes);
    ASSERT_FALSE(turned.held.empty());
    EXPECT_EQ(reentered, 1);
    for (const auto& held : turned.held) held();
    EXPECT_EQ(reentered, 2);
    // Two slots keep their own counts, whatever their names hold.
    b.bounds.errorFiles = 1;
    EXPECT_EQ(b.ErrorFile({"a/b", "h2"}).take, FloodBudget::Take::Yes);
    EXPECT_EQ(b.ErrorFile({"a", "b/h2"}).take, FloodBudget::Take::Yes);
}

// One error file for each refused message, up to the hour's bound, said once.
TEST(FloodBudget, ErrorFilesStopAtTheHoursBoundSaidOnce) {
    CaptureFixture f;
    f.process.flood.bounds.errorFiles = 2;
    int taken = 0;
    for (int n = 0; n < 10; ++n) taken += TakeErrorFile(f.ctx) ? 1 : 0;
    EXPECT_EQ(taken, 2);
    // A run under another code in the same program (a test sample) counts on its own and never
    // starts the slot's hour anew.
    CaptureContext sample = f.ctx;
    sample.mcd = "9999";
    EXPECT_TRUE(TakeErrorFile(sample));
    EXPECT_FALSE(TakeErrorFile(f.ctx));
    const std::string log = CaptureFixture::ReadText(CaptureLogPath(f.ctx));
    EXPECT_EQ(Count(log, "エラーファイルがこの1時間の上限(2件)に達したため、15:00までエラーファイルを出力しません"), 1u);
    f.clock.hour = 15;
    EXPECT_TRUE(TakeErrorFile(f.ctx));
}

// Every call counts for its own slot and the hour of its moment, however many calls came before
// it on the same thread: the same hour of the next day or month starts the counts anew, as does the
// next hour, and a call for another slot in between neither shares nor restarts the first slot's.
TEST(FloodBudget, EachCallCountsForItsOwnSlotAndTheHourOfItsMoment) {
    CaptureFixture f;
    f.process.flood.bounds.errorFiles = 1;
    CaptureContext otherSlot = f.ctx;
    otherSlot.slot = "2";
    CaptureContext otherFolder = f.ctx;
    otherFolder.baseFolder = f.ctx.baseFolder + "2";
    const auto spentAfterOne = [&](CaptureContext& ctx) { return TakeErrorFile(ctx) && !TakeErrorFile(ctx); };
    EXPECT_TRUE(spentAfterOne(f.ctx));
    EXPECT_TRUE(spentAfterOne(otherSlot));
    EXPECT_TRUE(spentAfterOne(otherFolder));
    EXPECT_FALSE(TakeErrorFile(f.ctx));
    f.clock.minute = 59;
    f.clock.second = 59;
    EXPECT_FALSE(TakeErrorFile(f.ctx));  // still 14:00 to 15:00
    f.clock.day = 16;                    // the same hour, a day later
    EXPECT_TRUE(spentAfterOne(f.ctx));
    f.clock.month = 1;                   // the same day and hour of another month and year
    f.clock.year = 2027;
    EXPECT_TRUE(spentAfterOne(f.ctx));
    EXPECT_TRUE(spentAfterOne(otherSlot));  // another slot's call turns its own hour only
    EXPECT_FALSE(TakeErrorFile(f.ctx));
    f.clock.hour = 15;
    f.clock.minute = f.clock.second = 0;
    EXPECT_TRUE(spentAfterOne(f.ctx));
}

} // namespace
} // namespace qz::capture
