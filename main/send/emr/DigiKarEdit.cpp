// DigiKar: one 13-field quoted comma-separated line per item, with the item's option text and the
// installation's company code.
#include "base/foundation/Text.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

SendResultCode DigiKarEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"DigiKarEdit", "DigiKar", 'S'});
    const std::string kaisya = f.Setting("Kaisya");
    const std::string company = qz::Trim(kaisya).empty() ? "HVM" : kaisya;
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const Patient& patient = f.patient();
    const std::string sex = patient.sex == "2" ? "F" : "M";
    // A later send of the patient's day on this instrument is marked "after", counted by the
    // record's own time; an item without an option text of its own carries that mark.
    const int earlier = CountEarlierSent(ctx.env.db, h.kanjyaId, h.kensaYmd, ctx.keyNo, ctx.kikiCd, h.kensaHm);
    const std::string sameDay = earlier >= 1 && earlier <= 9 ? "after" : "";
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + SafeNamePart(ctx.keyNo) + ".txt");
    if (!path) return f.Fail(code::NoFolder);

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem& item) {
        const std::string& option = item.optionNull ? sameDay : item.option;
        return QuotedCsvLine({h.kensaYmd, h.kanjyaId, patient.kana, sex, p.code, p.name, MarkOrStored(p, item), p.j.low, p.j.high,
                              option, p.value, p.unit, company});
    }));
}

} // namespace qz::send
