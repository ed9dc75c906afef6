// Wiseman: five-item records with a request key and a zero-masked patient ID.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/Text.h"

namespace qz::send {

SendResultCode WISEMANEDIT(SendContext& ctx)
{
    WriterFrame f(ctx, {"WISEMANEDIT", "WISEMAN", 'W'});
    const std::string keta = f.Setting("Keta");
    size_t digits = 8;
    if (!keta.empty() && keta != "0") {
        // "1" to "10" as written: "00", "05" and the like are not widths.
        bool ok = keta.find_first_not_of("0123456789") == std::string::npos && keta.size() <= 2 && keta[0] != '0' &&
                  std::stoi(keta) <= 10;
        if (!ok) return f.Fail(code::DigitCountError);
        digits = static_cast<size_t>(std::stoi(keta));
    }
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    const std::string id = ZeroFilledId(h.kanjyaId, digits);
    std::string id20;
    if (auto c = f.Fit(id20, "患者ID", id, 20, Align::Left)) return c;
    std::string kensa;
    if (auto c = f.FitKensa(kensa)) return c;
    auto path = f.FileInFolder(LocalTime(ctx.env, "%H%M%S") + ".txt");
    if (!path) return f.Fail(code::NoFolder);

    const std::string key = "LS" + PadField(h.kensaYmd, 8, " ") + qz::PadLeft(qz::Right(ctx.keyNo, 4), 4, "0") + std::string(6, ' ');
    const std::string head = "A1" + kensa + key + id20 + f.FitWord("患者カナ", f.patient().kana, 20) + std::string(10, ' ');
    FiveItemRecords records(32, [&] { return head; }, BlankTail);
    PipelineOptions opt = DefaultOptions(ctx, "");
    opt.judge = JudgeKind::None;
    opt.skipNoOutputItems = true;
    for (ResultItem item : f.items()) {
        item.value = CleanFixedValue(item.value, kVentilatorRewrite);
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        std::string code17, value;
        if (auto c = FitCodeAndValue(f, p.code, p.value, 8, Align::Left, code17, value)) return c;
        records.Add(code17 + value + " " + std::string(6, ' '));
    }
    if (auto c = f.Write(*path, records.Finish(), WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
