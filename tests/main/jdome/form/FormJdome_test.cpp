// The J-DOME entry window on records in a real results database: what the load shows, the
// patient's other records in the list, the store's checks (message, tab and focus), what a store
// leaves in the database file (also when the database fails), the copy of a past record, the
// lab-value fetch, Enter and the double click that takes an answer back.
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/tab/ucXTab.h"
#include "base/database/Kanjya.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/healthcheck/HealthRecord.h"
#include "main/healthcheck/LaboFile.h"
#include "main/healthcheck/LaboWait.h"
#include "main/jdome/form/FormJdome.h"
#include "tests/main/healthcheck/FormFixture.h"
#include "tests/support/EventWait.h"
#include "tests/support/EnterSweep.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "tests/main/TabLayoutCheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace qz::jdome {
namespace {

namespace fs = std::filesystem;
using qz::detail::MsgIcon;

// Each test gets a fresh database with the records below and opens the window itself through Open,
// so settings, the item map and the lab request can be put in place beforehand.
struct FormJdomeTest : ::testing::Test, qz::healthcheck::test::FormDb {
    // A member goes before the base classes at the end of a test, so the window is gone before the
    // database and environment it works on.
    std::unique_ptr<FormJdome> form;

    void SetUp() override
    {
        env.kikiName = "J-DOME";
        // With "1" the record of status 98 is left out of the past list; with "0" it is listed as
        // well, which turns 3 rows into 4.
        settings.Set("User", "DeleteDisp", "1");
        settings.Set("Kenshin", "LaboFolder", (data / "divedo").string());
        qz::db::KanjyaSave(db, "555", "山田太郎", "ﾔﾏﾀﾞ ﾀﾛｳ", "1", "19500402", "");
        qz::db::KanjyaSave(db, "777", "佐藤花子", "ｻﾄｳ ﾊﾅｺ", "2", "19700101", "");
        // The status starts as "30" so that the store test can see it change to "20". This record
        // has no items, so a test that needs answers in it adds them before Open.
        Record("00000001", "555", "20240401", "30");
        Record("00000002", "555", "20230110");
        Record("00000003", "555", "");                 // a header without a date (NULL)
        Record("00000004", "555", "20240105");
        Record("00000005", "555", "20240301", "98");   // deleted
        Record("00000007", "777", "20221201");
        Head("00000006", "555", "9080");               // another instrument's record
        Item("00000002", "0001", "2380000", "1");
        Item("00000002", "0002", "2380010", "160");
        Item("00000002", "0003", "2380030", "3");
        Item("00000007", "0001", "2380000", "1");
        Item("00000007", "0002", "2380030", "5");
        Item("00000007", "0003", "2380540", "6.1");
    }
    // Adds a header with this instrument's code 2380; a record of another instrument goes through
    // Head instead.
    void Record(const std::string& key, const std::string& id, const std::string& ymd, const std::string& status = "20")
    {
        qz::sql::Statement st(db, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, KENSAHM, KENSAKIKICD, STATUS)"
                                  " VALUES (?1, ?2, ?3, '000000', '2380', ?4)");
        st.bindAll(key, id, ymd, status);
        // An empty string is not NULL in SQLite, so the third parameter is bound again as NULL,
        // after bindAll and before the statement runs.
        if (ymd.empty()) st.bindNull(3);
        st.run();
    }
    // The new window is built and loaded before the assignment destroys the old one. Widget
    // pointers taken from the earlier window dangle after this call and must be fetched again.
    FormJdome& Open(const std::string& key = "00000001")
    {
        form = std::make_unique<FormJdome>(env, key);
        form->laboWait().setBounds(std::chrono::milliseconds(20000), std::chrono::milliseconds(10));
        return *form;
    }
    // Finds a control by its object name at any depth below the window. The result is null when
    // the name or the type does not fit, and the helpers below use it without a test, so a renamed
    // control crashes the test instead of failing it.
    template <typename W = QLineEdit>
    W* At(const std::string& name) const
    {
        return form->findChild<W*>(QString::fromStdString(name));
    }
    std::string Text(const std::string& name) const { return At(name)->text().toStdString(); }
    // setText replaces the whole text and sends no key events, so what the window does on a key
    // press is not run here.
    void Type(const std::string& name, const std::string& text) const { At(name)->setText(QString::fromStdString(text)); }
    bool On(const std::string& name) const { return At<QAbstractButton>(name)->isChecked(); }
    // Gives each row as "key/date" in the order shown; a record without a date ends in the slash,
    // as in "00000003/".
    std::vector<std::string> PastRows() const
    {
        std::vector<std::string> out;
        auto* list = At<QTreeWidget>("LViewPast");
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            out.push_back((list->topLevelItem(r)->text(0) + "/" + list->topLevelItem(r)->text(1)).toStdString());
        return out;
    }
    // Sets the check mark that copyPast goes by. It does not select the row, which is what
    // openPast looks at, and a key that is not listed changes nothing without a word.
    void Tick(const std::string& key) const
    {
        auto* list = At<QTreeWidget>("LViewPast");
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->text(0).toStdString() == key) list->topLevelItem(r)->setCheckState(0, Qt::Checked);
    }
    // Entries that pass every store check.
    void FillValid() const
    {
        // The ID, name, birth date and examination date are already filled by the load; what an
        // empty record lacks is consent and these five values.
        At<QCheckBox>("ChkDoui")->setChecked(true);
        Type("TxtCm", "170.5");
        Type("TxtKg", "65");
        Type("TxtBP1", "120");
        Type("TxtBP2", "80");
        Type("TxtA1c", "6.5");
    }
};

