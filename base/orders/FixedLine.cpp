/*
 * Decodes a record once to UTF-32, so that columns can be cut by character rather than by byte.
 */
#include "base/orders/FixedLine.h"

#include "base/foundation/Text.h"

namespace qz::orders {

FixedLine::FixedLine(std::string_view utf8) : chars_(qz::ToU32(utf8)) {}

std::string FixedLine::Field(int from, int to) const
{
    if (from < 1 || to < from || static_cast<std::size_t>(from) > chars_.size()) return "";
    std::size_t start = static_cast<std::size_t>(from - 1);
    // Cannot wrap, as both bounds exceed start: columns 3 to 5 give start 2 and count 3.
    std::size_t count = std::min(chars_.size(), static_cast<std::size_t>(to)) - start;
    return qz::Trim(qz::FromU32(std::u32string_view(chars_).substr(start, count)));
}

std::string FixedLine::Kind() const { return qz::FromU32(std::u32string_view(chars_).substr(0, 2)); }

} // namespace qz::orders
