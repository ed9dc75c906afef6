// Radiometer ABL5/ABL6/ABL9 (2510): ASTM records in the received frames; runs on quality-control
// and calibration material are not written, the analyser's flag goes into the comment.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"

namespace qz::parsers::bloodgas {

namespace {

constexpr const char* kNames[] = {
    "FIO2", "RQ", "T", "Qt", "VO2", "AaDpO2", "AaDpO2,T", "ABE", "a/ApO2", "a/ApO2,T", "B", "cx", "DO2", "HCO3-",
    "Hct", "O2CAP", "O2Hb", "pCO2", "pCO2(T)", "pH", "pH(st)", "pH(T)", "pO2", "pO2(A)", "pO2(A),T", "pO2(T)", "px",
    "p50(act)", "p50(act),T", "p50(st)", "Qx", "RHb", "RI", "RI,T", "SBC", "SBE", "Shunt", "Shunt,T", "sO2",
    "tCO2(B)", "tCO2(P)", "tHb", "tO2", "COHb", "MetHb", "Cond", "K+", "Na+", "Ca++", "Ca(7.4)", "Anion gap(K+)",
    "Anion gap", "Cl-", "Glu", "DysHb", "SHb", "Lac"};

// A result without a value ("....." is none either) gives no line, whatever its sample.
bool Measured(const std::string& value) { return !value.empty() && value != "....."; }

// Runs on quality-control and calibration material, and results without a value, give no line.
bool Written(const std::string& kind, const std::string& value)
{
    if (kind.rfind("QC", 0) == 0 || kind.rfind("Cal", 0) == 0)
        return false;
    return Measured(value);
}

} // namespace

void ABL5Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    // Results before any patient record carry no patient; the command line replaces the patient of
    // a patient record only.
    std::string patient, sample, kind, ymd, hm, name;
    std::vector<ResultRow> rows;
    // An order record without its specimen fields, or a result record cut before its flag, cannot
    // be read: it is refused, and a refused order takes its results with it. So is a result of a
    // patient record without an order of its own while the sample held is another patient's: its
    // value would go over under it. A result without a date takes the date and time of the result
    // before it in the reception, as the analyser dates only the first of a transmission.
    RefusedRecords refused;
    HeldSince held;
    for (const AstmRecord& r : FrameRecords(run)) {
        if (refused.Takes(r))
            continue;
        if (r.type == 'P') {
            run.SetPatientId(r.Count() < 4 ? std::string() : r.Field(4));
            patient = run.line.KanjyaId;
            held.Patient();
        } else if (r.type == 'O') {
            if (r.Count() < 3) {
                refused.Refuse(run, r, "オーダレコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
                continue;
            }
            sample = Trim(r.Field(3));
            kind = Trim(r.Field(4));
            held.Ordered();
        } else if (r.type == 'R') {
            if (r.Count() < 6) {
                refused.Refuse(run, r, "結果レコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
                continue;
            }
            if (refused.RefuseIfItWouldTake(run, r, (!sample.empty() || !kind.empty()) && held.OrderedBefore(),
                                            Measured(Trim(r.Field(4))), "オーダレコードのない結果レコード"))
                continue;
            if (const std::string& started = r.Field(12); !started.empty()) {
                ymd = qz::Left(started, 8);
                hm = qz::Mid(started, 9, 6);
            }
            if (const auto test = Components(r.Field(3), '^'); test.size() >= 4)
                name = Trim(test[3]);
            rows.push_back({name, Trim(r.Field(4)), Trim(r.Field(5)), Trim(r.Field(7)), ymd, hm, patient, sample, kind});
        }
    }

    run.OpenResultFile();
    // Each sample's results go over in a file of their own, under its patient.
    for (const ResultRow& row : rows) {
        if (!Written(row.kind, row.value))
            continue;
        run.Sample(row.patient + '\x1f' + row.sample);
        RowIntoLine(run, row);
        const std::string code = chemistry::CodeFromList(row.name, kNames, "2510", 10, true);
        run.line.KensaCd = qz::ReplaceAll(Trim(code == row.name ? Upper(row.name) : code), ",", ".");
        run.line.KensaName = qz::ReplaceAll(Trim(row.name), ",", ".");
        run.line.IjyoFlg.clear();
        run.line.Comment = row.flag;
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.value));
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::bloodgas
