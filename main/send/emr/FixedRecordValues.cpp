#include "main/send/emr/FixedRecordValues.h"

#include "main/foundation/TextCodec.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"

namespace qz::send {

std::string CleanFixedValue(std::string_view value, bool halfWidthSigns)
{
    std::string v = StripCrLf(value);
    if (v == "Ventilator") v = "Venti";
    if (halfWidthSigns) v = ReplaceAll(ReplaceAll(v, "＜", "<"), "＞", ">");
    return v;
}

void WarnWide(const SendEnvironment& env, const char* writer, const std::string& code, const std::string& value,
              size_t width)
{
    if (qz::Cp932Width(value) > width)
        LogLine(env, "値が" + std::to_string(width) + "バイトを超えます " + code + " " + value + " -- " + writer + " ");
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
