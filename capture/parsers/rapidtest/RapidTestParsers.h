#pragma once
// The rapid-test readers, glucose meters and small analysers of Ostrel, one routine per model.
#include "capture/parsers/ParseFrame.h"

#include <string>

namespace qz::parsers::rapidtest {

void GA09Edit(ParseRun& run);          // 2050
void SmartGeneEdit(ParseRun& run);     // 2660
void EurolyserCubeEdit(ParseRun& run); // 2900
void RapidTesterEdit(ParseRun& run);   // 2930
void ImmunoReaderEdit(ParseRun& run);  // 2940, 2950, 3090
void ImmunoReader2Edit(ParseRun& run); // 2960, 3100
void MeqnetEdit(ParseRun& run);        // 2200, link folder
void PG7320Edit(ParseRun& run);        // 2610, link folder
void StatStripCT3Edit(ParseRun& run);  // 2300, link folder
void StatStripXP3Edit(ParseRun& run);  // 2310, link folder
void AGEsSensorEdit(ParseRun& run);    // 2790, link folder

// A patient ID as these readers clean it: trimmed, empty "0", a number without its leading zeros.
std::string CleanId(const std::string& id);

} // namespace qz::parsers::rapidtest
