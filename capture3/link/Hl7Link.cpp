// HL7 2.5 over TCP: the chemistry analyser's messages, complete with an FS at the end of a
// reception (2360), and messages framed VT .. FS CR, each frame answered with its own acknowledgement
// (2590); the readers that frame nothing (2970, 3110) are quiet-time links (MakeLink.cpp). A frame
// that holds several messages is read message by message, each as if it had come alone, and a
// message the slot kept before (sent again after a lost answer) is answered without being kept again.
#include "capture3/link/Links.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>
#include <vector>

#include "base/foundation/AppendOnce.h"
#include "base/foundation/Text.h"
#include "base/hor01/Hor01.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/CheckedRecord.h"
#include "capture/parsers/hl7/Hl7Message.h"

namespace qz::capture3 {

namespace {

constexpr char kVt = 0x0B, kFs = 0x1C;
// What an empty frame holds: its framing bytes and line ends.
constexpr std::string_view kBlankFrame("\x0b\x1c\r\n", 4);
// The log line's reason for framed bytes that hold no message header.
constexpr std::string_view kNoHeader = "メッセージヘッダーのないデータを受信した";


// The message header segment of a framed message: from the "MSH" that ends the message's first
// "|"-piece to the segment's end; whatever an instrument sends before that "MSH" (the VT, stray
// bytes, a line end) is no part of it. Empty when the first piece does not end with "MSH": the
// message then has no header of its own.
std::string_view MshSegment(std::string_view message)
{
    const std::size_t bar = message.find('|');
    if (bar == std::string_view::npos || bar < 3 || message.substr(bar - 3, 3) != "MSH") return {};
    message.remove_prefix(bar - 3);
    return message.substr(0, message.find_first_of("\r\n"));
}

// A segment begins at the text's start or right after a line end or the VT.
bool SegmentStart(std::string_view text, std::size_t at)
{
    return at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n' || text[at - 1] == kVt;
}

// The segments that wrap a batch (file and batch header and trailer) belong to no message.
bool BatchSegment(std::string_view text, std::size_t at)
{
    const std::string_view name = text.substr(at, 4);
    return name == "FHS|" || name == "BHS|" || name == "BTS|" || name == "FTS|";
}

// One message of a block: from its header to the end of its last segment, without the batch
// segments or the FS that follow it, as it would have come alone.
struct BlockMessage {
    std::string_view text;
    std::string_view header;  // its MSH segment
    std::string_view around;  // the block's text between it and the next message (or the end)
};

// A framed block cut into its messages at each header that begins a segment; the analyser's
// batches and blocks of several messages are read message by message, so that no patient, date or
// control specimen of one reaches into the next. `lead`: the text before the first header.
struct Hl7Block {
    std::string_view lead;
    std::vector<BlockMessage> messages;
};

Hl7Block SplitBlock(std::string_view block)
{
    std::vector<std::size_t> starts;
    // The block's own header may have stray bytes in front of it (MshSegment).
    const std::string_view own = MshSegment(block);
    if (!own.empty()) starts.push_back(static_cast<std::size_t>(own.data() - block.data()));
    for (std::size_t at = block.find("MSH|", starts.empty() ? 0 : starts.front() + 1); at != std::string_view::npos;
         at = block.find("MSH|", at + 1))
        if (SegmentStart(block, at)) starts.push_back(at);
    Hl7Block out;
    out.lead = block.substr(0, starts.empty() ? block.size() : starts.front());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t from = starts[i];
        const std::size_t to = i + 1 < starts.size() ? starts[i + 1] : block.size();
        std::size_t end = from;
        while (end < to && block[end] != kFs && !(end > from && SegmentStart(block, end) && BatchSegment(block, end)))
            ++end;
        const std::string_view text = block.substr(from, end - from);
        out.messages.push_back({text, text.substr(0, text.find_first_of("\r\n")), block.substr(end, to - end)});
    }
    return out;
}

// What of a block's text outside its messages is no part of the exchange: anything but the frame's
// bytes, line ends and batch segments (stray bytes, text in front of the first header). Empty when
// there is nothing of that.
std::string_view OutsideMessages(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == kVt || c == kFs || c == '\r' || c == '\n') {
            ++at;
        } else if (SegmentStart(text, at) && BatchSegment(text, at)) {
            at = std::min(text.size(), text.find_first_of("\r\n", at));
        } else {
            return text;
        }
    }
    return {};
}

