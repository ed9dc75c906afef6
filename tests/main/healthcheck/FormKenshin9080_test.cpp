#include "tests/main/detail/DetailFixture.h"

#include "main/healthcheck/FormKenshin9080.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/controls/tab/ucXTab.h"
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/healthcheck/HealthRecord.h"
#include "main/healthcheck/LaboFile.h"
#include "tests/main/healthcheck/FormFixture.h"
#include "tests/support/ComboPick.h"
#include "tests/support/EnterSweep.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDataDir.h"

#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QRadioButton>

#include "tests/main/TabLayoutCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qz::healthcheck {
namespace {

namespace fs = std::filesystem;

class Form9080Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        data_ = dir_.dataFolder();
        fs::create_directories(data_ / "gazou");
        ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString((data_ / "gazou" / "gazou.jpg").string())));
        ASSERT_TRUE(qz::WriteFileAtomic(data_ / "QZ_OPTION9080.DAT",
                                        qz::ToCp932("'一覧,名前,既定\r\n1,山田医師,1\r\n\r\n2,看護師,0\r\n0,退職医師,1\r\n1,佐藤医師,1\r\n")));
        dbPath_ = data_ / "QZ_Varnet.db";
        db_ = qz::sql::Database(dbPath_);
        qz::db::CreateResultsSchema(db_);
        db_.exec("INSERT INTO T_KENSAHEAD (KEYNO, KENSAYMD, KANJYAID, KENSAKIKICD, STATUS) "
                 "VALUES ('00000001', '20240105', '000123', '9080', '0')");
        db_.exec("INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU08, KOMOKU12) "
                 "VALUES ('000123', '山田 花子', 'ﾔﾏﾀﾞ ﾊﾅｺ', '2', '19600402', '東京都', '虫垂炎')");
        settings_.Set("User", "AppPath", data_.string());
        settings_.Set("Kenshin", "LaboFolder", (dir_.root() / "divedo").string());
    }

    std::unique_ptr<FormKenshin9080> Open(const std::string& keyNo = "00000001")
    {
        FormEnv env;
        env.db = &db_;
        env.settings = &settings_;
        env.dataFolder = data_;
        env.kikiName = "健診";
        env.prompter = &prompter_;
        env.laboRequest = laboRequest_;
        env.choosePrinter = choosePrinter_;
        env.printSheet9080 = printSheet_;
        auto form = std::make_unique<FormKenshin9080>(env, keyNo);
        form->laboWait().setBounds(std::chrono::milliseconds(20000), std::chrono::milliseconds(10));
        return form;
    }

    std::string Query(const std::string& sql)
    {
        qz::sql::Database file(dbPath_, qz::sql::OpenMode::ReadOnly);
        qz::sql::Statement st(file, sql);
        return st.step() ? st.text(0) : "<none>";
    }

    template <typename W>
    static W* At(FormKenshin9080& f, const char* name)
    {
        return f.findChild<W*>(QString::fromUtf8(name));
    }

    qz::test::TempDataDir dir_;
    fs::path data_, dbPath_;
    qz::sql::Database db_;
    qz::Settings settings_;
    qz::test::PointerPrompter prompter_;
    LaboRequest laboRequest_;
    std::function<bool(std::string&)> choosePrinter_;
    std::function<std::pair<std::string, std::string>(const std::string&, const std::string&, int)> printSheet_;
};

