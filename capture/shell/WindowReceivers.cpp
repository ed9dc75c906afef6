#include "capture/shell/WindowReceivers.h"

#include "capture/parsers/spirometer/SpiroWords.h"
#include "capture/receive/AstmReceiver.h"
#include "capture/receive/FrameCheck.h"
#include "capture/receive/LastFrameKeep.h"
#include "capture/receive/SpirometerReceivers.h"

#include <array>

namespace qz::shell {
namespace {

using receive::Outcome;
using serial::WaitResult;

constexpr char kEnq = 0x05, kEot = 0x04, kEtx = 0x03, kStx = 0x02;

enum class StartRule { EnqLogged, EnqSilent, FirstRecord, FirstNonEmpty };
enum class EndRule { FirstEot, LoneEot, EotEnq0980, LastEtx };

struct Exchange {
    std::string_view routine;
    std::string_view folder;      // reception folder and block prefix; the slot is added by ProcessName
    StartRule start;
    bool slotDelimiterFirst;      // the start record ends with the slot's delimiter (else CRLF)
    std::string_view later;       // delimiter of the later records
    bool laterEveryRecord;        // set before every record (else once, after the start)
    bool answers;                 // 0670 only listens
    int laterAckPauseMs;
    EndRule end;
    bool lastAck;                 // 0980 acknowledges its end record
    int firstBlock;
    std::string_view marker;
    bool checkFrames;             // E1381 frames: checksum and frame number checked, NAK when bad
    int settleMs;                 // settle step of every record's wait (the start record's comes after 1000 ms)
    // How EOT and ENQ end a record: the next message's ENQ right behind an EOT stays for the next
    // call (1180 too: its reader takes a reception as one sample, so two messages must never make
    // one reception), or joins the EOT's record where that record continues the reception (0980,
    // whose reader keeps each order's sample apart).
    serial::Ec::Controls controls;
};

constexpr auto kEnds = serial::Ec::Controls::EndRecord;
constexpr auto kJoins = serial::Ec::Controls::EndRecordJoinEnq;
constexpr auto kEnqApart = serial::Ec::Controls::EndRecordEnqApart;
constexpr auto kData = serial::Ec::Controls::AsData;

constexpr std::array<Exchange, 6> kExchanges{{
    {"Jyusin1200", "c1200", StartRule::EnqLogged, false, "CRLF", true, true, 1, EndRule::FirstEot, false, 1,
     " ", true, 1, kEnds},
    {"Jyusin0700", "c700", StartRule::EnqSilent, true, "CRLF", false, true, 100, EndRule::FirstEot, false,
     1, " ", true, 100, kEnds},
    {"Jyusin1180", "c1180", StartRule::EnqSilent, true, "CRLF", true, true, 100, EndRule::LoneEot, false,
     1, " ", true, 100, kEnqApart},
    {"Jyusin1190", "c1190", StartRule::FirstRecord, false, "CRLF", true, true, 100, EndRule::FirstEot,
     false, 1, " ", true, 100, kEnds},
    {"Jyusin0980", "c980", StartRule::FirstNonEmpty, true, "ETX", false, true, 100, EndRule::EotEnq0980,
     true, 0, " ", true, 100, kJoins},
    {"Jyusin0670", "c670", StartRule::FirstNonEmpty, false, "CRLF", false, false, 0, EndRule::LastEtx,
     false, 0, " -ASC-", false, 100, kData},
}};

// The pause before each wait for the start record.
constexpr int kStartPauseMs = 1000;

// True when the record ends the message; `ack` tells whether it is acknowledged first.
bool Ends(EndRule rule, const std::string& rec, bool& ack)
{
    ack = true;
    switch (rule) {
    case EndRule::FirstEot: ack = false; return !rec.empty() && rec[0] == kEot;
    case EndRule::LoneEot:
        if (rec == std::string(1, kEot)) {
            ack = false;
            return true;
        }
        return false;
    case EndRule::LastEtx: return !rec.empty() && rec.back() == kEtx;
    case EndRule::EotEnq0980:
        if (!rec.empty() && rec[0] == kEot) return !(rec.size() > 1 && rec[1] == kEnq);
        if (rec.size() >= 3 && rec[2] == kEot) return !(rec.size() > 3 && rec[3] == kEnq);
        return !rec.empty() && rec.back() == kEot;
    }
    return false;
}

// One message. `again`: it was given up (its raw data kept), and the call waits for the next one.
// `restart`: the record that opens the next message, when the one before gave way to it.
Outcome RunOnce(const Exchange& x, receive::ReceiveCall& call, bool& again, std::string& restart)
{
    serial::Ec& ec = call.ec;
    const auto& ctx = call.ctx;
    // The folder is this slot's, its block files are named by the code: c980_3/c980_0.txt.
    receive::BlockStore store(ctx, std::string(x.folder), std::string(x.folder));
    // No purge here: the port was purged when it opened, and the next message may already wait.
    // Every receiver that answers sends its "ACK" as the byte 06h (reply mode 2); in mode 0 the port
    // module would send the three letters.
    ec.ReplyMode = x.answers ? 2 : 0;
    if (!x.slotDelimiterFirst) ec.Delimiter("CRLF");

    auto ack = [&](int pauseMs) -> bool {
        if (!x.answers) return true;
        if (pauseMs > 0 && ec.WaitMs(pauseMs) == WaitResult::Stopped) return false;
        return ec.ASCII("ACK") != WaitResult::Stopped;
    };
    // A frame that fails the check is answered with NAK and not kept; a repeated one is acknowledged
    // and not kept. `refused` tells the caller to read the next record; false on a stop.
    receive::RecordFrameCheck frames;
    bool repeated = false;  // the frame just read was the one before again, acknowledged again
    auto checked = [&](int pauseMs, bool& refused) -> bool {
        refused = false;
        repeated = false;
        if (!x.checkFrames) return true;
        const receive::FrameVerdict v = frames.Check(ec);
        if (receive::FrameRefused(ctx, v, call.out.records)) {
            refused = true;
            if (pauseMs > 0 && ec.WaitMs(pauseMs) == WaitResult::Stopped) return false;
            return ec.SendBytes(receive::kNak) != WaitResult::Stopped;
        }
        if (v == receive::FrameVerdict::Repeat) {
            refused = repeated = true;
            return ack(pauseMs);
        }
        return true;
    };

    // The record that opens the message.
    std::string bytes;
    for (;;) {
        if (ec.waiter().StopRequested()) return Outcome::Stopped;
        if (!restart.empty()) {
            bytes = std::move(restart);
            restart.clear();
        } else {
            const WaitResult r = receive::SettledRecord(ctx, ec, -1, bytes, {kStartPauseMs, x.settleMs}, x.controls);
            if (r != WaitResult::Ok) return receive::Ended(ec, r);
        }
        frames.Start(!bytes.empty() && bytes[0] == kEnq ? 1 : -1);
        bool refused = false;
        if (x.start != StartRule::EnqLogged && x.start != StartRule::EnqSilent && !bytes.empty()) {
            if (!checked(100, refused)) return Outcome::Stopped;
            if (refused) continue;
        }
        if ((x.start == StartRule::FirstRecord || x.start == StartRule::FirstNonEmpty) && x.checkFrames &&
            !bytes.empty() && bytes[0] != kEnq && bytes[0] != kStx) {
            // Text before the message (neither its ENQ nor a frame): the message opens on it as the
            // exchange does, and it is kept raw with its line too, for the reader passes over it.
            receive::KeepStray(ctx, bytes);
        }
        if (x.start == StartRule::FirstRecord) break;
        if (bytes.empty()) {
            if (x.start == StartRule::FirstNonEmpty) continue;
            break;  // a lone delimiter opens the exchange without a block
        }
        if (x.start == StartRule::FirstNonEmpty || bytes[0] == kEnq) break;
        if (x.start == StartRule::EnqLogged) {
            const std::string text = "受信データENQ以外 -- " + receive::DecodeRecord(bytes) + " " + ctx.Code4() +
                                     " 0000 : " + ctx.Now().LogText();
            receive::LogPair(ctx, text, "QZ_Comm " + text);
        }
        receive::KeepStray(ctx, bytes, x.start == StartRule::EnqLogged);  // before the ENQ, or between EOT and ENQ
    }
    // A message that opened with ENQ gives way to an ENQ in its middle (below).
    const bool openedWithEnq =
        x.start == StartRule::EnqLogged || x.start == StartRule::EnqSilent || (!bytes.empty() && bytes[0] == kEnq);
    call.out.acknowledged = x.checkFrames && x.answers;  // every frame answered as it comes
    store.KeepForStart({call.out.acknowledged, false, false, false});
    store.Recreate();  // a folder that cannot be made fails the blocks, and so the message at its end
    call.out.folder = store.Folder();
    int block = 0;
    if (!bytes.empty()) {
        block = x.firstBlock;
        store.Write(block, bytes);
        store.Log(block, x.marker);
        receive::KeepRecord(call.out, block, bytes);
    }
    if (x.routine == "Jyusin1200") receive::PurgeInput(ec, ctx);
    if (!ack(100)) return Outcome::Stopped;
    if (!x.laterEveryRecord) ec.Delimiter(x.later);

    // Frames of ASTM records, every one answered and the EOT not: the message is stored at the frame
    // holding its terminator record, with the coming EOT counted in, before that frame is answered.
    // (1180 goes on past an EOT with other characters behind it, so its message ends only at a lone EOT.)
    const bool keepsAtLastFrame = call.keep && x.checkFrames && x.answers && !x.lastAck && x.end == EndRule::FirstEot;
    receive::LastFrameKeep last;  // the message stored at its terminator frame
    std::int64_t lastBlockMs = ec.NowMs(), endGapMs = 0;  // when the latest block came, and after the one before
    bool missedAnswer = false;                             // a frame came again: the sender missed an answer
    bool ended = false;
    bool ackEnd = false;
    if (!bytes.empty() && x.end == EndRule::LastEtx) {
        std::string rec = receive::DecodeRecord(bytes);
        ended = Ends(x.end, rec, ackEnd);
    }
    while (!ended) {
        if (x.laterEveryRecord) ec.Delimiter(x.later);
        // An exchange that stops halfway is given up after the receive time-out, not waited on forever.
        const WaitResult r = receive::SettledRecord(ctx, ec, receive::kReceiveTimeoutMs, bytes, {0, x.settleMs}, x.controls);
        if (r == WaitResult::Idle && last.Settled()) {
            call.out.stored = receive::Stored::Kept;  // stored and answered; only its EOT went missing
            return Outcome::Complete;
        }
        if (r == WaitResult::Idle) {
            receive::KeepCut(call, &store);  // the samples it acknowledged go over
            receive::LogGaveUp(ec, ctx, call.out);
            again = true;
            return Outcome::Stopped;
        }
        if (r != WaitResult::Ok) return receive::Ended(ec, r);
        if (x.checkFrames && !bytes.empty()) bytes = receive::WithFramedLineFeeds(ec, bytes);
        // A lone ENQ in the middle of a message that opened with ENQ: the sender began anew, so the
        // message in hand never gets its end. It is kept raw, and the ENQ opens the next.
        if (openedWithEnq && !last.Settled() && bytes == std::string(1, kEnq)) {
            receive::LogLine(ctx, "受信途中にENQを受信：前の受信を破棄しました -- ");
            receive::KeepReceived(ctx, call.out);
            restart = bytes;
            again = true;
            return Outcome::Stopped;
        }
        bool refused = false;
        const receive::RecordFrameCheck framesBefore = frames;
        if (!bytes.empty() && !checked(x.laterAckPauseMs, refused)) return Outcome::Stopped;
        if (refused) {
            if (repeated && last.Settled()) last.Answered(ec.NowMs());  // the last frame's answer, again
            missedAnswer = missedAnswer || repeated;
            continue;
        }
        if (last.Settled() && !bytes.empty() && receive::OpensAstmMessage(bytes)) {
            // A further message in the same transmission: a reception of its own, kept at its own
            // terminator frame as the one before it was. The sender went on: it had the answer.
            last.Followed(ctx);
            block = receive::OpenFollowingMessage(call.out, store, x.firstBlock, openedWithEnq);
            last.Reset();
        } else if (last.Settled() && !bytes.empty()) {
            // The EOT was counted in when the message was stored. Anything else before it is kept
            // raw and left unanswered, for the sender to repeat it.
            if (!Ends(x.end, receive::DecodeRecord(bytes), ackEnd)) {
                receive::Reception after;
                receive::KeepReceived(ctx, after, bytes);
                receive::LogLine(ctx, "受信エラー：EOTの前に次のデータを受信しました -- ");
            } else {
                last.Ended(ctx, ec.NowMs());
            }
            call.out.stored = receive::Stored::Kept;
            return Outcome::Complete;
        }
        if (!bytes.empty() && keepsAtLastFrame && receive::EndsAstmMessage(bytes)) {
            receive::LastFrameKeep::Held held{block, call.out.undecoded.size(), framesBefore.Sequence(), {}, store.Failed()};
            for (const std::string& b : {bytes, std::string(1, kEot)}) {
                ++block;
                store.Write(block, b);
                store.Log(block, x.marker);
                receive::KeepRecord(call.out, block, b);
            }
            call.out.folder = store.Folder();
            call.out.blockCount = block;
            call.out.stored = last.Keep(ctx, std::move(held), call.out.records, [&] {
                receive::AcceptMessage(call, &store);
                return call.out.stored;
            }, &store, &call.out.cutLines);
            if (call.out.stored != receive::Stored::Refused) {
                if (receive::AnswerMessage(ec, true, x.laterAckPauseMs) == WaitResult::Stopped) return Outcome::Stopped;
                last.Answered(ec.NowMs());
                continue;
            }
            // Refused: the frame and the EOT are taken back; the frame sent again after the NAK tries
            // the whole message again.
            const receive::LastFrameKeep::Held& back = last.Rollback();
            block = back.blocks;
            frames.Sequence() = back.frames;
            receive::LastFrameKeep::Rollback(back, call.out, store);
            if (x.laterAckPauseMs > 0 && ec.WaitMs(x.laterAckPauseMs) == WaitResult::Stopped) return Outcome::Stopped;
            if (ec.SendBytes(receive::kNak) == WaitResult::Stopped) return Outcome::Stopped;
            continue;
        }
        if (!bytes.empty()) {
            ++block;
            store.Write(block, bytes);
            store.Log(block, x.marker);
            const std::int64_t now = ec.NowMs();
            endGapMs = now - lastBlockMs;
            lastBlockMs = now;
            const std::string rec = receive::DecodeRecord(bytes);
            receive::KeepRecord(call.out, block, bytes);
            if (Ends(x.end, rec, ackEnd)) {
                ended = true;
                break;
            }
        }
        if (!ack(x.laterAckPauseMs)) return Outcome::Stopped;
    }
    call.out.folder = store.Folder();
    call.out.blockCount = block;
    if (x.lastAck) {
        // The answer to the end record acknowledges the message: it is stored first (E1381 frames:
        // once, should it come again after an answer that went missing). Its end in time after the
        // last frame's answer, nothing sent again on the way: the exchange ended normally, and the
        // same bytes later are another measurement (or the message again after an end answer lost
        // on its way, which nothing tells apart: both are kept, and the second is said).
        const receive::Ending ending = endGapMs < receive::kSenderAnswerWaitMs && !missedAnswer
                                           ? receive::Ending::AnsweredEnd
                                           : receive::Ending::Open;
        const bool accepted =
            x.checkFrames ? receive::AcceptMessageOnce(call, &store, ending) : receive::AcceptMessage(call, &store);
        if (receive::AnswerMessage(ec, accepted, x.laterAckPauseMs) == WaitResult::Stopped) return Outcome::Stopped;
        return Outcome::Complete;
    }
    again = !receive::CompleteUnanswered(ctx, store, call.out);
    return Outcome::Complete;
}

// Receives until a message is complete, or the routine stops.
template <typename Once>
Outcome UntilComplete(receive::ReceiveCall& call, Once once)
{
    for (;;) {
        call.out = receive::Reception{};
        bool again = false;
        const Outcome o = once(again);
        if (!again) return o;
    }
}

Outcome Run(const Exchange& x, receive::ReceiveCall& call)
{
    std::string restart;
    return UntilComplete(call, [&](bool& again) { return RunOnce(x, call, again, restart); });
}

// Code 0260: three text blocks, then one binary block ("H") or two ("B").
Outcome Jyusin0260Once(receive::ReceiveCall& call, bool& again)
{
    serial::Ec& ec = call.ec;
    const auto& ctx = call.ctx;
    receive::BlockStore store(ctx, "c801", "c801");
    ec.Delimiter("ETX");
    std::string mark3;
    std::string third;
    std::string first;  // the bytes of block 1
    for (int block = 1; block <= 3; ++block) {
        std::string bytes;
        for (;;) {
            const WaitResult r =
                receive::SettledRecord(ctx, ec, block == 1 ? -1 : receive::kReceiveTimeoutMs, bytes, {0, 200});
            if (r == WaitResult::Idle) {
                receive::LogGaveUp(ec, ctx, call.out);
                again = true;
                return Outcome::Stopped;
            }
            if (r != WaitResult::Ok) return receive::Ended(ec, r);
            if (!bytes.empty()) break;
        }
        // The series has no mark of its start: a text before it would take the identification
        // block's place and push every block into the place of the next, the patient block's
        // values read as measurements under no patient and no date. The patient block names the
        // examination's date and time in fields 1 to 5; a second block that does not is no
        // patient block, so block 1 was text before the series (kept raw with a log line) and
        // this one may be the identification block.
        if (block == 2 && !receive::HoldsDateAndTime(receive::DecodeRecord(bytes), 1)) {
            receive::KeepStray(ctx, first);
            call.out = receive::Reception{};
            block = 1;
        }
        if (block == 1) {
            first = bytes;
            store.Recreate();  // failing, it fails the blocks and so the message
        }
        store.Write(block, bytes);
        store.LogRaw(" -ASC-");
        receive::KeepRecord(call.out, block, bytes);
        if (block == 3) third = receive::DecodeRecord(bytes);
        ec.Delimiter("ETX");
        if (const WaitResult r = ec.WaitMs(100); r != WaitResult::Ok) return receive::Ended(ec, r);
    }
    // The parser tells the two kinds apart from the same block by the same rule.
    mark3 = parsers::spirometer::HI801ModeOf(third);
    const bool wave = mark3 == "B";
    int queue = 40960;
    ec.InBuffer(queue);
    const int last = wave ? 5 : 4;
    for (int block = 4; block <= last; ++block) {
        if (block == 5) {
            queue = 81920;
            ec.InBuffer(queue);
            if (const WaitResult r = ec.WaitMs(100); r != WaitResult::Ok) return receive::Ended(ec, r);
        }
        const WaitResult r = receive::SettleWait(ec, receive::kReceiveTimeoutMs, 200);
        if (r == WaitResult::Idle) {
            receive::LogGaveUp(ec, ctx, call.out);
            again = true;
            return Outcome::Stopped;
        }
        if (r != WaitResult::Ok) return receive::Ended(ec, r);
        store.Write(block, ec.Binary(), true);
        store.LogRaw(" -BIN-");
    }
    if (!receive::CompleteUnanswered(ctx, store, call.out)) {
        again = true;
        return Outcome::Stopped;
    }
    call.out.folder = store.Folder();
    call.out.blockCount = last;
    call.out.dataTypeMark = mark3;  // "H" result / "B" waveform, for the parser of 0260
    return Outcome::Complete;
}

Outcome Jyusin0260(receive::ReceiveCall& call)
{
    return UntilComplete(call, [&](bool& again) { return Jyusin0260Once(call, again); });
}

} // namespace

WindowReceiver FindWindowReceiver(std::string_view routine)
{
    if (routine == "Jyusin0260") return &Jyusin0260;
    static constexpr std::array<std::pair<std::string_view, WindowReceiver>, 6> table{{
        {"Jyusin1200", [](receive::ReceiveCall& c) { return Run(kExchanges[0], c); }},
        {"Jyusin0700", [](receive::ReceiveCall& c) { return Run(kExchanges[1], c); }},
        {"Jyusin1180", [](receive::ReceiveCall& c) { return Run(kExchanges[2], c); }},
        {"Jyusin1190", [](receive::ReceiveCall& c) { return Run(kExchanges[3], c); }},
        {"Jyusin0980", [](receive::ReceiveCall& c) { return Run(kExchanges[4], c); }},
        {"Jyusin0670", [](receive::ReceiveCall& c) { return Run(kExchanges[5], c); }},
    }};
    for (const auto& [name, fn] : table)
        if (name == routine) return fn;
    return nullptr;
}

} // namespace qz::shell
