// IRMA blood gas analyser (1200): ASTM records in the reception's block files; quality-control
// runs are not written, the header's sender goes into Extra and each sample has its own file.
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"

namespace qz::parsers::bloodgas {

using chemistry::FlagRow;

namespace {

constexpr const char* kNames[] = {"BP",   "TEMP", "pH",  "pCO2", "pO2",   "HCO3", "TCO2", "BEb",
                                  "BEecf", "O2sat", "iCa", "Na+",  "K+",   "Hct",  "Hgb",  "tHbc",
                                  "Ca(N)", "Cl-",  "BUN", "Urea", "Crea", "GFROther", "GFRBlack"};

constexpr FlagRow kFlags[] = {
    {"H", "H", ""}, {"L", "L", ""}, {"<", "L", "測定範囲下限"}, {">", "H", "測定範囲上限"}};

} // namespace

void IRMAEdit(ParseRun& run)
{
    run.Defaults();
    std::string patient /* none before a patient record */, sample, ymd, hm, sender;
    bool qc = false;
    std::vector<ResultRow> rows;
    // An order record cut before its specimen ID would leave its results the sample number of the
    // order before (another sample's): it is refused with them. So is a result of a patient record
    // without an order of its own while the sample number held is another patient's. The date and
    // time held date every result after them in the reception, an order cut before its date too.
    // A quality-control run gives no line, so nothing of it is refused.
    RefusedRecords refused;
    HeldSince held;
    for (const AstmRecord& r : BlockRecords(run, 1, run.Input().blockCount - 1, {})) {
        if (refused.Takes(r))
            continue;
        if (r.type == 'O' && !qc && r.Count() < 4 && !sample.empty()) {
            refused.Refuse(run, r, "オーダーレコード不足");
        } else if (r.type == 'H') {
            const auto sent = Components(r.Field(5), '^');
            if (sent.size() >= 2)
                sender = sent[1];
        } else if (r.type == 'P') {
            const std::string id = Trim(r.Field(4));
            qc = id == "Q.C. Test";
            run.line.KanjyaId = id;
            if (!qc)
                run.ApplyCommandLinePatient();
            patient = run.line.KanjyaId;
            held.Patient();
        } else if (r.type == 'O') {
            OrderDateTime(r, ymd, hm);
            sample = Trim(r.Field(4));
            held.Ordered();
        } else if (r.type == 'R') {
            // A quality-control run gives no line: it takes nothing.
            if (refused.RefuseIfItWouldTake(run, r, !sample.empty() && held.OrderedBefore(), !qc,
                                            "オーダーレコードのない結果レコード"))
                continue;
            const auto test = Components(r.Field(3), '^');
            rows.push_back({test.size() >= 4 ? test[3] : std::string(), Trim(r.Field(4)), Trim(r.Field(5)),
                            Trim(r.Field(7)), ymd, hm, patient, sample, qc ? "QC" : ""});
        }
    }

    // A file per sample, all of them closed by one line for the reception.
    run.CloseFilesQuietly();
    bool open = false;
    std::string fileSample;
    for (const ResultRow& row : rows) {
        if (row.kind == "QC")
            continue;
        if (!open || row.sample != fileSample)
            run.OpenResultFile(); // a sample of its own: the file before it is kept whole
        open = true;
        fileSample = row.sample;
        RowIntoLine(run, row);
        // A name the table lacks is its own code, the same in every reception.
        const std::string code = chemistry::CodeFromList(row.name, kNames, "1200", 10, true);
        run.line.KensaCd = code == row.name ? Upper(row.name) : code;
        chemistry::FlagFromTable(run, row.flag, kFlags);
        run.line.Extra = sender;
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.value));
        run.WriteItem();
    }
    if (open)
        run.HandOver();
    run.ClosingLine(); // also when nothing was written
}

} // namespace qz::parsers::bloodgas
