// Ortho BITROS 3600/5600/XT7600 (1610): one ASTM record per received frame; test codes named
// through the site's item table, flag codes and dilution factors turned into comments.
#include "capture/common/CaptureLog.h"
#include "capture/common/StartTables.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include <optional>

namespace qz::parsers::chemistry {

namespace {

struct Result {
    std::string test, dilution, value, unit, flag;
    std::size_t sample = 0; // the patient it belongs to (index into the reception's patients)
};

struct FlagCode {
    const char* code;
    const char* flag;
    const char* sign;
    const char* comment;
};
const FlagCode kFlagCodes[] = {{"1", "H", "", ""},  {"2", "L", "", ""},          {"4", "H", ">", ""},
                               {"5", "L", "<", ""}, {"6", "", "", "6:結果なし"}, {"7", "H", ">", "7:補足範囲超過"},
                               {"8", "L", "<", "8:補足範囲未満"}};

} // namespace

void BITROS3600Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    std::vector<Result> results;
    // The patients of the reception, each taken as sent: a patient record starts one, and so does
    // an order record that follows results without a patient record between. An order under a
    // patient record that named the patient names none: its results are that patient's.
    std::vector<std::string> patients(1);
    bool patientSet = false, resultsSince = false, byPatientRecord = false;
    auto nextSample = [&] {
        if (resultsSince || patientSet)
            patients.emplace_back();
        patientSet = resultsSince = byPatientRecord = false;
    };
    // A patient record without its patient ID field starts a sample whose order record names the
    // patient; when the order cannot (it lacks that field, or results come first), the patient
    // record is refused with what hangs on it, and so is an order record without that field that
    // would start a sample after results: nothing of that sample goes over under the patient
    // before it. Under a patient record that named the patient, an order starts no sample. With no
    // patient named before it in the reception, such a record keeps no other sample's patient: it
    // is read, and its results go over under no patient ("0"); so it is where the command line's
    // patient replaces every patient read.
    RefusedRecords cut;
    bool named = false; // a patient or order record of the reception named a patient
    const bool patientsRead = !run.CommandLinePatientApplies();
    std::optional<AstmRecord> unnamed; // the patient record without its ID field, while its order is awaited
    AstmAssembler assembler(run);
    const auto& frames = run.Input().records;
    for (std::size_t e = 0; e < frames.size(); ++e) {
        run.RawSaveWithRunStamp(frames[e], static_cast<int>(e));
        AstmRecord rec;
        if (frames[e].empty() || !assembler.Feed(frames[e], rec))
            continue;
        if (cut.Takes(rec))
            continue;
        if (unnamed && (rec.type == 'R' || (rec.type == 'O' && rec.Count() < 3))) {
            const bool refused = cut.RefuseIfHeld(run, *unnamed, named && patientsRead, "患者レコード不足");
            unnamed.reset();
            if (refused)
                continue; // this record hangs on it
        }
        if (rec.type == 'P' && rec.Count() < 3) {
            nextSample();
            unnamed = rec;
        } else if (rec.type == 'O' && rec.Count() < 3 && resultsSince && !byPatientRecord &&
                   cut.RefuseIfHeld(run, rec, named && patientsRead, "オーダーレコード不足")) {
            continue;
        } else if (rec.type == 'P') {
            unnamed.reset();
            nextSample();
            patients.back() = Trim(rec.Field(3));
            patientSet = named = byPatientRecord = true;
        } else if (rec.type == 'O' && rec.Count() >= 3 && (!patientSet || (resultsSince && !byPatientRecord))) {
            if (resultsSince)
                nextSample();
            const std::string& f = rec.Field(3);
            patients.back() = f.find('^') != std::string::npos ? Components(f, '^').front() : Trim(f);
            patientSet = named = true;
            unnamed.reset();
        } else if (rec.type == 'R' && rec.Count() >= 3) {
            std::vector<std::string> test = Components(rec.Field(3), '^');
            std::vector<std::string> parts = Split(test.size() >= 4 ? test[3] : std::string(), '+');
            if (parts.size() >= 2) {
                Result r;
                r.test = Trim(parts[1]);
                r.dilution = parts.size() >= 3 ? Trim(parts[2]) : std::string();
                r.value = Trim(rec.Field(4));
                r.unit = Trim(rec.Field(5));
                const std::vector<std::string> flag = Components(Split(rec.Field(7), '\\').front(), '^');
                r.flag = flag.size() >= 2 ? Trim(flag[1]) : std::string();
                r.sample = patients.size() - 1;
                results.push_back(std::move(r));
                resultsSince = true;
            }
            if (run.line.KensaYmd.empty() && rec.Count() >= 12) {
                const std::string start = Trim(rec.Field(12));
                run.line.KensaYmd = Left(start, 8);
                run.line.KensaHm = Right(start, 6);
            }
        }
    }
    for (std::string& patient : patients) {
        if (patient.empty())
            patient = "0";
        else if (IsNumber(patient))
            patient = ShortestNumber(patient);
        if (run.CommandLinePatientApplies())
            patient = run.Ctx().patientId;
    }

    run.OpenResultFile();
    const capture::SettingsTable& table = run.Ctx().Tables().komoku1610;
    // Each patient's results go over in a file of their own, under that patient.
    for (const Result& r : results) {
        run.Sample(std::to_string(r.sample));
        run.line.KanjyaId = patients[r.sample];
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.IjyoFlg.clear();
        run.line.Comment.clear();
        run.line.EntryKey = "0";
        if (int row = table.FindRow(2, r.test)) {
            run.line.KensaName = table.Cell(row, 1);
            run.line.KensaCd = table.Cell(row, 3);
        } else {
            run.line.KensaCd = run.line.KensaName = r.test;
            run.LogLine("検査コード設定なし :" + r.test + " -- ");
        }
        run.line.Tani = r.unit;
        std::string value = r.value;
        for (const FlagCode& f : kFlagCodes) {
            if (r.flag == f.code) {
                run.line.IjyoFlg = f.flag;
                value = f.sign + value;
                run.line.Comment = f.comment;
                break;
            }
        }
        const std::string dilution = RemoveAll(r.dilution, ".0");
        if (!r.dilution.empty() && dilution != "1")
            run.line.Comment += (run.line.Comment.empty() ? "" : ":") + std::string("希釈倍率") + dilution + "倍";
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
