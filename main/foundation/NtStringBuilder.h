#pragma once
// Collects text by appending pieces to a buffer that doubles when it grows (255, 510, 1020, ...).
// Lengths count characters (code points); the text in and out is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

class NtStringBuilder {
public:
    std::int32_t Length() const { return length_; }
    // Only the built length changes: 0 empties the builder, a smaller value cuts the text.
    void Length(std::int32_t length) { length_ = length < 0 ? 0 : length; }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(buffer_.size()); }
    void Append(std::string_view text);
    std::string ToString() const;

private:
    std::u32string buffer_ = std::u32string(255, U' ');
    std::int32_t length_ = 0;
};

} // namespace qz
