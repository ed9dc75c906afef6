// HORIBA Antsense III (0440), Roche CareSist (0480) and Antsense Duo (1745) glucose analysers:
// one comma-separated record per measurement, its header parts separated by ":".
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

namespace qz::parsers::glucose {

namespace {

// Date and time from the parts "YY/MM/DD HH" and "MM".
void TakeTime(ParseRun& run, const std::vector<std::string>& parts, bool trimMinute)
{
    run.line.KensaYmd = "20" + RemoveAll(Left(parts[2], 8), "/");
    run.line.KensaHm = Right(parts[2], 2) + (trimMinute ? Trim(parts[3]) : parts[3]) + "00";
}

void WriteGlucose(ParseRun& run, const std::string& code, const std::string& value)
{
    run.line.KensaDt = FullWidthSigns(BeginItem(run, {"", "血糖", "mg/dL"}, Trim(value)));
    run.line.KensaCd = code;
    run.WriteItem();
}

} // namespace

void KensaDataEdit0440(ParseRun& run)
{
    const std::string& rec = run.Record(0);
    run.RawSave(rec, 1);
    run.Defaults();
    run.line.KensaYmd.clear();
    const std::vector<std::string> f = Split(rec, ',');
    const std::vector<std::string> parts = f.size() >= 2 ? Split(f[1], ':') : std::vector<std::string>{};
    run.OpenResultFile();
    if (rec.empty()) {
        run.NoData();
    } else if (f.size() < 3 || parts.size() < 4) {
        run.Malformed(rec, "レコード不足 -- ");
    } else {
        TakeTime(run, parts, false);
        run.SetPatientId("");
        const std::string type = Left(f[1], 3);
        if (type != "MES" && type != "CTL" && type != "CAL")
            run.WriteErrorLine("検査機器不明。(" + type);
        else
            WriteGlucose(run, run.Code() + "010", f[2]);
    }
    run.HandOver();
}

void AntsenseDuoEdit(ParseRun& run)
{
    const std::string& rec = run.Record(0);
    run.RawSave(rec, 1);
    run.Defaults();
    run.line.KensaYmd.clear();
    const std::string text = RemoveAll(RemoveAll(rec, "\""), "'");
    const std::vector<std::string> f = Split(text, ',');
    run.OpenResultFile();
    run.SetPatientId(""); // the command line's patient also where the record names none
    if (text.empty()) {
        run.NoData();
    } else if (const std::string type = Mid(text, 10, 3); type != "MES") {
        run.WriteErrorLine("検査データ以外。Data=" + type);
    } else if (f.size() >= 2) {
        const std::vector<std::string> parts = Split(f[1], ':');
        if (parts.size() < 4) {
            run.Malformed(rec, "レコード不足 -- ");
        } else {
            run.SetPatientId(parts[1]);
            TakeTime(run, parts, true);
            run.line.KensaHm = RemoveAll(run.line.KensaHm, ":");
            if (f.size() >= 3)
                WriteGlucose(run, "1740010", f[2]);
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::glucose
