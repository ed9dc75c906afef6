#pragma once
// Bone densitometer parsers of Ostrel (serial records and link-folder imports).
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::bone {

void DCS600Edit(ParseRun& run);        // 0540
void DCS600EXVEdit(ParseRun& run);     // 0750
void ALPHYSAEdit(ParseRun& run);       // 2330
void DCS900FXEdit(ParseRun& run);      // 2180
void BenusEvoEdit(ParseRun& run);      // 2110
void BenusEvo_CSVEdit(ParseRun& run);  // 2120
void BenusAlphaEdit(ParseRun& run);    // 0690
void BenusAlpha_CSVEdit(ParseRun& run);// 1520
void ALPHYSA_LANEdit(ParseRun& run);   // 2390
void CM200Edit(ParseRun& run);         // 1020
void CM300Edit(ParseRun& run);         // 2740
void BCubeEdit(ParseRun& run);         // 1490
void AOS100SA_LANEdit(ParseRun& run);  // 1850
void AOS100E_LANEdit(ParseRun& run);   // 1910
void AOS100EEdit(ParseRun& run);       // 1920

} // namespace qz::parsers::bone
