#pragma once
// A small HL7 v2 reader of the tests' own, independent of the writer: it splits a message into
// segments, fields and components by the separators MSH declares and undoes the escape sequences.
#include <string>
#include <vector>

namespace qz::send::test {

struct Hl7Segment {
    std::string id;
    std::vector<std::string> fields;   // raw fields; fields[0] is the segment id, MSH: fields[1] is "|"
    // Field n (HL7 numbering) unescaped, or component c of it (1-based; 0 = whole field).
    std::string Get(size_t n, size_t c = 0) const;
    char esc = '\\', comp = '^';
};

std::vector<Hl7Segment> ParseHl7(const std::string& text, std::string* error);

} // namespace qz::send::test
