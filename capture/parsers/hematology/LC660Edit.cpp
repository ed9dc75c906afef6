// Fukuda Denshi LC-660 and LC-661 (0520): RESULT and QC-RES records, 18 blood count items.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/FukudaRecord.h"

namespace qz::parsers::hematology {

namespace {

// Describes the record in a FukudaModel and leaves reading and writing to FukudaResultEdit. The
// table holds the codes, names and units that go with the cells, and LC660Edit adds the flag
// handler and the two record types.
constexpr ItemDef kItems[] = {
    {"0520010", "WBC", "10^3/ul"},
    {"0520020", "RBC", "10^6/ul"},
    {"0520030", "HGB", "g/dl"},
    {"0520040", "HCT", "%"},
    {"0520050", "MCV", "um^3"},
    {"0520060", "MCH", "pg"},
    {"0520070", "MCHC", "g/dL"},
    {"0520080", "RDW", "%"},
    {"0520090", "PLT", "10^3/ul"},
    {"0520100", "MPV", "um^3"},
    {"0520110", "PCT", "%"},
    {"0520120", "PDW", "%"},
    {"0520130", "LYM%", "%"},
    {"0520140", "MON%", "%"},
    {"0520150", "GRA%", "%"},
    {"0520160", "LYM#", "10^3/ul"},
    {"0520170", "MON#", "10^3/ul"},
    {"0520180", "GRA#", "10^3/ul"},
};

} // namespace

void LC660Edit(ParseRun& run)
{
    FukudaModel model;
    // The table has static storage, so it outlives the local model that refers to it.
    model.items = kItems;
    model.flags = FrameFlagNoBang;
    FukudaResultEdit(run, model, {"RESULT", "QC-RES"}, 0);
}

} // namespace qz::parsers::hematology
