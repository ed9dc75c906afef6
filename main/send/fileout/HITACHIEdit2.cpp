// HITACHI2: one 52-field quoted comma-separated line per item; a new file starts with the version
// line and the column titles.
#include <array>

#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"

namespace fs = std::filesystem;

namespace qz::send {

namespace {

constexpr std::array<std::string_view, 52> kTitles = {
    "検査機器コード", "検査機器名", "施設コード", "施設名称", "診療科コード", "検査依頼医師名", "検査結果通番",
    "患者番号(カルテ番号)", "患者氏名（漢字氏名）", "半角カナ氏名", "生年月日", "性別", "同意患者識別子", "身長",
    "体重", "透析区分コード", "食事区分コード", "食事区分テキスト", "妊娠週数", "依頼者オーダID", "入外区分",
    "検査依頼日時", "オーダコメント", "検体採取日時", "検体タイプ", "検体コメント", "尿量", "検査項目独自コード",
    "検査項目名称", "検査項目見出し", "JLAC10コード", "レセプト電算コード", "検査実施日(受付日)", "検査結果状態",
    "検査値", "結果値形態", "単位", "基準値区分", "基準値下限", "基準値上限", "異常フラグ",
    "結果コメント１（コード）", "結果コメント１（内容）", "結果コメント２（コード）", "結果コメント２（内容）", "予備1",
    "予備2", "予備3", "予備4", "予備5", "検査項目詳細名称", "予備6"};

// Column 38: with both bounds numeric, "U" for high, "E" for low, "-" within; else empty.
std::string RangeClass(const Judgement& j, const std::string& flag)
{
    if (!ToNumber(j.low) || !ToNumber(j.high)) return "";
    return flag == "H" ? "U" : flag == "L" ? "E" : "-";
}

} // namespace

SendResultCode HITACHIEdit2(SendContext& ctx)
{
    WriterFrame f(ctx, {"HITACHIEdit2", "HITACHI2", 'M'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const Patient& patient = f.patient();
    if (qz::ZenkakuCheck(patient.kana)) return f.Fail(code::FullWidthKana);
    if (auto c = f.LoadItems()) return c;
    std::optional<Keta> keta = Keta::Digits(5);
    if (!f.Setting("Keta").empty())
        if (auto c = f.ReadKeta({10, true}, keta)) return c;
    if (auto c = f.CheckFolder()) return c;

    const std::string instrument = ZeroFilledId(ctx.kikiCd, 9);
    const std::string instrumentName = qz::Trim(h.kikiName);
    auto path = f.OutputFile(
        GeneratedName(ctx.env).Fixed("K" + instrument + "_").Outside(instrumentName).Fixed("_").Clock().Fixed(".csv"));
    if (!path) return f.Fail(code::NoFolder);

    std::string text;
    std::error_code ec;
    if (!fs::exists(*path, ec))
        text = QuotedCsvLine({"Ver20200416", "52", "20200416"}) +
               QuotedCsvLine(std::vector<std::string>(kTitles.begin(), kTitles.end()));

    std::string order = qz::Trim(h.komoku04);
    if (order.empty()) order = ZeroFilledId(h.keyNo, 10);
    const std::string when = h.kensaYmd + (h.kensaHm.empty() ? std::string("000000") : h.kensaHm);
    const std::string sinryo = ctx.Setting("HITACHI", "SinryoCD");
    const std::string id = keta->Apply(h.kanjyaId);

    std::vector<ResultItem> items = f.items();
    for (ResultItem& item : items) item.value = CleanFixedValue(qz::Trim(item.value), kShortTextRewrites);
    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    opt.taniSend = false;
    text += ItemLines(ctx, opt, items, [&](const PipelineItem& p, const ResultItem& item) {
        const std::string flag = MarkOrStored(p, item);
        std::vector<std::string> fields = {instrument, instrumentName, "9999999999", f.User("HospName"),
                                           sinryo.empty() ? std::string("01") : sinryo, "", "1", id, patient.name,
                                           patient.kana, patient.birthYmd, patient.sex, "Y", "", "", "", "", "", "",
                                           order, "2", when, "", when, "099", "", "", p.code, p.name, "E999", "", "",
                                           when, "F", p.value, "", p.unit, RangeClass(p.j, flag), p.j.low, p.j.high,
                                           flag};
        fields.resize(52);
        return QuotedCsvLine(fields);
    });
    return f.Deliver(*path, text);
}

} // namespace qz::send
