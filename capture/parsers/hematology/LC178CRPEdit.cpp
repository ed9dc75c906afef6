// Fukuda Denshi LC-178CRP (0210, 0211): 18 blood count items and CRP from column 106; marked
// values are left out.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/FukudaRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kItems[] = {
    {"0210010", "WBC", ""},
    {"0210020", "RBC", ""},
    {"0210030", "HGB", "g/dl"},
    {"0210040", "HCT", "%"},
    {"0210050", "MCV", "um3"},
    {"0210060", "MCH", "pg"},
    {"0210070", "MCHC", "g/dL"},
    {"0210080", "RDW", "%"},
    {"0210090", "PLT", ""},
    {"0210100", "MPV", "fL"},
    {"0210110", "PCT", "%"},
    {"0210120", "PDW", "%"},
    {"0210130", "LYM%", "%"},
    {"0210140", "MON%", "%"},
    {"0210150", "GRA%", "%"},
    {"0210160", "LYM#", ""},
    {"0210170", "MON#", ""},
    {"0210180", "GRA#", ""},
    {"0210190", "CRP", "mg/dL"},
};

} // namespace

void LC178CRPEdit(ParseRun& run) { FukudaSampleEdit(run, kItems, 266); }

} // namespace qz::parsers::hematology
