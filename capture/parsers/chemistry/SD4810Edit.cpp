// ARKRAY Spotchem D-02 SD-4810 (2460): ASTM records in the block files of a reception, each sample
// (O record of sequence 1) in a result file of its own.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include <map>
#include <optional>

namespace qz::parsers::chemistry {

namespace {

const char* const kTests[] = {"ALB", "TP",  "GGT", "ALP", "AST", "ALT", "TC",  "TG",  "HDL",
                              "Na",  "K",   "Cl",  "CK",  "CRE", "CRE2", "UN", "AMY", "Ca",
                              "FRA", "GLU", "IP",  "LD",  "Mg",  "T-BIL", "UA"};

// Words the analyser puts around the test name, removed in this order.
const char* const kNoise[] = {"Liver-D", "Liver2", "Liver", "Total-B2", "Total-B", "CH10", "CH1", "CH2",
                              "CH3", "CH4", "CH5", "CH6", "CH7", "CH8", "CH9", "CH0", "^", "Stat2", "Stat",
                              "Kidney2", "Kidney", "Electrolyte2", "Electrolyte", "Metabolic2", "Metabolic",
                              "Total-A2", "Total-A"};

const FlagRow kFlags[] = {{"<", "L", "測定範囲下限"},      {">", "H", "測定範囲上限"}, {"A", "", "異常"},
                          {"L", "L", ""},                  {"H", "H", ""},             {"?", "", "安定性不良/点着不良"},
                          {"*", "", "液絡不良"},           {"!", "", "有効期限切れ試薬の測定"},
                          {"X", "", "測定不能"}};

struct Item {
    std::string test, value, unit, low, high, flag, ymd, hm, patient, sample;
    int order;
};

// The test name of R field 3: the second piece once the analyser's words around it are gone;
// nothing when there is no second piece.
std::optional<std::string> TestName(const std::string& field)
{
    std::string t = Trim(ReplaceAll(Trim(field), "^^^", ","));
    for (const char* word : kNoise)
        t = Trim(RemoveAll(t, word));
    const std::vector<std::string> pieces = Split(t, ',');
    if (pieces.size() < 2)
        return std::nullopt;
    return Trim(pieces[1]);
}

} // namespace

void SD4810Edit(ParseRun& run)
{
    run.Defaults();
    run.SetPatientId("");
    std::string patient = run.line.KanjyaId, sample = "000000";
    int order = 0;
    std::vector<Item> items;
    // A record without a field it is read by is refused with what hangs on it: an order record its
    // results, a result record itself alone.
    RefusedRecords refused;
    for (const Block& block : JoinContinuedRecords(run, ReadBlocks(run, 1, run.Input().blockCount - 1, "txt"))) {
        for (const std::string& text : block.lines) {
            if (text.empty())
                continue;
            const AstmRecord r = LineRecord(text);
            if (refused.Takes(r))
                continue;
            auto field = [&](std::size_t i) { return r.Field(i); };
            const char type = r.type;
            if (type == 'O' && (r.Count() < 2 || (field(2) == "1" && r.Count() < 4))) {
                refused.Refuse(run, r, "オーダレコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
            } else if (type == 'O' && field(2) == "1") {
                run.SetPatientId(Left(field(3), 18));
                patient = run.line.KanjyaId;
                sample = SampleNo6(Trim(field(4)));
                ++order;
            } else if (type == 'R') {
                const std::vector<std::string> range = Components(field(6), '^');
                const std::optional<std::string> test = TestName(field(3));
                if (r.Count() < 12) {
                    // A result without its date and time field cannot be filed.
                    refused.Refuse(run, r, "結果レコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
                    continue;
                }
                if (!test || range.size() < 4) {
                    refused.Refuse(run, r, !test ? "検査名のない結果レコード" : "基準範囲の成分が4未満の結果レコード");
                    continue;
                }
                const std::string when = Trim(field(12));
                items.push_back({*test, Trim(field(4)), Trim(field(5)), Trim(range[2]), Trim(range[3]), Trim(field(7)),
                                 Left(when, 8), Mid(when, 9, 4) + "00", patient, sample, order});
            }
        }
    }
    // A file per sample, every line of it with the date and time of the sample's last result that
    // carries one (a result sent without them takes the sample's); the reception closes with one
    // line, whatever number of files it gave.
    std::map<int, std::pair<std::string, std::string>> lastTime;
    for (const Item& it : items)
        if (!it.ymd.empty() || lastTime.find(it.order) == lastTime.end())
            lastTime[it.order] = {it.ymd, it.hm};
    run.CloseFilesQuietly();
    run.OpenResultFile();
    for (const Item& it : items) {
        run.Sample(std::to_string(it.order));
        run.line.KensaYmd = lastTime[it.order].first;
        run.line.KensaHm = lastTime[it.order].second;
        run.line.KanjyaId = it.patient;
        run.line.KentaiNo = it.sample;
        WriteResultItem(run, {it.test, CodeFromList(it.test, kTests, run.Code(), 10, true), it.value, it.unit,
                              it.low, it.high, it.flag},
                        kFlags, std::size(kFlags));
    }
    run.HandOver(EmptyFile::HandOver);
    run.ClosingLine(ParseRun::Nothing::SaidEmpty);
}

} // namespace qz::parsers::chemistry
