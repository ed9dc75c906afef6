// YUYAMA fixed width: 256-byte records of five items, the patient twice in the head and the
// high/low marks in the tail.
#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/Widths.h"

namespace qz::send {

SendResultCode YuyamaEdit2(SendContext& ctx, const ItemFilter& filter, const char* writer)
{
    WriterFrame f(ctx, {writer, "YUYAMA", 'M'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    // The ID field holds ten characters written as twelve digits; a longer ID would be another
    // patient's once cut, and an ID that is not a number keeps the field's width with blanks.
    if (auto c = f.RefuseLongId(h.kanjyaId, 10)) return c;
    std::string id12;
    if (auto c = f.Fit(id12, "患者ID", Keta::Digits(12).Apply(h.kanjyaId), 12, Align::Left)) return c;
    std::string kensa;
    if (auto c = f.FitKensa(kensa)) return c;
    // The header's sex, a number other than 1 and 2 read as 1; without one the patient's sex
    // stays as stored.
    const std::string sex = h.sexNull ? f.patient().sex : NormalisedSex(h.sex);
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    auto path = f.OutputFile(GeneratedName(ctx.env).Clock().Fixed(".txt"));
    if (!path) return f.Fail(code::NoFolder);

    const std::string ymd8 = PadField(h.kensaYmd, 8, " ");
    const std::string head = "A1" + kensa + ymd8 + id12 + ymd8 + id12 +
                             f.FitWord("患者カナ", f.patient().kana, 20) + "E" + std::string(9, ' ');
    FiveItemRecords records(32, [&] { return head; },
                            MarkedTail(ymd8 + PadField(qz::Left(h.kensaHm, 2), 2, " ")));
    PipelineOptions opt = DefaultOptions(ctx, sex);
    opt.skipNoOutputItems = true;
    opt.storedFlag = false;
    opt.storedBounds = false;
    if (auto c = AddMarkedItems(f, opt, Picked(f.items(), filter), kShortTextRewrites, Align::Left, records)) return c;
    return f.Deliver(*path, records.Finish());
}

} // namespace qz::send