// Piece `i` of a text split at every "|", across its segments ("" past the last).
std::string BarPiece(std::string_view text, std::size_t i)
{
    std::vector<std::string> pieces = parsers::hl7::SplitAt(text, '|');
    return i < pieces.size() ? std::move(pieces[i]) : std::string();
}

// Field `n` of a message header, trimmed of blanks.
std::string HeaderField(const parsers::hl7::Hl7Segment& header, std::size_t n) { return qz::Trim(header.Field(n)); }

// What marks a message as one sent again: the same MSH-10 from the same sender (MSH-3, MSH-4), its
// MSH-7 and content as they may have been made anew; "" without an MSH-10, where nothing tells a
// resend from another message.
std::string ResendId(std::string_view header)
{
    const parsers::hl7::Hl7Segment h = parsers::hl7::HeaderSegment(header);
    const std::string control = HeaderField(h, 10);
    return control.empty() ? std::string() : "MSH|" + HeaderField(h, 3) + "|" + HeaderField(h, 4) + "|" + control;
}

// Cuts whole MLLP messages (from VT, or from the first byte that is no line end, up to and with
// FS) out of a stream. The CR after FS, early or late, belongs to no message, nor do the NULs that
// come with the frame's bytes from a sender that writes UTF-16.
constexpr std::string_view kBetween("\r\n\0", 3);

class MllpFramer {
public:
    // The next whole message, or false.
    bool Next(std::string& message)
    {
        std::size_t start = 0;
        for (;;) {
            while (start < buffer_.size() && kBetween.find(buffer_[start]) != std::string_view::npos) ++start;
            const std::size_t fs = buffer_.find(kFs, std::max(start, scanned_));
            if (fs == std::string::npos) {
                buffer_.erase(0, start);
                scanned_ = buffer_.size();  // bytes already searched are not searched again
                return false;
            }
            const std::string_view framed(buffer_.data() + start, fs + 1 - start);
            start = fs + 1;
            // A frame with nothing in it is no message: dropped without an answer.
            if (framed.find_first_not_of(kBlankFrame) == std::string_view::npos) continue;
            message.assign(framed);
            buffer_.erase(0, start);
            scanned_ = 0;
            return true;
        }
    }
    void Append(std::string_view bytes) { buffer_.append(bytes); }
    const std::string& Pending() const { return buffer_; }
    void Clear()
    {
        buffer_.clear();
        scanned_ = 0;
    }

private:
    std::string buffer_;
    std::size_t scanned_ = 0;
};

// Where the last message of a framed text begins when the text holds a start that cuts the one
// before it short: a VT after the first byte, or a whole message header inside a segment (the
// segment before it never got its end, Hl7HeaderCutsSegment). What comes before it is a message
// that never got its FS. A header that begins a segment of its own is the next message of a block
// (a batch, or messages one after another before the FS), which SplitBlock reads apart. 0 when
// nothing was cut.
std::size_t LastMessageStart(std::string_view text)
{
    std::size_t last = 0;
    bool header = false;  // the first message's own header has been passed
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == kVt && at > 0) {
            last = at;
            header = false;
        } else if (Hl7HeaderForm(text, at)) {
            const char before = at == 0 ? '\r' : text[at - 1];
            const bool segmentStart = before == kVt || before == '\r' || before == '\n';
            if (header && !segmentStart && Hl7HeaderCutsSegment(text, at)) last = at;
            header = true;
        }
    }
    return last;
}

// A message past the bound of what a link holds in memory (an analyser's image, or a peer's
// endless message) is kept raw whole all the same: its bytes go on into one raw copy as they come,
// up to its FS, instead of into memory, and the message is then refused, so that the analyser is
// told and nothing of it is read half. Past kOversizeLimit the copy ends and the stream is given
// up as any stream that does not frame.
inline constexpr std::uintmax_t kOversizeLimit = 4 * std::uintmax_t(kMessageLimit);

