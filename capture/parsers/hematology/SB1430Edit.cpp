// Arkray SB-1430 (1970): one record, a blood count (50 characters or more) or a CRP result.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/hematology/BloodCountParsers.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kCount[] = {
    {"1970010", "WBC", "10*2/uL"}, {"1970020", "LY%", "%"},       {"1970030", "MO%", "%"},   {"1970040", "NE%", "%"},
    {"1970050", "EO%", "%"},       {"1970060", "BA%", "%"},       {"1970070", "LY", ""},     {"1970080", "MO", ""},
    {"1970090", "NE", ""},         {"1970100", "EO", ""},         {"1970110", "BA", ""},     {"1970120", "RBC", "10*4/uL"},
    {"1970130", "HGB", "g/dL"},    {"1970140", "HCT", "%"},       {"1970150", "MCV", "fL"},  {"1970160", "MCH", "pg"},
    {"1970170", "MCHC", "g/dL"},   {"1970180", "RDW", "%"},       {"1970190", "PLT", "10*4/uL"},
    {"1970200", "PCT", "%"},       {"1970210", "MPV", "fL"},      {"1970220", "PDW", "%"}};
constexpr ItemDef kCrp = {"1970230", "CRP", "mg/dL"};

} // namespace

void SB1430Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    const Columns c(DropStx(record));
    run.Defaults();
    run.line.KensaYmd = "20" + c.Mid(1, 2) + c.Mid(4, 2) + c.Mid(7, 2);
    run.OpenResultFile();
    if (run.EndIfNoData(record))
        return;
    run.SetPatientId(c.Mid(9, 13));
    const bool count = CharLen(record) >= 50;
    CellOpts opts; // value as cut, flag trimmed and upper-cased
    opts.fullWidth = true;
    opts.crpName = !count;
    const ItemDef* items = count ? kCount : &kCrp;
    const std::size_t n = count ? std::size(kCount) : 1;
    for (std::size_t i = 0; i < n; ++i)
        EmitCell(run, items[i], c.Mid(22 + 6 * i, 4), c.Mid(26 + 6 * i, 2), opts);
    run.HandOver();
}

} // namespace qz::parsers::hematology
