/*
 * Drives the settings window FormOption and the conversion window FormConvert as real widgets,
 * with questions, file opening and printer choice answered by FakePrompter and callbacks. The
 * fixture writes a small INI file into a temporary data folder and loads it into a Settings
 * object; a test opens a form on those settings, changes boxes, then calls update() or presses a
 * button. Results are read both from the INI file and from the held Settings, because the two can
 * differ: a successful update changes both, a failed one neither, and a patient export just the
 * held values. The conversion test uses its own database and a default Settings.
 */
#include "main/detail/RecordLayout.h"
#include "main/settings/FormConvert.h"
#include "main/settings/FormOption.h"
#include "tests/main/TabLayoutCheck.h"

#include <cstdlib>
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/labelframe/WpXPLab.h"
#include "main/controls/tab/ucXTab.h"

#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/support/ComboPick.h"
#include "tests/support/EnterSweep.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/TempDataDir.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qz::settings {
namespace {

namespace fs = std::filesystem;
using qz::detail::test::FakePrompter;

// State shared by a test and the callbacks Env() hands to the form. dir is declared first, so it
// is destroyed last, after the settings that were loaded from its folder.
struct FormOptionTest : ::testing::Test {
    qz::test::TempDataDir dir;
    qz::Settings settings;
    FakePrompter prompter;
    std::vector<std::string> opened;
    // What the openFile callback reports back; false plays a file that could not be opened.
    bool openResult = true;
    // The printer the chooser hands back. Empty plays a cancelled dialog, so a test sets it before
    // choosing and clears it to cancel.
    std::string printerAnswer;

    void SetUp() override
    {
        fs::create_directories(dir.dataFolder());
        // The INI text is converted to CP932 before writing, so the Japanese values go through the
        // same decoding as a real file. Keys left out here, such as ID_Folder and PatientOut,
        // matter too: later tests expect "<missing>" for them.
        ASSERT_TRUE(qz::WriteFileAtomic(dir.dataFolder() / NtIni::kFileName,
                                        qz::ToCp932("[User]\r\nAppPath=" + dir.dataFolder().string() +
                                                    "\r\nHospName=旧病院\r\nDispX=10\r\nDispY=20\r\nDispQZB=QZ_Base\r\n"
                                                    "DispSend=送 信\r\nDispDelete=削 除\r\nDispPrint=印 刷\r\n"
                                                    "KaisyaQZB=HVM\r\nPatient=1\r\nPrintMode=1\r\nYMDAdd=0\r\n"
                                                    "[BarCode]\r\nBarStyle=3\r\nBarOut=1\r\nBarStartX=0\r\nBarStartY=0\r\n"
                                                    "[Label]\r\nLabelOut=1\r\nLabelStartX=0\r\nLabelStartY=0\r\n")));
        settings = qz::Settings(NtIni(dir.dataFolder()));
        settings.LoadAll();
    }
    // Builds an environment whose callbacks capture this, so a form made from it must not outlive
    // the fixture. The folder picker returns an empty string, and db, linked and the item editors
    // stay unset for a test to fill in.
    FormOptionEnv Env()
    {
        FormOptionEnv env;
        env.form.prompter = &prompter;
        env.form.pickFolder = [](QWidget*, const std::string&, const std::string&) { return std::string(); };
        env.openFile = [this](const std::string& path) {
            opened.push_back(path);
            return openResult;
        };
        env.choosePrinter = [this](QWidget*, std::string& printer) {
            if (printerAnswer.empty()) return false;
            printer = printerAnswer;
            return true;
        };
        return env;
    }
    // Builds a new NtIni on the folder for the lookup instead of asking the held settings, so it
    // shows what reached the file. An absent key gives "<missing>", which keeps it apart from a
    // key stored empty.
    std::string Stored(const char* section, const char* key) const
    {
        return NtIni(dir.dataFolder()).GetValue(section, key, "<missing>");
    }
};

// W has to be the widget class the form really uses for opt. On a mismatch qobject_cast gives null
// and the failure message carries the INI key, which tells which option was asked for wrongly.
template <typename W>
W* Box(const FormOption& form, Opt opt)
{
    auto* w = qobject_cast<W*>(form.box(opt));
    EXPECT_NE(w, nullptr) << FieldOf(opt).key;
    return w;
}

TEST_F(FormOptionTest, OpensOnTheHeldValuesAndSavesWhatTheBoxesShow)
{
    FormOption form(settings, Env());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("全般的な設定"));
    // QFontInfo reports the font actually in use, not the one requested, so this also fails on a
    // machine where the IPA font is not installed.
    EXPECT_TRUE(QFontInfo(form.font()).family().startsWith(QStringLiteral("IPA")));
    ASSERT_EQ(form.tabs()->TabCount(), 6);
    EXPECT_EQ(form.tabs()->TabCaption(5), QStringLiteral("その他"));
    EXPECT_EQ(Box<QLineEdit>(form, Opt::HospName)->text(), QStringLiteral("旧病院"));
    // A list box shows the entry text for the stored code: Patient=1 reads as QZ_Base and
    // BarStyle=3 as CODE-39.
    EXPECT_EQ(Box<SComboBox>(form, Opt::Patient)->Text(), QStringLiteral("QZ_Base"));
    EXPECT_EQ(Box<SComboBox>(form, Opt::BarStyle)->Text(), QStringLiteral("CODE-39"));

