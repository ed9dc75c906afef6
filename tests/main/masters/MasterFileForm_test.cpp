/*
 * Works the master-table editors through their real windows. A test writes table files into a
 * temporary folder, builds a window from a table description and the shared MasterContext, uses
 * its boxes, list and buttons, then compares what the editor's own table, the program's
 * SettingsTables and the file hold. An accepted update reaches the first two at once, a deletion
 * reaches the program only at the save, and a saving close writes the file and hands the table
 * over again. The fixture owns what the context points to and records each hand-over, so a test
 * can check when a change arrived as well as its content.
 */
#include "main/masters/MasterFileForm.h"

#include "capture/common/ItemTables.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/database/KikiMaster.h"
#include "base/foundation/Settings.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/support/HeaderClick.h"
#include "tests/support/PointerPrompter.h"
#include "tests/support/EnterSweep.h"
#include "tests/support/ComboPick.h"
#include "tests/support/EventWait.h"
#include "tests/support/ReadText.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include "tests/main/TabLayoutCheck.h"

#include <gtest/gtest.h>

namespace qz::masters {
namespace {

namespace fs = std::filesystem;
using qz::detail::test::FakePrompter;

// The context keeps plain addresses of the settings, the database and the prompter, so these
// members must outlive it. It is declared last and is therefore destroyed first; keep that order
// when adding members.
struct MasterFormTest : ::testing::Test {
    qz::detail::test::DetailDb results;
    qz::test::TempDataDir dir;
    fs::path folder, share;
    qz::Settings settings;
    qz::SettingsTables tables;
    FakePrompter prompter;
    // Full copies from both sides of one hand-over. The live tables go on changing, so a reference
    // in place of before would show the later state.
    struct Commit {
        SettingsTables before, after;
    };
    std::vector<Commit> commits;
    MasterContext ctx;

