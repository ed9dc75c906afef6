#pragma once
// The dry-chemistry, clinical-chemistry, immunoassay, CRP and veterinary analyser parsers of
// Ostrel, one routine per analyser model.
#include "capture/parsers/ParseFrame.h"

#include <string>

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
void IDEXXEdit(ParseRun& run);       // 1410, link folder
void BanalystACE_CSVEdit(ParseRun& run); // 1030, link folder
void S40Edit(ParseRun& run);         // 0500
void CHM4100Edit(ParseRun& run);     // 1370
void CHM4100_2Edit(ParseRun& run);   // 1371
void VetScanEdit(ParseRun& run);     // 0880, 1400
void Hitachi7020Edit(ParseRun& run); // 1350
void TBA25FREdit(ParseRun& run);     // 1380
void FDC3030Edit(ParseRun& run);     // 0160
void PiccoloXpressEdit(ParseRun& run);  // 1330
void PiccoloClassicEdit(ParseRun& run); // 1780
void SpotReaderEdit(ParseRun& run);  // 0290
void SP4430Edit(ParseRun& run);      // 0670
void LABOSPECT003Edit(ParseRun& run); // 3000
void DropScreenEdit(ParseRun& run);  // 3150
void OM6060Edit(ParseRun& run);      // 2730
void PA4140Edit(ParseRun& run);      // 1940
void TriageEdit(ParseRun& run);      // 2030
void OCSensorNeoEdit(ParseRun& run); // 2060
void AQT90Edit(ParseRun& run);       // 2320
// The AQT90's records (one ASTM record per line) into one result file. `normalPatient`: the patient ID of a P record is trimmed, "0" when empty and a
// number in its shortest form (the TCP link's rule); otherwise it is kept as sent. A P record without
// its field 4 or an O record without its field 8 is refused with what hangs on it.
void AQT90Records(ParseRun& run, const std::vector<std::string>& lines, bool normalPatient);
void SD4810Edit(ParseRun& run);      // 2460
void PATHFASTEdit(ParseRun& run);    // 2570
void FRENDEdit(ParseRun& run);       // 2220
void TBA400FREdit(ParseRun& run);    // 2760
void LumipulseEdit(ParseRun& run);   // 2810
std::string LumipulseErrorEdit(const std::string& code);
void SV5020Edit(ParseRun& run);      // 3070
void BITROS350Edit(ParseRun& run);   // 1950
void BITROSECiQEdit(ParseRun& run);  // 1960
void DiaPack2000Edit(ParseRun& run); // 2000

} // namespace qz::parsers::chemistry
