// f-kartet: one 15-field quoted comma-separated line per item, ending with the installation's
// company code, into a file named after the patient and the time of sending.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

SendResultCode FkartetEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"FkartetEdit", "f-kartet", 'W'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    auto path = f.FileInFolder(SafeNamePart(ZeroFilledId(h.kanjyaId, 10)) + "-" + LocalTime(ctx.env, "%Y%m%d%H%M%S") +
                               ".csv");
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string sex = patient.sex == "1" ? "男性" : patient.sex == "2" ? "女性" : "";
    const std::string company = f.Setting("Kaisya");

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem& item) {
        return QuotedCsvLine({h.kensaYmd, h.kanjyaId, patient.kana, sex, p.code, p.name, MarkOrStored(p, item), p.j.low,
                              p.j.high, p.value, p.unit, company, "", "", ""});
    }));
}

} // namespace qz::send
