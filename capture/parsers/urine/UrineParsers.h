#pragma once
// The urine strip readers, urine chemistry and particle analysers of Ostrel, one routine per
// model, and the uroflow data manager's link-folder import.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::urine {

void ClinitekStatusEdit(ParseRun& run); // 0120
void VisualReaderEdit(ParseRun& run);   // 0250
void VisualReader2Edit(ParseRun& run);  // 1880

} // namespace qz::parsers::urine
