#include "main/detail/DetailRules.h"

#include "main/foundation/CodeNames.h"
#include "base/foundation/Dates.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qz::detail {
namespace {

bool AllDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::optional<double> Number(std::string_view text)
{
    if (!qz::IsNumeric(text)) return std::nullopt;
    return qz::Val(text);
}

std::string LeftPadDigits(std::string_view s, std::size_t width)
{
    if (!AllDigits(s) || s.size() >= width) return std::string(s);
    return std::string(width - s.size(), '0') + std::string(s);
}

} // namespace

std::string Row::get(std::string_view column) const
{
    auto it = cols_.find(column);
    return it == cols_.end() ? std::string() : it->second;
}

std::string TrimText(std::string_view s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

bool ReadsAsFalse(std::string_view value)
{
    std::string t = TrimText(value);
    std::string lower = t;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "false") return true;
    auto n = Number(t);
    return n && *n == 0.0;
}

std::optional<bool> ReadsAsBoolean(std::string_view value)
{
    std::string lower = TrimText(value);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "true") return true;
    if (lower == "false") return false;
    if (auto n = Number(lower)) return *n != 0.0;
    return std::nullopt;
}

std::string DateSlashed(std::string_view ymd)
{
    std::string out;
    qz::DateEdit(ymd, out, "1");
    return out;
}

std::string TimeColoned(std::string_view hms)
{
    std::string out;
    qz::TimeEdit(hms, out, "1");
    return out;
}

std::string StatusName(std::string_view status)
{
    std::string out;
    qz::StatusEdit(status, out, "1");
    return out;
}

std::string PositionKey(std::string_view ymd, std::string_view hm)
{
    return LeftPadDigits(ymd, 8) + LeftPadDigits(hm, 6);
}

int SexOption(std::string_view sex)
{
    auto n = Number(sex);
    if (!n) return 0;
    if (*n == 1.0) return 1;
    if (*n == 2.0) return 2;
    return 0;
}

HeaderView BuildHeaderView(const Row& head, const std::vector<Examiner>& examiners)
{
    HeaderView v;
    v.keyNo = head.get("KEYNO");
    if (!head.empty("KENSAKIKINAME")) {
        v.dispKikiCd = head.get("KENSAKIKICD");
        v.kensakiki = "(" + head.get("KENSAKIKICD") + ") " + head.get("KENSAKIKINAME");
    }
    if (!head.empty("KENSAYMD")) {
        std::string date = DateSlashed(head.get("KENSAYMD"));
        v.kensaymd = date + " " + TimeColoned(head.get("KENSAHM"));
        v.kensaYmdBox = date;
        v.kensaYmdBox.erase(std::remove(v.kensaYmdBox.begin(), v.kensaYmdBox.end(), '/'), v.kensaYmdBox.end());
        v.dispYmd = head.get("KENSAYMD");
        v.dispHm = head.get("KENSAHM");
    }
    if (!head.empty("KOMOKU03")) v.kensaymd += " (" + head.get("KOMOKU03") + ")";
    if (!head.empty("KOMOKU05")) {
        v.kensaYmdBox += head.get("KOMOKU05");
        v.kensaymd += " (" + head.get("KOMOKU05") + ")";
    }
    if (!head.empty("STATUS")) v.status = head.get("STATUS") + " ( " + StatusName(head.get("STATUS")) + " )";
    v.send = head.get("SENDMSG");
    v.kanjyaId = head.get("KANJYAID");
    v.message = head.get("ERRMSG");
    v.order = head.get("KOMOKU04");
    if (!head.empty("GAZOUFILE")) {
        std::string path = head.get("GAZOUFILE");
        // Paths stored by the import may come from either kind of system.
        size_t cut = path.find_last_of("\\/");
        v.gazou = "画像ﾌｧｲﾙ名： " + (cut == std::string::npos ? path : path.substr(cut + 1));
    }
    std::string examiner = head.get("KOMOKU06");
    v.examinerKey = examiner;
    v.countText = head.get("KOMOKU08");
    v.examinerPosition = 1;
    for (size_t i = 0; i < examiners.size(); ++i)
        if (examiners[i].key == examiner) v.examinerPosition = static_cast<int>(i) + 2;
    auto count = Number(head.get("KOMOKU08"));
    v.countPosition = -1;
    if (count) {
        // Taken as a whole number the way the list position takes it: nearest, halves to even.
        const std::optional<int> pos = qz::RoundToEven(*count);
        if (pos && *pos >= 1 && *pos <= 9) v.countPosition = *pos;
    }
    if (v.dispKikiCd == "2360")
        v.other = "ラックポジション： " + head.get("KOMOKU10") + "-" + head.get("KOMOKU11");
    if (!head.empty("KOMOKU09")) v.barcode = "ﾊﾞｰｺｰﾄﾞ:" + head.get("KOMOKU09");
    return v;
}

bool BoxHoldsDate(std::string_view box)
{
    const std::string t = TrimText(box);
    if (t.size() < 8 || !AllDigits(std::string_view(t).substr(0, 8))) return false;
    return qz::DateCheck(t.substr(0, 4), t.substr(4, 2), t.substr(6, 2)) == 0;
}

std::optional<std::string> EgfrText(std::string_view creatinine, std::string_view birthYmd,
                                    std::string_view examYmd, std::string_view sex)
{
    std::string birth(birthYmd);
    if (birth.size() != 8 || !AllDigits(birth)) return std::string();
    if (sex != "1" && sex != "2") return std::string();
    auto cr = Number(creatinine);
    if (!cr || *cr <= 0) return std::nullopt;
    std::string exam = TrimText(examYmd).substr(0, 8);
    if (exam.size() != 8 || !AllDigits(exam)) return std::nullopt;
    long age = (std::stol(exam) - std::stol(birth)) / 10000;
    if (age <= 0) return std::nullopt;
    double gfr = 194.0 * std::pow(*cr, -1.094) * std::pow(static_cast<double>(age), -0.287);
    if (sex == "2") gfr *= 0.739;
    // Half away from zero to one decimal, then the shortest text of the rounded number.
    double rounded = qz::RoundOff(gfr, 1);
    std::string text = qz::CNumber(rounded, qz::CFormat::Fixed, 1);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    return text;
}

} // namespace qz::detail
