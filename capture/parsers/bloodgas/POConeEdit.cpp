// Fukuda Denshi POCone breath CO2 analyser (1420): one data record, the CO2 value and a judgement.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"

namespace qz::parsers::bloodgas {

void POConeEdit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.Defaults();
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.OpenResultFile();
    const Columns c(record);
    if (record.empty()) {
        run.NoData();
    } else if (c.At(1) == "D") {
        run.SetPatientId(c.Mid(21, 15));
        run.line.KensaYmd = RemoveAll(c.Mid(6, 10), "-");
        run.line.KensaHm = RemoveAll(c.Mid(16, 5), ":") + "00";
        run.line.KentaiNo = c.Mid(2, 4);
        CellOpts opts;
        opts.trimValue = true;
        opts.readFlag = false;
        EmitCell(run, {"1420010", "Co2", "%"}, c.Mid(36, 5), {}, opts);
        EmitCell(run, {"1420020", "Co2(判定)", ""}, c.At(41), {}, opts);
    } else {
        run.WriteErrorLine("検査機器が違います。" + c.At(1));
    }
    run.HandOver();
}

} // namespace qz::parsers::bloodgas
