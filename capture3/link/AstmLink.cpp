// ASTM records over TCP: the framed members (ENQ, frames, EOT as units of the E1381 tokenizer), the
// member that ends at its terminator record in an unframed stream (2490), and the one without any
// end mark, whose message a quiet time ends (1101, QuietLink.cpp).
#include "capture3/link/Links.h"

#include <algorithm>
#include <array>

#include "capture/common/CaptureLog.h"
#include "capture/receive/AstmReceiver.h"
#include "capture/receive/FrameCheck.h"
#include "capture/receive/LastFrameKeep.h"
#include "capture/receive/LeftReception.h"
#include "capture/common/BlockFile.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <atomic>
#include <unistd.h>

namespace qz::capture3 {

namespace {

constexpr char kAck = 0x06, kNak = 0x15, kEnq = 0x05, kEot = 0x04;

enum class Start { Enq, AnyUnit };
enum class Answer { None, AllButLast };
enum class End { Eot, EotOrTerminator, Terminator };

// One row per framed instrument code.
struct Member {
    std::string_view code;
    Start start;
    Answer answer;
    End end;
    std::string_view afterEnd;  // sent once the message is parsed
    bool readsBlocks;           // the parser reads the block files rather than the pieces
    // An arrival whose last byte is the EOT ends the transmission and is not answered, so the last
    // frame (or record sent as a line) that came in it gets no ACK (2600). The others end at an
    // arrival that begins with EOT and answer every other one, the last frame's with the EOT
    // behind it too.
    bool trailingEotEnds;
    // The text of the terminator record that ends the transmission, for a member that ends at one
    // (receive::EndsAstmMessage); empty: any terminator record ends a message, its EOT the
    // transmission.
    std::string_view terminator = {};
};

// The terminator record of the transmissions that end at theirs: sequence number 1, termination
// code N.
constexpr std::string_view kNormalTerminator = "L|1|N";

constexpr std::array<Member, 7> kMembers{{
    {"2100", Start::Enq, Answer::AllButLast, End::Eot, "", true, false},
    {"2450", Start::Enq, Answer::AllButLast, End::Eot, "", true, false},
    {"2321", Start::AnyUnit, Answer::None, End::EotOrTerminator, "", false, false, kNormalTerminator},
    {"2600", Start::AnyUnit, Answer::AllButLast, End::Eot, "", false, true},
    {"1091", Start::AnyUnit, Answer::None, End::Eot, "\x06\x04", false, false},
    {"1762", Start::AnyUnit, Answer::AllButLast, End::Terminator, "", false, false, kNormalTerminator},
    {"0521", Start::AnyUnit, Answer::AllButLast, End::Terminator, "", false, false, kNormalTerminator},
}};

const Member* FindMember(std::string_view code)
{
    for (const Member& m : kMembers)
        if (m.code == code) return &m;
    return nullptr;
}

// A folder of this link's own for the transmission it answers: each connection has one, so two
// connections never write into one folder, and a program killed while the link held answered
// frames leaves them there for its next start.
std::string JournalName(std::string_view code4)
{
    static std::atomic<unsigned> links{0};
    return "c" + std::string(code4) + "-open-" + std::to_string(::getpid()) + "-" + std::to_string(++links);
}

class FramedAstmLink final : public LinkBase {
public:
    FramedAstmLink(const LinkEnv& env, const Member& member)
        : LinkBase(env), m_(member), journal_(ctx_, JournalName(ctx_.Code4()), "c" + ctx_.Code4())
    {
        journal_.KeepForStart({true, false, false, true});
    }
    ~FramedAstmLink() override { receive::SettleLeft(journal_.Folder()); }

    void TakeUpLeft(LinkOutput& out) override
    {
        if (m_.answer != Answer::AllButLast) return;
        receive::TakeUpLeftReceptions(ctx_, [&](const receive::Reception& cut) {
            // The link's units are the frames as they came: read again from the journal's blocks
            // (the cut's records are their decoded texts), the samples that went over already left out.
            Reset();
            for (std::size_t i = 0; i + 1 < cut.records.size(); ++i) {
                std::string bytes;
                if (!cut.records[i].empty() &&
                    qz::ReadFileBytes(capture::BlockFilePath(cut.folder, "c" + ctx_.Code4(), std::to_string(i), "txt"),
                                      bytes) &&
                    bytes.size() >= 2)
                    bytes.resize(bytes.size() - 2);  // the CR LF the block file put behind it
                else
                    bytes.clear();
                units_.push_back(std::move(bytes));
            }
            units_.emplace_back(1, kEot);
            return CompleteNow(out) == Kept::NotKept ? receive::Stored::Refused : receive::Stored::Kept;
        });
        Reset();
    }

