#include "capture2/loops/AstmHostLoop.h"

#include "capture/common/CaptureContext.h"
#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/receive/AstmReceiver.h"
#include "capture/receive/AstmSender.h"
#include "capture/receive/LastFrameKeep.h"
#include "capture/receive/LeftReception.h"
#include "capture/common/KeepStep.h"
#include "capture/receive/PortLink.h"
#include "base/foundation/AtomicFile.h"
#include "capture/receive/ReceiveFrame.h"
#include "capture2/loops/ByteConversions.h"
#include "capture2/loops/LoopSupport.h"
#include "capture2/orders/OrderLookups.h"
#include "capture2/parsers/Capture2Parsers.h"
#include "base/foundation/Text.h"

#include <deque>
#include <utility>

namespace qz::capture2 {

using receive::AstmUnit;
using receive::OutFrame;
using receive::SendOutcome;
using serial::WaitResult;

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kEot = 0x04, kEnq = 0x05, kAck = 0x06;

// The answer of each model to its query, each record ending with CR; empty: no answer. The query's
// own IDs go back as the analyser sent them (split at "|" and "^", they hold neither).
std::vector<std::string> Answer0980(const AnswerInput& in)
{
    const AstmQuery& q = in.query;
    // Fields 5 and 14 go back as the analyser sent them (a field of its H record holds no "|").
    return {"H|$^&|||" + q.senderId + "|||||||||" + q.messageTime + "\r", "P|1\r",
            "O|1|" + in.key + "^" + q.Id(2) + "^" + q.Id(3) + "||^^^" + in.order.list + "|R||||||||||\r", "L|1|N\r"};
}

std::vector<std::string> Answer1160(const AnswerInput& in)
{
    const std::string& list = in.order.list;
    if (list.empty())
        return {"H|\\^&\r", "L|1\r"};
    return {"H|\\^&\r", "P|1||||^|||\r", "O|1|" + in.key + "||" + list + "|||||||||||Sp.1\r", "L|1\r"};
}

std::vector<std::string> Answer1190(const AnswerInput& in)
{
    const AstmQuery& q = in.query;
    const std::string& kana = in.order.kana;
    const std::size_t blank = kana.find(' ');
    const std::string first = kana.substr(0, blank);
    const std::string second = blank == std::string::npos ? std::string() : kana.substr(blank + 1);
    // Orders keep the sex as a code ("1", "2") or, from the record systems' links, as a word.
    const std::string& s = in.order.sex;
    const std::string sex = s == "1" || s == "男性" ? "M" : s == "2" || s == "女性" ? "F" : "U";
    return {"H|\\^&|||||||||||E1394-97\r",
            "P|1|||" + in.order.kanjyaId + "|^" + first + "^" + second + "|||" + sex + "|||||^||||||||||||\r",
            "O|1|" + q.Id(1) + "^" + q.Id(2) + "^" + q.Id(3) + "^B||" + in.order.list + "||" + in.stamp +
                "|||||N||||||||||||||Q\r",
            "L|1|N\r"};
}

std::vector<std::string> Answer1660(const AnswerInput& in)
{
    const AstmQuery& q = in.query;
    const std::string& list = in.order.list;
    const std::string key = in.key.empty() ? std::string() : qz::PadLeft(in.key, 22, " ");
    const std::string sample = q.Id(4) + "^" + q.Id(5) + "^" + q.Id(6) + "^^" + q.Id(8) + "^" + q.Id(9);
    const char* priority = list.find("891") != std::string::npos ? "4" : "1";
    return {"H|\\^&|||RIVOV|||||COBAS^1|TSDWN^REPLY|P|1\r", "P|1|||||||U||||||0^Y\r",
            "O|1|" + key + "|" + sample + "|" + list + "|R||||||A||||" + priority + "||||||||||O\r",
            "C|1|I|" + in.order.kana + "^^^^|G\r", "L|1|N\r"};
}

std::vector<std::string> Answer1730(const AnswerInput& in)
{
    const AstmQuery& q = in.query;
    const std::string sample = q.Id(3) + "^" + q.Id(4) + "^" + q.Id(5) + "^^" + q.Id(7) + "^" + q.Id(8);
    return {"H|\\^&||||||||||P||\r", "P|1\r",
            "O|1|" + in.key + "|" + sample + "|" + in.order.list + "|R|" + in.stamp + "|||||N||||||||||||||Q|||||\r",
            "L|1|F\r"};
}

// How the models differ: a model is one row.
struct HostRow {
    std::string_view code;
    parsers::ParserRoutine parser = nullptr;  // nullptr: the code's parser is not there; blocks are kept raw
    std::string_view imports[2] = {};         // order imports of OrderPath and OrderPath2 ("" none)
    std::int64_t orderPollMs = 10000;         // between two looks at an order folder
    bool ackAfterEot = false;                 // the analyser waits for an ACK to its EOT
    bool recordsRunOn = false;                // every frame but the message's last ends with ETB
    bool oneText = false;                     // the whole answer is one text, cut into frames
    bool detailLines = false;                 // detail lines of the capture log (with LogMeisai "1")
    std::size_t splitAbove = 235;             // longest frame (number and text) sent whole
    std::size_t firstPart = 234;              // text bytes of the first frame of a longer one
    std::string_view doneLine = "問合情報送信完了(Edit/ETB) -- ";  // logged when the answer went out
    bool traceRun = false;                    // one trace file per run of the loop, lines marked received/sent
    bool lastDecides = false;                 // answered only when the last R or Q record is a Q
    // A text outside a message is acknowledged after an EOT too, not only before the first ENQ: the
    // analyser that waits for an ACK to its EOT has every text answered (1190), and 1160's parse
    // takes the message's end back.
    bool straysAcked = false;
    // A look-up that failed (the order database could not be read) is answered all the same, with
    // an order of no test: the analyser that asked goes on with its sample instead of waiting (0980).
    bool answersFailedLookUp = false;
    // Components a query's field of keys holds at least: one that ends before the last key its
    // answer repeats is refused by the code's parser, and goes unanswered (1660).
    std::size_t queryKeys = 0;
    // The component of the query's field of keys that is the order key (trimmed); 0: every
    // component joined as it came (1160).
    std::size_t keyComponent = 3;
    std::vector<std::string> (*answer)(const AnswerInput&) = nullptr;  // the answer's records
};

constexpr std::size_t kFrameText = 240;
constexpr std::string_view kDoneEtx = "問合情報送信完了(Edit/ETX) -- ";

const HostRow kHostRows[] = {
    {.code = "0980", .parser = HA8180HostEdit, .imports = {"OrderGet0980", ""}, .recordsRunOn = true,
     .answersFailedLookUp = true, .keyComponent = 1, .answer = Answer0980},
    {.code = "1160", .parser = AIA900HostEdit, .orderPollMs = 0, .straysAcked = true, .keyComponent = 0,
     .answer = Answer1160},
    {.code = "1190", .parser = XS800iHostEdit, .imports = {"OrderGet1190", ""}, .orderPollMs = 1000,
     .ackAfterEot = true, .lastDecides = true, .straysAcked = true, .answer = Answer1190},
    {.code = "1660", .parser = Cobas6000Edit, .imports = {"OrderGet1660", "OrderGet1660_2"}, .oneText = true,
     .detailLines = true, .splitAbove = 239, .firstPart = 236, .doneLine = kDoneEtx, .queryKeys = 9,
     .answer = Answer1660},
    {.code = "1730", .parser = CobasE411HostEdit, .imports = {"OrderGet1730", ""}, .splitAbove = 239,
     .firstPart = 236, .doneLine = kDoneEtx, .traceRun = true, .keyComponent = 2, .answer = Answer1730},
};

const HostRow* HostRowOf(std::string_view code)
{
    for (const HostRow& r : kHostRows)
        if (r.code == code)
            return &r;
    return nullptr;
}

std::string QueryKey(const HostRow& row, const AstmQuery& q)
{
    if (row.keyComponent == 0) {
        std::string key;
        for (const std::string& id : q.ids)
            key += id;
        return key;
    }
    return std::string(qz::Trim(q.Id(row.keyComponent)));
}

std::vector<std::string> Split(std::string_view s, char sep)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return out;
        start = at + 1;
    }
}

