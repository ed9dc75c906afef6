// AICLINIC: 256-byte records of five items under the test-kind code, the date, the patient and the
// record key; each slot holds the item code, the instrument's flag and the value to the right.
#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/Widths.h"

namespace qz::send {

SendResultCode AICLINICEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"AICLINICEdit", "AICLINIC", 'M'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const Patient& patient = f.patient();
    // The kana field is single-byte: a name the target could not read is refused, not sent.
    if (qz::ZenkakuCheck(patient.kana)) return f.Fail(code::FullWidthKana);
    // A field cut short would name another patient, day or test kind at the receiver: refused.
    std::string kensa6, ymd8, id10, key20;
    if (auto c = f.FitKensa(kensa6)) return c;
    if (auto c = f.Fit(ymd8, "検査日", h.kensaYmd, 8, Align::Left)) return c;
    if (auto c = f.Fit(id10, "患者ID", h.kanjyaId, 10, Align::Left)) return c;
    if (auto c = f.Fit(key20, "KEYNO", ctx.keyNo, 20, Align::Left)) return c;
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    auto path = f.OutputFile(GeneratedName(ctx.env).Fixed("keka_").Clock().Fixed(".dat"));
    if (!path) return f.Fail(code::NoFolder);

    const std::string head =
        "A1" + kensa6 + ymd8 + id10 + "  " + key20 + f.FitWord("患者カナ", patient.kana, 20) + "E" + std::string(9, ' ');
    FiveItemRecords records(32, [&] { return head; }, BlankTail);
    PipelineOptions opt = DefaultOptions(ctx, "");
    opt.judge = JudgeKind::None;
    for (ResultItem item : f.items()) {
        item.value = CleanFixedValue(qz::Trim(item.value), kShortTextRewrites);
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        std::string code12, flag3, value8;
        if (auto c = f.Fit(code12, "項目コード", p.code, 12, Align::Left)) return c;
        flag3 = f.FitWord("項目 " + p.code + " 異常フラグ", item.ijyoFlg, 3);
        if (auto c = f.FitValue(value8, "項目 " + p.code + " 値", p.value, 8, Align::Right)) return c;
        records.Add(code12 + flag3 + "  " + value8 + std::string(7, ' '));
    }
    if (auto c = f.Write(*path, records.Finish(), WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
