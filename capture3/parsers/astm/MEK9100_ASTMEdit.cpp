// Nihon Kohden MEK-9100 over TCP with ASTM (2600): one row per R record and per C record after the
// first result, one result file per patient of the message; a quality-control header writes none.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"

namespace qz::capture3 {

using namespace qz::parsers;

namespace {

// Item codes 2600010 upward in steps of 10, in this order; names compared exactly.
const char* const kItems[] = {
    "WBC",       "RBC",       "HGB",       "HCT",       "MCV",       "MCH",          "MCHC",      "PLT",
    "RDW-CV",    "RDW-SD",    "MPV",       "PCT",       "PDW",       "P-LCR",        "NE#",       "LY#",
    "EO#",       "MO#",       "BA#",       "IG#",       "Seg#",      "Band#",        "NE%",       "LY%",
    "EO%",       "MO%",       "BA%",       "IG%",       "Band%",     "Seg%",         "P-LCC",     "MentzerIndex",
    "RDWI",      "コメント1", "コメント2", "コメント3", "コメント4", "コメント5",    "コメント6", "コメント7",
    "コメント8", "コメント9", "コメント10"};

struct Row {
    std::string name, value, unit;
    Range range;
    std::string flag, comment, patient, sample, ymd, hm;
    bool newPatient = false;
    int order = 0; // its sample (SampleMarks)
};

// Field 7: a bare flag by its first character; with "^" the first component exactly, and a second
// component of "*", "?", "!" or "C" as the comment.
void FlagRule(const std::string& field7, Row& row)
{
    if (field7.empty())
        return;
    if (field7.find('^') == std::string::npos) {
        const char c = field7[0];
        if (c == 'L' || c == '<') row.flag = "L";
        if (c == 'H' || c == '>') row.flag = "H";
        return;
    }
    const std::vector<std::string> c = Components(field7, '^');
    if (c[0] == "L" || c[0] == "<") row.flag = "L";
    if (c[0] == "H" || c[0] == ">") row.flag = "H";
    if (c.size() > 1 && (c[1] == "*" || c[1] == "?" || c[1] == "!" || c[1] == "C")) row.comment = c[1];
}

// Field 6 cut at "-": the first piece is the range's lower end, the second its upper end, and a
// range of one number keeps it as the lower end. A "-" that opens the field is the lower end's sign,
// not a cut: "-2-5" runs from -2 to 5.
Range RangeOf(const std::string& field6)
{
    const std::string t = Trim(field6);
    const std::size_t at = t.find('-', 1);
    if (at == std::string::npos)
        return {t, ""};
    const std::size_t next = t.find('-', at + 1);
    return {Trim(t.substr(0, at)), Trim(t.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1))};
}

} // namespace

void MEK9100_ASTMEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    const std::vector<std::string>& pieces = run.Input().records;
    std::string patient, sample, ymd, hm;
    std::vector<Row> rows;
    int comments = 0;
    SampleMarks marks;
    bool results = false, stop = false;
    // A record cut before a field it must have is refused with what hangs on it: a P record with its
    // orders and results, an O record with its results, an R record with its comments. The level of
    // the refused record, or 0.
    char refused = 0;
    // A result or comment of a patient record without an order of its own goes over under its own
    // patient, dated by the date and time held as every row after them in the message; the sample
    // number held is another patient's order's, so the row has none.
    HeldSince held;
    auto refuse = [&](char level, const std::string& what, const std::string& text) {
        refused = level;
        run.Refused(what + "レコード不足 -- " + text);
    };
    auto store = [&](Row row) {
        row.patient = patient;
        row.sample = held.OrderedBefore() ? std::string() : sample;
        row.ymd = ymd;
        row.hm = hm;
        row.order = marks.Number();
        row.newPatient = !rows.empty() && rows.back().patient != patient;
        rows.push_back(std::move(row));
    };
    for (std::size_t i = 0; i < pieces.size() && !stop; ++i) {
        run.RawSaveWithRunStamp(pieces[i], static_cast<int>(i));
        for (const std::string& text : SplitRecords(pieces[i])) {
            const NetRecord r = AstmFields(text);
            auto field = [&](std::size_t n) { return Trim(r.Field(n)); };
            if (r.type == 'H' && r.Count() >= 12 && field(12) != "P") {
                if (field(12) == "Q")
                    run.LogLine("通常検体以外のため出力しません -- ");
                rows.clear();
                stop = true;
                break;
            }
            if (r.type == 'H' || r.type == 'L') {
                refused = 0;
            } else if (r.type == 'P') {
                if (r.Count() < 5) {
                    refuse('P', "患者", text);
                    continue;
                }
                refused = 0;
                patient = NormalPatientId(field(5));
                marks.Patient();
                held.Patient();
                if (run.CommandLinePatientApplies())
                    patient = run.Ctx().patientId;
            } else if (refused == 'P') {
                continue;
            } else if (r.type == 'O') {
                if (r.Count() < 23) {
                    refuse('O', "オーダー", text);
                    continue;
                }
                refused = 0;
                sample = field(4);
                marks.Order();
                held.Ordered();
                const std::string when = field(23);
                ymd = Left(when, 8);
                hm = Mid(when, 9, 6);
            } else if (refused == 'O') {
                continue;
            } else if (r.type == 'R') {
                if (r.Count() < 7) {
                    refuse('R', "結果", text);
                    continue;
                }
                refused = 0;
                Row row;
                row.name = RemoveAll(field(3), "^^^");
                if (row.name.rfind("HIST", 0) == 0)
                    continue;
                row.value = field(4);
                row.unit = Trim(Components(r.Field(5), '^')[0]);
                row.range = RangeOf(r.Field(6));
                FlagRule(field(7), row);
                store(std::move(row));
                results = true;
            } else if (r.type == 'C' && results && refused != 'R') {
                if (r.Count() < 4) {
                    run.Refused("コメントレコード不足 -- " + text);
                    continue;
                }
                const std::vector<std::string> c = Components(r.Field(4), '^');
                if (c.size() < 3)
                    continue;
                Row row;
                row.value = Trim(c[2]);
                row.name = "コメント" + std::to_string(++comments);
                store(std::move(row));
            }
        }
    }
    if (rows.empty()) {
        run.LogLine("出力データなし -- ");
        return;
    }
    // Every file's closing line names the last row's patient and the entry key of the last line.
    run.NameClosingLinesAtEnd();
    run.OpenResultFile();
    for (const Row& row : rows) {
        if (row.newPatient)
            run.OpenResultFile();
        run.Sample(std::to_string(row.order));
        run.line.KensaYmd = row.ymd;
        run.line.KensaHm = row.hm;
        // Rows before any P record have no patient, the command line's neither: it replaces the
        // patient a P record names.
        run.line.KanjyaId = row.patient;
        run.line.KentaiNo = row.sample.empty() ? std::string() : SampleNo6(row.sample);
        run.line.Tani = row.unit;
        const std::string name = ReplaceAll(Trim(row.name), ",", ".");
        run.line.KensaName = name;
        run.line.KensaCd = chemistry::CodeFromList(name, kItems, "2600", 10);
        run.line.KijyunFrom = row.range.from;
        run.line.KijyunTo = row.range.to;
        run.line.IjyoFlg = row.flag;
        run.line.Comment = row.comment;
        if (row.value.empty())
            continue;
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.value));
        run.WriteItem();
    }
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::capture3
