// DS Karte: one 135-character line per item.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "main/foundation/TextCodec.h"

namespace qz::send {

SendResultCode DSKarteEdit(SendContext& ctx)
{
    const std::string started = LocalTime(ctx.env, "%Y%m%d%H%M%S");
    WriterFrame f(ctx, {"DSKarteEdit", "DSKARTE", 'D'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    if (CharCount(h.kanjyaId) > 10) return f.FailWith(code::DigitCountError, SendResultText(code::DigitCountError) + " 患者ID " + h.kanjyaId);
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y_%m_%d_%H%M%S") + ".txt");
    if (!path) return f.Fail(code::NoFolder);

    const std::string lead = PadRight(f.Setting("GaichuCD"), 6) + PadRight(h.kensaYmd, 8) + started + "      " +
                             PadRight(h.kanjyaId, 10) + PadRight(h.kensaYmd, 8) + PadRight(LeftChars(h.kensaHm, 4), 4);
    PipelineOptions opt = DefaultOptions(ctx, f.patient().sex);
    opt.storedBounds = false;
    std::string text;
    for (const ResultItem& item : f.items()) {
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        if (qz::Cp932Width(p.value) > 8)
            LogLine(ctx.env, "値が8桁を超えます " + p.code + " " + p.value + " -- DSKarteEdit ");
        const std::string flag = MarkOrStored(p, item);
        const std::string mark = flag == "H" ? "01" : flag == "L" ? "02" : "00";
        text += lead + PadRight(p.code, 17) + AlignLeftBytes(p.name, 32) + AlignRightBytes(p.value, 8) + "    " +
                PadLeft(p.j.high, 8) + PadLeft(p.j.low, 8) + mark + "\r\n";
    }
    if (auto c = f.Write(*path, text, WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
