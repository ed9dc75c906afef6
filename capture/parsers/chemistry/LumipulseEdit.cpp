// Fujirebio Lumipulse G600II (2810): one "|" sample record per frame, each sample in a result file
// of its own with up to four values and the analyser's error codes as texts.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

const FlagRow kErrors[] = {
    {"Fc", "", "カートリッジ取り出しミス"},
    {"Ds", "", "チップ装着ミス（検体）"},
    {"Do", "", "チップ装着ミス（コンジュゲート）"},
    {"De", "", "チップが液面到達する前に液面検知が働いた"},
    {"#", "", "検体無しまたは不足"},
    {"N", "", "検体吸引時にチップが詰まった"},
    {"Nb", "", "検体吐出時にチップが詰まった"},
    {"Nm", "", "検体が未分析"},
    {"Tp", "", "温度異常／プレヒータ"},
    {"Ti", "", "温度異常／免疫反応部"},
    {"Th", "", "温度異常／基質液ヒータ"},
    {"Te", "", "温度異常／酵素反応部"},
    {"Tc", "", "温度異常／保冷庫（カートリッジ取り出し時）"},
    {"Tu", "", "温度異常／保冷庫（基質液使用時）"},
    {"Td", "", "温度異常／洗浄液ヒータ"},
    {"M0", "", "0%測光値レンジオーバー"},
    {"Mn", "", "100%測光値レンジオーバー"},
    {"A", "", "多重分析データ間乖離度異常"},
    {"Ec", "", "カートリッジ有効期限切れ"},
    {"Eu", "", "基質液有効期限切れ"},
    {"Ed", "", "希釈液有効期限切れ"},
    {"Re", "", "カートリッジのゼラチン浮きを検知した"},
    {"Ek", "", "希釈カートリッジ有効期限切れ"},
    {"n1", "", "多重有効値＝１"},
    {"?", "", "濃度値算出不能"},
    {"B", "", "検量線なし"},
    {"ab", "", "検量線有効期限切れ"},
    {"cb", "", "注意検量線による濃度値算出"},
    {"GH", "", "濃度値ダイナミックレンジ上限値オーバー"},
    {"GL", "", "濃度値ダイナミックレンジ下限値未満"},
    {"g", "", "キャリブレータ最大濃度値オーバー"},
    {"P", "", "パニック値範囲外"},
    {"+", "", "陽性域"},
    {"Z", "", "相関補正または希釈演算後レンジオーバー"},
    {"+-", "", "判定保留域"},
    {"-", "", "陰性域"},
    {"Ra", "", "再検レンジRa範囲外"},
    {"Rb", "", "再検レンジRb範囲内"},
    {"X", "", "QC検体 ±2SD範囲外"},
    {"c", "", "再計算変更あり"},
};

const struct {
    std::size_t field;
    const char *suffix, *name;
    bool unit;
} kLines[] = {{15, "010", "(測光値)", false},
              {16, "020", "(濃度値)", true},
              {17, "030", "(平均測光値)", false},
              {18, "040", "(平均濃度値)", true}};

} // namespace

// The text of one error code of the analyser; empty for a code it does not know.
std::string LumipulseErrorEdit(const std::string& code)
{
    for (const FlagRow& e : kErrors)
        if (code == e.sent)
            return e.comment;
    return {};
}

void LumipulseEdit(ParseRun& run)
{
    const auto& entries = run.Input().records;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        run.RawSaveWithRunStamp(entries[k], static_cast<int>(k));
        const AstmRecord r = LineRecord(entries[k]);
        if (r.type == 'D' && r.Count() < 3) {
            // A sample record too short to say what it is gives no result: it is kept.
            run.KeepUnread(entries[k]);
            continue;
        }
        if (r.Count() < 3 || r.type != 'D' || Trim(r.Field(3)) != "N") // every field but 20 and 21 is read trimmed
            continue;
        if (r.Count() < 26) {
            // A sample record cut short has no date and time for its results: refused alone, the
            // samples beside it go over.
            run.Refused("検体レコードの項目数不正(" + std::to_string(r.Count()) + "項目)のため読込まない");
            continue;
        }
        auto field = [&](std::size_t i) { return Trim(r.Field(i)); };
        // The sample's file is started before its fields are set: a sample before it that gave
        // no line is closed (and said) under its own patient, not this one's.
        run.OpenResultFile();
        run.Defaults();
        const std::string sample = field(4);
        run.line.KentaiNo = sample.empty() ? "000000" : SampleNo6(sample);
        run.SetPatientId(field(7));
        run.line.KensaYmd = field(25);
        run.line.KensaHm = field(26);
        std::string comment;
        for (std::size_t f : {20u, 21u}) {
            const std::string& codes = r.Field(f);
            for (const std::string& slot : {Left(codes, 2), Mid(codes, 3, 2), Right(codes, 2)}) {
                const std::string text = LumipulseErrorEdit(Trim(slot));
                if (!text.empty())
                    comment += (comment.empty() ? "" : "|") + text;
            }
        }
        const std::string item = field(14);
        for (const auto& l : kLines) {
            const std::string value = field(l.field);
            if (value.empty())
                continue;
            run.line.KensaCd = item + l.suffix;
            run.line.KensaName = item + l.name;
            run.line.Tani = l.unit ? field(19) : std::string();
            run.line.Comment = comment;
            run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
            run.WriteItem();
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
