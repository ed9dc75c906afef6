#pragma once
// The header record of the Nihon Kohden MEK-7300 and MEK-8222: "MEK", the sample number, a format
// version that places the data block, and 25 result cells in the block.
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

// Runs MEK7300Edit (`withChm` false: 25 items, CRP/HCT short records) or MEK7300CHMEdit
// (`withChm` true: 22 items, item 18 named "RDW", CHM-4100 short records).
void Mek7300Edit(ParseRun& run, bool withChm);

} // namespace qz::parsers::hematology
