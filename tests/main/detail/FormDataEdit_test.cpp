/*
 * Opens real edit windows on a test database, works them with key and mouse events, and checks
 * what the widgets show, what the prompter was told and what the tables hold afterwards. A test
 * stores its record first, then builds the window from the record's key, since the window loads
 * its boxes from the database. Widgets are found by the text they show, through a small helper
 * that collects them once. Input goes in as key presses where the limits on typing matter, and an
 * update is started by a click on the window's own button. Tests that follow the keyboard focus
 * need the window active, not just visible.
 */
#include "main/detail/FormDataEdit.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/support/ComboPick.h"
#include "tests/support/EnterSweep.h"
#include "main/controls/combo/SComboBox.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <gtest/gtest.h>

namespace qz::detail {
namespace {

TEST(FormDataEdit, ShowsTheRecordAndSendsTickedItemsInDisplayOrder)
{
    test::DetailDb data;
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT-1800", "30", {{"KOMOKU09", "B123"}}});
    data.AddPatient("P1", "山田太郎", "1", "19700101");
    data.AddItem("00000001", "0001", "0490001", "WBC", "6.2");
    data.AddItem("00000001", "0002", "0490002", "RBC", "4.50");
    test::FakePrompter prompter;
    std::vector<std::string> sent;
    FormDataEdit form(data.db(), DetailSettings{}, "00000001", &prompter,
                      [&](const std::string&, const std::vector<std::string>& codes) {
                          sent = codes;
                          return 0;
                      });
    auto* tree = form.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(5).toStdString(), "4.50");
    // The status label joins the stored code with its wording; the labels are searched by text
    // because the test has no name for this one.
    bool sawStatus = false;
    for (QLabel* l : form.findChildren<QLabel*>())
        if (l->text() == QString::fromUtf8("30 ( 送信済 )")) sawStatus = true;
    EXPECT_TRUE(sawStatus);

    // Sorted by name: RBC shows before WBC; the send keeps the shown order.
    tree->sortByColumn(1, Qt::AscendingOrder);
    // tickItem counts rows as shown, so after the sort row 0 is RBC, code 0490002, although it was
    // stored second.
    form.tickItem(0, true);
    form.tickItem(1, true);
    form.send();
    EXPECT_EQ(sent, (std::vector<std::string>{"0490002", "0490001"}));
    // The ticks are gone after this send, so a second send would not repeat the same items by
    // accident.
    EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Unchecked);

    QImage image(form.size(), QImage::Format_ARGB32);
    form.render(&image);
    EXPECT_FALSE(image.isNull());
    if (const char* dir = std::getenv("QZ_SNAPSHOT_DIR")) image.save(QString(dir) + "/FormDataEdit.png");
}

// A keyboard user ticks the items to send: Space ticks the current row's box, wherever in the row
// it was clicked, and the arrow keys move to the next row.
TEST(FormDataEdit, SpaceTicksTheCurrentItemForTheSend)
{
    test::DetailDb data;
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT-1800", "20", {}});
    data.AddItem("00000001", "0001", "0490001", "WBC", "6.2");
    data.AddItem("00000001", "0002", "0490002", "RBC", "4.50");
    data.AddItem("00000001", "0003", "0490003", "HGB", "14.1");
    test::FakePrompter prompter;
    std::vector<std::string> sent;
    FormDataEdit form(data.db(), DetailSettings{}, "00000001", &prompter,
                      [&](const std::string&, const std::vector<std::string>& codes) {
                          sent = codes;
                          return 0;
                      });
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* tree = form.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    // visualRect answers in viewport coordinates, so the click has to go to the viewport and not
    // to the tree itself. Column 5 is the value, far from the tick box in column 0.
    const QRect value = tree->visualRect(tree->model()->index(0, 5));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, value.center());
    ASSERT_EQ(tree->currentItem(), tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_Space);
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Space);
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Space);
    QTest::keyClick(tree, Qt::Key_Space);   // a second Space unticks
    // The third row was ticked and unticked again, which leaves the first two for the send.
    const Qt::CheckState expected[] = {Qt::Checked, Qt::Checked, Qt::Unchecked};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tree->topLevelItem(i)->checkState(0), expected[i]) << i;
    form.send();
    EXPECT_EQ(sent, (std::vector<std::string>{"0490001", "0490002"}));
}

