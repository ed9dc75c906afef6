// SECOM: one fixed-width line per record, a 263-byte head and a 95-byte field per item, appended
// to the target's file.
#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/Widths.h"

namespace qz::send {

namespace {

constexpr size_t kHeadBytes = 263;
constexpr size_t kItemBytes = 95;

std::string Blanks(size_t n) { return std::string(n, ' '); }

} // namespace

SendResultCode SECOMEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"SECOMEdit", "SECOM", 'M'});
    // The digits of the patient ID: empty five, "0" as stored, "1" to "8" that many.
    const std::string ketaText = f.Setting("Keta");
    std::optional<Keta> keta = ketaText.empty()  ? Keta::Digits(5)
                               : ketaText == "0" ? Keta::Digits(0)
                                                 : Keta::From(ketaText, {8, false});
    if (!keta) {
        LogLine(ctx.env, "桁数指定エラー(U16) -- SecomEdit ");
        return code::DigitCountError;
    }
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const Patient& patient = f.patient();
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;

    std::string id, hosp, doctor;
    if (auto c = f.Fit(id, "患者ID", keta->Apply(h.kanjyaId), 8, Align::Left)) return c;
    if (auto c = f.Fit(hosp, "HospID", f.Setting("HospID"), 6, Align::Left)) return c;
    if (auto c = f.Fit(doctor, "DoctorID", f.Setting("DoctorID"), 6, Align::Left)) return c;
    const std::string& ymd = h.kensaYmd;
    const std::string& hm = h.kensaHm;
    const std::string date = qz::Len(ymd) == 8
                                 ? qz::Left(ymd, 4) + "-" + qz::Mid(ymd, 5, 2) + "-" + qz::Mid(ymd, 7, 2)
                                 : Blanks(10);
    const std::string time =
        qz::Len(hm) == 6 ? qz::Left(hm, 2) + ":" + qz::Mid(hm, 3, 2) + ":" + qz::Mid(hm, 5, 2) : Blanks(8);

    std::vector<ResultItem> items = f.items();
    for (ResultItem& item : items) item.value = CleanFixedValue(qz::Trim(item.value), kShortTextRewrites);
    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    opt.storedFlag = false;
    opt.taniSend = false;
    std::string fields;
    size_t count = 0;
    for (const ResultItem& item : items) {
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        std::string code, value;
        if (auto c = f.Fit(code, "項目コード", p.code, 8, Align::Left)) return c;
        if (auto c = f.FitValue(value, "項目 " + p.code + " の値", p.value, 12, Align::Left)) return c;
        const std::string flag = !p.j.flag.empty() ? p.j.flag : qz::Left(item.ijyoFlg, 1);
        fields += code + Blanks(24) + value + (flag.empty() ? std::string(" ") : flag) + Blanks(46) + "1" + Blanks(3);
        ++count;
    }
    // The length counts the bytes of the line; it has four digits.
    const size_t length = kHeadBytes + count * kItemBytes;
    if (length > 9999)
        return f.FailWith(code::DigitCountError, "行長超過(" + std::to_string(length) + "バイト)");
    std::string head = "2301" + qz::PadLeft(std::to_string(length), 4, "0") + hosp + id + Blanks(4) + date + time +
                       doctor + date + Blanks(8) + "1" + "20" + "1" + "000" + Blanks(3) + doctor + date + time + "1" +
                       Blanks(98) + time + Blanks(50) + PadFieldB(std::to_string(count), 4, " ");

    auto path = f.OutputFile(GeneratedName(ctx.env).Outside(ZeroFilledId(h.keyNo, 8)).Fixed("-").Clock().Fixed(".txt"));
    if (!path) return f.Fail(code::NoFolder);
    return f.Deliver(*path, head + fields + "\r\n");
}

} // namespace qz::send