TEST_F(FormJdomeTest, LoadShowsTheHeaderTheAnswersAndThePatientsOtherRecords)
{
    settings.Set("User", "HospCD", "0123");
    settings.Set("User", "HospName", "中央病院");
    Item("00000001", "0001", "2380000", "1");
    // The blanks around the number are there on purpose: the box must show the stored text
    // untrimmed.
    Item("00000001", "0002", "2380010", " 170 ");
    Item("00000001", "0003", "2380030", "2");
    // A group of option buttons keeps the chosen number under one code, while each box of a check
    // list has a code of its own with "1" for ticked. So "2" under 2380030 selects OpTuuin2, but
    // "1" under 2380270 ticks ChkShindanN2.
    Item("00000001", "0004", "2380270", "1");
    Item("00000001", "0005", "2380800", "11");
    Item("00000001", "0006", "2380610", "3");
    Open();
    ASSERT_TRUE(form->loaded());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("糖尿病データベース(J-Dome)データ入力"));
    EXPECT_EQ(form->size(), QSize(898, 750));
    // The window has to be shown before the layout check and the label search below, because
    // isVisible is false for the children of a hidden window.
    form->show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(*form);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    EXPECT_EQ(At<QLabel>("LblCD")->text(), QStringLiteral("(0123) 中央病院"));
    EXPECT_EQ(Text("TxtKanjyaid"), "555");
    EXPECT_EQ(Text("TxtShimei"), "山田太郎");
    EXPECT_EQ(Text("TxtKensaYmd"), "20240401");
    EXPECT_EQ(Text("TxtAge"), "73");   // the day before the 74th birthday
    EXPECT_TRUE(On("OpSex1"));
    EXPECT_TRUE(On("ChkDoui"));
    EXPECT_EQ(Text("TxtCm"), " 170 ");
    EXPECT_TRUE(On("OpTuuin2"));
    EXPECT_TRUE(On("ChkShindanN2"));
    EXPECT_TRUE(On("OpYouKaigo11"));
    EXPECT_TRUE(On("OpNyou3"));
    EXPECT_EQ(At<QLabel>("LblCmTani")->text(), "cm");
    auto* tabs = At<qz::ucXTab>("ucXTab11");
    EXPECT_EQ(tabs->TabCount(), 7);
    EXPECT_EQ(tabs->ActiveTab(), 0);
    EXPECT_EQ(tabs->TabCaption(4), QStringLiteral("血液検査・尿"));
    // "足の状態" stands left of the foot lines "足白癬：" and "足病変：", which line up after it.
    {
        // The page must be the active one, since labels on a hidden page do not count as visible
        // and the search would end with no label found.
        tabs->setActiveTab(2);
        QLabel* side = nullptr;
        int sides = 0;
        for (QLabel* l : tabs->page(2)->findChildren<QLabel*>()) {
            if (l->text() != QStringLiteral("足の状態") || !l->isVisible()) continue;
            side = l;
            ++sides;
        }
        EXPECT_EQ(sides, 1);
        QLabel *tinea = nullptr, *lesion = nullptr;
        for (QLabel* l : tabs->page(2)->findChildren<QLabel*>()) {
            if (l->text() == QStringLiteral("足白癬：")) tinea = l;
            if (l->text() == QStringLiteral("足病変：")) lesion = l;
        }
        ASSERT_TRUE(side && tinea && lesion);
        EXPECT_GT(tinea->x(), side->x() + side->width() - 1);
        // x() counts from a label's own parent, so both positions are mapped into the window
        // before they are compared.
        EXPECT_EQ(tinea->mapTo(form.get(), QPoint()).x(), lesion->mapTo(form.get(), QPoint()).x());
        EXPECT_GT(lesion->y(), tinea->y());
        tabs->setActiveTab(0);
    }
    // Newest first; the undated header is listed and the list does not end at it; deleted records,
    // other instruments and the record shown are not listed.
    EXPECT_EQ(PastRows(), (std::vector<std::string>{"00000004/20240105", "00000002/20230110", "00000003/"}));
    EXPECT_EQ(form->pastCount(), 3);
    // The frames are the captioned panels; the past list and its copy button sit in theirs.
    auto* head = At<qz::controls::XPContainer>("XPContainer1");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->Caption(), QStringLiteral("入力情報"));
    auto* pastFrame = At<qz::controls::XPContainer>("FramePast");
    ASSERT_NE(pastFrame, nullptr);
    EXPECT_EQ(pastFrame->Caption(), QStringLiteral("過去データ"));
    EXPECT_TRUE(pastFrame->isAncestorOf(At<QTreeWidget>("LViewPast")));
    EXPECT_TRUE(pastFrame->isAncestorOf(At<qz::QmButtonXPSilver>("BtnCopy")));
    EXPECT_TRUE(head->isAncestorOf(At<qz::QmButtonXPSilver>("BtnUpdate")));
    EXPECT_TRUE(head->isAncestorOf(At<qz::QmButtonXPSilver>("BtnLaboGet")));
    // QFontInfo tells which font is really used; font() alone would only repeat the family that
    // was asked for, even if it is not installed.
    const QString family = QFontInfo(form->font()).family();
    EXPECT_TRUE(family.startsWith(QStringLiteral("IPA")) || family == QStringLiteral("MS UI Gothic")) << family.toStdString();

    settings.Set("User", "DeleteDisp", "0");
    Open();
    // The three rows from before and the deleted 00000005.
    EXPECT_EQ(form->pastCount(), 4);
    // Read as a truth value: a word reads as one, and a text that is neither a number nor a truth
    // word leaves the list empty and shows the failure.
    const struct {
        const char* value;
        int listed;
    } values[] = {{"False", 4}, {"true", 3}, {"2", 3}, {" 1 ", 3}, {"abc", 0}, {"yes", 0}, {"", 0}};
    for (const auto& v : values) {
        SCOPED_TRACE(std::string("DeleteDisp \"") + v.value + "\"");
        // The count is taken before the window opens, so a message left by an earlier value cannot
        // pass for a new one, and a readable value can be shown to add none.
        const std::size_t shown = prompter.messages.size();
        settings.Set("User", "DeleteDisp", v.value);
        Open();
        // A setting that cannot be read costs only the past list; the record itself still counts
        // as loaded.
        EXPECT_TRUE(form->loaded());
        EXPECT_EQ(form->pastCount(), v.listed);
        EXPECT_EQ(PastRows().size(), static_cast<std::size_t>(v.listed));
        if (v.listed) {
            EXPECT_EQ(prompter.messages.size(), shown);
            continue;
        }
        ASSERT_EQ(prompter.messages.size(), shown + 1);
        EXPECT_EQ(prompter.last(), "型が一致しません。");
        EXPECT_EQ(prompter.titles.back(), "QZ_Varnet (KensaPast)");
        EXPECT_EQ(prompter.icons.back(), MsgIcon::Critical);
    }
    // Puts back a readable value, so that the next message checked is the one about the missing
    // header and not one about the setting.
    settings.Set("User", "DeleteDisp", "1");

    Open("99999999");
    EXPECT_FALSE(form->loaded());
    EXPECT_EQ(prompter.last(), qz::healthcheck::kNoHeaderText);
    EXPECT_EQ(prompter.titles.back(), "確認");
}

