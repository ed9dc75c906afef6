// FALCO: 256-byte records of five items with right-aligned values, "2" marking a high and "3" a
// low result; the abnormal mark, once set by an item, stays on every later record of the send.
#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/HeldFile.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/Widths.h"

namespace qz::send {

namespace {
std::string FalcoMark(std::string_view flag)
{
    if (flag == "H") return "2";
    if (flag == "L") return "3";
    return {};
}
} // namespace

SendResultCode FALCOEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"FALCOEdit", "FALCO", 'R'});
    const std::string slot = SlotSection(ctx, ctx.kikiCd);
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const std::string sex = NormalisedSex(h.sexNull ? f.patient().sex : h.sex);
    std::string suffix;
    if (!h.komoku03.empty() && !slot.empty() && ctx.Setting(slot, "OutMode") == "1") suffix = h.komoku03;
    if (!h.komoku05.empty()) suffix = h.komoku05;
    if (!h.komoku08.empty()) suffix = h.komoku08;
    // The sample and the patient are found by these fields: one too wide is refused, never cut.
    std::string code6, sample20, dateId20;
    if (auto c = f.FitKensa(code6)) return c;
    if (auto c = f.Fit(sample20, "検体", ctx.kikiCd + h.kensaYmd + h.kanjyaId + suffix, 20, Align::Left)) return c;
    if (auto c = f.Fit(dateId20, "検査日患者ID", h.kensaYmd + h.kanjyaId, 20, Align::Left)) return c;
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    auto path = f.OutputFile(GeneratedName(ctx.env).Clock().Fixed(".dat"));
    if (!path) return f.Fail(code::NoFolder);
    if (auto c = WaitUntilFree(f, *path)) return c;

    // A kana name wider than its 20 bytes keeps the most of it that fits whole characters; cutting
    // it to ten characters, as the writer once did, lost half of a half-width name.
    const std::string head = "A1" + code6 + sample20 + dateId20 + f.FitWord("患者カナ", f.patient().kana, 20) + "E" +
                             std::string(9, ' ');
    // The hour is the time's first two characters; a time of one character gives no hour.
    const std::string when = PadField(h.kensaYmd, 8, " ") + (h.kensaHm.size() < 2 ? "  " : qz::Left(h.kensaHm, 2));
    bool abnormal = false;
    auto tail = [&](const std::vector<std::string>& marks) {
        std::string slots;
        for (const auto& m : marks) {
            slots += m.empty() ? " " : m;
            abnormal = abnormal || !m.empty();
        }
        return when + (abnormal ? "1" : " ") + slots + "  ";
    };
    FiveItemRecords records(32, [&] { return head; }, tail);
    PipelineOptions opt = DefaultOptions(ctx, sex);
    opt.storedFlag = false;
    opt.storedBounds = false;
    // FALCO takes each value with its blanks.
    if (auto c = AddMarkedItems(f, opt, f.items(), kHalfWidthSignRewrites, Align::Right, records, {}, {}, {}, FalcoMark,
                                ValueBlanks::Kept))
        return c;
    return f.Deliver(*path, records.Finish());
}

} // namespace qz::send