class Oversize {
public:
    bool Active() const { return active_; }
    std::uintmax_t Size() const { return size_; }
    // The message's first segment (its header), for the refusal's answer.
    const std::string& Header() const { return header_; }

    // `held`: what the link held of the message when it met its bound. Nothing of it is lost
    // unsaid: a copy that cannot be made is logged by the keeper.
    void Start(const capture::CaptureContext& ctx, std::string_view held)
    {
        active_ = true;
        size_ = held.size();
        header_ = std::string(held.substr(0, std::min<std::size_t>(held.find_first_of("\r\n"), 64 * 1024)));
        copy_ = capture::KeepRawBytes(ctx, held, std::atoi(ctx.Code4().c_str()), ctx.Now().Stamp(), 1);
        // The copy's closing line end comes after the message's last byte.
        std::error_code ec;
        const std::uintmax_t kept = copy_.empty() ? 0 : std::filesystem::file_size(copy_, ec);
        if (!copy_.empty() && (ec || kept < 2 || (std::filesystem::resize_file(copy_, kept - 2, ec), ec))) Lost(ctx);
        ctx_ = &ctx;
    }
    void Add(std::string_view bytes)
    {
        size_ += bytes.size();
        if (!copy_.empty() && !bytes.empty() && !qz::AppendToFile(copy_, bytes)) Lost(*ctx_);
    }
    void End()
    {
        if (!copy_.empty() && !qz::AppendToFile(copy_, "\r\n")) Lost(*ctx_);
        *this = Oversize();
    }

private:
    void Lost(const capture::CaptureContext& ctx)
    {
        capture::LogMessage(ctx, "受信データの控えを保存できませんでした(Slog) -- ");
        copy_.clear();
    }

    bool active_ = false;
    std::uintmax_t size_ = 0;
    std::string header_;
    std::filesystem::path copy_;
    const capture::CaptureContext* ctx_ = nullptr;
};

// The log line of a message refused for its size.
constexpr std::string_view kOversizeLine = "受信エラー：受信データが上限を超えたため受信を拒否しました -- ";

// A frame written in UTF-16 (little or big endian, with or without its mark): its header's
// letters come with a NUL each. The analysers' messages are single-byte text; such a frame is
// refused whole, its bytes kept raw, and the sender told.
bool Utf16(std::string_view frame) { return frame.find(std::string_view("M\0S\0H\0|", 7)) != std::string_view::npos; }

// The header of a UTF-16 frame as single bytes (its NULs and byte-order mark dropped), for the
// refusal's answer.
std::string NarrowedHeader(std::string_view frame)
{
    std::string narrow;
    for (char c : frame.substr(0, 64 * 1024))
        if (c != '\0' && c != '\xff' && c != '\xfe') narrow += c;
    const std::size_t msh = narrow.find("MSH|");
    return msh == std::string::npos ? std::string() : narrow.substr(msh, narrow.find_first_of("\r\n", msh) - msh);
}

// The log line of a frame refused for its encoding.
constexpr std::string_view kUtf16Line = "受信エラー：文字コード不正(UTF-16)のため受信を拒否しました -- ";

// "AA" for a message that was kept; "AR" (rejected, to be sent again) for one whose results could
// not be stored.
std::string AckCode(bool kept) { return kept ? "AA" : "AR"; }

// Where an FS stands among the last seven characters of a reception (1: last, 7: seventh from
// the end); 0 when none does. FS is no trail byte of a double-byte character, so the bytes after it
// decode on their own.
int FsFromEnd(std::string_view reception)
{
    const std::size_t fs = reception.find_last_of(kFs);
    if (fs == std::string_view::npos) return 0;
    std::size_t chars = 0;  // characters after the FS
    for (unsigned char c : capture::ExchangeText(reception.substr(fs + 1)))
        if ((c & 0xC0) != 0x80) ++chars;
    return chars < 7 ? static_cast<int>(chars) + 1 : 0;
}

// What the two HL7 links that answer share: a message past their bound goes on into its raw copy
// (Oversize) and is refused at its FS.
class AnsweringHl7Link : public LinkBase {
protected:
    explicit AnsweringHl7Link(const LinkEnv& env) : LinkBase(env) {}

