/*
 * Holds lines of text fields that grow on demand: writers extend the outer and inner vectors as
 * needed, and reads outside them give empty text. Lines may differ in length, and writes to a
 * negative index are ignored.
 */
#include "base/database/JyusinData.h"

namespace qz::db {

const std::string& JyusinData::at(int line, int field) const
{
    // One lasting empty string, so that a reference can be returned for a missing field too.
    static const std::string empty;
    if (line < 0 || field < 0 || line >= static_cast<int>(lines_.size()))
        return empty;
    const auto& l = lines_[static_cast<std::size_t>(line)];
    return field < static_cast<int>(l.size()) ? l[static_cast<std::size_t>(field)] : empty;
}

void JyusinData::set(int line, int field, std::string value)
{
    if (line < 0 || field < 0)
        return;
    if (line >= static_cast<int>(lines_.size()))
        lines_.resize(static_cast<std::size_t>(line) + 1);
    auto& l = lines_[static_cast<std::size_t>(line)];
    if (field >= static_cast<int>(l.size()))
        l.resize(static_cast<std::size_t>(field) + 1);
    l[static_cast<std::size_t>(field)] = std::move(value);
}

void JyusinData::setFields(int line, std::vector<std::string> fields)
{
    if (line < 0)
        return;
    if (line >= static_cast<int>(lines_.size()))
        lines_.resize(static_cast<std::size_t>(line) + 1);
    lines_[static_cast<std::size_t>(line)] = std::move(fields);
}

void JyusinData::setLine(int line, std::string_view csvLine)
{
    if (line < 0)
        return;
    if (line >= static_cast<int>(lines_.size()))
        lines_.resize(static_cast<std::size_t>(line) + 1);
    auto& l = lines_[static_cast<std::size_t>(line)];
    l.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t comma = csvLine.find(',', start);
        // "a,,b" gives "a", "" and "b"; an empty line gives one empty field.
        l.emplace_back(csvLine.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
}

} // namespace qz::db
