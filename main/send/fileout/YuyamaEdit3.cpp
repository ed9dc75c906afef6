// YUYAMA quoted: one line of 36 quoted fields per item, led by the institution code that also
// begins the file name.
#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

SendResultCode YuyamaEdit3(SendContext& ctx, const ItemFilter& filter, const char* writer)
{
    WriterFrame f(ctx, {writer, "YUYAMA", 'Y'});
    const std::string kensa = qz::Left(qz::Trim(f.Setting("Kensa")), 3);
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    auto path = f.OutputFile(GeneratedName(ctx.env).Outside(kensa).Clock().Fixed(".txt"), FileKey::Ignored);
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string id = Keta::Digits(10).Apply(h.kanjyaId);

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    opt.skipNoOutputItems = true;
    return f.Deliver(*path, ItemLines(ctx, opt, Picked(f.items(), filter), [&](const PipelineItem& p, const ResultItem&) {
        const std::string range = p.j.low.empty() && p.j.high.empty() ? "" : "-";
        return QuotedCsvLine({kensa, h.kensaYmd, id, id, id, patient.kana, patient.birthYmd, patient.sex, "", "", "",
                              h.kensaYmd, "2", "", p.code, p.name, "1", "", "", "", "", "", p.j.flag, "", p.value,
                              p.unit, "", range, p.j.low, p.j.high, "", "", "", "", "", ""});
    }));
}

} // namespace qz::send
