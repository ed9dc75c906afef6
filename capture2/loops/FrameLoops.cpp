#include "capture2/loops/FrameLoops.h"

#include "capture/common/CaptureContext.h"
#include "capture/common/CaptureLog.h"
#include "capture/receive/AstmReceiver.h"
#include "capture/receive/PortLink.h"
#include "capture/receive/ReceiveFrame.h"
#include "capture2/loops/ByteConversions.h"
#include "capture2/loops/LoopSupport.h"
#include "capture2/orders/OrderLookups.h"
#include "capture2/parsers/ChemistryFrames.h"
#include "base/foundation/DbConnections.h"
#include "base/foundation/Text.h"

#include <cstdio>
#include <exception>

namespace qz::capture2 {

using serial::WaitResult;

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kEot = 0x04, kEnq = 0x05, kAck = 0x06, kNak = 0x15, kSyn = 0x16,
               kEtb = 0x17;

// A frame that stops arriving this long after its last byte is given up.
constexpr std::int64_t kFrameGapMs = receive::kReceiveTimeoutMs;

// The port, the reader and how a wait or a send ended, shared by the loops of this file.
struct Wire {
    explicit Wire(LoopContext& lc) : lc(lc), ctx(lc.ctx), link(lc.port, lc.waiter, lc.writeTimeOutMs), in(link) {}
    // The loop returns only at a stop or a lost port, after it said what it held.
    ~Wire() { LeaveUnread(lc, link); }
    Wire(const Wire&) = delete;
    Wire& operator=(const Wire&) = delete;

    // Reads a unit up to a byte of `ends`. nullopt: go on with the next (a broken unit, logged).
    // `end` is set when the loop must return.
    // `firstDeadlineMs`: the first byte until then (< 0: without limit).
    bool Read(std::string& unit, std::string_view ends, std::optional<LoopEnd>& end, std::int64_t gapMs = kFrameGapMs,
              std::int64_t firstDeadlineMs = -1)
    {
        const WaitResult r = ReadUntil(link, in, unit, ends, gapMs, firstDeadlineMs);
        if (r == WaitResult::Ok)
            return true;
        if (r == WaitResult::Idle) {
            receive::LogLine(ctx, BrokeOffLine(unit));
            return false;
        }
        end = r == WaitResult::Stopped ? LoopEnd::Stopped : LoopEnd::PortLost;
        return false;
    }
    // Sends; false (with `end` set) when the loop must return. An instrument that reads nothing
    // does not end the program: the answer is given up with a log line, and the exchange goes on to
    // its own time-outs (the instrument, never answered, sends again or gives up).
    bool Send(std::string_view bytes, std::optional<LoopEnd>& end)
    {
        const WaitResult r = link.Send(bytes);
        if (r == WaitResult::Ok)
            return true;
        if (r == WaitResult::Idle) {
            receive::LogLine(ctx, kUnreadAnswerLine);
            return true;
        }
        if (r == WaitResult::PortLost)
            receive::LogLine(ctx, "送信に失敗しました -- ");
        end = r == WaitResult::Stopped ? LoopEnd::Stopped : LoopEnd::PortLost;
        return false;
    }

    LoopContext& lc;
    capture::CaptureContext& ctx;
    receive::PortLink link;
    receive::ByteReader in;
};

std::string Block4(int n)
{
    char b[16];
    std::snprintf(b, sizeof b, "%04d", n);
    return b;
}

// A frame that begins with STX and holds another one was cut: its bytes before the last STX never
// got their end. They are taken off the frame (which then begins at that STX) and returned.
std::string CutFramePart(std::string& frame)
{
    if (frame.empty() || frame[0] != kStx)
        return {};
    const std::size_t last = frame.rfind(kStx);
    if (last == 0)
        return {};
    std::string cut = frame.substr(0, last);
    frame.erase(0, last);
    return cut;
}

// Gives up the unfinished message `raw` (and a cut frame, when there is one): kept raw with a log
// line, so that nothing of it is read with the next message.
void GiveUpMessage(const capture::CaptureContext& ctx, std::vector<std::string> raw, const std::string& cut = {})
{
    if (!cut.empty()) {
        receive::LogLine(ctx, "受信データ破棄：終了データのないデータ -- ");
        raw.push_back(cut);
    }
    bool any = false;
    for (const std::string& r : raw)
        any = any || !r.empty();
    if (any)
        KeepUnparsed(ctx, raw, ctx.Now().Stamp());
}

// The reading frames of a glucose exchange: its opening and end frames, the same in every exchange,
// hold no sample.
std::vector<std::string> Readings(const std::vector<std::string>& frames)
{
    std::vector<std::string> readings;
    for (const std::string& f : frames)
        if (f.size() >= 2 && f[1] == 'D') readings.push_back(f);
    return readings;
}

const std::string kAckFrame = "\x02\x06" "0CA\x03";
const std::string kNakFrame = "\x02\x15" "0BB\x03";

} // namespace

