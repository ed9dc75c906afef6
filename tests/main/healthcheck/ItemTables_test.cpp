// The item tables of forms 9060 and 9050 and the small rules around them: choice lists from
// QZ_SEQ.DAT, the diagnosis boxes' stored text, the insurance-card caption, the record status and
// the 9050 box checks with their number masks.
#include "base/foundation/Settings.h"
#include "base/foundation/SettingsTables.h"
#include "main/healthcheck/Items9050.h"
#include "main/healthcheck/Items9060.h"

#include <gtest/gtest.h>

#include <set>

using namespace qz::healthcheck;

TEST(ItemTables, The9060ItemsAreTheSixtyThreeCodesInStoreOrderEachOnItsOwnControl)
{
    std::set<std::string_view> controls;
    for (std::size_t i = 0; i < k9060Items.size(); ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "9060%03zu", i * 10);
        EXPECT_EQ(k9060Items[i].code, code);
    }
    // Every item but the diagnosis boxes has one control of its own, bound in store order.
    std::size_t b = 0;
    for (const ItemDef& def : k9060Items) {
        if (def.code == kDiagnosisCode) continue;
        ASSERT_LT(b, k9060Bindings.size());
        EXPECT_EQ(k9060Bindings[b].code, def.code);
        EXPECT_TRUE(controls.insert(k9060Bindings[b].control).second) << k9060Bindings[b].control;
        ++b;
    }
    EXPECT_EQ(b, k9060Bindings.size());
    EXPECT_EQ(k9060Items[61].name, "LDH");
    EXPECT_EQ(k9060Items[36].name, "HDLｺﾚｽﾃﾛｰﾙ");
    EXPECT_EQ(k9060Items[19].unit, "mmHG");
    EXPECT_EQ(k9060Bindings[0].kind, BindKind::Option);
    EXPECT_EQ(k9060Bindings[15].control, "comboNTanpaku");
    EXPECT_EQ(k9060Bindings[15].kind, BindKind::List);
    // The 9050 boxes are bound to the codes of their items.
    for (int i = 0; i < kTyped9050; ++i) {
        EXPECT_EQ(k9050Bindings[i].code, kItems9050[i].code);
        EXPECT_EQ(k9050Bindings[i].control, "TxtSname" + std::to_string(i));
    }
}