// A QDialog normally rejects itself on Escape, which would throw away what the operator typed.
// Here the key is sent to the box and then to the window, and neither may close it.
TEST(FormDataEdit, EscapeKeepsTheWindowAndWhatWasTyped)
{
    test::DetailDb data;
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT-1800", "20", {}});
    test::FakePrompter prompter;
    FormDataEdit form(data.db(), DetailSettings{}, "00000001", &prompter);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QLineEdit* id = nullptr;
    // The box is found by the loaded patient ID, so this search has to run before anything is
    // typed.
    for (QLineEdit* e : form.findChildren<QLineEdit*>())
        if (e->text() == QStringLiteral("P1")) id = e;
    ASSERT_NE(id, nullptr);
    id->setFocus();
    // Moves the cursor to the end without selecting, so that 23 is added to P1 and gives P123.
    // With the text selected, the keys would replace it.
    id->end(false);
    QTest::keyClicks(id, QStringLiteral("23"));
    QTest::keyClick(id, Qt::Key_Escape);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(id->text(), QStringLiteral("P123"));
    // Rejected is also the result a QDialog has before it is closed, so this line rules out
    // acceptance; the visibility check above is what shows the window stayed open.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // The window's own ways out still close it.
    QAction* exit = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("終了(&X)")) exit = a;
    ASSERT_NE(exit, nullptr);
    // Triggering the menu action takes the same path as choosing it, without opening the menu.
    exit->trigger();
    EXPECT_FALSE(form.isVisible());
}


// The window's boxes and buttons as the operator finds them.
struct DetailBoxes {
    // The pointers are collected once, so the window must outlive this object, and widgets created
    // later are not found. The edit lines inside the combo boxes are collected as well.
    explicit DetailBoxes(FormDataEdit& form)
    {
        for (QLineEdit* e : form.findChildren<QLineEdit*>()) boxes.push_back(e);
        for (QPushButton* b : form.findChildren<QPushButton*>()) buttons.push_back(b);
    }
    // Compares the whole text as it stands at the time of the call, so a box answers to its new
    // text after retyping. The first match wins, and null means that no box shows it.
    QLineEdit* holding(const QString& text) const
    {
        for (QLineEdit* e : boxes)
            if (e->text() == text) return e;
        return nullptr;
    }
    QPushButton* button(const char* text) const
    {
        for (QPushButton* b : buttons)
            if (b->text() == QString::fromUtf8(text)) return b;
        return nullptr;
    }
    std::vector<QLineEdit*> boxes;
    std::vector<QPushButton*> buttons;
};

