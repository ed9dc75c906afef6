#pragma once
// The fixed-column records of the A&D TM-series blood-pressure meters: BP records (TM-2655/2656),
// RI and RB records, and the RA record of the TM-2657 with its tagged body measurements. One
// reader serves the models; each names the kinds it speaks.
#include "capture/parsers/ParseFrame.h"

#include <string>
#include <span>
#include <string>
#include <string_view>

namespace qz::parsers::vitals {

struct TmModel {
    bool bpRecord; // BP records (columns 7-8) are recognised
    bool raRecord; // RA records (columns 25-26) are recognised
};

// The meter's error text for an error code of an RI, RB or RA record; empty when the code means
// results (E00, E40 and codes the table does not list).
std::string TmErrorText(std::string_view code);

void TmBloodPressureEdit(ParseRun& run, const TmModel& model);

} // namespace qz::parsers::vitals
