#pragma once
// Fixed-column records of order files: positions count decoded characters from 1 (a double-byte
// character counts as one), fields are trimmed of blanks, and a field past the end of a short
// record reads as empty.
#include <string>
#include <string_view>

namespace qz::orders {

class FixedLine {
public:
    explicit FixedLine(std::string_view utf8);
    explicit FixedLine(std::u32string chars) : chars_(std::move(chars)) {}
    // Characters `from` to `to` (1-based, both included), trimmed.
    std::string Field(int from, int to) const;
    // The record kind: the first two characters, untrimmed ("O1", "O2").
    std::string Kind() const;
    std::size_t size() const { return chars_.size(); }

private:
    std::u32string chars_;
};

} // namespace qz::orders
