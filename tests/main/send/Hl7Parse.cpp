/*
 * Splits an HL7 message into segments and hands out single fields as plain text. ParseHl7 keeps
 * the fields raw and stores the message's escape and component characters in each segment;
 * Hl7Segment::Get unescapes only when a value is asked for. The order matters: text unescaped too
 * early could hold a character that looks like a separator.
 */
#include "tests/main/send/Hl7Parse.h"

namespace qz::send::test {

namespace {
// Replaces each sequence between two escape characters, so a\T\b becomes a&b. An unknown sequence
// is kept whole with its escape characters, so a test can see it.
std::string Unescape(const std::string& s, char esc, char field, char comp, char rep, char sub)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != esc) {
            out += s[i];
            continue;
        }
        size_t end = s.find(esc, i + 1);
        // An escape character without a partner is no sequence; the rest is returned unchanged.
        // That is how the separator list ^~\& in MSH comes through intact.
        if (end == std::string::npos) return out + s.substr(i);
        std::string seq = s.substr(i + 1, end - i - 1);
        if (seq == "F") out += field;
        else if (seq == "S") out += comp;
        else if (seq == "T") out += sub;
        else if (seq == "R") out += rep;
        else if (seq == "E") out += esc;
        else out += esc + seq + esc;
        // Steps to the closing escape character; the loop's increment then passes it.
        i = end;
    }
    return out;
}

// Keeps empty parts, since fields count by position: a||b gives three parts. There is at least one
// part even for an empty string, so parts[0] can be read without a check.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}
} // namespace

std::string Hl7Segment::Get(size_t n, size_t c) const
{
    size_t index = id == "MSH" ? n : n;   // fields[1] of MSH is the field separator itself
    // A field beyond the end reads as empty, just like one that is present but empty.
    if (index >= fields.size()) return {};
    std::string f = fields[index];
    // Escape sequences never hold a component separator, so components split before unescaping.
    if (c > 0) {
        auto parts = Split(f, comp);
        f = c <= parts.size() ? parts[c - 1] : std::string();
    }
    return Unescape(f, esc, '|', comp, '~', '&');
}

// On failure returns no segments and sets `error` if it is not null. On success `error` is left
// untouched, so the caller must clear it beforehand.
std::vector<Hl7Segment> ParseHl7(const std::string& text, std::string* error)
{
    std::vector<Hl7Segment> segs;
    // Eight characters are the shortest usable start, MSH|^~\&: the field separator is at index 3,
    // the component separator at 4 and the escape character at 6.
    if (text.compare(0, 3, "MSH") != 0 || text.size() < 8) {
        if (error) *error = "no MSH";
        return {};
    }
    const char field = text[3];
    const char comp = text[4], esc = text[6];
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\r', pos);
        if (end == std::string::npos) {
            // CR must close every segment, including the last, so a message cut off at the end is
            // refused.
            if (error) *error = "segment without CR";
            return {};
        }
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // One LF straight after the CR is accepted; an LF elsewhere stays in the line and is
        // refused below.
        if (pos < text.size() && text[pos] == '\n') ++pos;
        if (line.find('\n') != std::string::npos) {
            if (error) *error = "LF inside a segment";
            return {};
        }
        Hl7Segment s;
        s.esc = esc;
        s.comp = comp;
        auto parts = Split(line, field);
        s.id = parts[0];
        if (s.id.size() != 3) {
            if (error) *error = "bad segment id " + s.id;
            return {};
        }
        // HL7 counts the separator itself as MSH-1, but splitting swallows it. Putting it back
        // turns MSH|^~\&|APP into MSH, |, ^~\&, APP, so that Get(3) gives APP as the standard
        // numbers it.
        if (s.id == "MSH") {
            s.fields.push_back("MSH");
            s.fields.push_back(std::string(1, field));
            for (size_t i = 1; i < parts.size(); ++i) s.fields.push_back(parts[i]);
        } else {
            s.fields = parts;
        }
        segs.push_back(std::move(s));
    }
    return segs;
}

} // namespace qz::send::test
