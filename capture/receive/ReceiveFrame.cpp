#include "capture/receive/ReceiveFrame.h"

#include "capture/receive/LastFrameKeep.h"
#include "capture/receive/LeftReception.h"

#include "capture/common/FramedText.h"
#include "capture/common/KeepStep.h"
#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ProcessNames.h"
#include "capture/common/SafeName.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/SyncTogether.h"
#include "base/foundation/TextCodec.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace qz::receive {

using serial::WaitResult;

std::string CodeWithoutLeadingZero(std::string_view code4)
{
    if (code4.size() == 4 && code4[0] == '0')
        return std::string(code4.substr(1));
    return std::string(code4);
}

void LogLine(const capture::CaptureContext& ctx, std::string_view message)
{
    capture::LogMessage(ctx, message);
}

void LogPair(const capture::CaptureContext& ctx, const std::string& pane, const std::string& log)
{
    if (ctx.process && ctx.process->pane)
        ctx.process->pane(pane);
    capture::CaptureLogWrite(ctx, "0", log);
}

BlockStore::BlockStore(const capture::CaptureContext& ctx, std::string folderName, std::string prefix)
    : ctx_(ctx),
      folder_(std::filesystem::path(ctx.baseFolder) /
              (folderName.empty() ? folderName : capture::ProcessName(ctx, capture::Kept::BlockFolder, folderName))),
      prefix_(std::move(prefix))
{
}

bool BlockStore::Recreate()
{
    failed_ = false;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    // A folder that could not be emptied would mix an older message's blocks into this one.
    const bool cleared = !std::filesystem::exists(folder_, ec);
    std::filesystem::create_directories(folder_, ec);
    if (!cleared || !std::filesystem::is_directory(folder_, ec)) {
        failed_ = true;
        LogLine(ctx_, "受信フォルダを作成できませんでした(" + folder_.filename().string() + ") -- ");
        return false;
    }
    markDue_ = keepForStart_;
    partHeld_ = false;
    return true;
}

bool BlockStore::Write(int n, std::string_view bytes, bool binary)
{
    return WriteNamed(std::to_string(n), bytes, binary);
}

bool BlockStore::Complete()
{
    if (failed_)
        LogLine(ctx_, "受信データを保存できなかったため受信を破棄しました -- ");
    return !failed_;
}

void KeepReceived(const capture::CaptureContext& ctx, const std::vector<std::string>& received)
{
    std::string raw;
    bool any = false;
    for (const auto& r : received) {
        if (!raw.empty() || any)
            raw += "\r\n";
        raw += r;
        any = any || !r.empty();
    }
    if (any)
        capture::KeepRawText(ctx, raw, std::atoi(ctx.Code4().c_str()), ctx.Now().Stamp(), 1);
}

void KeepReceived(const capture::CaptureContext& ctx, Reception& received, std::string_view piece)
{
    received.keptRaw = true;
    KeepReceived(ctx, received.records);
    int n = 1;
    for (const capture::UndecodedRecord& bad : received.undecoded)
        capture::KeepRawBytes(ctx, bad.bytes, std::atoi(ctx.Code4().c_str()), ctx.Now().Stamp(), ++n);
    if (!piece.empty())
        capture::KeepRawBytes(ctx, piece, std::atoi(ctx.Code4().c_str()), ctx.Now().Stamp(), ++n);
    SettleLeft(received.folder);  // kept raw: nothing of it is left for the next start
}

bool CarriesText(std::string_view bytes)
{
    return bytes.find_first_not_of(std::string_view("\x00\x04\x05\x06\x15\r\n", 7)) != std::string_view::npos;
}

void KeepStray(const capture::CaptureContext& ctx, std::string_view bytes, bool logged)
{
    // Control bytes alone (a late EOT, line ends, a pad) carry no text: nothing to keep.
    if (!CarriesText(bytes))
        return;
    capture::KeepUntaken(ctx, bytes, logged ? "" : "受信エラー：電文外の受信データを保存しました -- ");
}

void PurgeInput(serial::Ec& ec, const capture::CaptureContext& ctx)
{
    KeepStray(ctx, ec.InBufferClear());
}

