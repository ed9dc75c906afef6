// Nihon Kohden MEK-6400, MEK-6420, MEK-6500/6510 (0020, 1170, 1320): 18-cell blood count record;
// a shorter record carries CRP. All item codes are numbered under 0020.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kBlood[] = {
    {"0020010", "WBC", "x10*2/μL"}, {"0020020", "LY%", "%"},         {"0020030", "MO%", "%"},
    {"0020040", "GR%", "%"},        {"0020050", "LY", "x10*2/μL"},  {"0020060", "MO", "x10*2/μL"},
    {"0020070", "GR", "x10*2/μL"},  {"0020080", "RBC", "x10*4/μL"}, {"0020090", "HGB", "g/dL"},
    {"0020100", "HCT", "%"},        {"0020110", "MCV", "fL"},        {"0020120", "MCH", "pg"},
    {"0020130", "MCHC", "g/dL"},    {"0020140", "RDW", "%"},         {"0020150", "PLT", "x10*4/μL"},
    {"0020160", "PCT", "%"},        {"0020170", "MPV", "fL"},        {"0020180", "PDW", "%"},
};
constexpr ItemDef kCrp[] = {{"0020190", "CRP", "mg/dL"}};

} // namespace

std::span<const ItemDef> Mek6400Blood() { return kBlood; }

void MEK6400Edit(ParseRun& run) { NkRecordEdit(run, NkCrpModel(kBlood, kCrp)); }

} // namespace qz::parsers::hematology
