#include "main/healthcheck/Items9060.h"

#include "base/foundation/Dates.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Text.h"
#include "main/healthcheck/Measures.h"

namespace qz::healthcheck {

namespace {
constexpr BindKind T = BindKind::Text, O = BindKind::Option, L = BindKind::List;
} // namespace

const std::array<ItemDef, 63> k9060Items = {{
    {"9060000", "採血時間(食後)", "時間"},
    {"9060010", "身長", "cm"},
    {"9060020", "体重", "kg"},
    {"9060030", "BMI", "kg/m2"},
    {"9060040", "腹囲", "cm"},
    {"9060050", "既往歴", ""},
    {"9060060", "既往歴内容", ""},
    {"9060070", "自覚症状", ""},
    {"9060080", "自覚症状内容", ""},
    {"9060090", "他覚症状", ""},
    {"9060100", "他覚症状内容", ""},
    {"9060110", "視力・裸眼(右)", ""},
    {"9060120", "視力・矯正(右)", ""},
    {"9060130", "視力・裸眼(左)", ""},
    {"9060140", "視力・矯正(左)", ""},
    {"9060150", "尿蛋白", ""},
    {"9060160", "尿糖", ""},
    {"9060170", "尿ウロビリ", ""},
    {"9060180", "尿潜血", ""},
    {"9060190", "収縮期血圧", "mmHG"},
    {"9060200", "拡張期血圧", "mmHG"},
    {"9060210", "収縮期血圧２", "mmHG"},
    {"9060220", "拡張期血圧２", "mmHG"},
    {"9060230", "白血球数", "/mm3"},
    {"9060240", "赤血球数", "万/mm3"},
    {"9060250", "ヘモグロビン", "g/dL"},
    {"9060260", "ヘマトクリット", "%"},
    {"9060270", "血小板", "万/mm3"},
    {"9060280", "総蛋白", "g/dL"},
    {"9060290", "AST(GOT)", "IU/L"},
    {"9060300", "ALT(GPT)", "IU/L"},
    {"9060310", "γ-GT", "IU/L"},
    {"9060320", "ALP", "IU/L"},
    {"9060330", "総ビリルビン", "mg/dL"},
    {"9060340", "ZTT", "単位"},
    {"9060350", "中性脂肪", "mg/dL"},
    {"9060360", "HDLｺﾚｽﾃﾛｰﾙ", "mg/dL"},
    {"9060370", "LDLｺﾚｽﾃﾛｰﾙ", "mg/dL"},
    {"9060380", "空腹時血糖", "mg/dL"},
    {"9060390", "HbA1c", "%"},
    {"9060400", "クレアチニン", "mg/dL"},
    {"9060410", "尿酸(UA)", "mg/dL"},
    {"9060420", "尿素窒素(UN)", "mg/dL"},
    {"9060430", "MRSA", ""},
    {"9060440", "HBs抗原", ""},
    {"9060450", "HBs抗体", ""},
    {"9060460", "HCV抗体", ""},
    {"9060470", "胸部X線所見", ""},
    {"9060480", "胸部X線所見(その他)", ""},
    {"9060490", "心電図所見", ""},
    {"9060500", "心電図所見(その他)", ""},
    {"9060510", "医師の診断", ""},
    {"9060520", "医師の診断(意見)", ""},
    {"9060530", "医師の診断(意見２)", ""},
    {"9060540", "健診実施医師名", ""},
    {"9060550", "服薬1(血圧)", ""},
    {"9060560", "服薬2(血糖)", ""},
    {"9060570", "服薬3(脂質)", ""},
    {"9060580", "喫煙", ""},
    {"9060590", "メタボ判定", ""},
    {"9060600", "保健指導レベル", ""},
    {"9060610", "LDH", "IU/L"},
    {"9060620", "CHE", "IU/L"},
}};

// The option groups are QButtonGroups of that name; the diagnosis boxes (ChkShindan1..13) are no
// binding: they store the captions of the ticked boxes.
const std::array<ItemBinding, 62> k9060Bindings = {{
    {"9060000", "OpSaiketu", O},
    {"9060010", "TxtCm", T},
    {"9060020", "TxtKg", T},
    {"9060030", "TxtBmi", T},
    {"9060040", "TxtFukui", T},
    {"9060050", "OpKiou", O},
    {"9060060", "TxtKiou", T},
    {"9060070", "OpJikaku", O},
    {"9060080", "TxtJikaku", T},
    {"9060090", "OpTakaku", O},
    {"9060100", "TxtTakaku", T},
    {"9060110", "TxtRaganR", T},
    {"9060120", "TxtKyoseiR", T},
    {"9060130", "TxtRaganL", T},
    {"9060140", "TxtKyoseiL", T},
    {"9060150", "comboNTanpaku", L},
    {"9060160", "comboNTou", L},
    {"9060170", "comboNUro", L},
    {"9060180", "comboNSenketu", L},
    {"9060190", "TxtKetuU_1", T},
    {"9060200", "TxtKetuS_1", T},
    {"9060210", "TxtKetuU_2", T},
    {"9060220", "TxtKetuS_2", T},
    {"9060230", "TxtWBC", T},
    {"9060240", "TxtRBC", T},
    {"9060250", "TxtHGB", T},
    {"9060260", "TxtHCT", T},
    {"9060270", "TxtPLT", T},
    {"9060280", "TxtTP", T},
    {"9060290", "TxtGOT", T},
    {"9060300", "TxtGPT", T},
    {"9060310", "TxtGT", T},
    {"9060320", "TxtALP", T},
    {"9060330", "TxtBIL", T},
    {"9060340", "TxtZTT", T},
    {"9060350", "TxtTG", T},
    {"9060360", "TxtHDL", T},
    {"9060370", "TxtLDL", T},
    {"9060380", "TxtGLU", T},
    {"9060390", "TxtA1c", T},
    {"9060400", "TxtCRE", T},
    {"9060410", "TxtUA", T},
    {"9060420", "TxtUN", T},
    {"9060430", "TxtMRSA", T},
    {"9060440", "TxtKogen", T},
    {"9060450", "TxtKotai", T},
    {"9060460", "TxtHCV", T},
    {"9060470", "OpChest", O},
    {"9060480", "TxtChest", T},
    {"9060490", "OpECG", O},
    {"9060500", "TxtECG", T},
    {"9060520", "OpShindan1", O},
    {"9060530", "OpShindan2", O},
    {"9060540", "comboIshi", L},
    {"9060550", "OpMOnshin1", O},
    {"9060560", "OpMOnshin2", O},
    {"9060570", "OpMOnshin3", O},
    {"9060580", "OpMOnshin4", O},
    {"9060590", "TxtMetabo", T},
    {"9060600", "TxtSidou", T},
    {"9060610", "TxtLDH", T},
    {"9060620", "TxtCHE", T},
}};

namespace {
constexpr WalkStep kWalk[] = {
    {"TxtKanjyaid", "BtnSrch"},
    {"TxtBirth", "TxtKensaYmd"}, {"TxtKensaYmd", "TxtYubin"}, {"TxtYubin", "TxtAdd"}, {"TxtAdd", "TxtHoken"},
    {"TxtHoken", "TxtKigou"}, {"TxtKigou", "TxtBango"}, {"TxtBango", "TxtHihoken"},
    {"TxtCm", "TxtKg"}, {"TxtKg", "TxtBmi"}, {"TxtBmi", "TxtFukui"}, {"TxtFukui", "TxtKiou"},
    {"TxtKiou", "TxtJikaku"}, {"TxtJikaku", "TxtTakaku"}, {"TxtTakaku", "TxtRaganR"},
    // Right naked eye, left naked eye, right corrected, left corrected.
    {"TxtRaganR", "TxtRaganL"}, {"TxtRaganL", "TxtKyoseiR"}, {"TxtKyoseiR", "TxtKyoseiL"},
    {"TxtKyoseiL", "comboNTanpaku"},
    {"TxtKetuU_1", "TxtKetuS_1"}, {"TxtKetuS_1", "TxtKetuU_2"}, {"TxtKetuU_2", "TxtKetuS_2"},
    {"TxtKetuS_2", "TxtWBC", 1},
    {"TxtWBC", "TxtRBC"}, {"TxtRBC", "TxtHGB"}, {"TxtHGB", "TxtHCT"}, {"TxtHCT", "TxtPLT"}, {"TxtPLT", "TxtTP"},
    {"TxtTP", "TxtGOT"}, {"TxtGOT", "TxtGPT"}, {"TxtGPT", "TxtGT"}, {"TxtGT", "TxtALP"}, {"TxtALP", "TxtBIL"},
    {"TxtBIL", "TxtZTT"}, {"TxtZTT", "TxtLDH"}, {"TxtLDH", "TxtCHE"}, {"TxtCHE", "TxtTG"}, {"TxtTG", "TxtHDL"},
    {"TxtHDL", "TxtLDL"}, {"TxtLDL", "TxtGLU"}, {"TxtGLU", "TxtA1c"}, {"TxtA1c", "TxtUN"}, {"TxtUN", "TxtCRE"},
    {"TxtCRE", "TxtUA"}, {"TxtUA", "TxtMRSA"}, {"TxtMRSA", "TxtKogen"}, {"TxtKogen", "TxtKotai"},
    {"TxtKotai", "TxtHCV"},
    {"TxtHCV", "", 2},
};
} // namespace

const WalkTable k9060Walk{kWalk};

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

int PatientChoice(std::string_view value, bool asNumber)
{
    if (!asNumber) return value == "1" ? 1 : value == "2" ? 2 : 0;
    const auto n = NumberOf(value);
    return n && (*n == 1.0 || *n == 2.0) ? static_cast<int>(*n) : 0;
}

std::string_view Status9060(std::string_view doctor, const std::array<bool, 4>& answered)
{
    bool complete = !doctor.empty();
    for (bool a : answered) complete = complete && a;
    return complete ? "20" : "10";
}

} // namespace qz::healthcheck
