// HL7 2.5 over TCP: messages framed VT .. FS CR, each answered with its own acknowledgement (2360,
// 2590); and the readers that frame nothing, whose message ends after a quiet time (2970, 3110).
#include "capture3/link/Links.h"

#include <vector>

#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

namespace qz::capture3 {

namespace {

constexpr char kVt = 0x0B, kFs = 0x1C;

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
        while (start < buffer_.size() && (buffer_[start] == '\r' || buffer_[start] == '\n')) ++start;
        buffer_.erase(0, start);
        const std::size_t fs = buffer_.find(kFs);
        if (fs == std::string::npos) return false;
        message = buffer_.substr(0, fs + 1);
        buffer_.erase(0, fs + 1);
        return true;
    }
    void Append(std::string_view bytes) { buffer_.append(bytes); }
    const std::string& Pending() const { return buffer_; }
    void Clear() { buffer_.clear(); }

private:
    std::string buffer_;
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
        const auto msh = SplitBar(MshSegment(message));
        out.reply += "MSH|^~\\&|^BiOLiS30i^||^Laboratory Information System^||" + Piece(msh, 6) +
                     "||ACK^R23^ACK|OUL||2.5||||||ASCII|||\rMSA|AA|OUL\r\x1c\r";
        parsers::ParseInput input;
        input.folder = store.Folder();
        input.blockCount = 1;
        input.records.push_back(qz::FromCp932(message));
        Parse(input, message);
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
        out.reply += std::string(1, kVt) + "MSH|^~\\&|QZ_Varnet|Halvemoor|" + app_ + "|" + facility_ + "|" +
                     now.Stamp() + "||ACK^R22^ACK_R22|" + control_ + "|P|2.5|||NE|AL||" + charset_ +
                     "|||LAB-29^IHE\rMSA|AA|" + control_ + "\x1c\r";
        parsers::ParseInput input;
        input.folder = store.Folder();
        input.records.push_back(qz::FromCp932(message));
        ParseAndMaybeEnd(input, message, out);
    }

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
