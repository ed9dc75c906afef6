#pragma once
// The HbA1c and glucose analyser parsers of Ostrel, one routine per analyser model.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::glucose {

void HA8180Edit(ParseRun& run);        // 0980, 1120, 2010
void GA1151Edit(ParseRun& run);        // 0130
void DCA2000Edit(ParseRun& run);       // 0410
void DCAVantageEdit(ParseRun& run);    // 0550
void HLC723G7Edit(ParseRun& run);      // 0140
void HLC723G8Edit(ParseRun& run);      // 0420
void GA1160Edit(ParseRun& run);        // 0870, 0900, 1300
void GA08Edit(ParseRun& run);          // 0930, 0940
void KensaDataEdit0440(ParseRun& run); // 0440, 0480
void AntsenseDuoEdit(ParseRun& run);   // 1745
void HLC723GXEdit(ParseRun& run);      // 1580
void HLC723G11Edit(ParseRun& run);     // 1690
void HLC723G11RPEdit(ParseRun& run);   // 1695
void HA8160Edit(ParseRun& run);        // 0740
void A1ciGearEdit(ParseRun& run);      // 1540, 1541
void RC20Edit(ParseRun& run);          // 1890
void HA8410Edit(ParseRun& run);        // 2080
void TheLab001Edit(ParseRun& run);     // 2910

} // namespace qz::parsers::glucose
