// DS Karte: one 135-character line per item.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/Text.h"

namespace qz::send {

SendResultCode DSKarteEdit(SendContext& ctx)
{
    // The clock is read before the checks run, and once more for the file name, so the time inside
    // the lines can be slightly earlier than the one in the name.
    const std::string started = LocalTime(ctx.env, "%Y%m%d%H%M%S");
    WriterFrame f(ctx, {"DSKarteEdit", "DSKARTE", 'D'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    std::string id10;
    // An ID that does not fit 10 bytes ends the whole send here, before the file is named or
    // written.
    if (auto c = f.Fit(id10, "患者ID", h.kanjyaId, 10, Align::Left)) return c;
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y_%m_%d_%H%M%S") + ".txt");
    if (!path) return f.Fail(code::NoFolder);

    // The part every line of this send shares: 6 + 8 + 14 + 6 + 10 + 8 + 4 = 56 characters. The
    // item adds 17 + 32 + 8 + 4 + 8 + 8 + 2 = 79, which makes 135 before the line break.
    const std::string lead = PadField(f.Setting("GaichuCD"), 6, " ") + PadField(h.kensaYmd, 8, " ") + started + "      " +
                             id10 + PadField(h.kensaYmd, 8, " ") + PadField(qz::Left(h.kensaHm, 4), 4, " ");
    PipelineOptions opt = DefaultOptions(ctx, f.patient().sex);
    opt.storedBounds = false;
    std::string text;
    // Lines are gathered in memory, so an item that does not fit returns before Write and no
    // partial result reaches the file.
    for (const ResultItem& item : f.items()) {
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        std::string code17, value, high, low;
        if (auto c = FitCodeAndValue(f, p.code, p.value, 8, Align::Right, code17, value)) return c;
        if (auto c = f.Fit(high, "項目 " + p.code + " 上限値", p.j.high, 8, Align::Right)) return c;
        if (auto c = f.Fit(low, "項目 " + p.code + " 下限値", p.j.low, 8, Align::Right)) return c;
        const std::string flag = MarkOrStored(p, item);
        const std::string mark = flag == "H" ? "01" : flag == "L" ? "02" : "00";
        text += lead + code17 + f.FitWord("項目 " + p.code + " 項目名", p.name, 32) + value + "    " + high + low + mark + "\r\n";
    }
    // The name is only exact to the second, so a second send within it adds its lines to the same
    // file instead of replacing them.
    if (auto c = f.Write(*path, text, WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
