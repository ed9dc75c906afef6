#pragma once
// The spirometer parsers of Ostrel. Each examination gives a result file and a report beside it
// (SpiroReport.h); binary curve blocks go through SpiroWords.h.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::spirometer {

void SP350Edit(ParseRun& run);  // 0150, 0400
void HI101Edit(ParseRun& run);  // 0230
void HI801Edit(ParseRun& run);  // 0260
void SP370Edit(ParseRun& run);  // 1150
void SP390Edit(ParseRun& run);  // 3120
void HI105Edit(ParseRun& run);  // 0720
void HI302Edit(ParseRun& run);  // 2250
void SP310Edit(ParseRun& run);  // 0310
void Discom21Edit(ParseRun& run);    // 1720
void Discom21_2Edit(ParseRun& run);  // 1721, link-folder files
void Discom21_3Edit(ParseRun& run);  // 1722, link-folder PDF reports
void MostGraph_PDFEdit(ParseRun& run);  // 2800, link-folder PDF reports
void MostGraphEdit(ParseRun& run);      // 2820, link-folder measurement files

} // namespace qz::parsers::spirometer
