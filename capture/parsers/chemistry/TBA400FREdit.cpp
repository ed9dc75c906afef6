// Canon AccuteRX TBA-400FR (2760): one result message per reception, item blocks of fixed width up
// to the ETB, the patient ID counted in Shift_JIS bytes after it; items named through the site's
// table.
#include "capture/common/BlockFile.h"
#include "capture/common/StartTables.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

void TBA400FREdit(ParseRun& run)
{
    const std::string& rec = run.Record(0);
    run.Defaults();
    if (rec.empty()) {
        run.OpenResultFile();
        run.NoData();
        run.HandOver();
        return;
    }
    run.RawSave(rec, 1);
    const Columns c(rec);
    const std::size_t etb = rec.find('\x17');
    if (c.At(2) != "R") {
        run.LogLine("機能コード結果[R]以外 :" + c.At(2) + " -- ");
        return;
    }
    if (c.At(3) != " ") {
        run.LogLine("患者検体測定結果以外 :" + c.At(3) + " -- ");
        return;
    }
    if (etb == std::string::npos) {
        run.LogLine("検査結果メッセージ[R] 受信異常) -- ");
        return;
    }
    const Columns head(rec.substr(0, etb));
    run.line.KentaiNo = Trim(c.Mid(8, 20));
    if (run.line.KentaiNo.empty())
        run.line.KentaiNo = "000000";
    run.line.KensaYmd = Trim(c.Mid(34, 8));
    run.line.KensaHm = Trim(c.Mid(42, 4)) + "00";
    run.OpenResultFile();
    std::string after = rec.substr(etb + 1);
    after = after.substr(0, after.find('\x17'));
    run.SetPatientId(capture::AnsiMid(after, 55, 20));
    const capture::SettingsTable& table = run.Ctx().Tables().data2760;
    for (std::size_t at = 49; at <= head.Len(); at += 18) {
        const std::string code = Trim(head.Mid(at, 4)), value = Trim(head.Mid(at + 4, 8));
        const std::string flag = Trim(head.Mid(at + 17, 1));
        int row = table.FindRow(1, code);
        if (row && table.Cell(row, 3).empty())
            row = 0; // a row without an item code counts as none
        run.line.KensaCd = row ? table.Cell(row, 3) : code;
        run.line.KensaName = row ? table.Cell(row, 2) : code;
        run.line.Tani = row ? table.Cell(row, 4) : std::string();
        if (!row)
            run.LogLine("検査コード設定なし :" + code + " -- ");
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.Comment.clear();
        run.line.IjyoFlg = flag == "H" || flag == "L" ? flag : "";
        const bool signed_ = value.find_first_of("+-") != std::string::npos;
        run.line.KensaDt = FullWidthSigns(signed_ ? value : FormatKeepDecimals(value));
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
