// SIMAZU: one 15-field quoted comma-separated line per item, carrying the record's same-day
// sequence code.
#include <cstdio>

#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

namespace {

// "0001" for the first send of the day, up to "0010" for the tenth; "0000" beyond.
std::string SequenceCode(int earlier)
{
    if (earlier < 0 || earlier > 9) return "0000";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", earlier + 1);
    return buf;
}

} // namespace

SendResultCode SimazuEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"SimazuEdit", "SIMAZU", 'S'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".txt");
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string sex = patient.sex == "2" ? "F" : "M";
    // Earlier sends of the patient's day on this instrument, by the record's own time.
    const std::string sequence =
        SequenceCode(CountEarlierSent(ctx.env.db, h.kanjyaId, h.kensaYmd, ctx.keyNo, ctx.kikiCd, h.kensaHm));

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem&) {
        return QuotedCsvLine({h.kensaYmd, h.kanjyaId, patient.kana, sex, p.code, p.name, p.j.flag, p.j.low, p.j.high,
                              sequence, p.value, p.unit, "HVM", "", ""});
    }));
}

} // namespace qz::send
