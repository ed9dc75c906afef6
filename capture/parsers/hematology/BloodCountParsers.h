#pragma once
// The blood count, CRP and ESR analyser parsers of Ostrel, one routine per analyser model.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::hematology {

void MEK6308CRPEdit(ParseRun& run);   // 0490
void MEK6318Edit(ParseRun& run);      // 0280
void MEK6358Edit(ParseRun& run);      // 1700
void MEK6318CHMEdit(ParseRun& run);   // 0281
void MEK6308CHMEdit(ParseRun& run);   // 0491
void CRP2100Edit(ParseRun& run);      // 0640
void MEK6400Edit(ParseRun& run);      // 0020, 1170, 1320
void MEK6400CHMEdit(ParseRun& run);   // 0021, 1171, 1321
void MEK7222CRPEdit(ParseRun& run);   // 0170
void MEK7222CHMEdit(ParseRun& run);   // 0171
void MEK7300Edit(ParseRun& run);      // 1290, 2070
void MEK7300CHMEdit(ParseRun& run);   // 1291, 2071
void MEK7300CHM_2Edit(ParseRun& run); // 1292, 2072
void MEK6450Edit(ParseRun& run);      // 1230
void MEK6450CHMEdit(ParseRun& run);   // 1231
void LC667CRPEdit(ParseRun& run);     // 0810
void LC660Edit(ParseRun& run);        // 0520
void LC178CRPEdit(ParseRun& run);     // 0210, 0211
void FL278CRPEdit(ParseRun& run);     // 0220, 0221
void LC550Edit(ParseRun& run);        // 0200
void LC767CRPEdit(ParseRun& run);     // 1760
void LC767CRP_2Edit(ParseRun& run);   // 1761
void LC687CRPEdit(ParseRun& run);     // 1360
void FL250CBCEdit(ParseRun& run);     // 0340
void KX21Edit(ParseRun& run);         // 0530
void Poch100iEdit(ParseRun& run);     // 0040
void XP300Edit(ParseRun& run);        // 1260
void K4500Edit(ParseRun& run);        // 1830
void QuickEyeEdit(ParseRun& run);     // 0840
void QuickEye8Edit(ParseRun& run);    // 1470
void Pentra60Edit(ParseRun& run);     // 0600
void Pentra60ABXEdit(ParseRun& run);  // 0601
void LT128Edit(ParseRun& run);        // 0350
void SB1420Edit(ParseRun& run);       // 1460
void PCE210Edit(ParseRun& run);       // 0190
void XS800iEdit(ParseRun& run);       // 1190
void PentraMSCRPEdit(ParseRun& run);  // 1440
void ACTEdit(ParseRun& run);          // 1530
void XN350Edit(ParseRun& run);        // 1900
void SB1430Edit(ParseRun& run);       // 1970
void ADVIA560Edit(ParseRun& run);     // 2430
void MEK1303Edit(ParseRun& run);      // 2580, 2850
void DxH500Edit(ParseRun& run);       // 2880

} // namespace qz::parsers::hematology
