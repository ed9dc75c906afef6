#pragma once
// Afinion AS100 (2100): the ASTM records of block files 1 .. blockCount-1 of the reception folder
// (block 0 is the ENQ), one result file per patient record with the results that follow it.
#include "capture/parsers/ParseFrame.h"

namespace qz::capture3 {

void AfinionEdit(parsers::ParseRun& run);

} // namespace qz::capture3
