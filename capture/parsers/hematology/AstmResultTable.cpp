#include "capture/parsers/hematology/AstmResultTable.h"

#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/common/CaptureLog.h"

#include <cstdio>
#include <vector>

namespace qz::parsers::hematology {

namespace {

struct Row {
    std::string testId, value, unit, flag, status, low, high;
    std::string ymd, hm, kanjyaId;
};

std::string StatusComment(const std::string& status)
{
    static constexpr std::pair<const char*, const char*> kStatus[] = {
        {"X", "無効フラグ"}, {"N", "再現性フラグ"}, {"W", "注意フラグ"}, {"F", "その他"},
        {"e", "CRP試薬切れ"}, {"x", "CRP試薬使用期限切れ"}, {"c", "CRP試薬未補正状態での測定結果"},
        {"f", "CRPカウント取得失敗"},
    };
    for (const auto& [s, comment] : kStatus) {
        if (status == s)
            return comment;
    }
    return {};
}

std::string PentraFlag(const std::string& flag)
{
    if (flag == "<" || flag == "L" || flag == "LL")
        return "L";
    if (flag == ">" || flag == "H" || flag == "HH")
        return "H";
    return {};
}

// False when the record's test ID has fewer than four components: no test can be named.
bool ReadResult(const AstmRecord& rec, bool act, Row& row)
{
    std::vector<std::string> comps = Components(rec.Field(3), act ? '!' : '^');
    if (comps.size() < 4)
        return false;
    row.testId = Trim(comps[3]);
    row.unit = Trim(rec.Field(5));
    if (!act) {
        row.value = Trim(rec.Field(4));
        row.flag = Trim(rec.Field(7));
        row.status = Trim(rec.Field(9));
        return true;
    }
    std::string v = Trim(rec.Field(4));
    row.flag = v.find('H') != std::string::npos ? "H" : (v.find('L') != std::string::npos ? "L" : "");
    for (const char* drop : {"+", "*", "!", "L", "H"})
        v = RemoveAll(v, drop);
    row.value = v;
    const std::string& range = rec.Field(6);
    std::size_t to = range.find("to");
    if (to != std::string::npos) {
        row.low = Trim(range.substr(0, to));
        row.high = Trim(range.substr(to + 2));
    }
    return true;
}

} // namespace

void AstmResultTableEdit(ParseRun& run, std::span<const TestCode> codes, bool act)
{
    run.Defaults();
    // A reception without an H record is dated by the clock, never by an earlier reception.
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.OpenResultFile();
    std::string stamp = run.Ctx().Now().Stamp();
    std::vector<Row> rows;
    std::string raw; // the reception's lines, kept whole when one of them cannot be read
    bool firstResult = true;
    AstmAssembler assembler(run);
    AstmRecord rec;
    std::vector<chemistry::Block> blocks;
    for (int n = 0; n <= run.Input().blockCount; ++n) {
        std::filesystem::path file = run.BlockFile(n);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        char number[16];
        std::snprintf(number, sizeof number, "%04d", n);
        capture::DataSaveFile(run.Ctx(), file, std::atoi(run.Code().c_str()), stamp, number, "txt");
        blocks.push_back({n, ReadBlockLines(file, run)});
        for (const std::string& text : blocks.back().lines)
            raw += text + "\r\n";
    }
    // A header or order record cut short is refused with what hangs on it: a header with its whole
    // message, an order with its results.
    bool headerRefused = false, orderRefused = false;
    for (const chemistry::Block& block : chemistry::JoinEtbReads(run, blocks)) {
        for (const std::string& text : block.lines) {
            if (!assembler.Feed(text, rec))
                continue;
            if (rec.type == 'H') {
                headerRefused = rec.Count() < 14;
                orderRefused = false;
                if (headerRefused) {
                    run.Malformed(raw, "ヘッダレコードの項目数不正(" + std::to_string(rec.Count()) + "項目)");
                    continue;
                }
                Columns dt(rec.Field(14));
                run.line.KensaYmd = dt.Mid(1, 8);
                run.line.KensaHm = dt.Mid(9, 6);
            }
            if (headerRefused)
                continue;
            if (rec.type == 'P' || rec.type == 'L')
                orderRefused = false;
            if (rec.type == 'O') {
                orderRefused = rec.Count() < 3;
                if (orderRefused) {
                    run.Malformed(raw, "オーダレコードの項目数不正(" + std::to_string(rec.Count()) + "項目)");
                    continue;
                }
                std::string id = RemoveAll(Trim(rec.Field(3)), "^");
                run.line.KanjyaId = id.empty() ? "0" : id;
                run.ApplyCommandLinePatient();
                run.line.KentaiNo = "000000";
            } else if (rec.type == 'R') {
                if (orderRefused)
                    continue;
                if (act && firstResult && rec.Count() >= 13) {
                    Columns dt(rec.Field(13));
                    run.line.KensaYmd = dt.Mid(1, 8);
                    run.line.KensaHm = dt.Mid(9, 6);
                }
                firstResult = false;
                Row row;
                if (!ReadResult(rec, act, row)) {
                    // A result without its test cannot be filed: it alone is refused, the
                    // reception kept raw and an error line handed over beside the other results.
                    run.Malformed(raw, "検査IDのない結果レコード: " + rec.Field(3));
                    continue;
                }
                row.ymd = run.line.KensaYmd;
                row.hm = run.line.KensaHm;
                row.kanjyaId = run.line.KanjyaId;
                rows.push_back(std::move(row));
            }
        }
    }
    std::string lastId = run.line.KanjyaId;
    // Each sample in a result file of its own: the main program files a result file under the
    // patient and date of its first line.
    for (const Row& row : rows) {
        run.Sample(row.kanjyaId + '\n' + row.ymd + row.hm);
        std::string code = row.testId;
        for (const TestCode& c : codes) {
            if (row.testId == c.testId)
                code = c.code;
        }
        run.line.KensaYmd = row.ymd;
        run.line.KensaHm = row.hm;
        run.line.KanjyaId = row.kanjyaId;
        run.line.KensaCd = code;
        run.line.KensaName = row.testId;
        run.line.Tani = row.unit;
        run.line.IjyoFlg = act ? row.flag : PentraFlag(row.flag);
        run.line.KijyunFrom = row.low;
        run.line.KijyunTo = row.high;
        run.line.Comment = act ? std::string() : StatusComment(row.status);
        run.line.KensaDt = FullWidthSigns(row.value);
        run.WriteItem();
    }
    run.line.KanjyaId = lastId;
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::parsers::hematology
