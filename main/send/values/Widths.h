#pragma once
// Fixed-width fields of the record formats. Character widths count characters; byte widths count
// CP932 bytes (a full-width character 2) and never split a character.
#include <string>
#include <string_view>

namespace qz::send {

size_t CharCount(std::string_view utf8);
// First `n` characters.
std::string LeftChars(std::string_view utf8, size_t n);
// Last `n` characters.
std::string RightChars(std::string_view utf8, size_t n);
// Filled on the right with `fill` to `n` characters, or cut to the first `n`.
std::string PadRight(std::string_view utf8, size_t n, char fill = ' ');
// Filled on the left to `n` characters, or cut to the last `n`.
std::string PadLeft(std::string_view utf8, size_t n, char fill = ' ');
// Cut to at most `n` CP932 bytes (whole characters), then filled with blanks to `n` bytes.
std::string FitBytes(std::string_view utf8, size_t n);
// Right-aligned in `n` bytes: an empty text is `n` blanks, a text of `n` bytes or more is kept.
std::string AlignRightBytes(std::string_view utf8, size_t n);
// Left-aligned in `n` bytes: filled with blanks after it, a text of `n` bytes or more is kept.
std::string AlignLeftBytes(std::string_view utf8, size_t n);

} // namespace qz::send
