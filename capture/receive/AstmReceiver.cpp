#include "capture/receive/AstmReceiver.h"

#include "capture/receive/BlockReceiver.h"
#include "capture/receive/LastFrameKeep.h"
#include "capture/common/FramedText.h"
#include "capture/serial/Delimiter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qz::receive {

using serial::WaitResult;

namespace {

constexpr unsigned char kStx = 0x02, kEtx = 0x03, kEot = 0x04, kEnq = 0x05, kEtb = 0x17;

} // namespace

bool EndsAstmMessage(std::string_view frame, std::string_view terminator)
{
    if (!terminator.empty()) return frame.find(terminator) != std::string_view::npos;
    const std::string_view text = frame.substr(std::min<std::size_t>(2, frame.size()));
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, 2) == "L|") return true;
        const std::size_t cr = text.find('\r', at);
        if (cr == std::string_view::npos) break;
        at = cr + 1;
    }
    return false;
}

bool OpensAstmMessage(std::string_view frame)
{
    const std::string_view text = frame.substr(std::min<std::size_t>(2, frame.size()));
    return text.size() >= 2 && text[0] == 'H' && !std::isalnum(static_cast<unsigned char>(text[1]));
}

WaitResult ReadAstmUnit(ByteReader& in, AstmUnit& unit, std::int64_t deadlineMs, std::size_t maxLine)
{
    unit = AstmUnit{};
    unsigned char b = 0;
    for (;;) {
        const WaitResult r = in.Next(b, deadlineMs);
        if (r != WaitResult::Ok)
            return r;
        if (b == kEnq || b == kEot) {
            if (!unit.bytes.empty()) {  // a line of other bytes ends here
                in.Unget();
                unit.beforeUnit = true;
                return WaitResult::Ok;
            }
            unit.kind = b == kEnq ? AstmUnit::Kind::Enq : AstmUnit::Kind::Eot;
            unit.bytes.assign(1, static_cast<char>(b));
            return WaitResult::Ok;
        }
        if (b == kStx) {
            if (!unit.bytes.empty()) {
                in.Unget();
                unit.beforeUnit = true;
                return WaitResult::Ok;
            }
            break;
        }
        if (b == '\r' || b == '\n' || b == 0) {
            if (!unit.bytes.empty())
                return WaitResult::Ok;
            continue;
        }
        unit.bytes.push_back(static_cast<char>(b));
        if (unit.bytes.size() >= maxLine)
            return WaitResult::Ok;
    }

    // A frame: STX, frame number, text, ETX or ETB, two checksum characters.
    unit.kind = AstmUnit::Kind::Frame;
    unit.bytes.assign(1, static_cast<char>(kStx));
    int afterEnd = -1;  // checksum characters still to come
    while (afterEnd != 0) {
        const WaitResult r = in.Next(b, deadlineMs);
        if (r != WaitResult::Ok)
            return r;
        if (b == kStx) {  // the frame broke off; a new one starts
            unit.brokenOff += unit.bytes;
            unit.bytes.assign(1, static_cast<char>(kStx));
            afterEnd = -1;
            continue;
        }
        if (b == kEnq || b == kEot) {  // the sender gave up on this frame: nothing to answer
            in.Unget();
            unit.kind = AstmUnit::Kind::Other;
            unit.beforeUnit = true;
            return WaitResult::Ok;
        }
        unit.bytes.push_back(static_cast<char>(b));
        if (afterEnd > 0)
            --afterEnd;
        else if (b == kEtx || b == kEtb)
            afterEnd = 2;
        if (unit.brokenOff.size() + unit.bytes.size() > kMaxAstmFrame)
            return WaitResult::Ok;  // never ends: answered as a bad frame
    }
    const FrameFields fields = CheckFrame(unit.bytes);
    unit.frameNumber = fields.number;
    unit.continued = fields.continued;
    unit.valid = fields.valid;
    return WaitResult::Ok;
}

namespace {

class AstmSession {
public:
    AstmSession(ReceiveCall& call, const AstmOptions& o)
        : call_(call), ec_(call.ec), o_(o), in_(call.ec),
          store_(call.ctx, "C" + call.ctx.Code4(), "C" + call.ctx.Code4())
    {
    }

