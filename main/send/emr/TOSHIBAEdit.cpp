// Toshiba: quoted CSV lines (TOSHIBAEdit) or five-item records headed by the order number
// (TOSHIBAEdit2).
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/Text.h"

namespace qz::send {

namespace {

// Instrument 1390 marks values beyond its measuring range.
std::string RangeMark(const SendContext& ctx, const ResultItem& item, const std::string& value)
{
    if (ctx.kikiCd != "1390") return value;
    std::string c = qz::Trim(item.komoku01);
    if (c == "濃度MAX以上") return ">" + value;
    if (c == "濃度VUR以下") return "<" + value;
    return value;
}

std::string ToshibaDate(const std::string& ymd)
{
    if (ymd.size() < 6) return ymd;
    return ymd.substr(0, 4) + "/" + ymd.substr(4, 2) + "/" + qz::Right(ymd, 2);
}

} // namespace

SendResultCode TOSHIBAEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"TOSHIBAEdit", "TOSHIBA", 'T'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    auto path = f.FileInFolder(SafeNamePart(h.kanjyaId) + "_" + LocalTime(ctx.env, "%H%M%S") + ".dat");
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string sex = patient.sex == "2" ? "F" : "M";
    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem& item) {
        return QuotedCsvLine({ToshibaDate(h.kensaYmd), h.kanjyaId, patient.kana, sex, p.code, p.name,
                              MarkOrStored(p, item), p.j.low, p.j.high, "", RangeMark(ctx, item, p.value), p.unit,
                              "HVM"});
    }));
}

SendResultCode TOSHIBAEdit2(SendContext& ctx)
{
    WriterFrame f(ctx, {"TOSHIBAEdit2", "TOSHIBA", 'M'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const std::string order = qz::Trim(h.komoku04);
    if (f.Setting("Order") == "1" && order.empty()) return f.FailWith(code::NoOrderNo, "オーダデータなし(S24)");
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    std::string order20;
    if (auto c = f.Fit(order20, "オーダ番号", order, 20, Align::Left)) return c;
    std::string kensa;
    if (auto c = f.FitKensa(kensa)) return c;
    std::string record;
    if (auto c = f.FitRecordKind(record)) return c;
    auto path = f.FileInFolder("KEKKA" + LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".dat");
    if (!path) return f.Fail(code::NoFolder);

    const std::string head = record + kensa +
                             order20 + std::string(20, ' ') + f.FitWord("患者カナ", f.patient().kana, 20) +
                             std::string(10, ' ');
    FiveItemRecords records(32, [&] { return head; },
                            MarkedTail(PadField(h.kensaYmd, 8, " ") + PadField(qz::Left(h.kensaHm, 2), 2, " ")));
    PipelineOptions opt = DefaultOptions(ctx, NormalisedSex(h.sex));
    opt.storedFlag = false;
    opt.storedBounds = false;
    auto rangeMark = [&](const ResultItem& item, const std::string& value) { return RangeMark(ctx, item, value); };
    if (auto c = AddMarkedItems(f, opt, f.items(), kShortTextRewrites, Align::Right, records, rangeMark)) return c;
    if (auto c = f.Write(*path, records.Finish(), WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
