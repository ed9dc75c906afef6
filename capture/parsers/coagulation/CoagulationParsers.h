#pragma once
// The coagulation analyser and INR meter parsers of Ostrel, one routine per model.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::coagulation {

void COAG2Edit(ParseRun& run);          // 0100
void CGO2Edit(ParseRun& run);           // 0270
void HemochronEdit(ParseRun& run);      // 1550
void Hemochron_2Edit(ParseRun& run);    // 1551
void CG02NEdit(ParseRun& run);          // 1600
void XpreciaStrideEdit(ParseRun& run);  // 2280, link folder
void CA600Edit(ParseRun& run);          // 2780

} // namespace qz::parsers::coagulation
