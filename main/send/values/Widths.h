#pragma once
// Byte-aligned fields of the record formats that the foundation's pads (qz::PadRight, qz::PadRightB)
// do not give: a text aligned in CP932 bytes that is kept whole when it is already as wide.
#include <string>
#include <string_view>

namespace qz::send {

// The text a fixed-width field may hold: control characters (CR, LF, TAB and the others below
// blank, and DEL) are dropped, as the result record drops CR and LF, so a stored name or ID can
// neither split a record in two nor move the fields after it.
std::string FieldText(std::string_view utf8);
// qz::PadRightB and qz::PadRight of FieldText: `n` CP932 bytes (cut at a character boundary) or
// `n` characters, filled with `pad`.
std::string PadFieldB(std::string_view utf8, size_t n, std::string_view pad);
std::string PadField(std::string_view utf8, size_t n, std::string_view pad);

// Right-aligned in `n` bytes: an empty text is `n` blanks, a text of `n` bytes or more is kept
// (the three helpers below take FieldText of their text).
std::string AlignRightBytes(std::string_view utf8, size_t n);
// Left-aligned in `n` bytes: filled with blanks after it, a text of `n` bytes or more is kept.
std::string AlignLeftBytes(std::string_view utf8, size_t n);

} // namespace qz::send
