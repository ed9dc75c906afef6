#pragma once
// The blood gas, electrolyte and breath CO2 analyser parsers of Ostrel, one routine per model.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::bloodgas {

void BloodGas348Edit(ParseRun& run);    // 0650
void SE1520Edit(ParseRun& run);         // 0660
void GASTATMiniEdit(ParseRun& run);     // 0830
void OPTICCAEdit(ParseRun& run);        // 0860
void GASTATNaviEdit(ParseRun& run);     // 1110
void IRMAEdit(ParseRun& run);           // 1200
void ABL800Edit(ParseRun& run);         // 1240
void POConeEdit(ParseRun& run);         // 1420
void FingraphEdit(ParseRun& run);       // 1570, link folder
void GASTAT1800Edit(ParseRun& run);     // 1770
void ISTATEdit(ParseRun& run);          // 2350
void ISTAT_LANEdit(ParseRun& run);      // 2351, link folder
void DCV2006Edit(ParseRun& run);        // 2500
void ABL5Edit(ParseRun& run);           // 2510
void STAX3Edit(ParseRun& run);          // 2560
void GASTAT700Edit(ParseRun& run);      // 2870

} // namespace qz::parsers::bloodgas