// Replaces a box's text by key presses, so the window treats it as typing and its length limit
// applies. Emptying the box first means that an empty text leaves it empty, because keyClicks then
// sends nothing.
void Retype(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Patient P1's one record, header extras as given, in a window shown on screen.
std::unique_ptr<FormDataEdit> ShowP1(test::DetailDb& data, test::FakePrompter& prompter,
                                     std::map<std::string, std::string> extra = {})
{
    // The record goes in before the window is built, which gets nothing but the key 00000001 to
    // load from. Tests that need the record changed or list entries present must store them before
    // this call too.
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT-1800", "20", std::move(extra)});
    data.AddPatient("P1", "山田太郎", "1", "19700101");
    auto form = std::make_unique<FormDataEdit>(data.db(), DetailSettings{}, "00000001", &prompter);
    form->show();
    // An EXPECT and not an ASSERT, because the fatal form returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
}

// Loaded text may be longer than typing allows, and an update must not cut it. The ID has 15
// characters, and the date box shows KENSAYMD and KOMOKU05 joined, 8 + 7 = 15, both over the limit
// of 13.
TEST(FormDataEdit, StoredValuesLongerThanTheirBoxesAreShownAndWrittenBackWhole)
{
    test::DetailDb data;
    data.AddHead({"00000001", "123456789012345", "20261215", "093000", "0490", "XT-1800", "20", {{"KOMOKU05", "ABCDEFG"}}});
    data.AddPatient("123456789012345", "山田太郎", "1", "19700101");
    data.AddItem("00000001", "9998", "0490000", "メモ", "ABCDEFGHIJKLMNO");
    DetailSettings settings;
    // The slot names the record's instrument 0490 and the stored item メモ; the item's text is then
    // expected in a box of its own.
    settings.instrumentSlots.push_back({"0490", "1", "メモ", "0", ""});
    test::FakePrompter prompter;
    FormDataEdit form(data.db(), settings, "00000001", &prompter);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    DetailBoxes ui(form);
    QLineEdit* id = ui.holding(QStringLiteral("123456789012345"));
    QLineEdit* ymd = ui.holding(QStringLiteral("20261215ABCDEFG"));
    QLineEdit* entry = ui.holding(QStringLiteral("ABCDEFGHIJKLMNO"));
    ASSERT_NE(id, nullptr);
    ASSERT_NE(ymd, nullptr);
    ASSERT_NE(entry, nullptr);
    // Typing cannot make a box longer than its 13 characters, nor a longer loaded text longer still;
    // shortening is typing too.
    id->setFocus();
    // The ID already has 15 characters, so the typed 6 is refused and the 15 stay.
    id->end(false);
    QTest::keyClicks(id, QStringLiteral("6"));
    EXPECT_EQ(id->text(), QStringLiteral("123456789012345"));
    entry->setFocus();
    entry->end(false);
    // Backspace takes the 15 letters to 14, ending in N. That is still over 13, so the X is
    // refused and the 14 letters remain.
    QTest::keyClick(entry, Qt::Key_Backspace);
    QTest::keyClicks(entry, QStringLiteral("X"));
    EXPECT_EQ(entry->text(), QStringLiteral("ABCDEFGHIJKLMN"));
    // Once the box has been emptied the limit holds from the start: of 17 digits typed, the first
    // 13 are kept.
    Retype(entry, QStringLiteral("12345678901234567"));
    EXPECT_EQ(entry->text(), QStringLiteral("1234567890123"));
    Retype(entry, QStringLiteral("ABCDEFGHIJKLM"));

    // The update splits the date box again, the first 8 characters into KENSAYMD and the rest into
    // KOMOKU05. The ID and the date were not changed and must come back whole, while the entry is
    // stored as retyped.
    QTest::mouseClick(ui.button("更　新"), Qt::LeftButton);
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_EQ(data.HeadValue("00000001", "KANJYAID"), "123456789012345");
    EXPECT_EQ(data.HeadValue("00000001", "KENSAYMD"), "20261215");
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU05"), "ABCDEFG");
    EXPECT_EQ(data.ItemValue("00000001", "9998", "KENSADT"), "ABCDEFGHIJKLM");
}

// The date box carries a date and a note in one text, so the blanks have to go before it is split.
// Taking the first 8 characters of the first case as typed would give a blank and 2026121, which
// is no date.
TEST(FormDataEdit, UpdateChecksAndWritesTheDateWithoutTheBlanksTypedAroundIt)
{
    struct Case {
        const char* typed;
        const char* ymd;
        const char* note;
    } cases[] = {
        {" 20261214", "20261214", ""},
        {"  20261214 X ", "20261214", "X"},
        {"20261214", "20261214", ""},
    };
    // Each case gets its own database and window, since the update changes the record that the
    // next case would load. The stored note is old, so an empty note in the result shows that it
    // was overwritten and not merely left alone.
    for (const Case& c : cases) {
        test::DetailDb data;
        test::FakePrompter prompter;
        auto form = ShowP1(data, prompter, {{"KOMOKU05", "old"}});
        DetailBoxes ui(*form);
        Retype(ui.holding(QStringLiteral("20261215old")), QString::fromUtf8(c.typed));
        QTest::mouseClick(ui.button("更　新"), Qt::LeftButton);
        EXPECT_EQ(prompter.last(), "更新完了しました。") << c.typed;
        EXPECT_EQ(data.HeadValue("00000001", "KENSAYMD"), c.ymd) << c.typed;
        EXPECT_EQ(data.HeadValue("00000001", "KOMOKU05"), c.note) << c.typed;
    }
}

TEST(FormDataEdit, ListsLeftAsShownKeepWhatTheRecordHolds)
{
    // An examiner no longer in the list and a count outside the list's entries show as no choice;
    // an update that leaves both lists alone keeps them, one that picks an entry writes it.
    test::DetailDb data;
    // The one examiner on the list has code 01, so the record's 07 matches no entry. It is stored
    // before the window opens so that the list can show it.
    data.AddMeisyo("2", "01", "佐藤");
    test::FakePrompter prompter;
    auto form = ShowP1(data, prompter, {{"KOMOKU06", "07"}, {"KOMOKU08", "12"}});
    DetailBoxes ui(*form);
    QTest::mouseClick(ui.button("更　新"), Qt::LeftButton);
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU06"), "07");
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU08"), "12");

    // A new window on the same record starts from the values just kept, 07 and 12, and this time
    // an entry is picked in both lists.
    test::FakePrompter again;
    auto second = std::make_unique<FormDataEdit>(data.db(), DetailSettings{}, "00000001", &again);
    second->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    const QList<SComboBox*> lists = second->findChildren<SComboBox*>();
    ASSERT_EQ(lists.size(), 2);
    // The lists are told apart by their length, so the order in which findChildren returns them
    // does not matter. Entries count from 1: the third count is stored as 3, and the second
    // examiner entry, after the blank one, is 佐藤 and is stored as 01.
    for (SComboBox* list : lists) {
        // The count list holds its nine entries, the examiner list the blank one and 佐藤.
        ASSERT_TRUE(qz::test::PickEntry(*list, list->ListCount() == 9 ? 3 : 2));
    }
    QTest::mouseClick(DetailBoxes(*second).button("更　新"), Qt::LeftButton);
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU08"), "3");
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU06"), "01");
}

TEST(FormDataEdit, EnterInThePatientIdLooksUpAndEnterInNoBoxPressesAButton)
{
    test::DetailDb data;
    test::FakePrompter prompter;
    auto form = ShowP1(data, prompter);
    // Added after the window has opened, so the name can only come from a lookup made when Enter
    // is pressed.
    data.AddPatient("P2", "佐藤花子", "2", "19800101");
    DetailBoxes ui(*form);
    QLineEdit* id = ui.holding(QStringLiteral("P1"));
    ASSERT_NE(id, nullptr);
    form->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the keys below would have
    // no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    id->setFocus();
    id->selectAll();
    // The keys go to whichever widget has the focus, as they do for a user. The first one replaces
    // the selected P1.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("P2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_NE(ui.holding(QStringLiteral("佐藤花子")), nullptr) << "Enter in the ID box looks the patient up";
    EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
    EXPECT_EQ(data.HeadValue("00000001", "KANJYAID"), "P1") << "nothing is stored by Enter";

    // The sweep presses Enter in the window's boxes and collects what went wrong. The minimum of
    // four boxes keeps an empty sweep from passing as a good one.
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(*form);
    EXPECT_GE(sweep.boxes, 4);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
    EXPECT_EQ(data.HeadValue("00000001", "KANJYAID"), "P1");
}

// By keys alone: Tab goes from the patient ID to its search button, then the name, the kana and
// the sex, where the arrows choose the option they move to, and the update stores that sex.
TEST(FormDataEdit, TabReachesTheSearchBesideTheIdAndTheArrowsChooseTheSex)
{
    test::DetailDb data;
    test::FakePrompter prompter;
    auto form = ShowP1(data, prompter);
    DetailBoxes ui(*form);
    QLineEdit* id = ui.holding(QStringLiteral("P1"));
    ASSERT_NE(id, nullptr);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Retype(id, QStringLiteral("P9"));
    // Starting with neither option chosen means that the sex stored at the end must come from the
    // arrow keys and not from the loaded patient.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // no such patient: the sex goes
    const QList<QRadioButton*> options = form->findChildren<QRadioButton*>();
    ASSERT_EQ(options.size(), 2);
    // The options are identified by their caption, because the order of findChildren is not the
    // point of this test.
    QRadioButton* male = options[0]->text() == QStringLiteral("男") ? options[0] : options[1];
    QRadioButton* female = male == options[0] ? options[1] : options[0];
    ASSERT_FALSE(male->isChecked() || female->isChecked());

    id->setFocus();
    std::vector<QWidget*> reached;
    // One Tab for each entry: the search button, the name, the kana and the sex. The two boxes get
    // different texts so that they can be found by them afterwards; an empty entry types nothing.
    for (const char* typed : {"", "Suzuki", "SZK", ""}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
        if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget()); box && *typed) {
            box->selectAll();
            QTest::keyClicks(box, QString::fromUtf8(typed));
        }
    }
    EXPECT_EQ(reached, (std::vector<QWidget*>{ui.button("患者検索"), ui.holding(QStringLiteral("Suzuki")),
                                              ui.holding(QStringLiteral("SZK")), male}));
    ASSERT_EQ(QApplication::focusWidget(), male);
    // Right moves the focus and the choice together, and Left takes both back, so the update must
    // store the sex chosen last.
    QTest::keyClick(male, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), female);
    EXPECT_TRUE(female->isChecked());
    EXPECT_FALSE(male->isChecked());
    QTest::keyClick(female, Qt::Key_Left);
    EXPECT_TRUE(male->isChecked());
    QTest::mouseClick(ui.button("更　新"), Qt::LeftButton);
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    // 男 is stored as 1.
    EXPECT_EQ(data.HeadValue("00000001", "SEX"), "1");
}

