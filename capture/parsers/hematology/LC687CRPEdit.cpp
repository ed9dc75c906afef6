// Fukuda Denshi LC-687CRP (1360): 8 blood count items and CRP from column 110, one flag each.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/FukudaRecord.h"

namespace qz::parsers::hematology {

namespace {

// Supplies the item table, the CRP marker position and a flag handler to FukudaResultEdit, which
// does the record work. CRP is the last row, behind the eight blood count items.
constexpr ItemDef kItems[] = {
    {"1360010", "WBC", "10^3/ul"},
    {"1360020", "RBC", "10^6/ul"},
    {"1360030", "HGB", "g/dl"},
    {"1360040", "HCT", "%"},
    {"1360050", "MCV", "um^3"},
    {"1360060", "MCH", "pg"},
    {"1360070", "MCHC", "g/dL"},
    {"1360080", "PLT", "10^3/ul"},
    {"1360090", "CRP", "mg/dL"},
};

// Fits AlarmFlags to the handler signature of the model: the fourth argument is dropped and the
// last one fixed at false.
void Flags(ParseRun& run, std::string& value, const std::string& flag, const std::string&)
{
    AlarmFlags(run, value, flag, false);
}

} // namespace

void LC687CRPEdit(ParseRun& run)
{
    FukudaModel model;
    model.items = kItems;
    model.crpMarker = 180;
    model.flags = Flags;
    FukudaResultEdit(run, model, {"RESULT"}, 0, true);
}

} // namespace qz::parsers::hematology