    Box<QLineEdit>(form, Opt::HospName)->setText(QStringLiteral("新病院"));
    Box<QCheckBox>(form, Opt::DispPos)->setChecked(true);
    Box<SComboBox>(form, Opt::ViewOrder)->setListIndex(4);
    printerAnswer = "barcode-queue";
    form.choosePrinter(Opt::BarPrinter);
    EXPECT_EQ(Box<controls::WpXPLab>(form, Opt::BarPrinter)->Caption(), QStringLiteral("barcode-queue"));
    printerAnswer.clear();   // a cancelled dialog changes nothing
    form.choosePrinter(Opt::BarPrinter);
    EXPECT_EQ(Box<controls::WpXPLab>(form, Opt::BarPrinter)->Caption(), QStringLiteral("barcode-queue"));

    ASSERT_TRUE(form.update()) << prompter.last();
    // Exactly one question is expected: no folder option is in use here, so the missing-folder
    // question must not come up.
    EXPECT_EQ(prompter.questions, (std::vector<std::string>{"設定データを更新します"}));
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    // Patient was not touched on the form, so its row checks that an unchanged list is written
    // back with the code it was loaded from, 1.
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"User", "HospName", "新病院"}, {"User", "DispPos", "1"}, {"User", "ViewOrder", "4"},
        {"User", "Patient", "1"},       {"BarCode", "BarPrinter", "barcode-queue"},
    };
    for (const auto& [section, key, value] : expected) {
        EXPECT_EQ(Stored(section, key), value) << key;
        EXPECT_EQ(settings.Get(section, key), value) << key;
    }
}

TEST_F(FormOptionTest, EveryTabShowsAllItsControlsAndTheLinkedProductLines)
{
    FormOptionEnv env = Env();
    env.linked = {"off", "srv", "D", "/srv/qzbase"};
    FormOption form(settings, std::move(env));
    form.show();
    EXPECT_EQ(form.size(), QSize(767, 714));
    const std::vector<std::string> faults = qz::test::TabLayoutFaults(form);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    // Optional screenshots for looking at the layout by eye. QZ_SHOT is a file name prefix, so
    // "shot" gives shot0.png for the first tab, shot1.png for the next and so on; with the
    // variable unset nothing is saved.
    if (const char* shot = std::getenv("QZ_SHOT")) {
        for (int i = 0; i < form.tabs()->TabCount(); ++i) {
            form.tabs()->setActiveTab(i);
            form.grab().save(QString::fromUtf8(shot) + QString::number(i) + ".png");
        }
    }
    EXPECT_EQ(form.findChild<QLabel*>("Lbl_QZB")->text(), QStringLiteral("QZ_Base情報"));
    EXPECT_EQ(form.findChild<QLabel*>("Lbl_QZBASE1")->text(),
              QStringLiteral("患者情報： D:\\users\\qzn\\public_html\\data\\name.csv"));
    EXPECT_EQ(form.findChild<QLabel*>("Lbl_QZBASE2")->text(), QStringLiteral("QZ_Baseドライブ： /srv/qzbase"));
    // Only the barcode lists take a choice from the list alone.
    EXPECT_EQ(Box<SComboBox>(form, Opt::BarStyle)->Style(), 1);
    EXPECT_EQ(Box<SComboBox>(form, Opt::ViewOrder)->Style(), 0);
}