// Runs once with a blank ID and once with a blank date. In both cases the update stops with its
// message and puts the operator back in the box concerned.
TEST(FormDataEdit, ABlankIdOrDateIsSelectedForRetyping)
{
    for (bool blankId : {true, false}) {
        test::DetailDb data;
        test::FakePrompter prompter;
        auto form = ShowP1(data, prompter);
        DetailBoxes ui(*form);
        QLineEdit* box = ui.holding(QString::fromUtf8(blankId ? "P1" : "20261215"));
        ASSERT_NE(box, nullptr);
        // Two blanks rather than an empty text, so the check has to look past blanks and not just
        // at the length.
        Retype(box, QStringLiteral("  "));
        // Moves the focus to another box first; otherwise the box could hold it at the end without
        // the window having done anything.
        ui.holding(QStringLiteral("山田太郎"))->setFocus();
        QTest::mouseClick(ui.button("更　新"), Qt::LeftButton);
        EXPECT_EQ(prompter.last(), blankId ? "患者IDを入力して下さい。" : "検査日を入力して下さい。");
        EXPECT_EQ(QApplication::focusWidget(), box) << blankId;
        // The blanks stay in the box and are selected, so the next key typed replaces them.
        EXPECT_EQ(box->selectedText(), QStringLiteral("  ")) << blankId;
        EXPECT_EQ(data.HeadValue("00000001", "KANJYAID"), "P1");
    }
}

