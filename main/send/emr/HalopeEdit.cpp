// Halope: three lines (names, values, units), one column per item.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/Text.h"

namespace qz::send {

SendResultCode HalopeEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"HalopeEdit", "Halope", 'R'});
    if (auto c = f.LoadHeader()) return c;
    if (auto c = f.LoadItems()) return c;
    std::string ymd = qz::Trim(f.header().kensaYmd);
    const std::string date = ymd.size() == 8 ? ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2) : "";

    PipelineOptions opt = DefaultOptions(ctx, "");
    opt.judge = JudgeKind::None;
    std::vector<std::string> names, values, units;
    for (ResultItem item : f.items()) {
        std::string v = StripCrLf(item.value);
        if (ctx.kikiCd == "0120") {
            for (const char* word : {"HIGH ABNORMAL", "ABNORMAL", "NORMAL"}) v = qz::Trim(qz::ReplaceAll(v, word, ""));
        } else if (ctx.kikiCd == "1410") {
            for (const char* word : {"&gt;", "&lt;", "*"}) v = qz::Trim(qz::ReplaceAll(v, word, ""));
        }
        item.value = v;
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        // Item code: the stored one; the master's code is not part of this format.
        names.push_back(CsvField(p.name));
        values.push_back(CsvField(p.value));
        units.push_back(CsvField(p.unit));
    }
    if (names.empty()) return f.FailWith(code::NoExamDate, "出力データなし(S18)");
    if (auto c = f.CheckFolder()) return c;
    std::string key = PlainNumber(ctx.keyNo);
    key = key.find_first_not_of("0123456789") == std::string::npos && !key.empty() ? qz::PadLeft(key, std::max<size_t>(13, key.size()), "0")
                                                                                   : SafeNamePart(ctx.keyNo);
    auto path = PathInside(f.folder(), key + "_" + date + ".csv");
    if (!path) return f.Fail(code::NoFolder);
    auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + v[i];
        return s + "\r\n";
    };
    if (auto c = f.Write(*path, join(names) + join(values) + join(units), WriteMode::Replace)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
