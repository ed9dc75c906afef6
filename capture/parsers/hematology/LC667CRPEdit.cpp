// Fukuda Denshi LC-667CRP (0810): RESULT record, 18 blood count items and CRP behind its marker;
// alarm flags become comments and travel with the value.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/FukudaRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kItems[] = {
    {"0810010", "WBC", "10^3/ul"},
    {"0810020", "RBC", "10^6/ul"},
    {"0810030", "HGB", "g/dl"},
    {"0810040", "HCT", "%"},
    {"0810050", "MCV", "um^3"},
    {"0810060", "MCH", "pg"},
    {"0810070", "MCHC", "g/dL"},
    {"0810080", "RDW", "%"},
    {"0810090", "PLT", "10^3/ul"},
    {"0810100", "MPV", "um^3"},
    {"0810110", "PCT", "%"},
    {"0810120", "PDW", "%"},
    {"0810130", "LYM%", "%"},
    {"0810140", "MON%", "%"},
    {"0810150", "GRA%", "%"},
    {"0810160", "LYM#", "10^3/ul"},
    {"0810170", "MON#", "10^3/ul"},
    {"0810180", "GRA#", "10^3/ul"},
    {"0810190", "CRP", "mg/dL"},
};

void Flags(ParseRun& run, std::string& value, const std::string& flag, const std::string&)
{
    AlarmFlags(run, value, flag, true);
    if (value == "-----O")
        value = "20mg/dLオーバー";
}

} // namespace

void LC667CRPEdit(ParseRun& run)
{
    FukudaModel model;
    model.items = kItems;
    model.crpMarker = 270;
    model.flags = Flags;
    FukudaResultEdit(run, model, {"RESULT"}, 20);
}

} // namespace qz::parsers::hematology
