// OpenDolphin: one 26-field comma-separated line per item with the institution code, the record
// key, the patient and the instrument, into a file named after the instrument, the time and the
// patient.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"

namespace qz::send {

SendResultCode OpenDolphinEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"OpenDolphinEdit", "OpenDolphin", 'Y'});
    std::optional<Keta> keta;
    if (auto c = f.StandardChecks({13, true}, keta)) return c;
    const ResultHeader& h = f.header();
    const std::string instrument = h.kikiCd.value_or("");
    // The name carries the ID as stored, the line the ID through the picture.
    auto path = f.OutputFile(GeneratedName(ctx.env).Outside(instrument).Clock().Outside(h.kanjyaId).Fixed(".dat2"));
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string sex = patient.sex == "1" ? "M" : patient.sex == "2" ? "F" : "";
    const std::string id = keta->Apply(h.kanjyaId);
    const std::string date = DateSlashed(h.kensaYmd);
    const std::string institution = f.Setting("Kensa");

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    opt.skipNoOutputItems = true;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem& item) {
        return CsvLine({institution, ctx.keyNo, id, date, patient.kana, sex, "", "", "", "E", instrument, h.kikiName,
                        instrument, p.code, "", p.name, MarkOrStored(p, item), p.j.low + "-" + p.j.high, p.value,
                        p.unit, "", "", "", "", "", ""});
    }));
}

} // namespace qz::send
