#include "main/healthcheck/HeaderChecks.h"

#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"
#include "main/healthcheck/Measures.h"

#include <array>

namespace qz::healthcheck {
namespace {

using K = CheckKind;

// 9060's order; 9050 takes its first eleven checks, 9080 all but the half-width kana.
constexpr HeaderCheck k9060[] = {
    {K::Blank, "TxtKanjyaid", "患者IDを入力して下さい。"},
    {K::Blank, "TxtShimei", "患者名を入力して下さい。"},
    {K::Blank, "TxtShimeikana", "患者名かなを入力して下さい。"},
    {K::DoubleByte, "TxtShimeikana", "氏名かなが半角ではありません。"},
    {K::NotChosen, "OpSex", "性別を選択して下さい。"},
    {K::Blank, "TxtBirth", "生年月日を入力して下さい。"},
    {K::NotEightLong, "TxtBirth", "生年月日は西暦8桁で入力して下さい。"},
    {K::NoDate, "TxtBirth", "生年月日の入力形式を確認して下さい。"},
    {K::Blank, "TxtKensaYmd", "受診日を入力して下さい。"},
    {K::NotEightLong, "TxtKensaYmd", "受診日は西暦8桁で入力して下さい。"},
    {K::NoDate, "TxtKensaYmd", "受診日の入力形式を確認して下さい。"},
    {K::Blank, "TxtYubin", "郵便番号を入力して下さい。"},
    {K::NoPostcode, "TxtYubin", "郵便番号は999-9999の形式で入力して下さい。"},
    {K::Blank, "TxtAdd", "住所を入力して下さい。"},
    {K::Blank, "TxtHoken", "保険者番号を入力して下さい。"},
    {K::NotNumber, "TxtHoken", "保険者番号は数字で入力して下さい。"},
    {K::Blank, "TxtKigou", "事業所記号を入力して下さい。"},
    {K::Blank, "TxtBango", "健保番号を入力して下さい。"},
    {K::NotNumber, "TxtBango", "健保番号は数字で入力して下さい。"},
    {K::NotChosen, "OpHoken", "被保険者・被扶養者を選択して下さい。"},
    {K::Blank, "comboJigyosyo", "事業所名を選択して下さい。"},
};

constexpr HeaderCheck k9080[] = {
    k9060[0], k9060[1], k9060[2], k9060[4], k9060[5], k9060[6], k9060[7], k9060[8], k9060[9], k9060[10],
    {K::NotEightLong, "TxtChestYMD", "撮影日は西暦8桁で入力して下さい。", true},
    {K::NoDate, "TxtChestYMD", "撮影日の入力形式を確認して下さい。", true},
};

bool Fails(const HeaderCheck& c, const std::string& t)
{
    switch (c.kind) {
    case K::Blank: return BlankText(t);
    case K::DoubleByte: return ZenkakuCheck(t) != 0;
    case K::NotChosen: return t.empty();
    case K::NotEightLong: return Len(t) != 8;
    case K::NoDate: return DateCheck(Mid(t, 1, 4), Mid(t, 5, 2), Mid(t, 7, 2)) != 0;
    case K::NotNumber: return !IsNumeric(t);
    case K::NoPostcode: return Mid(t, 4, 1) != "-" || Len(t) != 8;
    case K::NotInRange: {
        const auto v = NumberOf(t);
        return !v || *v < 0 || *v >= c.below;
    }
    }
    return false;
}

// Option groups, lists and checks that end on a list keep the focus where it is.
bool TakesFocus(const HeaderCheck& c)
{
    return c.kind != K::NotChosen && !c.field.starts_with("combo");
}

} // namespace

const std::span<const HeaderCheck> k9080HeaderChecks{k9080};
const std::span<const HeaderCheck> k9060HeaderChecks{k9060};
const std::span<const HeaderCheck> k9050HeaderChecks{k9060, 11};

bool BlankText(std::string_view text)
{
    return TrimView(text).empty();
}

std::optional<CheckFailure> RunHeaderChecks(std::span<const HeaderCheck> checks, const FieldText& text)
{
    for (const HeaderCheck& c : checks) {
        const std::string t = text(c.field);
        if (c.onlyWhenFilled && BlankText(t))
            continue;
        if (Fails(c, t))
            return CheckFailure{std::string(c.message), TakesFocus(c) ? std::string(c.field) : std::string(), c.tab};
    }
    return std::nullopt;
}

} // namespace qz::healthcheck
