/*
 * Drives the entry windows, the rack position window and a notice with a moving bar as live Qt
 * widgets on a test database, then checks what they show, where the focus goes and what reaches
 * the tables. The fixture builds a FormEntry around its own table, prompter and send hook, so a
 * test sets those members first and reads prompter.shown, sent and pages afterwards. Tests that
 * type by keys need an active window, because the keys go to whichever widget holds the focus.
 * Stored sets are read back by SQL under the key that the send hook or LblKey gives.
 */
#include "main/controls/QmButtonXPSilver.h"
#include "tests/main/TabLayoutCheck.h"
#include "main/controls/bevel/BevelExt.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/labelframe/WpXPLab.h"
#include "base/database/Kanjya.h"
#include "base/database/KensaHead.h"
#include "main/entry/FormEntry.h"
#include "main/entry/FormNaviDisp.h"
#include "main/entry/FormPosition.h"
#include "base/foundation/SettingsTables.h"
#include "tests/base/database/DbFixture.h"
#include "tests/support/ComboPick.h"
#include "tests/support/EnterSweep.h"
#include "tests/support/EventWait.h"
#include "tests/support/MessageBoxAnswer.h"

#include <QAction>
#include <QFrame>
#include <QTest>
#include <QDateEdit>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace qz::entry {
namespace {

// Takes the place of the message boxes, so no modal loop blocks a test. Notices and questions go
// into one list in the order they come, which lets a test compare a question and the notice after
// it as one sequence.
class FakePrompter : public qz::detail::Prompter {
public:
    void Message(const std::string& text, const std::string&, qz::detail::MsgIcon) override { shown.push_back(text); }
    bool Confirm(const std::string& text, const std::string&) override
    {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    // The reply to a question. It stays true throughout the tests here, so a store question put to
    // this prompter is accepted.
    bool answer = true;
};

// Table rows count from 1, the window's box arrays from 0: row 3 is TxtData[2] or SComboData[2].
// The rows cover three cases: a typed item, a row without a code, and an item with choices.
// "-_+_++" splits at the underscores into "-", "+" and "++".
qz::SettingsTable ThreeRows()
{
    qz::SettingsTable t;
    t.SetCell(1, 0, "1234567");
    t.SetCell(1, 1, "身長");
    t.SetCell(2, 0, "");
    t.SetCell(3, 0, "E03");
    t.SetCell(3, 1, "尿糖");
    t.SetCell(3, 2, "2");
    t.SetCell(3, 3, "-_+_++");
    t.SetCount(3);
    return t;
}

class EntryWindowTest : public qz::test::DbTest {
protected:
    // The hooks capture this and the window gets a pointer to the fixture's prompter, so the
    // window must be gone before the fixture is. The autoSend argument is captured by value
    // because the hook runs after this method has returned.
    std::unique_ptr<FormEntry> Form(EntryKind kind, bool autoSend = false)
    {
        EntryModel::Context ctx;
        ctx.db = &db;
        ctx.send = [this](const std::string& key) {
            sent.push_back(key);
            // Read at the time of the send, so a test can change the result for a window that is
            // already open.
            return sendCode;
        };
        EntryWindowOptions opt;
        opt.autoSend = [autoSend] { return autoSend; };
        opt.page = [this](const std::string& p) { pages.push_back(p); };
        return std::make_unique<FormEntry>(ctx, table, kind, opt, &prompter);
    }
    // Shown and active, as the main window opens it.
    std::unique_ptr<FormEntry> Active(EntryKind kind)
    {
        // The focus checks depend on activation, and the window system may grant it late, hence
        // the wait. The wait uses EXPECT because a fatal ASSERT cannot be used in a function that
        // returns a value.
        auto form = Form(kind);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    // Windows are built from this table, so a test that wants other rows assigns it before it
    // calls Form or Active.
    qz::SettingsTable table = ThreeRows();
    FakePrompter prompter;
    std::vector<std::string> sent, pages;
    int sendCode = 0;
};

TEST_F(EntryWindowTest, RowsAreLaidOutByKindAndTheFormUsesTheFormFont)
{
    auto form = Form(EntryKind::First);
    form->show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(*form);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    // QFontInfo reports the font that was really found, not the one asked for, so this also fails
    // on a machine where no IPA font is installed.
    EXPECT_TRUE(QFontInfo(form->font()).family().startsWith(QStringLiteral("IPA")));
    // isHidden asks for the box's own state, whatever its parents do. A row has both a text box
    // and a pull-down, and the kind of row and window decides which of them shows.
    EXPECT_FALSE(form->TxtData[0]->isHidden());
    EXPECT_FALSE(form->TxtData[1]->isEnabled());          // no code: greyed, never stored
    EXPECT_TRUE(form->TxtData[2]->isHidden());            // pull-down item
    EXPECT_FALSE(form->SComboData[2]->isHidden());
    // A blank entry comes before the three choices: "", "-", "+", "++". List indexes count from 1,
    // so "+" is 3 and "++" is 4; -1 stands for no choice.
    EXPECT_EQ(form->SComboData[2]->ListCount(), 4);
    EXPECT_EQ(form->SComboData[2]->Text(), QString()) << "the blank first choice";
    EXPECT_FALSE(form->SComboData[1]->isEnabled());
    EXPECT_TRUE(form->TxtData[3]->isHidden());            // past the table's rows
    EXPECT_EQ(form->ComboKai->ListCount(), 9);
    EXPECT_EQ(form->ComboKai->ListIndex(), -1);
    EXPECT_EQ(form->ComboKai->Style(), 1);
    EXPECT_EQ(form->XPContainer5, form->Picture1->widget()) << "the fields lie on the container";
    EXPECT_EQ(form->BevelExt2->parentWidget(), form->XPContainer5);

    auto second = Form(EntryKind::Second);
    // The second window has no count list at all and the pointer is null, so code that serves both
    // kinds must not touch ComboKai without a test.
    EXPECT_EQ(second->ComboKai, nullptr);
    EXPECT_FALSE(second->TxtData[2]->isHidden());         // every item typed here
    second->show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(*second);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }

