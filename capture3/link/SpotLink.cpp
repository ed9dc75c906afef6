// The vital-signs monitor's SpotMessage dialogue (3140): each message buffered to the closing tag of
// its root element ("</Spot>"), answered by its kinds; the patient's name looked up for a
// UserInfoReq; a SendVitals parsed, once when the monitor sends it again after a cut connection.
#include "capture3/link/Links.h"

#include "base/hor01/Hor01.h"
#include "capture/common/CaptureDb.h"
#include "capture/common/CaptureLog.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/CheckedRecord.h"
#include "base/foundation/XmlTree.h"


#include <algorithm>

namespace qz::capture3 {

namespace {

// The closing tag of the root element the text begins ("</Spot>", "</SpotMessage>"): the message
// ends there, whatever its envelope is called. Empty while the root's start tag has not come whole.
std::string RootEnd(std::string_view text)
{
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        if (at + 1 >= text.size()) return {};
        if (text[at + 1] == '?' || text[at + 1] == '!') {  // declaration or comment before the root
            at = text.find('>', at);
            if (at == std::string_view::npos) return {};
            continue;
        }
        const std::size_t end = text.find_first_of(" \t\r\n/>", at + 1);
        if (end == std::string_view::npos || end == at + 1) return {};
        return "</" + std::string(text.substr(at + 1, end - at - 1)) + ">";
    }
    return {};
}

// Where a second document begins in `text` before `end` (its declaration, or the start tag of a
// root named as `endTag` closes it, after the first one's); npos when none does.
std::size_t NextDocument(std::string_view text, std::string_view endTag, std::size_t end)
{
    const std::string start = "<" + std::string(endTag.substr(2, endTag.size() - 3));
    auto isStart = [&](std::size_t at) {
        if (text.compare(at, 5, "<?xml") == 0) return true;
        if (text.compare(at, start.size(), start) != 0 || at + start.size() >= text.size()) return false;
        const char after = text[at + start.size()];
        return after == '>' || after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '/';
    };
    bool rootSeen = false;
    for (std::size_t at = text.find('<'); at != std::string_view::npos && at < end; at = text.find('<', at + 1)) {
        if (!isStart(at)) continue;
        const bool declaration = text[at + 1] == '?';
        if (rootSeen) return at;
        if (!declaration) rootSeen = true;
    }
    return std::string_view::npos;
}

// The character data that XML text stands for: entity and character references read once, so that
// an ID the monitor sent as "12&amp;3" is looked up as "12&3" and escaped once in the answer. Text
// that is no character data (a stray "<") is taken as it stands; a "&" that starts no reference
// stays a "&".
std::string XmlCharacters(const std::string& text)
{
    // A reference to a control character ("12&#0;34") or one XML does not define is no ID: it is
    // looked up as it stands, and so finds no patient.
    return qz::XmlDecodedText(text).value_or(text);
}

std::string Lines(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

class SpotLink final : public LinkBase {
public:
    explicit SpotLink(const LinkEnv& env)
        : LinkBase(env), carry_(env.carry ? env.carry : std::make_shared<LinkCarry>())
    {
    }

    void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) override
    {
        if (!bytes.empty()) Heard(nowMs);
        buffer_.append(bytes);
        // The end tag found for a document that the next one cut off, and where it stands: the next
        // document, of the same root, ends there at the earliest, so a run of start tags without their
        // ends is searched once, not once for each of them.
        std::string cutTag;
        std::size_t cutEnd = 0;
        for (;;) {
            const std::size_t blanks = hor01::LeadingBlanks(buffer_, lastForm_);
            buffer_.erase(0, blanks);
            scanned_ -= std::min(scanned_, blanks);
            if (buffer_.size() < 4) break;  // a document's form is told by its first four bytes
            if (hor01::FormOf(buffer_) != hor01::Form::Bytes) {
                if (!Utf16Message(out)) break;
                if (out.endProgram) return;
                continue;
            }
            const std::string endTag = RootEnd(buffer_);
            if (endTag.empty()) break;
            // Bytes searched before are not searched again (but for an end tag begun at their end).
            const std::size_t from =
                endTag == cutTag ? cutEnd : scanned_ > endTag.size() ? scanned_ - endTag.size() : 0;
            const std::size_t end = buffer_.find(endTag, from);
            if (end == std::string::npos) break;
            if (const std::size_t next = NextDocument(buffer_, endTag, end); next != std::string::npos) {
                // The next message began before this one's end tag: this one was cut off.
                // So is each document of the same root that begins before that end tag in turn: they
                // are given up one by one and leave the buffer at once.
                std::size_t cut = 0;
                for (std::size_t at = next; at != std::string::npos;) {
                    Abandon("終了タグが来ないまま次のメッセージが始まった", buffer_.substr(cut, at - cut));
                    cut = at;
                    if (buffer_.compare(cut, 5, "<?xml") == 0) break;  // its root may be another
                    at = NextDocument(std::string_view(buffer_).substr(cut), endTag, end - cut);
                    if (at != std::string::npos) at += cut;
                }
                buffer_.erase(0, cut);
                scanned_ = 0;
                cutTag = endTag;
                cutEnd = end - cut;
                continue;
            }
            std::string message = buffer_.substr(0, end + endTag.size());
            buffer_.erase(0, end + endTag.size());
            scanned_ = 0;
            lastForm_ = hor01::Form::Bytes;
            // Text in front of the document's first tag belongs to no message.
            const std::size_t first = message.find('<');
            KeepUnread("メッセージの外のデータを受信した", std::string_view(message).substr(0, first));
            message.erase(0, first);
            OnMessage(message, out);
            if (out.endProgram) return;
        }
        const std::size_t lead = hor01::LeadingBlanks(buffer_, lastForm_);
        buffer_.erase(0, lead);
        scanned_ = buffer_.size();
        if (buffer_.size() > limit_) {
            GiveUp("受信データが上限を超えた", buffer_, out);
            buffer_.clear();
            markup_.clear();
            scanned_ = utf16Scanned_ = 0;
        }
        out.wakeAtMs = WakeAt(!buffer_.empty());
    }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (Due(!buffer_.empty(), nowMs)) {
            Abandon("終了タグが来ない", buffer_);
            buffer_.clear();
            markup_.clear();
            scanned_ = utf16Scanned_ = 0;
        }
        out.wakeAtMs = WakeAt(!buffer_.empty());
    }

private:
    // A document sent in UTF-16 at the buffer's start: its end found in its markup (the root's
    // closing tag in its code units), then taken whole, as its bytes came, for its decoder. False
    // while its end has not come.
    bool Utf16Message(LinkOutput& out)
    {
        const hor01::Form form = hor01::FormOf(buffer_);
        hor01::AppendMarkup(buffer_, markup_.size() * 2, form, markup_);
        const std::string endTag = RootEnd(markup_);
        const std::size_t from = utf16Scanned_ > endTag.size() ? utf16Scanned_ - endTag.size() : 0;
        const std::size_t end = endTag.empty() ? std::string::npos : markup_.find(endTag, from);
        utf16Scanned_ = markup_.size();
        if (end == std::string::npos) return false;
        if (std::size_t next = NextDocument(markup_, endTag, end); next != std::string::npos) {
            // The next message began before this one's end tag: this one was cut off. The next one's
            // mark, when it has one, goes with it.
            if (next > 0 && buffer_.compare(next * 2 - 2, 2, form == hor01::Form::Utf16Le ? "\xFF\xFE" : "\xFE\xFF") == 0)
                --next;
            Abandon("終了タグが来ないまま次のメッセージが始まった", std::string_view(buffer_).substr(0, next * 2));
            buffer_.erase(0, next * 2);
            markup_.clear();
            utf16Scanned_ = 0;
            return true;
        }
        const std::string message = buffer_.substr(0, (end + endTag.size()) * 2);
        buffer_.erase(0, message.size());
        markup_.clear();
        utf16Scanned_ = 0;
        lastForm_ = form;
        buffer_.erase(0, hor01::LeadingBlanks(buffer_, lastForm_));
        OnMessage(message, out);
        return true;
    }

