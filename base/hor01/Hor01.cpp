/*
 * Cuts a byte stream into whole XML documents and reads single facts out of them by plain text
 * search, without building a tree. Framer::Feed gathers bytes, FindEnd settles the document's form
 * and looks for the root's closing tag, and the finished document leaves as the bytes it came in.
 * For UTF-16 the search runs on a side copy holding one byte per code unit, so an offset there is
 * half the offset in the buffer. The buffer, that copy and the search position describe the same
 * document and have to change together. The free functions keep no state between calls.
 */
#include "base/hor01/Hor01.h"

#include "base/foundation/XmlTree.h"

#include <array>
#include <optional>
#include <utility>

namespace qz::hor01 {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The dot is left out on purpose of the walk in FindRootClose: going back from the dot in
// "</OBS.HOR01>" it gathers "OBS" and stops at the slash.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Where `pattern` matches `text` at `at` ("#" in it: any digit); npos when it does not, else the
// end of the match.
std::size_t MatchAt(const std::string& text, std::size_t at, std::string_view pattern) {
    // `at` must not lie past the end of `text`, or the unsigned subtraction wraps; FindRootClose
    // passes positions that find() returned.
    if (text.size() - at < pattern.size()) return std::string::npos;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = text[at + i];
        if (pattern[i] == '#' ? (c < '0' || c > '9') : c != pattern[i]) return std::string::npos;
    }
    return at + pattern.size();
}