namespace {

// What a reception cut short holds that was neither stored nor kept yet: kept raw with a log line.
void KeepCutShort(ReceiveCall& call)
{
    Reception& out = call.out;
    if (out.stored != Stored::Later || out.keptRaw)
        return;
    // The complete samples of frames that were each acknowledged go over; the rest is kept raw.
    KeepCut(call, nullptr);
    // An ENQ alone (the line opened, nothing sent yet) carries no text: nothing to keep.
    bool holds = !out.undecoded.empty() || CarriesText(out.unfinished);
    for (const std::string& r : out.records)
        holds = holds || CarriesText(r);
    if (holds) {
        KeepReceived(call.ctx, out, out.unfinished);
        LogLine(call.ctx, "受信中断：途中までの受信データを保存しました -- ");
    }
}

} // namespace

Outcome RunReception(ReceiveCall& call, const std::function<Outcome(ReceiveCall&)>& routine)
{
    Outcome o = Outcome::Complete;
    try {
        o = routine(call);
    } catch (const serial::PortFatal&) {
        // A port that went away ends the program: what the instrument sent so far (records it may
        // have had answered) is kept before the end.
        KeepCutShort(call);
        SettleLeft(call.out.folder);
        throw;
    }
    if (o == Outcome::Stopped) {
        // A stop that came while bytes of the instrument were still queued (read ahead, or waiting
        // on the device): they go with what the reception holds, or on their own after a message
        // that is stored already.
        std::string unread = call.ec.TakeUnread();
        if (call.out.stored == Stored::Later && !call.out.keptRaw)
            call.out.unfinished += unread;
        else
            KeepStray(call.ctx, unread);
    }
    if (o != Outcome::Complete) {
        KeepCutShort(call);
        SettleLeft(call.out.folder);  // what it held is kept: the next start has nothing to take up
    } else if (call.out.acknowledged && call.out.framesAreSamples && !call.out.keptRaw &&
               (call.out.resendMarked ? call.out.stored == Stored::Later : call.out.stored != Stored::Refused)) {
        // Blocks answered one by one and ended normally, by an exchange that marks no resend (or
        // whose keep step did not run, the loop storing them): the same blocks a cut handed over
        // may be sent again or measured again, and both are kept.
        capture::SettleKeptBoth(call.ctx, FrameSamples(call.out.records, call.out.resendMarked).identities, {});
    }
    return o;
}

void LogGaveUp(serial::Ec& ec, const capture::CaptureContext& ctx, const std::vector<std::string>& received)
{
    KeepReceived(ctx, received);
    LogLine(ctx, "受信タイムアウト：終了データが来ないため受信を破棄しました -- ");
    PurgeInput(ec, ctx);
}

void LogGaveUp(serial::Ec& ec, const capture::CaptureContext& ctx, Reception& received)
{
    KeepReceived(ctx, received);
    LogLine(ctx, "受信タイムアウト：終了データが来ないため受信を破棄しました -- ");
    PurgeInput(ec, ctx);
}

void RefuseReception(const capture::CaptureContext& ctx, const std::vector<std::string>& received)
{
    KeepReceived(ctx, received);
    LogLine(ctx, "受信エラー：結果を保存できないため受信を拒否しました -- ");
}

void RefuseReception(const capture::CaptureContext& ctx, Reception& received)
{
    KeepReceived(ctx, received);
    LogLine(ctx, "受信エラー：結果を保存できないため受信を拒否しました -- ");
}

void KeepUnstored(const capture::CaptureContext& ctx, const std::vector<std::string>& received)
{
    KeepReceived(ctx, received);
    LogLine(ctx, "受信エラー：結果を保存できないため受信データを保存しました -- ");
}

bool AcceptMessage(ReceiveCall& call, BlockStore* store)
{
    if (store && !store->Complete()) {
        RefuseReception(call.ctx, call.out);
        call.out.stored = Stored::Refused;
        return false;
    }
    if (call.keep)
        call.out.stored = call.keep(call.out);
    return call.out.stored != Stored::Refused;
}

namespace {

// What ASCII("ACK") sends in the port's reply mode, and its negative form (NAK alone, also where
// ACK goes with a NUL); empty for none.
std::string_view AckBytes(int replyMode)
{
    switch (replyMode) {
    case 1: return std::string_view("\x06\x00", 2);
    case 2: return "\x06";
    case 5: return std::string_view("\x02\x00\x06\x00\x03", 5);
    default: return {};
    }
}
std::string_view NakBytes(int replyMode) { return replyMode == 1 || replyMode == 2 ? "\x15" : std::string_view(); }

} // namespace

