// LSI Medience PATHFAST (2570): one fixed-column result per frame, each run of results of one
// patient in a result file of its own.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

const struct {
    const char *number, *name, *code;
} kTests[] = {{"01", "cTnI", "2570010"}, {"02", "Myo", "2570020"},   {"03", "CK-MB", "2570030"},
              {"04", "BNP", "2570040"},  {"05", "DD-H", "2570050"},  {"08", "TAT", "2570060"},
              {"09", "HCG", "2570070"},  {"13", "HCG preg", "2570080"}, {"14", "LH", "2570090"},
              {"15", "FSH", "2570100"},  {"16", "PRL", "2570110"},   {"17", "E2", "2570120"},
              {"18", "PROG", "2570130"}, {"19", "TES", "2570140"},   {"20", "P-SEP", "2570150"}};

const FlagRow kRemarks[] = {
    {"S", "", "【検体なし】"},
    {"NT", "", "【チップなし】"},
    {"NC", "", "【測定を終了したが該当ロットの検量線がなく濃度演算が出来ない】"},
    {"ED", "", "【最終カウントが既定のカウントよりも低い】"},
    {"H1", "", "【ヒートブロックLの濃度が高い】"},
    {"H2", "", "【ヒートブロックSの濃度が高い】"},
    {"H3", "", "【ヒートブロックTの濃度が高い】"},
    {"L1", "", "【ヒートブロックLの濃度が低い】"},
    {"L2", "", "【ヒートブロックSの濃度が低い】"},
    {"L3", "", "【ヒートブロックTの濃度が低い】"},
    {"UK", "", "【検体判別センサーエラー】"},
    {"ER", "", "【検体判別センサー動作チェックで光量不足】"},
    {"DF", "", "【Hct%デフォルト値で検体濃度が計算された】"},
    {"QR", "", "【QR測定時の管理値を外れた】"},
    {"RS", "", "【Hct%補正の再計算結果をHOSTへ再送信する場合の付加リマーク】"},
    {"AE", "", "【異常発光検知】"},
    {"HC", "", "【ヘマトクリット計算時エラー】"},
    {"Cl", "", "【HC以外の演算不能】"},
    {"BE", "", "【PMTヘッドの着座不良】"},
};

} // namespace

void PATHFASTEdit(ParseRun& run)
{
    // The files go over once the whole reception is read: every closing line names the patient
    // and entry key the last line left.
    run.NameClosingLinesAtEnd();
    run.Defaults();
    std::vector<Columns> results;
    const auto& entries = run.Input().records;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        run.RawSaveWithRunStamp(entries[k], static_cast<int>(k));
        Columns c(entries[k]);
        if (c.At(2) == "1")
            results.push_back(std::move(c));
    }
    if (results.empty())
        return;
    run.OpenResultFile();
    for (const Columns& c : results) {
        run.line.KanjyaId = Trim(c.Mid(42, 20)); // kept as sent: leading zeros and an empty ID too
        run.ApplyCommandLinePatient();
        run.Sample(run.line.KanjyaId);
        std::string value = Trim(c.Mid(118, 10));
        if (value.empty())
            value = "****";
        const std::string prefix = Trim(c.Mid(144, 1));
        run.line.KensaYmd = Trim(c.Mid(97, 8));
        run.line.KensaHm = Trim(c.Mid(105, 6));
        run.line.Tani = Trim(c.Mid(128, 6));
        run.line.KentaiNo = "000000";
        const std::string number = Trim(c.Mid(62, 2));
        run.line.KensaName = number;
        run.line.KensaCd = number;
        for (const auto& t : kTests)
            if (number == t.number) {
                run.line.KensaName = t.name;
                run.line.KensaCd = t.code;
                break;
            }
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        const std::string mark = Trim(c.Mid(146, 2));
        run.line.IjyoFlg = mark.find('H') != std::string::npos ? "H" : mark.find('L') != std::string::npos ? "L" : "";
        std::string comment;
        for (std::size_t i = 0; i < 5; ++i) {
            const std::string code = Trim(c.Mid(134 + 2 * i, 2));
            for (const FlagRow& r : kRemarks)
                if (!code.empty() && code == r.sent) {
                    comment += r.comment;
                    break;
                }
        }
        run.line.Comment = comment;
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(prefix + value));
        run.line.KensaName = ReplaceAll(Trim(run.line.KensaName), ",", ".");
        run.line.KensaCd = ReplaceAll(Trim(run.line.KensaCd), ",", ".");
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