TEST_F(Form9080Test, OpensOnTheHeaderAndItsPatient)
{
    auto f = Open();
    ASSERT_TRUE(f->loaded());
    EXPECT_EQ(At<QLineEdit>(*f, "TxtKanjyaid")->text(), "000123");
    EXPECT_EQ(At<QLineEdit>(*f, "TxtShimei")->text(), "山田 花子");
    EXPECT_EQ(At<QLineEdit>(*f, "TxtAdd")->text(), "東京都");
    EXPECT_EQ(At<QLineEdit>(*f, "TxtKensaYmd")->text(), "20240105");
    EXPECT_TRUE(At<QRadioButton>(*f, "OpSex2")->isChecked());
    EXPECT_EQ(At<QLineEdit>(*f, "TxtKiou")->text(), "");     // a new set shows no history
    EXPECT_EQ(At<SComboBox>(*f, "comboSangyo")->Text(), "佐藤医師");
    EXPECT_EQ(At<SComboBox>(*f, "comboIshi")->ListCount(), 3);
    EXPECT_EQ(At<SComboBox>(*f, "comboIshi")->ListIndex(), -1);
    EXPECT_EQ(At<SComboBox>(*f, "HCmb_Cm")->ListCount(), 6);
    EXPECT_EQ(At<SComboBox>(*f, "comboNUro")->ListCount(), 8);
    EXPECT_EQ(At<QLabel>(*f, "LblTcho")->text(), "総Lｺﾚｽﾃﾛｰﾙ ( mg/dL )");
    EXPECT_FALSE(At<QPushButton>(*f, "BtnLaboGet")->isVisibleTo(f.get()));
    EXPECT_EQ(At<qz::ucXTab>(*f, "ucXTab11")->TabCaption(2), "所　　見");
    EXPECT_EQ(f->width(), 15084 / 15);

    settings_.Set("User", "HospCD", "2015");
    auto site = Open();
    EXPECT_TRUE(At<QPushButton>(*site, "BtnLaboGet")->isVisibleTo(site.get()));
    EXPECT_TRUE(At<QPushButton>(*site, "BtnPrint4")->isVisibleTo(site.get()));
    EXPECT_EQ(f->imagePath(), data_ / "gazou" / "000123-20240105.jpg");
    EXPECT_TRUE(fs::exists(f->imagePath()));
    EXPECT_FALSE(f->changed());
    const QString family = QFontInfo(f->font()).family();
    EXPECT_TRUE(family.startsWith(QStringLiteral("IPA")) || family == QStringLiteral("MS UI Gothic")) << family.toStdString();
}

TEST_F(Form9080Test, AMissingHeaderIsReportedAndTheFormDoesNotOpen)
{
    std::unique_ptr<FormKenshin9080> f;
    test::ExpectTheHourglassOnlyWhileLoading(
        prompter_, [&](const std::string& key) { f = Open(key); return f->loaded(); }, "00000077", "00000001");
    EXPECT_EQ(prompter_.last(), kNoHeaderText);
    EXPECT_EQ(prompter_.titles.back(), kNoHeaderTitle);
}

TEST_F(Form9080Test, StoresTheWholeSetReadBackFromTheFile)
{
    auto f = Open();
    At<QLineEdit>(*f, "TxtCm")->setText("170");
    At<QLineEdit>(*f, "TxtKg")->setText("65");
    At<SComboBox>(*f, "comboNTou")->setListIndex(5);   // "++"
    At<SComboBox>(*f, "HCmb_Bmi")->setListIndex(3);    // "B", stored as item 69
    At<SComboBox>(*f, "comboIshi")->setListIndex(2);
    // Meanwhile the lab import stores HbA1c for the set.
    db_.exec("INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) "
             "VALUES ('00000001', '0001', '9080370', 'HbA1c', '5.8')");
    f->update();
    EXPECT_EQ(prompter_.questions.back(), "検査データを更新します");
    EXPECT_EQ(prompter_.last(), kStoredText);
    EXPECT_TRUE(f->stored());
    EXPECT_FALSE(f->changed());

    EXPECT_EQ(Query("SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO='00000001'"), "106");
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080370'"), "5.8");
    EXPECT_EQ(Query("SELECT RENBAN FROM T_KENSABODY WHERE KENSACD='9080370'"), "0001");
    EXPECT_EQ(Query("SELECT RENBAN FROM T_KENSABODY WHERE KENSACD='9080010'"), "0002");
    EXPECT_EQ(Query("SELECT MAX(RENBAN) FROM T_KENSABODY"), "0106");
    EXPECT_EQ(Query("SELECT KENSADT || '|' || TANI FROM T_KENSABODY WHERE KENSACD='9080060'"), "170|cm");
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080240'"), "++");
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080690'"), "B");
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080650'"), "佐藤医師");
    EXPECT_EQ(Query("SELECT KENSANAME FROM T_KENSABODY WHERE KENSACD='90801060'"), "尿酸(判定)");
    EXPECT_EQ(Query("SELECT KAISYA FROM T_KENSABODY WHERE KENSACD='9080100'"), "HVM");
    EXPECT_EQ(Query("SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO='00000001'"), "20");
    EXPECT_EQ(Query("SELECT KOMOKU08 FROM T_KANJYA WHERE KANJYAID='000123'"), "東京都");

    // Shown again, the set fills the same controls; a second store adds no rows.
    auto again = Open();
    EXPECT_EQ(At<QLineEdit>(*again, "TxtA1c")->text(), "5.8");
    EXPECT_EQ(At<SComboBox>(*again, "HCmb_Bmi")->Text(), "B");
    EXPECT_EQ(At<QLineEdit>(*again, "TxtKiou")->text(), "虫垂炎");   // stored empty: the patient's history
    again->update();
    EXPECT_EQ(Query("SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO='00000001'"), "106");
}

