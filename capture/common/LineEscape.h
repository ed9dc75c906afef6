#pragma once
// Texts kept one a line in a file of the program's own (a hand-over note's paths, a slot's memory
// of kept messages): a line break or a backslash inside one is escaped, so that no text can split
// a line or join two.
#include <string>
#include <string_view>

namespace qz::capture {

// "\" -> "\\", LF -> "\n", CR -> "\r".
std::string EscapedLine(std::string_view text);
// The same, appended to `out` (a file of many lines is made without a string for each).
void AppendEscapedLine(std::string& out, std::string_view text);
// The text again; a lone "\" at the end stays as it is.
std::string UnescapedLine(std::string_view line);

} // namespace qz::capture