    Outcome Run();

private:
    // The record a block holds: what the record read would return for a whole frame.
    std::string RecordForm(std::string bytes) const
    {
        if (o_.delimiter == "ETX") {
            // The record read at ETX drops it and the record's line ends: every CR, and the LF of a
            // line end. An LF inside the record's text is none: it stays where it stood, for the
            // reader to see ("000" LF "456" is no patient's ID; dropped, it would be patient 456).
            bytes = capture::WithoutLineFeedsInFrames(bytes);
            const auto etx = bytes.find(static_cast<char>(kEtx));
            if (etx != std::string::npos)
                bytes.resize(etx);
            std::erase(bytes, '\r');
        }
        if (o_.padNul)
            bytes.push_back('\0');
        return bytes;
    }
    void Store(const std::string& bytes)
    {
        const std::string record = RecordForm(bytes);
        store_.Write(n_, record);
        store_.Log(n_, " -ASC-");
        KeepRecord(call_.out, n_, record);
    }
    // Opens a reception on its start unit; the caller then acknowledges it.
    void Open(const AstmUnit& start)
    {
        n_ = 0;
        call_.out = Reception{};
        call_.out.folder = store_.Folder();
        call_.out.acknowledged = true;  // every frame is answered as it comes
        store_.KeepForStart({true, false, false, false});
        store_.Recreate();
        Store(start.bytes);
        seq_.Start(start.kind == AstmUnit::Kind::Frame && start.valid ? (start.frameNumber + 1) % 8 : 1);
        pending_.clear();
        settled_ = Stored::Later;
    }
    // Where the results are stored before the last answer: at the frame holding the terminator
    // record when every frame is acknowledged and the EOT gets no answer; at the EOT when it gets
    // one (end mode "2").
    bool KeepsAtLastFrame() const { return call_.keep && o_.endAckMode != "2"; }
    bool KeepsAtEot() const { return call_.keep && o_.endAckMode == "2"; }
    // The reception stored now; Refused (its raw data kept) when its blocks or results could not be.
    Stored KeepNow()
    {
        call_.out.blockCount = n_;
        if (!store_.Complete()) {
            RefuseReception(call_.ctx, call_.out);
            return Stored::Refused;
        }
        return call_.keep(call_.out);
    }
    // The frame just stored ends the message. The EOT that follows is taken as come, so that the
    // blocks are those of the whole transmission, and the results are stored (once) before the
    // frame is answered. Refused: the frame and the EOT are taken back (LastFrameKeep).
    Stored KeepAtLastFrame(const FrameSequence& before, const std::string& pendingBefore)
    {
        LastFrameKeep::Held held{n_ - 1, undecodedBeforeFrame_, before, pendingBefore, store_.Failed()};
        ++n_;
        Store(std::string(1, static_cast<char>(kEot)));
        const Stored stored =
            last_.Keep(call_.ctx, std::move(held), call_.out.records, [this] { return KeepNow(); }, &store_,
                       &call_.out.cutLines);
        if (stored == Stored::Refused) {
            const LastFrameKeep::Held& back = last_.Rollback();
            n_ = back.blocks;
            seq_ = back.frames;
            pending_ = back.pending;
            LastFrameKeep::Rollback(back, call_.out, store_);
        }
        return stored;
    }

    // A message given up before its end keeps what arrived of it as raw data (a refused one has
    // kept it already); at its time-out its complete samples, each acknowledged, go over first
    // (`samplesOver`). At a new ENQ they do not: the instrument begins its message again, and
    // each of its samples goes over with the message it sends now, read as a whole.
    void KeepGivenUp(bool samplesOver)
    {
        if (settled_ == Stored::Refused) {
            call_.out.keptRaw = true;
            return;
        }
        call_.out.unfinished = pending_;
        if (samplesOver)
            KeepCut(call_, &store_);
        KeepReceived(call_.ctx, call_.out, pending_);
    }
    // Takes the line-end bytes queued now, up to the first other byte.
    void SkipLineEnds()
    {
        unsigned char b = 0;
        while (ec_.InBuffer() > 0 && in_.Next(b, ec_.NowMs()) == WaitResult::Ok) {
            if (b != '\r' && b != '\n' && b != 0) {
                in_.Unget();
                return;
            }
        }
    }
    // Ends the call on a message stored at its last frame.
    Outcome Settled()
    {
        call_.out.stored = settled_;
        return Outcome::Complete;
    }
    WaitResult Ack(int pauseMs)
    {
        const WaitResult r = ec_.WaitMs(pauseMs);
        return r == WaitResult::Ok ? ec_.ASCII("ACK") : r;
    }
    WaitResult Nak(int pauseMs)
    {
        const WaitResult r = ec_.WaitMs(pauseMs);
        return r == WaitResult::Ok ? ec_.SendBytes(kNak) : r;
    }