serial::WaitResult SendRefusal(serial::Ec& ec)
{
    if (ec.ReplyMode == 0)
        return ec.ASCII("NAK");
    const std::string_view nak = NakBytes(ec.ReplyMode);
    if (nak.empty())
        return serial::WaitResult::Ok;
    const serial::WaitResult r = ec.WaitMs(100);
    return r == serial::WaitResult::Ok ? ec.SendBytes(nak) : r;
}

serial::WaitResult AnswerMessage(serial::Ec& ec, bool accepted, int pauseMs)
{
    const serial::WaitResult paused = pauseMs > 0 ? ec.WaitMs(pauseMs) : serial::WaitResult::Ok;
    if (paused == serial::WaitResult::PortLost)
        return paused;
    if (paused == serial::WaitResult::Ok) {
        const serial::WaitResult r = accepted ? ec.ASCII("ACK") : SendRefusal(ec);
        if (r != serial::WaitResult::Stopped)
            return r;
    }
    // Stopped: the answer goes at once.
    const std::string_view answer = accepted ? AckBytes(ec.ReplyMode) : NakBytes(ec.ReplyMode);
    return answer.empty() ? serial::WaitResult::Stopped : ec.SendBytes(answer);
}

bool CompleteUnanswered(const capture::CaptureContext& ctx, BlockStore& store, Reception& out)
{
    if (store.Complete())
        return true;
    KeepReceived(ctx, out);
    return false;
}

void KeepEachAnsweredBlock(BlockStore& store) { store.KeepForStart({true, false, true, false}); }

void EachBlockAnswered(Reception& out)
{
    out.acknowledged = true;
    out.framesAreSamples = true;
}

bool BlockStore::MarkOpen()
{
    if (!markDue_) return true;
    if (!qz::WriteFileAtomic(folder_ / kOpenMark, OpenMarkText(ctx_, prefix_, left_))) {
        failed_ = true;
        LogLine(ctx_, "受信データを保存できませんでした(" + std::string(kOpenMark) + ") -- ");
        return false;
    }
    markDue_ = false;
    return true;
}

bool BlockStore::KeepUnfinished(std::string_view bytes)
{
    if (!keepForStart_ || !left_.acknowledged) return true;
    const std::filesystem::path path = folder_ / kUnfinishedPart;
    if (!CarriesText(bytes)) {
        if (!partHeld_) return true;
        std::error_code ec;
        std::filesystem::remove(path, ec);  // the record is whole in its block now
        partHeld_ = false;
        return true;
    }
    if (!MarkOpen()) return false;
    if (!qz::WriteFileAtomic(path, bytes, nullptr, qz::FileSync::Durable)) {
        failed_ = true;
        LogLine(ctx_, "受信データを保存できませんでした(" + std::string(kUnfinishedPart) + ") -- ");
        return false;
    }
    partHeld_ = true;
    return true;
}

bool BlockStore::TakeBack(int kept, std::string_view pending)
{
    bool removed = false, ok = true;
    std::error_code ec;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder_, ec)) {
        const std::string name = e.path().filename().string();
        if (BlockFileNumber(name, prefix_) <= kept) continue;
        std::error_code rec;
        if (std::filesystem::remove(e.path(), rec)) {
            removed = true;
        } else if (rec) {
            ok = false;
            LogLine(ctx_, "受信データを削除できませんでした(" + name + ") -- ");
        }
    }
    // Answered as it comes, the reception is read by the next start: the names go before the NAK.
    if (removed && keepForStart_ && left_.acknowledged) {
        qz::SyncTogether together;
        together.Folder(folder_);
        std::string why;
        if (!together.Sync(&why)) {
            ok = false;
            LogLine(ctx_, "受信データを削除できませんでした(" + why + ") -- ");
        }
    }
    return KeepUnfinished(pending) && ok;
}

