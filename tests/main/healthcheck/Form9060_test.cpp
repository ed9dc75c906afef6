// The specific health-check window on a record in a real results database: what it shows, its
// judgement and BMI, the store's checks, what a store leaves in the database file (also when a lab
// value arrives while the window is open, and when the database fails) and the print request.
#include "main/controls/QmButtonXPSilver.h"
#include "tests/main/TabLayoutCheck.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/tab/ucXTab.h"
#include "base/database/Kanjya.h"
#include "base/foundation/SettingsTables.h"
#include "main/healthcheck/FormKenshin9060.h"
#include "tests/support/ComboPick.h"
#include "tests/support/EnterSweep.h"
#include "tests/main/healthcheck/FormFixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace qz::healthcheck {
namespace {

namespace fs = std::filesystem;

struct Form9060 : ::testing::Test, test::FormDb {
    std::unique_ptr<FormKenshin9060> form;

    void SetUp() override
    {
        ASSERT_TRUE(qz::WriteTableFile(data / "QZ_SEQ.DAT",
                                       {"'種別,名称", "1,本社", "1,支店", "2,異常なし", "2,要経過観察", "2,要精密検査",
                                        "3,山田医師", "4,所見なし", "7,正常", "10,検査日"}));
        settings.Set("Kenshin3", "KikanCD", "1312345678");
        settings.Set("Kenshin3", "SeikyuKikanName", "健診センター");
        std::array<std::string, 13> k{"12", "345", "06130012", "9", "123-4567", "東京都千代田区", "", "支店", "2",
                                      "高血圧", "20240105", "1", ""};
        qz::db::KanjyaSaveFull(db, "00123", "山田太郎", "ﾔﾏﾀﾞ ﾀﾛｳ", "1", "19600402", k);
        Head("00000001", "00123", "9060", "30", "送信済");
        Item("00000001", "0001", "9060010", "170");
        Item("00000001", "0002", "9060010", "171");                   // the later row wins on screen
        Item("00000001", "0003", "9060040", "90");
        Item("00000001", "0004", "9060050", "1");                     // wins over the patient's "2"
        Item("00000001", "0005", "9060090", "3");                     // no such button
        Item("00000001", "0006", "9060160", "++");
        Item("00000001", "0007", "9060510", "異常なし-要精密検査-");
        Item("00000001", "0008", "9060190", "135");
        Item("00000001", "0009", "9060540", "前任医師");              // no longer in the list
        Item("00000001", "0010", "3F0150000022901", "150");           // a lab code of no box
    }
    FormKenshin9060& Open(const std::string& key = "00000001")
    {
        form = std::make_unique<FormKenshin9060>(env, key);
        form->show();
        // Focus events (the BMI box computes on one) reach the active window only.
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        return *form;
    }
    template <typename W = QWidget>
    W* At(const char* name) { return form->findChild<W*>(QString::fromUtf8(name)); }
    std::string Text(const char* name) { return At<QLineEdit>(name)->text().toStdString(); }
    void Type(const char* name, const char* text) { At<QLineEdit>(name)->setText(QString::fromUtf8(text)); }
    void Choose(const char* button) { At<QRadioButton>(button)->setChecked(true); }
    // Everything a store needs that the fixture's record lacks: the answers and the doctor.
    void Complete()
    {
        for (const char* b : {"OpMOnshin11", "OpMOnshin22", "OpMOnshin32", "OpMOnshin42"}) Choose(b);
        At<SComboBox>("comboIshi")->setListIndex(2);
    }
};

TEST_F(Form9060, TheLoadShowsHeaderPatientAndItemsAndJudgesThem)
{
    Open();
    ASSERT_TRUE(form->loaded());
    form->show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(*form);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    EXPECT_TRUE(QFontInfo(form->font()).family().startsWith("IPA")) << QFontInfo(form->font()).family().toStdString();
    EXPECT_EQ(form->windowTitle(), "特定健診データ入力");
    EXPECT_EQ(At<QLabel>("LblCD")->text(), "( 1312345678 ) 健診センター");
    EXPECT_EQ(At<QLabel>("LblSend")->text(), "送信済");
    EXPECT_EQ(Text("TxtKensaYmd"), "20240401");
    EXPECT_EQ(Text("TxtShimei"), "山田太郎");
    EXPECT_EQ(At<QLineEdit>("TxtKanjyaid")->maxLength(), 32767);   // no limit of its own: any stored ID fits
    EXPECT_EQ(Text("TxtYubin"), "123-4567");
    EXPECT_EQ(Text("TxtHoken"), "06130012");
    EXPECT_TRUE(At<QRadioButton>("OpSex1")->isChecked());
    EXPECT_TRUE(At<QRadioButton>("OpHoken1")->isChecked());
    EXPECT_EQ(At<SComboBox>("comboJigyosyo")->Text(), "支店");
    EXPECT_TRUE(At<QCheckBox>("ChkHoken")->isChecked());
    EXPECT_EQ(At<QCheckBox>("ChkHoken")->text(), "保険証チェック済( 2024/01/05 )");
    EXPECT_TRUE(At<QRadioButton>("OpKiou1")->isChecked());
    EXPECT_EQ(Text("TxtKiou"), "高血圧");

    EXPECT_EQ(Text("TxtCm"), "171");
    EXPECT_EQ(At<QLabel>("LblCmTani")->text(), "cm");
    EXPECT_EQ(At<QButtonGroup>("OpTakaku")->checkedId(), -1);
    EXPECT_EQ(At<SComboBox>("comboNTou")->Text(), "++");
    EXPECT_EQ(At<SComboBox>("comboNUro")->ListCount(), 7);
    EXPECT_EQ(At<SComboBox>("comboIshi")->ListIndex(), -1);   // an unknown doctor chooses nothing
    EXPECT_EQ(At<QCheckBox>("ChkShindan1")->text(), "異常なし");
    EXPECT_TRUE(At<QCheckBox>("ChkShindan1")->isChecked());
    EXPECT_FALSE(At<QCheckBox>("ChkShindan2")->isChecked());
    EXPECT_TRUE(At<QCheckBox>("ChkShindan3")->isChecked());
    EXPECT_EQ(At<QCheckBox>("ChkShindan4")->text(), "Check1");
    EXPECT_EQ(At<QRadioButton>("OpChest1")->text(), "所見なし");
    EXPECT_EQ(At<QRadioButton>("OpChest2")->text(), "1");
    EXPECT_EQ(At<QRadioButton>("OpECG1")->text(), "正常");

    // Man, waist 90, systolic 135: class C with one risk.
    EXPECT_EQ(At<QLabel>("LblStep1")->text(), "ステップⅠ：C");
    EXPECT_EQ(At<QLabel>("LblStep2")->text(), "ステップⅡ： 1");
    EXPECT_EQ(Text("TxtMetabo"), "予備群該当");
    EXPECT_EQ(Text("TxtSidou"), "動機付け支援");
    auto* tabs = At<qz::ucXTab>("ucXTab11");
    EXPECT_EQ(tabs->TabCaption(1), "血液検査");
    EXPECT_EQ(tabs->ActiveTab(), 0);
}

TEST_F(Form9060, ARecordWithoutHeaderShowsTheMessageAndDoesNotOpen)
{
    test::ExpectTheHourglassOnlyWhileLoading(
        prompter, [&](const std::string& key) { return Open(key).loaded(); }, "00000099", "00000001");
    EXPECT_EQ(prompter.messages, std::vector<std::string>{"データ表示エラーが発生しました。一旦終了します。    "});
    EXPECT_EQ(prompter.titles.back(), "確認");
}

TEST_F(Form9060, TheSearchFillsThePatientFromTheTypedId)
{
    std::array<std::string, 13> k{"", "", "", "", "", "", "", "本社", "01", "", "2024/01/05", "3", ""};
    qz::db::KanjyaSaveFull(db, "00456", "鈴木一郎", "ｽｽﾞｷ ｲﾁﾛｳ", "02", "19751010", k);
    Open();
    Type("TxtKanjyaid", "00456");
    form->search();
    EXPECT_EQ(Text("TxtShimei"), "鈴木一郎");
    EXPECT_EQ(Text("TxtAdd"), "");                             // emptied, the patient has none
    EXPECT_TRUE(At<QRadioButton>("OpSex2")->isChecked());      // "02" read as a number
    EXPECT_TRUE(At<QRadioButton>("OpKiou1")->isChecked());
    EXPECT_EQ(At<QButtonGroup>("OpHoken")->checkedId(), -1);
    EXPECT_EQ(At<SComboBox>("comboJigyosyo")->Text(), "本社");
    EXPECT_FALSE(At<QCheckBox>("ChkHoken")->isChecked());      // ten characters: not a check day
    EXPECT_EQ(Text("TxtCm"), "171");                           // the items stay
    EXPECT_EQ(form->focusWidget(), At("TxtKensaYmd"));

    Type("TxtKanjyaid", "999");
    form->search();
    EXPECT_EQ(Text("TxtShimei"), "");
    EXPECT_EQ(At<SComboBox>("comboJigyosyo")->ListIndex(), 1);  // an empty office: the blank first entry
    EXPECT_EQ(form->focusWidget(), At("TxtShimei"));
    Type("TxtKanjyaid", " ");
    form->search();
    EXPECT_EQ(prompter.last(), "患者IDを入力して下さい。");
}

TEST_F(Form9060, BmiOnFocusEnterWalkAndTakingBackAnAnswer)
{
    Open();
    struct Case {
        const char *height, *weight, *bmi;
    } cases[] = {{"170", "65", "22.5"}, {"160", "64", "25"}, {"0", "64", ""}, {"abc", "64", ""}, {"", "50", ""}};
    for (const Case& c : cases) {
        Type("TxtBmi", "");
        Type("TxtCm", c.height);
        Type("TxtKg", c.weight);
        form->bmiCalc();
        EXPECT_EQ(Text("TxtBmi"), c.bmi) << c.height << "/" << c.weight;
    }
    Type("TxtBmi", "31");          // typed by hand, kept while height or weight is no number
    form->bmiCalc();
    EXPECT_EQ(Text("TxtBmi"), "31");

    auto* tabs = At<qz::ucXTab>("ucXTab11");
    auto enter = [&](const char* name) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(At(name), &press);
    };
    Type("TxtKg", "65");
    Type("TxtCm", "170");
    enter("TxtKg");                // the focus reaches the BMI box, which computes
    EXPECT_EQ(form->focusWidget(), At("TxtBmi"));
    EXPECT_EQ(Text("TxtBmi"), "22.5");
    enter("TxtRaganL");
    EXPECT_EQ(form->focusWidget(), At("TxtKyoseiR"));
    enter("TxtKetuS_2");
    EXPECT_EQ(tabs->ActiveTab(), 1);
    EXPECT_EQ(form->focusWidget(), At("TxtWBC"));
    enter("TxtCHE");
    EXPECT_EQ(form->focusWidget(), At("TxtTG"));
    enter("TxtHCV");
    EXPECT_EQ(tabs->ActiveTab(), 2);
    // Choosing a urine entry moves to the next list; the last one on to the first pressure box.
    tabs->setActiveTab(0);
    ASSERT_TRUE(qz::test::PickEntry(*At<SComboBox>("comboNTou"), 3));
    EXPECT_EQ(form->focusWidget(), At("comboNUro"));
    EXPECT_EQ(At<SComboBox>("comboNTou")->Text(), "+/-");
    ASSERT_TRUE(qz::test::PickEntry(*At<SComboBox>("comboNSenketu"), 2));
    EXPECT_EQ(form->focusWidget(), At("TxtKetuU_1"));
    At<SComboBox>("comboNTanpaku")->setListIndex(4);   // a write from code moves nothing
    EXPECT_EQ(form->focusWidget(), At("TxtKetuU_1"));

