// Protocols without an end mark: every arrival is logged and kept at once; the message is whole
// once the instrument has been quiet for a while, whatever became of the connection meanwhile (the
// server lets the link finish its message after a close).
#include "capture3/link/Links.h"

#include <algorithm>
#include <vector>

#include "base/hor01/Hor01.h"
#include "base/foundation/TextCodec.h"

namespace qz::capture3 {

namespace {

class QuietLink final : public LinkBase {
public:
    QuietLink(const LinkEnv& env, QuietRule rule)
        : LinkBase(env), rule_(rule), carry_(env.carry ? env.carry : std::make_shared<LinkCarry>())
    {
    }
    ~QuietLink() override { ReleaseFolder(); }

    void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) override
    {
        if (bytes.empty()) {
            out.wakeAtMs = arrivals_.empty() ? -1 : dueAt_;
            return;
        }
        const int n = static_cast<int>(arrivals_.size());
        if (rule_.blocksPerArrival) {
            // The first arrival of a message makes the block folder anew; each arrival is its own
            // block, kept before anything else can happen to the connection.
            // The folder is the code's (and slot's), not the connection's: while another
            // connection's message still waits in it for its quiet time, this message is held in
            // memory only, and kept raw should nothing of it go over.
            receive::BlockStore store = Store();
            if (n == 0) {
                const bool free = carry_->blockFolderHolder == nullptr || carry_->blockFolderHolder == this;
                if (free) carry_->blockFolderHolder = this;
                blocksWhole_ = folderReady_ = free && store.Recreate();
            }
            LogReception(n);
            if (folderReady_) blocksWhole_ = store.Write(n, Kept(bytes)) && blocksWhole_;
        } else {
            LogReception(0);
        }
        arrivals_.emplace_back(bytes);
        held_ += bytes.size();
        if (held_ > limit_) {
            GiveUp("受信データが上限を超えた", Joined(), out);
            arrivals_.clear();
            held_ = 0;
            ReleaseFolder();
            return;
        }
        out.wakeAtMs = dueAt_ = nowMs + kQuietEndMs;
    }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (arrivals_.empty() || nowMs < dueAt_) {
            out.wakeAtMs = arrivals_.empty() ? -1 : dueAt_;
            return;
        }
        parsers::ParseInput input;
        if (rule_.blocksPerArrival) {
            input.folder = Store().Folder();
            input.blockCount = static_cast<int>(arrivals_.size());
        }
        const std::string all = Joined();
        const Held held = rule_.blocksPerArrival && blocksWhole_ ? Held::InBlocks : Held::Nowhere;
        arrivals_.clear();
        held_ = 0;
        ReleaseFolder();
        // Two messages sent inside one quiet time are read each on its own; one that the next
        // message's start cut short is kept raw and read not at all.
        const std::vector<std::string_view> messages = Split(all);
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const std::string_view message = messages[i];
            if (i + 1 < messages.size()) {
                if (message.find_first_not_of(std::string_view("\r\n\x0b\x1c ", 5)) == std::string_view::npos)
                    continue;
                if (!Whole(message)) {
                    Abandon("次のメッセージが始まりメッセージが途中で終わった", message);
                    continue;
                }
            }
            // The file and batch headers in front of a batch's first message belong to no message: a
            // part of the exchange, kept in its block files (raw where they are not), never parsed.
            if (rule_.start == QuietRule::Start::Hl7Header && BatchHeadersOnly(message)) {
                if (held == Held::Nowhere) KeepUnread("メッセージの外のデータを受信した", message);
                continue;
            }
            // Text with control bytes that no message of these codes holds (noise, a wrong speed,
            // a port scanner) is stray bytes, kept within the bound of such bytes; it is no message
            // to be parsed and refused piece by piece.
            if (HoldsForeignControl(message)) {
                KeepUnread("メッセージでないデータを受信した", message);
                continue;
            }
            // The parser gets the message as it came: its segments keep their own line ends.
            parsers::ParseInput one = input;
            AddRecord(one, message);
            // Text that a quiet time ended and that begins no message of the code is no part of
            // the exchange: its block file is no keeping for it.
            ParseAndMaybeEnd(one, std::string(message), Opens(message) ? held : Held::Nowhere, out);
        }
        out.wakeAtMs = -1;
    }

