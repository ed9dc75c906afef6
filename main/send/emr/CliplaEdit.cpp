// Clipla: one 12-field comma-separated line per item; the patient ID must be a number.
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"

namespace qz::send {

SendResultCode CliplaEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"CliplaEdit", "Clipla", 'D'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    // The target files results by a numeric patient number; other IDs are not sent (not logged).
    if (!qz::IsNumeric(h.kanjyaId, kWriterNumbers)) return code::PatientIdNotNumeric;
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + SafeNamePart(ctx.keyNo) + ".txt");
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string kana = qz::Trim(patient.kana);

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.skipNoOutputItems = true;
    // An item without a reference row keeps its stored bounds and mark; a judged one takes the
    // instrument's mark only when its row gave neither bounds nor a flag.
    opt.storedFlagWithoutBounds = true;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem&) {
        return CsvLine({h.kensaYmd, h.kanjyaId, kana, "", p.code, p.name, p.j.flag, p.j.low, p.j.high, "", p.value,
                        p.unit});
    }));
}

} // namespace qz::send
