#include "main/healthcheck/Items9050.h"

#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

namespace qz::healthcheck {

namespace {
constexpr std::string_view kBody = "【身長・体重】", kVision = "【視力】", kHearing = "【聴力】",
                           kPressure = "【血圧】", kGrade = "";
} // namespace

const std::array<Item9050, 25> kItems9050 = {{
    {"身     長", "身長", "9Z5300000990920", "cm", 5, "##0.0", kBody},
    {"体     重", "体重", "9Z5310000990920", "kg", 5, "##0.0", kBody},
    {"B   M   I", "BMI", "9Z5330000990920", "", 5, "##0.0", kBody},
    {"標準体重", "標準体重", "9Z5320000990920", "kg", 5, "##0.0", kBody},
    {"上限体重", "上限体重", "9Z5400000990920", "kg", 5, "##0.0", kBody},
    {"胸     囲", "胸囲", "9Z9900000000006", "cm", 5, "##0.0", kBody},
    {"腹     囲", "腹囲", "9Z9900000000007", "cm", 5, "##0.0", kBody},
    {"視力・裸眼・右", "視力・裸眼・右", "9Z5340000990920", "", 5, "#0.00", kVision},
    {"視力・矯正・右", "視力・矯正・右", "9Z9900000000004", "", 5, "#0.00", kVision},
    {"視力・裸眼・左", "視力・裸眼・左", "9Z5350000990920", "", 5, "#0.00", kVision},
    {"視力・矯正・左", "視力・矯正・左", "9Z9900000000005", "", 5, "#0.00", kVision},
    {"聴力・1000Hz・右", "聴力・1000Hz・右", "9Z5360000990920", "", 1, "0", kHearing},
    {"聴力・4000Hz・右", "聴力・4000Hz・右", "9Z9900000000002", "", 1, "0", kHearing},
    {"聴力・1000Hz・左", "聴力・1000Hz・左", "9Z5370000990920", "", 1, "0", kHearing},
    {"聴力・4000Hz・左", "聴力・4000Hz・左", "9Z9900000000003", "", 1, "0", kHearing},
    {"収　縮　期　血　圧", "収縮期血圧", "9Z5380000990920", "mmHG", 5, "##0.0", kPressure},
    {"拡　張　期　血　圧", "拡張期血圧", "9Z5390000990920", "mmHG", 5, "##0.0", kPressure},
    {"", "診察(評価)", "9050010", "", 0, "", kGrade},
    {"", "血圧(評価)", "9050020", "", 0, "", kGrade},
    {"", "脂質(評価)", "9050030", "", 0, "", kGrade},
    {"", "肝機能等(評価)", "9050040", "", 0, "", kGrade},
    {"", "血糖(評価)", "9050050", "", 0, "", kGrade},
    {"", "尿酸(評価)", "9050060", "", 0, "", kGrade},
    {"", "尿一般・腎(評価)", "9050070", "", 0, "", kGrade},
    {"", "血液一般(評価)", "9050080", "", 0, "", kGrade},
}};

int Box9050Index(std::string_view code)
{
    for (int i = 0; i < kTyped9050; ++i)
        if (kItems9050[i].code == code) return i;
    return -1;
}

const std::array<ItemBinding, kTyped9050> k9050Bindings = {{
    {"9Z5300000990920", "TxtSname0", BindKind::Text},
    {"9Z5310000990920", "TxtSname1", BindKind::Text},
    {"9Z5330000990920", "TxtSname2", BindKind::Text},
    {"9Z5320000990920", "TxtSname3", BindKind::Text},
    {"9Z5400000990920", "TxtSname4", BindKind::Text},
    {"9Z9900000000006", "TxtSname5", BindKind::Text},
    {"9Z9900000000007", "TxtSname6", BindKind::Text},
    {"9Z5340000990920", "TxtSname7", BindKind::Text},
    {"9Z9900000000004", "TxtSname8", BindKind::Text},
    {"9Z5350000990920", "TxtSname9", BindKind::Text},
    {"9Z9900000000005", "TxtSname10", BindKind::Text},
    {"9Z5360000990920", "TxtSname11", BindKind::Text},
    {"9Z9900000000002", "TxtSname12", BindKind::Text},
    {"9Z5370000990920", "TxtSname13", BindKind::Text},
    {"9Z9900000000003", "TxtSname14", BindKind::Text},
    {"9Z5380000990920", "TxtSname15", BindKind::Text},
    {"9Z5390000990920", "TxtSname16", BindKind::Text},
}};

namespace {
constexpr WalkStep kWalk[] = {
    {"TxtSname0", "TxtSname1"}, {"TxtSname1", "TxtSname2"}, {"TxtSname2", "TxtSname3"},
    {"TxtSname3", "TxtSname4"}, {"TxtSname4", "TxtSname5"}, {"TxtSname5", "TxtSname6"},
    {"TxtSname6", "TxtSname7"}, {"TxtSname7", "TxtSname8"}, {"TxtSname8", "TxtSname9"},
    {"TxtSname9", "TxtSname10"}, {"TxtSname10", "TxtSname11"}, {"TxtSname11", "TxtSname12"},
    {"TxtSname12", "TxtSname13"}, {"TxtSname13", "TxtSname14"}, {"TxtSname14", "TxtSname15"},
    {"TxtSname15", "TxtSname16"}, {"TxtSname16", "BtnUpdate"},
};
} // namespace

const WalkTable k9050Walk{kWalk};

BoxCheck CheckBox9050(int index, std::string_view text)
{
    if (index < 0 || index >= kTyped9050 || text.empty()) return {{}, std::string(text)};
    const Item9050& item = kItems9050[index];
    if (!IsNumeric(text)) return {std::string(item.caption) + "は数字で入力して下さい。", std::string(text)};
    if (item.format == "0") {
        const std::string_view t = TrimView(text);
        // The hearing boxes take the answer codes 1 and 2 only ("1.0" is still 1).
        const double v = Val(t);
        if (v != 1.0 && v != 2.0) return {std::string(item.caption) + "は１、２のみ指定可能です。", std::string(text)};
    }
    return {{}, FormatNumber(text, item.format)};
}

std::string InstitutionLine9050(const Settings& s)
{
    return "( " + s.Get("Kenshin2", "KikanCD") + " ) " + s.Get("Kenshin2", "SeikyuKikanName") + "( " +
           s.Get("Kenshin2", "SeikyuName") + " )  ";
}

std::string KindLine9050(const Settings& s)
{
    const std::string kenshin = s.Get("Kenshin2", "KenshinKbn"), kensa = s.Get("Kenshin2", "KensaKbn");
    std::string kind = kenshin == "1"   ? "一般健診"
                       : kenshin == "2" ? "一般健診及び付加健診"
                       : kenshin == "3" ? "20・30歳代子宮がん検診"
                                        : "";
    std::string exam = kensa == "1" ? "一次検査" : kensa == "2" ? "単独検査" : "";
    return "( " + kind + " : " + exam + " : " + s.Get("Kenshin2", "SibuCD") + " )";
}

} // namespace qz::healthcheck
