// POCT1-A (2550): the device's messages framed by their root's closing tag, each acknowledged; the
// observations asked for once the device has told its status, each read and kept as it is
// acknowledged; after the end of topic what was kept goes over and the device is told to go on.
#include "capture3/link/Links.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "capture/common/CaptureLog.h"
#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"
#include "capture/common/ResultFile.h"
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

// Whether a message (its markup) holds a result block that the parser reads: a control
// observation (OBS.R02) is passed over whole.
bool HoldsResults(const std::string& markup)
{
    return NextBlock(markup, 0) != std::string::npos && markup.find("<OBS.R02>") == std::string::npos;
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

// What an observation is, whichever message carries it: the message without its header. The
// header's control_id and creation time belong to the sending, not to the observation: a device
// that did not get its answer sends the observation again under a new header, in the same
// conversation or in a whole new one. A measurement of its own differs in what it carries (its
// time, its sequence number, its values).
std::string WithoutHeader(const std::string& message) { return WithoutElement(message, "HDR"); }

// An observation message is read, and made durable, as it is acknowledged: the device forgets an
// observation once it got its "AA", whatever becomes of the conversation afterwards. Its result
// files wait in the work folder (from where the next start's recovery hands them over should the
// program be killed) and go over together at the end of topic, or when the conversation is cut
// short: a new hello, a long pause, the connection's end.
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
        }
        out.wakeAtMs = NextWake();
    }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (delayedAt_ >= 0 && nowMs >= delayedAt_) SendDelayed(out);
        if (Due(Waiting(), nowMs)) {
            // The device went quiet. A message it began and never ended is kept raw; what it was
            // told is kept goes over now. The conversation stays open: the device may go on.
            DropUnframed();
            HandOverAnswered("会話の途中で無通信が続いた");
        }
        out.wakeAtMs = NextWake();
    }

    void End(LinkOutput& out) override
    {
        DropUnframed();
        HandOverAnswered("会話の終わりが来ないまま接続が終わった");
        if (!pieces_.empty()) KeepUnread("会話の終わりが来ない", Conversation());
        pieces_.clear();
        observations_ = 0;
        conversationIds_.clear();
        delayed_.clear();
        delayedAt_ = -1;
        out.wakeAtMs = -1;
    }
    bool EndsAtDrop() const override { return true; }