    // Enter in the last row goes to the update button and scrolls back to the top.
    form->show();
    form->Picture1->verticalScrollBar()->setValue(100);
    // The argument counts from 0: 2 is the last of the three rows, so the focus goes to the button
    // and not to a further row.
    form->enterInRow(2);
    EXPECT_EQ(form->Picture1->verticalScrollBar()->value(), 0);
    // hasFocus is true only in an active window. This test does not wait for activation, so the
    // focus is required only if the window has it.
    EXPECT_TRUE(form->BtnUpdate->hasFocus() || !form->isActiveWindow());
}

TEST_F(EntryWindowTest, TheFirstWindowSelectsTheIdWhenItComesToTheFront)
{
    for (EntryKind kind : {EntryKind::First, EntryKind::Second}) {
        auto form = Form(kind);
        form->TxtID->setText(QStringLiteral("123"));
        form->TxtID->deselect();
        // The event is made by hand and delivered at once, so neither a window on the screen nor
        // an event loop is needed. The ID is deselected before, so a selection found afterwards
        // comes from the event; the second window must leave the ID unselected.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(form.get(), &activate);
        EXPECT_EQ(form->TxtID->selectedText(), kind == EntryKind::First ? QStringLiteral("123") : QString());
    }
}

TEST_F(EntryWindowTest, TypedValuesAreStoredAndSentFromTheWindow)
{
    qz::db::KanjyaSave(db, "77", "検査　花子", "", "2", "", "");
    // With autoSend on, update() stores the set and then passes its key to the send hook, which is
    // how the test learns the key.
    auto form = Form(EntryKind::First, true);
    form->TxtID->setText(QStringLiteral("77"));
    form->checkPatient();
    EXPECT_EQ(form->LblName->text(), QStringLiteral("検査　花子"));
    // Index 3 is stored as count "3". Index 3 in the pull-down below is "+", because the blank
    // takes index 1.
    form->ComboKai->setListIndex(3);
    form->TxtData[0]->setText(QStringLiteral("160"));
    form->SComboData[2]->setListIndex(3);
    form->update();
    ASSERT_EQ(sent.size(), 1u);
    const std::string key = sent[0];
    EXPECT_EQ(prompter.shown.back(), "更新・送信完了しました。");
    // The two columns are joined: status "30" followed by count "3".
    EXPECT_EQ(value("SELECT STATUS || KOMOKU08 FROM T_KENSAHEAD WHERE KEYNO = ?", {key}), "303");
    // Row 2 has no code and leaves no record, so two body records come from the three table rows.
    EXPECT_EQ(rows("SELECT KENSACD, KENSADT FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN", {key}),
              (std::vector<std::string>{"1234567|160", "E03|+"}));
    // A store empties the ID for the next patient, while the key label goes on naming the set just
    // stored.
    EXPECT_TRUE(form->TxtID->text().isEmpty());
    EXPECT_EQ(form->LblKey->text().toStdString(), key);
    EXPECT_TRUE(form->dataEdited());
    // The next set starts at the current time, also after a send that failed: the store stands
    // and the inputs are cleared all the same.
    EXPECT_EQ(form->TxtTime->text().size(), 6);
    sendCode = 5;
    // No patient is registered under 78 in this test. The set is stored and handed to the send
    // hook all the same.
    form->TxtID->setText(QStringLiteral("78"));
    form->TxtData[0]->setText(QStringLiteral("161"));
    form->update();
    ASSERT_EQ(sent.size(), 2u);
    // The notice is matched in part: it must say that the data is already stored although the send
    // gave an error code.
    EXPECT_NE(prompter.shown.back().find("データは更新済みですが"), std::string::npos);
    EXPECT_TRUE(form->TxtID->text().isEmpty());
    EXPECT_EQ(form->TxtTime->text().size(), 6);
    sendCode = 0;

    // Opened on the stored result, the window shows it.
    auto again = Form(EntryKind::First);
    // Filled from the key alone: the ID, the count and the pull-down value all come back without a
    // patient look-up by the test.
    again->showStored(key);
    EXPECT_EQ(again->TxtID->text(), QStringLiteral("77"));
    EXPECT_EQ(again->ComboKai->ListIndex(), 3);
    EXPECT_EQ(again->SComboData[2]->Text(), QStringLiteral("+"));
    // The ampersand must leave as %26. Left as it is, it would end the show parameter after "a"
    // and begin another one.
    again->TxtID->setText(QStringLiteral("a&b"));
    again->openPatientPage();
    EXPECT_EQ(pages, (std::vector<std::string>{"/~qzn/2000.cgi?show=a%26b"}));

    // An ID typed with blanks around it, then Enter: the patient of the ID without the blanks.
    auto typed = Form(EntryKind::First);
    typed->show();
    typed->TxtID->setFocus();
    // The keys are sent straight to the ID box, so this window need not be active. Enter has to
    // start the look-up by itself, as checkPatient is not called here.
    QTest::keyClicks(typed->TxtID, QStringLiteral(" 77 "));
    QTest::keyClick(typed->TxtID, Qt::Key_Return);
    EXPECT_EQ(typed->LblName->text(), QStringLiteral("検査　花子"));

    // A value pasted over two lines (LF alone, as a paste here brings) is stored as one line, and
    // an ID typed with leading zeros names the patient registered under its number form.
    qz::db::KanjyaSave(db, "123", "番号　一郎", "", "1", "", "");
    auto pasted = Form(EntryKind::Second, true);
    pasted->TxtID->setText(QStringLiteral("000123"));
    pasted->checkPatient();
    EXPECT_EQ(pasted->LblName->text(), QStringLiteral("番号　一郎"));
    // Both kinds of line end are dropped and nothing is put in their place, so "line1\nline2\r\n"
    // becomes "line1line2".
    pasted->TxtData[0]->setText(QStringLiteral("line1\nline2\r\n"));
    pasted->update();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(rows("SELECT KENSADT FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN", {sent[2]}),
              (std::vector<std::string>{"line1line2"}));
    // The head record takes the registered form of the ID: "000123" was typed, "123" is stored,
    // together with the patient's name.
    EXPECT_EQ(value("SELECT KANJYAID || '|' || SHIMEI FROM T_KENSAHEAD WHERE KEYNO = ?", {sent[2]}),
              "123|番号　一郎");

    // An empty ID is refused before the question.
    prompter.shown.clear();
    auto empty = Form(EntryKind::Second);
    empty->update();
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{"患者IDを入力してください。"}));
}