    void SetUp() override
    {
        folder = dir.root() / "data";
        share = dir.root() / "share";
        fs::create_directories(folder);
        // Initial data is looked up here under the instrument's code, for example 2360.dat. The
        // folder starts empty, so an instrument has initial data only if the test puts a file in.
        fs::create_directories(share / "DAT");
        tables.setDataFolder(folder);
        ctx.settings = &settings;
        ctx.db = &results.db();
        ctx.shareFolder = share;
        ctx.dataFolder = folder;
        ctx.prompter = &prompter;
        // The tables themselves; each hand-in is kept to be looked at.
        ctx.tables = qz::AccessTo(tables);
        // The real access object is built again inside, because ctx.tables.update is the very
        // function being replaced and calling it here would recurse without end. The copy has to
        // be taken before the change runs, or before and after would be equal.
        ctx.tables.update = [this](const std::function<void(SettingsTables&)>& change) {
            SettingsTables before = tables;
            qz::AccessTo(tables).update(change);
            commits.push_back({before, tables});
        };
    }
    // A failed ASSERT leaves only this helper and the test runs on, so a file that could not be
    // written also shows up as wrong rows further down.
    void Put(const fs::path& path, const std::vector<std::string_view>& lines) { ASSERT_TRUE(WriteTableFile(path, lines)); }
    // Finds a control by its object name, so renaming a control in a window breaks these tests at
    // run time and not at compile time. The EXPECT names the control that was not found, but null
    // is still returned and most callers use the pointer at once.
    template <typename W>
    W* Child(QWidget& form, const char* name)
    {
        W* w = form.findChild<W*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Sets the text without key events. Whatever depends on typing, such as the length limit or
    // the clearing of the message line, needs QTest key clicks instead.
    void Type(QWidget& form, const char* name, const char* text) { Child<QLineEdit>(form, name)->setText(QString::fromUtf8(text)); }
    // Shows the window and waits until it has the focus.
    static bool ShowFocused(QWidget& form)
    {
        // The window system gives the focus some time after the request, so events are run until a
        // widget has it. Tests that follow the focus must check the result before they go on.
        form.show();
        form.activateWindow();
        return qz::test::EventsUntil([&] { return QApplication::focusWidget() != nullptr; });
    }
    // Delivers the key press straight to the widget, whether or not it has the focus, and returns
    // once it is handled. A focus change that follows may come later, which is why callers wait
    // for it.
    static void Enter(QWidget* w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
    // Column 0 from top to bottom as displayed, so the result reflects sorting and deleted rows as
    // well as the numbering itself.
    std::vector<std::string> Numbers(MasterFileForm& form)
    {
        std::vector<std::string> n;
        for (int i = 0; i < form.list()->topLevelItemCount(); ++i) n.push_back(form.list()->topLevelItem(i)->text(0).toStdString());
        return n;
    }
};

TEST_F(MasterFormTest, ReferenceRangesAreEditedAndSavedIntoTheProgramsTablesAtClose)
{
    // The first line is a heading and makes no row. Cells of this table count rows from 1 and
    // columns from 0: in the second data line Cell(2, 1) is ALT and Cell(2, 3) is the men's upper
    // bound 45.
    Put(folder / "QZ_KIJYUN.DAT", {"'h", "001,AST,10,40,10,35,,0,0,,U/L", "002,ALT,5,45,5,45,,0,0,,U/L"});
    tables.KijyunRead();
    auto form = MakeMasterForm(KijyunFile(), ctx);
    EXPECT_EQ(form->windowTitle().toStdString(), "基準値設定");
    // QFontInfo reports the font actually found on the machine, not the one asked for, so either
    // family may turn up. The size below is read from the requested font and is therefore exact.
    const QString family = QFontInfo(Child<QLineEdit>(*form, "TxtKensacd")->font()).family();
    EXPECT_TRUE(family.startsWith(QStringLiteral("IPA")) || family == QStringLiteral("MS UI Gothic")) << family.toStdString();
    EXPECT_DOUBLE_EQ(Child<QLineEdit>(*form, "TxtKensacd")->font().pointSizeF(), 11.25);
    ASSERT_EQ(Numbers(*form), (std::vector<std::string>{"1", "2"}));
    // The list joins two table columns into one, so list columns and table columns do not share
    // their numbers.
    EXPECT_EQ(form->list()->topLevelItem(0)->text(3).toStdString(), "10～40");
    EXPECT_EQ(form->list()->headerItem()->text(0).toStdString(), "No.");

    // A double-click loads row 2 into the fields; a bad range is refused and keeps the table.
    form->selectRows({2});
    form->loadSelected();
    EXPECT_EQ(Child<QLineEdit>(*form, "TxtKensaName")->text().toStdString(), "ALT");
    // The loaded lower bound is 5, so an upper bound of 1 turns the range round. The refusal has
    // to leave the stored 45 alone.
    Type(*form, "TxtKijyunManTo", "1");
    form->updateRow();
    EXPECT_EQ(prompter.last(), "基準値(男性)をFR～Toで指定してください。");
    EXPECT_EQ(prompter.icons.back(), qz::detail::MsgIcon::Critical);
    EXPECT_EQ(form->editor().table().Cell(2, 3), "45");

    Type(*form, "TxtKijyunManTo", "30");
    Child<SComboBox>(*form, "comboKijyunM")->setListIndex(3);
    form->updateRow();
    EXPECT_EQ(form->message()->text().toStdString(), "基準値データ更新しました。");
    EXPECT_EQ(form->editor().table().Cell(2, 3), "30");
    // The combo stores a code, not its index: entry 3 writes E. The file line ended at column 10,
    // so the row also has to grow to take it.
    EXPECT_EQ(form->editor().table().Cell(2, 11), "E");
    EXPECT_TRUE(Child<QLineEdit>(*form, "TxtKensaName")->text().isEmpty());  // the fields are cleared
    // The program's table holds the stored row at once.
    EXPECT_EQ(tables.KijyunData.Cell(2, 3), "30");
    EXPECT_EQ(tables.KijyunData.Cell(2, 11), "E");

    prompter.answers = {true};
    form->selectRows({1});
    form->deleteSelected();
    EXPECT_EQ(prompter.questions.back(), "1件のデータを削除します。");
    EXPECT_EQ(Numbers(*form), (std::vector<std::string>{"2"}));
    EXPECT_EQ(form->message()->text().toStdString(), "基準値データ削除しました。");
    // A row marked deleted stays in effect for the program until the save.
    ASSERT_EQ(tables.KijyunData.Count(), 2);
    EXPECT_EQ(tables.KijyunData.Cell(1, 1), "AST");

    ASSERT_TRUE(form->close());
    // The deletion made no hand-over of its own. The snapshot checked next shows that the program
    // still had both rows right up to the second one.
    ASSERT_EQ(commits.size(), 2u);  // the update, then the table read back from the file
    EXPECT_EQ(commits[1].before.KijyunData.Count(), 2);
    EXPECT_EQ(tables.KijyunData.Count(), 1);
    EXPECT_EQ(tables.KijyunData.Cell(1, 1), "ALT");
    EXPECT_EQ(tables.KijyunData.Cell(1, 3), "30");
    // The line breaks on both sides make this match a whole line. The row was read with 11 fields
    // and is written with 16, the unused ones empty.
    EXPECT_NE(qz::test::ReadCp932Text(folder / "QZ_KIJYUN.DAT").find("\r\n002,ALT,5,30,5,45,,0,0,,U/L,E,,,,\r\n"),
              std::string::npos);
}

TEST_F(MasterFormTest, AFailedSaveAsksBeforeTheEditsAreDropped)
{
    // This folder is not created, so the write at close must fail while editing works as usual.
    tables.setDataFolder(folder / "missing");
    ctx.dataFolder = folder / "missing";
    auto form = MakeMasterForm(GluFile(), ctx);
    Type(*form, "TxtKensacd", "9000010");
    Type(*form, "TxtKensaName", "血糖");
    form->updateRow();
    ASSERT_EQ(form->editor().table().Count(), 1);
    // The unsaved row is already in the program's table, which is what the close without saving
    // has to undo at the end.
    ASSERT_EQ(tables.GluData.Count(), 1);

    // One answer for each close: false keeps the window open, true gives the edits up.
    prompter.answers = {false, true};
    EXPECT_FALSE(form->close());  // kept open with the edits
    EXPECT_NE(prompter.questions.back().find("QZ_GLU.DAT を書き込めませんでした。"), std::string::npos);
    EXPECT_EQ(form->editor().table().Count(), 1);
    EXPECT_EQ(tables.GluData.Count(), 1);
    EXPECT_TRUE(form->close());   // closed without saving: the program's table is as it was
    EXPECT_EQ(tables.GluData.Count(), 0);
}

TEST_F(MasterFormTest, InitialDataOfTheChosenInstrumentIsAppended)
{
    // Fills the instrument master, from which the combo gets its entries. It has to run before the
    // window is built.
    qz::db::KikiMasterInit(results.db());
    Put(share / "DAT" / "2360.dat", {"'h", "\"101\",\"TP\",\"6.5\",\"8.0\""});
    auto form = MakeMasterForm(KijyunFile(), ctx);
    auto* kiki = Child<SComboBox>(*form, "comboKiki");

    form->readInitialData();
    EXPECT_EQ(prompter.last(), "機器を選択して下さい。    ");
    kiki->setListIndex(-1);  // no entry at all names no instrument either
    form->readInitialData();
    // Both refusals have the same text, so only the count proves that the second call prompted
    // too.
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.last(), "機器を選択して下さい。    ");
    int k2360 = kiki->FindItemText(QStringLiteral("(2360)"));
    int other = kiki->FindItemText(QStringLiteral("(0530)"));
    // Entry 1 is the blank choice that stands for no instrument, so a real one must come after it.
    ASSERT_GT(k2360, 1);
    ASSERT_GT(other, 1);
    kiki->setListIndex(other);
    form->readInitialData();
    // 0530 is in the instrument master but has no file in the share's DAT folder, which is a
    // different refusal from choosing nothing.
    EXPECT_EQ(prompter.last(), "機器初期値のデータが存在していません。    ");

    kiki->setListIndex(k2360);
    prompter.answers = {true};
    form->readInitialData();
    EXPECT_NE(prompter.questions.back().find(" の初期データを読込ます。"), std::string::npos);
    EXPECT_EQ(form->message()->text().toStdString(), "初期データを読み込みました。");
    // After the read the combo is back on its blank entry, so a second press would not append the
    // same rows again.
    EXPECT_EQ(kiki->ListIndex(), 1);
    EXPECT_EQ(kiki->Text(), QStringLiteral(" "));
    ASSERT_EQ(Numbers(*form), (std::vector<std::string>{"1"}));
    EXPECT_EQ(form->list()->topLevelItem(0)->text(2).toStdString(), "TP");
    // Appended rows count as edits, although nobody typed them and no row was updated.
    EXPECT_TRUE(form->editor().changed());
}

TEST_F(MasterFormTest, ManualEntryItemsComeFromTheFileWhileManualEntryIsOff)
{
    // An underscore in the file stands for a space between choices: the stored -_+ is listed as "-
    // +" below.
    Put(folder / "QZ_ENTRY.DAT", {"'h", "E1,身長,,", "E2,尿糖,2,-_+"});
    settings.Set("User", "Entry", "0");
    auto form = MakeMasterForm(EntryFile(), ctx);  // tables.EntryData was never loaded
    ASSERT_EQ(Numbers(*form), (std::vector<std::string>{"0001", "0002"}));
    EXPECT_EQ(form->list()->topLevelItem(1)->text(4).toStdString(), "- +");

    // The setting is changed while the first window is still open; the second one takes it up when
    // it is built.
    settings.Set("User", "Entry", "1");
    auto loaded = MakeMasterForm(EntryFile(), ctx);  // on: the program's (empty) table
    EXPECT_TRUE(Numbers(*loaded).empty());
}

TEST_F(MasterFormTest, TheGlucoseWindowListsTheCategoriesAndTheOrderMapChecksTheInstrument)
{
    qz::db::KikiMasterInit(results.db());
    results.AddMeisyo("3", "9000011", "食前血糖");
    auto glu = MakeMasterForm(GluFile(), ctx);
    // Both lists sit under scheme-2 caption bars.
    EXPECT_EQ(Child<controls::TobrenXPButton>(*glu, "TobrenXPButton2")->Caption(), QStringLiteral("対象検査（変換前）"));
    EXPECT_EQ(Child<controls::TobrenXPButton>(*glu, "TobrenXPButton1")->ColorScheme(), 2);
    EXPECT_EQ(Child<controls::XPContainer>(*glu, "XPContainer5")->Caption(), QStringLiteral("血糖振分対象項目入力"));
    auto* categories = Child<QTreeWidget>(*glu, "LViewMeisyo");
    ASSERT_EQ(categories->topLevelItemCount(), 1);
    // The categories are numbered from 0000, unlike the editors' own lists, whose first row is 1
    // or 0001.
    EXPECT_EQ(categories->topLevelItem(0)->text(0).toStdString(), "0000");
    EXPECT_EQ(categories->topLevelItem(0)->text(2).toStdString(), "食前血糖");

    settings.Set("TOSHIBA", "Order", "1");
    auto map = MakeMasterForm(OrderToshibaFile(), ctx);
    // 9999 is not in the instrument master and 0530 is. The other two boxes are filled, so only
    // the instrument check can refuse the row.
    Type(*map, "TxtKensakikicd", "9999");
    Type(*map, "TxtKensacd", "T1");
    Type(*map, "TxtKensaName", "AST");
    map->updateRow();
    EXPECT_EQ(prompter.last(), "検査機器コード(QZ_Base側)が存在していません。");
    Type(*map, "TxtKensakikicd", "0530");
    EXPECT_EQ(tables.OrderToshibaTable.Count(), 0);  // a refused row reaches nothing
    map->updateRow();
    EXPECT_EQ(map->message()->text().toStdString(), "変換データ更新しました。");
    // The order link reads the map as it is: the new row is in it before the window closes.
    ASSERT_EQ(tables.OrderToshibaTable.Count(), 1);
    // In this table the first field of a line is column 1, unlike the reference ranges, where it
    // is column 0: "0530,T1,AST," gives 0530 in Cell(1, 1) and T1 in Cell(1, 2).
    EXPECT_EQ(tables.OrderToshibaTable.Cell(1, 2), "T1");
    ASSERT_TRUE(map->close());
    // One hand-over for the accepted update and one for the save; the refused update made none.
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(tables.OrderToshibaTable.Cell(1, 1), "0530");
    EXPECT_EQ(qz::test::ReadCp932Text(folder / "QZ_ORDER_TOSHIBA.DAT"), "'検査機器コード,検査コード,検査名\r\n0530,T1,AST,\r\n");
}

TEST_F(MasterFormTest, EnterWalksTheFieldsAndASortedListStaysSortedWithItsRowNumbers)
{
    // The codes stand out of order on purpose, so that sorting visibly moves the rows. The third
    // row's method code 9 is the unknown one.
    Put(folder / "QZ_HENKAN.DAT", {"'h", "B,b,1,,0,", "A,a,2,,1,", "C,c,3,,9,"});
    tables.HenkanRead();
    auto form = MakeMasterForm(HenkanFile(), ctx);
    ASSERT_TRUE(ShowFocused(*form));
    auto* code = Child<QLineEdit>(*form, "TxtKensacd");
    auto* name = Child<QLineEdit>(*form, "TxtKensaName");
    name->setText("abc");
    code->setFocus();
    Enter(code);
    EXPECT_TRUE(qz::test::EventsUntil([&] { return QApplication::focusWidget() == name; }));
    EXPECT_EQ(name->selectedText(), QStringLiteral("abc"));

    // Sorted by the code column with real header clicks: ascending, reversed, ascending again; an
    // unknown method code shows an empty cell.
    qz::test::ClickHeader(form->list(), 1);
    // Each row keeps the number of its place in the file: A is 0002, B is 0001 and C is 0003, so
    // ascending by code reads 0002, 0001, 0003.
    EXPECT_EQ(Numbers(*form), (std::vector<std::string>{"0002", "0001", "0003"}));
    EXPECT_EQ(form->list()->topLevelItem(2)->text(5).toStdString(), "");
    qz::test::ClickHeader(form->list(), 1);
    EXPECT_EQ(Numbers(*form), (std::vector<std::string>{"0003", "0001", "0002"}));
    qz::test::ClickHeader(form->list(), 1);
    EXPECT_EQ(Numbers(*form), (std::vector<std::string>{"0002", "0001", "0003"}));
    // This fourth click leaves the list descending. A refill that fell back to file order or to
    // ascending would then be noticed.
    qz::test::ClickHeader(form->list(), 1);
    // A refill after an update keeps the order; a double-click on "0001" loads row 1. The method
    // picked in the list and the update button's click store the row.
    form->selectRows({1});
    form->loadSelected();
    EXPECT_EQ(code->text().toStdString(), "B");
    auto* method = Child<SComboBox>(*form, "comboHenkan");
    EXPECT_EQ(method->Text(), QStringLiteral("全部一致"));
    // Entry 2 stores method code 1, which is the value expected in column 4 after the update.
    EXPECT_TRUE(qz::test::PickEntry(*method, 2));
    EXPECT_EQ(method->Text(), QStringLiteral("部分一致"));
    Type(*form, "TxtHenkanAto", "x");
    // Enter on the update button does nothing here; its click updates.
    Enter(Child<QmButtonXPSilver>(*form, "BtnUpdate"));
    EXPECT_TRUE(form->message()->text().isEmpty());
    QTest::mouseClick(Child<QmButtonXPSilver>(*form, "BtnUpdate"), Qt::LeftButton);
    EXPECT_EQ(form->message()->text().toStdString(), "変換データ更新しました。");
    EXPECT_EQ(Numbers(*form), (std::vector<std::string>{"0003", "0001", "0002"}));
    EXPECT_EQ(form->editor().table().Cell(1, 3), "x");
    EXPECT_EQ(form->editor().table().Cell(1, 4), "1");
    // The conversion the sends apply holds the replaced row before the window closes.
    EXPECT_EQ(tables.HenkanData.Cell(1, 3), "x");
    EXPECT_EQ(tables.HenkanData.Cell(1, 4), "1");
    EXPECT_EQ(method->Text(), QStringLiteral("全部一致"));  // the refill chose the first entry again
    // The loaded row was replaced. An update that appended instead would leave four rows.
    EXPECT_EQ(form->editor().table().Count(), 3);
    prompter.answers = {true};
    form->close();
}

// A stored multiplier code that is none of the combo's entries (a file edited by hand) is shown on
// an entry of its own: the row loaded before leaves its choice nowhere, and an update writes this
// row's code back.
TEST_F(MasterFormTest, AStoredCodeOfNoEntryIsShownAndKeptByAnUpdate)
{
    // The multiplier code is column 7: 3 in the first row, which the combo shows as 1000倍, and 12
    // in the second, which none of its entries stands for.
    Put(folder / "QZ_KIJYUN.DAT", {"'h", "001,AST,10,40,10,35,,3,0,,U/L", "002,ALT,5,45,5,45,,12,0,,U/L"});
    tables.KijyunRead();
    auto form = MakeMasterForm(KijyunFile(), ctx);
    auto* bairitu = Child<SComboBox>(*form, "comboBairitu");
    form->selectRows({1});
    form->loadSelected();
    EXPECT_EQ(bairitu->Text(), QStringLiteral("1000倍"));
    form->selectRows({2});
    form->loadSelected();
    EXPECT_EQ(bairitu->Text(), QStringLiteral("12"));
    Type(*form, "TxtKijyunManTo", "30");
    form->updateRow();
    EXPECT_EQ(form->message()->text().toStdString(), "基準値データ更新しました。");
    EXPECT_EQ(form->editor().table().Cell(2, 3), "30");
    // The code itself comes back. An index or the default entry's code here would silently change
    // the stored multiplier while only the range was edited.
    EXPECT_EQ(form->editor().table().Cell(2, 7), "12");
    // Cleared and loaded again with a code of its entries, the combo holds its own entries only.
    EXPECT_EQ(bairitu->ListCount(), 11);
    EXPECT_EQ(bairitu->Text(), QStringLiteral("なし"));
    form->selectRows({1});
    form->loadSelected();
    EXPECT_EQ(bairitu->Text(), QStringLiteral("1000倍"));
    EXPECT_EQ(bairitu->ListCount(), 11);
    prompter.answers = {true};
    form->close();
}

TEST_F(MasterFormTest, AStoredValueLongerThanItsBoxIsShownAndKeptWhole)
{
    // The third field has 16 characters. A plain QLineEdit length limit also cuts text set by the
    // program, so loading the row would lose the end, and the next update would store the loss.
    Put(folder / "QZ_HENKAN.DAT", {"'h", "A,a,ABCDEFGHIJKLMNOP,x,0,"});
    tables.HenkanRead();
    auto form = MakeMasterForm(HenkanFile(), ctx);
    ASSERT_TRUE(ShowFocused(*form));
    form->selectRows({1});
    form->loadSelected();
    auto* before = Child<QLineEdit>(*form, "TxtHenkanMae");
    auto* after = Child<QLineEdit>(*form, "TxtHenkanAto");
    EXPECT_EQ(before->text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
    // The box's ten characters limit what is typed only.
    after->setFocus();
    // With the old x selected the typing replaces it. Twelve keys are sent and the last two are
    // dropped.
    after->selectAll();
    QTest::keyClicks(after, QStringLiteral("123456789012"));
    EXPECT_EQ(after->text(), QStringLiteral("1234567890"));
    QTest::mouseClick(Child<QmButtonXPSilver>(*form, "BtnUpdate"), Qt::LeftButton);
    EXPECT_EQ(form->message()->text().toStdString(), "変換データ更新しました。");
    EXPECT_EQ(form->editor().table().Cell(1, 2), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(form->editor().table().Cell(1, 3), "1234567890");
    prompter.answers = {true};
    form->close();
}

// The message line goes with any key that types in the first box (Enter, Backspace and Esc
// included); an arrow or Tab there, or typing in another box, leaves it.
TEST_F(MasterFormTest, AKeyTypedInTheFirstBoxClearsTheMessage)
{
    Put(folder / "QZ_HENKAN.DAT", {"'h", "A,a,1,2,0,"});
    tables.HenkanRead();
    auto form = MakeMasterForm(HenkanFile(), ctx);
    ASSERT_TRUE(ShowFocused(*form));
    auto* first = Child<QLineEdit>(*form, "TxtKensacd");
    auto* second = Child<QLineEdit>(*form, "TxtKensaName");
    // The field clears tells whether the message line must be empty once the key has gone to the
    // box.
    struct Case {
        QLineEdit* box;
        Qt::Key key;
        bool clears;
    } cases[] = {
        {first, Qt::Key_Right, false}, {first, Qt::Key_Shift, false}, {second, Qt::Key_X, false},
        {first, Qt::Key_Tab, false},
        {first, Qt::Key_Return, true}, {first, Qt::Key_Backspace, true}, {first, Qt::Key_Escape, true},
        {first, Qt::Key_X, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString() + " key " + std::to_string(c.key));
        // An update empties the boxes, so every round loads the row again before the button is
        // clicked to bring the message back.
        form->selectRows({1});
        form->loadSelected();
        QTest::mouseClick(Child<QmButtonXPSilver>(*form, "BtnUpdate"), Qt::LeftButton);
        // Without a message on show, the check for an empty line would pass for any key.
        ASSERT_EQ(form->message()->text().toStdString(), "変換データ更新しました。");
        // The click and the previous round, Tab above all, may have moved the focus, so it is set
        // anew.
        c.box->setFocus();
        QTest::keyClick(c.box, c.key);
        EXPECT_EQ(form->message()->text().isEmpty(), c.clears);
        EXPECT_TRUE(form->isVisible());   // Esc closes no editor
    }
    prompter.answers = {true};
    form->close();
}

TEST_F(MasterFormTest, EnterFromTheWomensUpperBoundKeepsTheInstrumentCodeUnselected)
{
    auto form = MakeMasterForm(KijyunFile(), ctx);
    ASSERT_TRUE(ShowFocused(*form));
    auto* womanFrom = Child<QLineEdit>(*form, "TxtKijyunWomanFrom");
    auto* womanTo = Child<QLineEdit>(*form, "TxtKijyunWomanTo");
    auto* kiki = Child<QLineEdit>(*form, "TxtKensacdG");
    // Both boxes need text, as an empty box has no selected text in either case and the checks
    // below would prove nothing.
    womanTo->setText("35");
    kiki->setText("2360");
    womanFrom->setFocus();
    Enter(womanFrom);
    ASSERT_TRUE(qz::test::EventsUntil([&] { return QApplication::focusWidget() == womanTo; }));
    EXPECT_EQ(womanTo->selectedText(), QStringLiteral("35"));
    Enter(womanTo);
    ASSERT_TRUE(qz::test::EventsUntil([&] { return QApplication::focusWidget() == kiki; }));
    EXPECT_TRUE(kiki->selectedText().isEmpty());
    // Here Enter on the update button runs the update (the check wants a code first).
    Enter(Child<QmButtonXPSilver>(*form, "BtnUpdate"));
    EXPECT_EQ(prompter.last(), "検査コードを入力してください。");
}

TEST_F(MasterFormTest, TheEditorsShowTheirHintsAndNotes)
{
    auto texts = [](QWidget& form) {
        std::vector<std::string> t;
        for (QLabel* l : form.findChildren<QLabel*>()) t.push_back(l->text().toStdString());
        return t;
    };
    // Compares whole label texts, line breaks included, so a hint that is only part of a longer
    // label does not count.
    auto has = [](const std::vector<std::string>& t, const char* text) {
        return std::find(t.begin(), t.end(), std::string(text)) != t.end();
    };
    auto map = MakeMasterForm(OrderToshibaFile(), ctx);
    EXPECT_TRUE(has(texts(*map), "(QZ_Base4桁の検査機器コード）"));
    EXPECT_TRUE(has(texts(*map), "(電子カルテのの検査コード）"));
    auto entry = MakeMasterForm(EntryFile(), ctx);
    auto* note = Child<QLabel>(*entry, "LblNote");
    EXPECT_EQ(note->text(), QStringLiteral("※項目の区切はスペースで区切って下さい。"));
    // Bold may come from the font or from a style sheet, and a style sheet need not show in
    // font().
    EXPECT_TRUE(note->font().bold() || note->styleSheet().contains(QStringLiteral("bold")));
    // The update button ends the first line here, the note hangs under the choices box.
    entry->show();
    // Positions are relative to the parent widget, so the comparisons hold only for controls with
    // the same parent. They are read after show(), when the layout has placed them.
    auto middle = [&](const char* name) { return Child<QWidget>(*entry, name)->geometry().center().y(); };
    EXPECT_NEAR(middle("BtnUpdate"), middle("TxtKensaName"), 4);
    EXPECT_GT(note->geometry().top(), Child<QWidget>(*entry, "TxtSentaku")->geometry().bottom());
    auto items = MakeMasterForm(*KomokuFile("1610"), ctx);
    EXPECT_TRUE(has(texts(*items), "検査コード\n(QZ_Varnet側)"));
}

// The 1610 table before its capture program wrote it: the editor starts from the built-in rows
// that program would write, so a first save keeps them and the program reads them all with the
// typed row.
TEST_F(MasterFormTest, TheFirstItemTableSavedInTheEditorKeepsTheBuiltInRows)
{
    auto form = MakeMasterForm(*KomokuFile("1610"), ctx);
    // No item file exists yet, so these 132 rows are the built-in ones; with the typed row the
    // saved file must give 133.
    ASSERT_EQ(form->list()->topLevelItemCount(), 132);
    Type(*form, "TxtKensacd", "999");
    Type(*form, "TxtKensaName", "NEW");
    Type(*form, "TxtKensacdComm", "9999999");
    form->updateRow();
    prompter.answers = {true};
    ASSERT_TRUE(form->close());
    // Reads the file back with the capture side's own loader, so the test also covers that the
    // editor writes what that side can read.
    const qz::capture::SettingsTable items = qz::capture::KomokuLoad1610(folder);
    ASSERT_EQ(items.Count(), 133);
    EXPECT_EQ(items.Cell(1, 1), "TSH");
    EXPECT_EQ(items.Cell(133, 1), "NEW");
}

// The tables of 2360, 2990 and 3000 are the start-up's: opening the editor on a missing one
// writes nothing and lists nothing; the first save makes the file of the typed rows, and the
// built-in check after it leaves that file as it is.
TEST_F(MasterFormTest, OpeningAnItemTableEditorWritesNoFile)
{
    struct Case { const char* code; const char* file; } cases[] = {
        {"2360", "QZ_KENSAKOMOKU.DAT"}, {"2990", "QZ_KENSAKOMOKU2990.DAT"}, {"3000", "QZ_KENSAKOMOKU3000.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const fs::path path = folder / c.file;
        {
            auto form = MakeMasterForm(*KomokuFile(c.code), ctx);
            ASSERT_TRUE(ShowFocused(*form));
            EXPECT_EQ(form->list()->topLevelItemCount(), 0);
            EXPECT_FALSE(fs::exists(path));
            QTest::keyClick(form.get(), Qt::Key_Escape);
            EXPECT_FALSE(fs::exists(path));
        }
        auto form = MakeMasterForm(*KomokuFile(c.code), ctx);
        ASSERT_TRUE(ShowFocused(*form));
        // Only the first element names its type; the other brace lists are converted to that pair.
        for (const auto& [box, text] : {std::pair{"TxtKensacd", "999"}, {"TxtKensaName", "NEW"},
                                        {"TxtKensacdComm", "9999999"}}) {
            QLineEdit* edit = Child<QLineEdit>(*form, box);
            edit->setFocus();
            QTest::keyClicks(edit, QString::fromUtf8(text));
        }
        QTest::mouseClick(Child<QmButtonXPSilver>(*form, "BtnUpdate"), Qt::LeftButton);
        prompter.answers = {true};
        ASSERT_TRUE(form->close());
        // Comparing the whole file shows that no built-in row slipped in. The instrument code in
        // front was not typed: the editor adds it from its table description.
        EXPECT_EQ(qz::test::ReadCp932Text(path), std::string("'検査機器コード,検査コード,検査名,検査コード(QZ_Varnet)\r\n") +
                                                     c.code + ",999,NEW,9999999\r\n");
    }
}

TEST_F(MasterFormTest, TheRangeConversionAndEntryEditorsKeepTheProgramsNameAsTitle)
{
    ctx.msgTitle = "J-DOME";  // the registry installation
    for (const MasterFile* file : {&KijyunFile(), &HenkanFile(), &EntryFile(), &GluFile()}) {
        auto form = MakeMasterForm(*file, ctx);
        form->updateRow();  // nothing typed: the code is missing
        EXPECT_EQ(prompter.last(), "検査コードを入力してください。");
        // Only the glucose editor follows the context's title. Comparing addresses works because
        // GluFile() refers to the same object at each call.
        EXPECT_EQ(prompter.titles.back(), file == &GluFile() ? "J-DOME" : "QZ_Varnet") << file->caption;
    }
}

TEST_F(MasterFormTest, TheItemTableButtonOpensTheEditorOfTheInstrumentsCode)
{
    std::vector<std::string> opened;
    auto openFor = [&](std::string_view code) {
        // The editor runs modally; it is closed as soon as it shows.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened.push_back(w->windowTitle().toStdString());
                w->close();
            }
        });
        FormItemTable(ctx, code);
        // If no window opened, the timer is still waiting. It runs here, finds no modal window and
        // records nothing, and so cannot close the next editor by mistake.
        QCoreApplication::processEvents();
    };
    openFor("2380");
    openFor("1610");
    openFor("0530");
    // Three calls give two titles: 0530 has no item table, so nothing opens for it.
    EXPECT_EQ(opened, (std::vector<std::string>{"検査項目設定(J-DOME)",
                                                "検査項目設定 オーソ 免疫生化学検査 BITROS3600/5600/XT7600"}));
}

TEST_F(MasterFormTest, TheReferenceEditorLoadsUnderTheHourglassAndEndsWithTheNormalPointer)
{
    // Without the instrument master the instrument list fails while the window loads.
    qz::test::PointerPrompter pointer;
    // Renaming the table makes the instrument query fail while the rest of the database stays
    // usable.
    results.db().exec("ALTER TABLE T_KENSAINIT RENAME TO T_KENSAINIT_GONE");
    ctx.prompter = &pointer;
    auto form = MakeMasterForm(KijyunFile(), ctx);
    ASSERT_EQ(pointer.titles, (std::vector<std::string>{"QZ_Varnet (KensaKikiDisp)"}));
    EXPECT_EQ(pointer.waiting, (std::vector<bool>{true}));
    // Null means that each override cursor set during the load was restored, on the failing path
    // too.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MasterFormTest, EachEditorsListCarriesItsName)
{
    // Names are not unique to an editor: the glucose list shares LViewEntry and the order map
    // shares LViewHenkan.
    const std::pair<const MasterFile*, const char*> cases[] = {
        {&KijyunFile(), "LViewKijyun"}, {&HenkanFile(), "LViewHenkan"},        {&EntryFile(), "LViewEntry"},
        {&GluFile(), "LViewEntry"},     {&OrderToshibaFile(), "LViewHenkan"}, {&Komoku2380File(), "LViewKomoku"},
        {KomokuFile("3150"), "LViewKomoku"},
    };
    for (const auto& [file, name] : cases) {
        // KomokuFile returns a pointer, and it is dereferenced on the next line.
        ASSERT_NE(file, nullptr);
        auto form = MakeMasterForm(*file, ctx);
        EXPECT_EQ(form->list()->objectName().toStdString(), name) << file->caption;
    }
}

TEST_F(MasterFormTest, EveryMasterWindowShowsItsControlsWhole)
{
    for (const MasterFile* file : {&KijyunFile(), &HenkanFile(), &EntryFile(), &GluFile(), &OrderToshibaFile(),
                                   &Komoku2380File(), KomokuFile("2360")}) {
        ASSERT_NE(file, nullptr);
        auto form = MakeMasterForm(*file, ctx);
        // The window has to be shown first, as its layout gives the controls their final sizes
        // only then.
        form->show();
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(*form);
        EXPECT_TRUE(faults.empty()) << form->windowTitle().toStdString() << ": " << ::testing::PrintToString(faults);
    }
}

TEST_F(MasterFormTest, EnterInNoBoxOfAnyEditorPressesAButton)
{
    for (const MasterFile* file : {&KijyunFile(), &HenkanFile(), &EntryFile(), &GluFile(), &OrderToshibaFile(),
                                   &Komoku2380File(), KomokuFile("3150")}) {
        ASSERT_NE(file, nullptr);
        auto form = MakeMasterForm(*file, ctx);
        SCOPED_TRACE(form->windowTitle().toStdString());
        const qz::test::EnterSweep sweep = qz::test::SweepEnter(*form);
        // Guards against an empty pass: a sweep that found no box would report no faults either.
        EXPECT_GE(sweep.boxes, 1);
        EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
        // The prompter is shared by all rounds and not reset, so a question raised in one window
        // fails the later rounds as well; look at the first trace.
        EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
        EXPECT_EQ(form->list()->topLevelItemCount(), 0) << "Enter adds no row";
    }
}

} // namespace
} // namespace qz::masters
