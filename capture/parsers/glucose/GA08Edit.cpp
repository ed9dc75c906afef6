// GA08II (0930) and GA05 (0940) glucose analysers: one fixed-column record per sample, written
// under the slot's CrpName.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

namespace qz::parsers::glucose {

namespace {

const chemistry::FlagRow kJudgements[] = {{"H", "H", ""},
                                          {"L", "L", ""},
                                          {"OL", "", "OL:直線性の上限を超えた"},
                                          {"OR", "", "OR:ADコンバーターのオーバーレンジ"},
                                          {"UR", "", "UR:ADコンバーターのアンダーレンジ"},
                                          {"NS", "", "NS:ノーサンプル又はショートサンプル"},
                                          {"ERR", "", "ERR:致命的エラー"}};

} // namespace

void GA08Edit(ParseRun& run)
{
    const std::string& rec = run.Record(0);
    run.RawSave(rec, 1);
    run.Defaults();
    const capture::LocalTime now = run.Ctx().Now();
    run.line.KensaYmd = now.Ymd();
    run.line.KensaHm = now.Stamp().substr(8, 6);
    const Columns c(rec);
    run.line.KentaiNo = Trim(c.Mid(22, 4));
    run.OpenResultFile();
    if (rec.empty()) {
        run.NoData();
    } else {
        run.SetPatientId(c.Mid(3, 18));
        const std::string value = BeginItem(run, {"", "血糖", "mg/dL"}, Trim(c.Mid(27, 5)));
        run.line.KensaCd = run.Code() + "010";
        chemistry::FlagFromTable(run, Trim(c.Mid(35, 3)), kJudgements);
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem(run.CrpName());
    }
    run.HandOver();
}

} // namespace qz::parsers::glucose
