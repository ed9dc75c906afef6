// POCT1-A (2550): the device's messages framed by their root's closing tag, each acknowledged; the
// observations asked for once the device has told its status; after the end of topic the
// conversation is parsed and the device told to go on.
#include "capture3/link/Links.h"

#include <algorithm>
#include <vector>

#include "base/hor01/Hor01.h"
#include "base/foundation/TextCodec.h"

namespace qz::capture3 {

namespace {

// Where the next result block (SVC element) of a message begins at or after `from`; npos: none.
std::size_t NextBlock(const std::string& message, std::size_t from)
{
    for (std::size_t at = message.find("<SVC", from); at != std::string::npos; at = message.find("<SVC", at + 4)) {
        const char after = at + 4 < message.size() ? message[at + 4] : '\0';
        if (after == '>' || after == ' ' || after == '\t' || after == '\r' || after == '\n') return at;
    }
    return std::string::npos;
}

// An observation message of several result blocks as one document per block, each with the
// message's text before the first block and after the last, so that a block whose bytes are not
// Shift_JIS is refused alone and the samples beside it go over. A message of one block, or one
// whose blocks do not stand one after the other, stays whole. ("<" is never the second byte of a
// Shift_JIS character: the tags are found in the bytes as they came.)
std::vector<std::string> SampleDocuments(const std::string& message)
{
    static constexpr std::string_view kClose = "</SVC>";
    std::vector<std::pair<std::size_t, std::size_t>> blocks;
    std::size_t first = NextBlock(message, 0), at = first;
    while (at != std::string::npos) {
        const std::size_t close = message.find(kClose, at);
        if (close == std::string::npos) return {message};
        std::size_t end = close + kClose.size();
        while (end < message.size() && (message[end] == '\r' || message[end] == '\n')) ++end;
        blocks.emplace_back(at, end);
        at = NextBlock(message, end);
        if (at != std::string::npos && message.find_first_not_of(" \t\r\n", end) != at) return {message};
    }
    if (blocks.size() < 2) return {message};
    const std::string before = message.substr(0, first), after = message.substr(blocks.back().second);
    std::vector<std::string> docs;
    for (const auto& [from, to] : blocks) docs.push_back(before + message.substr(from, to - from) + after);
    return docs;
}

// Where the prolog of the document that starts at `start` begins: its XML declarations and
// comments, and the blanks between them, in front of it.
std::size_t PrologStart(const std::string& message, std::size_t start)
{
    constexpr std::string_view kBlanks(" \t\r\n");
    std::size_t at = start;
    for (;;) {
        const std::size_t last = at == 0 ? std::string::npos : message.find_last_not_of(kBlanks, at - 1);
        at = last == std::string::npos ? 0 : last + 1;
        if (at < 2 || message[at - 1] != '>' || (message[at - 2] != '?' && message[at - 2] != '-')) break;
        const std::size_t open = message.rfind(message[at - 2] == '?' ? "<?" : "<!--", at - 2);
        if (open == std::string::npos) break;
        at = open;
    }
    return std::min(message.find_first_not_of(kBlanks, at), start);
}

std::string Leaf(std::string_view name, const std::string& value)
{
    std::string leaf = "<";
    leaf.append(name).append(" V=\"").append(value).append("\"/>");
    return leaf;
}

class PoctLink final : public LinkBase {
public:
    // Every message of the dialogue, whatever the version of its root ("</OBS.R02>" as well as
    // "</OBS.R01>"), is one of the conversation.
    explicit PoctLink(const LinkEnv& env) : LinkBase(env), framer_(kMessageLimit, ".R##>") {}

    void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) override
    {
        if (!bytes.empty()) Heard(nowMs);
        for (std::string& message : framer_.Feed(bytes)) OnMessage(std::move(message), nowMs, out);
        if (framer_.Overflowed()) {
            GiveUp("受信データが上限を超えた", framer_.Pending(), out);
            framer_.Reset();
            pieces_.clear();
        }
        out.wakeAtMs = NextWake();
    }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (delayedAt_ >= 0 && nowMs >= delayedAt_) SendDelayed(out);
        if (Due(Holding(), nowMs)) {
            // The end of topic never came: nothing of the conversation is read.
            Abandon("会話の終わりが来ない", Held());
            pieces_.clear();
            framer_.Reset();
        }
        out.wakeAtMs = NextWake();
    }

private:
    // The observation request and the directive follow a pause after what came before them.
    static constexpr std::int64_t kPauseMs = 10;

    std::int64_t NextWake() const
    {
        const std::int64_t timeout = WakeAt(Holding());
        if (delayedAt_ < 0) return timeout;
        return timeout < 0 ? delayedAt_ : std::min(timeout, delayedAt_);
    }

    void Delay(std::string kind, std::int64_t nowMs)
    {
        delayed_ = std::move(kind);
        delayedAt_ = nowMs + kPauseMs;
    }

    // The message waiting for its pause, its control ID raised and its header dated now. A message
    // that comes before the pause is over is answered after it, so the numbers stay in order.
    void SendDelayed(LinkOutput& out)
    {
        if (delayed_.empty()) return;
        ++controlId_;
        if (delayed_ == "REQ")
            out.reply += Wrap("REQ", Leaf("REQ.request_cd", "ROBS"));
        else
            out.reply += Wrap("DTV", Leaf("DTV.command_cd", "START_CONTINUOUS"));
        delayed_.clear();
        delayedAt_ = -1;
    }

