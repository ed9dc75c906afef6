/*
 * Drives the four master windows as a user would, through their named boxes, buttons and list
 * headings, and reads the outcome from the list, the count text and a prompter that records
 * instead of asking. Each test fills the tables and the context first and then constructs the
 * form, because the patient, order and instrument browsers run their first search while being
 * constructed. Failures are provoked in the database itself, by renaming a table or adding a
 * trigger that aborts, so the forms meet genuine SQLite errors. Further tests cover layout, focus
 * order and the Enter key.
 */
#include "main/masterviews/MasterViews.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/foundation/PrintHelpers.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "tests/main/detail/DetailFixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QGuiApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include "tests/support/HeaderClick.h"
#include "tests/support/PointerPrompter.h"
#include "tests/support/EnterSweep.h"
#include "tests/main/TabLayoutCheck.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qz::masterviews {
namespace {

namespace fs = std::filesystem;
using qz::detail::test::FakePrompter;

struct ViewTest : ::testing::Test {
    qz::detail::test::DetailDb results;
    qz::sql::Database& db = results.db();
    // Keeps messages, titles, icons and questions for the checks. Queued answers are used up one
    // by one; once none is left a question counts as confirmed, which several tests rely on when
    // they delete or save without setting an answer.
    FakePrompter prompter;
    ViewContext ctx;

