// WOLF: one 13-field comma-separated line per item, into a file named after the patient and the
// time of sending.
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"

namespace qz::send {

SendResultCode WOLFEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"WOLFEdit", "WOLF", 'W'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    auto path = f.OutputFile(
        GeneratedName(ctx.env).Outside(Keta::Digits(6).Apply(h.kanjyaId)).Fixed("-").Clock().Fixed(".csv"));
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string sex = patient.sex == "1" ? "男性" : patient.sex == "2" ? "女性" : "";
    const std::string date = DateSlashed(h.kensaYmd);

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem&) {
        return CsvLine({date, h.kanjyaId, patient.kana, sex, p.code, p.name, p.j.flag, p.j.low, p.j.high, "", p.value,
                        p.unit, "HVM"});
    }));
}

} // namespace qz::send
