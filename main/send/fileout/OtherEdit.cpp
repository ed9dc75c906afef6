// OTHER: one 16-field comma-separated line per item.
#include <algorithm>
#include <array>

#include "main/send/fileout/FileOutWriters.h"
#include "main/send/fileout/OtherFormat.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"

namespace qz::send {

namespace {

// The item codes the second format sends, compared exactly with the stored code.
constexpr std::array<std::string_view, 18> kListedCodes = {
    "100156", "100019",  "100021",  "100057",  "104069",  "100010",  "100011",  "103468",  "102520",
    "102571", "9000310", "9000320", "9000330", "1300010", "9000470", "9000300", "9000280", "9000290"};

} // namespace

SendResultCode OtherRecords(SendContext& ctx, OtherVariant variant)
{
    const char* name = variant == OtherVariant::Plain ? "OtherEdit" : variant == OtherVariant::Listed ? "OtherEdit2" : "OtherEdit3";
    WriterFrame f(ctx, {name, "OTHER", 'O'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    const std::string id = variant == OtherVariant::WideId ? Keta::Digits(8).Apply(h.kanjyaId) : h.kanjyaId;
    GeneratedName generated(ctx.env);
    if (variant == OtherVariant::WideId) generated.Outside(id).Clock().Fixed(".csv");
    else generated.Clock().Fixed(".txt");
    auto path = f.OutputFile(generated);
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string sex = patient.sex == "1" ? "男性" : patient.sex == "2" ? "女性" : "";
    const std::string date = variant == OtherVariant::Listed ? DateSlashed(h.kensaYmd) : h.kensaYmd;

    std::vector<ResultItem> items = f.items();
    if (variant == OtherVariant::Listed)
        std::erase_if(items, [](const ResultItem& it) {
            return std::find(kListedCodes.begin(), kListedCodes.end(), it.code) == kListedCodes.end();
        });
    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, items, [&](const PipelineItem& p, const ResultItem&) {
        return CsvLine({date, h.kensaHm, id, patient.kana, sex, p.code, p.name, p.j.flag, p.j.low, p.j.high, "",
                        p.value, p.unit, "HVM", "", ""});
    }));
}

SendResultCode OtherEdit(SendContext& ctx) { return OtherRecords(ctx, OtherVariant::Plain); }

} // namespace qz::send
