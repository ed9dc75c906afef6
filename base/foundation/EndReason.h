#pragma once
// How a capture program tells the program that started it why it ended abnormally: one marked line
// on its error output just before it exits with a non-zero code. The mark keeps other output (a
// library's warnings) from being taken for the reason.
//
// Usage:
//   qz::WriteEndReason(stderr, "既に使用されているか存在しないポートです。...");   // capture program
//   if (auto reason = qz::EndReasonOf(line)) caption->setToolTip(...);            // main program
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// Writes the reason (line breaks become blanks) as one marked line and flushes.
void WriteEndReason(std::FILE* out, std::string_view reason);
// The reason carried by one line of a capture program's error output; nullopt for other lines.
std::optional<std::string> EndReasonOf(std::string_view line);

} // namespace qz
