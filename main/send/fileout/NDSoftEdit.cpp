// NDSoft: 256-byte records of five items, the values also run through the target's own conversion
// table, which can leave an item out or give it the code NDSoft expects.
#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/Conversion.h"
#include "main/send/values/Widths.h"

namespace qz::send {

SendResultCode NDSoftEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"NDSoftEdit", "NDSoft", 'M'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    std::string id10, code6;
    if (auto c = f.Fit(id10, "患者ID", h.kanjyaId, 10, Align::Left)) return c;
    if (auto c = f.FitKensa(code6)) return c;
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    GeneratedName name(ctx.env);
    if (f.Setting("File").empty())
        name.Outside(qz::Trim(code6)).Fixed("-").Clock().Fixed("-").Counter(ctx.env.counters.sendFileSeq, 8)
            .Fixed("-").Outside(qz::Trim(ctx.env.computerName)).Fixed(".txt");
    auto path = f.OutputFile(name);
    if (!path) return f.Fail(code::NoFolder);

    // The kana name keeps the longest beginning of whole characters that fits its 20 bytes.
    const std::string ymd8 = PadField(h.kensaYmd, 8, " ");
    const std::string head = "A1" + code6 + ymd8 + id10 + std::string(22, ' ') + f.FitWord("患者カナ", f.patient().kana, 20) +
                             "E" + std::string(9, ' ');
    FiveItemRecords records(32, [&] { return head; }, MarkedTail(ymd8 + "  "));
    PipelineOptions opt = DefaultOptions(ctx, NormalisedSex(h.sex));
    opt.skipNoOutputItems = true;
    opt.storedFlag = false;
    opt.storedBounds = false;
    opt.ownConversion = [&ctx](const std::string& code, std::string& value, std::string& outCode) {
        return NDConvert(ctx.env.tables.ndHenkan, code, value, outCode);
    };
    if (auto c = AddMarkedItems(f, opt, f.items(), kShortTextRewrites, Align::Left, records)) return c;
    return f.DeliverRecords(*path, records.Finish());
}

} // namespace qz::send