    void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) override
    {
        if (!bytes.empty()) Heard(nowMs);
        // A line of text whose end has not come yet, and nothing in these bytes that ends it: there
        // is no new unit to read, and the line is not read again from its start for every arrival.
        const bool lineGoesOn =
            lineOpen_ && bytes.find_first_of(std::string_view("\r\n\0\x02\x04\x05", 6)) == std::string_view::npos;
        buffer_.append(bytes);
        std::size_t used = 0;
        while (!lineGoesOn) {
            const std::string_view rest = std::string_view(buffer_).substr(used);
            receive::AstmUnit unit;
            std::size_t length = RecordLine(rest, unit);
            const bool line = length != 0;
            if (!line) {
                receive::ByteReader reader(rest);
                if (receive::ReadAstmUnit(reader, unit, -1) != serial::WaitResult::Ok) break;
                length = reader.Consumed();
            }
            used += length;
            // The last frame's ACK waits for what came with it: where an arrival that ends with
            // the EOT ends the transmission, that arrival is answered by nothing.
            if (ackOwed_ && unit.kind == receive::AstmUnit::Kind::Eot && m_.trailingEotEnds) ackOwed_ = false;
            if (ackOwed_) PayAck(out);
            OnUnit(unit, !line, nowMs, out);
            if (out.close) return;
        }
        if (ackOwed_) PayAck(out);
        KeepStray();
        buffer_.erase(0, used);
        lineOpen_ = !buffer_.empty() && buffer_[0] != '\x02';
        if (buffer_.size() + held_ > limit_) {
            GiveUp("受信データが上限を超えた", Joined() + buffer_, out);
            Reset();
            buffer_.clear();
            lineOpen_ = false;
            return;
        }
        out.wakeAtMs = NextWake();
    }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (open_ && nowMs >= lastAt_ + receive::kReceiveTimeoutMs) {
            KeepCompleteSamples(out);
            Abandon("EOTが来ない", Joined() + buffer_);
            Reset();
            buffer_.clear();
            lineOpen_ = false;
        } else if (!open_ && Due(!buffer_.empty(), nowMs)) {
            // Bytes outside a transmission that never made a unit (a line without its end).
            KeepUnread("送信の外のデータを受信した", buffer_);
            buffer_.clear();
            lineOpen_ = false;
        }
        out.wakeAtMs = NextWake();
    }

private:
    // A record sent as a line, STX and frame number in front and CR LF behind, without ETX and
    // checksum: taken as a frame of its own (without the CR LF), where the E1381 reading would
    // give it up at the next STX. A frame's text never holds CR LF before its ETX or ETB, so real
    // frames are not touched. The line's length with its CR LF; 0 when `rest` holds none.
    static std::size_t RecordLine(std::string_view rest, receive::AstmUnit& unit)
    {
        if (rest.empty() || rest[0] != '\x02') return 0;
        const std::size_t crlf = rest.find("\r\n");
        if (crlf == std::string_view::npos) return 0;
        const std::size_t end = rest.find_first_of(std::string_view("\x02\x03\x17", 3), 1);
        if (end != std::string_view::npos && end < crlf) return 0;
        unit.kind = receive::AstmUnit::Kind::Frame;
        unit.bytes.assign(rest.substr(0, crlf));
        return crlf + 2;
    }

