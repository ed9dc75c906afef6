// Fukuda Denshi blood-count analysers over TCP with ASTM records: LC-767CRP/LC-787CRP/LC-710 (1762,
// item codes 1760xxx, instrument flags in field 9) and LC-660/LC-661 (0521, item codes 0520xxx).
// One file per patient of a message; rows with an empty value are passed over.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"

#include <span>

namespace qz::capture3 {

using namespace qz::parsers;

namespace {

struct Named {
    const char* name;
    const char* text; // item code, or the comment of an instrument flag
};

const Named kLc767Items[] = {
    {"WBC", "1760010"},  {"RBC", "1760020"},  {"HGB", "1760030"},  {"HCT", "1760040"},  {"MCV", "1760050"},
    {"MCH", "1760060"},  {"MCHC", "1760070"}, {"RDW", "1760080"},  {"PLT", "1760090"},  {"MPV", "1760100"},
    {"PCT", "1760110"},  {"PDW", "1760120"},  {"LYM%", "1760130"}, {"MON%", "1760140"}, {"GRA%", "1760150"},
    {"LYM#", "1760160"}, {"MON#", "1760170"}, {"GRA#", "1760180"}, {"CRP", "1760190"},
};
const Named kLc660Items[] = {
    {"WBC", "0520010"},  {"RBC", "0520020"},  {"HGB", "0520030"},  {"HCT", "0520040"},  {"MCV", "0520050"},
    {"MCH", "0520060"},  {"MCHC", "0520070"}, {"RDW", "0520080"},  {"PLT", "0520090"},  {"MPV", "0520100"},
    {"PCT", "0520110"},  {"PDW", "0520120"},  {"LYM%", "0520130"}, {"MON%", "0520140"}, {"GRA%", "0520150"},
    {"LYM#", "0520160"}, {"MON#", "0520170"}, {"GRA#", "0520180"},
};
// Field 9 of an R record, letter case significant.
const Named kLc767Flags[] = {
    {"W", "再現性が悪い"},
    {"N", "再現性が悪い"},
    {"X", "直線性の範囲上限を上回っている"},
    {"U", "直線性の範囲下限を下回っている"},
    {"B", "ブランク測定に関するフラグ"},
    {"e", "CRP試薬切れ"},
    {"f", "CRP測定が正常に行われなかった"},
    {"x", "CRP試薬使用期限切れ"},
    {"c", "CRP試薬未更新(C)"},
};

struct Row {
    std::string name, value, unit, patient, ymd, hm, flag, comment;
    int order = 0; // its sample (SampleMarks)
};

// `resultFields`: the fields an R record of the model has up to the last one read.
void FukudaAstmEdit(ParseRun& run, std::span<const Named> items, std::span<const Named> flags,
                    std::size_t resultFields)
{
    run.Defaults();
    const std::vector<std::string>& pieces = run.Input().records;
    std::string patient, ymd, hm;
    SampleMarks marks;
    std::vector<Row> rows;
    // A record cut before a field that is read is refused with what hangs on it (a header its
    // whole message, an order its results): nothing of it goes over with no date or patient.
    RefusedRecords refused;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        run.RawSaveWithRunStamp(pieces[i], static_cast<int>(i));
        if (pieces[i].find('|') == std::string::npos)
            continue;
        for (const std::string& text : SplitRecords(pieces[i])) {
            const NetRecord r = AstmFields(text);
            auto field = [&](std::size_t n) { return Trim(r.Field(n)); };
            if (refused.Takes(r.type))
                continue;
            if (r.type == 'H' && r.Count() < 14) {
                refused.Refuse(run, r.type, "ヘッダーレコード不足 -- " + text);
            } else if (r.type == 'O' && r.Count() < 3) {
                refused.Refuse(run, r.type, "オーダーレコード不足 -- " + text);
            } else if (r.type == 'H') {
                const std::string when = field(14);
                ymd = Left(when, 8);
                hm = Mid(when, 9, 6);
            } else if (r.type == 'O') {
                const std::vector<std::string> c = Components(field(3), '^');
                patient = c.size() >= 2 ? Trim(c[0]) : field(3);
                marks.Order();
            } else if (r.type == 'R' && r.Count() < resultFields) {
                refused.Refuse(run, r.type, "結果レコード不足 -- " + text);
            } else if (r.type == 'R') {
                const std::vector<std::string> test = Components(field(3), '^');
                Row row{test.size() >= 4 ? Trim(test[3]) : std::string(), field(4), field(5), patient, ymd, hm,
                        field(7), {}, marks.Number()};
                const std::string sent = field(9);
                for (const Named& f : flags)
                    if (sent == f.name) {
                        row.comment = f.text;
                        break;
                    }
                rows.push_back(std::move(row));
            }
        }
    }
    run.OpenResultFile();
    for (const Row& row : rows) {
        if (row.value.empty())
            continue;
        run.line.KensaCd = row.name;
        for (const Named& item : items)
            if (Upper(row.name) == item.name) {
                run.line.KensaCd = item.text;
                break;
            }
        run.line.KensaName = row.name;
        run.line.KensaYmd = row.ymd;
        run.line.KensaHm = row.hm;
        run.line.Tani = row.unit;
        run.line.IjyoFlg = row.flag;
        run.line.Comment = row.comment;
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.KentaiNo = "000000";
        run.SetPatientId(row.patient);
        run.Sample(std::to_string(row.order));
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.value));
        run.WriteItem();
    }
    run.HandOver(EmptyFile::Delete);
}

} // namespace

void LC767CRP_TCPEdit(ParseRun& run) { FukudaAstmEdit(run, kLc767Items, kLc767Flags, 9); }

void LC660_TCPEdit(ParseRun& run) { FukudaAstmEdit(run, kLc660Items, {}, 7); }

} // namespace qz::capture3