bool BlockStore::WriteNamed(std::string_view name, std::string_view bytes, bool binary)
{
    // The mark goes before the first block that carries text: a block answered is then always in
    // a folder the next start reads.
    if (CarriesText(bytes) && !MarkOpen()) return false;
    const std::string safe = name.empty() ? std::string() : capture::SafeNamePart(name);
    const auto path = capture::BlockFilePath(folder_, prefix_, safe, binary ? "dat" : "txt");
    std::string content(bytes);
    if (!binary)
        content += "\r\n";
    // A block that is answered as it comes is durable before its answer, for the next start to
    // take up after a kill (KeepForStart); others are read by the parser right after the
    // reception, and a kill leaves them in the page cache for the next start's raw copy.
    if (!qz::WriteFileAtomic(path, content, nullptr,
                             keepForStart_ && left_.acknowledged && !markDue_ ? qz::FileSync::Durable
                                                                 : qz::FileSync::ReaderSafeOnly)) {
        failed_ = true;
        LogLine(ctx_, "受信データを保存できませんでした(" + path.filename().string() + ") -- ");
        return false;
    }
    return true;
}

void BlockStore::Log(int n, std::string_view marker, std::string_view lead)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04d", n);
    LogRaw(std::string(marker) + number + " : ", lead);
}

void BlockStore::LogRaw(std::string_view afterCode, std::string_view lead)
{
    const std::string text = std::string(lead) + ctx_.Code4() + std::string(afterCode) + ctx_.Now().LogText();
    LogPair(ctx_, text, "QZ_Comm " + text);
}

WaitResult SettleWait(serial::Ec& ec, std::int64_t waitMs, int quietMs)
{
    const WaitResult r = ec.WaitBytes(waitMs);
    return r == WaitResult::Ok ? ec.WaitQuiet(quietMs) : r;
}

Outcome PortLost(serial::Ec& ec)
{
    ec.COMnClose(ec.COMn());
    return Outcome::PortLost;
}

std::string DecodeRecord(std::string_view bytes)
{
    return capture::ExchangeText(bytes);
}

Outcome Ended(serial::Ec& ec, WaitResult r)
{
    return r == WaitResult::PortLost ? PortLost(ec) : Outcome::Stopped;
}

WaitResult SettleQueue(serial::Ec& ec, int stepMs)
{
    int before = ec.InBuffer();
    for (;;) {
        const WaitResult r = ec.WaitMs(1 + stepMs);
        if (r != WaitResult::Ok)
            return r;
        // A port lost meanwhile counts nothing; the read that follows meets it.
        const int now = ec.InBuffer();
        if (now == before)
            return WaitResult::Ok;
        before = now;
    }
}

WaitResult SettledRecord(const capture::CaptureContext& ctx, serial::Ec& ec, std::int64_t waitMs, std::string& bytes,
                         RecordWait wait, serial::Ec::Controls controls)
{
    bytes.clear();
    serial::Ec::Line line;
    for (;;) {
        WaitResult r = wait.pauseMs > 0 ? ec.WaitMs(wait.pauseMs) : WaitResult::Ok;
        if (r != WaitResult::Ok)
            return r;
        r = ec.WaitBytes(waitMs);
        if (r == WaitResult::Ok)
            r = SettleQueue(ec, wait.settleMs);
        if (r != WaitResult::Ok)
            return r;
        line = ec.ReadLine(true, controls);
        if (waitMs >= 0 || !CutByTimeOut(line))
            break;
        // A wait without limit has no message in hand: the cut text stood before or between
        // messages, and the wait goes on for a record.
        KeepStray(ctx, line.bytes);
    }
    if (KeptCut(ctx, line))
        return WaitResult::Idle;
    bytes = std::move(line.bytes);
    if (line.end == WaitResult::Stopped || line.end == WaitResult::PortLost)
        return line.end;
    return WaitResult::Ok;
}

bool CutByTimeOut(const serial::Ec::Line& line)
{
    // Bytes that hold an end mark of their own (a frame's ETX or ETB, its trailer, a closing EOT)
    // or control bytes alone are whole as they are: no delimiter follows them.
    return line.end == WaitResult::Idle && !line.bytes.empty() &&
           line.bytes.find_first_of("\x03\x04\x17") == std::string::npos && CarriesText(line.bytes);
}

bool KeptCut(const capture::CaptureContext& ctx, const serial::Ec::Line& line)
{
    if (!CutByTimeOut(line))
        return false;
    capture::KeepUntaken(ctx, line.bytes, "受信タイムアウト：終了コードのないデータを保存しました -- ");
    return true;
}