    // A message that met the bound with `held` of it in memory goes on into its raw copy; bytes
    // that begin no message are a stream that does not frame.
    void MetBound(std::string_view held, LinkOutput& out)
    {
        if (MshSegment(held).empty())
            GiveUp("受信データが上限を超えた", held, out);
        else
            oversize_.Start(ctx_, held);
    }
    // While such a message is being kept: takes its bytes from `bytes` up to and with its FS. At the
    // FS the message is refused (`refusal` of its header gives the answer) and `bytes` keeps what
    // follows; true then. false while the FS has not come, the copy given up once it is too long.
    bool PastBound(std::string_view& bytes, LinkOutput& out, const std::function<std::string(std::string_view)>& refusal)
    {
        const std::size_t fs = bytes.find(kFs);
        oversize_.Add(bytes.substr(0, fs == std::string_view::npos ? bytes.size() : fs + 1));
        if (fs == std::string_view::npos) {
            if (oversize_.Size() > kOversizeLimit) {
                GiveUp("受信データが上限を超えた", {}, out);
                oversize_.End();
            }
            return false;
        }
        out.reply += refusal(oversize_.Header());
        capture::LogMessage(ctx_, std::string(kOversizeLine));
        oversize_.End();
        bytes.remove_prefix(fs + 1);
        return true;
    }

    // A message given up at the receive time-out: the frame that ends it later (its tail, with no
    // header of its own) is no message that was kept, and is refused, so that the analyser sends it
    // again whole. True when `framed` is that tail: it is then kept raw with its line.
    void CutByPause() { cut_ = true; }
    // A frame that holds a start cutting the messages before it short (LastMessageStart): what came
    // before that start never got its FS and is kept raw with its line; the frame keeps the rest.
    void DropCutMessages(std::string& frame) const
    {
        if (const std::size_t start = LastMessageStart(frame)) {
            Abandon("FSが来ないまま次のメッセージが始まった", std::string_view(frame).substr(0, start));
            frame.erase(0, start);
        }
    }

    // A frame without a message header is no message: the tail of a message a pause cut (`accepted`
    // false: refused, so that the analyser sends it again whole) or bytes of no message (a wrong
    // speed, noise on the line: kept as stray bytes, answered as every FS is, never parsed and
    // refused one by one); true then. Otherwise what stands in front of its first header and is no
    // part of the exchange is kept raw, and false.
    bool WithoutMessage(const Hl7Block& block, std::string_view frame, bool& accepted)
    {
        if (block.messages.empty()) {
            accepted = !TailOfCut(frame);
            if (accepted) KeepUnread(kNoHeader, frame);
            return true;
        }
        cut_ = false;  // a frame with a header of its own ends what a pause cut
        KeepUnread("メッセージの外のデータを受信した", OutsideMessages(block.lead));
        return false;
    }

    // Reads each message of a frame alone, kept once: `prepare` gives the message's input and where
    // its bytes are held, false when it cannot be read (its blocks were lost). False when any message
    // of the frame was not kept: the frame's answer is then a refusal, the analyser sends the frame
    // again, and what was kept of it is known again then.
    using Prepare = std::function<bool(std::size_t, const BlockMessage&, parsers::ParseInput&, Held&)>;
    bool ParseEachMessage(const Hl7Block& block, const Prepare& prepare, LinkOutput& out)
    {
        bool kept = true;
        BeginFrame();
        for (std::size_t i = 0; i < block.messages.size(); ++i) {
            const BlockMessage& m = block.messages[i];
            KeepUnread("メッセージの外のデータを受信した", OutsideMessages(m.around));
            parsers::ParseInput input;
            Held held = Held::Nowhere;
            kept = prepare(i, m, input, held) &&
                   ParseOnce(ResendId(m.header), {}, input, m.text, held, out) != Kept::NotKept && kept;
        }
        return kept;
    }

    Oversize oversize_;

private:
    bool TailOfCut(std::string_view framed)
    {
        if (!std::exchange(cut_, false)) return false;
        Abandon("途中で無通信が続いたメッセージの残りを受信した", framed);
        return true;
    }

