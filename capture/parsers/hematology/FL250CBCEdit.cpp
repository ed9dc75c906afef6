// Fukuda Denshi FL-250CBC (0340): 8 blood count items from column 106; marked values are left
// out, and a reception without any line leaves no result file.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/FukudaRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kItems[] = {
    {"0340010", "WBC", "10*3/uL"},
    {"0340020", "RBC", "10*6/uL"},
    {"0340030", "HGB", "g/dl"},
    {"0340040", "HCT", "%"},
    {"0340050", "MCV", "um3"},
    {"0340060", "MCH", "pg"},
    {"0340070", "MCHC", "g/dL"},
    {"0340080", "PLT", "10*3/uL"},
};

} // namespace

void FL250CBCEdit(ParseRun& run)
{
    FukudaModel model;
    model.items = kItems;
    model.first = 106;
    model.flags = FrameFlagNoBang;
    model.skipMarked = true;
    FukudaSampleEdit(run, model, EmptyFile::Delete);
}

} // namespace qz::parsers::hematology
