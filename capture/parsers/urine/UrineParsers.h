#pragma once
// The urine strip readers, urine chemistry and particle analysers of Ostrel, one routine per
// model, and the uroflow data manager's link-folder import.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::urine {

void ClinitekStatusEdit(ParseRun& run); // 0120
void VisualReaderEdit(ParseRun& run);   // 0250
void Clinitek500Edit(ParseRun& run);    // 0320
void PU4010Edit(ParseRun& run);         // 0850
void PU4010HostEdit(ParseRun& run);     // 0855 of the bidirectional program (no site rules)
void RM805Edit(ParseRun& run);          // 0910
void RM805_2Edit(ParseRun& run);        // 0911
void UF1000iEdit(ParseRun& run);        // 1070
void AE4020Edit(ParseRun& run);         // 1090
void AX4280Edit(ParseRun& run);         // 1210
void UroflowEdit(ParseRun& run);        // 1340, link folder
void US2200Edit(ParseRun& run);         // 1840, 2040
void VisualReader2Edit(ParseRun& run);  // 1880
void US1200Edit(ParseRun& run);         // 2290

} // namespace qz::parsers::urine