// End (one past) of the first root closing tag "</NAME<rootEnd>" at or after `from`, or npos.
std::size_t FindRootClose(const std::string& text, std::size_t from, std::string_view rootEnd) {
    // The fixed part before the first "#" can be searched for directly: ".R##>" gives ".R".
    // Without a "#", find() returns npos and substr keeps the whole pattern.
    const std::string_view lead = rootEnd.substr(0, rootEnd.find('#'));
    for (std::size_t at = text.find(lead, from); at != std::string::npos; at = text.find(lead, at + 1)) {
        const std::size_t end = MatchAt(text, at, rootEnd);
        if (end == std::string::npos) continue;
        std::size_t p = at;
        while (p > 0 && IsNameChar(text[p - 1])) --p;
        // Takes a closing tag with a name before the dot: in "</OBS.HOR01>" the match is at 5 and
        // p ends at 2, right after "</". A start tag "<OBS.HOR01>" has no slash there and is
        // passed over.
        if (p != at && p >= 2 && text[p - 2] == '<' && text[p - 1] == '/') return end;
    }
    return std::string::npos;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

Form FormOf(std::string_view document) {
    using namespace std::string_view_literals;
    const std::string_view head = document.substr(0, 4);
    // The sv suffix keeps the NULs inside these literals; as plain C strings they would end at the
    // first one. Fewer than four bytes compare unequal to the four-byte forms.
    if (head.substr(0, 2) == "\xFF\xFE"sv || head == "<\0?\0"sv) return Form::Utf16Le;
    if (head.substr(0, 2) == "\xFE\xFF"sv || head == "\0<\0?"sv) return Form::Utf16Be;
    return Form::Bytes;
}

void AppendMarkup(std::string_view bytes, std::size_t from, Form form, std::string& out) {
    const int low = form == Form::Utf16Le ? 0 : 1;
    // A last odd byte is left alone; it is read once its other half has arrived.
    for (std::size_t at = from; at + 1 < bytes.size(); at += 2) {
        const unsigned char lo = static_cast<unsigned char>(bytes[at + low]);
        const unsigned char hi = static_cast<unsigned char>(bytes[at + 1 - low]);
        // Exactly one byte goes out per code unit, whatever the unit holds. FindEnd relies on this
        // when it turns markup offsets into byte offsets.
        out += hi == 0 && lo < 0x80 ? static_cast<char>(lo) : '\x80';
    }
}

std::size_t LeadingBlanks(std::string_view bytes, Form after) {
    std::size_t lead = 0;
    if (after != Form::Bytes) {
        // Index of the low byte within a code unit. After a little-endian document, CR 00 LF 00
        // counts as four bytes of blanks.
        const int low = after == Form::Utf16Le ? 0 : 1;
        while (lead + 1 < bytes.size() && bytes[lead + 1 - low] == '\0' && IsBlank(bytes[lead + low])) lead += 2;
        // Half a code unit that may be a blank's: its other half decides when it comes.
        if (lead + 1 == bytes.size() && (low == 0 ? IsBlank(bytes[lead]) : bytes[lead] == '\0')) return lead;
    }
    while (lead < bytes.size() && IsBlank(bytes[lead])) ++lead;
    return lead;
}

std::string Markup(std::string_view document) {
    const Form form = FormOf(document);
    if (form == Form::Bytes) return std::string(document);
    std::string out;
    AppendMarkup(document, 0, form, out);
    return out;
}

// Call this before a document's form is decided: erasing at the front later would shift the buffer
// against markup_ and scanned_.
void Framer::DropLeadingBlanks() {
    // Blanks between documents are no pending data, so that the next document starts clean.
    buffer_.erase(0, LeadingBlanks(buffer_, lastForm_));
}

std::size_t Framer::FindEnd() {
    if (!decided_) {
        // A document's form is told by its first four bytes; no document is complete before them.
        if (buffer_.size() < 4) return std::string::npos;
        form_ = FormOf(buffer_);
        decided_ = true;
        markup_.clear();
        scanned_ = 0;
    }
    if (form_ == Form::Bytes) return FindRootClose(buffer_, scanned_, rootEnd_);
    // markup_.size() * 2 is the number of buffer bytes already converted, so each arrival converts
    // just its new code units.
    AppendMarkup(buffer_, markup_.size() * 2, form_, markup_);
    const std::size_t end = FindRootClose(markup_, scanned_, rootEnd_);
    // Back from code units to bytes: an end at 40 in the markup is byte 80 of the buffer.
    return end == std::string::npos ? end : end * 2;
}

std::vector<std::string> Framer::Feed(std::string_view bytes) {
    std::vector<std::string> out;
    // After an overflow the new bytes are not even stored, so the buffer stays as it was for the
    // log.
    if (overflowed_) return out;
    buffer_.append(bytes);
    if (!decided_) DropLeadingBlanks();
    for (;;) {
        const std::size_t end = FindEnd();
        if (end == std::string::npos) break;
        out.emplace_back(buffer_, 0, end);
        buffer_.erase(0, end);
        // Kept before form_ is reset, because the line end following a UTF-16 document is itself
        // in UTF-16 and DropLeadingBlanks must know its byte order.
        lastForm_ = form_;
        DropLeadingBlanks();
        decided_ = false;
        form_ = Form::Bytes;
        markup_.clear();
        scanned_ = 0;
    }
    // A closing tag may be completed by the next arrival: search again from its possible start.
    const std::size_t searched = decided_ && form_ != Form::Bytes ? markup_.size() : buffer_.size();
    // Backing up by the pattern's length is enough, as FindRootClose reads the name before it
    // backwards. With the seven characters of ".HOR01>" and 100 searched, the next search starts
    // at 93.
    scanned_ = searched > rootEnd_.size() ? searched - rootEnd_.size() : 0;
    // Tested after the complete documents are taken out, so a large arrival of many whole
    // documents does not overflow; exactly limit_ bytes still pass.
    if (buffer_.size() > limit_) overflowed_ = true;
    return out;
}

void Framer::Reset() {
    buffer_.clear();
    scanned_ = 0;
    decided_ = false;
    // lastForm_ goes back too: a new stream must not have its first blanks read in the byte order
    // of the old one.
    form_ = lastForm_ = Form::Bytes;
    markup_.clear();
    overflowed_ = false;
}

bool HasRootStart(std::string_view bytes) {
    const std::string markup = Markup(bytes);
    const std::string_view document = markup;
    // The last closing tag in the text is taken as the root's.
    const std::size_t close = document.rfind("</");
    if (close == std::string_view::npos) return false;
    const std::size_t end = document.find('>', close);
    if (end == std::string_view::npos) return false;
    const std::string open = "<" + std::string(document.substr(close + 2, end - close - 2));
    for (std::size_t at = document.find(open); at != std::string_view::npos && at < close;
         at = document.find(open, at + 1)) {
        const std::size_t after = at + open.size();
        // The name must end here, so that "<OBS.HOR012>" does not pass for "<OBS.HOR01>".
        if (after < document.size() && (document[after] == '>' || IsBlank(document[after]))) return true;
    }
    return false;
}

int NestingDepth(std::string_view document, int cap) {
    int depth = 0, deepest = 0;
    for (std::size_t at = document.find('<'); at != std::string_view::npos; at = document.find('<', at + 1)) {
        if (at + 1 >= document.size()) break;
        const char next = document[at + 1];
        if (next == '?' || next == '!') continue;
        if (next == '/') {
            // A stray closing tag does not take the depth below zero, which would hide later
            // nesting.
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        const std::size_t end = document.find('>', at);
        if (end == std::string_view::npos) break;
        if (document[end - 1] == '/') continue;  // an empty element
        // deepest is raised on a new maximum alone, and the scan stops once it reaches cap.
        // "<A><B/><C></C></A>" gives 2: A makes 1, B is skipped, C makes 2.
        if (++depth > deepest && (deepest = depth) >= cap) return cap;
    }
    return deepest;
}

std::string StripCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In CR CR LF the first CR stays and the pair after it goes.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

Kind Classify(std::string_view message) {
    // The table's order decides, not the position in the message: with both a DST and an OBS
    // marker the result is Dst.
    static constexpr std::array<std::pair<std::string_view, Kind>, 6> kMarkers{{
        {"</HDR><DST>", Kind::Dst},
        {"</HDR><CAL>", Kind::Cal},
        {"</HDR><QCL>", Kind::Qcl},
        {"</HDR><OBS>", Kind::Obs},
        {"</HDR><RGT>", Kind::Rgt},
        {"</HDR><END>", Kind::End},
    }};
    // Markup comes first, since in UTF-16 the bytes of CR and LF are not neighbours and no pair
    // would be found.
    const std::string text = StripCrLf(Markup(message));
    for (const auto& [marker, kind] : kMarkers)
        if (text.find(marker) != std::string::npos) return kind;
    return Kind::Other;
}

// `settm` is inserted unescaped, so the caller passes text that can stand between double quotes as
// it is.
std::string AckFrame(std::string_view settm) {
    const std::string crlf = "\r\n";
    return "<ACK.HOR01>" + crlf + "<HDR>" + crlf + "<MSGVR V=\"100\"/>" + crlf + "</HDR>" + crlf + "<ACK>" + crlf +
           "<ANSTP V=\"A00\"/>" + crlf + "<SETTM V=\"" + std::string(settm) + "\"/>" + crlf + "</ACK>" + crlf +
           "</ACK.HOR01>" + crlf;
}

std::string RefusalFrame(std::string_view settm) {
    return "<ACK.HOR01><HDR><MSGVR V=\"100\"/></HDR><ACK><ANSTP V=\"N12\"/><SETTM V=\"" + std::string(settm) +
           "\"/></ACK></ACK.HOR01>";
}

// The view returned points into `document`, which has to outlive it.
std::optional<std::string_view> WrittenValueElement(std::string_view document, std::string_view name) {
    const std::string open = "<" + std::string(name);
    for (std::size_t at = document.find(open); at != std::string_view::npos; at = document.find(open, at + 1)) {
        std::size_t p = at + open.size();
        if (p >= document.size() || !IsBlank(document[p])) continue;  // "<PIDX" is another element
        // Attributes up to the tag's end: name = "value" (or 'value'); a ">" inside quotes is text.
        for (;;) {
            while (p < document.size() && IsBlank(document[p])) ++p;
            // The first element of this name decides: when its tag ends without a V, later ones
            // are not tried.
            if (p >= document.size() || document[p] == '>' || document[p] == '/') return std::nullopt;
            const std::size_t nameStart = p;
            while (p < document.size() && IsNameChar(document[p])) ++p;
            const std::string_view attr = document.substr(nameStart, p - nameStart);
            while (p < document.size() && IsBlank(document[p])) ++p;
            if (attr.empty() || p >= document.size() || document[p] != '=') return std::nullopt;
            ++p;
            while (p < document.size() && IsBlank(document[p])) ++p;
            if (p >= document.size() || (document[p] != '"' && document[p] != '\'')) return std::nullopt;
            // The value ends at the same kind of quote that opened it, so the other kind may stand
            // inside.
            const std::size_t endQuote = document.find(document[p], p + 1);
            if (endQuote == std::string_view::npos) return std::nullopt;
            // In <PID T="a>b" V="64"/> the loop passes over T with its ">" and returns 64.
            if (attr == "V") return document.substr(p + 1, endQuote - p - 1);
            p = endQuote + 1;
        }
    }
    return std::nullopt;
}

std::string ValueElement(std::string_view document, std::string_view name) {
    const std::optional<std::string_view> written = WrittenValueElement(document, name);
    // An element with an empty value gives the same result as no element; WrittenValueElement
    // tells the two apart.
    if (!written) return {};
    // Its references read ("A&amp;B" is "A&B"); a document with one XML does not define is refused
    // by its reader before (XmlReferenceFault).
    const std::string value = XmlDecodedText(*written).value_or(std::string(*written));
    // Trimmed after decoding, so a blank written as a character reference at either end goes too.
    return std::string(Trim(value));
}

std::vector<std::string> SplitDocuments(std::string_view message, std::string_view rootName) {
    const std::string close = "</" + std::string(rootName) + ">";
    const std::string open = "<" + std::string(rootName) + ">";
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at = message.find(close); at != std::string_view::npos; at = message.find(close, from)) {
        // A piece without its start tag is broken (a cut or stray text), not a document; documents
        // never nest, so the document is what follows the last start tag, and a start tag before it
        // belongs to a document that was cut off.
        const std::string_view piece = message.substr(from, at + close.size() - from);
        // With root A, "<A>1<A>2</A>" yields "<A>2</A>": the cut-off first document is left out.
        const std::size_t start = piece.rfind(open);
        if (start != std::string_view::npos) out.emplace_back(piece.substr(start));
        // Moves on even when the piece was dropped, so its text cannot be joined to the next
        // document.
        from = at + close.size();
    }
    return out;
}

} // namespace qz::hor01