TEST_F(EntryWindowTest, PicksInTheListsLookUpAndAreStoredByTheSilverButton)
{
    qz::db::KanjyaSave(db, "77", "検査　花子", "", "2", "", "");
    auto form = Form(EntryKind::First);
    form->show();
    form->TxtID->setText(QStringLiteral("77"));
    form->checkPatient();
    // Picks through the list as a user does instead of setting the index, so whatever the window
    // has tied to a choice runs too. Position 5 is the fifth count and position 4 of the pull-down
    // is "++".
    ASSERT_TRUE(qz::test::PickEntry(*form->ComboKai, 5));        // "5回目"
    ASSERT_TRUE(qz::test::PickEntry(*form->SComboData[2], 4));   // "++"
    EXPECT_EQ(form->SComboData[2]->Text(), QStringLiteral("++"));
    prompter.shown.clear();
    form->BtnUpdate->click();
    // This window was built without autoSend, so the closing notice speaks of the update alone,
    // not of a send.
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{"データを更新します。", "更新完了しました。"}));
    const std::string key = form->LblKey->text().toStdString();
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(value("SELECT KOMOKU08 FROM T_KENSAHEAD WHERE KEYNO = ?", {key}), "5");
    // Row 1 was left empty and gives no record; only the picked value is stored.
    EXPECT_EQ(rows("SELECT KENSACD, KENSADT FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN", {key}),
              (std::vector<std::string>{"E03|++"}));

    // Each pick of a count looks the set up: another count finds nothing, the stored one shows it.
    auto again = Form(EntryKind::First);
    again->show();
    again->TxtID->setText(QStringLiteral("77"));
    ASSERT_TRUE(qz::test::PickEntry(*again->ComboKai, 3));   // "3回目"
    // ID 77 has a set for count 5 only. Count 3 must therefore leave the key and the pull-down
    // empty, and going back to 5 must bring both back.
    EXPECT_TRUE(again->LblKey->text().isEmpty());
    EXPECT_EQ(again->SComboData[2]->Text(), QString());
    ASSERT_TRUE(qz::test::PickEntry(*again->ComboKai, 5));
    EXPECT_EQ(again->LblKey->text().toStdString(), key);
    EXPECT_EQ(again->ComboKai->Text(), QStringLiteral("5回目"));
    EXPECT_EQ(again->SComboData[2]->Text(), QStringLiteral("++"));

    // The send button sends the shown set.
    again->BtnSend->click();
    EXPECT_EQ(sent, (std::vector<std::string>{key}));
}