std::string RecvFrameSum(std::string_view frame)
{
    int sum = 0;
    for (std::size_t i = 1; i + 3 < frame.size(); ++i) {
        sum += static_cast<unsigned char>(frame[i]);
        if (sum > 256)
            sum -= 256;
    }
    char out[8];
    std::snprintf(out, sizeof out, "%02X", 256 - sum);
    return out;
}

int RecvCheck0990(std::string_view f, int blockCount, int& endFlag)
{
    auto reject = [&](int code) {
        endFlag = 0;
        return code;
    };
    int result = 0;
    const char kind = f.size() >= 2 ? f[1] : '\0';
    if (kind == kSyn) {
        result = 1;
        endFlag = 0;
    }
    if (f.empty() || f[0] != kStx)
        return reject(100);
    if (f.back() != kEtx)
        return reject(110);
    if (kind != 'D' && kind != kEnq && kind != kEot && kind != kSyn)
        return reject(120);
    if (blockCount == 0) {
        if (kind != kEnq && kind != kSyn)
            return reject(121);
    } else {
        if (kind == kEot) {
            endFlag = 1;
            return 0;
        }
        if (kind != kSyn && kind != 'D')
            return reject(122);
    }
    if ((kind == 'D' || kind == kSyn) && f.size() <= 6)
        return reject(123);
    if (kind == kEnq && f.size() > 6)
        return reject(124);
    if (f.size() < 3 || f[2] < '0' || f[2] > '9')
        return reject(130);
    const std::string sum = RecvFrameSum(f);
    if (f.size() < 5 || f[f.size() - 3] != sum[0])
        return reject(133);
    if (f[f.size() - 2] != sum[sum.size() - 1])
        return reject(134);
    const std::string k4 = f.size() > 3 ? std::string(1, f[3]) : std::string();
    const std::string k56(qz::Trim(f.size() > 5 ? f.substr(4, 2) : std::string_view()));
    if (kind == 'D') {
        if (k4 != "W" && k4 != "R" && k4 != "N" && k4 != "C")
            return reject(135);
        static const char* const kKinds[] = {"BH", "BR", "BD", "QH", "QR", "QD", "SD", "SY"};
        bool known = false;
        for (const char* k : kKinds)
            known = known || k56 == k;
        if (!known)
            return reject(136);
    }
    if (kind == kSyn) {
        if (k4 != "W")
            return reject(137);
        if (k56 != "SY")
            return reject(138);
    }
    if (k4 + k56 == "RSD") {
        endFlag = 0;
        return 2;
    }
    return result;
}

