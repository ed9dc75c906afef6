/*
 * Prepares values for fixed-width records in two stages: a raw value is cleaned before the item
 * pipeline converts it, and the converted value is fitted to its field afterwards. The sex code is
 * normalised separately.
 */
#include "main/send/emr/FixedRecordValues.h"

#include "main/foundation/TextCodec.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/foundation/Text.h"

namespace qz::send {

std::string CleanFixedValue(std::string_view value, bool halfWidthSigns)
{
    std::string v = StripCrLf(value);
    // Only a value that is exactly this word is shortened; longer text containing it stays.
    if (v == "Ventilator") v = "Venti";
    if (halfWidthSigns) v = qz::ReplaceAll(qz::ReplaceAll(v, "＜", "<"), "＞", ">");
    return v;
}

SendResultCode FitCodeAndValue(WriterFrame& f, const std::string& code, const std::string& value, size_t width,
                               Align align, std::string& codeField, std::string& valueField)
{
    // The code is fitted first, so when it is too wide valueField is left untouched.
    if (auto c = f.Fit(codeField, "項目コード", code, 17, Align::Left)) return c;
    return f.Fit(valueField, "項目 " + code + " 値", value, width, align);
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
