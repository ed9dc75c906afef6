#pragma once
// The audiometer and tympanometer parsers of Ostrel.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::hearing {

void AA97BEdit(ParseRun& run); // 0010
void AA79Edit(ParseRun& run);  // 0240
void AA75Edit(ParseRun& run);  // 2420

} // namespace qz::parsers::hearing
