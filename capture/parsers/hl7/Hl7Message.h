#pragma once
// HL7 v2 messages as the network instruments send them: segments split at CR (a following LF
// dropped, so CR-only and CR LF both read; LF alone ends a segment where the next one begins), the block characters of the minimal lower layer (VT,
// FS) ignored, fields at "|", repetitions, components and subcomponents at the separators that MSH-2
// names ("^~\&" when the message has no MSH).
//
// Usage:
//   Hl7Message m(text);
//   for (const Hl7Segment& s : m.Segments())
//       if (s.Type() == "OBX") value = s.Component(5, 1);
//
// Field numbers count as HL7 does: MSH-1 is the field separator itself, MSH-2 the encoding
// characters; in every other segment field n is the n-th after the segment name.
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::hl7 {

struct Separators {
    char field = '|', component = '^', repetition = '~', escape = '\\', subcomponent = '&';
};

class Hl7Segment {
public:
    Hl7Segment(std::string_view text, const Separators& sep);
    // The segment name: the last three characters of the first field, so a block character or
    // frame bytes before it do not matter ("\x0bMSH" -> "MSH").
    const std::string& Type() const { return type_; }
    // Field n (HL7 numbering); empty past the end of the segment.
    const std::string& Field(std::size_t n) const;
    // Component c (1-based) of field n: the field itself when c is 1 and it has no component
    // separator; empty past the end.
    std::string Component(std::size_t n, std::size_t c) const;
    // Subcomponent s (1-based) of component c of field n.
    std::string Subcomponent(std::size_t n, std::size_t c, std::size_t s) const;
    // Number of fields after the segment name (MSH counted from MSH-1).
    std::size_t FieldCount() const { return fields_.empty() ? 0 : fields_.size() - 1; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    std::string type_;
    std::vector<std::string> fields_; // fields_[n] is field n
    Separators sep_;
};

class Hl7Message {
public:
    explicit Hl7Message(std::string_view text);
    const std::vector<Hl7Segment>& Segments() const { return segments_; }
    const Separators& Seps() const { return sep_; }

private:
    Separators sep_;
    std::vector<Hl7Segment> segments_;
};

// A message header read alone, from its "MSH" on (a VT or other bytes in front of it are no part of
// it), with the separators it names: Field(10) is its control ID, Field(18) its character set.
Hl7Segment HeaderSegment(std::string_view msh);

// The segment texts of a message: split at CR, CR LF, or a lone LF where the next segment begins
// (an LF inside a field stays in its segment), VT and FS removed, empty lines dropped.
std::vector<std::string_view> SplitSegments(std::string_view text);
// Parts of `text` between `separator`s (one empty part for an empty text).
std::vector<std::string> SplitAt(std::string_view text, char separator);

} // namespace qz::parsers::hl7
