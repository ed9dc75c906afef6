// Hitachi 7020 automatic analyser (1350): a fixed-column record per sample in block files; item
// names from the site's option table, a result file per patient and sample.
#include "capture/common/StartTables.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qz::parsers::chemistry {

namespace {

struct Item {
    std::string code, value, alarm, ymd, sample, patient;
};

std::string Alarm(const std::string& letter)
{
    static const char* const kAlarms[][2] = {
        {"A", "ADC異常"},           {"Q", "セルブランク異常"},
        {"V", "サンプル不足"},      {"T", "試薬不足"},
        {"Z", "吸光度オーバー"},    {"P", "PROZONEエラー"},
        {"I", "反応限界全点オーバー"}, {"J", "反応限界1点を除いてオーバー"},
        {"K", "反応限界２～３点を除いてオーバー"}, {"W", "9点以上のリニアリティ異常"},
        {"F", "8点以下のリニアリティ異常"}, {"H", "第1標準液吸光度異常"},
        {"U", "DUPLICATEエラー"},   {"S", "STDエラー"},
        {"Y", "SENSITIVEエラー"},   {"B", "CALIBエラー"},
        {"G", "収束エラー"},        {"N", "ノイズエラー"},
        {"L", "レベルエラー"},      {"E", "スローブ異常"},
        {"D", "内標濃度異常"},      {"&", "サンプル値異常"},
        {"C", "項目間補正エラー"},  {"M", "項目間補正不能エラー"},
        {"%", "計算項目エラー"},    {"O", "オーバーフロー"},
        {"X", "計算不能"}};
    for (const auto& a : kAlarms)
        if (letter == a[0])
            return a[1];
    return {};
}

const char* const kNames[] = {"TP",  "ALB", "LD",  "AST",   "ALT", "r-GT",  "CK",    "ALP",  "LDL", "AMY",
                              "T-CHO", "TG", "HDL", "GLU",  "BUN", "CRE",   "UA",    "T-BIL", "D-BIL", "CRP",
                              "HbA1c", "GA-G", "GA-A", "HB", "A1C", "A/G",  "GA",    "HbA1c(NGSP)"};

} // namespace

void Hitachi7020Edit(ParseRun& run)
{
    std::vector<Item> items;
    for (int n = 0; n <= run.Input().blockCount; ++n) {
        for (const std::string& record : ReadBlockLines(run.BlockFile(n), run)) {
            const std::size_t before = items.size();
            Columns c(record);
            run.SetPatientId(c.Mid(14, 13));
            const std::string ymd = run.Ctx().Now().Ymd(); // the record carries no date
            const std::string sample = SampleNo6(Trim(c.Mid(5, 5)));
            const std::string count = Trim(c.Mid(42, 3));
            // Any number counts ("+1", "1.0"): the groups are those numbered from 1 up to it, so
            // "1.6" reads one; anything else gives none.
            const double upTo = IsNumber(count) ? Val(count) : 0;
            const int groups = upTo >= 1 ? static_cast<int>(std::floor(std::min(upTo, 999.0))) : 0;
            for (int k = 0; k < groups; ++k) {
                const std::size_t col = 45 + 10 * static_cast<std::size_t>(k);
                const std::string value = Trim(c.Mid(col + 3, 6));
                if (!value.empty())
                    items.push_back({Trim(c.Mid(col, 3)), value, Trim(c.At(col + 9)), ymd, sample, run.line.KanjyaId});
            }
            // A line that is no result record (too short, no count) gives no item: kept raw with
            // its log line, since its block file goes with the next reception.
            if (items.size() == before && !Trim(record).empty())
                run.KeepUnread(record);
        }
    }
    if (items.empty())
        return;
    run.Defaults();
    run.CloseFilesQuietly();
    run.OpenResultFile();
    const capture::SettingsTable& options = run.Ctx().Tables().option1350;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (i > 0 && (item.patient != run.line.KanjyaId || item.sample != run.line.KentaiNo))
            run.OpenResultFile();
        const int row = options.FindRow(1, item.code);
        run.line.KensaName = row ? options.Cell(row, 2) : item.code;
        run.line.KensaYmd = item.ymd;
        run.line.KensaHm = "000000";
        run.line.KentaiNo = item.sample;
        run.line.KanjyaId = Trim(item.patient);
        run.line.KensaCd = CodeFromList(run.line.KensaName, kNames, "1350", 10, true);
        run.line.Comment = Alarm(item.alarm);
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(item.value));
        run.WriteItem();
    }
    run.HandOver();
    run.ClosingLine(); // once for all the files, naming the last line's patient
}

} // namespace qz::parsers::chemistry
