// Nihon Kohden MEK-6450 veterinary counter (1230): 20-cell blood count record; a shorter record
// carries CRP and HCT.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

namespace {

// Holds the two item tables that NkCrpModel joins into one model for NkRecordEdit. The blood table
// is shared through Mek6450Blood with the parser for the combined line, so its codes and order
// serve both.
constexpr ItemDef kBlood[] = {
    {"1230010", "WBC", "x10*2/μL"}, {"1230020", "LY%", "%"},         {"1230030", "MO%", "%"},
    {"1230040", "EO%", "%"},        {"1230050", "GR%", "%"},         {"1230060", "LY", "x10*2/μL"},
    {"1230070", "MO", "x10*2/μL"},  {"1230080", "EO", "x10*2/μL"},   {"1230090", "GR", "x10*2/μL"},
    {"1230100", "RBC", "x10*4/μL"}, {"1230110", "HGB", "g/dL"},      {"1230120", "HCT", "%"},
    {"1230130", "MCV", "fL"},       {"1230140", "MCH", "pg"},        {"1230150", "MCHC", "g/dL"},
    {"1230160", "RDW", "%"},        {"1230170", "PLT", "x10*4/μL"},  {"1230180", "PCT", "%"},
    {"1230190", "MPV", "fL"},       {"1230200", "PDW", "%"},
};
// HCT has a code of its own here, 1230220, apart from 1230120 in the blood table, so the two
// results stay distinct.
constexpr ItemDef kCrpHct[] = {{"1230210", "CRP", "mg/dL"}, {"1230220", "HCT", "%"}};

} // namespace

// The span views a static table, so it stays valid for the whole run of the program.
std::span<const ItemDef> Mek6450Blood() { return kBlood; }

void MEK6450Edit(ParseRun& run) { NkRecordEdit(run, NkCrpModel(kBlood, kCrpHct)); }

} // namespace qz::parsers::hematology
