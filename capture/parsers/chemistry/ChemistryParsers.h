#pragma once
// The dry-chemistry, clinical-chemistry, immunoassay, CRP and veterinary analyser parsers of
// Ostrel, one routine per analyser model.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::chemistry {

void LT130Edit(ParseRun& run);       // 1100
void RapidPiaEdit(ParseRun& run);    // 1390
void SD9810Edit(ParseRun& run);      // 0700
void CobasE411Edit(ParseRun& run);   // 1730
void FDC3500Edit(ParseRun& run);     // 0180, 0760, 1050
void NX500Edit(ParseRun& run);       // 1590
void AIA900Edit(ParseRun& run);      // 1160, 1480
void SI3511Edit(ParseRun& run);      // 0710
void BanalystEdit(ParseRun& run);    // 1220, 1280, 3040
void BITROS3600Edit(ParseRun& run);  // 1610
void BiOLiS24iEdit(ParseRun& run);   // 1620
void DimensionEdit(ParseRun& run);   // 1270

} // namespace qz::parsers::chemistry
