#pragma once
// The TANITA body-composition and body-fat parsers of Ostrel.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::bodycomp {

void MC190Edit(ParseRun& run);  // 0970
void MC980AEdit(ParseRun& run); // 1510, 1750
void BC108Edit(ParseRun& run);  // 1710
void DC320Edit(ParseRun& run);  // 1430
void DC430Edit(ParseRun& run);  // 2090
void TBF210Edit(ParseRun& run); // 1500
void BF220Edit(ParseRun& run);  // 2480
void DC217AEdit(ParseRun& run); // 2520, 2840
void BD715AEdit(ParseRun& run); // 3010
void InBodyEdit(ParseRun& run); // 3160, link folder

} // namespace qz::parsers::bodycomp
