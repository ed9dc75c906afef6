#pragma once
// The blood-pressure meter and scale parsers of Ostrel.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::vitals {

void TM2655Edit(ParseRun& run); // 0090
void TM2657Edit(ParseRun& run); // 2150

} // namespace qz::parsers::vitals
