/*
 * Carries what the loops receive from single bytes to parsed results, and puts aside raw what
 * could not be parsed. ReadUntil gathers one unit, RunLoopParser turns the pieces of a finished
 * message into parser input, and its bool tells the loop whether the message may be acknowledged;
 * RunFrameLoopParser adds the check for repeated content on top. TakeUpLeftBlocks feeds the same
 * parser call from block files on disk. A message that breaks off travels through `cutShort` of
 * the LoopContext instead: LeaveCutShort sets it, LeaveUnread adds to it and KeepCutShort empties
 * it, in that order. Order look-ups and the order import both open their database through
 * `orderDb` of that context.
 */
#include "capture2/loops/LoopSupport.h"

#include "capture/common/BlockFile.h"
#include "capture/common/CheckedRecord.h"
#include "capture/parsers/HeaderLineTable.h"

#include "capture/common/CaptureContext.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"
#include "capture/common/ProcessNames.h"
#include "capture/common/ResultFile.h"
#include "capture/receive/AstmReceiver.h"
#include "capture/receive/PortLink.h"
#include "capture/receive/LastFrameKeep.h"
#include "capture/receive/LeftReception.h"
#include "capture/receive/ReceiveFrame.h"
#include "capture/parsers/registry/ParserTable.h"
#include "capture2/orders/OrderImport.h"
#include "capture2/orders/OrderLookups.h"
#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/DbConnections.h"
#include "base/foundation/Text.h"

#include <exception>
#include <optional>
#include <utility>

