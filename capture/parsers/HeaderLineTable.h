#pragma once
// The line formats whose messages hold a header line with value lines after it, by instrument
// code: the reception's gate reads their lines so that a refused header line takes its values.
#include "capture/common/RecordGate.h"

#include <string_view>

namespace qz::parsers {

// The header lines of the code's format; null for a code whose lines stand alone or are ASTM or
// HL7 records.
const capture::HeaderLines* HeaderLinesOf(std::string_view code);

} // namespace qz::parsers