    ReceiveCall& call_;
    serial::Ec& ec_;
    const AstmOptions& o_;
    ByteReader in_;
    BlockStore store_;
    int n_ = 0;
    FrameSequence seq_;
    std::string pending_;  // frames continued with ETB: STX, frame number and texts so far
    Stored settled_ = Stored::Later;  // the message was stored (or refused) at its last frame
    std::size_t undecodedBeforeFrame_ = 0;  // undecoded records before the frame last stored
    LastFrameKeep last_;
    std::int64_t lastFrameMs_ = 0;  // when the latest frame was answered (the port's clock)
};

Outcome AstmSession::Run()
{
    // No purge here: the port was purged when it opened, and the next message's ENQ may already wait
    // behind the last EOT.
    ec_.ReplyMode = o_.replyMode;
    ec_.Delimiter(o_.delimiter);
    ec_.KeepDelimiter = o_.padNul ? "1" : "0";
    AstmUnit unit;
    bool haveStart = false;  // an ENQ in the middle of a message is the next start
    for (;;) {
        if (!haveStart) {
            // The start record: after a pause of 1000 ms (before every try) and settle steps of 100 ms.
            WaitResult r = ec_.WaitMs(1000);
            if (r == WaitResult::Ok)
                r = ec_.WaitBytes(-1);
            if (r == WaitResult::Ok)
                r = SettleQueue(ec_, 100);
            if (r == WaitResult::Ok)
                r = ReadAstmUnit(in_, unit, -1);
            if (r == WaitResult::Stopped)
                return Outcome::Stopped;
            if (r == WaitResult::PortLost)
                return PortLost(ec_);
            const bool starts = unit.kind == AstmUnit::Kind::Enq ||
                                (o_.startMode == "1" && unit.kind != AstmUnit::Kind::Eot);
            if (!starts) {
                KeepStray(call_.ctx, unit.bytes);  // text before the ENQ or between EOT and ENQ
                continue;
            }
        }
        haveStart = false;
        Open(unit);
        PurgeInput(ec_, call_.ctx);
        if (Ack(500) == WaitResult::Stopped)
            return Outcome::Stopped;
        ec_.Delimiter(o_.delimiter);

        for (;;) {
            // Each later record once it has settled in steps of 100 ms; the line end the sender put
            // behind the last frame is no part of it.
            SkipLineEnds();
            WaitResult r = ec_.WaitBytes(kReceiveTimeoutMs);
            if (r == WaitResult::Ok)
                r = SettleQueue(ec_, 100);
            if (r == WaitResult::Ok)
                r = ReadAstmUnit(in_, unit, ec_.NowMs() + kReceiveTimeoutMs);
            if (r == WaitResult::Stopped)
                return Outcome::Stopped;
            if (r == WaitResult::PortLost)
                return PortLost(ec_);
            if (r == WaitResult::Idle) {
                if (settled_ == Stored::Kept)
                    return Settled();  // stored and acknowledged; only its EOT went missing
                KeepGivenUp(true);
                LogLine(call_.ctx, "受信タイムアウト：EOTが来ないため受信を破棄しました -- ");
                PurgeInput(ec_, call_.ctx);  // the exchange broke: what is left of it is no message
                break;
            }
            if (unit.kind == AstmUnit::Kind::Other) {
                KeepStray(call_.ctx, unit.bytes);  // stray bytes between frames, or a frame broken off
                continue;
            }
            if (unit.kind == AstmUnit::Kind::Enq) {
                if (settled_ == Stored::Kept) {
                    in_.Unget();  // the next transmission, after an EOT that went missing
                    return Settled();
                }
                KeepGivenUp(false);
                LogLine(call_.ctx, "受信途中にENQを受信：前の受信を破棄しました -- ");
                haveStart = true;
                break;
            }
            if (unit.kind == AstmUnit::Kind::Eot) {
                if (settled_ != Stored::Later) {
                    last_.Ended(call_.ctx, ec_.NowMs());
                    return Settled();  // the EOT was taken when the message was stored
                }
                ++n_;
                Store(unit.bytes);
                if (!pending_.empty()) {  // the record cut short is kept as raw data, not parsed
                    Reception cut;
                    KeepReceived(call_.ctx, cut, pending_);
                    call_.out.unfinished.clear();
                    LogLine(call_.ctx, "受信エラー：ETBの続きが来ないまま終了しました -- ");
                }
                if (KeepsAtEot()) {
                    // Kept once: the same message again after an end answer that went missing is
                    // answered as kept; where a cut handed its samples over already, only what
                    // was not kept goes over, the message read whole.
                    // Its EOT in time after the last frame's answer: the exchange ended normally (an
                    // answer to the EOT lost on its way is no resend the receiver can tell: both
                    // are kept, and the second is said).
                    const Ending ending =
                        ec_.NowMs() - lastFrameMs_ < kSenderAnswerWaitMs ? Ending::AnsweredEnd : Ending::Open;
                    call_.out.stored = KeepOnce(call_.ctx, call_.out.records, [this] { return KeepNow(); }, ending,
                                                &store_, nullptr, call_.out.framesAreSamples, &call_.out.cutLines);
                    if (AnswerMessage(ec_, call_.out.stored != Stored::Refused) == WaitResult::Stopped)
                        return Outcome::Stopped;
                    return Outcome::Complete;
                }
                if (!store_.Complete()) {
                    KeepReceived(call_.ctx, call_.out);
                    break;
                }
                call_.out.blockCount = n_;
                if (o_.endAckMode == "2" && ec_.ASCII("ACK") == WaitResult::Stopped)
                    return Outcome::Stopped;
                return Outcome::Complete;
            }
            // A frame.
            if (settled_ == Stored::Kept) {
                if (LastFrameKeep::IsRepeat(seq_, unit)) {
                    // The last frame again (its ACK was lost): stored already, acknowledged again.
                    if (Ack(o_.ackPauseMs) == WaitResult::Stopped)
                        return Outcome::Stopped;
                    last_.Answered(ec_.NowMs());
                    continue;
                }
                last_.Followed(call_.ctx);  // the sender went on: it had the last answer
                // A further message in the same transmission: a reception of its own, from an ENQ
                // on, its frame numbers going on.
                const FrameSequence going = seq_;
                AstmUnit enq;
                enq.kind = AstmUnit::Kind::Enq;
                enq.bytes.assign(1, static_cast<char>(kEnq));
                Open(enq);
                seq_ = going;
            }
            const FrameSequence before = seq_;
            const std::string pendingBefore = pending_;
            const FrameVerdict verdict = unit.valid ? seq_.Take(unit.frameNumber) : FrameVerdict::BadChecksum;
            if (FrameRefused(call_.ctx, verdict, call_.out.records)) {
                if (Nak(o_.ackPauseMs) == WaitResult::Stopped)
                    return Outcome::Stopped;
                continue;
            }
            const bool repeated = verdict == FrameVerdict::Repeat;
            if (!repeated) {
                settled_ = Stored::Later;  // after a refusal: the refused frame again, or more
                const std::string& f = unit.bytes;
                const std::string text = f.substr(2, f.size() - 5);
                if (unit.continued) {
                    pending_ += pending_.empty() ? f.substr(0, 2) + text : text;
                    call_.out.unfinished = pending_;  // answered, in no block yet
                    store_.KeepUnfinished(pending_);  // for the next start, should a kill come first
                } else {
                    ++n_;
                    const std::string record = pending_.empty() ? f : pending_ + text + f.substr(f.size() - 3);
                    undecodedBeforeFrame_ = call_.out.undecoded.size();
                    Store(record);
                    pending_.clear();
                    call_.out.unfinished.clear();
                    store_.KeepUnfinished({});
                    if (KeepsAtLastFrame() && EndsAstmMessage(record)) {
                        settled_ = KeepAtLastFrame(before, pendingBefore);
                        if (settled_ == Stored::Refused) {
                            if (Nak(o_.ackPauseMs) == WaitResult::Stopped)
                                return Outcome::Stopped;
                            continue;
                        }
                        // Stored: its answer goes even when a stop comes meanwhile.
                        if (AnswerMessage(ec_, true, o_.ackPauseMs) == WaitResult::Stopped)
                            return Outcome::Stopped;
                        last_.Answered(ec_.NowMs());
                        continue;
                    }
                }
            }
            if (Ack(o_.ackPauseMs) == WaitResult::Stopped)
                return Outcome::Stopped;
            lastFrameMs_ = ec_.NowMs();
        }
    }
}

} // namespace