TEST_F(FormOptionTest, AFailedCheckFocusesItsBoxAndWritesNothing)
{
    const std::string before = Stored("User", "DispX");
    FormOption form(settings, Env());
    form.show();
    form.tabs()->setActiveTab(0);
    Box<QLineEdit>(form, Opt::DispX)->clear();
    // A valid change made next to the bad one. It must be held back as well, which shows that the
    // checks run before anything is stored rather than box by box.
    Box<QLineEdit>(form, Opt::HospName)->setText(QStringLiteral("新病院"));
    EXPECT_FALSE(form.update());
    EXPECT_EQ(prompter.last(), "画面位置(X)は数字で入力して下さい。");
    // The check comes before the update question, so the operator is not asked to confirm data
    // that would then be refused.
    EXPECT_TRUE(prompter.questions.empty());
    // focusWidget() gives the child that last took focus inside the form, so the test does not
    // depend on the window being the active one.
    EXPECT_EQ(form.focusWidget(), form.box(Opt::DispX));
    EXPECT_EQ(Stored("User", "HospName"), "旧病院");
    EXPECT_EQ(settings.Get("User", "HospName"), "旧病院");
}

TEST_F(FormOptionTest, AFailedCheckShowsTheTabOfItsBox)
{
    // The box a message names is brought into view whichever tab was showing.
    struct Case { Opt opt; const char* typed; const char* message; } cases[] = {
        {Opt::DispX, "1a", "画面位置(X)は数字で入力して下さい。"},
        {Opt::ID_Folder, "", "出力するフォルダを入力して下さい。"},
        {Opt::BarStartX, "x", "バーコード印字位置(X)は数字で入力して下さい。"},
        {Opt::LabelStartY, "", "ラベル印字位置(Y)を入力して下さい。"},
    };
    // The cases cover both wordings: "1a" and "x" are refused as not numeric, while an emptied
    // LabelStartY is reported as missing input. A new form for each case keeps one case's bad text
    // out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FormOption form(settings, Env());
        form.show();
        // ID0 puts the output folder in use; without it an empty ID_Folder would not be refused.
        Box<QCheckBox>(form, Opt::ID0)->setChecked(true);
        // An existing folder goes in first so that the folder check passes in the other cases. The
        // line after it then overwrites the same box when the case is ID_Folder itself, so the two
        // must stay in this order.
        Box<QLineEdit>(form, Opt::ID_Folder)->setText(QString::fromStdString(dir.root().string()));
        Box<QLineEdit>(form, c.opt)->setText(QString::fromUtf8(c.typed));
        form.tabs()->setActiveTab(form.tabs()->TabCount() - 1);
        QWidget* box = form.box(c.opt);
        // Guards the test itself: a box that sat on the last tab would already be visible, and the
        // later visibility check would prove nothing.
        ASSERT_FALSE(box->isVisible());
        EXPECT_FALSE(form.update());
        EXPECT_EQ(prompter.last(), c.message);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(form.focusWidget(), box);
    }
}

// A folder in use that is not there is asked about before the update question: "いいえ" keeps the
// window open on the box with nothing written, "はい" saves it as typed. Folders not in use, and
// folders that are there, ask nothing.
TEST_F(FormOptionTest, AFolderInUseThatIsNotThereIsAskedAbout)
{
    const std::string missing = (dir.root() / "まだない").string();
    const std::string there = dir.root().string();
    // Sets up three folders of which one should raise a question: ID_Folder is in use and missing,
    // PathPatientOut is missing but its export is off, and PathPatient is in use (list entry 2)
    // but exists. It ends on the last tab so that a switch back to the box can be seen.
    auto open = [&](FormOption& form) {
        form.show();
        Box<QCheckBox>(form, Opt::ID0)->setChecked(true);
        Box<QLineEdit>(form, Opt::ID_Folder)->setText(QString::fromStdString(missing));
        Box<QLineEdit>(form, Opt::PathPatientOut)->setText(QString::fromStdString(missing));   // export off
        Box<SComboBox>(form, Opt::Patient)->setListIndex(2);
        Box<QLineEdit>(form, Opt::PathPatient)->setText(QString::fromStdString(there));
        form.tabs()->setActiveTab(form.tabs()->TabCount() - 1);
    };
    const std::string question = "出力するフォルダ(" + missing + ")が存在しておりません。\nこのまま更新しますか？";
    {
        FormOption form(settings, Env());
        open(form);
        prompter.answers = {false};
        EXPECT_FALSE(form.update());
        EXPECT_EQ(prompter.questions, std::vector<std::string>{question});
        // Answering no is the operator's own choice, so no error message follows it.
        EXPECT_TRUE(prompter.messages.empty());
        EXPECT_TRUE(form.box(Opt::ID_Folder)->isVisible());
        EXPECT_EQ(form.focusWidget(), form.box(Opt::ID_Folder));
        EXPECT_EQ(Stored("User", "ID_Folder"), "<missing>");
    }
    // The prompter is shared by both forms; clearing it lets the next check list the second run's
    // questions alone.
    prompter.questions.clear();
    FormOption form(settings, Env());
    open(form);
    // Two answers in the order of the questions: the missing folder first, then the update itself.
    prompter.answers = {true, true};
    ASSERT_TRUE(form.update()) << prompter.last();
    EXPECT_EQ(prompter.questions, (std::vector<std::string>{question, "設定データを更新します"}));
    EXPECT_EQ(Stored("User", "ID_Folder"), missing);
    EXPECT_EQ(Stored("User", "PathPatient"), there);
}

