// A&T CG02N (1600): one fixed-column record per test; its test type picks the value columns.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/coagulation/CoagulationParsers.h"

namespace qz::parsers::coagulation {

namespace {

struct TestCell {
    const char* type;
    ItemDef item;
    std::size_t col, width;
};

constexpr TestCell kCells[] = {
    {"00", {"1600010", "PT", "秒"}, 37, 6},         {"00", {"1600060", "PT-ACT", "%"}, 44, 6},
    {"00", {"1600090", "PT-RATIO", ""}, 51, 5},     {"00", {"1600110", "PT-INR", ""}, 57, 5},
    {"01", {"1600020", "APTT", "秒"}, 37, 6},       {"01", {"1600100", "APTT-RATIO", ""}, 51, 5},
    {"02", {"1600030", "FIB", "秒"}, 37, 6},        {"02", {"1600140", "FIB-CONC", "mg/dL"}, 63, 4},
    {"03", {"1600040", "TB", "秒"}, 37, 6},         {"03", {"1600070", "TB-ACT", "%"}, 44, 6},
    {"03", {"1600120", "TB-INR", ""}, 57, 5},       {"04", {"1600050", "HPT", "秒"}, 37, 6},
    {"04", {"1600080", "HPT-ACT", "%"}, 44, 6},     {"04", {"1600130", "HPT-INR", ""}, 57, 5},
};

} // namespace

void CG02NEdit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.Defaults();
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.OpenResultFile();
    if (run.EndIfNoData(record))
        return;
    Columns c(record);
    run.line.KentaiNo = Trim(c.Mid(12, 3));
    run.SetPatientId(c.Mid(16, 20));
    const std::string type = Trim(c.Mid(2, 2));
    CellOpts opts;
    opts.trimValue = true;
    opts.readFlag = false;
    opts.skipBlank = true;
    bool known = false;
    for (const TestCell& cell : kCells) {
        if (type != cell.type)
            continue;
        known = true;
        EmitCell(run, cell.item, c.Mid(cell.col, cell.width), {}, opts);
    }
    if (!known)
        run.Malformed(record, "検査種別\"" + type + "\"が不明");
    run.HandOver();
}

} // namespace qz::parsers::coagulation
