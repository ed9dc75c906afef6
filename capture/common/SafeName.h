#pragma once
// File-name parts built from instrument or file data are reduced to safe characters, so that no
// received text can name another folder or hide a path separator.
#include <string>
#include <string_view>

namespace qz::capture {

// Keeps ASCII letters, digits, "-", "_" and "~"; every other byte becomes "_". "." is kept only
// when `keepDot` is set and never as a leading character.
std::string SafeNamePart(std::string_view part, bool keepDot = false);

// A name part kept readable (Japanese included) that still cannot leave its folder: "/", "\" and
// control characters are dropped, and so is every "..".
std::string SafeNameText(std::string_view text);

// `text` padded with leading zeros to `width` when it is all digits; otherwise unchanged.
std::string ZeroPad(std::string_view text, std::size_t width);

} // namespace qz::capture
