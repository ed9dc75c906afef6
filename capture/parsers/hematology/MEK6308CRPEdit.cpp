// Nihon Kohden MEK-6308CRP (0490): blood count records, CRP/HCT records and their short form.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

namespace {

// Pairs a blood count table with a CRP/HCT table in an NkModel and lets NkRecordEdit process the
// reception. The blood table is also lent out through Mek6308Blood, so a change here reaches the
// parser that borrows it.
constexpr ItemDef kBlood[] = {
    {"0490010", "WBC", ""},      {"0490020", "RBC", ""},   {"0490030", "HGB", "g/dL"},
    {"0490040", "HCT", "%"},     {"0490050", "MCV", "fL"}, {"0490060", "MCH", "pg"},
    {"0490070", "MCHC", "g/dL"}, {"0490080", "PLT", ""},
};
constexpr ItemDef kCrpHct[] = {{"0490090", "CRP", "mg/dL"}, {"0490100", "HCT", "%"}};

} // namespace

std::span<const ItemDef> Mek6308Blood() { return kBlood; }

void MEK6308CRPEdit(ParseRun& run)
{
    NkModel model = NkCrpModel(kBlood, kCrpHct);
    // Set on top of what NkCrpModel returned, before the model is used.
    model.shortCrpBelow = 30;
    NkRecordEdit(run, model);
}

} // namespace qz::parsers::hematology