Outcome RunAstmReceiver(ReceiveCall& call, const AstmOptions& options)
{
    AstmSession session(call, options);
    return session.Run();
}

namespace {

// True for an E1381 exchange: it opens with ENQ and its delimiter cuts whole frames (CR LF behind
// the checksum) or frames at their ETX. An instrument that opens without ENQ (1695) or is read at
// CR or GS (2870, 3070) sends lines of its own that carry no frame number or checksum.
bool IsFrameExchange(const AstmOptions& o)
{
    return o.startMode != "1" && (o.delimiter == "CRLF" || o.delimiter == "ETX");
}

// The same exchange for such lines: each non-empty line is a block, acknowledged after 100 ms (the
// opening one after a purge and 500 ms); the message ends on a line that starts or ends with EOT (for
// 3070 a line starting with ETX is kept unanswered and ends the message only when EOT follows it);
// nothing is frame-checked, and a message whose end does not come within the receive time-out is
// given up with its lines kept as raw data.
Outcome RunAstmLines(ReceiveCall& call, const AstmOptions& o)
{
    const std::string code4 = call.ctx.Code4();
    const std::string folder = "C" + code4 + "_{s}", prefix = "C" + code4;
    BlockRow row;
    row.routine = "JyusinStandard";
    row.codes = code4;
    row.start = o.startMode == "1" ? StartOn::FirstRecord : StartOn::Enq;
    row.startDelimiter = o.delimiter;
    row.frameDelimiter = o.delimiter;
    row.firstAckPause = 500;
    row.ackPause = o.ackPauseMs;
    row.ackEmpty = false;
    row.ends = kEndFirstEot | kEndLastEot;
    row.lastAck = o.endAckMode == "2";
    row.folder = folder;
    row.prefix = prefix;
    row.etxWaits = o.etxWaits;
    // Its lines carry no ASTM records to tell samples by: every line answered goes over at a cut.
    row.samplePerFrame = true;
    // Opened with ENQ, the exchange is E1381's: after a cut the sender sends it all again.
    row.marksResend = row.start == StartOn::Enq;
    row.replyMode = o.replyMode;
    return RunBlockRoutine(call, row);
}

} // namespace

namespace {

AstmOptions OptionsOf(const AstmMember& m)
{
    AstmOptions o;
    o.endAckMode = std::string(m.endAckMode);
    o.delimiter = serial::NormaliseDelimiter(m.delimiter);
    o.startMode = std::string(m.startMode);
    o.replyMode = m.replyMode;
    o.etxWaits = m.etxWaits;
    return o;
}

} // namespace

Outcome JyusinStandard(ReceiveCall& call, const AstmMember& member)
{
    const AstmOptions o = OptionsOf(member);
    return IsFrameExchange(o) ? RunAstmReceiver(call, o) : RunAstmLines(call, o);
}

Outcome Jyusin3000(ReceiveCall& call, const AstmMember& member)
{
    AstmOptions o = OptionsOf(member);
    o.ackPauseMs = 500;
    o.padNul = true;
    return RunAstmReceiver(call, o);
}

} // namespace qz::receive
