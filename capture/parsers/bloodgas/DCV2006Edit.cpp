// epoc through the DCV-2006 data converter (2500): one ASTM record per received frame; results
// are gathered first and written after the last frame.
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"

namespace qz::parsers::bloodgas {

namespace {

struct Item {
    const char* name;
    const char* code;
};
// TEMP and pH(T) have their codes this way round.
constexpr Item kItems[] = {{"pH", "2500010"},      {"pCO2", "2500020"},    {"pO2", "2500030"},  {"Na+", "2500040"},
                           {"K+", "2500050"},      {"Ca++", "2500060"},    {"Glu", "2500070"},  {"Lac", "2500080"},
                           {"Hct", "2500090"},     {"cHgb", "2500100"},    {"cHCO3-", "2500110"}, {"cTCO2", "2500120"},
                           {"BE(b)", "2500130"},   {"BE(ecf)", "2500140"}, {"cSO2", "2500150"}, {"TEMP", "2500170"},
                           {"pH(T)", "2500160"},   {"pCO2(T)", "2500180"}, {"pO2(T)", "2500190"}};

} // namespace

void DCV2006Edit(ParseRun& run)
{
    run.Defaults();
    if (const std::string& fault = run.Input().frameFault; !fault.empty()) {
        // The converter is never answered, so a damaged frame cannot come again: the reception is
        // kept whole rather than read in part.
        std::string raw;
        for (const std::string& frame : run.Input().records)
            raw += frame + "\r\n";
        run.OpenResultFile();
        run.Malformed(raw, "受信エラー：" + fault);
        run.HandOver();
        return;
    }
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    std::string patient = PatientBeforeRecords(run), stamp;
    std::vector<ResultRow> rows;
    SampleMarks marks;
    for (const AstmRecord& r : FrameRecords(run)) {
        if (r.type == 'P') {
            std::string id = Trim(r.Field(3));
            if (id.empty())
                id = Trim(Components(r.Field(4), '^').front());
            run.SetPatientId(id);
            patient = run.line.KanjyaId;
            marks.Patient();
        } else if (r.type == 'R') {
            const std::optional<std::string> test = TestName(run, r);
            if (!test)
                continue;
            // Without a timestamp of its own a result takes the last one of the reception.
            if (!r.Field(13).empty())
                stamp = r.Field(13);
            const std::string flag = Trim(r.Field(7));
            rows.push_back({Trim(*test), Trim(r.Field(4)), Trim(r.Field(5)),
                            flag == "Low" || flag == "Crt Lo" ? "L" : flag == "High" || flag == "Crt Hi" ? "H" : "",
                            qz::Left(stamp, 8), qz::Right(stamp, 6), patient, "000000", {}, marks.Number()});
        }
    }
    run.OpenResultFile();
    for (const ResultRow& row : rows) {
        RowIntoLine(run, row);
        run.Sample(std::to_string(row.order));
        run.line.IjyoFlg = row.flag;
        run.line.Comment.clear();
        run.line.KensaCd = Upper(row.name);
        for (const Item& item : kItems)
            if (Upper(item.name) == Upper(row.name)) {
                run.line.KensaCd = item.code;
                break;
            }
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.value));
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::bloodgas
