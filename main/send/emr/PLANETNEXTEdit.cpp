// PlanetNext: five-item records of 256 bytes with the target's code, the patient and a reception
// key in the head; the kana name must be single-byte.
#include "base/foundation/Text.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/emr/PlanetNextFormat.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/Widths.h"

namespace qz::send {

SendResultCode PlanetNextRecords(SendContext& ctx, PlanetNextVariant variant)
{
    const bool tak = variant == PlanetNextVariant::Tak;
    WriterFrame f(ctx, {tak ? "TAKEdit" : "PLANETNEXTEdit", tak ? "TAK" : "PlanetNext", 'M'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const Patient& patient = f.patient();
    // The kana field is single-byte: a name the target could not read is refused, not sent.
    if (qz::ZenkakuCheck(patient.kana)) return f.Fail(code::FullWidthKana);
    // A longer ID would be another patient at the receiver: refused, never cut.
    std::string id10;
    if (auto c = f.Fit(id10, "患者ID", h.kanjyaId, 10, Align::Left)) return c;
    std::string code6;
    if (auto c = f.FitKensa(code6)) return c;
    const std::string kana20 = f.FitWord("患者カナ", patient.kana, 20);
    const std::string ymd8 = PadFieldB(h.kensaYmd, 8, " ");
    // The header's sex, a number other than 1 and 2 read as 1; without one the patient's sex
    // stays as stored.
    const std::string sex = h.sexNull ? patient.sex : NormalisedSex(h.sex);
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    GeneratedName name(ctx.env);
    if (tak)
        name.Fixed("R").Clock("%Y%m%d").Fixed(".txt");
    else
        name.Outside(Keta::Digits(10).Apply(qz::Trim(id10))).Fixed("_").Clock().Fixed(".medis");
    auto path = f.OutputFile(name);
    if (!path) return f.Fail(code::NoFolder);

    const std::string head = tak ? "A1" + code6 + ymd8 + id10 + std::string(22, ' ') + kana20 + std::string(10, ' ')
                                 : "A1" + code6 + id10 + ymd8 + "  " + PadFieldB(ymd8 + ctx.keyNo, 20, " ") +
                                       kana20 + std::string(10, ' ');
    FiveItemRecords records(32, [&] { return head; }, BlankTail);
    PipelineOptions opt = DefaultOptions(ctx, sex);
    if (auto c = AddMarkedItems(f, opt, f.items(), kShortTextRewrites, tak ? Align::Right : Align::Left, records))
        return c;
    if (auto c = f.Write(*path, records.Finish(), WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

SendResultCode PLANETNEXTEdit(SendContext& ctx) { return PlanetNextRecords(ctx, PlanetNextVariant::PlanetNext); }

} // namespace qz::send