    void SetUp() override
    {
        ctx.db = &db;
        ctx.prompter = &prompter;
    }
    // The IDs are padded to four digits so that their text order is also their numeric order;
    // unpadded, "10" would come before "2" and the expected page bounds would not hold.
    void Patients(int count)
    {
        qz::sql::Transaction t(db);
        qz::sql::Statement st(db, "INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SEX) VALUES (?, '患者', '1')");
        for (int i = 1; i <= count; ++i) {
            char id[8];
            std::snprintf(id, sizeof id, "%04d", i);
            st.bind(1, id);
            st.run();
            st.reset();
        }
        t.commit();
    }
    template <typename W>
    static W* Child(QWidget& form, const char* name)
    {
        W* w = form.findChild<W*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Calls click() directly, which works on a form that was never shown. Tests that need genuine
    // mouse events show the form and use QTest.
    static void Click(QWidget& form, const char* name) { Child<QPushButton>(form, name)->click(); }
    // The first and last ID on the list and its row count.
    static std::string Shown(QTreeWidget* list)
    {
        const int n = list->topLevelItemCount();
        // An empty list has no first item to read, so it gets a word of its own.
        if (n == 0) return "empty";
        return list->topLevelItem(0)->text(0).toStdString() + ".." + list->topLevelItem(n - 1)->text(0).toStdString() +
               " (" + std::to_string(n) + ")";
    }
    // Row numbers are positions as displayed, so after a sort they no longer follow the order of
    // the query. Any earlier selection is dropped first.
    static void SelectRows(QTreeWidget* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int r : rows) list->topLevelItem(r)->setSelected(true);
    }
    static bool IpaFont(QWidget& w)
    {
        // QFontInfo reports the font really in use after matching, whereas the widget's font()
        // would only repeat the family asked for.
        const QString family = QFontInfo(w.font()).family();
        return family.startsWith(QStringLiteral("IPA")) || family == QStringLiteral("MS UI Gothic");
    }
};

TEST_F(ViewTest, PatientListPagesOneHundredTwentyRowsFiftyAtATime)
{
    Patients(120);
    FormKanjyaView form(ctx);
    EXPECT_EQ(form.windowTitle().toStdString(), "患者一覧");
    EXPECT_TRUE(IpaFont(form));
    EXPECT_EQ(form.list()->objectName().toStdString(), "LViewKanjya");
    EXPECT_EQ(form.countText().toStdString(), "120 件抽出");
    struct Step {
        // Null means no click: the first step checks the page the form opens with.
        const char* button;
        const char* shown;
    } steps[] = {
        {nullptr, "0001..0050 (50)"},     {"BtnNext", "0051..0100 (50)"}, {"BtnNext", "0101..0120 (20)"},
        {"BtnNext", "0101..0120 (20)"},   {"BtnBack", "0051..0100 (50)"}, {"BtnLast", "0101..0120 (20)"},
        {"BtnTop", "0001..0050 (50)"},    {"BtnBack", "0001..0050 (50)"},
    };
    // The steps build on each other. With 120 rows the pages start at 1, 51 and 101; Next on the
    // last page and Back on the first leave the list as it is, and Back from 101 returns to 51.
    for (const Step& s : steps) {
        if (s.button) Click(form, s.button);
        EXPECT_EQ(Shown(form.list()), s.shown) << (s.button ? s.button : "open");
    }
    // A heading click sorts the page shown only: real clicks, ascending then reversed. The list
    // stays sorted: the next page, a new search and a delete show their rows in that order.
    form.show();
    qz::test::ClickHeader(form.list(), 0);
    EXPECT_EQ(Shown(form.list()), "0001..0050 (50)");
    qz::test::ClickHeader(form.list(), 0);
    EXPECT_EQ(Shown(form.list()), "0050..0001 (50)");
    Click(form, "BtnNext");
    // The page is cut from the query's order first and sorted afterwards, so page 2 still holds
    // 0051 to 0100, only reversed.
    EXPECT_EQ(Shown(form.list()), "0100..0051 (50)");
    EXPECT_EQ(form.countText().toStdString(), "120 件抽出");
    Click(form, "BtnSearch");
    EXPECT_EQ(Shown(form.list()), "0050..0001 (50)");
    prompter.answers = {true};
    SelectRows(form.list(), {0});   // 0050
    Click(form, "BtnDelete");
    EXPECT_EQ(form.countText().toStdString(), "119 件抽出");
    // With 0050 gone, 0051 moves up into the first fifty rows and, in descending order, stands on
    // top.
    EXPECT_EQ(Shown(form.list()), "0051..0001 (50)");
}

TEST_F(ViewTest, PatientSearchTrimsItsBoxesAndAFailedSearchKeepsTheList)
{
    Patients(3);
    FormKanjyaView form(ctx);
    form.show();
    Child<QLineEdit>(form, "txtKId")->setText(QStringLiteral(" 0002  "));
    QTest::mouseClick(Child<QmButtonXPSilver>(form, "BtnSearch"), Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(form, "txtKId")->text().toStdString(), "0002");
    EXPECT_EQ(Shown(form.list()), "0002..0002 (1)");
    EXPECT_EQ(form.countText().toStdString(), "1 件抽出");

    // The next search now fails with an SQLite error naming the missing table, while the list
    // still holds the row found before.
    db.exec("ALTER TABLE T_KANJYA RENAME TO T_KANJYA_GONE");
    Click(form, "BtnSearch");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.last().find("T_KANJYA"), std::string::npos) << prompter.last();
    EXPECT_EQ(prompter.titles.back(), "QZ_Varnet");
    EXPECT_EQ(Shown(form.list()), "0002..0002 (1)");
    EXPECT_EQ(form.countText().toStdString(), "1 件抽出");
}