private:
    // The observation request and the directive follow a pause after what came before them.
    static constexpr std::int64_t kPauseMs = 10;

    std::int64_t NextWake() const
    {
        const std::int64_t timeout = WakeAt(Waiting());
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
        // declaration) stays with it. A UTF-16 message begins where the framer found its start, and
        // its kind is read in its markup.
        const bool bytes = hor01::FormOf(message) == hor01::Form::Bytes;
        const std::size_t close = message.rfind("</");
        const std::vector<std::string> docs =
            bytes ? hor01::SplitDocuments(message, message.substr(close + 2, message.size() - close - 3))
                  : std::vector<std::string>{};
        if (!docs.empty()) {
            const std::size_t start = message.size() - docs.back().size();
            const std::size_t prolog = PrologStart(message, start);
            KeepUnread("メッセージの外のデータを受信した", std::string_view(message).substr(0, prolog));
            message.erase(0, prolog);
        }
        const std::string markup = hor01::Markup(message);
        const bool hello = markup.find("<HEL.R01>") != std::string::npos;
        if (pieces_.empty()) {
            if (!hello) {
                // No conversation is open: the message is not answered, and kept raw.
                KeepUnread("会話の外のメッセージを受信した", message);
                return;
            }
            controlId_ = 4001;
            ackId_ = 10001;
            conversationIds_.clear();
            blocksWhole_ = folderReady_ = Store().Recreate();
            Keep(0, message);
            pieces_.push_back(std::move(message));
            out.reply += Ack();
            return;
        }
        // A second hello goes on with the conversation, answered as any of its messages; what was
        // acknowledged before it goes over now, as the device may have begun anew.
        if (hello) HandOverAnswered("会話の終わりが来ないまま次の会話が始まった");
        const int n = static_cast<int>(pieces_.size());
        Keep(n, message);
        const bool end = markup.find("<EOT.R01>") != std::string::npos;
        const bool status = markup.find("<DST.R01>") != std::string::npos;
        pieces_.push_back(message);
        if (end) {
            if (!EndOfTopic()) {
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
        // Only a message with a patient's result block in it is read now; any other (the device's
        // own acknowledgement, a control observation) is answered and stands in its block file, read
        // with the whole conversation only should no observation come.
        const std::string type = hello || status || !HoldsResults(markup) ? "AA" : Observation(message);
        ++controlId_;
        ++ackId_;
        out.reply += Ack(type);
        if (status) Delay("REQ", nowMs);
    }

    // An observation message, read and made durable before its answer: "AA" once it is kept (or
    // was kept before: a resend after a lost answer adds nothing), "AE" when it could not be, or
    // when nothing of it could be read (a rule refused every document of it).
    std::string Observation(const std::string& message)
    {
        ++observations_;
        parsers::ParseInput input;
        const std::vector<std::string> docs = SampleDocuments(message);
        for (const std::string& doc : docs) AddDocument(input, doc);
        const bool noneRead = input.undecoded.size() == docs.size();
        input.folder = Store().Folder();
        input.blockCount = static_cast<int>(pieces_.size());
        const Held held = blocksWhole_ ? Held::InBlocks : Held::Nowhere;
        // The parse's files stay in the work folder: they wait there, durable, for the
        // conversation's end.
        std::vector<InWork> files;
        LinkOutput unused;  // the conversation's end never ends the program
        // Refused unread, with its raw copy and its error file: the device is told so, and what it
        // sends again is read again (it is not remembered as kept).
        const Kept kept = noneRead ? Parse(input, message, held, &files)
                                   : ParseOnce({}, WithoutHeader(message), input, message, held, unused, &files);
        if (kept == Kept::NotKept) {
            for (const InWork& file : files) capture::WithdrawWorkFile(file.file);
            return "AE";
        }
        if (!noneRead) conversationIds_.push_back(capture::MessageIdentity({}, WithoutHeader(message)));
        answered_.insert(answered_.end(), files.begin(), files.end());
        return noneRead ? "AE" : "AA";
    }

    // The end of topic: what was acknowledged goes over; a conversation without observations is
    // read whole as it came (its parse says it had no data). False when that could not be kept.
    bool EndOfTopic()
    {
        const bool read = observations_ > 0;
        observations_ = 0;
        if (read) {
            HandOverAnswered({});
            pieces_.clear();
            // The device ends its topic only once every observation of it was acknowledged: the
            // conversation ended normally, and the same observation later is another measurement.
            capture::SettleKept(ctx_, std::exchange(conversationIds_, {}));
            return true;
        }
        return Complete() != Kept::NotKept;
    }

    // The files of acknowledged observations go over, each once; `why` names the cut that brings
    // them over before the end of topic (empty at the end of topic itself).
    void HandOverAnswered(std::string_view why)
    {
        // Cut short, the device may not have had its last answer: what it sends again is a resend.
        if (!why.empty()) conversationIds_.clear();
        if (answered_.empty()) return;
        const std::vector<InWork> files = std::exchange(answered_, {});
        for (const InWork& file : files) {
            // Said as it goes over, naming its own patient; one that cannot go over waits in the
            // work folder for the next start (the move logs why).
            capture::CaptureContext named = ctx_;
            named.curKanjyaId = file.kanjyaId;
            named.curEntryKey = file.entryKey;
            capture::MoveToHandOver(named, file.file, capture::EmptyRule::Skip);
        }
        if (!why.empty())
            capture::LogMessage(ctx_, std::string(why) + "ため応答済みの結果" + std::to_string(files.size()) +
                                          "件を出力しました -- ");
    }

    // A message begun and not ended (blanks between messages aside).
    bool Unframed() const { return framer_.Pending().find_first_not_of(" \t\r\n") != std::string::npos; }
    // Something waits for the connection's next bytes: a message begun, or acknowledged observations.
    bool Waiting() const { return Unframed() || !answered_.empty(); }
    void DropUnframed()
    {
        if (!Unframed()) return;
        Abandon("メッセージの終わりが来ない", framer_.Pending());
        framer_.Reset();
    }
    std::string Conversation() const
    {
        std::string all;
        for (const std::string& piece : pieces_) all += piece;
        return all;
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
        for (const std::string& piece : pieces_)
            for (const std::string& doc : SampleDocuments(piece)) AddDocument(input, doc);
        const std::string all = Conversation();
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
    int observations_ = 0;             // observation messages of the conversation so far
    // The identities of the observations acknowledged since the conversation began or was last cut,
    // settled when it ends normally.
    std::vector<std::string> conversationIds_;
    // Result files of acknowledged observations, in the work folder, waiting to go over.
    std::vector<InWork> answered_;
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
    return std::make_unique<PoctLink>(env);
}

} // namespace qz::capture3