    Choose("OpMOnshin41");
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(At("OpMOnshin41"), &dbl);
    EXPECT_EQ(At<QButtonGroup>("OpMOnshin4")->checkedId(), -1);
}

TEST_F(Form9060, TheStoreRefusesBadEntriesAndWritesNothing)
{
    struct Case {
        std::function<void(Form9060&)> spoil;
        const char* message;
        const char* focus;
    } cases[] = {
        {[](Form9060& f) { f.Type("TxtKanjyaid", "  "); }, "患者IDを入力して下さい。", "TxtKanjyaid"},
        {[](Form9060& f) { f.Type("TxtShimeikana", "ﾔﾏﾀﾞ太郎"); }, "氏名かなが半角ではありません。", "TxtShimeikana"},
        {[](Form9060& f) { f.At<QButtonGroup>("OpSex")->setExclusive(false); f.At<QRadioButton>("OpSex1")->setChecked(false); },
         "性別を選択して下さい。", nullptr},
        {[](Form9060& f) { f.Type("TxtBirth", "1960/1/01"); }, "生年月日は西暦8桁で入力して下さい。", "TxtBirth"},
        {[](Form9060& f) { f.Type("TxtBirth", "19000101"); }, "生年月日の入力形式を確認して下さい。", "TxtBirth"},
        {[](Form9060& f) { f.Type("TxtYubin", "1234-567"); }, "郵便番号は999-9999の形式で入力して下さい。", "TxtYubin"},
        {[](Form9060& f) { f.Type("TxtBango", "12a"); }, "健保番号は数字で入力して下さい。", "TxtBango"},
        {[](Form9060& f) { f.At<SComboBox>("comboJigyosyo")->setListIndex(1); }, "事業所名を選択して下さい。", nullptr},
    };
    for (const Case& c : cases) {
        Open();
        c.spoil(*this);
        form->store();
        EXPECT_EQ(prompter.last(), c.message);
        if (c.focus) EXPECT_EQ(form->focusWidget(), At(c.focus)) << c.message;
        EXPECT_TRUE(prompter.questions.empty()) << c.message;
        EXPECT_FALSE(form->stored());
        EXPECT_TRUE(form->isVisible());
    }
    // Cancel on the question stores nothing either.
    Open();
    prompter.answers.push_back(false);
    form->store();
    EXPECT_EQ(prompter.questions, std::vector<std::string>{"検査データを更新します"});
    EXPECT_EQ(HeadValue("00000001", "STATUS"), "30");
    EXPECT_EQ(Items("00000001").size(), 9u);
    EXPECT_EQ(PatientValue("00123", "KOMOKU13"), "20240105");
}

