// MNES: the spirometry results of a record as one comma-separated line of twelve fixed items.
#include <algorithm>
#include <array>

#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

SendResultCode MNESEdit(SendContext& ctx)
{
    static constexpr std::array<std::string_view, 12> kCodes = {"1150010", "1150020", "1150030", "1150070",
                                                                "1150072", "1150075", "1150090", "1150095",
                                                                "1150100", "1150130", "1150133", "1150136"};
    WriterFrame f(ctx, {"MNESEdit", "MNES", 'M'});
    if (ctx.kikiCd != "1150") return f.Fail(code::NotServed);
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    const std::string& sex = f.patient().sex;

    PipelineOptions opt = DefaultOptions(ctx, sex);
    opt.judge = JudgeKind::None;
    std::array<std::string, 12> slots;
    for (ResultItem item : f.items()) {
        const auto at = std::find(kCodes.begin(), kCodes.end(), item.code);
        if (at == kCodes.end()) continue;
        item.value = CleanFixedValue(qz::Trim(item.value), kShortTextRewrites);
        const PipelineItem p = RunItem(ctx, opt, item);
        if (!p.leftOut) slots[static_cast<size_t>(at - kCodes.begin())] = p.value;
    }
    auto path = f.OutputFile(GeneratedName(ctx.env)
                                 .Outside(ZeroFilledId(h.keyNo, 8))
                                 .Fixed("_")
                                 .Outside(ZeroFilledId(h.kanjyaId, 8))
                                 .Fixed("_")
                                 .Clock("%Y%m%d")
                                 .Fixed(".csv"));
    if (!path) return f.Fail(code::NoFolder);
    const auto& s = slots;
    return f.Deliver(*path, CsvLine({h.kensaYmd, h.keyNo, h.kanjyaId, sex == "1" || sex == "2" ? sex : "3", s[0], s[1],
                                     s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11]}));
}

} // namespace qz::send
