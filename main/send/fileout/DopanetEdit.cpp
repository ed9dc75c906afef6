// Dopanet: one 14-field comma-separated line per item, into a file named after the time of sending.
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

SendResultCode DopanetEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"DopanetEdit", "Dopanet", 'O'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    auto path = f.OutputFile(GeneratedName(ctx.env).Clock().Fixed(".txt"));
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string sex = patient.sex == "1" ? "男性" : patient.sex == "2" ? "女性" : "";

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem& item) {
        return CsvLine({h.kensaYmd, h.kanjyaId, patient.kana, sex, p.code, p.name, MarkOrStored(p, item), p.j.low,
                        p.j.high, "", p.value, p.unit, "HVM", h.kensaHm});
    }));
}

} // namespace qz::send