// The set a keyboard user types: three typed items.
qz::SettingsTable VitalRows()
{
    qz::SettingsTable t;
    t.SetCell(1, 0, "9998010");
    t.SetCell(1, 1, "身長");
    t.SetCell(2, 0, "9998020");
    t.SetCell(2, 1, "体温");
    t.SetCell(3, 0, "9998030");
    t.SetCell(3, 1, "脈拍");
    t.SetCount(3);
    return t;
}

// Types into the focused box, as a user who never touches the mouse, and lets the window's
// queued work run as the event loop does between two keys.
void Type(const QString& text, Qt::Key end = Qt::Key_Return)
{
    // The focused widget is asked for again before the end key, since typing may have moved the
    // focus. An empty text sends the end key alone, which leaves a box as it is and steps on. Some
    // widget must hold the focus when this is called.
    if (!text.isEmpty()) QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), end);
    QCoreApplication::processEvents();
}

TEST_F(EntryWindowTest, EnterLooksThePatientUpAndWalksTheRowsWithoutStoring)
{
    qz::db::KanjyaSave(db, "1234", "山田　太郎", "", "1", "", "");
    table = VitalRows();
    // Both passes share the prompter and the database, so each starts by emptying the texts and
    // ends by deleting its records. Without that the count of 0 below would fail in the second
    // pass.
    for (EntryKind kind : {EntryKind::First, EntryKind::Second}) {
        SCOPED_TRACE(kind == EntryKind::First ? "first window" : "second window");
        auto form = Active(kind);
        ASSERT_EQ(QApplication::focusWidget(), form->TxtID);
        prompter.shown.clear();
        Type(QStringLiteral("1234"));
        EXPECT_EQ(form->LblName->text(), QStringLiteral("山田　太郎"));
        EXPECT_EQ(QApplication::focusWidget(), form->TxtData[0]);
        Type(QStringLiteral("170"));
        EXPECT_EQ(QApplication::focusWidget(), form->TxtData[1]);
        Type(QStringLiteral("36.5"));
        EXPECT_EQ(QApplication::focusWidget(), form->TxtData[2]);
        Type(QStringLiteral("72"));
        EXPECT_EQ(QApplication::focusWidget(), form->BtnUpdate) << "Enter in the last row goes to the store button";
        EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.shown);
        // The walk through the rows must not store by itself. Only the press of the button further
        // down may create the head record.
        EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSAHEAD"), "0") << "nothing stored before the store button";
        EXPECT_EQ(form->TxtID->text(), QStringLiteral("1234"));

        // The store button, pressed by its space bar, stores what was typed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(prompter.shown, (std::vector<std::string>{"データを更新します。", "更新完了しました。"}));
        const std::string key = form->LblKey->text().toStdString();
        ASSERT_FALSE(key.empty());
        EXPECT_EQ(value("SELECT KANJYAID FROM T_KENSAHEAD WHERE KEYNO = ?", {key}), "1234");
        EXPECT_EQ(rows("SELECT KENSACD, KENSADT FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN", {key}),
                  (std::vector<std::string>{"9998010|170", "9998020|36.5", "9998030|72"}));
        db.exec("DELETE FROM T_KENSABODY");
        db.exec("DELETE FROM T_KENSAHEAD");
    }

    // Enter in every other box of the window presses nothing either.
    auto form = Form(EntryKind::First);
    prompter.shown.clear();
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(*form);
    // A lower bound shows that the sweep really reached the boxes; an empty list of faults would
    // prove nothing if none had been tried.
    EXPECT_GE(sweep.boxes, 5);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    // Only the store question is counted. Other texts may come up while Enter is tried in boxes
    // with nothing filled in.
    EXPECT_EQ(std::count(prompter.shown.begin(), prompter.shown.end(), "データを更新します。"), 0);
}

