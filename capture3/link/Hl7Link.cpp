// HL7 2.5 over TCP: messages framed VT .. FS CR, each answered with its own acknowledgement (2360,
// 2590); and the readers that frame nothing, whose message ends after a quiet time (2970, 3110).
#include "capture3/link/Links.h"

#include <algorithm>
#include <vector>

#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

namespace qz::capture3 {

namespace {

constexpr char kVt = 0x0B, kFs = 0x1C;
// What an empty frame holds: its framing bytes and line ends.
constexpr std::string_view kBlankFrame("\x0b\x1c\r\n", 4);

std::vector<std::string_view> SplitBar(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (std::size_t at = text.find('|'); at != std::string_view::npos; at = text.find('|', from)) {
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

// The message header segment of a framed message: its first segment when that is MSH (a VT in
// front is no part of it); empty otherwise.
std::string_view MshSegment(std::string_view message)
{
    while (!message.empty() && (message.front() == kVt || message.front() == '\r' || message.front() == '\n'))
        message.remove_prefix(1);
    if (message.substr(0, 3) != "MSH") return {};
    return message.substr(0, message.find_first_of("\r\n"));
}

std::string Piece(const std::vector<std::string_view>& pieces, std::size_t i)
{
    return i < pieces.size() ? std::string(pieces[i]) : std::string();
}

// Cuts whole MLLP messages (from VT, or from the first byte that is no line end, up to and with
// FS) out of a stream. The CR after FS, early or late, belongs to no message.
class MllpFramer {
public:
    // The next whole message, or false.
    bool Next(std::string& message)
    {
        std::size_t start = 0;
        for (;;) {
            while (start < buffer_.size() && (buffer_[start] == '\r' || buffer_[start] == '\n')) ++start;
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

class Hl7Link final : public LinkBase {
public:
    explicit Hl7Link(const LinkEnv& env) : LinkBase(env), r22_(ctx_.Code4() == "2590") {}

    void Feed(std::string_view bytes, std::int64_t, LinkOutput& out) override
    {
        if (bytes.empty()) return;
        framer_.Append(bytes);
        if (r22_) LogReception(++arrivals_);
        std::string message;
        while (framer_.Next(message)) {
            if (r22_)
                OnR22(message, out);
            else
                OnR23(message, out);
            arrivals_ = 0;
        }
        if (framer_.Pending().size() > limit_) {
            GiveUp("受信データが上限を超えた", framer_.Pending(), out);
            framer_.Clear();
        }
    }

private:
    void OnR23(const std::string& message, LinkOutput& out)
    {
        receive::BlockStore store = Store();
        if (store.Recreate()) store.Write(1, message);
        LogReception(1);
        parsers::ParseInput input;
        input.folder = store.Folder();
        input.blockCount = 1;
        input.records.push_back(qz::FromCp932(message));
        // The answer follows the parse: a message whose results could not be kept is rejected.
        const std::string code = AckCode(Parse(input, message));
        const auto msh = SplitBar(MshSegment(message));
        out.reply += "MSH|^~\\&|^BiOLiS30i^||^Laboratory Information System^||" + Piece(msh, 6) +
                     "||ACK^R23^ACK|OUL||2.5||||||ASCII|||\rMSA|" + code + "|OUL\r\x1c\r";
    }

    void OnR22(const std::string& message, LinkOutput& out)
    {
        const capture::LocalTime now = ctx_.Now();
        receive::BlockStore store = Store();
        if (store.Recreate()) store.Write(0, message);
        const std::string_view msh = MshSegment(message);
        if (!msh.empty()) {
            const auto p = SplitBar(msh);
            app_ = qz::Trim(Piece(p, 2));
            facility_ = qz::Trim(Piece(p, 3));
            control_ = qz::Trim(Piece(p, 9));
            charset_ = qz::Trim(Piece(p, 17));
        }
        parsers::ParseInput input;
        input.folder = store.Folder();
        input.records.push_back(qz::FromCp932(message));
        const std::string code = AckCode(ParseAndMaybeEnd(input, message, out));
        out.reply += std::string(1, kVt) + "MSH|^~\\&|QZ_Varnet|Halvemoor|" + app_ + "|" + facility_ + "|" +
                     now.Stamp() + "||ACK^R22^ACK_R22|" + control_ + "|P|2.5|||NE|AL||" + charset_ +
                     "|||LAB-29^IHE\rMSA|" + code + "|" + control_ + "\x1c\r";
    }

    // "AA" for a message that was kept; "AR" (rejected, to be sent again) for one whose results
    // could not be stored.
    static std::string AckCode(Kept kept) { return kept == Kept::NotKept ? "AR" : "AA"; }

    const bool r22_;
    MllpFramer framer_;
    int arrivals_ = 0;  // arrivals of the message in progress (2590's log numbers)
    // The last message header's sending application, facility, control ID and character set.
    std::string app_, facility_, control_, charset_;
};

} // namespace

std::unique_ptr<Link> MakeHl7Link(const LinkEnv& env)
{
    const std::string code = env.ctx.Code4();
    if (code == "2360" || code == "2590") return std::make_unique<Hl7Link>(env);
    if (code == "2970" || code == "3110") return MakeQuietLink(env, QuietRule{true, true});
    return nullptr;
}

} // namespace qz::capture3