TEST_F(Form9080Test, AValueImportedMeanwhileSurvivesEveryLaterUpdate)
{
    auto f = Open();
    At<SComboBox>(*f, "comboIshi")->setListIndex(2);
    db_.exec("INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) "
             "VALUES ('00000001', '0001', '9080370', 'HbA1c', '5.8')");
    auto* update = At<QPushButton>(*f, "BtnUpdate");
    for (int press = 1; press <= 2; ++press) {
        QTest::mouseClick(update, Qt::LeftButton);
        ASSERT_EQ(prompter_.last(), kStoredText) << press;
        EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080370'"), "5.8") << press;
        // After the first update the window shows what the set holds.
        EXPECT_EQ(At<QLineEdit>(*f, "TxtA1c")->text(), "5.8") << press;
    }
    // A box the user empties after that is stored empty.
    At<QLineEdit>(*f, "TxtA1c")->clear();
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080370'"), "");
}

TEST_F(Form9080Test, StoredValuesLongerThanTheirBoxesAreShownAndStoredWhole)
{
    // Another window can store an ID and a value longer than these boxes take by typing.
    db_.exec("UPDATE T_KENSAHEAD SET KANJYAID = '123456789012345' WHERE KEYNO = '00000001'");
    db_.exec("INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD) "
             "VALUES ('123456789012345', '長番 太郎', 'ﾅｶﾞﾊﾞﾝ ﾀﾛｳ', '1', '19600402')");
    db_.exec("INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) "
             "VALUES ('00000001', '0001', '9080370', 'HbA1c', '5.8012345678')");
    auto f = Open();
    EXPECT_EQ(At<QLineEdit>(*f, "TxtKanjyaid")->text(), "123456789012345");
    EXPECT_EQ(At<QLineEdit>(*f, "TxtA1c")->text(), "5.8012345678");
    At<SComboBox>(*f, "comboIshi")->setListIndex(2);
    QTest::mouseClick(At<QPushButton>(*f, "BtnUpdate"), Qt::LeftButton);
    ASSERT_EQ(prompter_.last(), kStoredText);
    EXPECT_EQ(Query("SELECT KANJYAID FROM T_KENSAHEAD WHERE KEYNO='00000001'"), "123456789012345");
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080370'"), "5.8012345678");
}

TEST_F(Form9080Test, PicksInTheListsAndTheButtonsReachTheRecord)
{
    auto f = Open();
    f->show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(*f);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    // A pick is the operator's change; the list's value is what the store writes.
    ASSERT_TRUE(qz::test::PickEntry(*At<SComboBox>(*f, "comboNTou"), 5));
    EXPECT_EQ(At<SComboBox>(*f, "comboNTou")->Text(), "++");
    EXPECT_TRUE(f->changed());
    ASSERT_TRUE(qz::test::PickEntry(*At<SComboBox>(*f, "HCmb_Bmi"), 3));
    At<QmButtonXPSilver>(*f, "BtnUpdate")->click();
    EXPECT_EQ(prompter_.last(), kStoredText);
    EXPECT_FALSE(f->changed());
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080240'"), "++");
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080690'"), "B");
    // Picking the text the list already showed changes nothing.
    ASSERT_TRUE(qz::test::PickEntry(*At<SComboBox>(*f, "comboNTou"), 5));
    EXPECT_FALSE(f->changed());

    // The judgement button grades (no criteria: the lists are emptied).
    At<SComboBox>(*f, "HCmb_A1c")->setListIndex(2);
    At<QmButtonXPSilver>(*f, "BtnHantei")->click();
    EXPECT_EQ(At<SComboBox>(*f, "HCmb_A1c")->ListIndex(), -1);

    // "画像初期化" puts the template back after the question.
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(f->imagePath().string())));
    auto* clear = At<controls::TobrenXPButton>(*f, "BtnClear");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->Caption(), "画像初期化");
    const QPoint mid(clear->width() / 2, clear->height() / 2);
    qz::test::SendMouse(clear, QEvent::MouseButtonPress, mid);
    qz::test::SendMouse(clear, QEvent::MouseButtonRelease, mid);
    EXPECT_EQ(prompter_.questions.back(), "画像データを初期化します");
    EXPECT_EQ(QImage(QString::fromStdString(f->imagePath().string())).size(), QSize(8, 8));
    EXPECT_TRUE(f->changed());
}

