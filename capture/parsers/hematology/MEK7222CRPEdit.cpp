// Nihon Kohden MEK-7222CRP (0170): 22-cell blood count record and CRP record. Receptions below
// 10 characters are dropped, blank items give no line and the signs stay half-width.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kBlood[] = {
    {"0170010", "WBC", ""},      {"0170020", "LY%", "%"},   {"0170030", "MO%", "%"},
    {"0170040", "NE%", "%"},     {"0170050", "EO%", "%"},   {"0170060", "BA%", "%"},
    {"0170070", "LY", ""},       {"0170080", "MO", ""},     {"0170090", "NE", ""},
    {"0170100", "EO", ""},       {"0170110", "BA", ""},     {"0170120", "RBC", ""},
    {"0170130", "HGB", "g/dl"},  {"0170140", "HCT", "%"},   {"0170150", "MCV", "fL"},
    {"0170160", "MCH", "pg"},    {"0170170", "MCHC", "g/dL"}, {"0170180", "RDW", "%"},
    {"0170190", "PLT", ""},      {"0170200", "PCT", "%"},   {"0170210", "MPV", "fL"},
    {"0170220", "PDW", "%"},
};
constexpr ItemDef kCrp[] = {{"0170230", "CRP", "mg/dL"}};

} // namespace

NkModel Mek7222Model()
{
    NkModel model;
    model.blood = kBlood;
    model.bloodOpts.fullWidth = false;
    model.bloodOpts.skipBlank = true;
    model.crpHct = kCrp;
    model.crpOpts = model.bloodOpts;
    model.dropBelow = 10;
    return model;
}

void MEK7222CRPEdit(ParseRun& run) { NkRecordEdit(run, Mek7222Model()); }

} // namespace qz::parsers::hematology