LoopEnd Glucose0990Loop(LoopContext& lc)
{
    Wire w(lc);
    receive::BlockStore store(lc.ctx, "c990", "c990");
    // Every frame is answered as it comes, each reading a frame of its own: what was answered is
    // durable before its answer, and what a kill left of an exchange goes over at the next start,
    // before anything new is received.
    store.KeepForStart({true, false, true, false});
    TakeUpLeftBlocks(lc.ctx, GlutestMintEdit, store);
    int blocks = 0, endFlag = 0;
    long syns = 0;
    std::vector<std::string> raw;
    std::string stamp;
    bool refused = false;  // the last end frame was refused: the analyser may send it again
    std::optional<LoopEnd> end;
    // An exchange given up or over: the next start has nothing of it to take up.
    auto settle = [&] { receive::SettleLeft(store.Folder()); };
    // An exchange in hand goes to the loop's frame when the loop returns in it, with the frame read
    // last (`reading`).
    auto leave = [&](LoopEnd e, const std::string& reading = {}) {
        std::vector<std::string> held = blocks > 0 ? raw : std::vector<std::string>{};
        held.push_back(reading);
        settle();
        return LeaveCutShort(lc, e, std::move(held), blocks > 0 ? stamp : std::string());
    };
    for (;;) {
        std::string frame;
        // Within an exchange the next frame must come within the receive time-out.
        const std::int64_t first = blocks > 0 ? w.link.NowMs() + kFrameGapMs : -1;
        if (!w.Read(frame, std::string_view(&kEtx, 1), end, kFrameGapMs, first)) {
            if (end)
                return leave(*end, frame);
            if (blocks > 0) {
                GiveUpMessage(lc.ctx, raw, frame);
                settle();
                blocks = 0;
                refused = false;
            } else if (!frame.empty()) {
                KeepStray(lc.ctx, "", {frame});  // the time-out is logged
            }
            continue;
        }
        if (const std::string cut = CutFramePart(frame); !cut.empty()) {
            GiveUpMessage(lc.ctx, blocks > 0 ? raw : std::vector<std::string>{}, cut);
            settle();
            blocks = 0;
            refused = false;
        }
        int code = RecvCheck0990(frame, blocks, endFlag);
        if (refused && !(code == 0 && endFlag == 1)) {
            // The analyser gave up the refused exchange: this frame begins the next one.
            refused = false;
            blocks = 0;
            code = RecvCheck0990(frame, blocks, endFlag);
        }
        if (code == 0) {
            if (++blocks == 1) {
                store.Recreate();
                raw.clear();
                stamp = lc.ctx.Now().Stamp();
                LogShort(lc.ctx, "データ受信中 --  ", "データ受信中 -- ");
            }
            store.WriteNamed(Block4(blocks), frame);
            raw.push_back(frame);
            if (endFlag == 1) {
                // The end frame's answer acknowledges the exchange: the results are stored first.
                bool kept = false;
                if (store.Complete())
                    kept = RunFrameLoopParser(lc.ctx, GlutestMintEdit, store.Folder(), blocks, Pieces::Blocks, raw, stamp,
                                              true, Readings(raw));
                else
                    KeepUnparsed(lc.ctx, raw, stamp);
                endFlag = 0;
                if (kept) {
                    blocks = 0;  // the exchange is over: the next ENQ opens a new one
                    settle();
                } else {
                    // Refused: the end frame sent again tries the exchange once more.
                    refused = true;
                    --blocks;
                    raw.pop_back();
                    store.ResetFailed();
                    store.TakeBack(blocks, {});
                    if (!w.Send(kNakFrame, end))
                        return leave(*end, frame);
                    continue;
                }
            }
            if (!w.Send(kAckFrame, end))
                return leave(*end);
        } else if (code == 1) {
            blocks = 0;
            if (!w.Send(kAckFrame, end))
                return leave(*end);
            if (++syns == 1)
                LogShort(lc.ctx, "[SYN]データ受信 --   ", "[SYN]データ受信 -- ");
        } else {
            if (!w.Send(kNakFrame, end))
                return leave(*end, frame);
            // Neither a refused frame nor the data request, which this loop does not serve, is a
            // block: each is kept raw.
            if (code >= 100) {
                const std::string line = "受信チェックエラー CD=(" + std::to_string(code) + ")";
                LogShort(lc.ctx, line, line);
                KeepStray(lc.ctx, "", {frame});
            } else {
                KeepStray(lc.ctx, "受信データ破棄：対応していないデータ要求 -- ", {frame});
            }
        }
    }
}