bool StopEndsQuietTime(serial::Ec& ec, WaitResult r, const QuietTimer& quiet, std::string_view partial)
{
    return r == WaitResult::Stopped && quiet.Armed() && partial.empty() && ec.InBuffer() == 0;
}

WaitResult FirstRecord(const capture::CaptureContext& ctx, serial::Ec& ec, std::string& bytes, RecordWait wait,
                       std::string_view everyPass, serial::Ec::Controls controls)
{
    for (;;) {
        if (!everyPass.empty())
            ec.Delimiter(everyPass);
        const WaitResult r = SettledRecord(ctx, ec, -1, bytes, wait, controls);
        if (r != WaitResult::Ok)
            return r;
        if (!bytes.empty())
            return WaitResult::Ok;
    }
}

std::string WithInnerLineEnds(const serial::Ec& ec, std::string_view kept)
{
    const std::string& raw = ec.LastLineBytes();
    std::string out;
    std::size_t k = 0;
    for (char b : raw) {
        if (k < kept.size() && b == kept[k]) {
            out.push_back(b);
            ++k;
        } else if ((b == '\r' || b == '\n') && k > 0 && k < kept.size()) {
            out.push_back(b);
        }
    }
    // Bytes the read added of its own (a pad byte) follow as they are.
    out.append(kept.substr(k));
    return out;
}

std::string WithFramedLineFeeds(const serial::Ec& ec, std::string_view kept)
{
    const std::string raw = capture::WithoutLineFeedsInFrames(ec.LastLineBytes());
    std::string out;
    std::size_t k = 0;
    bool inFrame = false;
    for (char b : raw) {
        if (b == '\x02')
            inFrame = true;
        else if (b == '\x03' || b == '\x17')
            inFrame = false;
        if (k < kept.size() && b == kept[k]) {
            out.push_back(b);
            ++k;
        } else if (b == '\n' && inFrame && k > 0 && k < kept.size()) {
            out.push_back(b);
        }
    }
    out.append(kept.substr(k));
    return out;
}

void KeepRecord(Reception& out, int n, std::string_view bytes)
{
    if (n < 0)
        return;
    if (out.records.size() <= static_cast<std::size_t>(n))
        out.records.resize(static_cast<std::size_t>(n) + 1);
    std::string& entry = out.records[static_cast<std::size_t>(n)];
    CheckedText text = DecodeCp932(bytes);
    switch (out.gate.Next(bytes, text.ok())) {
    case capture::RecordGate::Fate::Read:
        entry = std::move(text.text);
        return;
    case capture::RecordGate::Fate::Refused:
        out.undecoded.push_back({std::string(bytes), "文字コード不正: " + text.error});
        break;
    case capture::RecordGate::Fate::Taken:
        // It hangs on a refused record: kept raw with it, never read.
        if (out.undecoded.empty())
            out.undecoded.push_back({std::string(), "文字コード不正"});
        out.undecoded.back().bytes += bytes;
        break;
    }
    entry.clear();
}

void SaveRecord(BlockStore& store, Reception& out, int n, std::string_view bytes, std::string_view marker)
{
    store.Write(n, bytes);
    KeepRecord(out, n, bytes);
    store.Log(n, marker);
}

std::u32string Chars(std::string_view s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string FormatDigits(std::string_view text, std::size_t width)
{
    if (text.empty())
        return {};
    for (char c : text)
        if (c < '0' || c > '9')
            return std::string(text);
    std::string digits(text);
    while (digits.size() > 1 && digits.front() == '0' && digits.size() > width)
        digits.erase(0, 1);
    return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

WaitResult MessageRecord(const capture::CaptureContext& ctx, serial::Ec& ec, const QuietTimer& quiet,
                         std::string& bytes, RecordWait wait)
{
    if (quiet.Armed())
        return SettledRecord(ctx, ec, quiet.WaitMs(ec), bytes, wait);
    bytes.clear();
    WaitResult r = wait.pauseMs > 0 ? ec.WaitMs(wait.pauseMs) : WaitResult::Ok;
    if (r == WaitResult::Ok)
        r = ec.WaitBytes(-1);
    if (r != WaitResult::Ok)
        return r;
    // The bytes are there: the record is read as one within a bounded wait, which a cut ends.
    return SettledRecord(ctx, ec, kReceiveTimeoutMs, bytes, RecordWait{0, wait.settleMs});
}

} // namespace qz::receive