    bool cut_ = false;
};

// 2360: a message ends at its FS, wherever the FS stands in what arrived; the line ends right behind
// the FS go with it, those that come later belong to no message. The receptions without an FS before
// it lose their CR LF pairs (the analyser ends its segments with CR, and a CR LF at a reception's cut
// is none of its text), unless the message's segments end in CR LF: a message is read the same
// whether it came in one reception or in many.
class BiolisLink final : public AnsweringHl7Link {
public:
    explicit BiolisLink(const LinkEnv& env) : AnsweringHl7Link(env) {}

    void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) override
    {
        if (bytes.empty()) return;
        Heard(nowMs);
        if (FsFromEnd(bytes) == 7) LogReception(0, "受信データ中途出力(Write) -- ");
        if (oversize_.Active() &&
            !PastBound(bytes, out, [](std::string_view header) { return Acknowledgement(header, false); })) {
            out.wakeAtMs = WakeAt(oversize_.Active());
            return;
        }
        buffer_.append(bytes);
        const bool ends = bytes.find(kFs) != std::string_view::npos;
        if (!ends) earlier_ = buffer_.size();
        for (;;) {
            const std::size_t lead = std::min(buffer_.size(), buffer_.find_first_not_of(kBetween));
            buffer_.erase(0, lead);
            earlier_ -= std::min(earlier_, lead);
            // An arrival without an FS leaves none held: an FS ends its message in the arrival.
            if (!ends) break;
            const std::size_t fs = buffer_.find(kFs);
            if (fs == std::string::npos) break;
            const std::size_t end = std::min(buffer_.size(), buffer_.find_first_not_of("\r\n", fs + 1));
            std::string message = buffer_.substr(0, end);
            const std::size_t earlier = std::min(earlier_, fs);
            buffer_.erase(0, end);
            earlier_ -= std::min(earlier_, end);
            if (earlier > 0 && SegmentsEndInCr(std::string_view(message).substr(0, fs)))
                message = hor01::StripCrLf(std::string_view(message).substr(0, earlier)) + message.substr(earlier);
            OnMessage(std::move(message), out);
        }
        if (buffer_.size() > limit_) {
            MetBound(buffer_, out);
            buffer_.clear();
            earlier_ = 0;
        }
        out.wakeAtMs = WakeAt(!buffer_.empty() || oversize_.Active());
    }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (Due(!buffer_.empty(), nowMs)) {
            Abandon("FSが来ない", buffer_);
            cutHeader_ = std::string(MshSegment(std::string_view(buffer_).substr(0, 64 * 1024)));
            CutByPause();
            buffer_.clear();
            earlier_ = 0;
        }
        if (Due(oversize_.Active(), nowMs)) {
            Abandon("FSが来ない", {});
            oversize_.End();
        }
        out.wakeAtMs = WakeAt(!buffer_.empty() || oversize_.Active());
    }

