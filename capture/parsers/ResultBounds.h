#pragma once
// What a reception's results may be and what became of them, beyond the parse frame's report: the
// widest field the results database holds, and whether the results could be kept.
#include <cstddef>

#include "capture/parsers/ParseFrame.h"

namespace qz::parsers {

// Identifiers, codes, dates and values (fields 1-16) and the texts after them, in characters.
inline constexpr std::size_t kMaxKeyFieldChars = 255;
inline constexpr std::size_t kMaxTextFieldChars = 65535;

// The number (1-based) of the first field of `line` wider than the database holds; 0 when none is.
// A reception with such a field goes to its ErrorLine with its raw data kept.
int TooWideField(const CurrentLine& line);

// True when a result file of the reception could not be written or handed over: the reception was
// not kept and must not be acknowledged as received.
bool ResultsNotKept(const ParseReport& report);

} // namespace qz::parsers
