#include "capture/common/LineEscape.h"

#include "base/foundation/ByteScan.h"

namespace qz::capture {

std::string EscapedLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscapedLine(out, text);
    return out;
}

void AppendEscapedLine(std::string& out, std::string_view text)
{
    // Paths hold none of these as a rule: they go over in runs, not byte by byte.
    std::size_t from = 0;
    for (std::size_t i; (i = bytescan::FindAnyOf3(text, from, '\\', '\n', '\r')) < text.size(); from = i + 1) {
        out.append(text.substr(from, i - from));
        out += text[i] == '\\' ? "\\\\" : text[i] == '\n' ? "\\n" : "\\r";
    }
    out.append(text.substr(from));
}

std::string UnescapedLine(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char c = line[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

} // namespace qz::capture
