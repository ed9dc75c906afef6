/*
 * Cuts values out of tagged text by plain searching, one line at a time, without building an XML
 * tree. DecodeTagText turns the bytes into text, ForEachTagLine wraps each line in a TagLine, and
 * the visitor asks that for values. A missing start text gives nullopt, while a missing end tag
 * throws NotTheFormat and so ends the whole walk.
 */
#include "capture/parsers/eye/TagLines.h"

#include "capture/parsers/eye/JoiaRefKm.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/TextLines.h"

#include <algorithm>
#include <utility>

namespace qz::parsers::eye {

std::string DecodeTagText(std::string_view bytes)
{
    CheckedText decoded = DecodeXml(bytes, XmlUndeclared::Cp932);
    if (!decoded.ok())
        throw NotTheFormat(decoded.error);
    return std::move(decoded.text);
}

std::optional<std::string> TagLine::Value(std::string_view start, std::string_view close, std::size_t skip) const
{
    const std::size_t at = line_.find(start);
    if (at == std::string_view::npos)
        return std::nullopt;
    // With start "<a u=" and skip 4, the line <a u="D">1.5</a> gives from 9 and end 12, hence
    // "1.5". The clamp keeps `from` within the line when the skip runs past its end.
    const std::size_t from = std::min(line_.size(), at + start.size() + skip);
    const std::size_t end = line_.find(close, from);
    if (end == std::string_view::npos)
        throw NotTheFormat("閉じタグがありません: " + std::string(close));
    return std::string(line_.substr(from, end - from));
}

std::optional<std::string> TagLine::Element(std::string_view name) const
{
    if (line_.find(name) == std::string_view::npos)
        return std::nullopt; // most lines hold none of the names asked for
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    return Value(open, close);
}

std::optional<std::string> TagLine::Fixed(std::string_view start, std::size_t width) const
{
    const std::size_t at = line_.find(start);
    if (at == std::string_view::npos)
        return std::nullopt;
    // The width counts quotation marks, as they are removed afterwards: width 3 on "1" with its
    // quotes gives 1. Near the line's end the cut is just shorter.
    std::string cut(line_.substr(at + start.size(), width));
    cut.erase(std::remove(cut.begin(), cut.end(), '"'), cut.end());
    return cut;
}

// Each TagLine only views `text`, so a visitor must copy what it keeps.
void ForEachTagLine(std::string_view text, const std::function<void(const TagLine&)>& visit)
{
    ForEachLine(text, [&](std::string_view line) { visit(TagLine(line)); });
}

std::string Unquoted(std::string_view line)
{
    std::string out;
    for (const char c : line)
        if (c != '"' && c != '\t')
            out += c;
    return out;
}

} // namespace qz::parsers::eye
