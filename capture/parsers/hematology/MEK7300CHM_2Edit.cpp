// MEK-7300 and MEK-8222 with a CHM-4100, second pattern (1292, 2072): the blood count comes as a
// short-header record of 22 cells instead of the header record.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kBlood[] = {
    {"1290010", "WBC", "x10*2/μL"}, {"1290030", "LY%", "%"},        {"1290040", "MO%", "%"},
    {"1290020", "NE%", "%"},        {"1290050", "EO%", "%"},        {"1290060", "BA%", "%"},
    {"1290080", "LY", "x10*2/μL"},  {"1290090", "MO", "x10*2/μL"},  {"1290070", "NE", "x10*2/μL"},
    {"1290100", "EO", "x10*2/μL"},  {"1290110", "BA", "x10*2/μL"},  {"1290120", "RBC", "x10*4/μL"},
    {"1290130", "HGB", "g/dL"},     {"1290140", "HCT", "%"},        {"1290150", "MCV", "fL"},
    {"1290160", "MCH", "pg"},       {"1290170", "MCHC", "mMg/dL"},  {"1290180", "RDW", "%"},
    {"1290190", "PLT", "x10*4/μL"}, {"1290200", "PCT", "%"},        {"1290210", "MPV", "fL"},
    {"1290220", "PDW", "%"},
};

} // namespace

void MEK7300CHM_2Edit(ParseRun& run)
{
    NkRecordEdit(run, NkChmModel(kBlood, {"1290230", "CRP", "mg/dL"}, {"1290250", "HbA1c", "%"}, false));
}

} // namespace qz::parsers::hematology
