// The 9050 health-check window on a record in a real results database: what it shows, BMI and
// weights on Enter in the weight box, the box checks with their masks, and the 25 items a store
// leaves in the database file with grades from the lab values stored meanwhile.
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/container/XPContainer.h"
#include "base/database/Kanjya.h"
#include "main/healthcheck/FormKenshin9050.h"
#include "tests/main/healthcheck/FormFixture.h"
#include "tests/support/EnterSweep.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "tests/main/TabLayoutCheck.h"

#include <gtest/gtest.h>

namespace qz::healthcheck {
namespace {

struct Form9050 : ::testing::Test, test::FormDb {
    std::unique_ptr<FormKenshin9050> form;

    void SetUp() override
    {
        settings.Set("Kenshin2", "KenshinKbn", "1");
        settings.Set("Kenshin2", "KensaKbn", "2");
        std::array<std::string, 13> k{"A12", "3456", "", "", "", "", "", "", "", "", "", "", ""};
        qz::db::KanjyaSaveFull(db, "555", "佐藤花子", "ｻﾄｳ ﾊﾅｺ", "2", "19700515", k);
        Head("00000005", "555", "9050", "30", "送信済");
        Item("00000005", "0001", "3B0450000022901", "40");   // ALT: grade 2
        Item("00000005", "0002", "3C0150000022901", "0.9");  // creatinine of a woman: grade 3
        Item("00000005", "0003", "9Z5380000990920", "118");  // systolic, delivered with the lab values
    }
    FormKenshin9050& Open(const std::string& key = "00000005")
    {
        form = std::make_unique<FormKenshin9050>(env, key);
        form->show();
        return *form;
    }
    QLineEdit* Box(int i) { return form->findChild<QLineEdit*>(QString("TxtSname%1").arg(i)); }
    std::string Text(int i) { return Box(i)->text().toStdString(); }
    template <typename W = QWidget>
    W* At(const char* name) { return form->findChild<W*>(QString::fromUtf8(name)); }
};

TEST_F(Form9050, TheLoadShowsHeaderPatientBoxesAndEveryStoredItem)
{
    Open();
    ASSERT_TRUE(form->loaded());
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(*form);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    EXPECT_TRUE(QFontInfo(form->font()).family().startsWith("IPA"));
    EXPECT_EQ(form->windowTitle(), "健診データ入力");
    EXPECT_EQ(At<QLabel>("LblName")->text(), "( 一般健診 : 単独検査 :  )");
    EXPECT_EQ(At<QLabel>("LblStatus")->text(), "30 ( 送信済 )");
    EXPECT_EQ(At<QLineEdit>("TxtShimei")->text(), "佐藤花子");
    EXPECT_EQ(At<QLineEdit>("TxtKigou")->text(), "A12");
    EXPECT_TRUE(At<QRadioButton>("OpSex2")->isChecked());
    EXPECT_EQ(At<QLabel>("LblSname2")->text(), "B   M   I");
    EXPECT_EQ(At<QLabel>("LblStani15")->text(), "mmHG");
    EXPECT_EQ(Box(11)->maxLength(), 1);
    EXPECT_EQ(Text(15), "118");
    EXPECT_EQ(Text(0), "");
    auto* list = At<QTreeWidget>("LViewData");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(0), "3C0150000022901");
    EXPECT_EQ(list->topLevelItem(1)->text(5), "0.9");
    EXPECT_EQ(list->headerItem()->text(7), "フラグ");
    // The two captioned panels hold the boxes and the list.
    auto* input = At<qz::controls::XPContainer>("XPContainer1");
    auto* data = At<qz::controls::XPContainer>("XPContainer4");
    ASSERT_TRUE(input && data);
    EXPECT_EQ(input->Caption(), "入力情報");
    EXPECT_EQ(data->Caption(), "取込データ");
    EXPECT_TRUE(input->isAncestorOf(Box(16)));
    EXPECT_TRUE(data->isAncestorOf(list));
}

TEST_F(Form9050, TheSearchFillsTheSixPatientFields)
{
    Open();
    At<QLineEdit>("TxtKanjyaid")->setText("777");
    form->search();
    EXPECT_EQ(At<QLineEdit>("TxtShimei")->text(), "");
    EXPECT_EQ(At<QButtonGroup>("OpSex")->checkedId(), -1);
    At<QLineEdit>("TxtKanjyaid")->setText("555");
    form->search();
    EXPECT_EQ(At<QLineEdit>("TxtShimeikana")->text(), "ｻﾄｳ ﾊﾅｺ");
    EXPECT_EQ(At<QLineEdit>("TxtBango")->text(), "3456");
    EXPECT_TRUE(At<QRadioButton>("OpSex2")->isChecked());
    At<QLineEdit>("TxtKanjyaid")->setText("   ");
    form->search();
    EXPECT_EQ(prompter.last(), "患者IDを入力して下さい。");
}

TEST_F(Form9050, EnterInTheWeightBoxGivesBmiAndWeights)
{
    Open();
    struct Case {
        const char *height, *weight, *bmi, *standard, *upper;
    } cases[] = {{"150", "45", "20", "49.5", "56.3"}, {"170", "65", "22.5", "63.6", "72.2"}, {"0", "45", "", "", ""}};
    for (const Case& c : cases) {
        Box(0)->setText(c.height);
        Box(1)->setText(c.weight);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(Box(1), &press);
        EXPECT_EQ(Text(2), c.bmi) << c.height;
        EXPECT_EQ(Text(3), c.standard) << c.height;
        EXPECT_EQ(Text(4), c.upper) << c.height;
        EXPECT_EQ(form->focusWidget(), Box(2));
    }
    Box(0)->setText("");                  // no height: the boxes stay as they are
    Box(2)->setText("21");
    form->enterIn(1);
    EXPECT_EQ(Text(2), "21");
    form->enterIn(16);
    EXPECT_EQ(form->focusWidget(), At("BtnUpdate"));
}

TEST_F(Form9050, ABadBoxStopsTheStoreAfterTheBoxesBeforeItWereFormatted)
{
    struct Case {
        int box;
        const char* text;
        const char* message;
    } cases[] = {
        {11, "3", "聴力・1000Hz・右は１、２のみ指定可能です。"},
        {16, "9O", "拡　張　期　血　圧は数字で入力して下さい。"},
    };
    for (const Case& c : cases) {
        Open();
        Box(0)->setText("150");
        Box(c.box)->setText(c.text);
        form->store();
        EXPECT_EQ(prompter.last(), c.message);
        EXPECT_EQ(Text(0), "150.0");
        EXPECT_EQ(form->focusWidget(), Box(c.box));
        EXPECT_FALSE(form->stored());
    }
    Open();
    At<QLineEdit>("TxtBirth")->setText("19000101");
    form->store();
    EXPECT_EQ(prompter.last(), "生年月日の入力形式を確認して下さい。");
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_EQ(Items("00000005").size(), 3u);
    EXPECT_EQ(HeadValue("00000005", "STATUS"), "30");
}

TEST_F(Form9050, TheStoreWritesTheTypedItemsFormattedAndTheGradesOfTheValuesStoredNow)
{
    Open();
    Box(0)->setText("150");
    Box(1)->setText("45");
    form->enterIn(1);
    Box(7)->setText("1.2");
    Box(11)->setText("2");
    Box(16)->setText("95");
    // The lab values of γ-GT arrive while the window is open, and the systolic value is corrected
    // by a second delivery: the untouched box stores the new value.
    Item("00000005", "0004", "3B0900000022901", "120");
    qz::sql::Statement(db, "UPDATE T_KENSABODY SET KENSADT = '152' WHERE KENSACD = '9Z5380000990920'").run();
    At<qz::QmButtonXPSilver>("BtnUpdate")->click();   // the silver button stores
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_TRUE(form->stored());

    const auto items = Items("00000005");
    EXPECT_EQ(items.size(), 3u + 1u + 16u + 8u);   // lab rows, then every new code once
    EXPECT_EQ(items.at("9Z5300000990920").second, "150.0");
    EXPECT_EQ(items.at("9Z5330000990920").second, "20.0");
    EXPECT_EQ(items.at("9Z5320000990920").second, "49.5");
    EXPECT_EQ(items.at("9Z5400000990920").second, "56.3");
    EXPECT_EQ(items.at("9Z5340000990920").second, "1.20");
    EXPECT_EQ(items.at("9Z5360000990920").second, "2");
    EXPECT_EQ(items.at("9Z5390000990920").second, "95.0");
    EXPECT_EQ(items.at("9Z5380000990920").second, "152");
    EXPECT_EQ(items.at("9Z9900000000006").second, "");
    EXPECT_EQ(items.at("3B0900000022901").second, "120");
    // BMI 20 -> 1; 152/95 -> 3; no lipid values -> 0; γ-GT 120 -> 3; no glucose, uric acid -> 0;
    // creatinine 0.9 of a woman -> 3; no haemoglobin -> 0.
    const char* grades[] = {"1", "3", "0", "3", "0", "0", "3", "0"};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(items.at("90500" + std::to_string(k + 1) + "0").second, grades[k]) << k;
    EXPECT_EQ(items.at("9050080").first, "0028");
    // The header's patient is updated; a sent record is examined again, its message stays.
    EXPECT_EQ(HeadValue("00000005", "STATUS"), "20");
    EXPECT_EQ(HeadValue("00000005", "SENDMSG"), "送信済");
    EXPECT_EQ(HeadValue("00000005", "SHIMEI"), "佐藤花子");
}

TEST_F(Form9050, StoredValuesLongerThanTheirBoxesAreShownAndStoredWhole)
{
    // Another window or an import can store more than these boxes take by typing.
    std::array<std::string, 13> k{"ABCDEFGHIJ12", "1234567890", "", "", "", "", "", "", "", "", "", "", ""};
    qz::db::KanjyaSaveFull(db, "555", "佐藤花子", "ｻﾄｳ ﾊﾅｺ", "2", "19700515", k);
    Item("00000005", "0004", "9Z5300000990920", "158.25");
    Open();
    EXPECT_EQ(At<QLineEdit>("TxtKigou")->text(), "ABCDEFGHIJ12");
    EXPECT_EQ(At<QLineEdit>("TxtBango")->text(), "1234567890");
    EXPECT_EQ(Text(0), "158.25");
    QTest::mouseClick(At<qz::QmButtonXPSilver>("BtnUpdate"), Qt::LeftButton);
    ASSERT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_EQ(PatientValue("555", "KOMOKU03"), "ABCDEFGHIJ12");
    EXPECT_EQ(PatientValue("555", "KOMOKU04"), "1234567890");
    // The store writes the height in its mask, from the whole value.
    EXPECT_EQ(Items("00000005").at("9Z5300000990920").second, "158.3");
}

TEST_F(Form9050, EscapeLeavesTheWindowOpenWithWhatWasTyped)
{
    Open();
    QTest::keyClicks(Box(5), "80");
    QTest::keyClick(Box(5), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Text(5), "80");
}

// By keys: Tab walks the boxes and buttons and never stops on the pane that scrolls them (it shows
// no focus), and the arrow and page keys in a box leave the pane where it is.
TEST_F(Form9050, TabNeverStopsOnTheScrollingPaneAndArrowsScrollNothing)
{
    Open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* pane = At<QScrollArea>("Picture1");
    ASSERT_NE(pane, nullptr);
    Box(1)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), Box(1));
    for (int i = 0; i < 80; ++i) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << i;
        EXPECT_NE(w, pane) << i;
        QTest::keyClick(w, Qt::Key_Tab);
    }
    Box(1)->setFocus(Qt::TabFocusReason);
    const int at = pane->verticalScrollBar()->value();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_PageUp})
        QTest::keyClick(Box(1), key);
    EXPECT_EQ(pane->verticalScrollBar()->value(), at);
}

// The menu's 終了 and the close box close the window at once: no question and nothing stored, even
// after an entry was typed.
TEST_F(Form9050, ClosingAfterAnEntryAsksNothingAndStoresNothing)
{
    const auto before = Items("00000005");
    for (const bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "menu" : "close box");
        Open();
        QTest::keyClicks(Box(5), "80");
        test::CloseForm(*form, byMenu);
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
        EXPECT_FALSE(form->stored());
        EXPECT_EQ(HeadValue("00000005", "STATUS"), "30");
        EXPECT_EQ(Items("00000005"), before);
    }
}

TEST_F(Form9050, ARecordWithoutHeaderShowsTheMessageAndDoesNotOpen)
{
    test::ExpectTheHourglassOnlyWhileLoading(
        prompter, [&](const std::string& key) { return Open(key).loaded(); }, "00000099", "00000005");
    EXPECT_EQ(prompter.messages, std::vector<std::string>{"データ表示エラーが発生しました。一旦終了します。    "});
}

TEST_F(Form9050, EnterInNoBoxPressesAButton)
{
    Open();
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(*form);
    EXPECT_GE(sweep.boxes, 10);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
}

} // namespace
} // namespace qz::healthcheck