LoopEnd Coagulation1650Loop(LoopContext& lc)
{
    Wire w(lc);
    OrderPolling orders(lc);
    const std::string_view imports[2] = {"OrderGet1650", ""};
    constexpr std::int64_t kPollMs = 10000;
    std::optional<LoopEnd> end;
    for (;;) {
        std::string frame;
        const WaitResult r = ReadUntil(w.link, w.in, frame, std::string_view(&kEtx, 1), kFrameGapMs,
                                       orders.NextPollMs(kPollMs));
        // Each frame is a message of its own: only one cut short by the end is in hand.
        if (r == WaitResult::Stopped || r == WaitResult::PortLost)
            return LeaveCutShort(lc, r == WaitResult::Stopped ? LoopEnd::Stopped : LoopEnd::PortLost, {frame});
        if (r == WaitResult::Idle) {
            if (frame.empty()) {
                orders.Poll(imports, kPollMs);
            } else {
                receive::LogLine(lc.ctx, BrokeOffLine(frame));
                KeepUnparsed(lc.ctx, {frame}, lc.ctx.Now().Stamp());
            }
            continue;
        }
        // A frame cut short by the next one: the cut part is kept raw, the next one read.
        if (const std::string cut = CutFramePart(frame); !cut.empty())
            GiveUpMessage(lc.ctx, {}, cut);
        // Bytes in front of the STX move the kind character: the frame is refused.
        const char kind = frame.size() >= 2 && frame[0] == kStx ? frame[1] : '\0';
        if (kind == 'D') {
            // The result is stored before it is acknowledged: NAK when it could not be kept.
            receive::LogLine(lc.ctx, "測定結果受信完了(Edit) -- ");
            const bool kept =
                RunFrameLoopParser(lc.ctx, CA510Edit, {}, 0, Pieces::EachAlone, {frame}, lc.ctx.Now().Stamp(), true);
            if (!w.Send(std::string(1, kept ? kAck : kNak), end))
                return *end;
        } else if (kind == 'R') {
            if (!w.Send(std::string(1, kAck), end))
                return *end;
            const std::string query = receive::DecodeRecord(frame.substr(0, frame.size() - 1));  // without ETX
            const std::string rack = qz::PadLeft(qz::Mid(query, 21, 4), 4, " ");
            const std::string pos = qz::PadLeft(qz::Mid(query, 25, 2), 2, " ");
            const std::string sample = qz::PadLeft(qz::Mid(query, 27, 15), 15, " ");
            const std::optional<OrderAnswer> order = LookUpOrder(lc, "1650", qz::Trim(sample));
            if (!order)
                continue;  // logged; the analyser gets no order rather than "no tests"
            const std::string stamp = lc.ctx.Now().Stamp();  // YYYYMMDDHHMMSS
            const std::string list = order->list.empty() ? std::string(45, ' ') : order->list;
            const std::string text = "S2210101U" + stamp.substr(2, 6) + stamp.substr(8, 4) + rack + pos + sample +
                                     "C" + std::string(11, ' ') + list;
            if (!w.Send(std::string(1, kStx) + TableBytes(text, CharTable::Frame) + std::string(1, kEtx), end))
                return *end;
            receive::LogLine(lc.ctx, "問合情報受信完了(Edit) -- ");
        } else {
            if (!w.Send(std::string(1, kNak), end))
                return LeaveCutShort(lc, *end, {frame});
            KeepStray(lc.ctx, "受信データ破棄：形式不明のデータ -- ", {frame});
        }
    }
}