private:
    void ReleaseFolder()
    {
        if (carry_->blockFolderHolder == this) carry_->blockFolderHolder = nullptr;
    }
    // Where a message of the code begins after the start of `text`: an LT-130 message at a line
    // that begins with "p" (or wherever its "p RESULT" stands, should the one before have been cut
    // inside a line), an HL7 message at its "MSH|" (with the VT in front of it) where a line begins,
    // or at a whole header inside a line, which the one before was cut short by (a field whose value
    // ends in "MSH", or a text that quotes a header's beginning, begins nothing).
    bool StartsAt(std::string_view text, std::size_t at) const
    {
        const bool lineStart = text[at - 1] == '\r' || text[at - 1] == '\n';
        if (rule_.start == QuietRule::Start::Lt130Head)
            return (text[at] == 'p' && lineStart) || text.substr(at, 8) == "p RESULT";
        return (text.substr(at, 4) == "MSH|" && (lineStart || text[at - 1] == '\x0b' || Hl7HeaderCutsSegment(text, at))) ||
               (text[at] == '\x0b' && text.substr(at + 1, 4) == "MSH|");
    }
    // The text begins with a message's start (line ends before it aside).
    bool Opens(std::string_view text) const
    {
        const std::size_t at = text.find_first_not_of("\r\n");
        if (at == std::string_view::npos) return false;
        if (rule_.start == QuietRule::Start::Lt130Head) return text[at] == 'p';
        return text.substr(at, 4) == "MSH|" || text.substr(at, 5) == "\x0bMSH|";
    }
    std::vector<std::string_view> Split(std::string_view text) const
    {
        std::vector<std::string_view> parts;
        std::size_t from = 0;
        for (std::size_t at = 1; at < text.size(); ++at) {
            if (!StartsAt(text, at)) continue;
            if (text[at] == 'M' && text[at - 1] == '\x0b') continue;  // the VT before it started it
            parts.push_back(text.substr(from, at - from));
            from = at;
        }
        parts.push_back(text.substr(from));
        return parts;
    }
    // A message followed by another: whole when its last line has its end (and, framed from a VT,
    // when it has its FS).
    bool Whole(std::string_view message) const
    {
        const std::size_t first = message.find_first_not_of("\r\n");
        if (rule_.start == QuietRule::Start::Hl7Header && first != std::string_view::npos && message[first] == '\x0b')
            return message.find('\x1c') != std::string_view::npos;
        return message.back() == '\r' || message.back() == '\n' || message.back() == '\x1c';
    }

    // Text of the segments that wrap an HL7 batch (FHS, BHS) and line ends alone.
    static bool BatchHeadersOnly(std::string_view text)
    {
        bool any = false;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.size(), text.find_first_of("\r\n", at));
            const std::string_view segment = text.substr(at, end - at);
            if (!segment.empty()) {
                if (segment.substr(0, 4) != "FHS|" && segment.substr(0, 4) != "BHS|") return false;
                any = true;
            }
            at = end + 1;
        }
        return any;
    }

    // A control byte other than the tab, the line ends and the HL7 frame's VT and FS.
    static bool HoldsForeignControl(std::string_view text)
    {
        for (unsigned char c : text)
            if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x0B && c != 0x1C) || c == 0x7F) return true;
        return false;
    }

    std::string Kept(std::string_view bytes) const { return rule_.stripCrLf ? hor01::StripCrLf(bytes) : std::string(bytes); }
    std::string Joined() const
    {
        std::string all;
        for (const auto& a : arrivals_) all += a;
        return all;
    }

    QuietRule rule_;
    std::shared_ptr<LinkCarry> carry_;
    std::vector<std::string> arrivals_;
    std::size_t held_ = 0;
    std::int64_t dueAt_ = 0;
    bool folderReady_ = false;
    bool blocksWhole_ = false;  // every arrival of the message is its block file
};

} // namespace

std::unique_ptr<Link> MakeQuietLink(const LinkEnv& env, QuietRule rule)
{
    return std::make_unique<QuietLink>(env, rule);
}

} // namespace qz::capture3