namespace qz::capture2 {

namespace fs = std::filesystem;

void LogShort(const capture::CaptureContext& ctx, std::string_view pane, std::string_view file)
{
    // The tail is built once, so the pane and the log show the same time even when the second
    // changes between the two writes.
    const std::string tail = ctx.Code4() + ":" + ctx.Now().LogText();
    capture::LogPaneAndFile(ctx, std::string(pane) + tail, std::string(file) + tail);
}

void LogDetail(const capture::CaptureContext& ctx, std::string_view text)
{
    if (ctx.settings.logMeisai == "1")
        capture::CaptureLogWrite(ctx, "1", text);
}

void TraceWrite(const capture::CaptureContext& ctx, std::string_view stamp, std::string_view text)
{
    if (ctx.settings.log != "1")
        return;
    const fs::path folder = fs::path(ctx.baseFolder) / "Trace" / ctx.Now().Ym();
    // The error code is not looked at: it keeps create_directories from throwing, and a folder
    // that could not be made shows up as the failed append below, which is logged without stopping
    // the loop.
    std::error_code ec;
    fs::create_directories(folder, ec);
    // One file per message (per run for 1730), named as a raw copy is: two slots of one code that
    // trace in the same second never write into one file.
    const fs::path path =
        folder / capture::ProcessName(ctx, capture::Kept::RawCopy, ctx.Code4() + "-" + std::string(stamp) + ".txt");
    if (!qz::AppendToFile(path, std::string(text) + "\r\n"))
        receive::LogLine(ctx, "トレースを書けませんでした(" + path.filename().string() + ") -- ");
}

namespace {

// The pieces kept raw through the bounded keeper (garbage on the line gives one copy a second and a
// few lines a minute), `why` and the line naming the copy said where the keeper says its lines.
bool KeepSaying(const capture::CaptureContext& ctx, std::string_view why, const std::vector<std::string>& raw,
                std::string_view stamp)
{
    std::string bytes;
    for (const std::string& b : raw)
        bytes += b + "\r\n";
    // The keeper calls back with the path of the copy, and an empty path means that the save
    // failed. `why` goes out first, so that the reason stands before the line naming the copy.
    const fs::path kept = capture::KeepUntaken(ctx, bytes, stamp, [&](const fs::path& copy) {
        if (!why.empty())
            receive::LogLine(ctx, why);
        receive::LogLine(ctx, "受信データを保存しました(" + (copy.empty() ? std::string("失敗") : copy.filename().string()) +
                                  ") -- ");
    });
    return !kept.empty();
}

} // namespace

bool KeepUnparsed(const capture::CaptureContext& ctx, const std::vector<std::string>& raw, std::string_view stamp)
{
    return KeepSaying(ctx, "", raw, stamp);
}

bool KeepStray(const capture::CaptureContext& ctx, std::string_view why, const std::vector<std::string>& raw)
{
    return KeepSaying(ctx, why, raw, ctx.Now().Stamp());
}

LoopEnd LeaveCutShort(LoopContext& lc, LoopEnd end, std::vector<std::string> pieces, std::string_view stamp)
{
    lc.cutShort.pieces = std::move(pieces);
    lc.cutShort.stamp = std::string(stamp);
    return end;
}

// Call this after LeaveCutShort, which assigns `pieces` as a whole and would drop an unread rest
// added earlier.
void LeaveUnread(LoopContext& lc, receive::PortLink& link)
{
    std::string unread = link.TakeUnread();
    if (!unread.empty())
        lc.cutShort.pieces.push_back(std::move(unread));
}

void KeepCutShort(LoopContext& lc)
{
    // Moves the pieces out and leaves an empty CutShort behind, so a second call finds nothing and
    // keeps nothing twice.
    CutShort held = std::exchange(lc.cutShort, CutShort{});
    bool text = false;
    // The length 10 is given because the set starts with a NUL, at which a view made from the bare
    // literal would end; the set would then be empty and a lone ENQ would count as text. One piece
    // with another byte is enough to keep them all: ENQ beside "ABC" is saved, ENQ and EOT alone
    // are not.
    for (const std::string& piece : held.pieces)
        text = text || piece.find_first_not_of(std::string_view("\x00\x02\x03\x04\x05\x06\x15\x17\r\n", 10)) != std::string::npos;
    if (!text)
        return;
    std::erase_if(held.pieces, [](const std::string& piece) { return piece.empty(); });
    receive::LogLine(lc.ctx, "受信中断：途中までの受信データを保存しました -- ");
    KeepUnparsed(lc.ctx, held.pieces, held.stamp.empty() ? lc.ctx.Now().Stamp() : held.stamp);
}

// Decodes the pieces by `pieces`, runs the parser and then decides from its report what has to be
// kept raw. Once a parser has run, only `notKept` makes the result false: a failed parse or a
// message without results is kept raw and still returns true, so it is not asked for again.
bool RunLoopParser(capture::CaptureContext& ctx, parsers::ParserRoutine parser, const fs::path& folder, int blockCount,
                   Pieces pieces, const std::vector<std::string>& raw, std::string_view stamp, bool refused)
{
    if (!parser) {
        receive::LogLine(ctx, "解析処理がないため結果を作成できません -- ");
        return KeepUnparsed(ctx, raw, stamp);
    }
    parsers::ParseInput in;
    if (pieces == Pieces::HeadedLines) {
        // The gate is set before the first piece is added, and the pieces go in as they arrived,
        // because a header line that does not decode takes the lines behind it along.
        in.gate = capture::RecordGate(parsers::HeaderLinesOf(ctx.Code4()));
        for (const std::string& piece : raw)
            parsers::AddCheckedRecord(in, piece);
    } else {
        // A piece that does not decode still gets an entry, an empty one, so record n stays piece
        // n: of three pieces with a bad second one the parser sees text, empty, text.
        for (const std::string& piece : raw) {
            const std::optional<std::string> text = capture::CheckedRecordText(piece, in.undecoded);
            in.records.push_back(text ? *text : std::string());
        }
    }
    if (pieces == Pieces::OneSample && !in.undecoded.empty()) {
        // Nothing of the sample is read: its pieces go aside together, with why the first failed.
        std::string all;
        for (const std::string& piece : raw)
            all += piece + "\r\n";
        // The right side is built before the assignment, so the first reason is read while the old
        // list still exists. With the records cleared and the block count 0, the parser has no
        // part of the sample left to make a result from.
        in.undecoded = {{all, in.undecoded.front().reason}};
        in.records.clear();
        blockCount = 0;
    }
    in.readsBlocks = pieces == Pieces::Blocks;
    in.blockCount = blockCount;
    in.folder = folder;
    const parsers::ParseReport report = parsers::RunParser(parser, ctx, in);
    ctx.curKanjyaId = report.kanjyaId;
    ctx.curEntryKey = report.entryKey;
    if (report.failed)
        KeepUnparsed(ctx, raw, stamp);
    // What the parser refused with an error line, or a message from which nothing came, is kept
    // raw when the parser kept nothing of it, so that no parser can leave it out and none is kept
    // twice.
    const bool nothing =
        report.handedOver.empty() && report.resultLines == 0 && !report.errorLine && !report.query.asked;
    // A failed parse was kept just above, and `rawKept` means the parser saved the bytes itself;
    // leaving out either test would give a second copy.
    if (!report.failed && !report.notKept && !report.rawKept && (nothing || report.errorLine)) {
        if (nothing)
            receive::LogLine(ctx, "受信データ破棄：結果のないデータ -- ");
        KeepUnparsed(ctx, raw, stamp);
    }
    // Withdrawing is right only when the sender repeats the message. Without a refusal the work
    // file may be the one copy of the result, so it stays.
    if (report.notKept && refused) {
        for (const fs::path& work : report.leftInWork)
            capture::WithdrawWorkFile(work);
        receive::LogLine(ctx, "受信エラー：結果を保存できないため受信を拒否しました -- ");
    } else if (report.notKept) {
        receive::LogLine(ctx, "受信エラー：結果を保存できないため受信データを保存しました -- ");
    }
    return !report.notKept;
}

// Both the opener and the look-up may throw, and either ends here as nullopt. Any status other
// than Failed goes back to the caller as an answer, to be judged there.
std::optional<OrderAnswer> LookUpOrder(LoopContext& lc, std::string_view code, std::string_view key)
{
    if (!lc.orderDb) {
        receive::LogLine(lc.ctx, std::string(qz::kDbOpenFailed) + " -- ");
        return std::nullopt;
    }
    try {
        OrderAnswer a = OrderLookUp(lc.ctx, lc.orderDb(), code, key);
        if (a.status == OrderStatus::Failed)
            return std::nullopt;  // OrderLookUp logged it
        return a;
    } catch (const std::exception& e) {
        receive::LogLine(lc.ctx, std::string(qz::kDbOpenFailed) + "(" + e.what() + ") -- ");
        return std::nullopt;
    }
}

serial::WaitResult ReadUntil(receive::PortLink& link, receive::ByteReader& in, std::string& out, std::string_view ends,
                             std::int64_t gapMs, std::int64_t firstDeadlineMs)
{
    out.clear();
    for (;;) {
        unsigned char b = 0;
        // `firstDeadlineMs` is a point on the waiter's clock, while the gap starts anew with each
        // byte: with a gap of 500, a byte at 1000 allows the next until 1500, and one at 1400
        // until 1900. A steady stream is therefore bounded by the size limit and not by time.
        const serial::WaitResult r = in.Next(b, out.empty() ? firstDeadlineMs : link.NowMs() + gapMs);
        if (r != serial::WaitResult::Ok)
            return r;
        out.push_back(static_cast<char>(b));
        // The end is tested before the length, so a unit whose end mark is exactly byte
        // kMaxLoopUnit is still complete.
        if (ends.find(static_cast<char>(b)) != std::string_view::npos)
            return serial::WaitResult::Ok;
        if (out.size() >= kMaxLoopUnit)
            return serial::WaitResult::Idle;
    }
}

std::string_view BrokeOffLine(const std::string& unit)
{
    // Idle alone does not tell the two cases apart, so the length decides; pass the unit before
    // the next ReadUntil clears it.
    return unit.size() >= kMaxLoopUnit ? "受信データ破棄：終了データのないデータ -- "
                                        : "受信タイムアウト：終了データが来ないため受信を破棄しました -- ";
}

OrderPolling::OrderPolling(LoopContext& lc) : lc_(lc) {}
// Defined here, where OrderImport is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
OrderPolling::~OrderPolling() = default;

bool OrderPolling::On() const
{
    return lc_.ctx.settings.orderPT == "4" && lc_.orderDb;
}

std::int64_t OrderPolling::NextPollMs(std::int64_t everyMs)
{
    if (!On() || everyMs <= 0)
        return -1;
    // The first call only starts the clock: asked at 12000 with an interval of 5000 it gives
    // 17000. Later calls return the same deadline until Poll moves it, so asking often does not
    // push the look back.
    if (next_ < 0)
        next_ = lc_.waiter.NowMs() + everyMs;
    return next_;
}

void OrderPolling::Poll(const std::string_view (&imports)[2], std::int64_t everyMs)
{
    if (!On() || everyMs <= 0 || lc_.waiter.NowMs() < NextPollMs(everyMs))
        return;
    // Moved before the imports run, so one that fails waits a full interval, and missed looks are
    // not made up in a row.
    next_ = lc_.waiter.NowMs() + everyMs;
    for (int i = 0; i < 2; ++i) {
        const OrderImportMember* member = imports[i].empty() ? nullptr : OrderImportOf(imports[i]);
        const std::string folder(qz::Trim(i == 0 ? lc_.orderPath : lc_.orderPath2));
        if (!member || folder.empty() || OrderFileFind(1, folder) != 1)
            continue;
        // Made at the first file found and then kept for later polls, so a slot without order
        // files never builds it.
        if (!import_)
            import_ = std::make_unique<OrderImport>(lc_.ctx, lc_.orderDb);
        try {
            // The poll runs between two exchanges of the analyser: an order database another
            // program holds is not waited for (each wait would hold the line for the lock's whole
            // bound); the files stay and the next poll tries again.
            std::optional<sql::NoLockWait> quick;
            try {
                quick.emplace(lc_.orderDb());
            } catch (const std::exception&) {
                // Not open: the import says why and leaves its files.
            }
            // `quick` is still in scope, so the import runs without lock waits. An exception is
            // caught inside the loop over the folders, so trouble with the first does not keep the
            // second from its turn.
            import_->Run(*member, folder);
        } catch (const std::exception& e) {
            receive::LogLine(lc_.ctx, std::string(qz::kDbOpenFailed) + "(" + e.what() + ") -- ");
        }
    }
}

void TakeUpLeftBlocks(capture::CaptureContext& ctx, parsers::ParserRoutine parser, const receive::BlockStore& store,
                      Pieces pieces)
{
    receive::TakeUpLeftReceptions(ctx, [&](const receive::Reception& cut) {
        // Block n of the folder is entry n of the cut (the first block 1); the EOT behind them is the
        // cut's own.
        std::vector<std::string> raw;
        // The first and last entries are no blocks: a cut of 5 entries has blocks 1 to 3. Written
        // as n + 1 < size, the test also holds for an empty cut, where size - 1 would wrap round.
        for (std::size_t n = 1; n + 1 < cut.records.size(); ++n) {
            if (pieces != Pieces::Blocks) {
                if (receive::CarriesText(cut.records[n])) raw.push_back(cut.records[n]);
                continue;
            }
            const fs::path file =
                capture::BlockFilePath(cut.folder, store.Prefix(), receive::FormatDigits(std::to_string(n), 4), "txt");
            std::string bytes;
            if (cut.records[n].empty()) {
                // The block of a left-out sample is overwritten with a bare line end rather than
                // deleted, so the parser meets no gap in the numbers.
                qz::WriteFileAtomic(file, "\r\n");
            } else if (qz::ReadFileBytes(file, bytes) && bytes.size() >= 2) {
                // Takes off the two bytes of the line end, so that `raw` holds the block's own
                // bytes.
                bytes.resize(bytes.size() - 2);
            }
            raw.push_back(std::move(bytes));
        }
        // The added 1 counts the EOT: three blocks give a block count of 4. Nobody resends this
        // data on a refusal, so `refused` is false and a result file left in the work folder waits
        // there.
        return RunLoopParser(ctx, parser, cut.folder, static_cast<int>(raw.size()) + 1, pieces, raw, ctx.Now().Stamp(),
                             false)
                   ? receive::Stored::Kept
                   : receive::Stored::Refused;
    });
}

bool RunFrameLoopParser(capture::CaptureContext& ctx, parsers::ParserRoutine parser, const fs::path& folder,
                        int blockCount, Pieces pieces, const std::vector<std::string>& raw, std::string_view stamp,
                        bool refused, const std::vector<std::string>& samples)
{
    // A message that was not kept leaves before anything is remembered, so sending it again is not
    // taken for a repeat.
    if (!RunLoopParser(ctx, parser, folder, blockCount, pieces, raw, stamp, refused)) return false;
    std::string content;
    // The CR after each piece keeps the borders in the identity: "AB","C" and "A","BC" would
    // otherwise both read "ABC".
    for (const std::string& piece : raw) content.append(piece).push_back('\r');
    const std::string message = capture::MessageIdentity({}, content);
    // The take-up knows its samples block by block (as a cut hands them over), not by the message.
    if (capture::SettleKeptBoth(ctx, receive::FrameSamples(samples, false).identities, ctx.curKanjyaId))
        capture::RememberKept(ctx, {message}, ctx.curKanjyaId);  // said once
    else
        capture::NoteKeptBoth(ctx, message, ctx.curKanjyaId);
    return true;
}

} // namespace qz::capture2