// Tab from the last row goes on to a box that shows its focus, never to the pane that scrolls the
// rows: the arrow keys then scroll nothing away.
TEST_F(EntryWindowTest, TabFromTheLastRowGoesToABoxThatShowsItsFocus)
{
    qz::db::KanjyaSave(db, "1234", "山田　太郎", "", "1", "", "");
    table = VitalRows();
    for (EntryKind kind : {EntryKind::First, EntryKind::Second}) {
        SCOPED_TRACE(kind == EntryKind::First ? "first window" : "second window");
        auto form = Active(kind);
        Type(QStringLiteral("1234"));
        // The reason is given as Tab, so the box takes the focus in the way it would from the
        // keyboard.
        form->TxtData[2]->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), form->TxtData[2]);
        // Taken before Tab is pressed, so the comparison after the arrow keys catches a scroll
        // caused by the focus change as well as one caused by the keys.
        const int scrolled = form->Picture1->verticalScrollBar()->value();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), form->Picture1);
        EXPECT_EQ(QApplication::focusWidget(), form->TxtID);
        // A scroll pane with the focus would move on these two keys, while the ID box does nothing
        // with them that shifts the rows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        EXPECT_EQ(form->Picture1->verticalScrollBar()->value(), scrolled);
        // Shift+Tab back from 患者ID reaches a box in sight, never the pane.
        QTest::keyClick(form->TxtID, Qt::Key_Tab, Qt::ShiftModifier);
        QWidget* back = QApplication::focusWidget();
        ASSERT_NE(back, nullptr);
        EXPECT_NE(back, form->Picture1);
        EXPECT_NE(back, form->TxtID);
        // Both rectangles are put into screen coordinates, because the box and the viewport have
        // different parents. Touching the viewport is enough: a box that is partly in sight
        // passes.
        const QRect seen(form->Picture1->viewport()->mapToGlobal(QPoint(0, 0)), form->Picture1->viewport()->size());
        EXPECT_TRUE(seen.intersects(QRect(back->mapToGlobal(QPoint(0, 0)), back->size())));
    }
}

// A stored set shown by the ID look-up is corrected by keys alone: row 1 takes the focus with its
// text selected, so what is typed there replaces the stored value.
TEST_F(EntryWindowTest, AValueTypedOverTheLookedUpSetReplacesRowOne)
{
    qz::db::KanjyaSave(db, "1234", "山田　太郎", "", "1", "", "");
    table = VitalRows();
    for (EntryKind kind : {EntryKind::First, EntryKind::Second}) {
        SCOPED_TRACE(kind == EntryKind::First ? "first window" : "second window");
        // The key is read below without a condition, so there must be just one head record.
        // Deleting at the start of the pass removes the set the first window kind left.
        db.exec("DELETE FROM T_KENSABODY");
        db.exec("DELETE FROM T_KENSAHEAD");
        {
            // The block closes the storing window before the next one opens, so what is shown
            // later comes from the database and not from boxes still filled.
            auto first = Form(kind);
            first->TxtID->setText(QStringLiteral("1234"));
            first->checkPatient();
            first->TxtData[0]->setText(QStringLiteral("170"));
            first->TxtData[1]->setText(QStringLiteral("36.5"));
            first->update();
        }
        const std::string key = value("SELECT KEYNO FROM T_KENSAHEAD");
        ASSERT_FALSE(key.empty());

        auto form = Form(kind);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_EQ(QApplication::focusWidget(), form->TxtID);
        Type(QStringLiteral("1234"));
        EXPECT_EQ(form->LblKey->text().toStdString(), key);
        ASSERT_EQ(QApplication::focusWidget(), form->TxtData[0]);
        // The selection is what makes the typed text replace the old one. Without it "171" would
        // be added to "170" instead of taking its place.
        EXPECT_EQ(form->TxtData[0]->selectedText(), QStringLiteral("170"));
        Type(QStringLiteral("171"));
        // Two bare Enters pass rows 2 and 3 unchanged: 36.5 stays, and the empty row 3 leaves no
        // record.
        Type(QString());
        Type(QString());
        ASSERT_EQ(QApplication::focusWidget(), form->BtnUpdate);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The records are read under the key from before the correction, so the same set has been
        // changed and not a second one added.
        EXPECT_EQ(rows("SELECT KENSACD, KENSADT FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN", {key}),
                  (std::vector<std::string>{"9998010|171", "9998020|36.5"}));
    }
}