TEST_F(Form9060, TheStoreWritesEveryItemByCodeAndKeepsALabValueImportedMeanwhile)
{
    Open();
    Type("TxtKg", "65");
    Type("TxtFukui", "");                       // emptied by the user: stored empty
    Complete();
    // The import stores triglycerides for this record while the window is open.
    Item("00000001", "0011", "9060350", "180");
    form->store();
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_TRUE(form->stored());
    EXPECT_EQ(form->result(), QDialog::Accepted);

    const auto items = Items("00000001");
    std::set<std::string> renbans;
    int codes = 0;
    for (const auto& [code, row] : items) {
        renbans.insert(row.first);
        if (code.rfind("9060", 0) == 0 && code.size() == 7) ++codes;
    }
    EXPECT_EQ(codes, 63);
    EXPECT_EQ(renbans.size(), items.size());    // one position per row
    EXPECT_EQ(items.at("9060350").second, "180");
    EXPECT_EQ(items.at("9060020").second, "65");
    EXPECT_EQ(items.at("9060040").second, "");
    EXPECT_EQ(items.at("9060090").second, "3");      // no button shows it, nobody chose one: kept
    EXPECT_EQ(items.at("9060000").second, "0");
    EXPECT_EQ(items.at("9060160").second, "++");
    EXPECT_EQ(items.at("9060510").second, "異常なし-要精密検査-");
    EXPECT_EQ(items.at("9060540").second, "山田医師");
    EXPECT_EQ(items.at("9060550").second, "1");
    EXPECT_EQ(items.at("9060590").second, "予備群該当");
    EXPECT_EQ(items.at("9060000").first, "0012");  // a new code after the last position
    EXPECT_EQ(items.at("9060010").first, "0001");  // a stored code in its place
    EXPECT_EQ(items.at("3F0150000022901").second, "150");

    EXPECT_EQ(HeadValue("00000001", "STATUS"), "20");
    EXPECT_EQ(HeadValue("00000001", "SENDMSG"), "");
    EXPECT_EQ(PatientValue("00123", "KOMOKU13"), "20240401");   // the card was seen today
    EXPECT_EQ(PatientValue("00123", "KOMOKU11"), "1");
    EXPECT_EQ(PatientValue("00123", "KOMOKU10"), "支店");
}

