// ARKRAY GA-1151 glucose analyser (0130): one fixed-column record per measurement.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

namespace qz::parsers::glucose {

void GA1151Edit(ParseRun& run)
{
    const std::string& rec = run.Record(0);
    run.RawSave(rec, 1);
    run.Defaults();
    const Columns c(rec);
    run.line.KensaYmd = "20" + c.Mid(3, 2) + c.Mid(6, 2) + c.Mid(9, 2);
    run.line.KensaHm = c.Mid(12, 2) + c.Mid(15, 2) + "00";
    run.line.KentaiNo = c.Mid(35, 4);
    run.OpenResultFile();
    if (rec.empty()) {
        run.NoData();
    } else {
        run.SetPatientId(RemoveAll(Trim(c.Mid(17, 13)), "-"));
        const std::string unit = c.Mid(44, 5);
        EmitCell(run, {"0130010", "GLU", unit.c_str()}, c.Mid(40, 4), {}, {.trimValue = true, .readFlag = false});
    }
    run.HandOver();
}

} // namespace qz::parsers::glucose
