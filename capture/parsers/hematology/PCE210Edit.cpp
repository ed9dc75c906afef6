// Erma PCE-210 (0190): patient ID, date, time and 18 values back to back, no flags.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"

namespace qz::parsers::hematology {

namespace {

struct PceItem {
    ItemDef item;
    int width;
};

constexpr PceItem kItems[] = {
    {{"0190010", "WBC", "x10^3/uL"}, 5}, {{"0190020", "LY", "x10^3/uL"}, 5},
    {{"0190030", "MO", "x10^3/uL"}, 5},  {{"0190040", "GR", "x10^3/uL"}, 5},
    {{"0190050", "LY%", "%"}, 5},        {{"0190060", "MO%", "%"}, 5},
    {{"0190070", "GR%", "%"}, 5},        {{"0190080", "RBC", "x10^6/uL"}, 5},
    {{"0190090", "HGB", "g/dL"}, 5},     {{"0190100", "HCT", "%"}, 5},
    {{"0190110", "MCV", "fl"}, 5},       {{"0190120", "MCH", "pg"}, 5},
    {{"0190130", "MCHC", "g/dL"}, 5},    {{"0190140", "RDW", "%"}, 5},
    {{"0190150", "PLT", "x10^3/uL"}, 4}, {{"0190160", "PCT", "%"}, 5},
    {{"0190170", "MPV", "fl"}, 5},       {{"0190180", "PDW", "fl"}, 5},
};

} // namespace

void PCE210Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    Columns rec(record);
    run.line.KensaYmd = "20" + rec.Mid(7, 2) + rec.Mid(9, 2) + rec.Mid(11, 2);
    run.line.KensaHm = rec.Mid(13, 4) + "00";
    run.line.KentaiNo = "000000";
    run.line.KanjyaId = "0";
    run.DefaultsKeepHeader();
    run.OpenResultFile();
    if (rec.Len() == 0) {
        run.NoData();
    } else {
        run.SetPatientId(rec.Mid(2, 5));
        CellOpts opts;
        opts.trimValue = true;
        opts.readFlag = false;
        std::size_t col = 17;
        for (const PceItem& p : kItems) {
            EmitCell(run, p.item, rec.Mid(col, static_cast<std::size_t>(p.width)), {}, opts);
            col += static_cast<std::size_t>(p.width);
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::hematology