    void OnMessage(const std::string& raw, LinkOutput& out)
    {
        // The message's kind and the patient it asks for; the readings reach the parser checked. A
        // UTF-16 message is read in its own encoding (one whose bytes are not UTF-16 in its markup,
        // for its kind: its parse refuses it with the reason).
        std::string message;
        if (hor01::FormOf(raw) == hor01::Form::Bytes)
            message = capture::ExchangeText(raw);
        else if (CheckedText text = DecodeXml(raw, XmlUndeclared::Utf8); text.ok())
            message = std::move(text.text);
        else
            message = capture::ExchangeText(hor01::Markup(raw));
        const std::string matching = qz::ReplaceAll(message, "\"", "");
        int& count = carry_->spotCount;
        ++count;
        ++carry_->spotMessages;
        const std::string stamp = ctx_.Now().Stamp();
        if (matching.find("<Data Type=ConfirmConnection>") != std::string::npos) {
            out.reply += StatusAnswer();
            LogReception(count, "受信データ出力(接続要求) -- ");
            if (carry_->spotMessages == 1) capture::DataSaveFileTxt(ctx_, message, 3140, stamp, count);
        }
        if (matching.find("<Data Type=UserInfoReq>") != std::string::npos) {
            // The ID is read in the encoding the message declares; one whose bytes are not of it
            // is answered as it came, without a name.
            const CheckedText decoded = DecodeXml(raw, XmlUndeclared::Utf8);
            std::string id, name;
            if (PatientId(decoded.ok() ? qz::ReplaceAll(decoded.text, "\"", "") : matching, id) && decoded.ok())
                if (auto p = capture::CaptureDb::PatientIfReadable(ctx_, id)) name = p->shimei;
            out.reply += PatientAnswer(id, name);
            LogReception(count, "受信データ出力(ID要求) -- ");
            capture::DataSaveFileTxt(ctx_, message, 3140, stamp, count);
        }
        const bool read = matching.find("<Data Type=ConfirmConnection>") != std::string::npos ||
                          matching.find("<Data Type=UserInfoReq>") != std::string::npos ||
                          matching.find("<Data Type=SendVitals>") != std::string::npos;
        // A message that is neither answered nor parsed (an AuthenticateUser, a kind of its own) would
        // leave nothing of itself: it is kept raw, and still gets no answer.
        if (!read) KeepUnread("読み取らない種類のメッセージを受信した", raw);
        if (matching.find("<Data Type=SendVitals>") != std::string::npos) {
            capture::DataSaveFileTxt(ctx_, message, 3140, stamp, count);
            parsers::ParseInput input;
            AddDocument(input, raw);
            // The readings are the message without its communication info (the time it was sent).
            // A monitor that may not have had the answer sends them again, on the same connection
            // or its next one, and nothing tells that from a second measurement of equal readings:
            // kept both, and said. Its next readings on the same connection show that the answer
            // before arrived.
            const Kept kept = ParseAfterLastAnswer(WithoutElement(message, "CommInfo"), input, raw, Held::Nowhere,
                                                   out);  // the monitor's link writes no block files
            count = 0;
            // Readings that could not be stored get no answer: the monitor sends them again.
            if (kept == Kept::NotKept) return;
            out.reply += StatusAnswer();
        }
    }

