#pragma once
// Value and sex rules of the fixed-record targets.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "main/send/core/SendEnvironment.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

// One rewrite of a value before the conversions: every `from` becomes `to`, or, when `whole`, only a
// value that is exactly `from`.
struct ValueRewrite {
    std::string_view from;
    std::string_view to;
    bool whole = false;
};
using ValueRewrites = std::span<const ValueRewrite>;

// The rows each target takes, in the order they apply.
// "Ventilator" alone is sent as "Venti".
extern const ValueRewrites kVentilatorRewrite;
// The full-width comparison signs as half-width ones, and "Ventilator" as "Venti".
extern const ValueRewrites kHalfWidthSignRewrites;
// The short texts of the 256-byte record targets: the signs and "Ventilator" as above, "オーバー(P)"
// and "オーバー" as " over", "mg/dL" removed, "試薬切れ" as "siyaku".
extern const ValueRewrites kShortTextRewrites;

// The value with CR and LF removed and `rows` applied once each, in order. The value is not cut
// here: it is converted first and fitted to its field afterwards (FitCodeAndValue).
std::string CleanFixedValue(std::string_view value, ValueRewrites rows);
// The item code (17 bytes, left-aligned) and the converted value (`width` bytes, aligned) of a
// record's item; 16 (logged with the item and the value) when the code or a number is wider than
// its field. A word wider than the value field is cut (WriterFrame::FitValue).
SendResultCode FitCodeAndValue(WriterFrame& f, const std::string& code, const std::string& value, size_t width,
                               Align align, std::string& codeField, std::string& valueField);
// The items of a record target of five marked slots, in RENBAN order: each value trimmed (unless
// `blanks` keeps them) and cleaned by `rows`, run through the pipeline (an item left out takes no slot), then `adjust`ed
// when given; its code (17 bytes) and value (8 bytes, `align`) fitted, seven blanks after them, the
// slot marked by the high/low flag or the instrument's own. 16 when a field is too wide.
// `pairSlot`, when given, makes each item's slot of the paired record (16 when it cannot).
// `slotEnd`, when given, writes the seven bytes after the value field in place of the blanks.
// `markOf`, when given, marks the slot from the H/L flag in place of HighLowMark.
using ValueAdjust = std::function<std::string(const ResultItem& item, const std::string& value)>;
using PairSlot = std::function<SendResultCode(const PipelineItem& p, std::string& slot)>;
using SlotEnd = std::function<std::string(const PipelineItem& p, const std::string& valueField)>;
using MarkOf = std::function<std::string(std::string_view flag)>;
enum class ValueBlanks { Trimmed, Kept };
SendResultCode AddMarkedItems(WriterFrame& f, const PipelineOptions& opt, const std::vector<ResultItem>& items,
                              ValueRewrites rows, Align align, FiveItemRecords& records,
                              const ValueAdjust& adjust = {}, const PairSlot& pairSlot = {},
                              const SlotEnd& slotEnd = {}, const MarkOf& markOf = {},
                              ValueBlanks blanks = ValueBlanks::Trimmed);
// A sex code read as a number: 1 and 2 stay, another number becomes "1", other text stays.
std::string NormalisedSex(std::string_view sex);

} // namespace qz::send
