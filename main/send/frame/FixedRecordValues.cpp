#include "main/send/frame/FixedRecordValues.h"

#include "base/foundation/Text.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"

namespace qz::send {

namespace {
constexpr ValueRewrite kVentilator[] = {{"Ventilator", "Venti", true}};
constexpr ValueRewrite kSigns[] = {{"＞", ">"}, {"＜", "<"}, {"Ventilator", "Venti", true}};
constexpr ValueRewrite kShortTexts[] = {{"＞", ">"},          {"＜", "<"},           {"Ventilator", "Venti", true},
                                        {"オーバー(P)", " over"}, {"オーバー", " over"}, {"mg/dL", ""},
                                        {"試薬切れ", "siyaku"}};
} // namespace

const ValueRewrites kVentilatorRewrite{kVentilator};
const ValueRewrites kHalfWidthSignRewrites{kSigns};
const ValueRewrites kShortTextRewrites{kShortTexts};

std::string CleanFixedValue(std::string_view value, ValueRewrites rows)
{
    std::string v = StripCrLf(value);
    for (const ValueRewrite& r : rows) {
        if (r.whole) {
            if (v == r.from) v = r.to;
        } else {
            v = qz::ReplaceAll(v, r.from, r.to);
        }
    }
    return v;
}

SendResultCode FitCodeAndValue(WriterFrame& f, const std::string& code, const std::string& value, size_t width,
                               Align align, std::string& codeField, std::string& valueField)
{
    if (auto c = f.Fit(codeField, "項目コード", code, 17, Align::Left)) return c;
    return f.FitValue(valueField, "項目 " + code + " 値", value, width, align);
}

SendResultCode AddMarkedItems(WriterFrame& f, const PipelineOptions& opt, const std::vector<ResultItem>& items,
                              ValueRewrites rows, Align align, FiveItemRecords& records, const ValueAdjust& adjust,
                              const PairSlot& pairSlot, const SlotEnd& slotEnd, const MarkOf& markOf,
                              ValueBlanks blanks)
{
    for (ResultItem item : items) {
        item.value = CleanFixedValue(blanks == ValueBlanks::Kept ? item.value : qz::Trim(item.value), rows);
        PipelineItem p = RunItem(f.ctx(), opt, item);
        if (p.leftOut) continue;
        const std::string value = adjust ? adjust(item, p.value) : p.value;
        std::string code17, value8;
        if (auto c = FitCodeAndValue(f, p.code, value, 8, align, code17, value8)) return c;
        std::string second;
        if (pairSlot) {
            if (auto c = pairSlot(p, second)) return c;
        }
        records.Add(code17 + value8 + (slotEnd ? slotEnd(p, value8) : std::string(7, ' ')),
                    markOf ? markOf(MarkOrStored(p, item)) : HighLowMark(MarkOrStored(p, item)), second);
    }
    return code::Ok;
}

std::string NormalisedSex(std::string_view sex)
{
    auto v = ToNumber(sex);
    if (!v) return std::string(sex);
    if (*v == 1) return "1";
    if (*v == 2) return "2";
    return "1";
}

} // namespace qz::send