TEST_F(ViewTest, EveryBrowserLoadsUnderTheHourglassAndEndsWithTheNormalPointer)
{
    // Without their tables the first search of the load fails, and its message shows the pointer.
    for (const char* table : {"T_KANJYA", "T_ORDER", "T_KENSAINIT"})
        db.exec(std::string("ALTER TABLE ") + table + " RENAME TO " + table + "_GONE");
    // Notes at each message whether the wait pointer was showing. It replaces the fixture's
    // prompter before the forms exist, since the failing searches run in their constructors.
    qz::test::PointerPrompter pointer;
    ctx.prompter = &pointer;
    { FormKanjyaView form(ctx); }
    { FormOrderView form(ctx); }
    { FormKikiData form(ctx); }
    EXPECT_EQ(pointer.waiting, (std::vector<bool>{true, true, true}));
    // Null means that no override is left on Qt's cursor stack: each hourglass was taken back,
    // even though the load failed.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ViewTest, PatientDeleteAsksRemovesAndAFailureEndsTheProgram)
{
    Patients(60);
    int ends = 0;
    // Counts the calls instead of ending the process, so the test can go on to check what happened
    // before.
    ctx.endProgram = [&] { ++ends; };
    std::vector<std::string> logged;
    ctx.log = [&](const std::string& line) { logged.push_back(line); };
    FormKanjyaView form(ctx);
    // With nothing selected there is a message and no question.
    Click(form, "BtnDelete");
    EXPECT_EQ(prompter.last(), "データが選択されていません。");

    // Cancel changes nothing; OK deletes the three and comes back to page 1 with the new count.
    Click(form, "BtnNext");
    // Positions on page 2, so these are 0051, 0053 and 0055. That is why page 1 still runs from
    // 0001 to 0050 after they are deleted.
    SelectRows(form.list(), {0, 2, 4});
    prompter.answers = {false};
    Click(form, "BtnDelete");
    EXPECT_EQ(prompter.questions.back(), "3 件を削除します。");
    EXPECT_EQ(form.countText().toStdString(), "60 件抽出");
    // Selected anew, so the step does not depend on whether cancelling kept the selection. The one
    // queued answer is spent, so this time the question is confirmed.
    SelectRows(form.list(), {0, 2, 4});
    Click(form, "BtnDelete");
    EXPECT_EQ(form.countText().toStdString(), "57 件抽出");
    EXPECT_EQ(Shown(form.list()), "0001..0050 (50)");

    EXPECT_EQ(ends, 0);

    // A failing delete is shown under the critical icon with the routine's text alone (its cause
    // goes to the log), then the program ends.
    db.exec("CREATE TRIGGER no_delete BEFORE DELETE ON T_KANJYA BEGIN SELECT RAISE(ABORT, 'locked'); END");
    SelectRows(form.list(), {0, 1});
    Click(form, "BtnDelete");
    EXPECT_EQ(prompter.last(), "システムエラー KanjyaDelete ");
    ASSERT_EQ(logged.size(), 1u);
    // rfind with position 0 tests the beginning: the log line opens with the text shown to the
    // user, and the cause follows.
    EXPECT_EQ(logged[0].rfind("システムエラー KanjyaDelete ", 0), 0u) << logged[0];
    EXPECT_NE(logged[0].find("locked"), std::string::npos) << logged[0];
    EXPECT_EQ(prompter.icons.back(), qz::detail::MsgIcon::Critical);
    // Two rows were selected, so a second attempt would have produced the same message twice.
    EXPECT_EQ(std::count(prompter.messages.begin(), prompter.messages.end(), prompter.last()), 1)
        << "one message, the second row not tried";
    EXPECT_EQ(ends, 1);
}

TEST_F(ViewTest, OrderListOpensOnTodayAndDeletesByItsKey)
{
    // The form opens on the current date, so the orders it should list must carry that date in the
    // table's eight-digit form.
    const std::string today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
    // B2 goes in first, so finding A1 on top shows that the list is ordered by the order number
    // and not by insertion.
    for (const char* cd : {"B2", "A1"})
        qz::sql::Statement(db, "INSERT INTO T_ORDER (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD, KANJYAID, KANJYANM) "
                               "VALUES (?, '0000', '0490', ?, '11', '山田')")
            .bindAll(today, cd)
            .run();
    // Outside the opening date range: it is missing from the first count of 2 and appears once the
    // start date is moved back.
    qz::sql::Statement(db, "INSERT INTO T_ORDER (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD) VALUES ('20200101', '0000', "
                           "'0490', 'OLD')")
        .run();
    FormOrderView form(ctx);
    EXPECT_TRUE(IpaFont(form));
    EXPECT_EQ(form.list()->objectName().toStdString(), "LViewOrder");
    EXPECT_EQ(form.countText().toStdString(), "2 件抽出");
    EXPECT_EQ(form.list()->topLevelItem(0)->text(1).toStdString(), "A1");
    EXPECT_EQ(form.list()->topLevelItem(0)->text(2).toStdString(), "0490");

    Child<QDateEdit>(form, "DTPicker1")->setDate(QDate(2020, 1, 1));
    Click(form, "BtnSearch");
    EXPECT_EQ(form.countText().toStdString(), "3 件抽出");
    // Row 0 is now the order of 2020, so row 1 is today's A1. OLD and B2 remain, which gives the
    // two dates expected below.
    SelectRows(form.list(), {1});
    Click(form, "BtnDelete");
    EXPECT_EQ(form.countText().toStdString(), "2 件抽出");
    EXPECT_EQ(Shown(form.list()), "20200101.." + today + " (2)");
}

TEST_F(ViewTest, InstrumentListOpensOnlyAFourDigitCodesManual)
{
    const fs::path pdfs = fs::path(results.db().path()).parent_path() / "PDF";
    fs::create_directories(pdfs);
    // The one manual that exists; 0120 has a valid code but no file.
    std::ofstream(pdfs / "0490.pdf") << "%PDF";
    // "12/4" has four characters but not four digits. In code order the rows are 0120, 0490 and
    // 12/4, so 0490 is row 1.
    for (const char* code : {"0490", "0120", "12/4"})
        qz::sql::Statement(db, "INSERT INTO T_KENSAINIT (KENSAKIKICD, KENSAKIKINAME) VALUES (?, '機器')").bind(1, code).run();
    std::vector<fs::path> opened;
    ctx.pdfFolder = pdfs;
    // Records the path instead of starting a viewer.
    ctx.openFile = [&](const fs::path& p) { opened.push_back(p); };
    FormKikiData form(ctx);
    EXPECT_TRUE(IpaFont(form));
    ASSERT_EQ(form.list()->topLevelItemCount(), 3);

    form.openManual();
    EXPECT_EQ(prompter.last(), "選択して下さい。");
    struct Case {
        std::initializer_list<int> rows;
        const char* message;
    } cases[] = {{{0}, "機器別取扱説明書が見つかりません。    "}, {{2}, "機器別取扱説明書が見つかりません。    "}};
    // Row 0 lacks its file and row 2 has an unusable code; the user sees the same message for
    // both.
    for (const Case& c : cases) {
        SelectRows(form.list(), c.rows);
        form.openManual();
        EXPECT_EQ(prompter.last(), c.message);
    }
    SelectRows(form.list(), {1, 2});
    form.openManual();
    // With two rows selected only the manual of row 1 is opened. The list being this short also
    // shows that the refused attempts before it opened nothing.
    EXPECT_EQ(opened, (std::vector<fs::path>{pdfs / "0490.pdf"}));
}

// The name editor on the program's SQLite file.
TEST_F(ViewTest, NameEditorWritesAtOnceAndShowsFailuresNotCompletion)
{
    results.AddMeisyo("2", "2", "佐藤");
    results.AddMeisyo("3", "1", "食前");
    results.AddMeisyo("3", "9", "");   // an empty name is listed, so that it can be deleted
    ctx.msgTitle = "J-DOME";           // the registry installation: this window keeps the program's name
    FormMeisyo form(ctx);
    form.show();
    EXPECT_TRUE(IpaFont(form));
    // Fills the boxes only; nothing is checked or stored until update() is called.
    auto type = [&](const char* key, const char* name) {
        Child<QLineEdit>(form, "TxtKey")->setText(QString::fromUtf8(key));
        Child<QLineEdit>(form, "TxtMeisyo")->setText(QString::fromUtf8(name));
    };
    // Writes each row as number:key=name in displayed order, so a sort, a renumbering and a
    // changed name all show up in one string.
    auto lines = [&] {
        std::string out;
        for (int i = 0; i < form.list()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = form.list()->topLevelItem(i);
            out += (out.empty() ? "" : " ") + (it->text(0) + ":" + it->text(1) + "=" + it->text(2)).toStdString();
        }
        return out;
    };

    // The checks, in order.
    struct Bad {
        const char* category;
        const char* key;
        const char* name;
        const char* message;
    } bad[] = {{"", "1", "a", "名称のボタンを一度クリック後入力してください。"},
               {"2", " ", "a", "KEYを入力してください。"},
               {"2", "1", "", "名称を入力してください。"}};
    for (const Bad& b : bad) {
        // The first case must run before any category has been shown, because it tests exactly
        // that state. The other two choose category 2 and get as far as the key and name checks; a
        // key of one blank counts as empty.
        if (*b.category) form.showCategory(b.category);
        type(b.key, b.name);
        form.update();
        EXPECT_EQ(prompter.last(), b.message);
        EXPECT_EQ(prompter.titles.back(), "QZ_Varnet");
    }
    // The checks come before the confirmation, so a refused entry never reaches a question.
    EXPECT_TRUE(prompter.questions.empty());

    // The category buttons: the one clicked shows scheme 1, the other scheme 0.
    auto* examiners = Child<controls::TobrenXPButton>(form, "BtnMeisyo2");
    auto* glucose = Child<controls::TobrenXPButton>(form, "BtnMeisyo3");
    EXPECT_EQ(Child<controls::XPContainer>(form, "XPContainer1")->Caption(), QStringLiteral("名称設定"));
    EXPECT_EQ(examiners->Caption(), QStringLiteral("検査者"));
    QTest::mouseClick(glucose, Qt::LeftButton);
    EXPECT_EQ(glucose->ColorScheme(), 1);
    QTest::mouseClick(examiners, Qt::LeftButton);
    EXPECT_EQ(examiners->ColorScheme(), 1);
    EXPECT_EQ(glucose->ColorScheme(), 0);
    EXPECT_EQ(lines(), "0000:2=佐藤");
    type("10", "鈴木");
    // Answering no stores nothing: the typed key stays in its box and the editor does not count as
    // changed.
    prompter.answers = {false};
    form.update();
    EXPECT_EQ(Child<QLineEdit>(form, "TxtKey")->text().toStdString(), "10");
    EXPECT_FALSE(form.editor().changed());
    // Keys 10 and 1 are new, while key 2 already exists and has its name replaced, so three saves
    // leave three rows.
    for (auto [key, name] : {std::pair("10", "鈴木"), std::pair("1", "田中"), std::pair("2", "佐藤二郎")}) {
        type(key, name);
        form.update();
        EXPECT_EQ(form.message().toStdString(), "名称データ作成しました。");
    }
    // Keys sort as text, so 10 stands between 1 and 2, and the numbers are given in that order.
    EXPECT_EQ(lines(), "0000:1=田中 0001:10=鈴木 0002:2=佐藤二郎");
    EXPECT_TRUE(form.editor().changed());
    EXPECT_TRUE(Child<QLineEdit>(form, "TxtKey")->text().isEmpty());

    // After a sort the "No." still names the row: the double-click and the delete act on it.
    form.show();
    qz::test::ClickHeader(form.list(), 2);
    // The argument is the displayed row. As fetched, key 1 was on top, but by name 佐藤二郎 comes
    // before 田中, so using the row as an index into the fetched data would load the wrong entry.
    form.loadLine(0);
    EXPECT_EQ(Child<QLineEdit>(form, "TxtKey")->text().toStdString(), form.list()->topLevelItem(0)->text(1).toStdString());
    // The row is found by its key because its position depends on the sort.
    for (int i = 0; i < form.list()->topLevelItemCount(); ++i)
        form.list()->topLevelItem(i)->setSelected(form.list()->topLevelItem(i)->text(1) == QStringLiteral("10"));
    form.deleteSelected();
    EXPECT_EQ(prompter.questions.back(), "1件のデータを削除します。");
    // The numbers are given anew on refilling, in key order: key 1 gets 0000 and key 2 gets 0001.
    // The sort by name then puts 0001 first.
    EXPECT_EQ(lines(), "0001:2=佐藤二郎 0000:1=田中");   // refilled, still sorted by the name
    EXPECT_EQ(form.message().toStdString(), "名称データ削除しました。");

    QTest::mouseClick(glucose, Qt::LeftButton);
    // The sort also outlasts a change of category: the empty name of key 9 comes before 食前
    // although its number is higher.
    EXPECT_EQ(lines(), "0001:9= 0000:1=食前");
    EXPECT_EQ(examiners->ColorScheme(), 0);

    // A failed write is shown and no completion is claimed; the list shows what the file holds.
    db.exec("CREATE TRIGGER no_write BEFORE INSERT ON T_MEISYO BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    type("2", "食後");
    form.update();
    EXPECT_EQ(prompter.last().rfind("名称データを作成できませんでした。", 0), 0u) << prompter.last();
    // The text from the earlier delete must be gone as well, or it would look as if this write had
    // succeeded.
    EXPECT_TRUE(form.message().isEmpty());
    EXPECT_EQ(lines(), "0001:9= 0000:1=食前");
    db.exec("CREATE TRIGGER no_delete BEFORE DELETE ON T_MEISYO BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // The top row is key 9, the one with the empty name; it has to be listed still after the
    // failed delete.
    form.list()->topLevelItem(0)->setSelected(true);
    form.deleteSelected();
    EXPECT_EQ(prompter.last().rfind("名称データを削除できませんでした。", 0), 0u) << prompter.last();
    EXPECT_EQ(lines(), "0001:9= 0000:1=食前");
}

TEST_F(ViewTest, EveryBrowserShowsItsControlsWhole)
{
    Patients(3);
    // The form is shown before it is examined, since Qt settles a layout's final geometry only
    // then.
    auto check = [](QWidget& form, const char* name) {
        form.show();
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(form);
        EXPECT_TRUE(faults.empty()) << name << ": " << ::testing::PrintToString(faults);
    };
    FormKanjyaView patients(ctx);
    check(patients, "patients");
    FormOrderView orders(ctx);
    check(orders, "orders");
    FormKikiData instruments(ctx);
    check(instruments, "instruments");
    FormMeisyo names(ctx);
    check(names, "names");
}

// A browser opens with the focus in its first search box; Tab walks the boxes, then 検索.
TEST_F(ViewTest, ABrowserOpensInItsFirstSearchBoxAndTabReachesSearchAfterTheBoxes)
{
    Patients(3);
    FormKanjyaView patients(ctx);
    FormOrderView orders(ctx);
    struct Case {
        QDialog* form;
        // Object names in the order in which Tab should reach them, beginning with the box that
        // has the focus on opening.
        std::vector<const char*> chain;
    } cases[] = {
        {&patients, {"txtKId", "txtName", "txtNameKana", "BtnSearch"}},
        {&orders, {"txtKId", "txtOId", "DTPicker1"}},   // Tab then walks the date's parts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form->windowTitle().toStdString());
        c.form->show();
        c.form->activateWindow();
        // focusWidget() returns null unless one of the program's windows is active, so the checks
        // have to wait for activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.form));
        for (size_t i = 0; i < c.chain.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            // A date box's own editor stands in for it.
            if (focus->parentWidget() && qobject_cast<QDateEdit*>(focus->parentWidget())) focus = focus->parentWidget();
            EXPECT_EQ(focus->objectName().toStdString(), c.chain[i]) << i;
            // The key goes to the widget that really has the focus, not to focus, which may by now
            // point to the enclosing date box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        c.form->hide();
    }

    // By keys alone: the ID, then Enter through the boxes and on 検索, searches.
    patients.show();
    patients.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&patients));
    Child<QLineEdit>(patients, "txtKId")->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "0002");
    // Three presses move from the ID through the name and kana boxes to the button, and the fourth
    // presses it.
    for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Shown(patients.list()), "0002..0002 (1)");
}

TEST_F(ViewTest, EnterInNoBoxOfAnyBrowserPressesAButton)
{
    Patients(3);
    FormKanjyaView patients(ctx);
    FormOrderView orders(ctx);
    FormKikiData instruments(ctx);
    FormMeisyo names(ctx);
    for (QDialog* form : std::initializer_list<QDialog*>{&patients, &orders, &instruments, &names}) {
        SCOPED_TRACE(form->windowTitle().toStdString());
        const qz::test::EnterSweep sweep = qz::test::SweepEnter(*form);
        // Guards against an empty pass: a sweep that found no boxes would report no faults either.
        EXPECT_GE(sweep.boxes, 1);
        EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
        // A question here would mean that Enter had set off a delete or a save.
        EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
        form->hide();
    }
}

} // namespace
} // namespace qz::masterviews