TEST_F(Form9060, ListsNobodyTouchedStoreTheValuesTheyCouldNotShow)
{
    // An analyser's urine mark the list does not offer, a doctor and a diagnosis since taken off
    // the lists.
    Item("00000001", "0011", "9060150", "2+");
    qz::sql::Statement(db, "UPDATE T_KENSABODY SET KENSADT = '異常なし-要治療-' WHERE KENSACD = '9060510'").run();
    Open();
    EXPECT_EQ(At<SComboBox>("comboNTanpaku")->ListIndex(), -1);
    for (const char* b : {"OpMOnshin11", "OpMOnshin22", "OpMOnshin32", "OpMOnshin42"}) Choose(b);
    QTest::mouseClick(At<qz::QmButtonXPSilver>("BtnUpdate"), Qt::LeftButton);
    ASSERT_EQ(prompter.last(), "更新完了しました。");
    const auto items = Items("00000001");
    EXPECT_EQ(items.at("9060150").second, "2+");
    EXPECT_EQ(items.at("9060540").second, "前任医師");
    EXPECT_EQ(items.at("9060510").second, "異常なし-要治療-");
    EXPECT_EQ(HeadValue("00000001", "STATUS"), "20");   // the record keeps its doctor
}

// Two rows of the doctor's diagnosis tick their boxes together, and a store that leaves the boxes
// as they are writes back what every ticked box says.
TEST_F(Form9060, TwoRowsOfTheDiagnosisAreStoredBackTogether)
{
    qz::sql::Statement(db, "UPDATE T_KENSABODY SET KENSADT = '異常なし-' WHERE KENSACD = '9060510'").run();
    Item("00000001", "0011", "9060510", "要精密検査-");
    Open();
    EXPECT_TRUE(At<QCheckBox>("ChkShindan1")->isChecked());
    EXPECT_FALSE(At<QCheckBox>("ChkShindan2")->isChecked());
    EXPECT_TRUE(At<QCheckBox>("ChkShindan3")->isChecked());
    Complete();
    form->store();
    ASSERT_EQ(prompter.last(), "更新完了しました。");
    qz::sql::Statement st(db, "SELECT KENSADT FROM T_KENSABODY WHERE KEYNO = '00000001' AND KENSACD = '9060510' "
                              "ORDER BY RENBAN LIMIT 1");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "異常なし-要精密検査-");
}