TEST_F(Form9080Test, ABadEntryStoresNothing)
{
    auto f = Open();
    At<QLineEdit>(*f, "TxtBirth")->setText("19601301");
    f->update();
    EXPECT_EQ(prompter_.last(), "生年月日の入力形式を確認して下さい。");
    EXPECT_TRUE(prompter_.questions.empty());
    EXPECT_EQ(Query("SELECT COUNT(*) FROM T_KENSABODY"), "0");
    EXPECT_EQ(Query("SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO='00000001'"), "0");
}

TEST_F(Form9080Test, EditsAskBeforeClosing)
{
    auto f = Open();
    f->show();
    // A text the program sets is no change; Enter walks on and is no change either.
    At<QLineEdit>(*f, "TxtOther")->setText("x");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(At<QLineEdit>(*f, "TxtCm"), &enter);
    EXPECT_FALSE(f->changed());
    // Any other key is.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(At<QLineEdit>(*f, "TxtOther"), &key);
    EXPECT_TRUE(f->changed());
    prompter_.answers = {false};
    f->reject();
    EXPECT_EQ(prompter_.questions.back(), "変更がありますが画面を閉じてもよろしいですか。");
    EXPECT_TRUE(f->isVisible());

    // A value put in without a key, as a paste with the mouse does, is a change too: closing
    // asks before it is lost.
    auto pasted = Open();
    pasted->show();
    QApplication::clipboard()->setText(QStringLiteral("170.5"));
    At<QLineEdit>(*pasted, "TxtCm")->selectAll();
    At<QLineEdit>(*pasted, "TxtCm")->paste();
    ASSERT_EQ(At<QLineEdit>(*pasted, "TxtCm")->text(), QStringLiteral("170.5"));
    EXPECT_TRUE(pasted->changed());
    const size_t asked = prompter_.questions.size();
    prompter_.answers = {false};
    pasted->reject();
    EXPECT_EQ(prompter_.questions.size(), asked + 1);
    EXPECT_TRUE(pasted->isVisible());
}

TEST_F(Form9080Test, EnterFollowsTheWalkAcrossPagesAndStaysBeforeADisabledBox)
{
    auto f = Open();
    f->show();
    QApplication::setActiveWindow(f.get());
    auto enterIn = [&](const char* box) {
        QLineEdit* from = At<QLineEdit>(*f, box);
        from->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(from, &enter);
        QWidget* now = QApplication::focusWidget();
        return now ? now->objectName().toStdString() : std::string();
    };
    At<QLineEdit>(*f, "TxtEar1000L")->setText(QStringLiteral("30"));
    At<QRadioButton>(*f, "OpKensa1")->click();
    struct Case {
        const char* from;
        const char* to;
    };
    for (const Case& c : {Case{"TxtKanjyaid", "BtnSrch"}, Case{"TxtSyoken", "TxtCm"}, Case{"TxtUA", "TxtECG"},
                          Case{"TxtOther", "BtnUpdate"}, Case{"TxtEar4000R", "TxtEar1000L"}})
        EXPECT_EQ(enterIn(c.from), c.to) << c.from;
    EXPECT_EQ(At<QLineEdit>(*f, "TxtEar1000L")->selectedText(), QStringLiteral("30"));
    // With the tuning fork the lower boxes are disabled: the focus stays where it was.
    At<QRadioButton>(*f, "OpKensa2")->click();
    EXPECT_EQ(enterIn("TxtEar4000R"), "TxtEar4000R");
}