    // A record as a line of text: its type letter (a frame number may stand in front of it) and
    // the field delimiter behind it, and no control byte but TAB in it. What a wrong speed or a
    // port scanner sends is seldom such a line, and then only a short one in a run of noise.
    static bool IsRecordLine(std::string_view line)
    {
        if (!line.empty() && line[0] >= '0' && line[0] <= '7') line.remove_prefix(1);
        if (line.size() < 2 || line[1] != '|') return false;
        if (std::string_view("HPORCMQSL").find(line[0]) == std::string_view::npos) return false;
        return std::none_of(line.begin(), line.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return (b < 0x20 && b != '\t') || b == 0x7F;
        });
    }

    // `framed`: a frame read to its checksum (a record sent as a line has none to check).
    void OnUnit(const receive::AstmUnit& unit, bool framed, std::int64_t nowMs, LinkOutput& out)
    {
        using Kind = receive::AstmUnit::Kind;
        if (skipTail_) {
            // What follows a refused frame up to the next unit of the exchange is the rest of that
            // frame (one cut at the frame limit): none of it is a record.
            if (unit.kind == Kind::Other) return;
            skipTail_ = false;
        }
        if (awaitEot_ && !OnUnitAfterLastFrame(unit, nowMs, out)) return;
        if (framed && unit.kind == Kind::Other) {
            // Bytes outside the frames that hold no record are noise: kept raw with what else came
            // outside them, never parsed (nor refused) as one, and they open no transmission. A
            // record sent as a plain line, without E1381 framing, is taken as a frame is (stored and
            // answered as every chunk of a transmission is), with the CR that ends the record, which
            // the line's reading took: by a member that takes any chunk as the start of a
            // transmission, and within a transmission its ENQ opened by the others.
            if ((m_.start == Start::AnyUnit || open_) && IsRecordLine(unit.bytes)) {
                receive::AstmUnit record = unit;
                record.bytes += '\r';
                OnUnit(record, false, nowMs, out);
                return;
            }
            stray_ += unit.bytes;
            return;
        }
        if (open_ && !pending_.empty() && unit.kind != Kind::Frame) {
            // A record continued over ETB whose continuation never came: the message is unfinished.
            // Nothing of it is parsed; a member that answers the end refuses it instead.
            Cut("ETBの続きが来ない");
            if (unit.kind == Kind::Eot) {
                if (!m_.afterEnd.empty()) out.reply += kNak;
                return;
            }
        }
        if (open_ && unit.kind == Kind::Enq && HoldsRecords()) Cut("受信途中にENQを受信した");
        if (!open_) {
            // A lone EOT while idle is the tail of a message already ended: nothing starts.
            if (unit.kind == Kind::Eot) return;
            if (m_.start == Start::Enq && unit.kind != Kind::Enq) {
                // No transmission is open: nothing answers it, and it is kept raw with the rest of
                // what comes before the next ENQ.
                stray_ += unit.bytes;
                return;
            }
            KeepStray();
            open_ = true;
            damaged_.clear();
            repeatSeen_ = false;
            frames_.Start(-1);  // a member that opens without ENQ: its first frame sets the count
        }
        gapMs_ = nowMs - lastAt_;
        lastAt_ = nowMs;
        if (unit.kind == Kind::Enq && units_.size() == 1 && units_[0] == unit.bytes) {
            // The ENQ again before any frame: the instrument had no answer yet. Answered, not kept
            // again, so a storm of ENQs costs neither blocks nor log lines.
            if (m_.answer == Answer::AllButLast) out.reply += kAck;
            return;
        }
        if (unit.kind == Kind::Enq) frames_.Start(1);
        if (StartsAnotherMessage(unit, framed)) {
            // A new message's header while the one in progress has not reached its terminator:
            // that one was cut off. The new one counts its frames afresh.
            Cut("終了レコードが来ないまま次のメッセージが始まった");
            open_ = true;
            frames_.Start(-1);
            if (m_.start == Start::Enq) Take(std::string(1, kEnq));
        }
        const receive::FrameSequence framesBefore = frames_;
        const std::string pendingBefore = pending_;
        // A line (a record sent as text, or STX before it) has no count to go by: the frame after it
        // sets the count afresh.
        if (!framed) frames_.Start(-1);
        if (unit.kind == Kind::Frame && framed && !CheckFrame(unit, out)) return;
        if (unit.kind == Kind::Frame && framed && unit.continued) {
            // The first part of a record that goes on in the next frame: kept until it is whole.
            Continue(unit.bytes);
            if (m_.answer == Answer::AllButLast) out.reply += kAck;
            return;
        }
        if (!pending_.empty() && !framed) {
            Cut("ETBの続きが来ない");
            open_ = true;  // the line opens the next message
        }
        const receive::AstmUnit whole = Joined(unit);
        Take(whole.bytes);
        // Any terminator record closes the records of a message, so a header after it cuts nothing;
        // the transmission ends where the member's own end says.
        if (whole.kind == Kind::Frame) lastEnds_ = receive::EndsAstmMessage(whole.bytes);
        const bool ends = (m_.end != End::Terminator && unit.kind == Kind::Eot) ||
                          (m_.end != End::Eot && receive::EndsAstmMessage(whole.bytes, m_.terminator));
        if (!ends) {
            if (m_.answer == Answer::AllButLast && DecidesAtLastFrame() && EndsMessage(whole)) {
                CompleteAtLastFrame(unit.bytes, framesBefore, pendingBefore, out);
                return;
            }
            if (m_.answer != Answer::AllButLast) return;
            // A record sent as a line is answered as a frame is: where an arrival that ends with
            // the EOT ends the transmission unanswered, its answer waits for the rest of the
            // arrival, as the last frame's does.
            if (!framed && m_.trailingEotEnds)
                ackOwed_ = true;
            else
                out.reply += kAck;
            return;
        }
        if (Complete(out) == Kept::NotKept) {
            out.reply += kNak;  // instead of the member's answer after the end, if any
            return;
        }
        // In ID entry modes "2" and "3" the program ends before its answer after the end.
        if (!out.endProgram) out.reply += m_.afterEnd;
    }

    // The frame's checksum and number. False when the frame is used up here: a repeat of the last
    // frame (its ACK went missing) is acknowledged again and not kept twice; a damaged frame gets
    // NAK, for the instrument to send it again, and nothing of it is kept. A member that never
    // answers cannot ask for it again: the frame is kept with the message, which is then kept raw
    // instead of parsed.
    bool CheckFrame(const receive::AstmUnit& unit, LinkOutput& out)
    {
        const receive::FrameVerdict v =
            unit.valid ? frames_.Take(unit.frameNumber) : receive::FrameVerdict::BadChecksum;
        if (v == receive::FrameVerdict::Repeat) {
            if (m_.answer == Answer::AllButLast) out.reply += kAck;
            repeatSeen_ = true;  // the sender missed an answer on the way
            return false;
        }
        if (!receive::FrameDamaged(v)) return true;
        skipTail_ = true;
        if (m_.answer == Answer::AllButLast) {
            receive::FrameRefused(ctx_, v, units_);
            out.reply += kNak;
            return false;
        }
        if (damaged_.empty()) {
            damaged_ = receive::FrameFaultText(v);
            capture::LogMessage(ctx_, "受信エラー：" + damaged_ + " -- ");
        }
        return true;
    }

    // A member that acknowledges every frame and ends at EOT has acknowledged the whole message
    // before its EOT comes: its results are stored before the frame holding the terminator record
    // is answered, so that a message that could not be kept gets NAK there instead of ACK.
    bool DecidesAtLastFrame() const { return m_.end == End::Eot; }

    // The frame holds the message's terminator record and ends it (ETX, not ETB).
    static bool EndsMessage(const receive::AstmUnit& unit)
    {
        return unit.kind == receive::AstmUnit::Kind::Frame && !unit.continued && unit.bytes.size() >= 3 &&
               receive::EndsAstmMessage(unit.bytes);
    }

    void CompleteAtLastFrame(const std::string& frame, const receive::FrameSequence& framesBefore,
                             const std::string& pendingBefore, LinkOutput& out)
    {
        // The EOT that will follow is taken as come: the blocks are those of the whole transmission.
        std::vector<std::string> before(units_.begin(), units_.end() - 1);
        Take(std::string(1, kEot));
        awaitEot_ = true;
        receive::LastFrameKeep::Held held{static_cast<int>(before.size()), 0, framesBefore, pendingBefore, false};
        const receive::Stored stored = last_.Keep(ctx_, std::move(held), units_, [&] {
            return CompleteNow(out) == Kept::NotKept ? receive::Stored::Refused : receive::Stored::Kept;
        });
        Reset();  // a message kept already leaves nothing to parse
        if (stored == receive::Stored::Refused) {
            // The instrument sends the frame again: the message is tried once more with it.
            retryUnits_ = std::move(before);
            retryFrame_ = frame;
            out.reply += kNak;
            return;
        }
        ackOwed_ = true;  // sent unless the EOT came with the frame
        last_.Answered(lastAt_);
    }

    std::int64_t NextWake() const
    {
        return open_ ? lastAt_ + receive::kReceiveTimeoutMs : WakeAt(!buffer_.empty());
    }

    void KeepStray()
    {
        KeepUnread("送信の外のデータを受信した", stray_);
        stray_.clear();
    }

    void PayAck(LinkOutput& out)
    {
        out.reply += kAck;
        ackOwed_ = false;
    }

    // A unit after a message completed at its last frame: false when it is used up here.
    bool OnUnitAfterLastFrame(const receive::AstmUnit& unit, std::int64_t nowMs, LinkOutput& out)
    {
        using Kind = receive::AstmUnit::Kind;
        if (unit.kind == Kind::Eot) {
            // The transmission's end, taken already; after a refused message the instrument gave up
            // (its raw data is kept). In time after the last answer: the instrument had it.
            if (retryFrame_.empty()) last_.Ended(ctx_, nowMs);
            awaitEot_ = false;
            retryUnits_.clear();
            retryFrame_.clear();
            return false;
        }
        if (!retryFrame_.empty() && unit.bytes == retryFrame_) {
            // The refused frame again: the whole message is tried again.
            const receive::LastFrameKeep::Held& back = last_.Rollback();
            for (std::string& u : retryUnits_) held_ += u.size();
            units_ = std::move(retryUnits_);
            frames_ = back.frames;
            pending_ = back.pending;
            held_ += pending_.size();
            retryUnits_.clear();
            retryFrame_.clear();
            open_ = true;
            return true;
        }
        retryUnits_.clear();
        retryFrame_.clear();
        if (receive::LastFrameKeep::IsRepeat(frames_, unit)) {
            out.reply += kAck;  // the last frame again, its ACK lost: the message is stored already
            last_.Answered(nowMs);
            return false;
        }
        last_.Followed(ctx_);  // the instrument went on: it had the answer
        if (unit.kind == Kind::Frame && m_.start == Start::Enq) {
            // A further message in the same transmission: it gets the blocks of a transmission of
            // its own, from an ENQ on.
            open_ = true;
            Take(std::string(1, kEnq));
        }
        return true;
    }

    void Take(std::string unit)
    {
        held_ += unit.size();
        // What the link answers is durable before its answer goes (the reply is sent after the
        // arrival is read): a kill leaves it for the next start (TakeUpLeft).
        // The journal opens with the first unit that carries a record: an ENQ alone holds nothing.
        units_.push_back(std::move(unit));
        Journal(receive::CarriesText(units_.back()));
        if (journalOpen_) journal_.KeepUnfinished(pending_);
        LogReception(static_cast<int>(units_.size()) - 1);
    }

    // The message at its end, kept once: one the slot kept already (sent again after an answer the
    // instrument did not get) is answered as kept and not parsed again.
    Kept Complete(LinkOutput& out)
    {
        Kept kept = Kept::Parsed;
        // The end in time after the unit before it, no frame sent again on the way: the instrument
        // had every answer it waited for, and the same bytes again are another message (a member
        // that answers nothing gives it none to miss; an answer after the end lost on its way is no
        // resend the link can tell).
        const receive::Ending ending = gapMs_ < receive::kSenderAnswerWaitMs && !repeatSeen_ ? receive::Ending::Normal
                                                                                              : receive::Ending::Open;
        const receive::Stored stored = receive::KeepOnce(ctx_, receive::AstmMessageIdentity(units_), [&] {
            kept = CompleteNow(out);
            return kept == Kept::NotKept ? receive::Stored::Refused : receive::Stored::Kept;
        }, ending, receive::AstmMessagePatient(units_));
        Reset();
        return stored == receive::Stored::Refused ? Kept::NotKept : kept;
    }

    Kept CompleteNow(LinkOutput& out)
    {
        if (!damaged_.empty()) {
            // A damaged frame that could not be asked for again: nothing of the message is parsed.
            Abandon(damaged_ + "のフレームを含む", Joined());
            Reset();
            return Kept::NotKept;
        }
        receive::BlockStore store = Store();
        parsers::ParseInput input;
        bool inBlocks = store.Recreate();
        if (inBlocks)
            for (std::size_t i = 0; i < units_.size(); ++i)
                inBlocks = store.Write(static_cast<int>(i), units_[i]) && inBlocks;
        input.folder = store.Folder();
        input.blockCount = static_cast<int>(units_.size());
        // A parser that reads the block files checks their bytes itself; the pieces are then only
        // what a refusal keeps raw.
        input.readsBlocks = m_.readsBlocks;
        for (const std::string& u : units_) AddRecord(input, u);
        const std::string raw = Joined();
        Reset();
        if (m_.readsBlocks && BlocksLost(store, raw)) return Kept::NotKept;
        return ParseAndMaybeEnd(input, raw, inBlocks ? Held::InBlocks : Held::Nowhere, out);
    }

    std::string Joined() const
    {
        std::string all;
        for (const std::string& u : units_) all += u;
        return all + pending_;
    }

    // The text of a frame: what lies between its frame number and its ETX or ETB.
    static std::string FrameText(const std::string& frame) { return frame.substr(2, frame.size() - 5); }

    void Continue(const std::string& frame)
    {
        const std::string part = pending_.empty() ? frame.substr(0, frame.size() - 3) : FrameText(frame);
        pending_ += part;
        held_ += part.size();
        // Answered, and in no block until the record is whole: its part is durable for the next
        // start as well, which then knows the sample it belongs to did not come whole.
        Journal(true);
        if (journalOpen_) journal_.KeepUnfinished(pending_);
    }

    // What the link answers goes into the journal before the answer: opened with the first unit that
    // carries a record (an ENQ alone holds nothing).
    void Journal(bool carries)
    {
        if (m_.answer != Answer::AllButLast || !(journalOpen_ || carries)) return;
        if (!journalOpen_) journal_.Recreate();
        journalOpen_ = true;
        for (; journaled_ < units_.size(); ++journaled_)
            journal_.Write(static_cast<int>(journaled_), units_[journaled_]);
    }

    // The frame that ends a record continued over ETB carries the whole record: the first frame's
    // STX and number, every part's text, and the last frame's ETX and checksum.
    receive::AstmUnit Joined(const receive::AstmUnit& unit)
    {
        if (pending_.empty() || unit.kind != receive::AstmUnit::Kind::Frame) return unit;
        receive::AstmUnit whole = unit;
        whole.bytes = pending_ + FrameText(unit.bytes) + unit.bytes.substr(unit.bytes.size() - 3);
        held_ -= pending_.size();
        pending_.clear();
        return whole;
    }

    // A frame whose record is a message header ("H|" after STX and frame number), and not the last
    // frame again, while the message in progress holds records and no terminator yet. The frame
    // after an ETB is the rest of its record, whatever its text begins with.
    bool StartsAnotherMessage(const receive::AstmUnit& unit, bool framed) const
    {
        if (unit.kind != receive::AstmUnit::Kind::Frame || (framed && !unit.valid) || !pending_.empty()) return false;
        if (unit.bytes.size() < 4 || unit.bytes.compare(2, 2, "H|") != 0) return false;
        if (!HoldsRecords() || lastEnds_) return false;
        receive::FrameSequence probe = frames_;
        return !framed || probe.Take(unit.frameNumber) != receive::FrameVerdict::Repeat;
    }

    // The message in progress holds more than the ENQ that opened it.
    bool HoldsRecords() const
    {
        if (!pending_.empty()) return true;
        for (const std::string& u : units_)
            if (u.size() != 1 || u[0] != kEnq) return true;
        return false;
    }

    // A transmission that the time-out or the connection's end cuts short: its complete samples go
    // over once; what is left of it stays in `units_` for its raw copy.
    void KeepCompleteSamples(LinkOutput& out)
    {
        if (!damaged_.empty()) return;  // a damaged frame could not be asked for again: all raw
        std::vector<std::string> rest = units_;
        const std::string pending = pending_;
        receive::KeepAcknowledged(ctx_, rest, pending + buffer_, nullptr, [&](const std::vector<std::string>& part) {
            units_ = part;
            pending_.clear();
            return CompleteNow(out) == Kept::NotKept ? receive::Stored::Refused : receive::Stored::Kept;
        });
        units_ = std::move(rest);
        pending_ = pending;
    }

    // The message in progress never got its end: kept raw, nothing of it parsed or carried on.
    void Cut(std::string_view why)
    {
        Abandon(why, Joined());
        Reset();
    }

    void Reset()
    {
        if (journalOpen_) receive::SettleLeft(journal_.Folder());  // kept, or kept raw: nothing for the next start
        journalOpen_ = false;
        journaled_ = 0;
        units_.clear();
        pending_.clear();
        held_ = 0;
        open_ = false;
        lastEnds_ = false;
        damaged_.clear();
    }

    const Member& m_;
    std::string buffer_;              // bytes of a unit not yet whole
    bool lineOpen_ = false;           // they are a line of text (no frame) without its end
    std::vector<std::string> units_;  // the message so far, unit by unit
    std::string pending_;             // a record continued over ETB: its first frame's STX and
                                      // number and its texts so far
    bool lastEnds_ = false;           // the last record taken is the message's terminator
    std::size_t held_ = 0;
    bool open_ = false;
    std::int64_t lastAt_ = 0;
    bool awaitEot_ = false;                // the message was completed at its last frame
    std::vector<std::string> retryUnits_;  // a refused message's units before its last frame
    std::string retryFrame_;               // and that frame, awaited again
    receive::LastFrameKeep last_;          // the frame count and record parts before it
    std::int64_t gapMs_ = 0;               // how long after the unit before the latest one came
    bool repeatSeen_ = false;              // a frame of the message came again
    receive::FrameSequence frames_;        // frame numbers of the message
    bool skipTail_ = false;                // a frame was refused: the rest of it is no record
    bool ackOwed_ = false;                 // the last frame's ACK, held to the end of its arrival
    std::string stray_;                    // units outside a transmission, kept raw together
    std::string damaged_;                  // a member that never answers: the first damaged frame
    receive::BlockStore journal_;          // the transmission's units as they are answered
    std::size_t journaled_ = 0;            // how many of `units_` the journal holds
    bool journalOpen_ = false;             // the journal's folder was made for this transmission
};

