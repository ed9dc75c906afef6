#include "main/healthcheck/Items9060.h"

#include "main/foundation/Dates.h"
#include "main/foundation/SettingsTables.h"
#include "main/foundation/Text.h"

namespace qz::healthcheck {

namespace {
constexpr ItemControl T = ItemControl::Text, O = ItemControl::Options, L = ItemControl::List,
                      C = ItemControl::Checks;
} // namespace

const std::array<FormItem, 63> kItems9060 = {{
    {"9060000", "採血時間(食後)", "時間", O, "OpSaiketu", 2},
    {"9060010", "身長", "cm", T, "TxtCm"},
    {"9060020", "体重", "kg", T, "TxtKg"},
    {"9060030", "BMI", "kg/m2", T, "TxtBmi"},
    {"9060040", "腹囲", "cm", T, "TxtFukui"},
    {"9060050", "既往歴", "", O, "OpKiou", 2},
    {"9060060", "既往歴内容", "", T, "TxtKiou"},
    {"9060070", "自覚症状", "", O, "OpJikaku", 2},
    {"9060080", "自覚症状内容", "", T, "TxtJikaku"},
    {"9060090", "他覚症状", "", O, "OpTakaku", 2},
    {"9060100", "他覚症状内容", "", T, "TxtTakaku"},
    {"9060110", "視力・裸眼(右)", "", T, "TxtRaganR"},
    {"9060120", "視力・矯正(右)", "", T, "TxtKyoseiR"},
    {"9060130", "視力・裸眼(左)", "", T, "TxtRaganL"},
    {"9060140", "視力・矯正(左)", "", T, "TxtKyoseiL"},
    {"9060150", "尿蛋白", "", L, "comboNTanpaku"},
    {"9060160", "尿糖", "", L, "comboNTou"},
    {"9060170", "尿ウロビリ", "", L, "comboNUro"},
    {"9060180", "尿潜血", "", L, "comboNSenketu"},
    {"9060190", "収縮期血圧", "mmHG", T, "TxtKetuU_1"},
    {"9060200", "拡張期血圧", "mmHG", T, "TxtKetuS_1"},
    {"9060210", "収縮期血圧２", "mmHG", T, "TxtKetuU_2"},
    {"9060220", "拡張期血圧２", "mmHG", T, "TxtKetuS_2"},
    {"9060230", "白血球数", "/mm3", T, "TxtWBC"},
    {"9060240", "赤血球数", "万/mm3", T, "TxtRBC"},
    {"9060250", "ヘモグロビン", "g/dL", T, "TxtHGB"},
    {"9060260", "ヘマトクリット", "%", T, "TxtHCT"},
    {"9060270", "血小板", "万/mm3", T, "TxtPLT"},
    {"9060280", "総蛋白", "g/dL", T, "TxtTP"},
    {"9060290", "AST(GOT)", "IU/L", T, "TxtGOT"},
    {"9060300", "ALT(GPT)", "IU/L", T, "TxtGPT"},
    {"9060310", "γ-GT", "IU/L", T, "TxtGT"},
    {"9060320", "ALP", "IU/L", T, "TxtALP"},
    {"9060330", "総ビリルビン", "mg/dL", T, "TxtBIL"},
    {"9060340", "ZTT", "単位", T, "TxtZTT"},
    {"9060350", "中性脂肪", "mg/dL", T, "TxtTG"},
    {"9060360", "HDLｺﾚｽﾃﾛｰﾙ", "mg/dL", T, "TxtHDL"},
    {"9060370", "LDLｺﾚｽﾃﾛｰﾙ", "mg/dL", T, "TxtLDL"},
    {"9060380", "空腹時血糖", "mg/dL", T, "TxtGLU"},
    {"9060390", "HbA1c", "%", T, "TxtA1c"},
    {"9060400", "クレアチニン", "mg/dL", T, "TxtCRE"},
    {"9060410", "尿酸(UA)", "mg/dL", T, "TxtUA"},
    {"9060420", "尿素窒素(UN)", "mg/dL", T, "TxtUN"},
    {"9060430", "MRSA", "", T, "TxtMRSA"},
    {"9060440", "HBs抗原", "", T, "TxtKogen"},
    {"9060450", "HBs抗体", "", T, "TxtKotai"},
    {"9060460", "HCV抗体", "", T, "TxtHCV"},
    {"9060470", "胸部X線所見", "", O, "OpChest", 6},
    {"9060480", "胸部X線所見(その他)", "", T, "TxtChest"},
    {"9060490", "心電図所見", "", O, "OpECG", 2},
    {"9060500", "心電図所見(その他)", "", T, "TxtECG"},
    {"9060510", "医師の診断", "", C, "ChkShindan", 13},
    {"9060520", "医師の診断(意見)", "", O, "OpShindan1", 4},
    {"9060530", "医師の診断(意見２)", "", O, "OpShindan2", 3},
    {"9060540", "健診実施医師名", "", L, "comboIshi"},
    {"9060550", "服薬1(血圧)", "", O, "OpMOnshin1", 2},
    {"9060560", "服薬2(血糖)", "", O, "OpMOnshin2", 2},
    {"9060570", "服薬3(脂質)", "", O, "OpMOnshin3", 2},
    {"9060580", "喫煙", "", O, "OpMOnshin4", 2},
    {"9060590", "メタボ判定", "", T, "TxtMetabo"},
    {"9060600", "保健指導レベル", "", T, "TxtSidou"},
    {"9060610", "LDH", "IU/L", T, "TxtLDH"},
    {"9060620", "CHE", "IU/L", T, "TxtCHE"},
}};

int Item9060Index(std::string_view code)
{
    for (std::size_t i = 0; i < kItems9060.size(); ++i)
        if (kItems9060[i].code == code) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> UrineEntries(bool urobilinogen)
{
    std::vector<std::string> e = {"", "-", "+/-", "+", "++", "+++"};
    if (urobilinogen) e.emplace_back("N");
    return e;
}

std::string JoinChecked(const std::vector<std::string>& tickedCaptions)
{
    std::string out;
    for (const auto& c : tickedCaptions) out.append(c).append("-");
    return out;
}

std::vector<std::string> SplitChecked(std::string_view stored)
{
    std::vector<std::string> parts;
    for (auto& p : Split(stored, '-'))
        if (!p.empty()) parts.push_back(std::move(p));
    return parts;
}

SeqChoices SeqChoicesOf(const SettingsTable& seq)
{
    SeqChoices c;
    c.offices.emplace_back();
    c.doctors.emplace_back();
    auto add = [](std::vector<std::string>& to, std::size_t limit, const std::string& text) {
        if (to.size() < limit) to.push_back(text);
    };
    // The loader keeps at most 200 rows; the kind is column 1, the text column 2.
    for (int row = 1; row <= seq.Count(); ++row) {
        const std::string& kind = seq.Cell(row, 1);
        const std::string& text = seq.Cell(row, 2);
        if (kind == "1") c.offices.push_back(text);
        else if (kind == "2") add(c.diagnosis, 13, text);
        else if (kind == "3") c.doctors.push_back(text);
        else if (kind == "4") add(c.chest, 6, text);
        else if (kind == "5") add(c.opinion1, 4, text);
        else if (kind == "6") add(c.opinion2, 3, text);
        else if (kind == "7") add(c.ecg, 2, text);
    }
    return c;
}

CardCheck CardCheckOf(std::string_view komoku13)
{
    if (Len(komoku13) != 8) return {false, "保険証未チェック"};
    std::string date;
    DateEdit(komoku13, date, "1");
    return {true, "保険証チェック済( " + date + " )"};
}

std::string_view Status9060(std::string_view doctor, const std::array<bool, 4>& answered)
{
    bool complete = !doctor.empty();
    for (bool a : answered) complete = complete && a;
    return complete ? "20" : "10";
}

} // namespace qz::healthcheck