TEST(ItemTables, TheDiagnosisBoxesAreStoredAsTheirCaptionsEachFollowedByAHyphen)
{
    EXPECT_EQ(JoinChecked({"異常なし", "要精密検査"}), "異常なし-要精密検査-");
    EXPECT_EQ(JoinChecked({}), "");
    EXPECT_EQ(SplitChecked("異常なし-要精密検査-"), (std::vector<std::string>{"異常なし", "要精密検査"}));
    EXPECT_EQ(SplitChecked("--a--"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(SplitChecked("").empty());
    EXPECT_EQ(UrineEntries(false), (std::vector<std::string>{"", "-", "+/-", "+", "++", "+++"}));
    EXPECT_EQ(UrineEntries(true).back(), "N");
}

TEST(ItemTables, SeqRowsGiveEachKindItsControlsInFileOrderAndNoMore)
{
    qz::SettingsTable seq;
    int row = 0;
    auto add = [&](const std::string& kind, const std::string& text) {
        ++row;
        seq.SetCell(row, 1, kind);
        seq.SetCell(row, 2, text);
    };
    add("1", "本社");
    for (int n = 1; n <= 7; ++n) add("4", "胸" + std::to_string(n));   // seven rows, six buttons
    add("3", "山田医師");
    add("9", "link column");
    add("2", "異常なし");
    add("1", "支店");
    add("7", "所見なし");
    seq.SetCount(row);
    const SeqChoices c = SeqChoicesOf(seq);
    EXPECT_EQ(c.offices, (std::vector<std::string>{"", "本社", "支店"}));
    EXPECT_EQ(c.doctors, (std::vector<std::string>{"", "山田医師"}));
    ASSERT_EQ(c.chest.size(), 6u);
    EXPECT_EQ(c.chest.back(), "胸6");
    EXPECT_EQ(c.diagnosis, (std::vector<std::string>{"異常なし"}));
    EXPECT_EQ(c.ecg, (std::vector<std::string>{"所見なし"}));
    EXPECT_TRUE(c.opinion1.empty());

    const SeqChoices none = SeqChoicesOf(qz::SettingsTable{});
    EXPECT_EQ(none.offices, (std::vector<std::string>{""}));
    EXPECT_EQ(none.doctors, (std::vector<std::string>{""}));
}

TEST(ItemTables, TheCardCheckNeedsEightCharactersAndTheStatusNeedsDoctorAndFourAnswers)
{
    const CardCheck checked = CardCheckOf("20240105");
    EXPECT_TRUE(checked.checked);
    EXPECT_EQ(checked.caption, "保険証チェック済( 2024/01/05 )");
    for (const char* other : {"2024/01/05", "2024010", ""}) {
        const CardCheck c = CardCheckOf(other);
        EXPECT_FALSE(c.checked) << other;
        EXPECT_EQ(c.caption, "保険証未チェック");
    }
    EXPECT_EQ(Status9060("山田医師", {true, true, true, true}), "20");
    EXPECT_EQ(Status9060("", {true, true, true, true}), "10");
    EXPECT_EQ(Status9060("山田医師", {true, true, false, true}), "10");
    // The load takes the codes as stored, the search reads them as numbers.
    EXPECT_EQ(PatientChoice("2", false), 2);
    EXPECT_EQ(PatientChoice("02", false), 0);
    EXPECT_EQ(PatientChoice("02", true), 2);
    EXPECT_EQ(PatientChoice("3", true), 0);
    EXPECT_EQ(PatientChoice("", true), 0);
}

TEST(ItemTables, The9050BoxesAreCheckedAndRewrittenWithTheirMasks)
{
    ASSERT_EQ(kItems9050.size(), 25u);
    EXPECT_EQ(kItems9050[2].caption, "B   M   I");
    EXPECT_EQ(kItems9050[15].caption, "収　縮　期　血　圧");
    EXPECT_EQ(kItems9050[24].code, "9050080");
    EXPECT_EQ(Box9050Index("9Z5390000990920"), 16);
    EXPECT_EQ(Box9050Index("9050010"), -1);   // the grades have no box

    struct Case {
        int box;
        const char* text;
        const char* message;
        const char* shown;
    } cases[] = {
        {0, "", "", ""},
        {15, "120", "", "120.0"},
        {2, "20", "", "20.0"},
        {7, "1.2", "", "1.20"},
        {0, " 170 ", "", "170.0"},
        {11, "2", "", "2"},
        {11, "3", "聴力・1000Hz・右は１、２のみ指定可能です。", "3"},
        {14, "0", "聴力・4000Hz・左は１、２のみ指定可能です。", "0"},
        {1, "6O", "体     重は数字で入力して下さい。", "6O"},
        {16, "８０", "拡　張　期　血　圧は数字で入力して下さい。", "８０"},
    };
    for (const Case& c : cases) {
        const BoxCheck r = CheckBox9050(c.box, c.text);
        EXPECT_EQ(r.message, c.message) << c.box << " " << c.text;
        EXPECT_EQ(r.text, c.shown) << c.box << " " << c.text;
    }
}

TEST(ItemTables, The9050HeadingLinesComeFromTheKenshin2Settings)
{
    qz::Settings s;
    s.Set("Kenshin2", "KikanCD", "1312345678");
    s.Set("Kenshin2", "SeikyuKikanName", "健診センター");
    s.Set("Kenshin2", "SeikyuName", "協会");
    s.Set("Kenshin2", "KenshinKbn", "2");
    s.Set("Kenshin2", "KensaKbn", "1");
    s.Set("Kenshin2", "SibuCD", "13");
    EXPECT_EQ(InstitutionLine9050(s), "( 1312345678 ) 健診センター( 協会 )  ");
    EXPECT_EQ(KindLine9050(s), "( 一般健診及び付加健診 : 一次検査 : 13 )");
    s.Set("Kenshin2", "KenshinKbn", "7");
    s.Set("Kenshin2", "KensaKbn", "");
    EXPECT_EQ(KindLine9050(s), "(  :  : 13 )");
}