    // The ID between "<Patient ID=" and "</Patient>", without ">" and line ends, trimmed, and read
    // as the XML text it is.
    static bool PatientId(const std::string& matching, std::string& id)
    {
        const std::string open = "<Patient ID=";
        const std::size_t from = matching.find(open);
        const std::size_t to = matching.find("</Patient>");
        if (from == std::string::npos || to == std::string::npos || to < from + open.size()) return false;
        std::string text = matching.substr(from + open.size(), to - from - open.size());
        text = qz::ReplaceAll(qz::ReplaceAll(qz::ReplaceAll(text, ">", ""), "\r\n", ""), "\n", "");
        id = XmlCharacters(qz::Trim(text));
        return true;
    }

    std::string Head() const
    {
        const capture::LocalTime t = ctx_.Now();
        const std::string ymd = t.DashedYmd();
        const std::string slashed = ymd.substr(0, 4) + "/" + ymd.substr(5, 2) + "/" + ymd.substr(8, 2);
        return Lines({"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<Spot>", "<CommInfo Type=\"Response\">",
                      "<TimeStamp>" + slashed + " " + t.LogText().substr(11) + "</TimeStamp>",
                      "<Status>OK</Status>", "<Message></Message>", "</CommInfo>"});
    }
    std::string StatusAnswer() const { return Head() + Lines({"</Spot>"}); }
    // Sent as UTF-16LE code units without a byte-order mark, as the monitor reads it.
    std::string PatientAnswer(const std::string& id, const std::string& name) const
    {
        const std::string text =
            Head() + Lines({"<Data Type=\"UserInfoReq\">",
                            "<Patient ID=\"" + qz::XmlEscape(id, qz::XmlLineBreaks::Drop) + "\">",
                            "<Name>" + qz::XmlEscape(name, qz::XmlLineBreaks::Drop) + "</Name>", "</Patient>",
                            "</Data>", "</Spot>"});
        return qz::ConvertText(text, "UTF-8", "UTF-16LE").value_or(std::string());
    }

    std::string buffer_;
    std::size_t scanned_ = 0;  // how much of buffer_ holds no end tag
    // A UTF-16 document at the buffer's start: the markup of its code units so far, how much of it
    // holds no end tag; the form of the document that came last (its line end may follow it).
    std::string markup_;
    std::size_t utf16Scanned_ = 0;
    hor01::Form lastForm_ = hor01::Form::Bytes;
    // The message counters are the program's: a monitor that reconnects goes on counting, and only
    // the first ConfirmConnection since the start is saved raw.
    std::shared_ptr<LinkCarry> carry_;
};

} // namespace

std::unique_ptr<Link> MakeSpotLink(const LinkEnv& env)
{
    return std::make_unique<SpotLink>(env);
}

} // namespace qz::capture3
