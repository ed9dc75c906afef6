// DYNA's text file: one 12-field line per written item.
#include "main/send/dyna/DynaWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"

namespace qz::send {

SendResultCode DynaEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"DynaEdit", "DYNA", 'D'});
    if (auto c = f.LoadHeader()) return c;
    const Patient& patient = f.patient();
    if (Trim(patient.kana).empty()) return f.Fail(code::NoKana);
    if (!IsNumeric(f.header().kanjyaId)) return code::PatientIdNotNumeric;
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".txt");
    if (!path) return f.Fail(code::NoFolder);

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.skipNoOutputItems = true;
    std::string text;
    for (const ResultItem& item : f.items()) {
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        const std::string fields[] = {f.header().kensaYmd, f.header().kanjyaId, Trim(patient.kana), "",
                                      p.code, p.name, p.j.flag, p.j.low, p.j.high, "", p.value, p.unit};
        for (size_t i = 0; i < 12; ++i) text += (i ? "," : "") + CsvField(fields[i]);
        text += "\r\n";
    }
    if (auto c = f.Write(*path, text, WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
