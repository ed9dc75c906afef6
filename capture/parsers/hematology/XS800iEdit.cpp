// Sysmex XS-800i, XS-500i, XS-1000 (1190): ASTM E1394 records from the reception's block files;
// 24 numeric items and, when the slot's OutIP asks for them, the IP messages as text items.
// Each sample of a reception keeps its own patient ID and its own date and time, in a result file of
// its own: the main program files a result file under the patient and date of its first line.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/hematology/XS800iItems.h"

#include <vector>

namespace qz::parsers::hematology {

namespace {

struct Row {
    std::string testId, value, unit, flag, dateTime;
    std::string kanjyaId;
    std::size_t sample;
    std::string record; // as received, for a row that gives no line
};

// The patient ID of a P or O record, with the command-line replacement.
std::string PatientFrom(ParseRun& run, const std::string& id)
{
    std::string t = id.empty() ? "0" : (IsNumber(id) ? ShortestNumber(id) : id);
    if (run.Ctx().settings.idEntry == "2" || !run.Ctx().patientId.empty())
        t = run.Ctx().patientId;
    return t;
}

} // namespace

void XS800iEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KanjyaId.clear();
    std::vector<Row> rows;
    std::size_t sample = 0;
    int lineNo = 0;
    AstmAssembler assembler(run);
    AstmRecord rec;
    for (int n = 1; n < run.Input().blockCount; ++n) {
        for (const std::string& text : ReadBlockLines(run.BlockFile(n), run)) {
            run.RawSave(text, ++lineNo);
            if (!assembler.Feed(text, rec))
                continue;
            if (rec.type == 'P') {
                ++sample; // a patient record begins the next sample
                run.line.KanjyaId = rec.Count() >= 6 ? PatientFrom(run, RemoveAll(Trim(rec.Field(5)), "-")) : "0";
            } else if (rec.type == 'O') {
                if (rec.Count() < 5) {
                    run.line.KanjyaId = "0";
                } else if (run.line.KanjyaId == "0" || run.line.KanjyaId.empty()) {
                    std::string f = Trim(rec.Field(4));
                    std::vector<std::string> comps = Components(f, '^');
                    std::string id = comps.size() >= 4 ? Trim(comps[2]) : f;
                    for (const char* drop : {"^", "B", "M"})
                        id = RemoveAll(id, drop);
                    run.line.KanjyaId = PatientFrom(run, id);
                }
            } else if (rec.type == 'R') {
                std::vector<std::string> comps = Components(rec.Field(3), '^');
                std::string testId;
                for (std::size_t i = 0; i < comps.size() && i < 5; ++i)
                    testId += comps[i];
                rows.push_back({testId, Trim(rec.Field(4)), Trim(rec.Field(5)), Trim(rec.Field(7)),
                                Trim(rec.Field(13)), run.line.KanjyaId, sample, RecordText(rec)});
            }
        }
    }
    std::string finalId = run.line.KanjyaId;
    run.OpenResultFile();
    std::size_t datedSample = static_cast<std::size_t>(-1);
    for (const Row& row : rows) {
        if (row.sample != datedSample) {
            // The first result of each sample dates all of that sample's lines.
            datedSample = row.sample;
            Columns dt(row.dateTime);
            run.line.KensaYmd = dt.Mid(1, 8);
            run.line.KensaHm = dt.Mid(9, 6);
        }
        XsItem xs;
        if (!FindXsItem(row.testId, !(run.Ctx().settings.outIP == "0" || run.Ctx().settings.outIP.empty()), xs)) {
            // A row naming no test is no item the slot leaves out: it is kept.
            if (row.testId.empty())
                run.KeepUnread(row.record);
            continue;
        }
        const std::string unit = xs.message ? std::string() : row.unit;
        const ItemDef item{xs.code.c_str(), xs.name.c_str(), unit.c_str()};
        run.Sample(std::to_string(row.sample));
        run.line.KanjyaId = row.kanjyaId;
        const std::string value = BeginItem(run, item, xs.message ? row.testId : row.value);
        if (!xs.message)
            XsFlag(row.flag, run.line.IjyoFlg, run.line.Comment);
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.line.KanjyaId = finalId;
    run.HandOver();
}

} // namespace qz::parsers::hematology