// P1 has a single record, so both steps fail. A failed step must give its message without loading
// anything, since a reload would put 山田太郎 and 20261215 back over the typed text.
TEST(FormDataEdit, AStepPastThePatientsFirstOrLastRecordKeepsWhatWasTyped)
{
    test::DetailDb data;
    test::FakePrompter prompter;
    auto form = ShowP1(data, prompter);
    DetailBoxes ui(*form);
    QLineEdit* name = ui.holding(QStringLiteral("山田太郎"));
    QLineEdit* ymd = ui.holding(QStringLiteral("20261215"));
    ASSERT_NE(name, nullptr);
    Retype(name, QStringLiteral("Yamada"));
    // The typed date is one day after the only record's, yet stepping back from here still finds
    // no earlier record.
    Retype(ymd, QStringLiteral("20261216"));
    for (const char* step : {"< 前", "次 >"}) {
        QTest::mouseClick(ui.button(step), Qt::LeftButton);
        EXPECT_EQ(name->text(), QStringLiteral("Yamada")) << step;
        EXPECT_EQ(ymd->text(), QStringLiteral("20261216")) << step;
    }
    // The blanks at the end belong to the messages, and the comparison counts them.
    EXPECT_EQ(prompter.messages, (std::vector<std::string>{"前のデータがありません。    ", "次のデータがありません。   "}));
}

