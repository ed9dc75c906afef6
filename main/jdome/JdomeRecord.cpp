#include "main/jdome/JdomeRecord.h"


namespace qz::jdome {
namespace {

using K = AnswerKind;

// Column i at index i; the check-box columns carry their box's number in the name and as member.
constexpr JdomeColumn kColumns[] = {
    {{"2380000", "同意取得", ""}, "ChkDoui", K::Consent},
    {{"2380010", "身長", "cm"}, "TxtCm", K::Text},
    {{"2380020", "体重", "kg"}, "TxtKg", K::Text},
    {{"2380030", "当院への糖尿病通院歴", ""}, "OpTuuin", K::Reset},
    {{"2380040", "糖尿病の診断年齢", ""}, "OpTounyou", K::Reset},
    {{"2380050", "糖尿病の家族歴（2親等以内）", ""}, "OpKazokureki", K::Reset},
    {{"2380060", "喫煙", ""}, "OpKituen", K::Reset},
    {{"2380070", "飲酒頻度", ""}, "OpInsyu", K::Reset},
    {{"2380080", "飲酒日の1日当たりの飲酒量", ""}, "OpInsyuRyo", K::Reset},
    {{"2380090", "食事療法の指導", ""}, "OpSyokuji", K::Reset},
    {{"2380100", "運動療法の指導", ""}, "OpUndou", K::Reset},
    {{"2380110", "歯科定期受診(年1回以上)", ""}, "OpSika", K::Reset},
    {{"2380120", "歯周病", ""}, "OpSisyu", K::Reset},
    {{"2380130", "眼科定期受診(年1回以上)", ""}, "OpGanka", K::Reset},
    {{"2380140", "糖尿病網膜症", ""}, "OpMoumaku", K::Reset},
    {{"2380150", "糖尿病網膜症「あり」", ""}, "OpMoumaku2", K::Reset},
    {{"2380160", "糖尿病腎症", ""}, "OpJIn", K::Reset},
    {{"2380170", "糖尿病腎症「あり」", ""}, "OpJIn2", K::Reset},
    {{"2380180", "糖尿病腎症「あり」ステージ５", ""}, "OpJIn3", K::Reset},
    {{"2380190", "神経障害", ""}, "OpShinkei", K::Reset},
    {{"2380200", "足の状態(足白癬)", ""}, "OpAshi", K::Reset},
    {{"2380210", "足の状態(足病変)", ""}, "OpAshi2", K::Reset},
    {{"2380220", "足の状態(足病変)「あり」", ""}, "OpAshi3", K::Reset},
    {{"2380230", "認知症の診断", ""}, "OpNinti", K::Exact},
    {{"2380240", "脳卒中の診断", ""}, "OpNou", K::Exact},
    {{"2380250", "脳卒中の診断「あり」", ""}, "OpNou2", K::Exact},
    {{"2380260", "脳卒中の診断「あり」1", ""}, "ChkShindanN", K::Check, 1},
    {{"2380270", "脳卒中の診断「あり」2", ""}, "ChkShindanN", K::Check, 2},
    {{"2380280", "脳卒中の診断「あり」3", ""}, "ChkShindanN", K::Check, 3},
    {{"2380290", "脳卒中の診断「あり」4", ""}, "ChkShindanN", K::Check, 4},
    {{"2380300", "脳卒中の診断「あり」5", ""}, "ChkShindanN", K::Check, 5},
    {{"2380310", "がん・悪性腫瘍の診断", ""}, "OpAkusei", K::Exact},
    {{"2380320", "がん・悪性腫瘍の診断「あり」", ""}, "OpAkusei2", K::Exact},
    {{"2380330", "がん・悪性腫瘍の診断「あり」1", ""}, "ChkShindanA", K::Check, 1},
    {{"2380340", "がん・悪性腫瘍の診断「あり」2", ""}, "ChkShindanA", K::Check, 2},
    {{"2380350", "がん・悪性腫瘍の診断「あり」3", ""}, "ChkShindanA", K::Check, 3},
    {{"2380360", "がん・悪性腫瘍の診断「あり」4", ""}, "ChkShindanA", K::Check, 4},
    {{"2380370", "がん・悪性腫瘍の診断「あり」5", ""}, "ChkShindanA", K::Check, 5},
    {{"2380380", "がん・悪性腫瘍の診断「あり」6", ""}, "ChkShindanA", K::Check, 6},
    {{"2380390", "がん・悪性腫瘍の診断「あり」7", ""}, "ChkShindanA", K::Check, 7},
    {{"2380400", "がん・悪性腫瘍の診断「あり」8", ""}, "ChkShindanA", K::Check, 8},
    {{"2380410", "がん・悪性腫瘍の診断「あり」9", ""}, "ChkShindanA", K::Check, 9},
    {{"2380420", "がん・悪性腫瘍の診断「あり」10", ""}, "ChkShindanA", K::Check, 10},
    {{"2380430", "冠動脈疾患の診断", ""}, "OpKandou", K::Exact},
    {{"2380440", "冠動脈疾患の診断「あり」", ""}, "OpKandou2", K::Exact},
    {{"2380450", "冠動脈疾患の診断「あり」1", ""}, "ChkShindanK", K::Check, 1},
    {{"2380460", "冠動脈疾患の診断「あり」2", ""}, "ChkShindanK", K::Check, 2},
    {{"2380470", "冠動脈疾患の診断「あり」3", ""}, "ChkShindanK", K::Check, 3},
    {{"2380480", "冠動脈疾患の診断「あり」4", ""}, "ChkShindanK", K::Check, 4},
    {{"2380490", "血行再建治療", ""}, "OpSaiken", K::Exact},
    {{"2380500", "収縮期血圧", "mmHg"}, "TxtBP1", K::Text},
    {{"2380510", "拡張期血圧", "mmHg"}, "TxtBP2", K::Text},
    {{"2380520", "血糖(空腹時)", "mg/dL"}, "TxtGLU1", K::Text},
    {{"2380530", "血糖(食後2時間)", "mg/dL"}, "TxtGLU2", K::Text},
    {{"2380540", "HbA1c", "%"}, "TxtA1c", K::Text},
    {{"2380550", "総コレステロール", "mg/dL"}, "TxtTCol", K::Text},
    {{"2380560", "中性脂肪", "mg/dL"}, "TxtTG", K::Text},
    {{"2380570", "HDLコレステロール", "mg/dL"}, "TxtHDL", K::Text},
    {{"2380580", "ALT", "IU/L"}, "TxtALT", K::Text},
    {{"2380590", "血清クレアチニン", "mg/dL"}, "TxtCRE", K::Text},
    {{"2380600", "尿アルブミン/クレアチニン", "mg/gCr"}, "TxtALB", K::Text},
    {{"2380610", "尿蛋白", ""}, "OpNyou", K::Exact},
    {{"2380620", "糖尿病治療薬1", ""}, "ChkToounyo", K::Check, 1},
    {{"2380630", "糖尿病治療薬2", ""}, "ChkToounyo", K::Check, 2},
    {{"2380640", "糖尿病治療薬3", ""}, "ChkToounyo", K::Check, 3},
    {{"2380650", "糖尿病治療薬4", ""}, "ChkToounyo", K::Check, 4},
    {{"2380660", "糖尿病治療薬5", ""}, "ChkToounyo", K::Check, 5},
    {{"2380670", "糖尿病治療薬6", ""}, "ChkToounyo", K::Check, 6},
    {{"2380680", "糖尿病治療薬7", ""}, "ChkToounyo", K::Check, 7},
    {{"2380690", "糖尿病治療薬8", ""}, "ChkToounyo", K::Check, 8},
    {{"2380700", "糖尿病治療薬9", ""}, "ChkToounyo", K::Check, 9},
    {{"2380710", "糖尿病治療薬10", ""}, "ChkToounyo", K::Check, 10},
    {{"2380720", "降圧薬1", ""}, "ChkKoatu", K::Check, 1},
    {{"2380730", "降圧薬2", ""}, "ChkKoatu", K::Check, 2},
    {{"2380740", "降圧薬3", ""}, "ChkKoatu", K::Check, 3},
    {{"2380750", "降圧薬4", ""}, "ChkKoatu", K::Check, 4},
    {{"2380760", "降圧薬5", ""}, "ChkKoatu", K::Check, 5},
    {{"2380770", "降圧薬6", ""}, "ChkKoatu", K::Check, 6},
    {{"2380780", "脂質異常症治療薬1", ""}, "ChkSisitu", K::Check, 1},
    {{"2380790", "脂質異常症治療薬2", ""}, "ChkSisitu", K::Check, 2},
    {{"2380800", "要介護度", ""}, "OpYouKaigo", K::Reset},
    {{"2380810", "他者の介助を必要とする低血糖の発生", ""}, "OpKaijyo", K::Exact},
    {{"2380820", "糖尿病連携手帳の使用", ""}, "OpTecho", K::Reset},
    {{"2380830", "外来受診が途切れた場合の理由", ""}, "OpTenki", K::Exact},
};
static_assert(std::size(kColumns) == kJdomeItemCount);

constexpr std::string_view kAri3[] = {"あり", "なし", "不明"};
constexpr std::string_view kAri4[] = {"あり", "なし", "未評価", "不明"};
constexpr std::string_view kDone3[] = {"行っている", "行っていない", "不明"};
constexpr std::string_view kChange2[] = {"初回登録又は前回登録時から変化なし", "初回登録時から変化(新規イベント)あり"};
constexpr std::string_view kOpTuuin[] = {"初診", "～1年", "1～5年", "6～10年", "11～15年", "15年以上"};
constexpr std::string_view kOpTounyou[] = {"10歳代未満", "10歳代", "20歳代", "30歳代", "40歳代", "50歳代", "60歳代", "70歳代", "80歳代以上", "不明"};
constexpr std::string_view kOpKituen[] = {"あり", "なし", "過去にあり"};
constexpr std::string_view kOpInsyu[] = {"毎日", "週に4～6日", "週に1～3日", "月に1日～3日", "数ヶ月に1度", "飲まない"};
constexpr std::string_view kOpInsyuRyo[] = {"1合（180ml）未満", "1合～3合未満", "3合～"};
constexpr std::string_view kOpMoumaku2[] = {"単純", "増殖前", "増殖"};
constexpr std::string_view kOpJIn2[] = {"1期", "2期", "3期", "4期", "5期"};
constexpr std::string_view kOpAshi3[] = {"壊疽", "潰瘍", "切断後"};
constexpr std::string_view kChkShindanN[] = {"脳梗塞", "脳出血", "くも膜下出血", "一過性脳虚血発作(TIA)", "不明"};
constexpr std::string_view kChkShindanA[] = {"胃がん", "肺がん", "大腸がん", "乳がん", "肝臓がん", "膵臓がん", "子宮体がん", "膀胱がん", "その他", "不明"};
constexpr std::string_view kChkShindanK[] = {"心筋梗塞", "狭心症", "その他", "不明"};
constexpr std::string_view kOpNyou[] = {"－", "±", "＋", "２＋", "３＋以上"};
constexpr std::string_view kChkToounyo[] = {"スルホニル尿素（SU）薬", "ビグアナイド薬", "αグルコシダーゼ阻害薬", "チアゾリジン薬", "速効性インスリン分泌促進薬（グリニド薬）", "DPP-4阻害薬", "SGLT2阻害薬", "インスリン製剤", "GLP-1受容体作業薬", "なし"};
constexpr std::string_view kChkKoatu[] = {"アンジオテンシンII受容体拮抗薬(ARB)", "ACE阻害薬", "カルシウム拮抗剤", "利尿薬", "β遮断薬", "その他の降圧薬"};
constexpr std::string_view kChkSisitu[] = {"HMG-CoA還元酵素阻害薬(スタチン系)", "その他の脂質異常症治療薬"};
constexpr std::string_view kOpYouKaigo[] = {"介護保険対象外(40歳未満)", "申請中", "自立(非該当)", "要支援１", "要支援２", "要介護１", "要介護２", "要介護３", "要介護４", "要介護５", "不明"};
constexpr std::string_view kOpTenki[] = {"転医", "死亡", "不明(中断含む)"};

constexpr AnswerGroup kGroups[] = {
    {"OpTuuin", true, kOpTuuin},
    {"OpTounyou", true, kOpTounyou},
    {"OpKazokureki", true, kAri3},
    {"OpKituen", true, kOpKituen},
    {"OpInsyu", true, kOpInsyu},
    {"OpInsyuRyo", true, kOpInsyuRyo},
    {"OpSyokuji", true, kDone3},
    {"OpUndou", true, kDone3},
    {"OpSika", true, kAri3},
    {"OpSisyu", true, kAri4},
    {"OpGanka", true, kAri3},
    {"OpMoumaku", true, kAri3},
    {"OpMoumaku2", true, kOpMoumaku2},
    {"OpJIn", true, kAri3},
    {"OpJIn2", true, kOpJIn2},
    {"OpJIn3", true, kAri3},
    {"OpShinkei", true, kAri3},
    {"OpAshi", true, kAri4},
    {"OpAshi2", true, kAri3},
    {"OpAshi3", true, kOpAshi3},
    {"OpNinti", true, kAri3},
    {"OpNou", true, kAri3},
    {"OpNou2", true, kChange2},
    {"ChkShindanN", false, kChkShindanN},
    {"OpAkusei", true, kAri3},
    {"OpAkusei2", true, kChange2},
    {"ChkShindanA", false, kChkShindanA},
    {"OpKandou", true, kAri3},
    {"OpKandou2", true, kChange2},
    {"ChkShindanK", false, kChkShindanK},
    {"OpSaiken", true, kAri3},
    {"OpNyou", true, kOpNyou},
    {"ChkToounyo", false, kChkToounyo},
    {"ChkKoatu", false, kChkKoatu},
    {"ChkSisitu", false, kChkSisitu},
    {"OpYouKaigo", true, kOpYouKaigo},
    {"OpKaijyo", true, kAri3},
    {"OpTecho", true, kAri3},
    {"OpTenki", true, kOpTenki},
};

constexpr std::string_view kTextBoxes[] = {"TxtCm", "TxtKg", "TxtBP1", "TxtBP2", "TxtGLU1", "TxtGLU2", "TxtA1c",
                                           "TxtTCol", "TxtTG", "TxtHDL", "TxtALT", "TxtCRE", "TxtALB"};

// The member a stored value names in a group of `count` members: "1" to "<count>" exactly, else 0.
int MemberOf(std::string_view value, std::size_t count)
{
    for (std::size_t m = 1; m <= count; ++m)
        if (value == std::to_string(m)) return static_cast<int>(m);
    return 0;
}

std::size_t MemberCount(std::string_view group)
{
    const AnswerGroup* g = JdomeGroup(group);
    return g ? g->captions.size() : 0;
}

} // namespace

std::span<const JdomeColumn> JdomeColumns() { return kColumns; }

const JdomeColumn* JdomeColumnOfCode(std::string_view code)
{
    for (const JdomeColumn& c : kColumns)
        if (c.item.code == code) return &c;
    return nullptr;
}

std::span<const AnswerGroup> JdomeGroups() { return kGroups; }

const AnswerGroup* JdomeGroup(std::string_view control)
{
    for (const AnswerGroup& g : kGroups)
        if (g.control == control) return &g;
    return nullptr;
}

std::span<const std::string_view> JdomeTextBoxes() { return kTextBoxes; }

std::string JdomeControls::text(std::string_view box) const
{
    auto it = texts.find(box);
    return it == texts.end() ? std::string() : it->second;
}

void JdomeControls::setText(std::string_view box, std::string value)
{
    // An empty box is an absent one, so two states compare equal whatever emptied them.
    if (value.empty())
        texts.erase(std::string(box));
    else
        texts[std::string(box)] = std::move(value);
}

int JdomeControls::choice(std::string_view group) const
{
    auto it = chosen.find(group);
    return it == chosen.end() ? 0 : it->second;
}

void JdomeControls::choose(std::string_view group, int member)
{
    if (member == 0)
        chosen.erase(std::string(group));
    else
        chosen[std::string(group)] = member;
}

bool JdomeControls::isTicked(std::string_view array, int member) const
{
    return ticked.contains(std::pair<std::string, int>(array, member));
}

void JdomeControls::tick(std::string_view array, int member, bool on)
{
    if (on)
        ticked.emplace(array, member);
    else
        ticked.erase(std::pair<std::string, int>(array, member));
}

void JdomeFormReset(JdomeControls& c)
{
    for (std::string_view box : kTextBoxes)
        c.setText(box, {});
    c.chosen.clear();
    c.ticked.clear();
}

void KomokuDisp(JdomeControls& c, std::string_view code, std::string_view value, int copyFlg)
{
    const JdomeColumn* col = JdomeColumnOfCode(code);
    if (!col) return;
    switch (col->kind) {
    case K::Consent:
        c.consent = value == "1" && copyFlg != 1;
        break;
    case K::Text:
        c.setText(col->control, std::string(value));
        break;
    case K::Reset:
        c.choose(col->control, MemberOf(value, MemberCount(col->control)));
        break;
    case K::Exact:
        if (int m = MemberOf(value, MemberCount(col->control)); m != 0) c.choose(col->control, m);
        break;
    case K::Check:
        if (value == "1") c.tick(col->control, col->member, true);
        break;
    }
}

void JdomeBodyShow(JdomeControls& c, std::span<const std::pair<std::string, std::string>> rows, int copyFlg)
{
    for (const auto& [code, value] : rows)
        if (!code.empty() && !value.empty()) KomokuDisp(c, code, value, copyFlg);
}

std::string JdomeAnswerGet(const JdomeControls& c, int column)
{
    if (column < 0 || column >= kJdomeItemCount) return {};
    const JdomeColumn& col = kColumns[column];
    switch (col.kind) {
    case K::Consent: return c.consent ? "1" : "0";
    case K::Text: return c.text(col.control);
    case K::Reset:
    case K::Exact: return std::to_string(c.choice(col.control));
    case K::Check: return c.isTicked(col.control, col.member) ? "1" : "0";
    }
    return {};
}

std::vector<std::string> JdomeAnswers(const JdomeControls& c)
{
    std::vector<std::string> out;
    out.reserve(kJdomeItemCount);
    for (int i = 0; i < kJdomeItemCount; ++i)
        out.push_back(JdomeAnswerGet(c, i));
    return out;
}

int UrineProteinMember(std::string_view value)
{
    // Each sign in its plain form, in ASCII and in full-width parentheses.
    static const std::vector<std::vector<std::string_view>> kSigns = {
        {"-"},
        {"+/-", "+-", "±"},
        {"+", "1+", "+1"},
        {"++", "2+", "+2"},
        {"+++", "3+", "+3", "++++", "4+", "+4"},
    };
    for (std::size_t m = 0; m < kSigns.size(); ++m)
        for (std::string_view s : kSigns[m]) {
            const std::string sign(s);
            if (value == sign || value == "(" + sign + ")" || value == "（" + sign + "）")
                return static_cast<int>(m) + 1;
        }
    return 0;
}

} // namespace qz::jdome