TEST_F(FormOptionTest, AFileThatCannotBeWrittenKeepsFileMemoryAndWindow)
{
    const fs::path iniPath = dir.dataFolder() / NtIni::kFileName;
    std::string before;
    ASSERT_TRUE(qz::ReadFileBytes(iniPath, before));
    FormOption form(settings, Env());
    form.show();
    Box<QLineEdit>(form, Opt::HospName)->setText(QStringLiteral("新病院"));
    // Starts as true so that the check below can pass only if update() really returned false.
    bool saved = true;
    {
        // Writes into the data folder fail while this object lives. The inner block ends it before
        // the file is read back and before the temporary folder is removed.
        qz::test::FailingWrites readOnly(dir.dataFolder());
        saved = form.update();
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(prompter.last().find("設定ファイルに書き込めませんでした。"), std::string::npos) << prompter.last();
    EXPECT_TRUE(form.isVisible());
    std::string after;
    ASSERT_TRUE(qz::ReadFileBytes(iniPath, after));
    EXPECT_EQ(after, before);
    // The held settings must stay in step with the file: a value that could not be written must
    // not appear as the current one.
    EXPECT_EQ(settings.Get("User", "HospName"), "旧病院");
}

TEST_F(FormOptionTest, HelperButtons)
{
    FormOption form(settings, Env());
    form.openSendOther();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fs::path(opened[0]), dir.dataFolder() / "QZ_SENDOTHER.DAT");
    openResult = false;
    form.openSendOther();
    // rfind with position 0 tests for a prefix, so the message may go on with details after this
    // sentence.
    EXPECT_EQ(prompter.last().rfind("ファイルを開けませんでした。", 0), 0u) << prompter.last();

    // The item editors follow the boxes on the form, not the saved switches.
    form.openEntryEditor();
    EXPECT_EQ(prompter.last(), "手入力を行うにチェックが入ってません。");
    form.openGluEditor();
    EXPECT_EQ(prompter.last(), "右クリックメニューに食前・食後血糖の振分を表示する。");
    // Ticking the box without saving is enough to pass the first check. Env() supplies no item
    // editor, so the call then ends in the message that the screen is not built in.
    Box<QCheckBox>(form, Opt::Entry)->setChecked(true);
    form.openEntryEditor();
    EXPECT_EQ(prompter.last(), "項目編集画面はこのシステムに組み込まれていません。");

    int edited = 0;
    FormOptionEnv env = Env();
    env.gluEditor = [&] { ++edited; };
    FormOption withEditor(settings, std::move(env));
    Box<QCheckBox>(withEditor, Opt::KensaGlu)->setChecked(true);
    withEditor.openGluEditor();
    EXPECT_EQ(edited, 1);
}

