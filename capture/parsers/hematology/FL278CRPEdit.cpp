// Fukuda Denshi FL-278CRP (0220, 0221): 8 blood count items and CRP from column 106.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/FukudaRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kItems[] = {
    {"0220010", "WBC", ""},
    {"0220020", "RBC", ""},
    {"0220030", "HGB", "g/dl"},
    {"0220040", "HCT", "%"},
    {"0220050", "MCV", "um3"},
    {"0220060", "MCH", "pg"},
    {"0220070", "MCHC", "g/dL"},
    {"0220080", "PLT", ""},
    {"0220090", "CRP", "mg/dL"},
};

} // namespace

void FL278CRPEdit(ParseRun& run) { FukudaSampleEdit(run, kItems, 176); }

} // namespace qz::parsers::hematology
