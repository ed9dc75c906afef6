#include "capture/parsers/hl7/Hl7Message.h"

namespace qz::parsers::hl7 {

namespace {
const std::string kEmpty;

bool IsBlockChar(char c) { return c == '\x0b' || c == '\x1c'; }

// The separators MSH names: its fourth character is the field separator, the next four the
// encoding characters. A text too short for them keeps the defaults.
Separators SeparatorsOf(std::string_view msh)
{
    Separators s;
    std::size_t at = msh.find("MSH");
    if (at == std::string_view::npos || msh.size() < at + 4) return s;
    s.field = msh[at + 3];
    std::string_view enc = msh.substr(at + 4);
    std::size_t end = enc.find(s.field);
    enc = enc.substr(0, end);
    if (enc.size() > 0) s.component = enc[0];
    if (enc.size() > 1) s.repetition = enc[1];
    if (enc.size() > 2) s.escape = enc[2];
    if (enc.size() > 3) s.subcomponent = enc[3];
    return s;
}
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAlnum(char c) { return IsUpper(c) || IsDigit(c) || (c >= 'a' && c <= 'z'); }

// Whether a lone LF followed by `rest` ends a segment: what follows is the next segment's name (a
// capital and two capitals or digits, then a separator), another line end or control character (a
// block character) or the end of the text. Any other LF stands inside the segment's fields (an ID
// "12" LF "34"), where the segment's reader sees it rather than a segment cut short and a stray
// line that no reader takes.
bool EndsSegment(std::string_view rest)
{
    if (rest.empty() || static_cast<unsigned char>(rest[0]) < 0x20) return true;
    if (rest.size() < 3 || !IsUpper(rest[0])) return false;
    for (std::size_t i = 1; i < 3; ++i)
        if (!IsUpper(rest[i]) && !IsDigit(rest[i])) return false;
    return rest.size() == 3 || !IsAlnum(rest[3]);
}

} // namespace

Hl7Segment HeaderSegment(std::string_view msh)
{
    const std::size_t at = msh.find("MSH");
    return Hl7Segment(at == std::string_view::npos ? msh : msh.substr(at), SeparatorsOf(msh));
}

std::vector<std::string> SplitAt(std::string_view text, char separator)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::vector<std::string_view> SplitSegments(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    auto push = [&](std::size_t end) {
        std::string_view seg = text.substr(start, end - start);
        while (!seg.empty() && IsBlockChar(seg.front())) seg.remove_prefix(1);
        while (!seg.empty() && IsBlockChar(seg.back())) seg.remove_suffix(1);
        if (!seg.empty()) out.push_back(seg);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r') && !EndsSegment(text.substr(i + 1))) continue;
        push(i);
        start = i + 1;
    }
    push(text.size());
    return out;
}

Hl7Segment::Hl7Segment(std::string_view text, const Separators& sep) : text_(text), sep_(sep)
{
    fields_ = SplitAt(text, sep.field);
    const std::string& first = fields_.front();
    type_ = first.size() > 3 ? first.substr(first.size() - 3) : first;
    if (type_ == "MSH") {
        // MSH-1 is the separator itself: shift the fields by one so that numbers match.
        fields_.insert(fields_.begin() + 1, std::string(1, sep.field));
    }
}

const std::string& Hl7Segment::Field(std::size_t n) const
{
    return n < fields_.size() ? fields_[n] : kEmpty;
}

std::string Hl7Segment::Component(std::size_t n, std::size_t c) const
{
    const std::string& f = Field(n);
    if (c == 0) return {};
    if (type_ == "MSH" && n <= 2) return c == 1 ? f : std::string();
    std::size_t start = 0;
    for (std::size_t i = 1; i < c; ++i) {
        std::size_t at = f.find(sep_.component, start);
        if (at == std::string::npos) return {};
        start = at + 1;
    }
    std::size_t end = f.find(sep_.component, start);
    return f.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string Hl7Segment::Subcomponent(std::size_t n, std::size_t c, std::size_t s) const
{
    std::vector<std::string> parts = SplitAt(Component(n, c), sep_.subcomponent);
    return s >= 1 && s <= parts.size() ? parts[s - 1] : std::string();
}

Hl7Message::Hl7Message(std::string_view text)
{
    std::vector<std::string_view> texts = SplitSegments(text);
    for (std::string_view t : texts) {
        std::size_t at = t.find("MSH");
        if (at != std::string_view::npos && at <= 3) {
            sep_ = SeparatorsOf(t);
            break;
        }
    }
    segments_.reserve(texts.size());
    for (std::string_view t : texts) segments_.emplace_back(t, sep_);
}

} // namespace qz::parsers::hl7
