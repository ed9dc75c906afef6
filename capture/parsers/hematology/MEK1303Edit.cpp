// Nihon Kohden MEK-1303 (2580) and MEK-1301/1302 (2850): ASTM records in the received frames, a
// result file per patient; comment records read again from their block file in whatever
// character code the analyser wrote them. Only production runs are written.
#include "capture/common/CommentFile.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/hematology/BloodCountParsers.h"

namespace qz::parsers::hematology {

namespace {

struct Item {
    const char* test;
    const char* number;
};
constexpr Item kItems[] = {
    {"CRP", "010"},     {"WBC", "020"},     {"RBC", "030"},     {"HGB", "040"},     {"HCT", "050"},
    {"MCV", "060"},     {"MCH", "070"},     {"MCHC", "080"},    {"PLT", "090"},     {"GR#", "100"},
    {"LY#", "110"},     {"MO#", "120"},     {"GR%", "130"},     {"LY%", "140"},     {"MO%", "150"},
    {"RDW-CV", "160"},  {"RDW-SD", "170"},  {"MPV", "180"},     {"PCT", "190"},     {"PDW", "200"},
    {"P-LCR", "210"},   {"P-LCC", "220"},   {"MentzerIndex", "230"}, {"RDWI", "240"}, {"コメント1", "250"},
    {"コメント2", "260"}, {"コメント3", "270"}, {"コメント4", "280"}, {"コメント5", "290"}, {"コメント6", "300"},
    {"コメント7", "310"}, {"コメント8", "320"}, {"コメント9", "330"}, {"コメント10", "340"}, {"HbA1c", "245"}};

struct MekRow {
    ResultRow r;
    std::string low, high, mark;
    bool newFile = false;
};

bool IsCommentMark(const std::string& m)
{
    return m == "*" || m == "!" || m == "C" || m == "?" || m == "OVER";
}

} // namespace

void MEK1303Edit(ParseRun& run)
{
    // The files go over once the whole reception is read: every closing line names the patient
    // and entry key the last line left.
    run.NameClosingLinesAtEnd();
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    std::string patient = PatientBeforeRecords(run), sample, ymd, hm;
    std::vector<MekRow> rows;
    bool results = false;
    int comments = 0;
    SampleMarks marks;
    auto add = [&](MekRow row) {
        row.r.ymd = ymd;
        row.r.hm = hm;
        row.r.patient = patient;
        row.r.sample = sample;
        row.r.order = marks.Number();
        row.newFile = !rows.empty() && rows.back().r.patient != patient;
        rows.push_back(std::move(row));
    };
    AstmAssembler assembler(run);
    AstmRecord r;
    // A record without a field it is read by is refused with what hangs on it (a patient record its
    // orders and results, an order its results): nothing of it goes over under another patient.
    // Nor does a result of a patient record without an order of its own take the sample number of
    // another patient's order: it is refused. The date and time held date it, as every result after
    // them in the reception.
    RefusedRecords refused;
    HeldSince held;
    const auto& frames = run.Input().records;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        SaveFrame(run, frames[n], static_cast<int>(n));
        if (frames[n].empty() || !FeedFrameLine(assembler, frames[n], r) || refused.Takes(r))
            continue;
        if (r.type == 'H' && r.Count() >= 12) {
            const std::string processing = Trim(r.Field(12));
            if (processing != "P") {
                if (processing == "Q")
                    run.LogLine("通常検体以外のため出力しません -- ");
                rows.clear();
                break;
            }
        } else if (r.type == 'P') {
            if (r.Count() < 5) {
                refused.Refuse(run, r, "患者レコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
                continue;
            }
            run.SetPatientId(r.Field(5));
            patient = run.line.KanjyaId;
            marks.Patient();
            held.Patient();
        } else if (r.type == 'O') {
            if (r.Count() < 23) {
                refused.Refuse(run, r, "オーダレコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
                continue;
            }
            marks.Order();
            held.Ordered();
            sample = Trim(r.Field(4));
            const std::string when = Trim(r.Field(23));
            ymd = qz::Left(when, 8);
            hm = qz::Mid(when, 9, 6);
        } else if (r.type == 'R') {
            MekRow row;
            row.r.name = RemoveAll(Trim(r.Field(3)), "^^^");
            if (r.Count() >= 3 && row.r.name.rfind("HIST", 0) == 0)
                continue; // histogram data
            if (r.Count() < 7) {
                refused.Refuse(run, r, "結果レコードの項目数不正(" + std::to_string(r.Count()) + "項目)");
                continue;
            }
            // A result without a value writes no line (a "<" or ">" flag gives it one), so it takes
            // nothing of another patient's order and is not refused.
            const char bound = r.Field(7).empty() ? '\0' : r.Field(7)[0];
            if (refused.RefuseIfItWouldTake(run, r, !sample.empty() && held.OrderedBefore(),
                                            !Trim(r.Field(4)).empty() || bound == '<' || bound == '>',
                                            "オーダレコードのない結果レコード"))
                continue;
            results = true;
            row.r.value = Trim(r.Field(4));
            if (const auto unit = Components(r.Field(5), '^'); unit.size() >= 2)
                row.r.unit = Trim(unit[0]);
            const std::vector<std::string> range = Split(r.Field(6), '-');
            row.low = Trim(range[0]);
            row.high = range.size() > 1 ? Trim(range[1]) : std::string();
            const std::string& flag = r.Field(7);
            const char first = flag.empty() ? '\0' : flag[0];
            if (first == '<' || first == '>') {
                row.r.flag = first == '<' ? "L" : "H";
                row.r.value.insert(0, 1, first);
            } else if (first == 'L' || first == 'H') {
                row.r.flag = std::string(1, first);
            }
            if (const auto parts = Components(flag, '^'); parts.size() >= 2 && IsCommentMark(Trim(parts[1])))
                row.mark = Trim(parts[1]);
            add(std::move(row));
        } else if (r.type == 'C' && results && run.Ctx().settings.comment == "0") {
            // The block file keeps the comment's own bytes; a file that cannot be read is logged there.
            const std::optional<std::string> text =
                capture::CommentFileRead(run.Ctx(), run.Code(), run.Ctx().slot, static_cast<int>(n));
            if (!text) {
                refused.Refuse(run, r, "ブロックファイルを読めないコメントレコード");
                continue;
            }
            // The file holds the frame as received: its framing goes as in the frame list.
            AstmAssembler own;
            AstmRecord comment;
            if (!FeedFrameLine(own, RemoveAll(RemoveAll(*text, "\r\n"), "\n"), comment) || comment.Count() < 4) {
                refused.Refuse(run, r, "ブロックファイルのコメントレコードの項目数が4未満");
                continue;
            }
            const std::vector<std::string> parts = Components(comment.Field(4), '^');
            if (parts.size() < 3)
                continue;
            MekRow row;
            row.r.name = "コメント" + std::to_string(++comments);
            row.r.value = Trim(parts[2]);
            add(std::move(row));
        }
    }
    if (rows.empty()) {
        run.LogLine("出力データなし -- ");
        return;
    }
    run.OpenResultFile();
    for (const MekRow& row : rows) {
        if (row.newFile)
            run.OpenResultFile();
        RowIntoLine(run, row.r);
        run.Sample(std::to_string(row.r.order));
        run.line.KijyunFrom = row.low;
        run.line.KijyunTo = row.high;
        run.line.IjyoFlg = row.r.flag;
        run.line.Comment = row.mark;
        std::string name = row.r.name, code = row.r.name;
        for (const Item& item : kItems)
            if (row.r.name == item.test) {
                code = run.Code() + item.number;
                break;
            }
        if (row.r.value.empty())
            continue;
        run.line.KensaName = qz::ReplaceAll(Trim(name), ",", ".");
        run.line.KensaCd = qz::ReplaceAll(Trim(code), ",", ".");
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(row.r.value));
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::hematology
