// Nihon Kohden MEK-6358 (1700): blood count records only; its flags are not read.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kBlood[] = {
    {"1700010", "WBC", "10*2/uL"}, {"1700020", "RBC", "10*4/uL"}, {"1700030", "HGB", "g/dL"},
    {"1700040", "HCT", "%"},       {"1700050", "MCV", "fL"},      {"1700060", "MCH", "pg"},
    {"1700070", "MCHC", "g/dL"},   {"1700080", "PLT", "10*4/uL"},
};

} // namespace

void MEK6358Edit(ParseRun& run)
{
    NkModel model;
    model.blood = kBlood;
    model.bloodOpts.readFlag = false;
    model.shortKind = NkShort::BloodOnly;
    NkRecordEdit(run, model);
}

} // namespace qz::parsers::hematology