LoopEnd Chemistry2140Loop(LoopContext& lc, const LoopRow& row)
{
    Wire w(lc);
    capture::CaptureContext& ctx = lc.ctx;
    const int code = std::stoi(std::string(row.code));
    const std::string anyReply = "\x02>\x03", errorReply = "\x02?\x03";
    std::vector<std::string> batch;  // grows with the batch
    // Each data frame is answered as it comes, and each is a sample of its own: what was answered
    // is durable before its answer, and what a kill left of a batch goes over at the next start,
    // before anything new is received.
    const std::string storeName = "c" + std::string(row.code);
    receive::BlockStore store(ctx, storeName, storeName);
    store.KeepForStart({true, false, true, false});
    TakeUpLeftBlocks(ctx, row.parse, store, Pieces::EachAlone);
    // A batch stored, given up or handed to the loop's frame: the next start has nothing of it.
    auto settle = [&] { receive::SettleLeft(store.Folder()); };
    long anyCount = 0;
    std::optional<LoopEnd> end;
    auto detail = [&](const std::string& text) { LogDetail(ctx, text); };
    // A batch whose closing frame does not come within the receive time-out of its last data frame
    // is given up (kept raw), so that it never joins the next batch; the analyser's polling frames
    // in between do not hold it open.
    std::int64_t batchDeadline = -1;
    auto giveUpBatch = [&](const std::string& cut) {
        receive::LogLine(ctx, "受信タイムアウト：終了データが来ないため受信を破棄しました -- ");
        GiveUpMessage(ctx, batch, cut);
        settle();
        batch.clear();
        batchDeadline = -1;
    };
    // The batch in hand goes to the loop's frame when the loop returns in it, with a frame read
    // last that it does not hold (`reading`).
    auto leave = [&](LoopEnd e, const std::string& reading = {}) {
        std::vector<std::string> held = batch;
        held.push_back(reading);
        settle();
        return LeaveCutShort(lc, e, std::move(held));
    };
    for (;;) {
        std::string frame;
        // A frame ends at its ETX; text without STX ends where the line goes quiet.
        const WaitResult r =
            ReadUntil(w.link, w.in, frame, std::string_view(&kEtx, 1), 1000, batch.empty() ? -1 : batchDeadline);
        if (r == WaitResult::Stopped || r == WaitResult::PortLost)
            return leave(r == WaitResult::Stopped ? LoopEnd::Stopped : LoopEnd::PortLost, frame);
        if (!batch.empty() && w.link.NowMs() >= batchDeadline) {
            giveUpBatch({});
            if (frame.empty())
                continue;
        }
        if (frame.empty())
            continue;
        if (r == WaitResult::Idle && frame[0] == kStx) {
            receive::LogLine(ctx, BrokeOffLine(frame));
            KeepUnparsed(ctx, {frame}, ctx.Now().Stamp());
            continue;
        }
        if (const std::string cut = CutFramePart(frame); !cut.empty())
            GiveUpMessage(ctx, {}, cut);
        const std::string text = receive::DecodeRecord(frame);
        const char fn = frame.size() >= 2 ? frame[1] : '\0';
        const int check = frame[0] != kStx ? 10 : (fn == '>' || frame.size() == 1) ? 1 : fn == ';' ? 2 : 0;
        detail("詳細ログ(001) -- " + ctx.Now().LogText() + ":" + text + ":" + std::to_string(check));
        if (check == 1) {
            if (!w.Send(anyReply, end))
                return leave(*end);
            if (anyCount++ == 0)
                LogShort(ctx, "ANY受信 ", "ANY受信 ");
        } else if (check == 10) {
            if (!w.Send(row.refuses ? errorReply : anyReply, end))
                return leave(*end, frame);
            LogShort(ctx, "受信チェックエラー CD=(10) ", "受信チェックエラー CD=(10) ");
            KeepStray(ctx, "", {frame});
        } else if (check == 2 && !row.answersOrders) {
            if (!w.Send(anyReply, end))
                return leave(*end, frame);
            LogShort(ctx, "オーダデータ受信(SPE) (未対応)--  ", "オーダデータ受信(SPE) (未対応)-- ");
            KeepStray(ctx, "", {frame});
        } else if (check == 2) {
            LogShort(ctx, "オーダデータ受信(SPE) --  ", "オーダデータ受信(SPE) -- ");
            // The request is kept raw as it came, and once more by the order answer that reads it.
            capture::DataSaveFileTxt(ctx, text, code, ctx.Now().Stamp(), 1);
            std::optional<OrderSend2140> a;
            if (lc.orderDb) {
                try {
                    a = Hitachi7180OrderSend(ctx, lc.orderDb(), text);
                } catch (const std::exception& e) {
                    receive::LogLine(ctx, std::string(qz::kDbOpenFailed) + "(" + e.what() + ") -- ");
                }
            } else {
                receive::LogLine(ctx, std::string(qz::kDbOpenFailed) + " -- ");
            }
            if (!a || a->result != 0) {
                if (!w.Send(errorReply, end))
                    return leave(*end);
                if (a) {
                    const std::string line = "オーダデータ送信エラー CD=(" + std::to_string(a->result) + ") ";
                    LogShort(ctx, line, line);
                }
            } else {
                capture::DataSaveFileTxt(ctx, a->text, code, ctx.Now().Stamp(), 1);
                const std::string bytes = std::string(1, kStx) + TextTableFrame(a->text) + kEtx;
                if (!w.Send(bytes, end))
                    return leave(*end);
                LogShort(ctx, "オーダデータ送信(SPE) --  ", "オーダデータ送信(SPE) -- ");
            }
            // The order exchange closes no batch: the next data frame starts or continues one.
        } else {
            if (batch.empty())
                store.Recreate();
            batch.push_back(frame);
            store.WriteNamed(Block4(static_cast<int>(batch.size())), frame);
            batchDeadline = w.link.NowMs() + kFrameGapMs;
            const std::string n = std::to_string(batch.size());
            if (row.saysEachFrame)
                capture::DataSaveFileTxt(ctx, text, code, ctx.Now().Stamp(), 1);
            detail("詳細ログ(002) -- " + ctx.Now().LogText() + ":" + text);
            if (!row.saysEachFrame && batch.size() == 1)
                LogShort(ctx, "データ受信中 --  ", "データ受信中 -- ");
            if (row.saysEachFrame)
                LogShort(ctx, "データ受信 --  " + n + " ", "データ受信 -- " + n + " ");
            if (fn == ':') {
                // The reply to the frame that closes a batch acknowledges the batch: it is stored
                // first. An analyser that refuses (2140) gets the error reply for a batch that could
                // not be kept, and the batch closes again with the frame sent once more; one whose
                // exchange has no refusal (2990) keeps its raw data.
                std::vector<std::string> raw(batch);
                const bool kept = RunFrameLoopParser(ctx, row.parse, {},
                                                static_cast<int>(batch.size()), Pieces::EachAlone, raw, ctx.Now().Stamp(), row.refuses);
                if (!kept && row.refuses) {
                    batch.pop_back();
                    // The refused frame is none of what the analyser was told is kept: it sends it
                    // again, so a start after a kill takes up only the frames before it.
                    store.WriteNamed(Block4(static_cast<int>(batch.size()) + 1), {});
                    if (!w.Send(errorReply, end))
                        return leave(*end, frame);
                    continue;
                }
                batch.clear();
                batchDeadline = -1;
                settle();
            }
            if (!w.Send(anyReply, end))
                return leave(*end);
        }
    }
}

