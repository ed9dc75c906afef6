// Radiometer ABL800 FLEX / ABL80 (1240): ASTM records in the reception's block files; one line per
// result record, the item code from the analyser's test name. Each sample (patient and specimen)
// goes over in a result file of its own.
#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/AstmInput.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"

namespace qz::parsers::bloodgas {

using chemistry::FlagRow;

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

constexpr FlagRow kFlags[] = {{"H", "H", ""},
                              {"L", "L", ""},
                              {"<", "L", "測定範囲以下"},
                              {">", "H", "測定範囲以上"},
                              {"LL", "L", "危険範囲下限値以下"},
                              {"HH", "H", "危険範囲上限値以上"}};

struct Row {
    std::string name, value, unit, flag, ymd, hm, patient, sample;
};

} // namespace

void ABL800Edit(ParseRun& run)
{
    run.Defaults();
    // Results before any patient record: the command line's patient when it applies.
    run.line.KanjyaId.clear();
    run.ApplyCommandLinePatient();
    std::string patient = run.line.KanjyaId, sample, ymd, hm, name;
    std::vector<Row> rows;
    for (const AstmRecord& r : BlockRecords(run, 1, run.Input().blockCount - 1, "txt")) {
        if (r.type == 'P') {
            run.line.KanjyaId = Trim(r.Field(4));
            run.ApplyCommandLinePatient();
            patient = run.line.KanjyaId;
        } else if (r.type == 'O') {
            if (r.Count() >= 8) {
                const std::string when = Trim(r.Field(8));
                ymd = qz::Left(when, 8);
                hm = qz::Right(when, 6);
            }
            if (r.Count() >= 3)
                sample = Trim(r.Field(3));
        } else if (r.type == 'R') {
            const std::vector<std::string> test = Components(r.Field(3), '^');
            if (test.size() < 4) {
                // Without its test name the value cannot be told from the one before it.
                capture::ReportFailure(run.Ctx(), "result record without a test name: " + r.Field(3));
                continue;
            }
            name = qz::ReplaceAll(test[3], ",", ".");
            if (r.Field(2) == "1" && r.Count() >= 12) {
                const std::string started = Trim(r.Field(12));
                ymd = qz::Left(started, 8);
                hm = qz::Mid(started, 9, 4) + "00";
            }
            rows.push_back({name, RemoveAll(Trim(r.Field(4)), "?"), Trim(r.Field(5)), Trim(r.Field(7)), ymd, hm,
                            patient, sample});
        }
    }

    run.OpenResultFile();
    const Row* previous = nullptr;
    for (const Row& row : rows) {
        if (previous && (previous->patient != row.patient || previous->sample != row.sample))
            run.OpenResultFile(); // the next sample: a file of its own
        previous = &row;
        run.line.KensaName = row.name;
        run.line.Tani = row.unit;
        run.line.KensaYmd = row.ymd;
        run.line.KensaHm = row.hm;
        run.line.KanjyaId = row.patient;
        run.line.KentaiNo = row.sample.empty() ? row.sample : SampleNo6(row.sample);
        const std::string code = chemistry::CodeFromList(row.name, kNames, "1240", 10, true);
        run.line.KensaCd = code == row.name ? Upper(row.name) : code;
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        chemistry::FlagFromTable(run, row.flag, kFlags);
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.value));
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::bloodgas
