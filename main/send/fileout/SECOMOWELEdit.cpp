// SECOM Owel: one comma-separated line per record, the head fields and four fields per item.
#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

SendResultCode SECOMOWELEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"SECOMOWELEdit", "SECOMOwel", 'M'});
    // The digits of the patient ID: "0" (also when not set) as stored, "1" to "10" that many.
    const std::string ketaText = f.Setting("Keta");
    std::optional<Keta> keta =
        ketaText.empty() || ketaText == "0" ? Keta::Digits(0) : Keta::From(ketaText, {10, false});
    if (!keta) {
        LogLine(ctx.env, "桁数指定エラー(U16) -- SecomOWELEdit ");
        return code::DigitCountError;
    }
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    const std::string& hm = h.kensaHm;
    std::string line = CsvField(qz::Trim(f.Setting("HospID"))) + "," + CsvField(keta->Apply(h.kanjyaId)) + "," +
                       CsvField(h.kensaYmd) + "," +
                       CsvField(hm.empty() ? std::string("0000") : qz::Len(hm) == 6 ? qz::Left(hm, 4) : hm) +
                       ",,0,1,,,1,60";

    std::vector<ResultItem> items = f.items();
    for (ResultItem& item : items) {
        item.value = CleanFixedValue(qz::Trim(item.value), kShortTextRewrites);
        // The target reads at most 12 bytes of a value: a longer one is cut before the conversions,
        // to 11 bytes where the 12th would split a double-byte character, and the log keeps it whole.
        std::string cut = qz::LeftSjis(item.value, 12);
        if (cut == item.value) continue;
        LogLine(ctx.env, "値を12バイトに切り詰め " + item.code + " " + item.value + " -- SECOMOWELEdit ");
        item.value = std::move(cut);
    }
    PipelineOptions opt = DefaultOptions(ctx, f.patient().sex);
    opt.storedBounds = false;
    opt.storedFlag = false;
    opt.taniSend = false;
    for (const ResultItem& item : items) {
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        line += "," + CsvField(p.code) + "," + CsvField(p.value) + "," +
                CsvField(p.j.flag.empty() ? item.ijyoFlg : p.j.flag) + ",";
    }
    auto path = f.OutputFile(GeneratedName(ctx.env).Outside(ZeroFilledId(h.keyNo, 8)).Fixed("-").Clock().Fixed(".csv"));
    if (!path) return f.Fail(code::NoFolder);
    return f.Deliver(*path, line + "\r\n");
}

} // namespace qz::send