private:
    void OnMessage(std::string message, LinkOutput& out)
    {
        if (Utf16(message)) {
            KeepRefused(kUtf16Line, message);
            out.reply += Acknowledgement(NarrowedHeader(message), false);
            return;
        }
        DropCutMessages(message);
        const Hl7Block block = SplitBlock(message);
        if (bool accepted = false; WithoutMessage(block, message, accepted)) {
            out.reply += Acknowledgement(accepted ? std::string_view(message) : cutHeader_, accepted);
            return;
        }
        LogReception(1);
        // The analyser answers a frame once, whatever it holds (its control ID is always "OUL"); each
        // message of it is read alone, from a block file of its own with the batch segments behind it.
        // Segments in front of the first header (a batch's headers, stray segments) are no part of
        // its message: a patient there belongs to no message of the frame.
        const bool leadHolds = block.lead.find_first_not_of(std::string_view("\x0b\r\n", 3)) != std::string_view::npos;
        const bool kept = ParseEachMessage(
            block,
            [&](std::size_t i, const BlockMessage& m, parsers::ParseInput& input, Held& held) {
                const char* from = i == 0 && !leadHolds ? message.data() : m.text.data();
                const std::string_view own(from, static_cast<std::size_t>(m.around.data() + m.around.size() - from));
                receive::BlockStore store = Store();
                held = store.Recreate() && store.Write(1, own) ? Held::InBlocks : Held::Nowhere;
                input.folder = store.Folder();
                input.blockCount = 1;
                input.readsBlocks = true;  // the parser reads the block, every line checked
                AddRecord(input, own);
                return !BlocksLost(store, m.text);
            },
            out);
        // Each message's block file took the place of the one before it, and the first holds nothing
        // in front of its header: the frame's block file is the whole frame again, so that a message
        // of it that gave no result, and the segments around, stay where its reception is kept.
        // Should that fail, the frame is kept raw.
        if (block.messages.size() > 1 || leadHolds) {
            receive::BlockStore store = Store();
            if (!store.Write(1, message)) KeepUnread("ブロックファイルに書けない", message);
        }
        out.reply += Acknowledgement(message, kept);
    }

    // The answer to a frame: its MSH-7 echoed, its control ID always "OUL".
    static std::string Acknowledgement(std::string_view message, bool kept)
    {
        // The seventh piece is the header's time. Where the first segment has fewer fields (a batch
        // header, a cut header) the piece runs on into the next segment: the answer takes it only to
        // its segment's end, as a line end or an FS inside a field would break the answer apart.
        std::string stamp = BarPiece(message.substr(0, 64 * 1024), 6);
        stamp.resize(std::min(stamp.size(), stamp.find_first_of("\r\n\x1c")));
        return "MSH|^~\\&|^BiOLiS30i^||^Laboratory Information System^||" + stamp +
               "||ACK^R23^ACK|OUL||2.5||||||ASCII|||\rMSA|" + AckCode(kept) + "|OUL\r\x1c\r";
    }

    // Whether a message's segments end in CR alone: a CR in it that no LF follows.
    static bool SegmentsEndInCr(std::string_view text)
    {
        for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
            if (at + 1 < text.size() && text[at + 1] != '\n') return true;
        return false;
    }

    std::string buffer_;        // Hl7Buffer: the message in progress
    std::size_t earlier_ = 0;   // the bytes at its front that came in receptions without an FS
    std::string cutHeader_;     // the header of the message a pause cut, for its tail's refusal
};

// 2590: messages framed VT .. FS, each frame answered with its own acknowledgement.
class MekLink final : public AnsweringHl7Link {
public:
    explicit MekLink(const LinkEnv& env) : AnsweringHl7Link(env) {}

    void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) override
    {
        if (bytes.empty()) return;
        Heard(nowMs);
        LogReception(++arrivals_);
        if (oversize_.Active()) {
            if (!PastBound(bytes, out, [this](std::string_view header) {
                    ReadHeader(MshSegment(header));
                    return Answer(ctx_.Now(), false);
                })) {
                out.wakeAtMs = WakeAt(Holding());
                return;
            }
            arrivals_ = 0;
        }
        framer_.Append(bytes);
        std::string message;
        while (framer_.Next(message)) {
            if (Utf16(message)) {
                KeepRefused(kUtf16Line, message);
                ReadHeader(NarrowedHeader(message));
                out.reply += Answer(ctx_.Now(), false);
                arrivals_ = 0;
                continue;
            }
            DropCutMessages(message);
            OnMessage(message, out);
            arrivals_ = 0;
        }
        if (framer_.Pending().size() > limit_) {
            MetBound(framer_.Pending(), out);
            framer_.Clear();
        }
        out.wakeAtMs = WakeAt(Holding());
    }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (Due(Holding(), nowMs)) {
            Abandon("FSが来ない", framer_.Pending());
            // Its tail is refused with this message's own control ID.
            if (const std::string_view header = MshSegment(framer_.Pending()); !header.empty()) ReadHeader(header);
            if (!framer_.Pending().empty()) CutByPause();
            framer_.Clear();
            oversize_.End();
        }
        out.wakeAtMs = WakeAt(Holding());
    }

