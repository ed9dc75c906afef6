// AVL OPTICCA (0860): ASTM-style records in the reception's block files; the instrument's
// reference range and flags go over with each result, and every line has a 20th field.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"

namespace qz::parsers::bloodgas {

using chemistry::FlagRow;

namespace {

constexpr const char* kNames[] = {
    "pH",     "PCO2",  "PO2",  "ctHb",  "SO2",    "Na",       "K",        "Ca",         "Cl",         "Baro",
    "Temp",   "性別",  "Hbの種類", "tHB", "MCHC", "FIO2",     "RQ",       "P50",        "VT(TVol)",   "MVOL(VE)",
    "PIP",    "Pplat", "PS",   "PEEP",  "CPAP",   "レート(f)", "リッター流量(FR)", "吸気時間／呼気時間", "吸気圧／呼気圧", "HCO3",
    "BE",     "BEccf", "BEact", "BB",   "tCO2",   "stHCO3",   "stpH",     "CH+",        "SO2(c)",     "O2ct",
    "AaDO2",  "Hct(c)", "AnGap", "nCa++", "iCa",  "AccNum",   "HbType",   "O2 Mode",    "VT",         "Vent Mode"};

constexpr FlagRow kFlags[] = {{"<", "L", "測定範囲下限"},
                              {">", "H", "測定範囲上限"},
                              {"A", "", "異常"},
                              {"O", "", "ノイズによるSRC測定エラー"},
                              {"D", "", "ドラフトによるSRC測定エラー"},
                              {"?", "", "センサーの終点・校正が正しくない"},
                              {"L", "L", ""},
                              {"H", "H", ""}};

struct Row {
    std::string name, value, unit, low, high, flag;
    std::string patient;
    int sample = 0; // the patient record it follows (0: none)
};

std::string TestName(const std::string& field)
{
    std::string name = RemoveAll(RemoveAll(Trim(field), "^^^"), "^^");
    return Trim(name.substr(0, name.find('^')));
}

} // namespace

void OPTICCAEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    // Results without a patient record: the command line's patient when it applies.
    run.line.KanjyaId.clear();
    run.ApplyCommandLinePatient();
    std::string extra;
    std::vector<Row> rows;
    int sample = 0;
    run.OpenResultFile();
    // A record without the fields it is read by is refused with what hangs on it: a header whose
    // sender has no second part takes its message, a patient record of fewer than four fields its
    // results; a result record of fewer than 13 fields, or whose range has no "to", goes alone.
    RefusedRecords refused;
    for (const AstmRecord& r : BlockRecords(run, 1, run.Input().blockCount - 1, "csv")) {
        if (refused.Takes(r))
            continue;
        if (r.type == 'H') {
            const auto sender = Components(r.Field(5), '^');
            if (sender.size() < 2) {
                refused.Refuse(run, r, "送信者の第2成分のないヘッダレコード");
                continue;
            }
            extra = sender[1];
        } else if (r.type == 'P') {
            if (r.Count() < 4) {
                refused.Refuse(run, r, "患者レコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
                continue;
            }
            run.SetPatientId(r.Field(4));
            ++sample;
        } else if (r.type == 'R') {
            const std::string range = Trim(r.Field(6));
            const std::size_t to = range.find("to");
            if (r.Count() < 13) {
                refused.Refuse(run, r, "結果レコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
                continue;
            }
            if (!range.empty() && to == std::string::npos) {
                refused.Refuse(run, r, "基準範囲に\"to\"のない結果レコード");
                continue;
            }
            Row row{TestName(r.Field(3)), Trim(r.Field(4)), Trim(r.Field(5)), {}, {}, Trim(r.Field(7)),
                    run.line.KanjyaId, sample};
            if (!range.empty()) {
                row.low = Trim(range.substr(0, to));
                row.high = Trim(range.substr(to + 2));
            }
            if (const std::string when = Trim(r.Field(13)); !when.empty()) {
                if (Trim(run.line.KensaYmd).empty())
                    run.line.KensaYmd = qz::Left(when, 8);
                if (run.line.KensaHm.empty())
                    run.line.KensaHm = qz::Right(when, 6);
            }
            rows.push_back(std::move(row));
        }
    }
    if (Trim(run.line.KensaYmd).empty())
        run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.line.Extra = extra;
    run.line.More = {""};
    // Each patient's results go over in a file of their own, under that patient.
    for (const Row& row : rows) {
        if (row.value.empty())
            continue;
        run.Sample(std::to_string(row.sample));
        run.line.KanjyaId = row.patient;
        run.line.KensaName = row.name;
        run.line.Tani = row.unit;
        const std::string code = chemistry::CodeFromList(row.name, kNames, "0860", 10, true);
        run.line.KensaCd = code;
        run.line.KijyunFrom = row.low;
        run.line.KijyunTo = row.high;
        chemistry::FlagFromTable(run, row.flag, kFlags);
        run.line.KensaDt = RemoveAll(FullWidthSigns(FormatKeepDecimals(row.value)), "Nasal");
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::bloodgas
