// Alere Triage meter (2030): ASTM records in the block files of a reception, the results of each
// patient record in a result file of their own. The date and time of an order record of sequence 1
// hold until the next one; a record too short to read is refused with what hangs on it.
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
    // A record without a field it is read by is refused with what hangs on it: a patient record its
    // orders and results, an order record of sequence 1 its results, a result record itself alone.
    // The date and time of an order of sequence 1 date every result after it in the reception, a
    // later patient's without such an order of its own too.
    RefusedRecords refused;
    for (const Block& block : JoinContinuedRecords(run, ReadBlocks(run, 1, run.Input().blockCount - 1, "txt"))) {
        for (const std::string& text : block.lines) {
            const AstmRecord r = LineRecord(text);
            if (refused.Takes(r))
                continue;
            auto field = [&](std::size_t i) { return r.Field(i); };
            const char type = r.type;
            if (type == 'P') {
                ++order;
                if (r.Count() < 3) {
                    refused.Refuse(run, r, "患者レコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
                    continue;
                }
                patient = Trim(RemoveAll(field(3), "-"));
            } else if (type == 'O' && field(2) == "1") {
                if (r.Count() < 23) {
                    refused.Refuse(run, r, "オーダレコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
                    continue;
                }
                const std::string when = Trim(field(23));
                ymd = Left(when, 8);
                hm = Mid(when, 9, 6);
            } else if (type == 'R') {
                if (r.Count() < 5) {
                    refused.Refuse(run, r, "結果レコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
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
