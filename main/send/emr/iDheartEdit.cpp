// iDheart: one 8-field line per item with a value.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "base/foundation/Text.h"

namespace qz::send {

SendResultCode iDheartEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"iDheartEdit", "IDheart", 'I'});
    if (auto c = f.StandardChecks()) return c;
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".txt");
    if (!path) return f.Fail(code::NoFolder);
    const std::string id = qz::Trim(f.header().kanjyaId);
    const Patient patient = ReadPatient(ctx.env.db, id);
    const std::string date = DateSlashed(f.header().kensaYmd);

    PipelineOptions opt = DefaultOptions(ctx, "");
    opt.judge = JudgeKind::None;
    std::string text;
    for (const ResultItem& item : f.items()) {
        if (StripCrLf(item.value).empty()) continue;
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        text += CsvLine({date, id, patient.name, patient.kana, "", patient.sex, p.code, p.value});
    }
    // Items that are all empty or left out by the master still give the file (empty) and a send.
    if (auto c = f.Write(*path, text, WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
