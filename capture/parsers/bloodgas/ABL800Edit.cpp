// Radiometer ABL800 FLEX / ABL80 (1240): ASTM records in the reception's block files; one line per
// result record, the item code from the analyser's test name. Each sample (patient and specimen)
// goes over in a result file of its own.
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"

namespace qz::parsers::bloodgas {

namespace {

constexpr const char* kNames[] = {
    "B", "pH", "pH(T)", "pCO2", "pCO2(T)", "HCO3-", "ABE", "SBE", "SBC", "tCO2(P)", "tCO2(B)", "pH(st)", "O2", "CO2",
    "tHb", "RHb", "O2Hb", "sO2", "COHb", "MetHb", "HbF", "Hct", "pO2", "pO2(T)", "pO2(A)", "pO2(A).T", "p50(act)",
    "p50(act).T", "p50(st)", "AaDpO2", "AaDpO2.T", "a/ApO2", "a/APO2.T", "px", "pO2(SO)", "tO2", "ctO2(a-v)", "O2CAP",
    "cx", "Do2", "Qt", "VO2", "FIO2", "Shunt", "Shunt.T", "RI", "RI.T", "RQ", "Qx", "sO2(PO)", "VCO", "V(B)", "K+",
    "Na+", "Ca++", "Ca(7.4)", "Cl-", "ANION GAP (K+)", "Anion gap", "T", "P", "S", "pO2(v)", "sO2(v)", "Glu", "Lac",
    "K+(urine)", "Na+(urine)", "Cl-(urine)", "px.T", "COHb(1)", "COHb(2)", "tBil", "mOsm", "cH+", "Birth Weight",
    "cH+(T)", "pO2(a)/FIO2", "pO2(a.T)/FIO2", "CBASE(B.OX)", "CBASE(ECF.OX)", "Crea", "Creatine", "GFR_nonAA",
    "GFR_AA"};


} // namespace

void ABL800Edit(ParseRun& run)
{
    run.Defaults();
    std::string patient /* none before a patient record */, sample, ymd, hm;
    std::vector<ResultRow> rows;
    // An order record cut before the specimen ID would leave its results the sample number of the
    // order before (another sample's): it is refused with them. So is a result of a patient record
    // without an order of its own while the sample number held is another patient's. The date and
    // time held date every result after them in the reception, an order cut before its date too.
    RefusedRecords refused;
    HeldSince held;
    for (const AstmRecord& r : BlockRecords(run, 1, run.Input().blockCount - 1, "txt")) {
        if (refused.Takes(r))
            continue;
        if (r.type == 'O' && r.Count() < 3 && !sample.empty()) {
            refused.Refuse(run, r, "オーダーレコード不足");
        } else if (r.type == 'P') {
            patient = PatientAsSent(run, r.Field(4));
            held.Patient();
        } else if (r.type == 'O') {
            OrderDateTime(r, ymd, hm);
            if (r.Count() >= 3)
                sample = Trim(r.Field(3));
            held.Ordered();
        } else if (r.type == 'R') {
            const std::optional<std::string> test = TestName(run, r);
            if (!test)
                continue;
            if (!sample.empty() && held.OrderedBefore()) {
                refused.Refuse(run, r, "オーダーレコードのない結果レコード");
                continue;
            }
            if (r.Field(2) == "1" && r.Count() >= 12) {
                const std::string started = Trim(r.Field(12));
                ymd = qz::Left(started, 8);
                hm = qz::Mid(started, 9, 4) + "00";
            }
            rows.push_back({qz::ReplaceAll(*test, ",", "."), RemoveAll(Trim(r.Field(4)), "?"), Trim(r.Field(5)),
                            Trim(r.Field(7)), ymd, hm, patient, sample});
        }
    }

    // Each sample goes over in a file of its own, yet the reception ends with one closing line,
    // naming the patient of the last result.
    run.CloseFilesQuietly();
    run.OpenResultFile();
    const ResultRow* previous = nullptr;
    for (const ResultRow& row : rows) {
        if (previous && (previous->patient != row.patient || previous->sample != row.sample))
            run.OpenResultFile(); // the next sample: a file of its own
        previous = &row;
        RowIntoLine(run, row);
        const std::string code = chemistry::CodeFromList(row.name, kNames, "1240", 10, true);
        run.line.KensaCd = code == row.name ? Upper(row.name) : code;
        chemistry::FlagFromTable(run, row.flag, RangeAndCriticalFlags().data(), RangeAndCriticalFlags().size());
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.value));
        run.WriteItem();
    }
    run.HandOver();
    run.ClosingLine(ParseRun::Nothing::SaidEmpty);
}

} // namespace qz::parsers::bloodgas