TEST_F(FormOptionTest, PicksAndClicksOnTheOwnerDrawnControlsReachTheSettings)
{
    int edited = 0;
    FormOptionEnv env = Env();
    env.gluEditor = [&] { ++edited; };
    FormOption form(settings, std::move(env));
    form.show();
    auto* container = form.findChild<controls::XPContainer*>("XPContainer1");
    ASSERT_TRUE(container);
    EXPECT_EQ(container->Caption(), QStringLiteral("設定"));

    // An operator's pick in a list is what the update writes.
    ASSERT_TRUE(qz::test::PickEntry(*Box<SComboBox>(form, Opt::ViewDisp), 3));   // 時系列表示
    // The barcode and label controls sit on this tab, so it is brought forward before they are
    // picked and clicked, as an operator would do.
    form.tabs()->setActiveTab(4);
    ASSERT_TRUE(qz::test::PickEntry(*Box<SComboBox>(form, Opt::BarStyle), 5));   // NW-7
    ASSERT_TRUE(qz::test::PickEntry(*Box<SComboBox>(form, Opt::BarStart), 3));   // B

    // The silver buttons act on a mouse click: the printer chooser, the glucose item editor.
    printerAnswer = "label-queue";
    QTest::mouseClick(form.findChild<QmButtonXPSilver*>("BtnPrintL"), Qt::LeftButton);
    EXPECT_EQ(Box<controls::WpXPLab>(form, Opt::LabelPrinter)->Caption(), QStringLiteral("label-queue"));
    form.tabs()->setActiveTab(5);
    QTest::mouseClick(form.findChild<QmButtonXPSilver*>("qmButtonXPSilver3"), Qt::LeftButton);
    EXPECT_EQ(prompter.last(), "右クリックメニューに食前・食後血糖の振分を表示する。");
    // The same button is clicked before and after this tick: the first click gives the message,
    // the second runs the callback, so edited ends at 1 and not 2.
    Box<QCheckBox>(form, Opt::KensaGlu)->setChecked(true);
    QTest::mouseClick(form.findChild<QmButtonXPSilver*>("qmButtonXPSilver3"), Qt::LeftButton);
    EXPECT_EQ(edited, 1);

    prompter.answers = {true};
    QTest::mouseClick(form.findChild<QmButtonXPSilver*>("BtnUpdate"), Qt::LeftButton);
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    // A list position is not necessarily the stored value: entry 5 of BarStyle is stored as 4 and
    // entry 3 of BarStart as the letter B, while entry 3 of ViewDisp is stored as 3.
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"User", "ViewDisp", "3"}, {"BarCode", "BarStyle", "4"}, {"BarCode", "BarStart", "B"},
        {"Label", "LabelPrinter", "label-queue"},
    };
    for (const auto& [section, key, value] : expected) {
        EXPECT_EQ(Stored(section, key), value) << key;
        EXPECT_EQ(settings.Get(section, key), value) << key;
    }
}

TEST_F(FormOptionTest, BulkExportWritesEveryPatientAfterTheQuestion)
{
    // The form gets a plain pointer to this database, so it is declared before the form and
    // outlives it.
    qz::sql::Database db(dir.dataFolder() / "QZ_Varnet.hvm");
    qz::db::CreateResultsSchema(db);
    // One patient of each sex, with names that contain neither 男 nor 女. Finding both characters in
    // the output therefore shows that both rows were exported and that the codes 1 and 2 were
    // turned into words.
    db.exec("INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD) VALUES"
            " ('1', '山田太郎', 'ﾔﾏﾀﾞﾀﾛｳ', '1', '19700101'), ('2', '山田花子', 'ﾔﾏﾀﾞﾊﾅｺ', '2', '19800202')");
    const fs::path out = dir.root() / "export";
    fs::create_directories(out);
    FormOptionEnv env = Env();
    env.db = &db;
    FormOption form(settings, std::move(env));

    // No kind chosen: nothing asked, nothing written.
    Box<QLineEdit>(form, Opt::PathPatientOut)->setText(QString::fromStdString(out.string()));
    form.exportPatients();
    EXPECT_TRUE(prompter.questions.empty());

    Box<SComboBox>(form, Opt::PatientOut)->setListIndex(2);
    Box<QLineEdit>(form, Opt::FilePatientOut)->setText(QStringLiteral("kanja.txt"));
    Box<SComboBox>(form, Opt::PatientOutSex)->setListIndex(4);
    // One refusal is queued and the first export uses it up. The second call has no queued answer
    // left and goes ahead.
    prompter.answers = {false};
    form.exportPatients();
    EXPECT_FALSE(fs::exists(out / "kanja.txt"));
    form.exportPatients();
    EXPECT_EQ(prompter.questions.back(), "患者情報を一括出力します。");
    EXPECT_EQ(prompter.last(), "患者出力完了しました。");
    std::string bytes;
    ASSERT_TRUE(qz::ReadFileBytes(out / "kanja.txt", bytes));
    // The export is written in CP932, so the bytes are decoded before searching for UTF-8 text.
    const std::string text = qz::FromCp932(bytes);
    EXPECT_NE(text.find("男"), std::string::npos) << text;
    EXPECT_NE(text.find("女"), std::string::npos) << text;
    // The file holds no birth-date format: the list's default entry (YYYYMMDD) is what exports.
    EXPECT_NE(text.find("19700101"), std::string::npos) << text;
    // The held settings took the window's choices; the file did not.
    EXPECT_EQ(settings.Get("User", "PatientOut"), "2");
    EXPECT_EQ(Stored("User", "PatientOut"), "<missing>");

    // A list emptied again gives -1, so the kind chosen before does not export.
    fs::remove(out / "kanja.txt");
    // The count is remembered instead of clearing the list; an unchanged count after the last
    // export shows that no further question was asked.
    const std::size_t asked = prompter.questions.size();
    Box<SComboBox>(form, Opt::PatientOut)->setListIndex(-1);
    form.exportPatients();
    EXPECT_EQ(settings.Get("User", "PatientOut"), "-1");
    EXPECT_EQ(prompter.questions.size(), asked);
    EXPECT_FALSE(fs::exists(out / "kanja.txt"));
}