TEST_F(Form9080Test, AGradeBesideAValueIsNoChange)
{
    auto f = Open();
    f->show();
    ASSERT_TRUE(qz::test::PickEntry(*At<SComboBox>(*f, "HCmb_Cm"), 2));
    EXPECT_FALSE(f->changed());
    ASSERT_TRUE(qz::test::PickEntry(*At<SComboBox>(*f, "HCmb_ECG"), 2));
    EXPECT_TRUE(f->changed());
}

TEST_F(Form9080Test, LabValuesComeFromTheFileWrittenAfterTheRequest)
{
    const fs::path folder = dir_.root() / "divedo";
    fs::create_directories(folder);
    ASSERT_TRUE(qz::WriteFileAtomic(folder / "123.lab", qz::ToCp932("h\r\nh\r\nHbA1c：9.9\r\n")));   // stale
    std::string asked;
    laboRequest_ = [&](const std::string& id, const std::string& date) {
        asked = id + " " + date;
        qz::WriteFileAtomic(folder / "123.lab", qz::ToCp932("h\r\nh\r\nHbA1c：5.8H\r\n尿糖：(2+)\r\n"));
    };
    auto f = Open();
    f->fetchLabo();
    EXPECT_FALSE(At<QPushButton>(*f, "BtnLaboGet")->isEnabled());
    ASSERT_TRUE(qz::test::EventsUntil([&] { return At<QPushButton>(*f, "BtnLaboGet")->isEnabled(); }));
    EXPECT_EQ(asked, "123 2024/01/05");
    EXPECT_EQ(prompter_.last(), kLaboUpdated);
    EXPECT_EQ(At<QLineEdit>(*f, "TxtA1c")->text(), "5.8");
    EXPECT_EQ(At<SComboBox>(*f, "comboNTou")->Text(), "++");
    EXPECT_TRUE(f->changed());
}

TEST_F(Form9080Test, LabFetchFillsEmptyBoxesAndSetsTheUrineListsWhateverTheyShowed)
{
    // The site's item map: window name, then the name the linked product writes.
    ASSERT_TRUE(qz::WriteFileAtomic(data_ / "QZ_KENSAKOMOKU9080.DAT",
                                    qz::ToCp932("'検査名,QZ_Base検査名\r\nHbA1c,HbA1c,,,,,\r\n血糖,GLU,,,,,\r\n"
                                                "尿糖,尿糖,,,,,\r\n尿ウロビリ,尿ウロビリ,,,,,\r\n")));
    const fs::path folder = dir_.root() / "divedo";
    fs::create_directories(folder);
    struct Case {
        const char* file;        // what the linked product writes
        const char* a1cBefore;   // TxtA1c as the operator left it
        const char* message;
        const char* a1c, *glu, *tou, *uro;
        bool changed;
    };
    const Case cases[] = {
        // Two header lines only: no data, nothing changed.
        {"h\r\nh\r\n", "", kLaboNoData, "", "", "", "", false},
        // A box that holds a value keeps it; the map's file name finds GLU; a mark of no entry
        // (full-width brackets) leaves the list without a choice.
        {"h\r\nh\r\nHbA1c：5.8H\r\nGLU：102\r\n尿糖：（+）\r\n", "6.0", kLaboUpdated, "6.0", "102", "", "",
         true},
        // Only lists set: the plain closing message; 正常 is "-" for glucose, "+/-" for urobilinogen.
        {"h\r\nh\r\n尿糖：正常\r\n尿ウロビリ：正常\r\n", "", kLaboDone, "", "", "-", "+/-", true},
    };
    for (const Case& c : cases) {
        laboRequest_ = [&](const std::string&, const std::string&) {
            qz::WriteFileAtomic(folder / "123.lab", qz::ToCp932(c.file));
        };
        auto f = Open();
        At<QLineEdit>(*f, "TxtA1c")->setText(QString::fromUtf8(c.a1cBefore));
        At<SComboBox>(*f, "comboNTou")->setListIndex(2);  // "-" chosen before
        f->fetchLabo();
        ASSERT_TRUE(qz::test::EventsUntil([&] { return At<QPushButton>(*f, "BtnLaboGet")->isEnabled(); })) << c.file;
        EXPECT_EQ(prompter_.last(), c.message) << c.file;
        if (!c.changed) {
            EXPECT_EQ(At<SComboBox>(*f, "comboNTou")->Text(), "-") << c.file;
        } else {
            EXPECT_EQ(At<SComboBox>(*f, "comboNTou")->Text().toStdString(), c.tou) << c.file;
            EXPECT_EQ(At<SComboBox>(*f, "comboNUro")->Text().toStdString(), c.uro) << c.file;
        }
        EXPECT_EQ(At<QLineEdit>(*f, "TxtA1c")->text().toStdString(), c.a1c) << c.file;
        EXPECT_EQ(At<QLineEdit>(*f, "TxtGLU")->text().toStdString(), c.glu) << c.file;
        EXPECT_EQ(f->changed(), c.changed) << c.file;
    }
}