LoopEnd Urine0855Loop(LoopContext& lc)
{
    Wire w(lc);
    std::vector<std::string> blocks;
    std::optional<LoopEnd> end;
    const std::string ends = {kEtb, kEtx};
    for (;;) {
        std::string block;
        // Within a message the next block must come within the receive time-out.
        const std::int64_t first = blocks.empty() ? -1 : w.link.NowMs() + kFrameGapMs;
        if (!w.Read(block, ends, end, kFrameGapMs, first)) {
            if (end) {
                blocks.push_back(block);
                return LeaveCutShort(lc, *end, std::move(blocks));
            }
            GiveUpMessage(lc.ctx, blocks, block);
            blocks.clear();
            continue;
        }
        if (const std::string cut = CutFramePart(block); !cut.empty()) {
            GiveUpMessage(lc.ctx, blocks, cut);
            blocks.clear();
        }
        const std::size_t stx = block.find(kStx);
        if (stx == std::string::npos) {
            KeepStray(lc.ctx, "受信データ破棄：STXのないデータ -- ", {block});
            continue;
        }
        if (stx > 0) {
            KeepStray(lc.ctx, "受信データ破棄：STXの前のデータ -- ", {block.substr(0, stx)});
            block.erase(0, stx);
        }
        blocks.push_back(block);
        if (block.back() == kEtx) {
            RunFrameLoopParser(lc.ctx, PU4010HostEdit, {}, static_cast<int>(blocks.size()) - 1, Pieces::OneSample, blocks,
                          lc.ctx.Now().Stamp(), false);
            blocks.clear();
        }
    }
}

