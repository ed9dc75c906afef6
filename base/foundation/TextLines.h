#pragma once
// Lines of a text file that another system wrote, read the way that system's own line reader
// reads them: a line ends at CR LF, at a lone LF or at a lone CR, and the last line needs no end.
// An empty line between two ends is a line of its own ("a\r\rb" is "a", "", "b").
#include "base/foundation/ByteScan.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The line that starts at `from` (without its end) and where the next one starts.
struct TextLine {
    std::string_view line;
    std::size_t next = 0;
};
inline TextLine LineAt(std::string_view text, std::size_t from)
{
    const std::size_t end = bytescan::FindEither(text, from, '\r', '\n');
    std::size_t next = end;
    if (next < text.size())
        next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    return {text.substr(from, end - from), next};
}

// Calls `fn` with each line of `text`, in order.
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& fn)
{
    for (std::size_t from = 0; from < text.size();) {
        const TextLine at = LineAt(text, from);
        fn(at.line);
        from = at.next;
    }
}

// The lines of `text` as a list.
inline std::vector<std::string> TextLines(std::string_view text)
{
    std::vector<std::string> out;
    ForEachLine(text, [&](std::string_view line) { out.emplace_back(line); });
    return out;
}

} // namespace qz