// Where the terminator record's text ends in `text` when CR and LF are left out of the search; npos
// when the text holds no terminator yet. The line end after it belongs to no message.
std::size_t TerminatorEnd(std::string_view text, std::string_view terminator)
{
    std::size_t matched = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') continue;
        if (c == terminator[matched]) {
            if (++matched == terminator.size()) return i + 1;
        } else {
            matched = c == terminator[0] ? 1 : 0;
        }
    }
    return std::string_view::npos;
}

// Where a header record ("H|", perhaps after STX and a frame number) begins a line of `text` after
// its first record and before `limit` (npos: anywhere); npos when none does. An STX begins a line
// too: a record cut short runs into the next one's STX.
std::size_t NextHeader(std::string_view text, std::size_t limit)
{
    const std::size_t until = std::min(limit, text.size());
    for (std::size_t at = 1; at < until; ++at) {
        const bool lineStart = text[at] == '\x02' || ((text[at - 1] == '\r' || text[at - 1] == '\n') &&
                                                        text[at] != '\r' && text[at] != '\n');
        if (!lineStart) continue;
        std::size_t h = at;
        if (text[h] == '\x02') ++h;
        if (h < text.size() && text[h] >= '0' && text[h] <= '7') ++h;
        if (h + 2 <= until && text.substr(h, 2) == "H|") return at;
    }
    return std::string_view::npos;
}