// A value that is none of a pull-down's choices (the second window takes any text) is shown on an
// entry of its own in the first window, and the set stored again there keeps it.
TEST_F(EntryWindowTest, AStoredValueThatIsNoneOfThePullDownsChoicesIsShownAndKept)
{
    // The second window shows row 3 as a plain box.
    auto storeTyped = [&](const char* id, const char* row1, const char* row3) {
        auto second = Form(EntryKind::Second);
        second->TxtID->setText(QString::fromUtf8(id));
        second->checkPatient();
        second->TxtData[0]->setText(QString::fromUtf8(row1));
        second->TxtData[2]->setText(QString::fromUtf8(row3));
        second->update();
    };
    qz::db::KanjyaSave(db, "77", "検査　花子", "", "2", "", "");
    storeTyped("77", "170", "2+");
    const std::string key = value("SELECT KEYNO FROM T_KENSAHEAD");
    ASSERT_FALSE(key.empty());

    auto form = Form(EntryKind::First);
    form->show();
    form->TxtID->setText(QStringLiteral("77"));
    form->checkPatient();
    EXPECT_EQ(form->LblKey->text().toStdString(), key);
    EXPECT_EQ(form->SComboData[2]->Text(), QStringLiteral("2+"));
    // Blank, "-", "+", "++" and the stored "2+" make five. Without an entry of its own the value
    // could not be shown, and the next store would lose it.
    EXPECT_EQ(form->SComboData[2]->ListCount(), 5) << "the three choices, the blank and the stored value";
    // Only row 1 is changed, so "2+" has to survive a store in which nobody touched the pull-down.
    form->TxtData[0]->setText(QStringLiteral("171"));
    form->update();
    EXPECT_EQ(rows("SELECT KENSACD, KENSADT FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN", {key}),
              (std::vector<std::string>{"1234567|171", "E03|2+"}));

    // A set with one of the choices gives the row back its own choices.
    qz::db::KanjyaSave(db, "78", "検査　次郎", "", "1", "", "");
    storeTyped("78", "", "+");
    // The same window goes on to another patient. The entry added for "2+" must be gone, which
    // brings the count back from five to four, with "+" at index 3.
    form->TxtID->setText(QStringLiteral("78"));
    form->checkPatient();
    EXPECT_EQ(form->SComboData[2]->ListCount(), 4);
    EXPECT_EQ(form->SComboData[2]->ListIndex(), 3);
}

TEST_F(EntryWindowTest, EscClosesNeitherWindowAndKeepsWhatWasTyped)
{
    qz::db::KanjyaSave(db, "1234", "山田　太郎", "", "1", "", "");
    table = VitalRows();
    for (EntryKind kind : {EntryKind::First, EntryKind::Second}) {
        SCOPED_TRACE(kind == EntryKind::First ? "first window" : "second window");
        auto form = Active(kind);
        Type(QStringLiteral("1234"));
        // Esc takes the place of Enter as the last key, so the value is still in the box being
        // edited when it arrives.
        Type(QStringLiteral("158"), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->TxtData[0]->text(), QStringLiteral("158"));
        const qz::test::EnterSweep sweep = qz::test::SweepEscape(*form);
        // Makes sure boxes were really tried, since an empty fault list alone could come from a
        // sweep that found none.
        EXPECT_GE(sweep.boxes, 3);
        EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
        EXPECT_EQ(form->TxtData[0]->text(), QStringLiteral("158"));
        EXPECT_EQ(form->TxtID->text(), QStringLiteral("1234"));
        EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.shown);

        // The menu's 終了 closes it.
        QAction* exit = nullptr;
        // The entry is found by its full text, including the & that marks its shortcut letter. A
        // changed caption leaves the pointer null and stops the test before the trigger.
        for (QAction* a : form->findChildren<QAction*>())
            if (a->text() == QStringLiteral("終了(&X)")) exit = a;
        ASSERT_NE(exit, nullptr);
        exit->trigger();
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(EntryWindowTest, AfterACancelledStoreQuestionTheFocusStaysWhereTheOperatorPutsIt)
{
    // The window's own message boxes, answered by keys as an operator does.
    qz::db::KanjyaSave(db, "1234", "山田　太郎", "", "1", "", "");
    table = VitalRows();
    EntryModel::Context ctx;
    ctx.db = &db;
    // No prompter is passed, so the window opens its real message boxes. The context has no send
    // hook, and the test never sends.
    FormEntry form(ctx, table, EntryKind::First, EntryWindowOptions{});
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    {
        // Watches the walk through the rows for boxes that nobody expects. It must be gone before
        // the store question below, which is expected and is answered by other means.
        qz::test::ModalCloser unexpected(&form);
        Type(QStringLiteral("1234"));
        Type(QStringLiteral("170"));
        Type(QStringLiteral("36.5"));
        Type(QStringLiteral("72"));
        ASSERT_TRUE(unexpected.opened.empty()) << ::testing::PrintToString(unexpected.opened);
    }
    ASSERT_EQ(QApplication::focusWidget(), form.BtnUpdate);
    QString question;
    // Has to be set up before the key press: the modal box holds up keyClick until it is answered,
    // so a later call would never be reached. Esc stands for a refusal.
    qz::test::AnswerMessageBoxByKey(Qt::Key_Escape, &question);
    QTest::keyClick(form.BtnUpdate, Qt::Key_Space);
    EXPECT_EQ(question, QStringLiteral("データを更新します。"));
    // The window system gives the activation back to the window once its box is gone (by hand
    // here: the test platform leaves no window active).
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Getting the activation back after its own box must not move the focus to the ID, as coming
    // from another window does at the end of this test.
    EXPECT_EQ(QApplication::focusWidget(), form.BtnUpdate) << "the window's own box closing brings no window to the front";
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSAHEAD"), "0");

    // A click in row 2's value box keeps the focus there: what is typed next lands in it.
    QTest::mouseClick(form.TxtData[1], Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form.TxtData[1]);
    // The box still holds 36.5; with all of it selected, the typed 37.0 replaces it.
    form.TxtData[1]->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("37.0"));
    EXPECT_EQ(form.TxtData[1]->text(), QStringLiteral("37.0"));
    EXPECT_EQ(form.TxtID->text(), QStringLiteral("1234"));
    EXPECT_EQ(form.TxtData[0]->text(), QStringLiteral("170"));

    // Coming to the front from another window of the program selects the ID for the next patient.
    QDialog other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // This time the activation comes from a separate window, so the ID is selected and the next
    // number typed replaces it.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.TxtID);
    EXPECT_EQ(form.TxtID->selectedText(), QStringLiteral("1234"));
}

