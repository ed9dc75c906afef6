// Alere Triage meter (2030): ASTM records in the block files of a reception, the results of each
// patient record in a result file of their own. The date and time of an order record of sequence 1
// hold until the next one; a result record too short to read is refused alone.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

const char* const kTests[] = {"CKMB", "MYO", "TNI", "DDIM", "NTpro"};

struct Item {
    std::string test, value, unit, patient, ymd, hm;
    int order;
};

} // namespace

void TriageEdit(ParseRun& run)
{
    run.Defaults();
    run.CloseFilesQuietly();
    std::string patient, ymd, hm;
    int order = 0;
    std::vector<Item> items;
    for (const Block& block : JoinContinuedRecords(run, ReadBlocks(run, 1, run.Input().blockCount - 1, "txt"))) {
        for (const std::string& text : block.lines) {
            const AstmRecord r = LineRecord(text);
            auto field = [&](std::size_t i) { return r.Field(i); };
            const char type = r.type;
            if (type == 'P') {
                patient = Trim(RemoveAll(field(3), "-"));
                ++order;
            } else if (type == 'O' && field(2) == "1") {
                const std::string when = Trim(field(23));
                ymd = Left(when, 8);
                hm = Mid(when, 9, 6);
            } else if (type == 'R') {
                if (r.Count() < 5) {
                    run.Malformed(text, "result record of fewer than 5 fields: " + text);
                    continue;
                }
                items.push_back({Trim(field(3)), Trim(field(4)), Trim(field(5)), patient, ymd, hm, order});
            }
        }
    }
    if (items.empty()) {
        run.HandOver(); // a refused record's error line, if any
        return;
    }
    run.OpenResultFile();
    for (const Item& it : items) {
        run.Sample(std::to_string(it.order));
        run.SetPatientId(it.patient);
        run.line.KensaYmd = it.ymd;
        run.line.KensaHm = it.hm;
        run.line.KensaName = it.test;
        run.line.KensaCd = CodeFromList(it.test, kTests, run.Code(), 10);
        run.line.Tani = it.unit;
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(it.value));
        run.WriteItem();
    }
    run.HandOver();
    run.ClosingLine(); // once for the reception, naming the last item's patient
}

} // namespace qz::parsers::chemistry
