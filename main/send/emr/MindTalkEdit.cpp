// MindTalk: five-item records with the patient ID and the exam date in the head.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/emr/MindTalkFormat.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/HeldFile.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/Text.h"

namespace qz::send {

SendResultCode MindTalkRecords(SendContext& ctx, MindTalkVariant variant)
{
    const bool racco = variant == MindTalkVariant::Racco;
    const char* name = racco ? "RACCOEdit" : "MindTalkEdit";
    WriterFrame f(ctx, {name, racco ? "RACCO" : "MindTalk", racco ? 'R' : 'M'});
    const std::string slot = SlotSection(ctx, ctx.kikiCd);
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const std::string sex = NormalisedSex(h.sexNull ? f.patient().sex : h.sex);
    std::string suffix;
    if (!slot.empty() && ctx.Setting(slot, "OutMode") == "1" && !h.komoku03.empty()) suffix = h.komoku03;
    if (!h.komoku05.empty()) suffix = h.komoku05;
    if (!h.komoku08.empty()) suffix = h.komoku08;
    // The kana name field is 20 bytes: a name of 20 bytes or more is cut to its first ten
    // characters, then filled with blanks.
    const std::string kanaText = FieldText(f.patient().kana);
    const std::string kana =
        PadFieldB(qz::Cp932Width(kanaText) >= 20 ? qz::Left(kanaText, 10) : kanaText, 20, " ");
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    // Refused after the frame's own checks, which keep their codes and order.
    std::string id10;
    if (auto c = f.Fit(id10, "患者ID", h.kanjyaId, 10, Align::Left)) return c;
    std::string kensa;
    if (auto c = f.FitKensa(kensa)) return c;
    auto path = f.FileInFolder(LocalTime(ctx.env, "%H%M%S") + ".txt");
    if (!path) return f.Fail(code::NoFolder);
    if (auto c = WaitUntilFree(f, *path)) return c;

    const std::string ymd8 = PadField(h.kensaYmd, 8, " ");
    const std::string lab = "A1" + kensa;
    // The request number is made when a record starts; one wider than its field refuses the send.
    SendResultCode refused = code::Ok;
    auto head = [&]() -> std::string {
        if (!racco) return lab + id10 + ymd8 + std::string(52, ' ');
        const std::string ptn = f.Setting("JyutakuPtn");
        const std::string today = LocalTime(ctx.env, "%Y%m%d");
        std::string request = ptn == "1" ? today + id10 + suffix : ptn == "2" ? ymd8 + id10 + suffix : today + ctx.keyNo + suffix;
        std::string request20(20, ' ');
        if (!refused) refused = f.Fit(request20, "依頼番号", request, 20, Align::Left);
        return lab + id10 + ymd8 + "  " + request20 + kana + std::string(10, ' ');
    };
    FiveItemRecords records(32, head, BlankTail);
    PipelineOptions opt = DefaultOptions(ctx, sex);
    opt.storedFlag = false;
    const bool hosp3799 = f.User("HospCD") == "3799";
    for (ResultItem item : f.items()) {
        item.value = CleanFixedValue(item.value, kVentilatorRewrite);
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        std::string mark = p.j.flag;
        if (mark.empty()) {
            if (item.ijyoFlg == "H") mark = racco && !hosp3799 ? "O" : "H";
            else if (item.ijyoFlg == "L") mark = "L";
        }
        std::string code17, value;
        if (auto c = FitCodeAndValue(f, p.code, p.value, 8, Align::Left, code17, value)) return c;
        records.Add(code17 + value + (mark.empty() ? " " : mark) + std::string(6, ' '));
        if (refused) return refused;
    }
    if (auto c = f.Write(*path, records.Finish(), WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

SendResultCode MindTalkEdit(SendContext& ctx) { return MindTalkRecords(ctx, MindTalkVariant::MindTalk); }

} // namespace qz::send
