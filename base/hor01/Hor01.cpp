#include "base/hor01/Hor01.h"

#include <array>
#include <utility>

namespace qz::hor01 {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Where `pattern` matches `text` at `at` ("#" in it: any digit); npos when it does not, else the
// end of the match.
std::size_t MatchAt(const std::string& text, std::size_t at, std::string_view pattern) {
    if (text.size() - at < pattern.size()) return std::string::npos;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = text[at + i];
        if (pattern[i] == '#' ? (c < '0' || c > '9') : c != pattern[i]) return std::string::npos;
    }
    return at + pattern.size();
}

// End (one past) of the first root closing tag "</NAME<rootEnd>" at or after `from`, or npos.
std::size_t FindRootClose(const std::string& text, std::size_t from, std::string_view rootEnd) {
    const std::string_view lead = rootEnd.substr(0, rootEnd.find('#'));
    for (std::size_t at = text.find(lead, from); at != std::string::npos; at = text.find(lead, at + 1)) {
        const std::size_t end = MatchAt(text, at, rootEnd);
        if (end == std::string::npos) continue;
        std::size_t p = at;
        while (p > 0 && IsNameChar(text[p - 1])) --p;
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

std::vector<std::string> Framer::Feed(std::string_view bytes) {
    std::vector<std::string> out;
    if (overflowed_) return out;
    buffer_.append(bytes);
    for (;;) {
        const std::size_t end = FindRootClose(buffer_, scanned_, rootEnd_);
        if (end == std::string::npos) break;
        std::string_view doc(buffer_.data(), end);
        while (!doc.empty() && IsBlank(doc.front())) doc.remove_prefix(1);
        out.emplace_back(doc);
        buffer_.erase(0, end);
        scanned_ = 0;
    }
    // Blanks between documents are no pending data.
    std::size_t lead = 0;
    while (lead < buffer_.size() && IsBlank(buffer_[lead])) ++lead;
    buffer_.erase(0, lead);
    // A closing tag may be completed by the next arrival: search again from its possible start.
    scanned_ = buffer_.size() > rootEnd_.size() ? buffer_.size() - rootEnd_.size() : 0;
    if (buffer_.size() > limit_) overflowed_ = true;
    return out;
}

void Framer::Reset() {
    buffer_.clear();
    scanned_ = 0;
    overflowed_ = false;
}

bool HasRootStart(std::string_view document) {
    const std::size_t close = document.rfind("</");
    if (close == std::string_view::npos) return false;
    const std::size_t end = document.find('>', close);
    if (end == std::string_view::npos) return false;
    const std::string open = "<" + std::string(document.substr(close + 2, end - close - 2));
    for (std::size_t at = document.find(open); at != std::string_view::npos && at < close;
         at = document.find(open, at + 1)) {
        const std::size_t after = at + open.size();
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
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        const std::size_t end = document.find('>', at);
        if (end == std::string_view::npos) break;
        if (document[end - 1] == '/') continue;  // an empty element
        if (++depth > deepest && (deepest = depth) >= cap) return cap;
    }
    return deepest;
}

std::string StripCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

Kind Classify(std::string_view message) {
    static constexpr std::array<std::pair<std::string_view, Kind>, 6> kMarkers{{
        {"</HDR><DST>", Kind::Dst},
        {"</HDR><CAL>", Kind::Cal},
        {"</HDR><QCL>", Kind::Qcl},
        {"</HDR><OBS>", Kind::Obs},
        {"</HDR><RGT>", Kind::Rgt},
        {"</HDR><END>", Kind::End},
    }};
    const std::string text = StripCrLf(message);
    for (const auto& [marker, kind] : kMarkers)
        if (text.find(marker) != std::string::npos) return kind;
    return Kind::Other;
}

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

std::string ValueElement(std::string_view document, std::string_view name) {
    const std::string open = "<" + std::string(name);
    for (std::size_t at = document.find(open); at != std::string_view::npos; at = document.find(open, at + 1)) {
        std::size_t p = at + open.size();
        if (p >= document.size() || !IsBlank(document[p])) continue;  // "<PIDX" is another element
        // Attributes up to the tag's end: name = "value" (or 'value'); a ">" inside quotes is text.
        for (;;) {
            while (p < document.size() && IsBlank(document[p])) ++p;
            if (p >= document.size() || document[p] == '>' || document[p] == '/') return {};
            const std::size_t nameStart = p;
            while (p < document.size() && IsNameChar(document[p])) ++p;
            const std::string_view attr = document.substr(nameStart, p - nameStart);
            while (p < document.size() && IsBlank(document[p])) ++p;
            if (attr.empty() || p >= document.size() || document[p] != '=') return {};
            ++p;
            while (p < document.size() && IsBlank(document[p])) ++p;
            if (p >= document.size() || (document[p] != '"' && document[p] != '\'')) return {};
            const std::size_t endQuote = document.find(document[p], p + 1);
            if (endQuote == std::string_view::npos) return {};
            if (attr == "V") return std::string(Trim(document.substr(p + 1, endQuote - p - 1)));
            p = endQuote + 1;
        }
    }
    return {};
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
        const std::size_t start = piece.rfind(open);
        if (start != std::string_view::npos) out.emplace_back(piece.substr(start));
        from = at + close.size();
    }
    return out;
}

} // namespace qz::hor01
