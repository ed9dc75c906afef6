#pragma once
// What a reception's results may hold: the widest field the results database keeps, and the
// characters it takes.
#include <cstddef>

#include "capture/parsers/ParseFrame.h"

namespace qz::parsers {

// Identifiers, codes, dates and values (fields 1-16) and the texts after them, in characters.
inline constexpr std::size_t kMaxKeyFieldChars = 255;
inline constexpr std::size_t kMaxTextFieldChars = 65535;

// True when `value`, as result field `number` (1-based), is wider than the database holds.
bool TooWideForField(int number, const std::string& value);
// The number (1-based) of the first field of `line` wider than the database holds; 0 when none is.
// A reception with such a field goes to its ErrorLine with its raw data kept.
int TooWideField(const CurrentLine& line);
// The number (1-based) of the first field of `line` that holds a control character the results
// database refuses (a NUL, DEL or any other below a blank but TAB; CR and LF the writer drops, but
// not in the patient ID and the sample number, fields 4 and 7); 0 when none does.
int ControlCharField(const CurrentLine& line);

} // namespace qz::parsers
