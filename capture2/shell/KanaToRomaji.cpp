#include "capture2/shell/KanaToRomaji.h"

#include "base/foundation/Text.h"

#include <array>
#include <cstddef>
#include <vector>

namespace qz::capture2 {

namespace {

// The kana tables and, index-aligned, their romaji as the comma-separated lists they are kept in.
constexpr std::array<std::string_view, 57> kPlain = {
    "ｱ", "ｲ", "ｳ", "ｴ", "ｵ", "ｶ", "ｷ", "ｸ", "ｹ", "ｺ", "ｻ", "ｼ", "ｽ", "ｾ", "ｿ", "ﾀ", "ﾁ", "ﾂ", "ﾃ",
    "ﾄ", "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ", "ﾊ", "ﾋ", "ﾌ", "ﾍ", "ﾎ", "ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ", "ﾔ", "ﾕ", "ﾖ",
    "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ", "ﾜ", "ｦ", "ﾝ", "ｧ", "ｨ", "ｩ", "ｪ", "ｫ", "ｬ", "ｭ", "ｮ", "ｯ", "ｰ", "-"};
constexpr std::string_view kPlainRomaji =
    "a,i,u,e,o,ka,ki,ku,ke,ko,sa,si,su,se,so,ta,ti,tu,te,to,na,ni,nu,ne,no,ha,hi,fu,he,ho,ma,mi,mu,me,mo,"
    "ya,yu,yo,ra,ri,ru,re,ro,wa,wo,n,a,i,u,e,o,ya,yu,yo,tu,-,-";
constexpr std::array<std::string_view, 25> kVoiced = {
    "ｶﾞ", "ｷﾞ", "ｸﾞ", "ｹﾞ", "ｺﾞ", "ｻﾞ", "ｼﾞ", "ｽﾞ", "ｾﾞ", "ｿﾞ", "ﾀﾞ", "ﾁﾞ", "ﾂﾞ",
    "ﾃﾞ", "ﾄﾞ", "ﾊﾞ", "ﾋﾞ", "ﾌﾞ", "ﾍﾞ", "ﾎﾞ", "ﾊﾟ", "ﾋﾟ", "ﾌﾟ", "ﾍﾟ", "ﾎﾟ"};
constexpr std::string_view kVoicedRomaji =
    "ga,gi,gu,ge,go,za,ji,zu,ze,zo,da,ji,zu,de,do,ba,bi,bu,be,bo,pa,pi,pu,pe,po";

// The romaji of `text` in one table; nullptr when the table lacks it.
template <std::size_t N>
const std::string* Find(const std::array<std::string_view, N>& kana, const std::vector<std::string>& romaji,
                        std::string_view text)
{
    for (std::size_t i = 0; i < N; ++i)
        if (kana[i] == text) return &romaji[i];
    return nullptr;
}

} // namespace

std::string KanaToRomaji(std::string_view kana)
{
    static const std::vector<std::string> plain = Split(kPlainRomaji, ',');
    static const std::vector<std::string> voiced = Split(kVoicedRomaji, ',');
    const std::vector<std::string_view> chars = Chars(kana);
    std::string out;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i + 1 < chars.size()) {
            const std::string pair = std::string(chars[i]) + std::string(chars[i + 1]);
            if (const std::string* r = Find(kVoiced, voiced, pair)) {
                out += *r;
                ++i;
                continue;
            }
        }
        const std::string* r = Find(kPlain, plain, chars[i]);
        out += r ? std::string_view(*r) : chars[i];
    }
    return out;
}

} // namespace qz::capture2
