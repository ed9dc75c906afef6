// Labotec: five-item records of 256 bytes with the patient in the head and each slot's high/low
// judgement in the tail; every send without a fixed file makes its own file.
#include "base/foundation/Text.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/Widths.h"

namespace qz::send {

SendResultCode LabotecEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"LabotecEdit", "Labotec", 'M'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const Patient& patient = f.patient();
    // This target's log names the writer in lower case for a refused Keta.
    const std::optional<Keta> keta = Keta::From(f.Setting("Keta"), {10, false});
    if (!keta) {
        LogLine(ctx.env, SendResultText(code::DigitCountError) + " -- labotecEdit ");
        return code::DigitCountError;
    }
    // A longer ID would be another patient at the receiver: refused, never cut.
    std::string id12;
    if (auto c = f.Fit(id12, "患者ID", keta->Apply(h.kanjyaId), 12, Align::Left)) return c;
    std::string code6;
    if (auto c = f.FitKensa(code6)) return c;
    const std::string ymd8 = PadFieldB(h.kensaYmd, 8, " ");
    // The header's sex, a number other than 1 and 2 read as 1; without one the patient's sex
    // stays as stored.
    const std::string sex = h.sexNull ? patient.sex : NormalisedSex(h.sex);
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    GeneratedName name(ctx.env);
    // Only a generated name takes a number of the counter.
    if (f.Setting("File").empty())
        name.Clock().Fixed("_").Outside(qz::Trim(id12)).Fixed("_").Counter(ctx.env.counters.sendFileSeq, 2).Fixed(".dat");
    auto path = f.OutputFile(name);
    if (!path) return f.Fail(code::NoFolder);

    const std::string head = "A1" + code6 + ymd8 + id12 + std::string(20, ' ') + f.FitWord("患者カナ", patient.kana, 20) +
                             "E" + std::string(9, ' ');
    FiveItemRecords records(32, [&] { return head; }, MarkedTail(ymd8.substr(2) + std::string(4, ' ')));
    PipelineOptions opt = DefaultOptions(ctx, sex);
    opt.storedFlag = false;   // the slot's flag is the judgement's; the tail's mark falls back on the instrument's
    if (auto c = AddMarkedItems(f, opt, f.items(), kShortTextRewrites, Align::Left, records, {}, {},
                                [](const PipelineItem& p, const std::string& value8) {
                                    if (qz::Trim(value8).empty()) return std::string("B      ");
                                    return (p.j.flag == "H" || p.j.flag == "L" ? p.j.flag : " ") + std::string(6, ' ');
                                }))
        return c;
    if (auto c = f.Write(*path, records.Finish(), WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