LoopEnd Tonometer2620Loop(LoopContext& lc)
{
    Wire w(lc);
    receive::BlockStore store(lc.ctx, "c2620", "c2620");
    // A report is one sample; the line layout may hold several, each under its "TOMEY" line.
    const Pieces pieces = lc.ctx.settings.ft01Format == "1" ? Pieces::HeadedLines : Pieces::OneSample;
    // Each record is answered as it comes: what was answered is durable before its answer, and what
    // a kill left of a message (its report answered, its closing record not come) goes over at the
    // next start, before anything new is received.
    store.KeepForStart({true, false, true, false});
    TakeUpLeftBlocks(lc.ctx, FT01Edit, store, pieces);
    std::vector<std::string> records;  // the message so far: empty between messages
    std::string stamp;
    std::string record;  // a text of no known form yet: the next lines are added to it
    // Every line counts for the block file numbers, taken or not, across the messages of a run;
    // the block folder is made anew once, at the run's first line.
    int lineCount = 0;
    std::optional<LoopEnd> end;
    // A message that never got its closing record is kept raw and logged, and nothing of it goes
    // on into the next one.
    auto giveUp = [&] {
        if (records.empty())
            return;
        KeepUnparsed(lc.ctx, records, stamp);
        records.clear();
        receive::SettleLeft(store.Folder());
    };
    // The message in hand goes to the loop's frame when the loop returns in it, with the text of
    // no known form and the line read last (`reading`).
    auto leave = [&](LoopEnd e, const std::string& reading = {}) {
        std::vector<std::string> held = records;
        held.push_back(record + reading);
        receive::SettleLeft(store.Folder());
        return LeaveCutShort(lc, e, std::move(held), records.empty() ? std::string() : stamp);
    };
    for (;;) {
        std::string line;
        // Within a message the next record must come within the receive time-out; between
        // messages the line may stay quiet as long as it likes.
        const bool open = !records.empty() || !record.empty();
        if (!w.Read(line, "\r", end, kFrameGapMs, open ? w.link.NowMs() + kFrameGapMs : -1)) {
            if (end)
                return leave(*end, line);
            // The text of no known form and the line cut off are no part of any message.
            if (!record.empty() || !line.empty())
                KeepStray(lc.ctx, "", {record + line});
            record.clear();
            giveUp();
            continue;
        }
        if (++lineCount == 1)
            store.Recreate();
        const char lineBeforeCr = line.size() >= 2 ? line[line.size() - 2] : '\0';
        if (line[0] == kEnq || lineBeforeCr == kEot) {
            // An opening or closing record is never part of the text before it.
            if (!record.empty()) {
                KeepStray(lc.ctx, "受信データ破棄：形式不明のデータ -- ", {record});
                record.clear();
            }
            if (line[0] == kEnq && !records.empty()) {
                receive::LogLine(lc.ctx, "受信途中にENQを受信：前の受信を破棄しました -- ");
                giveUp();
            }
        }
        record += line;
        const char beforeCr = record.size() >= 2 ? record[record.size() - 2] : '\0';
        const bool opens = record[0] == kEnq, data = beforeCr == kEtx, closes = beforeCr == kEot;
        if (!opens && !data && !closes) {
            // The next lines are added to it; lines that never reach an end are given up at the
            // longest unit, so that they never grow without bound.
            if (record.size() >= kMaxLoopUnit) {
                KeepStray(lc.ctx, "受信データ破棄：形式不明のデータ -- ", {record});
                record.clear();
            }
            continue;
        }
        if (records.empty()) {
            stamp = lc.ctx.Now().Stamp();
            store.KeepNextFrom(lineCount);  // the blocks before it are the messages' before it
        }
        records.push_back(record);
        store.WriteNamed(Block4(lineCount), record);
        record.clear();
        if (!closes) {
            if (!w.Send("\x06\r", end))
                return leave(*end);
            LogShort(lc.ctx, "データ受信中 --  ", "データ受信中 -- ");
            continue;
        }
        // The closing line's answer acknowledges the message: the results are stored first, and a
        // message that could not be kept gets NAK (its raw data kept).
        receive::LogLine(lc.ctx, "受信完了(Edit) -- ");
        const bool kept = RunFrameLoopParser(lc.ctx, FT01Edit, store.Folder(), static_cast<int>(records.size()), pieces,
                                        records, stamp, true, records);
        records.clear();
        receive::SettleLeft(store.Folder());  // kept, or kept raw and refused: nothing for the next start
        if (!w.Send(kept ? "\x06\r" : "\x15\r", end))
            return leave(*end);
    }
}