std::string Field(const std::vector<std::string>& fields, std::size_t n)
{
    return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string();
}

// The record text of a received frame (or frames joined at ETB): between the frame number and the
// ETX, without the CR that ends the record.
std::string RecordText(std::string_view frame)
{
    if (frame.size() < 5 || frame[0] != kStx)
        return std::string(frame);
    std::string_view text = frame.substr(2, frame.size() - 5);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

// The frames of an answer.
std::vector<OutFrame> AnswerFrames(const HostRow& row, const std::vector<std::string>& records)
{
    auto cut = [&](std::string_view text, bool endsEtx, std::vector<OutFrame>& out) {
        // Where records run on with ETB, a record cut into parts ends its last part with ETX.
        std::vector<OutFrame> parts = text.size() + 1 <= row.splitAbove
                                          ? std::vector<OutFrame>{{std::string(text), endsEtx}}
                                          : receive::SplitRecord(text, row.firstPart, kFrameText,
                                                                 endsEtx || row.recordsRunOn);
        out.insert(out.end(), parts.begin(), parts.end());
    };
    std::vector<OutFrame> frames;
    if (row.oneText) {
        std::string text;
        for (const auto& r : records)
            text += r;
        cut(text, true, frames);
        return frames;
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        cut(records[i], !row.recordsRunOn || i + 1 == records.size(), frames);
    return frames;
}

class HostLoop {
public:
    HostLoop(LoopContext& lc, const HostRow& row)
        : lc_(lc), ctx_(lc.ctx), row_(row), link_(lc.port, lc.waiter, lc.writeTimeOutMs), in_(link_),
          store_(lc.ctx, "c" + receive::CodeWithoutLeadingZero(row.code), "c" + receive::CodeWithoutLeadingZero(row.code)),
          orders_(lc), runDate_(lc.ctx.Now().Stamp().substr(0, 8))
    {
    }
    // What a killed run left of a message it answered goes over (receive::TakeUpLeftReceptions).
    void TakeUpLeft();

    LoopEnd Run();

private:
    // Returns `end`, leaving what the message in hand holds (and `reading`, the unit cut off) to
    // the loop's frame.
    LoopEnd Leave(LoopEnd end, const std::string& reading = {});
    enum class Step { Go, Stop, Lost };
    Step Unit(const AstmUnit& unit);
    Step Send(std::string_view bytes);
    void OpenMessage(const AstmUnit& enq);
    // A text, a frame or an EOT that no message took: kept raw with a log line, and outside a
    // message also as block 1 of the block folder, as the analyser's texts are.
    Step Stray(const AstmUnit& unit);
    // Keeps such a text, unanswered.
    void KeepStrayText(const std::string& bytes);
    // Gives up the message in hand (kept raw, with `cut`, the unit it broke off in) with the line `why`.
    void GiveUp(std::string_view why, const std::string& cut = {});
    // A message cut short (a stop, a lost port, the receive time-out): its complete samples, every
    // frame of them acknowledged, go over once; `cut` is the unit it broke off in.
    void KeepAcknowledged(const std::string& cut);
    Step EndMessage(const AstmUnit& eot);
    bool StoreMessage(bool refused);  // `refused`: a message not kept gets NAK
    Step StoreAtLastFrame(const receive::FrameSequence& before, const std::string& pendingBefore);
    Step AnswerQueries();
    void Keep(std::string_view bytes);
    Step Answer(const AstmQuery& q);
    void Trace(std::string_view mark, std::string_view text)
    {
        if (row_.traceRun)
            TraceWrite(ctx_, runDate_, std::string(mark) + std::string(text));
        else
            TraceWrite(ctx_, stamp_, text);
    }
    void Detail(std::string_view number, std::string_view text)
    {
        if (row_.detailLines)
            LogDetail(ctx_, (number.empty() ? std::string("詳細ログ") : "詳細ログ(" + std::string(number) + ")") + " -- " +
                                ctx_.Now().LogText() + ":" + receive::DecodeRecord(text));
    }

    LoopContext& lc_;
    capture::CaptureContext& ctx_;
    const HostRow& row_;
    receive::PortLink link_;
    receive::ByteReader in_;
    receive::BlockStore store_;
    OrderPolling orders_;
    bool inMessage_ = false;
    int n_ = 0;
    receive::FrameSequence seq_;
    std::string pending_;                // frames continued with ETB, joined
    std::vector<std::string> blocks_;    // the message's blocks as received
    std::vector<std::string> records_;   // their record texts (UTF-8)
    std::string stamp_;                  // time of the message's first block
    std::deque<AstmQuery> answers_;      // queries whose answer has not gone out (contention)
    std::string runDate_;                // YYYYMMDD of the loop's start
    AstmHeaderEcho echo_;                // the analyser's last sender ID and message time
    bool eotAckDue_ = false;             // the analyser's EOT waits for its ACK
    bool afterEot_ = false;              // an EOT came last, not an ENQ
    bool strayRefused_ = false;          // the text in hand inside a message was refused already
    // An analyser that gets no answer to its EOT has the message acknowledged with its last frame:
    // the results are stored before that frame is answered.
    enum class Early { No, Kept, Refused } early_ = Early::No;
    receive::LastFrameKeep last_;
    std::int64_t lastAnswerMs_ = 0;      // when the latest frame was answered (the port's clock)
    // The message kept at an EOT whose answer the analyser waits for, every frame answered in time:
    // settled once the analyser goes on.
    std::vector<std::string> answeredAtEot_;
};

LoopEnd HostLoop::Leave(LoopEnd end, const std::string& reading)
{
    // A message stored with its last frame lost only its EOT; any other that is open never got its
    // end: its blocks, frames continued with ETB (all acknowledged) and the unit broken off go to
    // the frame, which keeps them raw. A text outside a message that the stop broke off goes too.
    const bool open = inMessage_ && early_ != Early::Kept;
    std::vector<std::string> held;
    if (open) {
        KeepAcknowledged(reading);
        held = blocks_;
        held.push_back(pending_);
    }
    held.push_back(reading);
    const LoopEnd e = LeaveCutShort(lc_, end, std::move(held), open ? stamp_ : std::string());
    LeaveUnread(lc_, link_);
    receive::SettleLeft(store_.Folder());  // what it held is over, or goes raw with the loop's frame
    return e;
}

void HostLoop::TakeUpLeft()
{
    TakeUpLeftBlocks(ctx_, row_.parser, store_);
}

LoopEnd HostLoop::Run()
{
    // What a killed run left, before anything new is received.
    TakeUpLeft();
    AstmUnit unit;
    for (;;) {
        const std::int64_t deadline =
            inMessage_ ? link_.NowMs() + receive::kReceiveTimeoutMs : orders_.NextPollMs(row_.orderPollMs);
        const WaitResult r = receive::ReadAstmUnit(in_, unit, deadline, receive::kMaxAstmFrame);
        if (r == WaitResult::Stopped)
            return Leave(LoopEnd::Stopped, unit.bytes);
        if (r == WaitResult::PortLost)
            return Leave(LoopEnd::PortLost, unit.bytes);
        if (r == WaitResult::Idle) {
            // What had come of a unit when the wait ended is kept: with the message it was part of,
            // or alone, unanswered, as its sender stopped before its end.
            if (inMessage_ && early_ != Early::Kept) {  // a message stored with its last frame lost only its EOT
                KeepAcknowledged(unit.bytes);
                GiveUp("受信タイムアウト：EOTが来ないため受信を破棄しました -- ", unit.bytes);
            } else if (!unit.bytes.empty()) {
                KeepStrayText(unit.bytes);
            }
            if (inMessage_)
                inMessage_ = false;
            else
                orders_.Poll(row_.imports, row_.orderPollMs);
            continue;
        }
        const Step s = Unit(unit);
        if (s == Step::Stop)
            return Leave(LoopEnd::Stopped);
        if (s == Step::Lost)
            return Leave(LoopEnd::PortLost);
    }
}

HostLoop::Step HostLoop::Send(std::string_view bytes)
{
    const WaitResult r = link_.Send(bytes);
    if (r == WaitResult::Ok)
        return Step::Go;
    if (r == WaitResult::Idle) {
        // The analyser reads nothing: the answer is given up, the exchange goes on to its time-outs.
        receive::LogLine(ctx_, kUnreadAnswerLine);
        return Step::Go;
    }
    if (r == WaitResult::PortLost)
        receive::LogLine(ctx_, "送信に失敗しました -- ");
    return r == WaitResult::Stopped ? Step::Stop : Step::Lost;
}

void HostLoop::Keep(std::string_view bytes)
{
    ++n_;
    Detail("002", bytes);
    store_.WriteNamed(receive::FormatDigits(std::to_string(n_), 4), bytes);
    blocks_.emplace_back(bytes);
    records_.push_back(receive::DecodeRecord(RecordText(bytes)));
}

void HostLoop::KeepAcknowledged(const std::string& cut)
{
    if (early_ == Early::Refused || !store_.Complete())
        return;  // kept raw as a whole, as its refusal or its lost blocks have it
    receive::KeepAcknowledged(ctx_, blocks_, pending_ + cut, nullptr, [this](const std::vector<std::string>& part) {
        // Counted as if its EOT followed, as at a message's end: the parser reads every block before it.
        return RunLoopParser(ctx_, row_.parser, store_.Folder(), static_cast<int>(part.size()) + 1, Pieces::Blocks, part,
                             stamp_, false)
                   ? receive::Stored::Kept
                   : receive::Stored::Refused;
    });
}

void HostLoop::GiveUp(std::string_view why, const std::string& cut)
{
    // The message never got its EOT: its blocks are kept raw, and nothing of it is parsed.
    receive::LogLine(ctx_, std::string(why));
    std::vector<std::string> raw = blocks_;
    if (!cut.empty())
        raw.push_back(cut);
    KeepUnparsed(ctx_, raw, stamp_);
    receive::SettleLeft(store_.Folder());
}

void HostLoop::OpenMessage(const AstmUnit& enq)
{
    inMessage_ = true;
    afterEot_ = false;
    n_ = 0;
    pending_.clear();
    blocks_.clear();
    records_.clear();
    seq_.Start(1);
    // Every frame is answered as it comes: what was answered is durable before its answer, for
    // the next start to take up should the program be killed in the message.
    store_.KeepForStart({true, false, false, false});
    store_.Recreate();
    early_ = Early::No;
    stamp_ = ctx_.Now().Stamp();
    LogShort(ctx_, "データ受信中 --  ", "データ受信中 -- ");
    Keep(enq.bytes);
}

HostLoop::Step HostLoop::Unit(const AstmUnit& unit)
{
    Detail("001", unit.bytes + ":0");
    if (!unit.brokenOff.empty())
        KeepStrayText(unit.brokenOff);  // answered with the frame that broke it off
    if (unit.kind != AstmUnit::Kind::Other)
        strayRefused_ = false;
    switch (unit.kind) {
    case AstmUnit::Kind::Enq:
        // The analyser went on to its next message: it had the answer to its EOT.
        capture::SettleKept(ctx_, std::exchange(answeredAtEot_, {}));
        if (inMessage_ && early_ != Early::Kept)
            GiveUp("受信途中にENQを受信：前の受信を破棄しました -- ");
        OpenMessage(unit);
        return Send(std::string(1, kAck));
    case AstmUnit::Kind::Eot:
        if (inMessage_)
            return EndMessage(unit);
        afterEot_ = true;  // an EOT of no message ends nothing, and is kept as any text outside one
        answeredAtEot_.clear();  // its EOT again: the answer to it went missing, a resend may follow
        return Stray(unit);
    case AstmUnit::Kind::Other:
        return Stray(unit);
    case AstmUnit::Kind::Frame:
        break;
    }
    if (!inMessage_)
        return Stray(unit);
    const receive::FrameSequence before = seq_;
    const std::string pendingBefore = pending_;
    const receive::FrameVerdict verdict = unit.valid ? seq_.Take(unit.frameNumber) : receive::FrameVerdict::BadChecksum;
    if (receive::FrameRefused(ctx_, verdict, blocks_)) {
        KeepStray(ctx_, "", {unit.bytes});  // no block: the analyser sends the frame again
        return Send(receive::kNak);
    }
    if (verdict == receive::FrameVerdict::New) {
        if (early_ == Early::Kept) {
            // A further message in the same transmission: a message of its own, from an ENQ on. The
            // analyser went on: it had the answer of the one before.
            last_.Followed(ctx_);
            const receive::FrameSequence going = seq_;
            AstmUnit enq;
            enq.kind = AstmUnit::Kind::Enq;
            enq.bytes.assign(1, kEnq);
            OpenMessage(enq);
            seq_ = going;
        }
        early_ = Early::No;
        const std::string& f = unit.bytes;
        const std::string text = f.substr(2, f.size() - 5);
        if (unit.continued) {
            pending_ += pending_.empty() ? f.substr(0, 2) + text : text;
            store_.KeepUnfinished(pending_);  // answered and in no block yet: for the next start, should a kill come first
        } else {
            const std::string record = pending_.empty() ? f : pending_ + text + f.substr(f.size() - 3);
            Keep(record);
            pending_.clear();
            store_.KeepUnfinished({});  // whole in its block now: its sample is no longer cut midway
            if (!row_.ackAfterEot && receive::EndsAstmMessage(record))
                return StoreAtLastFrame(before, pendingBefore);
        }
    }
    const Step s = Send(std::string(1, kAck));
    lastAnswerMs_ = link_.NowMs();
    if (early_ == Early::Kept) last_.Answered(lastAnswerMs_);  // the last frame again, answered again
    return s;
}

HostLoop::Step HostLoop::Stray(const AstmUnit& unit)
{
    // A text that runs into the next unit (a frame broken off for an ENQ or EOT, bytes in front of
    // an STX, ENQ or EOT) waits for no answer of its own: the unit it runs into gets the one answer
    // of the analyser's turn.
    const bool waits = !(unit.kind == AstmUnit::Kind::Other && unit.beforeUnit);
    KeepStrayText(unit.bytes);
    if (inMessage_) {
        // Inside a message it is a frame that could not be read: the analyser waits for its answer
        // and gets NAK, once for the pieces of one text, and sends the frame again.
        if (!waits || std::exchange(strayRefused_, true))
            return Step::Go;
        return Send(receive::kNak);
    }
    // Before the first ENQ, and where the code answers every text, it gets the ACK of a text of a
    // message; after an EOT nothing. An EOT is answered where an EOT always is.
    const bool acked = unit.kind == AstmUnit::Kind::Eot ? row_.ackAfterEot : !afterEot_ || row_.straysAcked;
    return acked && waits ? Send(std::string(1, kAck)) : Step::Go;
}

void HostLoop::KeepStrayText(const std::string& bytes)
{
    if (inMessage_) {
        KeepStray(ctx_, "受信データ破棄：形式不明のデータ -- ", {bytes});
        return;
    }
    // Between messages the text is block 1 of a folder of its own; no parser reads it, so it is kept
    // raw.
    store_.KeepNothingForStart();  // kept raw below: nothing for the next start
    store_.Recreate();
    store_.WriteNamed(receive::FormatDigits("1", 4), bytes);
    KeepStray(ctx_, "受信データ破棄：ENQのないデータ -- ", {bytes});
}

HostLoop::Step HostLoop::StoreAtLastFrame(const receive::FrameSequence& before, const std::string& pendingBefore)
{
    // The EOT that follows is taken as come, so that the blocks are those of the whole transmission.
    receive::LastFrameKeep::Held held{n_ - 1, 0, before, pendingBefore, store_.Failed()};
    Keep(std::string(1, kEot));
    const receive::Stored stored = last_.Keep(ctx_, std::move(held), blocks_, [this] {
        // The samples a cut handed over already (at a stop, or at the start after a kill) are left
        // out of the blocks the parser reads, as they are left out of `blocks_`.
        for (std::size_t i = 0; i < blocks_.size(); ++i)
            if (blocks_[i].empty()) store_.WriteNamed(receive::FormatDigits(std::to_string(i + 1), 4), {});
        return StoreMessage(true) ? receive::Stored::Kept : receive::Stored::Refused;
    });
    if (stored != receive::Stored::Refused) {
        early_ = Early::Kept;
        receive::SettleLeft(store_.Folder());
        const Step s = Send(std::string(1, kAck));
        last_.Answered(link_.NowMs());
        return s;
    }
    // Refused: the frame and the EOT are taken back; the frame sent again tries the whole message.
    early_ = Early::Refused;
    const receive::LastFrameKeep::Held& back = last_.Rollback();
    n_ = back.blocks;
    blocks_.resize(static_cast<std::size_t>(n_));
    records_.resize(static_cast<std::size_t>(n_));
    seq_ = back.frames;
    pending_ = back.pending;
    if (!back.storeFailed)
        store_.ResetFailed();
    store_.TakeBack(n_, pending_);  // the part answered before the refused frame stays for the next start
    return Send(receive::kNak);
}

HostLoop::Step HostLoop::EndMessage(const AstmUnit& eot)
{
    inMessage_ = false;
    afterEot_ = true;
    const Early early = std::exchange(early_, Early::No);
    if (early == Early::Kept) {
        last_.Ended(ctx_, link_.NowMs());
        return AnswerQueries();  // stored with its last frame, this EOT taken then
    }
    if (early == Early::Refused)
        return Step::Go;  // the analyser gave up on the refused message (its raw data is kept)
    if (!pending_.empty())
        receive::LogLine(ctx_, "受信エラー：ETBの続きが来ないまま終了しました -- ");
    Keep(eot.bytes);
    // A message kept already (sent again after an answer the analyser did not get) is answered as
    // usual and not kept twice; where a stop or a cut handed its samples over already, only what
    // was not kept goes over. Its EOT within the analyser's wait for the last frame's answer shows
    // it had every answer: the same bytes later are another measurement.
    // An analyser that waits for the answer to its EOT has that answer last: whether it came shows
    // only in what it sends next (its next ENQ, or its EOT again).
    const receive::Ending ending = !row_.ackAfterEot && link_.NowMs() - lastAnswerMs_ < receive::kSenderAnswerWaitMs
                                       ? receive::Ending::Normal
                                       : receive::Ending::Open;
    std::vector<std::string> identities;
    const bool kept = receive::KeepOnce(ctx_, blocks_, [this] {
                          return StoreMessage(row_.ackAfterEot) ? receive::Stored::Kept : receive::Stored::Refused;
                      }, ending, nullptr, &identities) != receive::Stored::Refused;
    if (row_.ackAfterEot && link_.NowMs() - lastAnswerMs_ < receive::kSenderAnswerWaitMs)
        answeredAtEot_ = std::move(identities);
    receive::SettleLeft(store_.Folder());  // kept, or kept raw and refused: nothing for the next start
    if (!kept)
        return row_.ackAfterEot ? Send(receive::kNak) : Step::Go;  // no order answer: it comes again
    // The ACK an analyser waits for after its EOT goes last: after the parse and, when the message
    // asked for an order, right after the host's own ENQ.
    eotAckDue_ = row_.ackAfterEot;
    const Step s = AnswerQueries();
    if (s != Step::Go || !eotAckDue_)
        return s;
    eotAckDue_ = false;
    return Send(std::string(1, kAck));
}

bool HostLoop::StoreMessage(bool refused)
{
    if (!store_.Complete()) {
        KeepUnparsed(ctx_, blocks_, stamp_);
        return false;
    }
    return RunLoopParser(ctx_, row_.parser, store_.Folder(), n_, Pieces::Blocks, blocks_, stamp_, refused);
}

HostLoop::Step HostLoop::AnswerQueries()
{
    // Answers this message pre-empted (contention) go out after its own, while the line is free.
    std::deque<AstmQuery> answers;
    answers.swap(answers_);
    if (const std::optional<AstmQuery> q = FindQuery(records_, &echo_, row_.lastDecides); q && q->ids.size() >= row_.queryKeys)
        answers.push_front(*q);
    while (!answers.empty()) {
        const Step s = Answer(answers.front());
        answers.pop_front();
        if (s != Step::Go)
            return s;
        if (!answers_.empty()) {  // pre-empted again: the rest waits for the analyser's message
            answers_.insert(answers_.end(), answers.begin(), answers.end());
            break;
        }
    }
    return Step::Go;
}

HostLoop::Step HostLoop::Answer(const AstmQuery& q)
{
    const std::string key = QueryKey(row_, q);
    std::optional<OrderAnswer> order = LookUpOrder(lc_, row_.code, key);
    if (!order) {
        // The look-up failed and is logged: no answer rather than "no tests", unless the code
        // answers it with an order of no test.
        if (!row_.answersFailedLookUp)
            return Step::Go;
        order.emplace().status = OrderStatus::Failed;
    }
    const std::vector<std::string> records =
        row_.answer ? row_.answer(AnswerInput{q, *order, key, ctx_.Now().Stamp()}) : std::vector<std::string>{};
    if (records.empty())
        return Step::Go;
    std::vector<OutFrame> frames = AnswerFrames(row_, records);
    for (OutFrame& f : frames)
        f.text = SingleByteText(f.text);
    // A loop that traces its run writes a record cut into frames whole with its first frame, and
    // each further part by that frame's own text.
    std::vector<std::string> opened(frames.size());
    if (row_.traceRun && !row_.oneText) {
        std::size_t rec = 0, used = 0;
        for (std::size_t i = 0; i < frames.size() && rec < records.size(); ++i) {
            const std::string record = SingleByteText(records[rec]);
            if (used == 0 && !frames[i].last)
                opened[i] = record;
            used += frames[i].text.size();
            if (used >= record.size()) {
                ++rec;
                used = 0;
            }
        }
    }

    LogShort(ctx_, "オーダデータ要求送信中 --  ", "データデータ要求送信中 -- ");
    receive::SendObserver observer;
    observer.enqSent = [&] {
        if (eotAckDue_) {
            eotAckDue_ = false;
            link_.Send(std::string(1, kAck));
        }
    };
    observer.received = [&](std::string_view reply) {
        Trace("[Receive] ", reply);
        Detail("003", reply);
    };
    // A one-text answer cut into frames says so after each frame that ends with ETB (a frame sent
    // again is not said twice).
    std::size_t etbSaid = 0;
    std::string whole;
    for (const auto& r : records)
        whole += r;
    observer.sent = [&](int number, const OutFrame& f) {
        const auto index = static_cast<std::size_t>(&f - frames.data());
        const std::string hex = HexText(receive::AstmFrame(number, f.text, f.last));
        if (!row_.oneText) {
            // The trace shows the frame text as the records are written, "@" for each CR sent.
            Trace("[Send]    ",
                  qz::ReplaceAll(std::to_string(number) + (opened[index].empty() ? f.text : opened[index]), "\r", "@"));
            Detail("005", hex);
        } else {
            // One text: the whole answer is traced after each frame; a single frame is detailed
            // as 005, the first of several by its hex text alone, the later ones by their text.
            Trace("[Send]    ", SingleByteText(whole));
            if (frames.size() == 1)
                Detail("005", hex);
            else if (index == 0)
                Detail("", hex);
            else
                Detail("006", std::to_string(number) + f.text);
        }
        if (row_.oneText && !f.last && index >= etbSaid) {
            receive::LogLine(ctx_, "問合情報送信完了(Edit/ETB) -- ");
            etbSaid = index + 1;
        }
    };
    Detail("004", SingleByteText(whole));
    const SendOutcome o = receive::SendAstmMessage(link_, in_, frames, {}, &observer);
    switch (o) {
    case SendOutcome::Sent:
        receive::LogLine(ctx_, row_.doneLine);
        return Step::Go;
    case SendOutcome::Contention:
        answers_.push_back(q);
        return Step::Go;
    case SendOutcome::Refused:
    case SendOutcome::NoReply:
        receive::LogLine(ctx_, std::string("問合情報送信失敗(") + receive::ToString(o) + ") -- ");
        return Step::Go;
    case SendOutcome::Stopped:
        return Step::Stop;
    case SendOutcome::PortLost:
        receive::LogLine(ctx_, "送信に失敗しました -- ");
        return Step::Lost;
    }
    return Step::Go;
}

} // namespace

std::optional<AstmQuery> FindQuery(const std::vector<std::string>& records, AstmHeaderEcho* echo, bool lastDecides)
{
    std::optional<AstmQuery> q;
    AstmHeaderEcho none;
    std::string& sender = (echo ? *echo : none).senderId;
    std::string& time = (echo ? *echo : none).messageTime;
    for (const std::string& r : records) {
        const std::vector<std::string> f = Split(r, '|');
        const std::string type = f[0].empty() ? std::string() : f[0].substr(f[0].size() - 1);
        if (type == "H") {
            if (f.size() >= 5)
                sender = f[4];
            if (f.size() >= 14)
                time = f[13];
        } else if (type == "Q") {
            q = AstmQuery{Split(Field(f, 3), '^'), {}, {}};
        } else if (type == "R" && lastDecides) {
            // Results after the query: the message is one of results, and its parser wrote them.
            q.reset();
        }
    }
    if (q) {
        q->senderId = sender;
        q->messageTime = time;
    }
    return q;
}

std::vector<std::string> AstmAnswerRecords(std::string_view code, const AnswerInput& in)
{
    const HostRow* row = HostRowOf(code);
    return row && row->answer ? row->answer(in) : std::vector<std::string>{};
}

LoopEnd AstmHostLoop(LoopContext& lc)
{
    const HostRow* row = HostRowOf(lc.ctx.Code4());
    if (!row)
        return LoopEnd::Stopped;
    HostLoop loop(lc, *row);
    return loop.Run();
}

} // namespace qz::capture2
