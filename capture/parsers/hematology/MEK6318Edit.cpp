// Nihon Kohden MEK-6318 or MEK-6308 (0280): blood count records; a shorter record carries CRP.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kBlood[] = {
    {"0280010", "WBC", "10*2/uL"}, {"0280020", "RBC", "10*4/uL"}, {"0280030", "HGB", "g/dL"},
    {"0280040", "HCT", "%"},       {"0280050", "MCV", "fL"},      {"0280060", "MCH", "pg"},
    {"0280070", "MCHC", "g/dL"},   {"0280080", "PLT", "10*4/uL"},
};
constexpr ItemDef kCrp[] = {{"0280190", "CRP", "mg/dL"}};

} // namespace

std::span<const ItemDef> Mek6318Blood() { return kBlood; }

void MEK6318Edit(ParseRun& run) { NkRecordEdit(run, NkCrpModel(kBlood, kCrp)); }

} // namespace qz::parsers::hematology