LoopEnd Tympanometer1671Loop(LoopContext& lc)
{
    Wire w(lc);
    receive::BlockStore store(lc.ctx, "c1671", "c1671");
    receive::BlockStore records(lc.ctx, "c1671_Rep", "c1671");
    constexpr std::int64_t kQuietMs = 5000;
    for (;;) {
        // A message is every read until the line has been quiet for five seconds; each read is a
        // block of its own, written and logged as it comes.
        // A stop after the first read ends the message as the quiet time would: the instrument
        // has sent it, and a restart would not get it again. A lost port leaves it cut short.
        std::vector<std::string> reads;
        bool stopped = false;
        for (;;) {
            unsigned char b = 0;
            const WaitResult r = w.link.Next(b, reads.empty() ? -1 : w.link.NowMs() + kQuietMs);
            if (r == WaitResult::Stopped && reads.empty())
                return LoopEnd::Stopped;
            if (r == WaitResult::PortLost)
                return LeaveCutShort(lc, LoopEnd::PortLost, std::move(reads));
            if (r == WaitResult::Idle || r == WaitResult::Stopped) {
                stopped = r == WaitResult::Stopped;
                break;
            }
            std::string read(1, static_cast<char>(b));
            while (w.link.Buffered() > 0 && w.link.Next(b, 0) == WaitResult::Ok)
                read.push_back(static_cast<char>(b));
            if (reads.empty())
                store.Recreate();
            reads.push_back(read);
            const std::string line = "受信データ出力(Write) -- " + lc.ctx.Code4() + " -ASC-0000 : " + lc.ctx.Now().LogText();
            receive::LogPair(lc.ctx, line, line);
            store.WriteNamed(Block4(static_cast<int>(reads.size())), read);
            // 100 ms after each read: what comes meanwhile is the next read's.
            if (const WaitResult p = w.link.Pause(100); p == WaitResult::PortLost) {
                return LeaveCutShort(lc, LoopEnd::PortLost, std::move(reads));
            } else if (p == WaitResult::Stopped) {
                stopped = true;
                break;
            }
        }
        // Records end at ETX; line ends between them carry nothing.
        std::vector<std::string> done(1);
        for (const std::string& read : reads)
            for (char c : read) {
                if (c == '\r' || c == '\n')
                    continue;
                done.back().push_back(c);
                if (c == kEtx)
                    done.emplace_back();
            }
        // A last record that never got its ETX is not taken: it is kept raw, and the records
        // before it are read without it.
        if (!done.back().empty())
            KeepStray(lc.ctx, "受信データ破棄：ETXのない最後のデータ -- ", {done.back()});
        done.pop_back();
        if (!done.empty()) {
            records.Recreate();
            for (std::size_t i = 0; i < done.size(); ++i)
                records.WriteNamed(Block4(static_cast<int>(i + 1)), done[i]);
            RunFrameLoopParser(lc.ctx, RSM1HostEdit, records.Folder(), static_cast<int>(done.size()), Pieces::OneSample,
                          done, lc.ctx.Now().Stamp(), false);
        }
        if (stopped)
            return LoopEnd::Stopped;
    }
}

} // namespace qz::capture2
