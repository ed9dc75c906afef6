// IPPO: one 13-field line per item, into a file named after the patient and the order number.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/Text.h"

namespace qz::send {

SendResultCode IPPOEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"IPPOEdit", "IPPO", 'I'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    // The generated name carries outside text: only safe characters reach the file system.
    auto path = f.FileInFolder(SafeNamePart(h.kanjyaId) + "_" + SafeNamePart(h.komoku04) + ".txt");
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string id = ZeroFilledId(h.kanjyaId, 6);
    const std::string sex = patient.sex == "2" ? "F" : "M";
    const std::string order = qz::Len(h.komoku04) >= 9 ? qz::Left(qz::Right(h.komoku04, qz::Len(h.komoku04) - 8), 4) : "";

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem& item) {
        return CsvLine({h.kensaYmd, id, patient.kana, sex, p.code, p.name, MarkOrStored(p, item), p.j.low, p.j.high, "",
                        p.value, p.unit, order});
    }));
}

} // namespace qz::send
