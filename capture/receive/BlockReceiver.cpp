#include "capture/receive/BlockReceiver.h"

#include "capture/common/CaptureLog.h"
#include "capture/receive/AstmReceiver.h"
#include "capture/receive/FrameCheck.h"
#include "capture/receive/LastFrameKeep.h"
#include "capture/common/KeepStep.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qz::receive {

using serial::WaitResult;

namespace {

constexpr char32_t kEot = 0x04, kEnq = 0x05;

char32_t At(const std::u32string& c, std::size_t i)
{
    return i < c.size() ? c[i] : 0xFFFFFFFF;
}

std::string Expand(std::string_view pattern, const capture::CaptureContext& ctx)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 3) == "{c}") {
            out += CodeWithoutLeadingZero(ctx.Code4());
            i += 2;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}

std::string Trim(std::string_view s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

class BlockSession {
public:
    BlockSession(ReceiveCall& call, const BlockRow& row)
        : call_(call), ec_(call.ec), ctx_(call.ctx), row_(row),
          store_(call.ctx, Expand(row.folder, call.ctx), Expand(row.prefix, call.ctx))
    {
    }
    Outcome Run();

private:
    enum class Step { Go, Stop, Lost, Idle };

    Step Check(WaitResult r)
    {
        switch (r) {
        case WaitResult::Ok: return Step::Go;
        case WaitResult::Stopped: return Step::Stop;
        case WaitResult::PortLost: return Step::Lost;
        case WaitResult::Idle: return Step::Idle;
        }
        return Step::Stop;
    }
    Outcome End(Step s) { return s == Step::Lost ? PortLost(ec_) : Outcome::Stopped; }

    int IdleMs(bool first) const
    {
        if (row_.idleFromInterval) {
            const std::string& v = ctx_.settings.interval;
            bool digits = !v.empty() && v.size() < 7;
            for (char c : v)
                digits = digits && c >= '0' && c <= '9';
            return digits ? std::stoi(v) * 1000 : 15000;
        }
        return first ? row_.idleFirst : row_.idleLater;
    }
    void SetDelimiter(std::string_view name)
    {
        if (!name.empty())
            ec_.Delimiter(name);
    }
    bool Answers() const
    {
        return row_.gate != AckGate::Never && (row_.gate != AckGate::Tusin2 || ctx_.settings.tusin == "2");
    }
    WaitResult Ack()
    {
        return Answers() ? ec_.ASCII("ACK") : WaitResult::Ok;
    }
    // Closes a message whose end is answered: the answer acknowledges it, so its blocks must all
    // have been written and, where the loop stores results early, they are stored first; otherwise
    // the message gets NAK, with its raw data kept.
    Outcome EndAnswered()
    {
        call_.out.blockCount = n_;
        call_.out.frameFault = fault_;
        // E1381 frames: the same message again after an answer that went missing is kept once. Its
        // EOT in time after the last frame's answer, nothing sent again on the way and nothing of
        // the transmission to refuse, the exchange ended normally: the same bytes later are
        // another measurement (an end answer lost on its way is no resend the receiver can tell:
        // both are kept, and the second is said).
        const Ending ending =
            gapMs_ < kSenderAnswerWaitMs && !missedAnswer_ && !earlierRefused_ ? Ending::AnsweredEnd : Ending::Open;
        const bool accepted =
            MarksResend() ? AcceptMessageOnce(call_, &store_, ending) : AcceptMessage(call_, &store_);
        // The answer stands for the whole transmission: an earlier message of it that could not be
        // kept has the instrument send it all again.
        return AnswerMessage(ec_, accepted && !earlierRefused_) == WaitResult::Stopped ? Outcome::Stopped : Outcome::Complete;
    }
    WaitResult PauseAck(int pauseMs)
    {
        if (pauseMs > 0) {
            const WaitResult r = ec_.WaitMs(pauseMs);
            if (r != WaitResult::Ok)
                return r;
        }
        return Ack();
    }
    // Stores the record just read as block n.
    void Put(const std::string& read)
    {
        const std::string bytes = row_.innerLineEnds     ? WithInnerLineEnds(ec_, read)
                                  : row_.framedLineFeeds ? WithFramedLineFeeds(ec_, read)
                                                         : read;
        const bool first = n_ == row_.firstBlock;
        store_.Write(n_, bytes);
        const std::int64_t now = ec_.NowMs();
        gapMs_ = now - lastBlockMs_;
        lastBlockMs_ = now;
        lastBytes_ = read;
        store_.Log(n_, first ? row_.marker0 : row_.markerLater, first ? row_.lead0 : row_.leadLater);
        KeepRecord(call_.out, n_, bytes);
        if (row_.rawSave)
            capture::DataSaveFileTxt(ctx_, call_.out.records[static_cast<std::size_t>(n_)], 999999, ctx_.Now().Stamp(), n_);
    }
    void Arm(bool first)
    {
        quiet_.Arm(ec_, IdleMs(first));
    }
    // True when the record ends the message.
    bool Ends(const std::string& text) const
    {
        const auto c = Chars(text);
        if (row_.enqFollowUp) {
            if (At(c, 0) == kEot)
                return At(c, 1) != kEnq;
            if (At(c, 2) == kEot)
                return At(c, 3) != kEnq;
            return !c.empty() && c.back() == kEot;
        }
        if ((row_.ends & kEndFirstEot) && At(c, 0) == kEot)
            return true;
        if ((row_.ends & kEndThirdEot) && At(c, 2) == kEot)
            return true;
        if ((row_.ends & kEndLastEot) && !c.empty() && c.back() == kEot)
            return true;
        if ((row_.ends & kEndComDot) && text.find("COM.") != std::string::npos)
            return true;
        if ((row_.ends & kEndLine) && Trim(text) == ":END,")
            return true;
        return false;
    }
    bool HasEot(const std::string& text) const
    {
        const auto c = Chars(text);
        return At(c, 0) == kEot || At(c, 1) == kEot || At(c, 2) == kEot || (!c.empty() && c.back() == kEot);
    }
    // Rows of ASTM frames that acknowledge every frame and never answer the EOT: their message is
    // stored at the frame that holds its terminator record, before that frame is answered.
    bool KeepsAtLastFrame() const
    {
        const bool idleRow = row_.idleFirst > 0 || row_.idleLater > 0 || row_.idleFromInterval;
        return call_.keep && row_.checkFrames && Answers() && !row_.lastAck && !row_.enqFollowUp &&
               !row_.eotContinues && !idleRow && (row_.ends & (kEndFirstEot | kEndThirdEot | kEndLastEot));
    }
    // Rows of ASTM frames that store their transmission only at its end (an answer after the
    // storing, a quiet line): a header after a terminator record opens a further message, which is
    // read on its own, as if it had come alone.
    bool StoresAtEnd() const { return call_.keep && row_.checkFrames && !KeepsAtLastFrame(); }
    // The message before a further one in the same transmission, stored now, counted as if its EOT
    // followed. Its frames were answered as they came; one that cannot be stored is kept raw where
    // the storing says so, and the next message goes on.
    void KeepEndedMessage()
    {
        ++n_;
        Put(std::string(1, '\x04'));
        call_.out.blockCount = n_;
        call_.out.frameFault = fault_;
        // Its frames were answered and the sender went on to the next message: it had every answer,
        // unless the transmission's end answer is still to come (it may refuse them all).
        earlierRefused_ =
            !AcceptMessageOnce(call_, &store_, row_.lastAck ? Ending::Open : Ending::Normal) || earlierRefused_;
        fault_.clear();
    }
    // The frame just stored ends the message. The EOT that follows is taken as come (a block of its
    // own, as when it arrives), so that blocks and count are those of the whole transmission, and
    // the results are stored (once). False when they could not be kept: the frame and the EOT are
    // taken back (LastFrameKeep), so that the frame sent again after the NAK tries the whole
    // message again.
    bool KeepAtLastFrame(const RecordFrameCheck& framesBefore, std::size_t undecodedBefore)
    {
        LastFrameKeep::Held held{n_ - 1, undecodedBefore, framesBefore.Sequence(), {}, store_.Failed()};
        ++n_;
        Put(std::string(1, '\x04'));
        call_.out.blockCount = n_;
        call_.out.frameFault = fault_;
        call_.out.stored = last_.Keep(ctx_, std::move(held), call_.out.records, [this] {
            if (!store_.Complete()) {
                RefuseReception(ctx_, call_.out);
                return Stored::Refused;
            }
            return call_.keep(call_.out);
        }, &store_, &call_.out.cutLines);
        if (call_.out.stored != Stored::Refused)
            return true;
        const LastFrameKeep::Held& back = last_.Rollback();
        n_ = back.blocks;
        frames_.Sequence() = back.frames;
        LastFrameKeep::Rollback(back, call_.out, store_);
        return false;
    }

    // A later record, read as its row reads it. A lost port under the read ends the program
    // (PortFatal); what the read had in hand is taken first, as at a stop.
    serial::Ec::Line ReadRecord()
    {
        try {
            return ec_.ReadLine(true, controls_);
        } catch (const serial::PortFatal&) {
            TakeCutRead(ec_.LostLine());
            throw;
        }
    }
    // What a read had in hand when a stop or a lost port ended it. A whole frame (its end mark and
    // checksum came; the read waited only for its time-out, as a row whose delimiter is ETB does
    // for a frame that ends with ETX) is taken as a block, unanswered, so that the samples it
    // completes go over with what the reception acknowledged (KeepCut); the instrument, without
    // its answer, sends the message again, and that resend adds nothing of them. Anything else is
    // a record without its end, kept raw with the reception.
    void TakeCutRead(const std::string& bytes)
    {
        if (bytes.empty())
            return;
        if (last_.Settled() || call_.out.stored != Stored::Later || call_.out.keptRaw) {
            KeepStray(ctx_, bytes);  // the message went over already
            return;
        }
        if (call_.out.acknowledged && row_.checkFrames && WholeFrame(ec_.LastLineBytes()) &&
            frames_.Check(ec_) == FrameVerdict::New) {
            ++n_;
            Put(bytes);
            return;
        }
        call_.out.unfinished += bytes;
    }
    // The bytes hold a frame up to its checksum: an STX, then ETX or ETB and the two characters after it.
    static bool WholeFrame(std::string_view raw)
    {
        const std::size_t stx = raw.rfind('\x02');
        if (stx == std::string_view::npos) return false;
        const std::size_t end = raw.find_first_of(std::string_view("\x03\x17", 2), stx);
        return end != std::string_view::npos && raw.size() >= end + 3;
    }

    // The exchange shows where its answer may not have reached the sender (a cut, a frame sent
    // again): the same transmission then is a resend, kept once.
    bool MarksResend() const { return row_.checkFrames || row_.marksResend; }
    // Closes a message: Complete with its count, or given up when a block could not be saved.
    bool Finish()
    {
        if (!store_.Complete()) {
            KeepReceived(ctx_, call_.out);
            return false;
        }
        call_.out.blockCount = n_;
        call_.out.frameFault = fault_;
        return true;
    }

    ReceiveCall& call_;
    serial::Ec& ec_;
    const capture::CaptureContext& ctx_;
    const BlockRow& row_;
    // The frame check of rows that receive E1381 frames: true when the record is a frame to refuse
    // (answered with NAK after the pause, not stored) or a repeat (acknowledged, not stored). A row
    // that never answers cannot ask for a frame again: it stores every frame and marks the
    // reception with its first fault, for the parser to keep it raw.
    bool Refuse(int pauseMs, WaitResult& answer)
    {
        answer = WaitResult::Ok;
        if (!row_.checkFrames || row_.unnumberedFrames)
            return false;
        const FrameVerdict v = frames_.Check(ec_);
        if (!Answers()) {  // never, or not on this slot (1210 without Tusin "2")
            if ((FrameDamaged(v) || v == FrameVerdict::Repeat) && fault_.empty()) {
                fault_ = v == FrameVerdict::Repeat ? "フレーム番号重複" : FrameFaultText(v);
                LogLine(ctx_, "受信エラー：" + fault_ + " -- ");
            }
            return false;
        }
        if (FrameRefused(ctx_, v, call_.out.records)) {
            answer = pauseMs > 0 ? ec_.WaitMs(pauseMs) : WaitResult::Ok;
            if (answer == WaitResult::Ok)
                answer = ec_.SendBytes(kNak);
            return true;
        }
        if (v == FrameVerdict::Repeat) {
            answer = PauseAck(pauseMs);
            if (last_.Settled()) last_.Answered(ec_.NowMs());  // the last frame's answer, again
            missedAnswer_ = true;
            return true;
        }
        return false;
    }
    // A frame without a number sent again because its ACK went missing: the frame just taken, once
    // more, after the sender's wait for that ACK (its next frame would have come at once). It is
    // acknowledged again and not kept twice. The same bytes sooner are kept as they come.
    bool UnnumberedRepeat(const std::string& bytes) const
    {
        return row_.unnumberedFrames && row_.checkFrames && Answers() && n_ >= row_.firstBlock && bytes == lastBytes_ &&
               ec_.NowMs() - lastBlockMs_ >= kSenderAnswerWaitMs;
    }

    // The first bytes after a message a quiet line ended (ReceiveMemory::settleOnNext): an EOT, late
    // after the sender's wait for its last answer, shows that answer went missing; anything else
    // that the sender had it.
    void SenderGoesOn(const std::string& bytes)
    {
        if (!call_.memory || call_.memory->settleOnNext.empty())
            return;
        std::vector<std::string> identities = std::move(call_.memory->settleOnNext);
        call_.memory->settleOnNext.clear();
        if (bytes.find('\x04') == std::string::npos)
            capture::SettleKept(ctx_, identities);
    }

    // The line stayed quiet where the message's next block was due. A message stored at its
    // terminator frame is done (only its EOT went missing); on a row that a quiet line ends the
    // message is complete; any other message never got its end and is given up. Nothing: the
    // message is given up, and the next one is waited for.
    std::optional<Outcome> QuietEnd(bool idleRow, bool settled)
    {
        if (settled) {
            call_.out.stored = Stored::Kept;  // stored and acknowledged
            return Outcome::Complete;
        }
        if (idleRow) {
            if (row_.idleEndAck)  // answered whatever the row's gate says
                return EndAnswered();
            if (!Finish())
                return std::nullopt;
            // The message sent again after a lost answer, or begun again at a new ENQ within it,
            // gives each sample once; so does the same message arriving twice where the row
            // answers nothing.
            // (A stop in the quiet time leaves the message to the loop, as it did.)
            // A row that answers nothing gives the sender no answer to miss: the same bytes later
            // are another measurement. One that answers may have ended the message while the
            // sender still waits for its last answer: what it sends next tells (SenderGoesOn).
            if (row_.checkFrames && call_.keep && !ec_.waiter().StopRequested()) {
                std::vector<std::string> identities;
                call_.out.stored = KeepOnce(ctx_, call_.out.records, [this] { return call_.keep(call_.out); },
                                            Answers() ? Ending::Open : Ending::Normal, &store_, &identities,
                                            call_.out.framesAreSamples, &call_.out.cutLines);
                if (Answers() && call_.memory) call_.memory->settleOnNext = std::move(identities);
            }
            return Outcome::Complete;
        }
        KeepCut(call_, &store_);  // the samples it acknowledged go over
        LogGaveUp(ec_, ctx_, call_.out);
        return std::nullopt;
    }

    // How EOT and ENQ end a record: rows of the EOT exchange leave the next message's ENQ queued
    // behind the EOT (or join it to the EOT's record where that continues the reception).
    const serial::Ec::Controls controls_ = row_.enqFollowUp ? serial::Ec::Controls::EndRecordJoinEnq
                                           : row_.start == StartOn::Enq || row_.eotContinues ||
                                                   (row_.ends & (kEndFirstEot | kEndThirdEot | kEndLastEot))
                                               ? serial::Ec::Controls::EndRecord
                                               : serial::Ec::Controls::AsData;
    BlockStore store_;
    std::string fault_;  // the first damaged frame of the message, for rows that never answer
    int n_ = 0;
    bool earlierRefused_ = false;  // a message before the last one of the transmission was not kept
    QuietTimer quiet_;  // the quiet line that ends the message
    RecordFrameCheck frames_;
    LastFrameKeep last_;
    std::int64_t lastBlockMs_ = 0;  // when the latest block came (the port's clock)
    std::int64_t gapMs_ = 0;        // and how long after the one before it
    std::string lastBytes_;         // the latest block as read
    bool missedAnswer_ = false;     // a frame of the message came again: its sender missed an answer
};

Outcome BlockSession::Run()
{
    // No purge here: the port was purged when it opened, and the next message may already wait.
    ec_.ReplyMode = row_.replyMode;
    SetDelimiter(row_.startDelimiter);
    const bool idleRow = row_.idleFirst > 0 || row_.idleLater > 0 || row_.idleFromInterval;
    // An ENQ in the middle of a message that opened with ENQ, on a row whose messages end at their
    // EOT: the sender began anew, so the message in hand never gets its end. It is kept raw, and
    // the ENQ opens the next.
    const bool enqRestarts = !row_.eotContinues && !idleRow;
    std::string restart;
    for (;;) {
        // The record that opens a message.
        std::string first;
        if (!restart.empty()) {
            first = std::move(restart);
            restart.clear();
            if (row_.checkFrames) {
                frames_.Start(1);
                fault_.clear();
            }
        }
        while (first.empty()) {
            if (row_.delimiterEveryPass)
                SetDelimiter(row_.startDelimiter);
            Step s = Check(ec_.WaitMs(row_.firstPause));
            if (s == Step::Go)
                s = Check(ec_.WaitBytes(-1));
            if (s == Step::Go)
                s = Check(SettleQueue(ec_, row_.settleFirst));
            if (s != Step::Go)
                return End(s);
            const auto line = ec_.ReadLine(true, controls_);
            if (line.end == WaitResult::Stopped || line.end == WaitResult::PortLost)
                return End(Check(line.end));
            if (line.bytes.empty())
                continue;
            SenderGoesOn(line.bytes);
            if (row_.start != StartOn::Enq && CutByTimeOut(line)) {
                KeepStray(ctx_, line.bytes);  // no message opens with a record that never got its end
                continue;
            }
            if (row_.start == StartOn::Enq && line.bytes[0] != '\x05') {
                if (row_.logNonEnq) {
                    const std::string text = "受信データ[ENQ]以外 -- " + ctx_.Code4() + " 0000 : " + ctx_.Now().LogText();
                    LogPair(ctx_, text, "QZ_Comm " + text);
                }
                KeepStray(ctx_, line.bytes, row_.logNonEnq);
                continue;
            }
            if (row_.checkFrames) {
                frames_.Start(row_.start == StartOn::Enq ? 1 : -1);
                fault_.clear();
                WaitResult answer = WaitResult::Ok;
                if (row_.start == StartOn::FirstRecord && Refuse(row_.firstAckPause, answer)) {
                    if (answer == WaitResult::Stopped || answer == WaitResult::PortLost)
                        return End(Check(answer));
                    continue;
                }
            }
            first = line.bytes;
            break;
        }

        n_ = row_.firstBlock;
        call_.out = Reception{};
        call_.out.folder = store_.Folder();
        // Every frame answered as it comes; what a cut keeps of it are its complete ASTM samples, or
        // each block where the row's blocks stand for themselves.
        call_.out.acknowledged = (row_.checkFrames || row_.samplePerFrame) && Answers();
        call_.out.framedLineFeeds = row_.framedLineFeeds;
        call_.out.framesAreSamples = row_.samplePerFrame;
        call_.out.resendMarked = MarksResend();
        store_.KeepForStart(
            {call_.out.acknowledged, row_.framedLineFeeds, row_.samplePerFrame, false, call_.out.resendMarked});
        store_.Recreate();
        Put(first);
        quiet_.Off();
        if (row_.ends & kEndLine && Ends(DecodeRecord(first))) {
            if (Finish())
                return Outcome::Complete;
            continue;
        }
        // A sender that gets no answer does not wait for one: what is queued behind block 0 is the
        // rest of its message (its end too), never taken away.
        if (row_.firstPurge && Answers())
            PurgeInput(ec_, ctx_);
        if (row_.gate == AckGate::StoredOnly && Ack() == WaitResult::Stopped)
            return Outcome::Stopped;
        Arm(true);
        if (row_.ackFirst && row_.gate != AckGate::StoredOnly && PauseAck(row_.firstAckPause) == WaitResult::Stopped)
            return Outcome::Stopped;
        SetDelimiter(row_.frameDelimiter);

        // Frames; a `break` gives the message up and waits for the next one.
        last_.Reset();  // the message is stored at its terminator frame where KeepsAtLastFrame
        missedAnswer_ = false;
        bool ended = false;  // the last frame held a terminator record
        earlierRefused_ = false;
        for (;;) {
            if (row_.delimiterEveryPass)
                SetDelimiter(row_.frameDelimiter);
            // Until a second block came, a row whose quiet time starts only then waits as long as it takes.
            const bool open = row_.firstGapOpen && n_ == row_.firstBlock && !quiet_.Armed();
            // A running quiet time on a row that a quiet line ends: every block in it has come whole.
            const bool inQuiet = idleRow && !open && !last_.Settled() && !row_.idleEndAck && quiet_.Armed();
            WaitResult waited = WaitResult::Ok;
            try {
                waited = ec_.WaitBytes(open ? -1 : quiet_.WaitMs(ec_));
            } catch (const serial::PortFatal&) {
                // The port went away for good in the quiet time: the message ends as the quiet
                // time would have ended it, and goes over before the program ends (the loop that
                // takes a complete message is not reached again).
                if (inQuiet && QuietEnd(idleRow, false) == Outcome::Complete && call_.keep &&
                    call_.out.stored == Stored::Later)
                    call_.out.stored = call_.keep(call_.out);
                throw;
            }
            Step s = Check(waited);
            // On a row that a quiet line ends, a stop in its quiet time ends the message as the
            // quiet time would: every block in it has come whole and was answered where the row
            // answers. A row that answers only at the quiet end has answered nothing yet: a stop
            // sends no answer, and the instrument sends the message again.
            // A port lost in the quiet time ends it the same way.
            if (inQuiet && (StopEndsQuietTime(ec_, waited, quiet_) || waited == WaitResult::PortLost))
                s = Step::Idle;
            if (s == Step::Stop || s == Step::Lost)
                return End(s);
            if (s == Step::Idle) {
                if (const auto o = QuietEnd(idleRow, last_.Settled()))
                    return *o;
                break;
            }
            quiet_.Off();  // bytes came: the quiet time starts again after the next block
            if (const Step settle = Check(SettleQueue(ec_, row_.settleLater)); settle != Step::Go)
                return End(settle);
            const auto line = ReadRecord();
            if (line.end == WaitResult::Stopped || line.end == WaitResult::PortLost) {
                TakeCutRead(line.bytes);
                return End(Check(line.end));
            }
            if (KeptCut(ctx_, line)) {
                // The line went quiet inside a record, which is kept raw: the message ends as at
                // any quiet line, with its whole blocks alone.
                if (const auto o = QuietEnd(idleRow, last_.Settled()))
                    return *o;
                break;
            }
            if (enqRestarts && !last_.Settled() && first[0] == '\x05' && line.bytes.size() == 1 && line.bytes[0] == '\x05') {
                LogLine(ctx_, "受信途中にENQを受信：前の受信を破棄しました -- ");
                KeepReceived(ctx_, call_.out);
                restart = line.bytes;
                break;
            }
            if (line.bytes.empty() && !row_.storeEmpty) {
                if (row_.ackEmpty && PauseAck(row_.ackPause) == WaitResult::Stopped)
                    return Outcome::Stopped;
                if (!row_.ackEmpty && row_.pauseEmpty && row_.ackPause > 0 &&
                    ec_.WaitMs(row_.ackPause) == WaitResult::Stopped)
                    return Outcome::Stopped;
                continue;
            }
            WaitResult answer = WaitResult::Ok;
            const RecordFrameCheck framesBefore = frames_;
            std::size_t undecodedBefore = call_.out.undecoded.size();
            if (Refuse(row_.ackPause, answer)) {
                if (answer == WaitResult::Stopped || answer == WaitResult::PortLost)
                    return End(Check(answer));
                continue;
            }
            if (UnnumberedRepeat(line.bytes)) {
                LogLine(ctx_, "同じフレームが再送されたため出力しません -- ");
                missedAnswer_ = true;
                if (PauseAck(row_.ackPause) == WaitResult::Stopped)
                    return Outcome::Stopped;
                continue;
            }
            const std::string text = DecodeRecord(line.bytes);
            if (last_.Settled()) {
                if (OpensAstmMessage(line.bytes)) {
                    // A further message in the same transmission: a reception of its own, kept at
                    // its own terminator frame as the one before it was. The sender went on: it had
                    // the answer of the one before.
                    last_.Followed(ctx_);
                    n_ = OpenFollowingMessage(call_.out, store_, row_.firstBlock, first[0] == '\x05');
                    undecodedBefore = 0;
                    last_.Reset();
                } else {
                    // Stored at its terminator frame: the EOT was counted in then. Anything else
                    // before the EOT is kept raw and left unanswered, for the sender to repeat it.
                    if (!Ends(text)) {
                        Reception after;
                        KeepReceived(ctx_, after, line.bytes);
                        LogLine(ctx_, "受信エラー：EOTの前に次のデータを受信しました -- ");
                    } else {
                        last_.Ended(ctx_, ec_.NowMs());
                    }
                    call_.out.stored = Stored::Kept;
                    return Outcome::Complete;
                }
            }
            if (row_.dropEarlyEot && n_ == row_.firstBlock && !text.empty() && text[0] == '\x04')
                continue;
            if (ended && OpensAstmMessage(line.bytes) && StoresAtEnd()) {
                KeepEndedMessage();
                n_ = OpenFollowingMessage(call_.out, store_, row_.firstBlock, first[0] == '\x05');
                undecodedBefore = 0;
            }
            ended = EndsAstmMessage(line.bytes);
            ++n_;
            Put(line.bytes);
            if (row_.gate == AckGate::StoredOnly && Ack() == WaitResult::Stopped)
                return Outcome::Stopped;
            Arm(false);
            if (row_.eotContinues && HasEot(text)) {
                call_.out.blockCount = n_;
                if (Ack() == WaitResult::Stopped)
                    return Outcome::Stopped;
                continue;
            }
            const bool etxRecord = row_.etxWaits && !text.empty() && text[0] == '\x03';
            if (etxRecord && !(text.size() > 1 && text[1] == '\x04'))
                continue;  // kept, neither the end nor answered
            if (etxRecord || Ends(text)) {
                if (row_.lastAck && Answers())
                    return EndAnswered();
                if (!Finish())
                    break;
                // Every frame was answered as it came, so the instrument takes the message as
                // delivered: the same message sent again after an answer it did not get adds nothing.
                // Its EOT within its wait for the last answer shows it had that answer: the same
                // bytes later are another measurement.
                // A sender that missed an answer on the way may send it all again, too.
                if (MarksResend() && call_.keep && Answers() && !ec_.waiter().StopRequested())
                    call_.out.stored = KeepOnce(ctx_, call_.out.records, [this] { return call_.keep(call_.out); },
                                                gapMs_ < kSenderAnswerWaitMs && !missedAnswer_ ? Ending::Normal
                                                                                               : Ending::Open,
                                                &store_, nullptr, call_.out.framesAreSamples, &call_.out.cutLines);
                return Outcome::Complete;
            }
            if (KeepsAtLastFrame() && EndsAstmMessage(line.bytes)) {
                if (!KeepAtLastFrame(framesBefore, undecodedBefore)) {
                    answer = row_.ackPause > 0 ? ec_.WaitMs(row_.ackPause) : WaitResult::Ok;
                    if (answer == WaitResult::Ok)
                        answer = ec_.SendBytes(kNak);
                    if (answer == WaitResult::Stopped || answer == WaitResult::PortLost)
                        return End(Check(answer));
                    continue;
                }
                if (AnswerMessage(ec_, true, row_.ackPause) == WaitResult::Stopped)
                    return Outcome::Stopped;
                last_.Answered(ec_.NowMs());
                continue;
            }
            if (row_.gate != AckGate::StoredOnly || row_.ackPause > 0) {
                const WaitResult r = row_.gate == AckGate::StoredOnly ? ec_.WaitMs(row_.ackPause) : PauseAck(row_.ackPause);
                if (r == WaitResult::Stopped)
                    return Outcome::Stopped;
            }
        }
    }
}

} // namespace

Outcome RunBlockRoutine(ReceiveCall& call, const BlockRow& row)
{
    BlockSession session(call, row);
    return session.Run();
}

} // namespace qz::receive
