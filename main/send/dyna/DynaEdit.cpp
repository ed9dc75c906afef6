// DYNA's text file: one 12-field line per written item.
#include "main/send/dyna/DynaWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

namespace qz::send {

SendResultCode DynaEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"DynaEdit", "DYNA", 'D'});
    if (auto c = f.LoadHeader()) return c;
    const Patient& patient = f.patient();
    if (qz::Trim(patient.kana).empty()) return f.Fail(code::NoKana);
    // The ID goes into the file as stored, so the writers' number test decides: "1E5" is a number
    // here and is written as "1E5", never through its value.
    if (!qz::IsNumeric(f.header().kanjyaId, kWriterNumbers)) return code::PatientIdNotNumeric;
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".txt");
    if (!path) return f.Fail(code::NoFolder);

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.skipNoOutputItems = true;
    // The instrument's H/L stands in only when the reference row gave neither a flag nor a bound.
    opt.storedFlagWithoutBounds = true;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem&) {
        return CsvLine({f.header().kensaYmd, f.header().kanjyaId, qz::Trim(patient.kana), "", p.code, p.name, p.j.flag,
                        p.j.low, p.j.high, "", p.value, p.unit});
    }));
}

} // namespace qz::send
