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
void HBP9020Edit(ParseRun& run);  // 2020
void MPV5500Edit(ParseRun& run);  // 2130
void TM2571Edit(ParseRun& run);   // 2830
void SecaEdit(ParseRun& run);     // 1980, block files
void AD6350Edit(ParseRun& run);   // 2400, frames
void FCP8000Edit(ParseRun& run);  // 3030, ECG analysis
void OmronSpotCheckEdit(ParseRun& run); // 2160, link folder exchange tree
void DPNCheckEdit(ParseRun& run);       // 2170, link folder
void SleepApneaEdit(ParseRun& run);     // 2770, link folder
void AD6904AEdit(ParseRun& run);        // 2270, link folder
void UniteaEdit(ParseRun& run);         // 2260, link folder

} // namespace qz::parsers::vitals
