#pragma once
// Text rules the network parsers share beyond Ostrel's frame: a message cut into its records and
// an ASTM record cut into fields.
#include <string>
#include <string_view>
#include <vector>

namespace qz::capture3 {

// The records of a message: split at CR, a following LF dropped (so CR-only and CR LF both read),
// LF alone also ending a record; block characters (VT, FS) at the edges dropped; empty records
// dropped.
std::vector<std::string> SplitRecords(std::string_view text);

// An ASTM record: fields at "|", the record type the last character of field 1 (so STX and a frame
// number before it do not matter); fields counted from 1 as the manuals do.
struct NetRecord {
    char type = '\0';
    std::vector<std::string> fields;
    const std::string& Field(std::size_t n) const;
    std::size_t Count() const { return fields.size(); }
};
// Records without "|" give type '\0'.
NetRecord AstmFields(std::string_view record);

// A reference range "from-to" split between its two numbers, so a negative bound keeps its sign
// ("-2-5" -> "-2", "5"; "3.5-9.0" -> "3.5", "9.0"; a third piece is dropped: "1-2-3" -> "1", "2");
// both trimmed. A text without a separator after
// its first character gives two empty texts.
struct Range {
    std::string from, to;
};
Range SplitRange(std::string_view text);

// Every double quote removed, then trimmed.
std::string Unquoted(std::string_view text);

} // namespace qz::capture3