TEST_F(FormJdomeTest, TheHourglassShowsWhileTheWindowLoads)
{
    // One key has no header and the other loads, so the cursor is checked on a failed load as well
    // as on a good one.
    qz::healthcheck::test::ExpectTheHourglassOnlyWhileLoading(
        prompter, [&](const std::string& key) { return Open(key).loaded(); }, "99999999", "00000001");
}

TEST_F(FormJdomeTest, EscapeLeavesTheWindowOpen)
{
    Open();
    form->show();
    auto* id = At<QLineEdit>("TxtKanjyaid");
    id->setFocus();
    // QDialog closes on Escape by default. A line edit leaves the key unhandled and Qt passes it
    // up to the window, so sending it to the box tests the window's own answer.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(id, &esc);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FormJdomeTest, AFailedCheckShowsItsMessageTabAndFocus)
{
    struct Case {
        std::function<void(FormJdomeTest&)> enter;
        std::string message, focus;
        int tab;   // the tab shown afterwards
    };
    // In "8O" the second character is the letter O, not a zero. An empty focus stands for a check
    // that leaves the focus where it was.
    const Case cases[] = {
        {[](FormJdomeTest& t) { t.Type("TxtKanjyaid", "  "); }, "患者IDを入力して下さい。", "TxtKanjyaid", 5},
        {[](FormJdomeTest& t) { t.Type("TxtShimeikana", "ﾔﾏﾀﾞ　ﾀﾛｳ"); }, "氏名かなが半角ではありません。", "TxtShimeikana", 5},
        {[](FormJdomeTest& t) { t.Type("TxtBirth", "19001231"); }, "生年月日の入力形式を確認して下さい。", "TxtBirth", 5},
        {[](FormJdomeTest& t) { t.At<QCheckBox>("ChkDoui")->setChecked(false); }, "同意取得にチェックを入れて下さい。", "", 5},
        {[](FormJdomeTest& t) { t.Type("TxtKensaYmd", "2024/04/01"); }, "診察日は西暦8桁で入力して下さい。", "TxtKensaYmd", 5},
        {[](FormJdomeTest& t) { t.Type("TxtCm", ""); }, "身長を入力して下さい。", "TxtCm", 0},
        {[](FormJdomeTest& t) { t.Type("TxtKg", "-0.5"); }, "体重を (0.0～999.9) で入力して下さい。", "TxtKg", 0},
        {[](FormJdomeTest& t) { t.Type("TxtBP2", "8O"); }, "拡張期血圧を数字で入力して下さい。", "TxtBP2", 4},
        {[](FormJdomeTest& t) { t.Type("TxtA1c", "100"); }, "HbA1cを (0.0～99.9) で入力して下さい。", "TxtA1c", 4},
    };
    for (const Case& c : cases) {
        // A fresh window for each case drops the wrong entry of the one before; nothing has been
        // stored, so the load starts from the same record.
        Open();
        FillValid();
        // Tab 5 and the name box are where no failed check in the table leads. A case that expects
        // them therefore shows that the check moved nothing, as with the consent box.
        At<qz::ucXTab>("ucXTab11")->setActiveTab(5);
        At("TxtShimei")->setFocus();
        c.enter(*this);
        form->update();
        EXPECT_EQ(prompter.last(), c.message);
        EXPECT_EQ(prompter.titles.back(), "J-DOME");
        EXPECT_EQ(prompter.icons.back(), MsgIcon::Critical);
        EXPECT_EQ(At<qz::ucXTab>("ucXTab11")->ActiveTab(), c.tab) << c.message;
        // focusWidget gives the child that last took the focus inside the window, which works
        // although the window is never shown here.
        EXPECT_EQ(form->focusWidget()->objectName().toStdString(), c.focus.empty() ? "TxtShimei" : c.focus) << c.message;
        EXPECT_FALSE(form->stored());
    }
    EXPECT_EQ(Items("00000001").size(), 0u);   // nothing written by a refused store
}

TEST_F(FormJdomeTest, StoreWritesHeaderPatientAndTheEightyFourItemsTogether)
{
    Open();
    FillValid();
    // The blanks go from the patient's name on the way to the patient table, in contrast to the
    // item texts, which are stored as typed.
    Type("TxtShimei", " 山田太郎 ");
    // The two names are spelled differently: OpTounyou is an option group and stores its number,
    // "10" under 2380040, while ChkToounyo10 is a check box with its own code 2380710 and stores
    // "1".
    At<QRadioButton>("OpTounyou10")->setChecked(true);
    At<QCheckBox>("ChkToounyo10")->setChecked(true);
    form->update();
    EXPECT_EQ(prompter.questions.back(), "検査データを更新します");
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_EQ(prompter.titles.back(), "J-DOME");
    EXPECT_TRUE(form->stored());
    const auto items = Items("00000001");
    ASSERT_EQ(items.size(), 84u);
    EXPECT_EQ(items.at("2380000").second, "1");
    EXPECT_EQ(items.at("2380010").second, "170.5");
    // An unanswered option group is stored as "0" and an empty text box as empty text; neither is
    // left out, which is why the count is a fixed 84.
    EXPECT_EQ(items.at("2380030").second, "0");
    EXPECT_EQ(items.at("2380040").second, "10");
    EXPECT_EQ(items.at("2380710").second, "1");
    EXPECT_EQ(items.at("2380520").second, "");
    EXPECT_EQ(HeadValue("00000001", "STATUS"), "20");   // a sent record can be sent anew
    EXPECT_EQ(PatientValue("555", "SHIMEI"), "山田太郎");

    // Cancel stores nothing; a database that fails keeps the window open and says so.
    db.exec("CREATE TRIGGER no_update BEFORE UPDATE ON T_KENSABODY BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The record has its 84 rows by now, so a store would update them; this second trigger also
    // stops one that inserts. RAISE(ABORT) undoes only the failing statement and leaves a
    // transaction open, so it takes a rollback by the store to bring the patient's old name back.
    db.exec("CREATE TRIGGER no_insert BEFORE INSERT ON T_KENSABODY BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Open();
    FillValid();
    Type("TxtShimei", "別名");
    // The one answer is used up by the first update, which is thereby cancelled. With no answers
    // left the prompter agrees, as in the first store above, so the second update reaches the
    // database.
    prompter.answers = {false};
    form->update();
    EXPECT_EQ(prompter.last(), "更新完了しました。");   // still the first store's
    form->update();
    // rfind from position 0 yields 0 only when the message begins with this text; the database's
    // own words follow it.
    EXPECT_EQ(prompter.last().rfind("データベースの更新に失敗しました。", 0), 0u) << prompter.last();
    EXPECT_NE(prompter.last().find("disk full"), std::string::npos);
    EXPECT_FALSE(form->stored());
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(PatientValue("555", "SHIMEI"), "山田太郎");   // the patient went back with the items
}

TEST_F(FormJdomeTest, CopyTakesThePastAnswersAndKeepsTheShownPatientAndDate)
{
    Open();
    // Nothing is ticked yet, so the call ends in a message and no question is asked.
    form->copyPast();
    EXPECT_EQ(prompter.last(), "コピーしたいデータにチェックを入れて下さい。");

    Type("TxtShimei", "山田 太郎");   // typed over, not stored yet
    // The past record holds no answer for this group, so only a reset can clear the mark.
    At<QRadioButton>("OpKituen1")->setChecked(true);
    Tick("00000002");
    At<qz::QmButtonXPSilver>("BtnCopy")->click();   // the silver button copies
    EXPECT_EQ(prompter.questions.back(), "過去データからデータをコピーしますか。");
    EXPECT_TRUE(On("OpTuuin3"));
    EXPECT_FALSE(On("OpKituen1"));     // the reset before the copy
    EXPECT_EQ(Text("TxtCm"), "160");
    EXPECT_FALSE(On("ChkDoui"));       // consent is asked anew
    EXPECT_EQ(Text("TxtKensaYmd"), "20240401");
    EXPECT_EQ(Text("TxtShimei"), "山田 太郎");
    EXPECT_EQ(form->keyNo(), "00000001");
    EXPECT_EQ(form->pastCount(), 3);
    // Row 1 is 00000002, after the newer 00000004. The mark must be gone after the copy, or the
    // next one would still find the row ticked.
    EXPECT_EQ(At<QTreeWidget>("LViewPast")->topLevelItem(1)->checkState(0), Qt::Unchecked);

    // A search for another patient lists that patient's records; a copy then keeps the patient
    // searched for.
    Type("TxtKanjyaid", "777");
    // The search takes name and sex from the patient table and lists that patient's records,
    // though the window stays on record 00000001, which belongs to 555.
    form->search();
    EXPECT_EQ(Text("TxtShimei"), "佐藤花子");
    EXPECT_TRUE(On("OpSex2"));
    EXPECT_EQ(PastRows(), (std::vector<std::string>{"00000007/20221201"}));
    Tick("00000007");
    form->copyPast();
    EXPECT_EQ(Text("TxtKanjyaid"), "777");
    EXPECT_EQ(Text("TxtShimei"), "佐藤花子");
    EXPECT_TRUE(On("OpTuuin5"));
    EXPECT_EQ(Text("TxtA1c"), "6.1");
    // The first copy left 160 here. Record 00000007 has no height, so the box must end up empty
    // and not keep the value of the other patient.
    EXPECT_EQ(Text("TxtCm"), "");
    EXPECT_EQ(Items("00000001").size(), 0u);   // the copy stores nothing
    EXPECT_EQ(prompter.questionTitles.back(), "QZ_Varnet");
}

TEST_F(FormJdomeTest, APastRecordOpensOnlyAfterTheQuestion)
{
    Open();
    auto* list = At<QTreeWidget>("LViewPast");
    form->openPast();   // no row selected
    EXPECT_TRUE(prompter.questions.empty());
    list->setCurrentItem(list->topLevelItem(1));
    // The answers are used in order: the first openPast is refused and keeps the record, the
    // second is agreed to and loads 00000002.
    prompter.answers = {false, true};
    form->openPast();
    EXPECT_EQ(prompter.questions.back(), "過去データを表示しますか。");
    EXPECT_EQ(prompter.questionTitles.back(), "QZ_Varnet");   // the program's name, not the title
    EXPECT_EQ(form->keyNo(), "00000001");
    form->openPast();
    EXPECT_EQ(form->keyNo(), "00000002");
    EXPECT_EQ(Text("TxtKensaYmd"), "20230110");
    EXPECT_TRUE(On("OpTuuin3"));
    // The list is built anew around the record now shown: 00000001 is no longer that record, so it
    // appears, and its date puts it first.
    EXPECT_EQ(PastRows().front(), "00000001/20240401");
}

TEST_F(FormJdomeTest, FetchFillsOnlyEmptyBoxesAndAnUnansweredUrineProtein)
{
    const fs::path folder = data / "divedo";
    fs::create_directories(folder);
    // A file from an earlier fetch lies in the folder. If it were read, the height would become
    // 999 instead of 170.2.
    ASSERT_TRUE(qz::WriteFileAtomic(folder / "555.lab", qz::ToCp932("h\r\nh\r\n身長：999\r\n")));   // stale
    std::string asked;
    // The values start after two header lines. The second HbA1c line differs in name from the one
    // the window reads, and （2+） in full-width brackets must still be understood as the fourth
    // choice.
    std::string body = "h\r\nh\r\n身長：170.2\r\nHbA1c(NGSP値)：6.5H\r\nHbA1c：9.9\r\n尿淡泊：（2+）\r\n";
    // The lambda holds body by reference, so the new text assigned further down is what the last
    // fetch receives.
    env.laboRequest = [&](const std::string& id, const std::string& date) {
        asked = id + " " + date;
        qz::WriteFileAtomic(folder / (id + ".lab"), qz::ToCp932(body));
    };
    Open();
    Type("TxtA1c", "7.0");
    form->fetchLabo();
    // fetchLabo returns before the values are in; the button stays disabled until the fetch has
    // ended, so the tests wait for it to come back while events are processed.
    EXPECT_FALSE(At<QPushButton>("BtnLaboGet")->isEnabled());
    ASSERT_TRUE(qz::test::EventsUntil([&] { return At<QPushButton>("BtnLaboGet")->isEnabled(); }));
    // The request carries the date with slashes: 20240401 in the box becomes 2024/04/01.
    EXPECT_EQ(asked, "555 2024/04/01");
    EXPECT_EQ(prompter.last(), qz::healthcheck::kLaboUpdated);
    EXPECT_EQ(Text("TxtCm"), "170.2");
    EXPECT_EQ(Text("TxtA1c"), "7.0");
    EXPECT_TRUE(On("OpNyou4"));

    // Everything answered: nothing changes; a value of no member still counts for an empty group.
    At<QRadioButton>("OpNyou1")->setChecked(true);
    form->fetchLabo();
    ASSERT_TRUE(qz::test::EventsUntil([&] { return At<QPushButton>("BtnLaboGet")->isEnabled(); }));
    EXPECT_EQ(prompter.last(), qz::healthcheck::kLaboDone);
    EXPECT_TRUE(On("OpNyou1"));
    body = "h\r\nh\r\n尿淡泊：5+\r\n";
    // Qt does not let the checked button of an exclusive group be unchecked, so the group is made
    // non-exclusive for a moment to get back to no answer.
    form->findChild<QButtonGroup*>("OpNyou")->setExclusive(false);
    At<QRadioButton>("OpNyou1")->setChecked(false);
    form->findChild<QButtonGroup*>("OpNyou")->setExclusive(true);
    form->fetchLabo();
    ASSERT_TRUE(qz::test::EventsUntil([&] { return At<QPushButton>("BtnLaboGet")->isEnabled(); }));
    EXPECT_EQ(prompter.last(), qz::healthcheck::kLaboUpdated);
    // 5+ fits none of the choices, so nothing is selected, although the message above reports an
    // update.
    EXPECT_EQ(form->findChild<QButtonGroup*>("OpNyou")->checkedId(), -1);
}

// The site's item map as the item editor writes it (Shift_JIS, CR LF, "," between the window's
// name and the linked product's name, trimmed; a comment line and a blank line): the fetch reads
// the hand-over file by the product's names the map gives.
TEST_F(FormJdomeTest, FetchFollowsTheSitesItemMapOnDisk)
{
    const std::string map = "'検査名,QZ_Base検査名\r\n"
                            "HbA1c(NGSP値), A1C \r\n"
                            "\r\n"
                            "尿淡泊,尿蛋白\r\n"
                            "身長,身長\r\n";
    // The map's file name ends in the instrument code 2380. It is written before the window opens,
    // so it is in place whenever the window reads it.
    ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_KENSAKOMOKU2380.DAT", qz::ToCp932(map)));
    const fs::path folder = data / "divedo";
    fs::create_directories(folder);
    env.laboRequest = [&](const std::string& id, const std::string&) {
        // The first value stands under the window's own name and is a trap: only A1C, the name the
        // map links to it, may fill the box. The line without a name and the unmapped weight must
        // not disturb the rest.
        qz::WriteFileAtomic(folder / (id + ".lab"),
                            qz::ToCp932("h\r\nh\r\nHbA1c(NGSP値)：9.9\r\nA1C：6.8\r\n尿蛋白：(+)\r\n：4\r\n体重：60\r\n"));
    };
    Open();
    form->fetchLabo();
    ASSERT_TRUE(qz::test::EventsUntil([&] { return At<QPushButton>("BtnLaboGet")->isEnabled(); }));
    EXPECT_EQ(prompter.last(), qz::healthcheck::kLaboUpdated);
    EXPECT_EQ(Text("TxtA1c"), "6.8") << "by the product's name A1C, not by the window's name";
    EXPECT_TRUE(On("OpNyou3")) << "(+) is ＋";
    EXPECT_EQ(Text("TxtKg"), "") << "the map names no 体重";
    EXPECT_EQ(Text("TxtCm"), "") << "the file has no 身長";
}

TEST_F(FormJdomeTest, EnterMovesOnAndADoubleClickTakesAnAnswerBack)
{
    Open();
    Type("TxtA1c", "6.5");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // The window opens on tab 0 and both boxes are on tab 4, so Enter has to bring up the page of
    // the next box as well. Its text is selected, so typing replaces it.
    QApplication::sendEvent(At("TxtGLU2"), &enter);
    EXPECT_EQ(form->focusWidget(), At("TxtA1c"));
    EXPECT_EQ(At("TxtA1c")->selectedText(), "6.5");
    EXPECT_EQ(At<qz::ucXTab>("ucXTab11")->ActiveTab(), 4);
    QApplication::sendEvent(At("TxtKanjyaid"), &enter);
    EXPECT_EQ(form->focusWidget()->objectName(), "BtnSrch");

    At<QRadioButton>("OpTecho3")->setChecked(true);
    const QPointF at(3, 3);
    // Only the double click itself is sent, without the press and release that come before it with
    // a real mouse. An exclusive group cannot be cleared by clicking, so the window has to do it;
    // checkedId is -1 when no button is checked.
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(At<QRadioButton>("OpTecho3"), &twice);
    EXPECT_EQ(form->findChild<QButtonGroup*>("OpTecho")->checkedId(), -1);
}

TEST_F(FormJdomeTest, EnterInNoBoxPressesAButton)
{
    Open();
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(*form);
    // Without a lower limit a sweep that found no boxes would pass with nothing tested.
    EXPECT_GE(sweep.boxes, 5);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    // In a QDialog, Enter can press a push button by default. Storing and copying begin with a
    // question, so an empty list shows that neither was set off.
    EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
}

} // namespace
} // namespace qz::jdome
