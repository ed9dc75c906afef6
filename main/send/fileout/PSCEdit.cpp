// PSC: one 13-field quoted comma-separated line per item, ending with the installation's company
// text.
#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"

namespace qz::send {

namespace {

// "YYYYMMDD" as "YYYY/MM/DD"; a date of any other length as stored.
std::string PscDate(const std::string& ymd)
{
    if (qz::Len(ymd) != 8) return ymd;
    return qz::Left(ymd, 4) + "/" + qz::Mid(ymd, 5, 2) + "/" + qz::Mid(ymd, 7, 2);
}

} // namespace

SendResultCode PSCEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"PSCEdit", "PSC", 'P'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".csv");
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    // The target wants a name in every line: a patient without one gets the fixed name.
    const std::string kana = qz::Trim(patient.kana).empty() ? "ﾊﾙｳﾞｪﾑｰﾙ" : patient.kana;
    const std::string sex = patient.sex == "1" ? "M" : patient.sex == "2" ? "F" : "";
    const std::string date = PscDate(h.kensaYmd);
    const std::string company = f.Setting("Company");

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem&) {
        return QuotedCsvLine({date, h.kanjyaId, kana, sex, p.code, p.name, p.j.flag, p.j.low, p.j.high, "", p.value,
                              p.unit, company});
    }));
}

} // namespace qz::send