private:
    void OnMessage(const std::string& message, LinkOutput& out)
    {
        const capture::LocalTime now = ctx_.Now();
        receive::BlockStore store = Store();
        const bool inBlock = store.Recreate() && store.Write(0, message);
        const Hl7Block block = SplitBlock(message);
        // Without a header the framed text is no message (garbage holds VT and FS as often as any
        // byte): it is answered with the last header's fields, as every frame is.
        if (bool accepted = false; WithoutMessage(block, message, accepted)) {
            out.reply += Answer(now, accepted);
            return;
        }
        // The analyser waits for one answer to each frame it sends, whatever the frame holds: a
        // second answer would be read as the answer to its next frame. The frame is answered with
        // the fields of its first message header (a batch's too, whose own headers name no message).
        // Each message of it (a batch, or messages one after another before the FS) is read alone.
        ReadHeader(block.messages.front().header);
        const bool kept = ParseEachMessage(
            block,
            [&](std::size_t, const BlockMessage& m, parsers::ParseInput& input, Held& held) {
                // The analyser's results come as OUL messages. A message of another kind (a query, an
                // admission) is answered as every message is, but nothing reads it, and its block file
                // goes with the next frame: it is kept raw with a log line.
                const std::string type = HeaderField(parsers::hl7::HeaderSegment(m.header), 9);
                const bool resultKind = type.substr(0, type.find('^')) == "OUL";
                // The parser gets the message framed as if it had come alone.
                input.folder = store.Folder();
                AddRecord(input, std::string(1, kVt) + std::string(m.text) + std::string(1, kFs));
                held = inBlock && resultKind ? Held::InBlocks : Held::Nowhere;
                return true;
            },
            out);
        out.reply += Answer(now, kept);
    }

    // Keeps the header's fields for the answer (the last header read).
    void ReadHeader(std::string_view header)
    {
        const parsers::hl7::Hl7Segment h = parsers::hl7::HeaderSegment(header);
        app_ = HeaderField(h, 3);
        facility_ = HeaderField(h, 4);
        control_ = HeaderField(h, 10);
        charset_ = HeaderField(h, 18);
    }

    // The acknowledgement of the message whose header was read last.
    std::string Answer(const capture::LocalTime& now, bool kept) const
    {
        return std::string(1, kVt) + "MSH|^~\\&|QZ_Varnet|Halvemoor|" + app_ + "|" + facility_ + "|" + now.Stamp() +
               "||ACK^R22^ACK_R22|" + control_ + "|P|2.5|||NE|AL||" + charset_ + "|||LAB-29^IHE\rMSA|" +
               AckCode(kept) + "|" + control_ + "\x1c\r";
    }

    // Bytes of a message begun: anything but the line ends between messages.
    bool Holding() const
    {
        return oversize_.Active() || framer_.Pending().find_first_not_of(kBetween) != std::string::npos;
    }

    MllpFramer framer_;
    int arrivals_ = 0;  // arrivals of the message in progress (the log numbers)
    // The last message header's sending application, facility, control ID and character set.
    std::string app_, facility_, control_, charset_;
};

} // namespace

bool Hl7HeaderForm(std::string_view text, std::size_t at)
{
    if (at > text.size() || text.substr(at, 4) != "MSH|") return false;
    const std::size_t from = at + 4;
    const std::size_t end = text.find('|', from);
    if (end == std::string_view::npos || end - from < 4 || end - from > 5) return false;
    // Behind an escape sequence ("\X0D\", an escaped line end) a header is a field's text that
    // quotes one, never a message that begins.
    if (at > 0 && text[at - 1] == text[from + 2]) return false;
    return std::all_of(text.begin() + from, text.begin() + end,
                       [](char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; });
}

bool Hl7HeaderCutsSegment(std::string_view text, std::size_t at)
{
    if (!Hl7HeaderForm(text, at)) return false;
    const std::string_view rest = text.substr(at);
    return !HeaderField(parsers::hl7::HeaderSegment(rest.substr(0, rest.find_first_of("\r\n\x1c"))), 9).empty();
}

std::unique_ptr<Link> MakeBiolisLink(const LinkEnv& env) { return std::make_unique<BiolisLink>(env); }

std::unique_ptr<Link> MakeMekLink(const LinkEnv& env) { return std::make_unique<MekLink>(env); }

} // namespace qz::capture3