TEST_F(EntryWindowTest, EnterWalksTheRackPositionsRoundAndPressesNoButton)
{
    qz::db::KanjyaSave(db, "501", "検査　一郎", "", "1", "", "");
    // The window writes into this table as positions are filled, so the table must outlive it.
    qz::db::RackTable rack;
    // The window gets names only through this hook. The ID goes in as it is, and the name found
    // for it comes back for the label.
    FormPosition form(rack, [this](const std::string& id) {
        qz::db::Patient p;
        qz::db::KanjyaGet(db, id, p);
        return p.name;
    });
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(QApplication::focusWidget(), form.TxtKid[1]);
    // Position boxes count from 1 to 10. Enter goes from n to n + 1 and from 10 back to 1, and the
    // IDs typed are 501 to 510.
    for (int n = 1; n <= 10; ++n) {
        Type(QString::number(500 + n));
        EXPECT_EQ(QApplication::focusWidget(), form.TxtKid[n == 10 ? 1 : n + 1]) << "after position " << n;
    }
    EXPECT_EQ(form.LblName[1]->text(), QStringLiteral("検査　一郎"));
    EXPECT_EQ(rack.ids[10], "510");

    const qz::test::EnterSweep sweep = qz::test::SweepEnter(form);
    EXPECT_EQ(sweep.boxes, 10);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_TRUE(form.isVisible());

    // The menu and the close box close it, not Esc: the positions typed stay on the window.
    const qz::test::EnterSweep escape = qz::test::SweepEscape(form);
    EXPECT_EQ(escape.boxes, 10);
    EXPECT_TRUE(escape.faults.empty()) << ::testing::PrintToString(escape.faults);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.TxtKid[10]->text(), QStringLiteral("510"));
}

TEST_F(EntryWindowTest, RackPositionsFeedTheImportOnce)
{
    qz::db::KanjyaSave(db, "501", "検査　一郎", "", "1", "", "");
    qz::db::RackTable rack;
    // Set before the window is built, to show that it opens with the entries the table already
    // holds.
    rack.ids[4] = "old";
    FormPosition form(rack, [this](const std::string& id) {
        qz::db::Patient p;
        qz::db::KanjyaGet(db, id, p);
        return p.name;
    });
    EXPECT_EQ(form.TxtNo[1]->text(), QStringLiteral("01"));
    form.show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(form);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    auto* frame = qobject_cast<qz::controls::WpXPLab*>(form.TxtKid[1]->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Caption(), QStringLiteral("ラックポジション情報入力"));
    EXPECT_EQ(form.TxtKid[4]->text(), QStringLiteral("old"));
    form.emptyAll();
    // Emptying the window must empty the shared table as well, or the import would still use an ID
    // that is no longer shown.
    EXPECT_EQ(rack.ids[4], "");
    form.TxtKid[3]->setText(QStringLiteral(" 501 "));
    form.positionLeft(3);
    EXPECT_EQ(form.LblName[3]->text(), QStringLiteral("検査　一郎"));
    // The look-up ignores the blanks, since the name for "501" is found, but the table keeps the
    // text exactly as typed.
    EXPECT_EQ(rack.ids[3], " 501 ") << "the entry keeps the blanks";

    // The order of the cases matters. The first "3" takes the entry " 501 " and uses it up, so the
    // second "3" gets nothing. Positions 0 and 15 lie outside 1 to 10 and give an empty ID, 21
    // gives the "R-9" set in field 3, and "x" gives "0".
    struct Case {
        const char* position;
        const char* patient;
    } cases[] = {{"3", " 501 "}, {"3", ""}, {"0", ""}, {"15", ""}, {"21", "R-9"}, {"x", "0"}};
    int n = 1;
    for (const auto& c : cases) {
        qz::db::JyusinData d;
        d.set(0, 0, "20240506");
        d.set(0, 1, "101500");
        d.set(0, 3, "R-9");
        d.set(0, 4, "0120");
        d.set(0, 25, c.position);
        qz::db::HeadSaveContext ctx;
        ctx.idEntry = "4";
        ctx.rack = &rack;
        // Each case is saved under a key of its own, "00000001" to "00000006", so no case
        // overwrites the one before.
        const std::string key = "0000000" + std::to_string(n++);
        qz::db::KensaHeadSave(db, key, d, "", ctx);
        EXPECT_EQ(value("SELECT KANJYAID FROM T_KENSAHEAD WHERE KEYNO = ?", {key}), c.patient) << c.position;
    }
    // The import has also emptied the box and the name in the open window, so the operator sees
    // that position 3 is free again.
    EXPECT_TRUE(form.TxtKid[3]->text().isEmpty());
    EXPECT_TRUE(form.LblName[3]->text().isEmpty());

    // A site that fixes its windows' position (DispPos "1", DispX 100, DispY 50) places this one too.
    FormPosition placed(rack, nullptr, nullptr, qz::detail::WindowPlaceOf("1", "100", "50"));
    EXPECT_EQ(placed.pos(), QPoint(100, 50));
}