// Two items under one head separate the two counts: the closing message counts changed items (2),
// while the progress label and the send callback work by head (1).
TEST(FormConvertTest, RunsAfterTheQuestionAndReportsTheCount)
{
    qz::detail::test::DetailDb data;
    data.AddHead({"00000001", "P1", "20240506"});
    data.AddItem("00000001", "0001", "9000690", "CBC", "CBC参考チ");
    data.AddItem("00000001", "0002", "9000690", "CBC", "CBC参考チ");
    qz::Settings settings;
    FakePrompter prompter;
    std::vector<std::string> sent;
    // The callback records the key it is given and returns 0; the form takes the database and
    // prompter from this test, so both are declared ahead of it.
    FormConvert form(settings, data.db(),
                     [&](const std::string& key) {
                         sent.push_back(key);
                         return 0;
                     },
                     &prompter);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("データコンバート処理"));
    EXPECT_TRUE(QFontInfo(form.font()).family().startsWith(QStringLiteral("IPA")));

    // A refusal must leave the data alone: nothing is sent and the item keeps its old text.
    prompter.answers = {false};
    form.start();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(data.ItemValue("00000001", "0001", "KENSADT"), "CBC参考チ");

    form.start();
    EXPECT_EQ(prompter.questions.back(), "データコンバート処理を実行します。特殊処理ですので通常は実行しないで下さい。");
    EXPECT_EQ(sent, (std::vector<std::string>{"00000001"}));
    EXPECT_EQ(form.progressLabel()->text(), QStringLiteral("1件中 1件処理完了"));
    EXPECT_EQ(prompter.last(), "2件更新しました。");
    EXPECT_EQ(data.ItemValue("00000001", "0002", "KENSADT"), "溶血+++");
    EXPECT_EQ(data.HeadValue("00000001", "STATUS"), "30");
    EXPECT_EQ(prompter.titles.back(), "QZ_Varnet");

    // With a J-DOME slot the boxes carry its title; nothing left to change reports 0 and sends nothing.
    settings.Set("MC3", "Mcd", "2380");
    FormConvert jdome(settings, data.db(),
                      [&](const std::string& key) {
                          sent.push_back(key);
                          return 0;
                      },
                      &prompter);
    jdome.start();
    // Both forms append to the same list, so a size still at 1 means the second run sent nothing.
    // The first run had already replaced the text it looks for, which is why the count is 0.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(prompter.last(), "0件更新しました。");
    EXPECT_EQ(prompter.titles.back(), "J-DOME");
}

TEST_F(FormOptionTest, EnterOrEscInNoBoxPressesAButtonClosesOrWritesTheFile)
{
    const fs::path iniPath = dir.dataFolder() / NtIni::kFileName;
    std::string before;
    ASSERT_TRUE(qz::ReadFileBytes(iniPath, before));
    FormOption form(settings, Env());
    // Both sweeps run on the same form, Enter first and then Escape, before the loop body looks at
    // either result.
    for (const qz::test::EnterSweep& sweep : {qz::test::SweepEnter(form), qz::test::SweepEscape(form)}) {
        // Without a lower limit a sweep that found no boxes would report no faults and pass.
        EXPECT_GE(sweep.boxes, 3);
        EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    }
    // The update asks before it writes, so an empty list shows that no key press got as far as the
    // update question; the byte comparison below confirms the file itself.
    EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
    std::string after;
    ASSERT_TRUE(qz::ReadFileBytes(iniPath, after));
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace qz::settings