TEST(FormDataEdit, AGlucoseEntryRelistsTheItemsAndKeepsWhatWasTyped)
{
    test::DetailDb data;
    data.AddHead({"00000001", "P1", "20261215", "093000", "2380", "GLU", "20", {}});
    data.AddPatient("P1", "山田太郎", "1", "19700101");
    data.AddItem("00000001", "0001", "2380001", "血糖", "110");
    data.AddMeisyo("3", "9000001", "空腹時血糖");
    DetailSettings settings;
    // The popup needs both settings: the glucose switch on, and the row's code 2380001 among the
    // glucose items.
    settings.kensaGlu = true;
    settings.gluItems = {"2380001"};
    test::FakePrompter prompter;
    FormDataEdit form(data.db(), settings, "00000001", &prompter);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    DetailBoxes ui(form);
    QLineEdit* name = ui.holding(QStringLiteral("山田太郎"));
    ASSERT_NE(name, nullptr);
    Retype(name, QStringLiteral("Yamada"));

    auto* tree = form.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();
    // The popup takes its first entry, the category, by the keyboard.
    bool picked = false;
    // Queued before the popup opens, because sendEvent does not return while the menu runs its own
    // event loop; the timer fires inside that loop. If no popup is up by then, picked stays false
    // and the test stops below.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
            picked = true;
        }
    });
    // The event needs the position twice, in the viewport and on the screen. It goes to the
    // viewport, which receives the mouse events of an item view.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &click);
    ASSERT_TRUE(picked);
    EXPECT_EQ(prompter.last(), "血糖変換を行いました。");
    // The list was read again: the row now shows the category's code in place of 2380001. The
    // typed name survives because the boxes are not reloaded with it.
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "9000001");
    EXPECT_EQ(name->text(), QStringLiteral("Yamada"));
    EXPECT_EQ(data.HeadValue("00000001", "KANJYAID"), "P1");
}

TEST(FormDataEdit, SeparatorLinesAndFontsOfTheUpperArea)
{
    test::DetailDb data;
    test::FakePrompter prompter;
    auto form = ShowP1(data, prompter);
    // Four grey lines across the right upper area.
    std::vector<int> tops;
    // The lines share one object name, so they are found together and checked as a group. The
    // width comes to 336.
    for (QFrame* line : form->findChildren<QFrame*>(QStringLiteral("Line1"))) {
        EXPECT_EQ(line->width(), (11880 - 6840) / 15);
        EXPECT_EQ(line->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
        tops.push_back(line->y());
    }
    // findChildren need not return the lines from top to bottom, so the positions are sorted
    // first: 16, 48, 80 and 136. Comparing whole lists checks the number of lines too.
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(tops, (std::vector<int>{240 / 15, 720 / 15, 1200 / 15, 2040 / 15}));
    // Boxes and the value labels at 11.25 points, the left panel's captions and the error text at 9.75.
    DetailBoxes ui(*form);
    int boxes = 0;
    for (QLineEdit* box : ui.boxes) {
        if (qobject_cast<qz::SComboBox*>(box->parentWidget())) continue;   // the lists' own edit lines
        EXPECT_DOUBLE_EQ(box->font().pointSizeF(), 11.25);
        ++boxes;
    }
    EXPECT_EQ(boxes, 7);
    // Searches again at each call and gives the first label with exactly this text, or null.
    auto label = [&](const char* text) -> QLabel* {
        for (QLabel* l : form->findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(text)) return l;
        return nullptr;
    };
    ASSERT_NE(label("(0490) XT-1800"), nullptr);
    EXPECT_DOUBLE_EQ(label("(0490) XT-1800")->font().pointSizeF(), 11.25);
    EXPECT_DOUBLE_EQ(label("20 ( 検査済 )")->font().pointSizeF(), 11.25);
    EXPECT_DOUBLE_EQ(label("患者ID")->font().pointSizeF(), 9.75);
    EXPECT_DOUBLE_EQ(label("検査者")->font().pointSizeF(), 9.75);
    EXPECT_TRUE(label("検 査 名")->font().pointSizeF() != 11.25 && label("検 査 名")->font().pointSizeF() != 9.75)
        << "the right area's captions keep the window's font";
}

} // namespace
} // namespace qz::detail
