// Movacalnet: one 12-field quoted comma-separated line per item, the patient ID zero-filled to the
// set width, every send of a day into the day's file.
#include "base/foundation/Text.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

SendResultCode MovacalnetEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"MovacalnetEdit", "Movacalnet", 'P'});
    std::optional<Keta> keta;
    if (auto c = f.StandardChecks({18, true}, keta)) return c;
    const ResultHeader& h = f.header();
    auto path = f.OutputFile(GeneratedName(ctx.env).Clock("%Y%m%d").Fixed(".csv"));
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    // The target wants a name in every line: a patient without one gets the fixed name.
    const std::string kana = qz::Trim(patient.kana).empty() ? "ﾊﾙｳﾞｪﾑｰﾙ" : patient.kana;
    const std::string sex = patient.sex == "1" ? "M" : patient.sex == "2" ? "F" : "";
    const std::string id = keta->Apply(h.kanjyaId);

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem& item) {
        return QuotedCsvLine({h.kensaYmd, id, kana, sex, p.code, p.name, MarkOrStored(p, item), p.j.low, p.j.high, "",
                              p.value, p.unit});
    }));
}

} // namespace qz::send