TEST_F(Form9060, EscapeLeavesTheWindowOpenWithWhatWasTyped)
{
    Open();
    At<QLineEdit>("TxtKg")->setFocus();
    QTest::keyClicks(At<QLineEdit>("TxtKg"), "65");
    QTest::keyClick(At<QLineEdit>("TxtKg"), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Text("TxtKg"), "65");
}

// The menu's 終了 and the close box close the window at once: no question, nothing stored, even
// after an entry was typed.
TEST_F(Form9060, ClosingAfterAnEntryAsksNothingAndStoresNothing)
{
    const auto before = Items("00000001");
    for (const bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "menu" : "close box");
        Open();
        At<QLineEdit>("TxtKg")->setFocus();
        At<QLineEdit>("TxtKg")->selectAll();
        QTest::keyClicks(At<QLineEdit>("TxtKg"), "65");
        test::CloseForm(*form, byMenu);
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
        EXPECT_FALSE(form->stored());
        EXPECT_EQ(HeadValue("00000001", "STATUS"), "30");
        EXPECT_EQ(Items("00000001"), before);
    }
}

// The office list comes from QZ_SEQ.DAT: with no office to choose, the refusal says what the file
// lacks (the file itself, or its office rows).
TEST_F(Form9060, WithoutOfficesTheRefusalSaysWhatTheSettingsFileLacks)
{
    const fs::path seq = data / "QZ_SEQ.DAT";
    struct Case {
        std::function<void()> arrange;
        std::string message;
    } cases[] = {
        {[&] { fs::remove(seq); }, "事業所名を選択して下さい。\n" + seq.string() + " がありません。"},
        {[&] { ASSERT_TRUE(qz::WriteTableFile(seq, {"'種別,名称", "3,山田医師"})); },
         "事業所名を選択して下さい。\n" + seq.string() + " に事業所名の行 (種別 1) がありません。"},
    };
    for (const Case& c : cases) {
        c.arrange();
        Open();
        Complete();
        form->store();
        EXPECT_EQ(prompter.last(), c.message);
        EXPECT_FALSE(form->stored());
        EXPECT_EQ(HeadValue("00000001", "STATUS"), "30");
    }
}

