// YUYAMA: one 15-field comma-separated line per item, the patient ID zero-filled to the set width.
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

SendResultCode YuyamaEdit(SendContext& ctx, const ItemFilter& filter, const char* writer)
{
    WriterFrame f(ctx, {writer, "YUYAMA", 'Y'});
    std::optional<Keta> keta;
    if (auto c = f.StandardChecks({10, true}, keta)) return c;
    const ResultHeader& h = f.header();
    auto path = f.OutputFile(GeneratedName(ctx.env).Clock().Fixed(".txt"));
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string sex = patient.sex == "1" ? "男性" : patient.sex == "2" ? "女性" : "";
    const std::string id = keta->Apply(h.kanjyaId);
    // The outside-laboratory imports carry the company of their instrument slot, as the settings
    // file names it when the send runs.
    std::string company = "HVM";
    if (ctx.kikiCd == "9015" || ctx.kikiCd == "9016") {
        const std::string slot = SlotSection(ctx, ctx.kikiCd);
        const std::string kaisya = slot.empty() ? std::string() : ctx.FileSetting(slot, "Kaisya");
        if (!kaisya.empty()) company = kaisya;
    }

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    opt.skipNoOutputItems = true;
    return f.Deliver(*path, ItemLines(ctx, opt, Picked(f.items(), filter), [&](const PipelineItem& p, const ResultItem&) {
        return CsvLine({h.kensaYmd, id, patient.kana, sex, p.code, p.name, p.j.flag, p.j.low, p.j.high, "", p.value,
                        p.unit, company, "", ""});
    }));
}

} // namespace qz::send
