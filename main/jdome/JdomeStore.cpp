#include "main/jdome/JdomeStore.h"

#include "base/foundation/Text.h"
#include "main/healthcheck/Guidance.h"

#include <vector>

namespace qz::jdome {
namespace {

using qz::healthcheck::HeaderCheck;
using K = qz::healthcheck::CheckKind;

// After the health-check forms' first eight header checks (ID, names, half-width kana, sex, birth
// date): consent, the consultation date and the five measurements the registry cannot go without.
constexpr HeaderCheck kOwnChecks[] = {
    {K::NotChosen, "ChkDoui", "同意取得にチェックを入れて下さい。"},
    {K::Blank, "TxtKensaYmd", "診察日を入力して下さい。"},
    {K::NotEightLong, "TxtKensaYmd", "診察日は西暦8桁で入力して下さい。"},
    {K::NoDate, "TxtKensaYmd", "診察日の入力形式を確認して下さい。"},
    {K::Blank, "TxtCm", "身長を入力して下さい。", false, 0, 0},
    {K::NotNumber, "TxtCm", "身長を数字で入力して下さい。", false, 0, 0},
    {K::NotInRange, "TxtCm", "身長を (0.0～999.9) で入力して下さい。", false, 1000, 0},
    {K::Blank, "TxtKg", "体重を入力して下さい。", false, 0, 0},
    {K::NotNumber, "TxtKg", "体重を数字で入力して下さい。", false, 0, 0},
    {K::NotInRange, "TxtKg", "体重を (0.0～999.9) で入力して下さい。", false, 1000, 0},
    {K::Blank, "TxtBP1", "収縮期血圧を入力して下さい。", false, 0, 4},
    {K::NotNumber, "TxtBP1", "収縮期血圧を数字で入力して下さい。", false, 0, 4},
    {K::NotInRange, "TxtBP1", "収縮期血圧を (0～999) で入力して下さい。", false, 1000, 4},
    {K::Blank, "TxtBP2", "拡張期血圧を入力して下さい。", false, 0, 4},
    {K::NotNumber, "TxtBP2", "拡張期血圧を数字で入力して下さい。", false, 0, 4},
    {K::NotInRange, "TxtBP2", "拡張期血圧を (0～999) で入力して下さい。", false, 1000, 4},
    {K::Blank, "TxtA1c", "HbA1cを入力して下さい。", false, 0, 4},
    {K::NotNumber, "TxtA1c", "HbA1cを数字で入力して下さい。", false, 0, 4},
    {K::NotInRange, "TxtA1c", "HbA1cを (0.0～99.9) で入力して下さい。", false, 100, 4},
};
constexpr std::size_t kSharedChecks = 8;

} // namespace

std::span<const HeaderCheck> JdomeStoreChecks()
{
    static const std::vector<HeaderCheck> checks = [] {
        std::vector<HeaderCheck> v(qz::healthcheck::k9060HeaderChecks.begin(),
                                   qz::healthcheck::k9060HeaderChecks.begin() + kSharedChecks);
        v.insert(v.end(), std::begin(kOwnChecks), std::end(kOwnChecks));
        return v;
    }();
    return checks;
}

qz::healthcheck::StoreRequest JdomeStoreRequest(std::string keyNo, const JdomeHeader& header,
                                                const JdomeControls& controls, std::string kikiName)
{
    qz::healthcheck::StoreRequest r;
    r.keyNo = std::move(keyNo);
    r.patient.kanjyaId = Trim(header.kanjyaId);
    r.patient.name = Trim(header.name);
    r.patient.kana = Trim(header.kana);
    r.patient.sex = header.sex == 1 ? "1" : "2";
    r.patient.ymdText = header.kensaYmd;
    r.patient.birthYmd = Trim(header.birth);
    r.line = {header.kensaYmd, header.kanjyaId, kJdomeKikiCd, std::move(kikiName)};
    r.keepImported = false;
    const auto answers = JdomeAnswers(controls);
    for (int i = 0; i < kJdomeItemCount; ++i)
        r.items.push_back({JdomeColumns()[i].item, answers[i], {}, {}});
    return r;
}

int JdomeAge(std::string_view birthBox, std::string_view today)
{
    return qz::healthcheck::GuidanceAge(birthBox, today);
}

} // namespace qz::jdome
