#pragma once
// The comma records of the Technomedica Quick eye ESR analysers: patient ID in field 2, the
// sedimentation values in fields 9 to 12, date and time in fields 14 and 15.
#include "capture/parsers/ItemCells.h"

#include <span>

namespace qz::parsers::hematology {

struct EsrItem {
    ItemDef item;
    std::size_t field; // 1-based field number
};

// `resultCodes`: the Quick eye-8's field 1, whose comment every line of the record carries.
void QuickEyeRecordEdit(ParseRun& run, std::span<const EsrItem> items, bool resultCodes, EmptyFile empty);

} // namespace qz::parsers::hematology