// Code 2490: records without frames; the message is everything up to its terminator record, the
// text `terminator` (its line ends aside).
class TerminatedAstmLink final : public LinkBase {
public:
    TerminatedAstmLink(const LinkEnv& env, std::string_view terminator) : LinkBase(env), terminator_(terminator) {}

    void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) override
    {
        if (bytes.empty()) return;
        buffer_.append(bytes);
        DropLineEnds();
        if (buffer_.empty()) return;  // the line end of the last terminator
        lastAt_ = nowMs;
        bool ended = false;
        for (std::size_t end = TerminatorEnd(buffer_, terminator_);; end = TerminatorEnd(buffer_, terminator_)) {
            const std::size_t next = NextHeader(buffer_, end);
            if (next != std::string::npos) {
                // A new message's header before the terminator of the one in progress: that one
                // was cut off, and nothing of it is read.
                Abandon("終了レコードが来ないまま次のメッセージが始まった", buffer_.substr(0, next));
                buffer_.erase(0, next);
                continue;
            }
            if (end == std::string::npos) break;
            std::vector<std::string> message = Records(buffer_.substr(0, end));
            buffer_.erase(0, end);
            if (!ended) LogReception(0);
            ended = true;
            // Kept once: the same message again after an answer the instrument did not get, or
            // the samples a cut transmission handed over, add nothing.
            // It answers nothing: the same bytes again in a transmission of their own are another message.
            receive::KeepOnce(ctx_, message, [&] { return Parse(message, out); }, receive::Ending::Normal);
            DropLineEnds();
        }
        if (!ended) LogReception(0, "受信データ中途分出力(Write) -- ");
        if (buffer_.size() > limit_) {
            GiveUp("受信データが上限を超えた", buffer_, out);
            buffer_.clear();
        }
        out.wakeAtMs = buffer_.empty() ? -1 : lastAt_ + receive::kReceiveTimeoutMs;
    }

    // Its timer waits only for more of the connection's bytes: at a drop, none can come, and the
    // samples in hand go over then.
    bool EndsAtDrop() const override { return true; }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (!buffer_.empty() && nowMs >= lastAt_ + receive::kReceiveTimeoutMs) {
            KeepCompleteSamples(out);
            Abandon("終了レコードが来ない", buffer_);
            buffer_.clear();
        }
        out.wakeAtMs = buffer_.empty() ? -1 : lastAt_ + receive::kReceiveTimeoutMs;
    }