TEST(NaviDisp, BarSweepsBothWaysAndTheWindowBlinksAndCloses)
{
    NavBar bar;
    // At rest both pictures lie just outside the track: one a full picture width left of it, the
    // other at its right end.
    EXPECT_EQ(bar.leftToRight(), -NavBar::kPictureWidth);
    EXPECT_EQ(bar.rightToLeft(), NavBar::kTrackWidth);
    // The delay is held within 1 to 100: 0 and -5 become 1, and 500 becomes 100.
    for (int ms : {0, -5}) {
        bar.setDelay(ms);
        EXPECT_EQ(bar.delay(), 1);
    }
    bar.setDelay(500);
    EXPECT_EQ(bar.delay(), 100);
    int steps = 0;
    while (bar.leftToRight() < NavBar::kTrackWidth) {
        bar.step();
        ++steps;
    }
    EXPECT_EQ(bar.rightToLeft(), NavBar::kTrackWidth) << "the second picture waits for the first";
    // The first picture has left the track by now, so this step is the first to move the second
    // one, by kStep to the left.
    bar.step();
    EXPECT_EQ(bar.rightToLeft(), NavBar::kTrackWidth - NavBar::kStep);
    // The loop ends when the second picture is put back at the right end. The limit of 200 keeps a
    // bar that never returns from hanging the test.
    for (int i = 0; i < 200 && bar.rightToLeft() != NavBar::kTrackWidth; ++i) bar.step();
    EXPECT_EQ(bar.leftToRight(), -NavBar::kPictureWidth) << "both out: back to the start";

    FormNaviDisp form;
    EXPECT_EQ(form.LblMsg->text(), QStringLiteral("院内検査データ取込システム　起動中"));
    EXPECT_EQ(form.Timer1.interval(), 700);
    // In milliseconds: the window closes by itself after ten seconds unless the button closes it
    // sooner.
    EXPECT_EQ(form.Timer2.interval(), 10000);
    EXPECT_TRUE(form.NAV_Bar_Lrg1->animating());
    EXPECT_EQ(form.NAV_Bar_Lrg1->delay(), 50);
    const QColor before = form.LblMsg->palette().color(QPalette::WindowText);
    // The colour switches between two values, so one call must change it and a second must bring
    // the first colour back.
    form.blink();
    EXPECT_NE(form.LblMsg->palette().color(QPalette::WindowText), before);
    form.blink();
    EXPECT_EQ(form.LblMsg->palette().color(QPalette::WindowText), before);
    form.show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(form);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    EXPECT_TRUE(form.Line2->isVisible());
    // Esc is no way out: only the timer and the button close the window.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    // Starting the timer again with one millisecond replaces the ten seconds, so the closing can
    // be checked without the wait.
    form.Timer2.start(1);
    EXPECT_TRUE(qz::test::EventsUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.buttonOk->text(), QStringLiteral("キャンセル"));

    // DispPos "1", DispX 100, DispY 50: the window stands there.
    FormNaviDisp placed(nullptr, qz::detail::WindowPlaceOf("1", "100", "50"));
    EXPECT_EQ(placed.pos(), QPoint(100, 50));
}

} // namespace
} // namespace qz::entry