TEST_F(Form9080Test, LabFetchRefusesWhatItCannotAsk)
{
    auto none = Open();
    none->fetchLabo();
    EXPECT_EQ(prompter_.last(), kLaboNotAvailable);

    int asked = 0;
    laboRequest_ = [&](const std::string&, const std::string&) { ++asked; };
    auto f = Open();
    At<QLineEdit>(*f, "TxtKanjyaid")->setText("A-123");
    f->fetchLabo();
    EXPECT_EQ(prompter_.last(), kLaboIdNotNumber);
    EXPECT_EQ(asked, 0);
}

TEST_F(Form9080Test, TheImageEditorIsWaitedForWithUpdateDisabled)
{
    settings_.Set("Kenshin", "ImageEditor", "/bin/true");
    auto f = Open();
    f->editImage();
    EXPECT_FALSE(At<QPushButton>(*f, "BtnUpdate")->isEnabled());
    EXPECT_TRUE(f->changed());
    ASSERT_TRUE(qz::test::EventsUntil([&] { return At<QPushButton>(*f, "BtnUpdate")->isEnabled(); }));

    settings_.Set("Kenshin", "ImageEditor", "");
    auto g = Open();
    g->editImage();
    EXPECT_EQ(prompter_.last(), "画像編集プログラムが設定されていません。");
}

TEST_F(Form9080Test, PrintsTheChosenSheetOnTheChosenPrinter)
{
    std::string printed;
    choosePrinter_ = [](std::string& p) {
        p = "queue1";
        return true;
    };
    printSheet_ = [&](const std::string& key, const std::string& printer, int sheet) {
        printed = key + " " + printer + " " + std::to_string(sheet);
        return std::pair<std::string, std::string>{"テンプレートがありません", "健診印刷"};
    };
    auto f = Open();
    f->printSheet(3);
    EXPECT_EQ(prompter_.questions.back(), "健診診断書のデータを印刷します。");
    EXPECT_EQ(printed, "00000001 queue1 3");
    EXPECT_EQ(prompter_.last(), "テンプレートがありません");
    EXPECT_EQ(prompter_.titles.back(), "健診印刷");

    printed.clear();
    prompter_.answers = {false};
    f->printSheet(1);
    EXPECT_EQ(printed, "");
}

TEST_F(Form9080Test, TheJudgementGradesTheValuesAgainstTheSiteCriteria)
{
    // HbA1c: A up to 5.5, B from 5.6 (column layout: name, file name, 4 unused, switch, then per grade
    // rule type, first, second, women's first, women's second).
    ASSERT_TRUE(qz::WriteFileAtomic(data_ / "QZ_KENSAKOMOKU9080.DAT",
                                    qz::ToCp932("'検査名,QZ_Base検査名\r\nHbA1c,HbA1c,,,,,1,B,5.5,,,,C,5.6,,,\r\n")));
    auto f = Open();
    At<QLineEdit>(*f, "TxtA1c")->setText("5.6");
    f->judge();
    EXPECT_EQ(At<SComboBox>(*f, "HCmb_A1c")->Text(), "B");
    EXPECT_TRUE(f->changed());
    At<QLineEdit>(*f, "TxtA1c")->setText("x");
    f->judge();
    EXPECT_EQ(At<SComboBox>(*f, "HCmb_A1c")->ListIndex(), -1);
}

TEST_F(Form9080Test, EnterInNoBoxPressesAButton)
{
    auto f = Open();
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(*f);
    EXPECT_GE(sweep.boxes, 10);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_TRUE(prompter_.questions.empty()) << ::testing::PrintToString(prompter_.questions);
}

} // namespace
} // namespace qz::healthcheck