private:
    // The message in hand that the time-out or the connection's end cuts short: the samples of its
    // records that got their CR go over once; the rest stays in `buffer_` for its raw copy.
    void KeepCompleteSamples(LinkOutput& out)
    {
        std::vector<std::string> records = Records(buffer_);
        std::string unfinished;
        if (!records.empty() && records.back().find('\r') == std::string::npos) {
            unfinished = std::move(records.back());
            records.pop_back();
        }
        const receive::Stored stored = receive::KeepAcknowledged(
            ctx_, records, unfinished, nullptr, [&](const std::vector<std::string>& part) { return Parse(part, out); });
        if (stored != receive::Stored::Kept) return;
        std::string rest;
        for (const std::string& r : records) rest += r;
        buffer_ = rest + unfinished;
    }

    // The text's records, each with the CR that ends it and the LF after that CR (the last one
    // without, when it has none): a record that comes as a line with its STX and frame number
    // begins with them, so that the samples among the records are known at a cut.
    static std::vector<std::string> Records(std::string_view text)
    {
        std::vector<std::string> records;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t cr = text.find('\r', at);
            std::size_t end = cr == std::string_view::npos ? text.size() : cr + 1;
            if (end < text.size() && text[end] == '\n') ++end;
            records.emplace_back(text.substr(at, end - at));
            at = end;
        }
        return records;
    }

    // The records read as one message (no block files).
    receive::Stored Parse(const std::vector<std::string>& records, LinkOutput& out)
    {
        std::string message;
        for (const std::string& r : records) message += r;
        parsers::ParseInput input;
        AddRecord(input, message);
        return ParseAndMaybeEnd(input, message, Held::Nowhere, out) == Kept::NotKept ? receive::Stored::Refused
                                                                                   : receive::Stored::Kept;
    }

    // Line ends between messages start none.
    void DropLineEnds()
    {
        std::size_t n = 0;
        while (n < buffer_.size() && (buffer_[n] == '\r' || buffer_[n] == '\n')) ++n;
        buffer_.erase(0, n);
    }

    std::string_view terminator_;
    std::string buffer_;
    std::int64_t lastAt_ = 0;
};

} // namespace

std::unique_ptr<Link> MakeAstmLink(const LinkEnv& env)
{
    const Member* m = FindMember(env.ctx.Code4());
    return m ? std::make_unique<FramedAstmLink>(env, *m) : nullptr;
}

std::unique_ptr<Link> MakeTerminatedAstmLink(const LinkEnv& env)
{
    return std::make_unique<TerminatedAstmLink>(env, kNormalTerminator);
}

std::unique_ptr<Link> MakeLt130Link(const LinkEnv& env)
{
    return MakeQuietLink(env, QuietRule{false, false, QuietRule::Start::Lt130Head});
}

} // namespace qz::capture3
