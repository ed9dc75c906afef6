#pragma once
// The blood-pressure meter and scale parsers of Ostrel.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::vitals {

void TM2655Edit(ParseRun& run); // 0090
void TM2657Edit(ParseRun& run); // 2150
void AD6228PEdit(ParseRun& run); // 0610
void WB510Edit(ParseRun& run);   // 0620
void AD6208BEdit(ParseRun& run); // 0300
void AD6351Edit(ParseRun& run);  // 1560
void AD6209Edit(ParseRun& run);  // 1800, 1930
void UNEXEFEdit(ParseRun& run);  // 1450, link folder
void MediSafeEdit(ParseRun& run); // 1790, link folder

} // namespace qz::parsers::vitals