    void OnMessage(std::string message, std::int64_t nowMs, LinkOutput& out)
    {
        SendDelayed(out);
        // Bytes in front of the root's start tag belong to no message: stray text, or a message cut
        // off. They are kept raw and read not at all; the document's own prolog (its XML
        // declaration) stays with it.
        const std::size_t close = message.rfind("</");
        const std::vector<std::string> docs =
            hor01::SplitDocuments(message, message.substr(close + 2, message.size() - close - 3));
        if (!docs.empty()) {
            const std::size_t start = message.size() - docs.back().size();
            const std::size_t prolog = PrologStart(message, start);
            KeepUnread("メッセージの外のデータを受信した", std::string_view(message).substr(0, prolog));
            message.erase(0, prolog);
        }
        const bool hello = message.find("<HEL.R01>") != std::string::npos;
        if (hello && !pieces_.empty()) {
            // The device began a conversation anew: the one in progress never got its end of topic,
            // and nothing of it is read.
            std::string all;
            for (const std::string& piece : pieces_) all += piece;
            Abandon("会話の終わりが来ないまま次の会話が始まった", all);
            pieces_.clear();
        }
        if (pieces_.empty()) {
            if (!hello) {
                // No conversation is open: the message is not answered, and kept raw.
                KeepUnread("会話の外のメッセージを受信した", message);
                return;
            }
            controlId_ = 4001;
            ackId_ = 10001;
            blocksWhole_ = folderReady_ = Store().Recreate();
            Keep(0, message);
            pieces_.push_back(std::move(message));
            out.reply += Ack();
            return;
        }
        const int n = static_cast<int>(pieces_.size());
        Keep(n, message);
        const bool end = message.find("<EOT.R01>") != std::string::npos;
        const bool status = message.find("<DST.R01>") != std::string::npos;
        pieces_.push_back(std::move(message));
        if (end) {
            if (Complete() == Kept::NotKept) {
                // The observations could not be stored: the end of topic is answered with an error
                // acknowledgement instead of the directive, so the device keeps them.
                ++controlId_;
                ++ackId_;
                out.reply += Ack("AE");
                return;
            }
            Delay("DTV", nowMs);
            return;
        }
        ++controlId_;
        ++ackId_;
        out.reply += Ack();
        if (status) Delay("REQ", nowMs);
    }

    // A conversation begun, or a message of one begun (blanks between messages aside).
    bool Holding() const
    {
        return !pieces_.empty() || framer_.Pending().find_first_not_of(" \t\r\n") != std::string::npos;
    }
    std::string Held() const
    {
        std::string all;
        for (const std::string& piece : pieces_) all += piece;
        return all + framer_.Pending();
    }

    // Each message of the conversation is its block file as soon as it has come.
    void Keep(int n, const std::string& message)
    {
        if (folderReady_) blocksWhole_ = Store().Write(n, message) && blocksWhole_;
        LogReception(n);
    }

    Kept Complete()
    {
        parsers::ParseInput input;
        std::string all;
        for (const std::string& piece : pieces_) {
            for (const std::string& doc : SampleDocuments(piece)) AddDocument(input, doc);
            all += piece;
        }
        input.folder = Store().Folder();
        input.blockCount = static_cast<int>(pieces_.size());
        pieces_.clear();
        // The conversation's end does not end the program; a conversation without readings (a
        // hello, a device status, the end of topic) stands in its block files like any other.
        return Parse(input, all, blocksWhole_ ? Held::InBlocks : Held::Nowhere);
    }

    std::string Header() const
    {
        const capture::LocalTime t = ctx_.Now();
        const std::string dttm = t.DashedYmd() + "T" + t.LogText().substr(11) + "+01:00";
        return "<HDR>" + Leaf("HDR.control_id", std::to_string(controlId_)) + Leaf("HDR.version_id", "POCT1") +
               Leaf("HDR.creation_dttm", dttm) + "</HDR>";
    }
    std::string Wrap(const std::string& kind, const std::string& body) const
    {
        return "<" + kind + ".R01>" + Header() + "<" + kind + ">" + body + "</" + kind + "></" + kind + ".R01>";
    }
    std::string Ack(const std::string& type = "AA") const
    {
        return Wrap("ACK", Leaf("ACK.type_cd", type) + Leaf("ACK.ack_control_id", std::to_string(ackId_)));
    }

    hor01::Framer framer_;
    std::vector<std::string> pieces_;  // the conversation so far, the hello first
    long controlId_ = 4001;
    long ackId_ = 10001;
    bool folderReady_ = false;
    bool blocksWhole_ = false;    // every message of the conversation is its block file
    std::string delayed_;         // "REQ" or "DTV": sent once its pause is over
    std::int64_t delayedAt_ = -1;
};

} // namespace

std::unique_ptr<Link> MakePoctLink(const LinkEnv& env)
{
    if (env.ctx.Code4() == "2550") return std::make_unique<PoctLink>(env);
    return nullptr;
}

} // namespace qz::capture3