TEST_F(Form9060, AnUnansweredQuestionLeavesTheRecordInProgress)
{
    Open();
    Complete();
    At<QButtonGroup>("OpMOnshin3")->setExclusive(false);
    At<QRadioButton>("OpMOnshin32")->setChecked(false);
    form->store();
    EXPECT_EQ(HeadValue("00000001", "STATUS"), "10");
    EXPECT_EQ(Items("00000001").at("9060570").second, "0");
}

TEST_F(Form9060, ADatabaseFailureIsShownAndTheWindowStaysOpen)
{
    Open();
    Complete();
    qz::sql::Statement(db, "DROP TABLE T_KENSABODY").run();
    form->store();
    EXPECT_EQ(prompter.last().rfind("データベースの更新に失敗しました。", 0), 0u) << prompter.last();
    EXPECT_FALSE(form->stored());
    EXPECT_TRUE(form->isVisible());
    // Header and patient went back with the failed items.
    EXPECT_EQ(HeadValue("00000001", "STATUS"), "30");
    EXPECT_EQ(PatientValue("00123", "KOMOKU13"), "20240105");
}

TEST_F(Form9060, ARecordDeletedWhileOpenIsNotWritten)
{
    Open();
    Complete();
    qz::sql::Statement(db, "DELETE FROM T_KENSAHEAD").run();
    form->store();
    EXPECT_EQ(prompter.last(), "データ表示エラーが発生しました。一旦終了します。    ");
    EXPECT_EQ(Items("00000001").size(), 9u);
    EXPECT_FALSE(form->stored());
}

TEST_F(Form9060, PrintAsksThenPrintsTheStoredRecordOnTheChosenPrinter)
{
    std::vector<std::string> printed;
    env.choosePrinter = [](std::string& p) {
        p = "/tmp/sheet.pdf";
        return true;
    };
    env.printSheet = [&](const std::string& key, const std::string& printer) {
        printed.push_back(key + "@" + printer);
        return std::pair<std::string, std::string>{};
    };
    Open();
    prompter.answers = {false, true};
    form->print();
    EXPECT_TRUE(printed.empty());
    At<QmButtonXPSilver>("BtnPrint")->click();   // the silver button prints
    EXPECT_EQ(printed, std::vector<std::string>{"00000001@/tmp/sheet.pdf"});
    EXPECT_EQ(prompter.questions.back(), "健診診断個人票のデータを印刷します。");
}

TEST_F(Form9060, EnterInNoBoxPressesAButton)
{
    Open();
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(*form);
    EXPECT_GE(sweep.boxes, 10);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
}

} // namespace
} // namespace qz::healthcheck
