/*
 * Drives a real MainWindow through its starts, ticks, commands and shutdowns, and judges it by
 * captions, status text, log, database rows and folders. WindowFixture supplies a temporary data
 * folder, a recording prompter and options that point at a fake capture program; a test writes the
 * settings first, then builds the window and calls startUp(), which reads them. ActionFixture adds
 * records, row selection and button clicks on top. Unconnected parts of the program are replaced
 * by lambdas in the window's services, which note their calls in local variables. Tests with
 * several cases move `data` to a fresh folder and close one window before the next.
 */
#include "main/mainwindow/MainWindow.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/database/Hospital.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/SettingsTables.h"
#include "main/foundation/TablesAccess.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/OffGuiThread.h"
#include "main/mainwindow/StrayPrograms.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "tests/main/send/HealthCheckReader.h"
#include "tests/support/EnterSweep.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/WriteText.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include "main/foundation/FormDlgAbout.h"
#include "tests/support/HeaderClick.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QKeyEvent>
#include <QThread>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QCheckBox>
#include <QProcess>
#include <QShortcut>
#include <QStatusBar>
#include <QPushButton>
#include <QRadioButton>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace qz::mainwindow;

namespace {

// Answers the window's boxes at once, so no test stops at a modal dialog, and keeps each text in
// the order it came: back() is the latest one. Errors with a title are stored as "title:text" in
// the same list as the plain ones, so a count of `errors` includes both.
struct RecordingPrompter : Prompter {
    std::vector<QString> errors, infos, questions;
    bool answer = true;
    std::function<void()> whileAsking;   // runs while a question is open (the timer keeps running)
    std::string printer;   // the print dialog's choice; empty cancels it
    bool choosePrinter(std::string& device) override
    {
        // The device is overwritten in either case. With the default empty `printer` the caller
        // gets an empty name and false, which is a cancelled dialog; a test that wants to print
        // must set a name first.
        device = printer;
        return !printer.empty();
    }
    void titledError(const QString& t, const QString& title) override { errors.push_back(title + ":" + t); }
    void error(const QString& t) override { errors.push_back(t); }
    void info(const QString& t) override { infos.push_back(t); }
    bool okCancel(const QString& t) override
    {
        // The question is stored before the callback runs, so the callback can look at
        // questions.back() and act on one particular question only.
        questions.push_back(t);
        if (whileAsking) whileAsking();
        return answer;
    }
};

// Runs the event loop until `done` holds; generous bound, no fixed sleeps.
template <typename F>
bool WaitFor(F done, int ms = 20000)
{
    return qz::test::EventsUntil(done, ms);
}

// The program's files are in code page 932 while the literals here are UTF-8, so the text is
// converted before it is searched. The result of the read is not looked at: a caller that needs
// the file to exist has to check that itself or wait for its content.
std::string ReadText(const fs::path& p)
{
    std::string b;
    qz::ReadFileBytes(p, b);
    return qz::FromCp932(b);
}

// The item of the main window's menus with the caption `text`; null when there is none.
QAction* MenuItem(MainWindow& w, const QString& text)
{
    // Looks one level deep, at the items directly inside the menus of the menu bar, and returns
    // the first match. The caption must be given exactly as set, with its "&" mark and the letter
    // in brackets.
    for (QAction* menu : w.menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == text) return a;
    return nullptr;
}

// Takes UTF-8 and leaves the conversion to the helper. The ASSERT inside a void function leaves
// only this function: the test is marked as failed, but its caller runs on.
void WriteIni(const fs::path& file, const std::string& utf8)
{
    ASSERT_TRUE(qz::test::WriteWindowsText(file, utf8));
}

// Member order matters: `data` and `argsLog` are initialised from `dir`, which must stand before
// them. Windows made from Options() keep pointers to `prompt` and to the fixture itself, so they
// must not outlive it; as locals of a test body they do not.
struct WindowFixture : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    fs::path argsLog = dir.root() / "args.txt";
    RecordingPrompter prompt;

    // Child processes inherit the environment, and that is how the fake capture program learns
    // where to append its arguments. TearDown removes the other variable, so a test that makes the
    // capture program exit at once does not change the tests that run after it in the same
    // process.
    void SetUp() override { setenv("QZ_FAKE_CAPTURE_LOG", argsLog.c_str(), 1); }
    void TearDown() override { unsetenv("QZ_FAKE_CAPTURE_EXIT"); }

    // Gives a new set of options at each call, which the test may change before it builds a
    // window. A folder without programs, such as "nobin", makes each start of a capture program
    // fail, which suits tests that want no child process.
    MainWindowOptions Options(fs::path bin = QZ_FAKE_BIN)
    {
        MainWindowOptions o;
        o.binFolder = bin;
        o.prompter = &prompt;
        o.endProgram = [](int) {};  // a failed start must not leave the test's event loops
        // Each of the window's ticks comes longer after the last than a hand-over file's quiet time.
        o.seconds = [this] { return clockSeconds += 10; };
        return o;
    }
    std::string Log() { return ReadText(data / "QZ_Varnet.log"); }
    // The window's clock in these tests: each reading moves it on by 10 seconds, so it gives 10,
    // 20, 30 and so on. Time passes by being asked for, not by waiting, and tests of the tick need
    // no sleeps.
    std::int64_t clockSeconds = 0;
    // A start that is to be refused: the window ends the program with no timer left running. How
    // many times it ended it.
    int RefusedStart()
    {
        // A fresh prompter drops the boxes of earlier starts, so the caller can count the errors
        // of this start alone. The window lives only inside this function; when the caller reads
        // the files afterwards, nothing of it holds them open.
        prompt = RecordingPrompter{};
        int ends = 0;
        MainWindowOptions o = Options();
        o.endProgram = [&](int) { ++ends; };
        MainWindow w(o);
        EXPECT_FALSE(w.startUp());
        EXPECT_FALSE(w.timerActive());
        return ends;
    }
    // A configured installation: slot 1 connects by itself with code 1900.
    void Configure(const std::string& extra = "")
    {
        // `extra` is placed inside the [User] section, just before [MC1], so it must consist of
        // whole lines that end with a newline, for example "Close=1\n". Without the last newline
        // the section header would become part of the value.
        fs::create_directories(data);
        WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nAppPath=" + data.string() + "\n" + extra +
                                             "[MC1]\nMcd=1900\nName=血球\nConnect=0\nIDEntry=0\nOutSend=1\n");
    }
};

} // namespace

// No settings file is written here, and that makes the start a first start. The inner block closes
// and destroys the window before the log is searched for its end line.
TEST_F(WindowFixture, FirstStartPreparesEverythingAndShutdownLogsItsEnd)
{
    {
        MainWindow w(Options());
        ASSERT_TRUE(w.startUp());
        for (const char* sub : {"QZ_CommOut", "QZ_CommOut2", "QZ_CommWK", "QZ_CommKarteWK", "QZ_CommOut3"})
            EXPECT_TRUE(fs::is_directory(data / sub)) << sub;
        // Compared for equality, not by a mask: a bit for the group or for others would fail the
        // test just as a missing owner bit would.
        EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(fs::exists(data / "QZ_Varnet.ini"));
        EXPECT_TRUE(fs::exists(data / "QZ_Varnet.hvm"));
        EXPECT_TRUE(fs::exists(data / "QZ_Varnet2.hvm"));
        ASSERT_EQ(prompt.infos.size(), 1u);
        EXPECT_EQ(prompt.infos[0], QStringLiteral("初回起動ですので設定画面を開きます。"));
        EXPECT_EQ(w.slotCaption(3), QStringLiteral("機器3\r\n        (未接続)"));
        EXPECT_FALSE(w.slotConnected(1));
        EXPECT_TRUE(w.timerActive());
        EXPECT_EQ(w.settings().Get("QZ_Base", "Output"), "0");
        // The first start records the centred place of the designed 15100 x 10770 twips, in pixels.
        const QRect g = QGuiApplication::primaryScreen()->geometry();
        // Formats a number the way it is stored in the settings: reduced to a float and then
        // written with seven significant digits. For a screen 800 pixels wide the place is (800 *
        // 15 - 15100) / 2 / 15 = -103.33..., which becomes "-103.3333". Formatting the double
        // directly could give other last digits.
        auto single = [](double v) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(static_cast<float>(v)));
            return std::string(buf);
        };
        // The screen size is multiplied by 15 to get twips, the designed size is taken off, half
        // of the rest is the margin, and the division by 15 leads back to pixels. The result may
        // be negative on a screen smaller than the window.
        EXPECT_EQ(w.settings().Get("User", "DispX"), single((g.width() * 15 - 15100) / 2.0 / 15));
        EXPECT_EQ(w.settings().Get("User", "DispY"), single((g.height() * 15 - 10770) / 2.0 / 15));
        EXPECT_EQ(w.settings().Get("User", "DispPos"), "0");

        // A second start on the same data folder is refused without touching the running
        // program's log.
        RecordingPrompter second;
        // The second window gets a prompter of its own, so its single error can be counted apart
        // from the first window's boxes. The first window is still open at this point; that is
        // what makes the second start a duplicate.
        MainWindowOptions o = Options();
        o.prompter = &second;
        std::string logBefore = Log();
        MainWindow w2(o);
        EXPECT_FALSE(w2.startUp());
        EXPECT_TRUE(w2.ended());
        ASSERT_EQ(second.errors.size(), 1u);
        EXPECT_EQ(second.errors[0], QStringLiteral("本システムは既に起動されています。"));
        // Comparing the whole log shows that the refused start added no line at all, not even its
        // own start line.
        EXPECT_EQ(Log(), logBefore);
        w.close();
    }
    // Read after the window is gone, because the end line is written while it closes.
    std::string log = Log();
    EXPECT_NE(log.find("0-"), std::string::npos);
    EXPECT_NE(log.find(" プログラム開始 -- :"), std::string::npos);
    EXPECT_NE(log.find(" プログラム終了 -- :"), std::string::npos);
}

// One call of startUp() covers two runs here: the first finds no settings and shows the form, the
// form answers true, and the start begins again with what the form stored. `shown` staying at 1
// proves that the second run does not ask again.
TEST_F(WindowFixture, SavedSlotSettingsAtTheFirstStartRunTheStartAgainAndConnect)
{
    MainWindowOptions o = Options();
    int shown = 0;
    // The settings form stores one configured slot that connects by itself.
    o.services.slotSettingsForm = [&] {
        ++shown;
        // The values go straight into the settings file and not through the window, so the slot
        // can connect only if the second run reads the file anew.
        qz::NtIni ini(data);
        ini.WriteValue("MC1", "Mcd", "1900");
        ini.WriteValue("MC1", "Name", "血球");
        ini.WriteValue("User", "NaviDisp", "1");
        return true;
    };
    // The first start writes NaviDisp "0" and shows no splash; the second run reads the "1" the
    // settings stored, and the splash has not been shown in this run yet.
    int splashes = 0;
    o.services.splash = [&] { ++splashes; };
    MainWindow w(o);
    ASSERT_TRUE(w.startUp());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(splashes, 1);
    EXPECT_TRUE(w.slotConnected(1));
    const std::string log = Log();
    const std::string start = "プログラム開始 -- :";
    ASSERT_NE(log.find(start), std::string::npos);
    // The search for the second start line begins one position after the first hit; from the same
    // position it would find the first line again.
    EXPECT_NE(log.find(start, log.find(start) + 1), std::string::npos);  // a second start line
    // Placed by its full size: centred on the screen.
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    // Whole-number division: 15100 / 15 gives 1006 and drops the rest of 10, while 10770 / 15 is
    // exactly 718.
    EXPECT_EQ(w.size(), QSize(15100 / 15, 10770 / 15));
    EXPECT_EQ(w.pos(), QPoint((g.width() - w.width()) / 2, (g.height() - w.height()) / 2));
    w.close();
}

// The count alone enables slot 2, which holds no instrument. A count that is no number disables
// even the slots 1 and 3 that do hold one.
TEST_F(WindowFixture, McCntEnablesSlotsOneToItsNumberAndNoNumberNone)
{
    struct Case {
        const char* mcCnt;
        bool enabled[4];  // slots 1 to 3 (slot 2 holds no instrument) and 4
    };
    const Case cases[] = {{"3", {true, true, true, false}}, {"abc", {false, false, false, false}}};
    for (const Case& c : cases) {
        // Options() names no data folder, so constructing this object before the window is what
        // gives the case a folder of its own, with no settings or database left from the case
        // before.
        qz::test::TempDataDir d;
        const fs::path folder = d.dataFolder();
        WriteIni(folder / "QZ_Varnet.ini", std::string("[User]\nMCCnt=") + c.mcCnt + "\nAppPath=" + folder.string() +
                                               "\n[MC1]\nMcd=0011\nName=A\nConnect=1\n[MC2]\nMcd=0002\nName=機器2\n"
                                               "[MC3]\nMcd=0013\nName=C\nConnect=1\n");
        MainWindow w(Options());
        ASSERT_TRUE(w.startUp()) << c.mcCnt;
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(w.findChild<qz::controls::TobrenXPButton*>(QString("slot%1").arg(n))->isEnabled(),
                      c.enabled[n - 1])
                << c.mcCnt << " slot " << n;
        w.close();
    }
}

// ViewDispInit names the page and its text in panel 1; the page is then made active, and a page
// other than the designed one (the week list) switches and so empties panel 1 again.
TEST_F(WindowFixture, ViewDispInitChoosesThePageAndDispStatusTheWindow)
{
    // Pages are counted from 0 and the setting from 1, so "3" means page 2 and "5" page 4. The
    // numbers "7" and "0" fall outside the five pages and give page 0, while text that is no
    // number gives the week page.
    struct Case {
        const char* viewDispInit;
        int page;
        const char* panel;
        const char* dispStatus;
        bool statusBar;
    };
    const Case cases[] = {
        {"3", 2, "1週間分", "1", false}, {"5", 4, "", "0", true}, {"7", 0, "", "", true},
        {"0", 0, "", "2", true},          {"abc", 2, "当日分", "1", false},
    };
    for (const Case& c : cases) {
        qz::test::TempDataDir d;
        const fs::path folder = d.dataFolder();
        WriteIni(folder / "QZ_Varnet.ini", std::string("[User]\nMCCnt=1\nAppPath=") + folder.string() +
                                               "\nViewDispInit=" + c.viewDispInit + "\nDispStatus=" + c.dispStatus +
                                               "\n[MC1]\nMcd=1900\nName=A\nConnect=1\n");
        MainWindow w(Options());
        ASSERT_TRUE(w.startUp()) << c.viewDispInit;
        // For "abc" the week page is already the active one, no switch takes place, and the panel
        // keeps the text named before it. That is why this case pairs page 2 with the text for
        // today.
        EXPECT_EQ(w.findChild<qz::lists::ResultPages*>()->ActiveTab(), c.page) << c.viewDispInit;
        EXPECT_EQ(w.statusText(), QString::fromUtf8(c.panel)) << c.viewDispInit;
        EXPECT_EQ(w.width(), 15100 / 15) << c.dispStatus;
        // The height is compared only when the status bar is shown. With the bar hidden just the
        // width is fixed by this test.
        if (c.statusBar) EXPECT_EQ(w.height(), 10770 / 15) << c.dispStatus;
        EXPECT_EQ(!w.statusBar()->isHidden(), c.statusBar) << c.dispStatus;
        w.close();
    }
}

// The window is set up and its lists filled under the hourglass; the first start's settings
// form comes with the normal pointer again.
TEST_F(WindowFixture, TheStartSetsUpTheWindowUnderTheHourglass)
{
    // Qt returns a null pointer when no override cursor is set, so the pointer is tested before
    // its shape. The lambda is also called inside callbacks, to see the pointer at that very
    // moment.
    auto waiting = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c && c->shape() == Qt::WaitCursor;
    };
    {
        MainWindowOptions o = Options();
        // Starts as true, so the check further down fails as well if the form is not called at
        // all.
        bool waitingAtForm = true;
        o.services.slotSettingsForm = [&] {
            waitingAtForm = waiting();
            return false;
        };
        MainWindow w(o);
        ASSERT_TRUE(w.startUp());
        EXPECT_FALSE(waitingAtForm) << "the first start's settings form";
        w.close();
    }
    // Replaces the settings of the first start by configured ones. Page 4 of the setting is not
    // the designed page, so the start has to switch pages, and the switch sends the signal the
    // test listens to.
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nAppPath=" + data.string() +
                                         "\nViewDispInit=4\n[MC1]\nMcd=1900\nName=A\nConnect=1\n");
    MainWindow w(Options());
    std::vector<bool> atPageSwitch;
    // Connected before startUp(), because the signal of interest is sent during the start. A
    // connection made afterwards would miss it.
    QObject::connect(w.findChild<qz::lists::ResultPages*>(), &qz::lists::ResultPages::statusPanel, &w,
                     [&](int, const QString&) { atPageSwitch.push_back(waiting()); });
    ASSERT_TRUE(w.startUp());
    ASSERT_FALSE(atPageSwitch.empty());
    EXPECT_TRUE(atPageSwitch.back()) << "the page of ViewDispInit is chosen while the window is set up";
    // Override cursors are stacked in Qt, so a null pointer here shows that each one set during
    // the start was taken off again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    w.close();
}

// The window starts well, and the failure comes later: saving the slot settings runs the start a
// second time inside a running program. That second start must end the program just as a failing
// first one does.
TEST_F(WindowFixture, AFailingStartAfterTheSlotSettingsWereSavedEndsTheProgram)
{
    Configure();
    MainWindowOptions o = Options();
    // Collects the codes instead of counting calls, so one comparison with {1} proves both that
    // the program was ended exactly once and with which code.
    std::vector<int> exitCodes;
    o.endProgram = [&](int code) { exitCodes.push_back(code); };
    // The saved settings lose a hand-over folder under the running program.
    o.services.slotSettingsForm = [&] {
        fs::remove_all(data / "QZ_CommWK");
        std::ofstream(data / "QZ_CommWK") << "x";
        return true;
    };
    MainWindow w(o);
    ASSERT_TRUE(w.startUp());
    ASSERT_TRUE(w.slotConnected(1));
    // Stops the slot first, since the settings form is not offered while a slot is connected. The
    // prompter's default answer confirms the question.
    w.slotAction(1);
    ASSERT_FALSE(w.slotConnected(1));
    // Marks the place in the log where the failing restart begins. The search below starts at this
    // length, so lines of the first, good start cannot satisfy it.
    const std::string logBefore = Log();
    QAction* settingsItem = MenuItem(w, QStringLiteral("機器設定(&K)"));
    ASSERT_TRUE(settingsItem);
    settingsItem->trigger();
    ASSERT_EQ(prompt.errors.size(), 1u);
    EXPECT_EQ(prompt.errors[0], QStringLiteral("システム連携フォルダが作成出来ません(4)。終了します。"));
    EXPECT_TRUE(w.ended());
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    EXPECT_FALSE(w.timerActive());
    // Ended at once: the close that follows runs no shutdown step and writes no end line.
    w.close();
    const std::string log = Log();
    EXPECT_NE(log.find("システム連携フォルダが作成出来ません(4) -- :", logBefore.size()), std::string::npos);
    EXPECT_EQ(log.find(" プログラム終了 -- :"), std::string::npos);
}

// Here the start that fails is the second run inside the very first startUp(). The slot values are
// valid, but the same form call has put a plain file in the place of a folder, so the call returns
// false and no slot has connected.
TEST_F(WindowFixture, AFailingStartInsideTheFirstStartEndsTheProgram)
{
    MainWindowOptions o = Options();
    int ends = 0;
    o.endProgram = [&](int) { ++ends; };
    o.services.slotSettingsForm = [&] {
        qz::NtIni ini(data);
        ini.WriteValue("MC1", "Mcd", "1900");
        ini.WriteValue("MC1", "Name", "血球");
        // Removing the folder and writing a file under its name leaves something that cannot be
        // turned into a directory. This works for a user with full rights too, which taking
        // permissions away would not.
        fs::remove_all(data / "QZ_CommOut2");
        std::ofstream(data / "QZ_CommOut2") << "x";
        return true;
    };
    MainWindow w(o);
    EXPECT_FALSE(w.startUp());
    EXPECT_EQ(ends, 1);
    // Only the last box is compared, since the test makes no claim about boxes that came earlier
    // in the start.
    ASSERT_FALSE(prompt.errors.empty());
    EXPECT_EQ(prompt.errors.back(), QStringLiteral("システム連携フォルダが作成出来ません(3)。終了します。"));
    EXPECT_FALSE(w.slotConnected(1));
    EXPECT_FALSE(w.timerActive());
}

TEST_F(WindowFixture, ADataFolderThatCannotBeMadeEndsTheStartWithTheFolderMessage)
{
    // The application-data folder is a plain file: nothing can be made under it.
    fs::remove_all(data.parent_path());
    // With a file in the place of the parent folder, the data folder and all the folders below it
    // cannot be made. The message expected for this case carries no number, unlike those for the
    // single hand-over folders.
    std::ofstream(data.parent_path()) << "x";
    MainWindowOptions o = Options();
    int ends = 0;
    o.endProgram = [&](int) { ++ends; };
    MainWindow w(o);
    EXPECT_FALSE(w.startUp());
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(prompt.errors.size(), 1u);
    EXPECT_EQ(prompt.errors[0], QStringLiteral("システム連携フォルダが作成出来ません。終了します。"));
    fs::remove(data.parent_path());
}

// The file is large enough for a database but starts with the letter x instead of SQLite's header.
// SQLite reads the header only at the first real access, so the reason arrives after the file
// itself was opened.
TEST_F(WindowFixture, AnUnopenableDatabaseEndsTheStartAndLogsSqlitesReason)
{
    Configure();
    ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_Varnet.hvm", std::string(8192, 'x')));
    MainWindow w(Options());
    EXPECT_FALSE(w.startUp());
    ASSERT_EQ(prompt.errors.size(), 1u);
    EXPECT_EQ(prompt.errors[0], QStringLiteral("データベースの取得に失敗しました"));
    const std::string log = Log();
    // The reason is searched from the position of the program's own message on, so the two are
    // tied together and a text elsewhere in the log does not count.
    const size_t at = log.find("データベースの取得に失敗しました -- ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("not a database", at), std::string::npos) << log;
}

// A store that was emptied (a restore or copy that failed) or that a newer program made is refused
// with its reason in the box and the log, and nothing is written into it: taken as new, the first
// would hide every result stored before; the second holds what this program cannot keep.
TEST_F(WindowFixture, AnEmptiedOrNewerDatabaseEndsTheStartAndIsLeftAsItWas)
{
    // Makes a valid database that states a higher version than this program knows. The journal
    // mode DELETE keeps everything in one file, so comparing the bytes of that file is enough and
    // a "-wal" file found later can only come from the refused start.
    const auto newer = [](const fs::path& file) {
        qz::sql::Database db(file, qz::sql::OpenMode::ReadWriteCreate);
        db.exec("PRAGMA journal_mode=DELETE; CREATE TABLE T_LATER (X TEXT); PRAGMA user_version = 99");
    };
    const struct {
        const char* name;
        const char* file;
        bool empty;
        const char* reason;
    } cases[] = {
        {"results emptied", "QZ_Varnet.hvm", true, "データベースが空です"},
        {"results of a newer program", "QZ_Varnet.hvm", false, "このプログラムより新しい版のデータベースです(版 99"},
        {"orders emptied", "QZ_Varnet2.hvm", true, "データベースが空です"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole data folder goes between the cases, so the file prepared next is the only
        // database there when the window starts.
        fs::remove_all(data);
        Configure();
        if (c.empty) ASSERT_TRUE(qz::WriteFileAtomic(data / c.file, ""));
        else newer(data / c.file);
        std::string before;
        ASSERT_TRUE(qz::ReadFileBytes(data / c.file, before));
        EXPECT_EQ(RefusedStart(), 1);
        ASSERT_EQ(prompt.errors.size(), 1u);
        // The box is compared by its beginning only. The text after the reason is left open, as
        // for the version message, which goes on after the number.
        EXPECT_TRUE(prompt.errors[0].startsWith(QStringLiteral("データベースを使用できません。終了します。\n") +
                                                QString::fromUtf8(c.reason)))
            << prompt.errors[0].toStdString();
        const std::string log = Log();
        EXPECT_NE(log.find(std::string("データベースを使用できないため終了 -- ") + c.reason), std::string::npos) << log;
        std::string after;
        // Byte for byte the same file and no write-ahead file beside it: the refusal must come
        // before anything is written, even a change of journal mode.
        ASSERT_TRUE(qz::ReadFileBytes(data / c.file, after));
        EXPECT_EQ(after, before);
        EXPECT_FALSE(fs::exists(data / (std::string(c.file) + "-wal")));
    }
}

TEST_F(WindowFixture, ADatabaseFolderWithoutItsFilesEndsTheStart)
{
    // The database folder of the settings is another folder than the data folder: nothing makes
    // the files there, so a missing one is the open failure of its own database.
    struct Case {
        const char* name;
        std::vector<const char*> present;  // copied from the data folder into the database folder
        const char* message;
    };
    // The cases follow the order in which the databases are opened. With nothing present the
    // results database fails first; with that file copied in, the order database is the one
    // reported.
    const Case cases[] = {
        {"no results database", {}, "データベースの取得に失敗しました"},
        {"no order database", {"QZ_Varnet.hvm"}, "データベース2の取得に失敗しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dbFolder = dir.root() / "db" / c.name;
        fs::create_directories(dbFolder);
        Configure("DbPath=" + dbFolder.string() + "\n");
        {
            // A first run makes the data folder's files to copy from.
            RecordingPrompter quiet;
            MainWindowOptions o = Options();
            o.prompter = &quiet;
            // The result of this start is not checked on purpose: the settings already name the
            // database folder without its files. All that is wanted from it are the files it
            // leaves in the data folder.
            MainWindow made(o);
            made.startUp();
        }
        for (const char* f : c.present) fs::copy_file(data / f, dbFolder / f, fs::copy_options::overwrite_existing);
        EXPECT_EQ(RefusedStart(), 1);
        ASSERT_EQ(prompt.errors.size(), 1u);
        EXPECT_EQ(prompt.errors[0], QString::fromUtf8(c.message));
        // Nothing was made in the database folder.
        EXPECT_EQ(fs::exists(dbFolder / "QZ_Varnet2.hvm"), false);
    }
}

// The other folders are made beforehand, so the plain file in the place of the work folder is the
// only obstacle, and the number 4 in the message must belong to it.
TEST_F(WindowFixture, MissingHandOverFolderEndsTheStartWithItsNumber)
{
    Configure();
    fs::create_directories(data / "QZ_CommOut");
    fs::create_directories(data / "QZ_CommOut2");
    fs::create_directories(data / "QZ_CommOut3");
    fs::create_directories(data / "QZ_CommKarteWK");
    // A plain file where the work folder belongs: it cannot be made.
    std::ofstream(data / "QZ_CommWK") << "x";
    MainWindow w(Options());
    EXPECT_FALSE(w.startUp());
    ASSERT_EQ(prompt.errors.size(), 1u);
    EXPECT_EQ(prompt.errors[0], QStringLiteral("システム連携フォルダが作成出来ません(4)。終了します。"));
    EXPECT_NE(Log().find("システム連携フォルダが作成出来ません(4) -- :"), std::string::npos);
}

// Follows one capture program from its start to its unexpected end. The fake program writes each
// argument on a line of its own and then "--", so an empty argument shows as an empty line.
TEST_F(WindowFixture, AutoConnectStartsTheCaptureProgramWithSevenArgumentsAndSeesItEnd)
{
    Configure();
    MainWindow w(Options());
    ASSERT_TRUE(w.startUp());
    ASSERT_TRUE(w.slotConnected(1));
    EXPECT_EQ(w.slotCaption(1), QStringLiteral("血球\r\n        (通信中)"));
    // The child process writes its file some time after the window has started it. The closing
    // "--" is awaited, not just the file, so the arguments are complete when they are compared.
    ASSERT_TRUE(WaitFor([&] { return ReadText(argsLog).find("--") != std::string::npos; }));
    // The seven arguments in order are the code, an empty one, the slot number, the data folder,
    // an empty one, "0" and another empty one. The last two newlines before "--" belong to "0" and
    // to the empty seventh argument.
    EXPECT_EQ(ReadText(argsLog), "1900\n\n1\n" + data.string() + "\n\n0\n\n--\n");
    EXPECT_NE(Log().find("プロセスID保存 :"), std::string::npos);
    EXPECT_NE(Log().find(": Index : 1:"), std::string::npos);

    // The program ends by itself: the slot shows idle at once and the end is logged.
    std::string line = Log().substr(Log().find("プロセスID保存 :") + std::string("プロセスID保存 :").size());
    // std::stoi stops at the first character that is no digit, so the rest of the log after the
    // process number does no harm.
    pid_t pid = std::stoi(line);
    ::kill(pid, SIGKILL);
    // The slot changes only when the event loop delivers the news that the process has ended, so
    // the wait has to run events and not just sleep.
    ASSERT_TRUE(WaitFor([&] { return !w.slotConnected(1); }));
    EXPECT_EQ(w.slotCaption(1), QStringLiteral("血球\r\n        (未接続)"));
    EXPECT_NE(Log().find("通信が終了しているため終了 :" + std::to_string(pid) + ": INDEX : 1:"), std::string::npos);
    w.close();
}

// Each section of the settings differs in one respect, which is named beside it. A slot starts by
// itself only with an instrument that a program serves, Connect 0 or empty, and IDEntry 0 or
// empty.
TEST_F(WindowFixture, AutoConnectChoosesSlotsByModeAndConnectSetting)
{
    fs::create_directories(data);
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=6\nAppPath=" + data.string() +
        "\n[MC1]\nMcd=0011\nConnect=0\nIDEntry=0\n"     // starts
        "[MC2]\nMcd=0012\nConnect=1\nIDEntry=0\n"        // button only
        "[MC3]\nMcd=0013\nConnect=0\nIDEntry=2\n"        // ID typed before the start
        "[MC4]\nMcd=0014\nConnect=\nIDEntry=\n"          // empty counts as 0: starts
        "[MC5]\nMcd=9998\nConnect=0\nIDEntry=0\n"        // manual entry: no program serves it
        "[MC6]\nMcd=0009\nConnect=0\nIDEntry=4\n");      // not configured
    MainWindow w(Options());
    ASSERT_TRUE(w.startUp());
    // The first element is a filler, so that slot n can be looked up at index n.
    const bool expected[] = {false, true, false, false, true, false, false};
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(w.slotConnected(n), expected[n]) << n;
    // A slot that is passed over is no error: none of the four that stay idle may cause a box.
    EXPECT_TRUE(prompt.errors.empty());
    w.close();
}

// MCCnt is a number of slots, not the highest slot in use. With 2 and 5 in use it says 2, yet slot
// 5 must be enabled, connect by itself and count as connected when the settings form is asked for.
TEST_F(WindowFixture, TheSlotsThatHoldAnInstrumentWorkWhereverTheyAreAndAreCheckedBeforeTheSettingsForm)
{
    // The save counts slots: 2 and 5 give MCCnt "2".
    fs::create_directories(data);
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=2\nAppPath=" + data.string() +
        "\n[MC1]\nMcd=0001\nName=機器1\n[MC2]\nMcd=0012\nName=A\nConnect=1\nIDEntry=0\n"
        "[MC5]\nMcd=0015\nName=B\nConnect=0\nIDEntry=0\n");
    MainWindowOptions o = Options();
    int shown = 0;
    o.services.slotSettingsForm = [&] {
        ++shown;
        return false;
    };
    MainWindow w(o);
    ASSERT_TRUE(w.startUp());
    // Slots 1 to MCCnt are enabled, slot 1 without an instrument included; slot 5 holds one.
    for (auto [n, enabled] : {std::pair{1, true}, {2, true}, {3, false}, {4, false}, {5, true}})
        EXPECT_EQ(w.findChild<qz::controls::TobrenXPButton*>(QString("slot%1").arg(n))->isEnabled(), enabled) << n;
    ASSERT_TRUE(w.slotConnected(5));
    QAction* settingsItem = MenuItem(w, QStringLiteral("機器設定(&K)"));
    ASSERT_TRUE(settingsItem);
    // Triggered twice in this test: now slot 5 runs and the form must stay closed with a message,
    // later nothing runs and the same item opens it.
    settingsItem->trigger();
    EXPECT_EQ(shown, 0);
    ASSERT_FALSE(prompt.infos.empty());
    EXPECT_EQ(prompt.infos.back(), QStringLiteral("接続中は設定画面を表示できません。一旦接続を解除してください。    "));
    w.slotAction(5);
    ASSERT_FALSE(w.slotConnected(5));
    settingsItem->trigger();
    EXPECT_EQ(shown, 1);
    w.close();
}

// Each configured slot changes to its opposite: 1 and 3 run and are stopped, 2 is idle and is
// started. Stopping a slot by its button asks first; this path must not.
TEST_F(WindowFixture, ShiftF1TogglesEverySlotWithoutAQuestion)
{
    fs::create_directories(data);
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=3\nAppPath=" + data.string() +
        "\n[MC1]\nMcd=0011\nConnect=0\n[MC2]\nMcd=0012\nConnect=1\n[MC3]\nMcd=0013\nConnect=0\n");
    MainWindow w(Options());
    ASSERT_TRUE(w.startUp());
    ASSERT_TRUE(w.slotConnected(1) && !w.slotConnected(2) && w.slotConnected(3));
    auto* shortcut = w.findChild<QShortcut*>();
    ASSERT_TRUE(shortcut);
    // The signal is sent directly, so the test needs neither an active window nor keyboard focus.
    // The key itself is checked separately at the end.
    emit shortcut->activated();
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_FALSE(w.slotConnected(1));
    EXPECT_TRUE(w.slotConnected(2));
    EXPECT_FALSE(w.slotConnected(3));
    EXPECT_EQ(shortcut->key(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    w.close();
}

// Two conditions have to hold for a rack button: the slot number is within MCCnt and the slot is
// in rack mode (IDEntry 4). Each of the three other buttons breaks one of them.
TEST_F(WindowFixture, RackButtonOpensAndClosesTheRackWindowForSlotsOneToMcCntInRackMode)
{
    fs::create_directories(data);
    // Slot 2 holds no instrument but counts (MCCnt 2); slots 3 and 4 are beyond MCCnt, 4 with an
    // instrument; slot 1 is not in rack mode.
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=2\nAppPath=" + data.string() +
                                         "\n[MC1]\nMcd=1900\nName=血球\nConnect=1\nIDEntry=0\n"
                                         "[MC2]\nMcd=0002\nIDEntry=4\n[MC3]\nMcd=0003\nIDEntry=4\n"
                                         "[MC4]\nMcd=0520\nName=尿\nConnect=1\nIDEntry=4\n");
    MainWindowOptions o = Options();
    std::vector<bool> shown;
    o.services.rackWindow = [&](bool show) { shown.push_back(show); };
    MainWindow w(o);
    ASSERT_TRUE(w.startUp());
    // Sends the button's Click signal straight to its handler, whatever the state of the button.
    // So the test covers the handler's own checks and does not depend on a disabled button
    // swallowing the click.
    auto click = [&](int n) { emit w.findChild<qz::controls::TobrenXPButton*>(QString("rack%1").arg(n))->Click(); };
    click(1);
    click(3);
    click(4);   // an instrument's slot above MCCnt: its rack button does nothing
    EXPECT_TRUE(shown.empty());
    click(2);
    click(2);
    // The two clicks on slot 2 give one "show" and one "hide": the window keeps the state of the
    // rack window and turns it round at each click.
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    w.close();
}

// The controls of the patient panel depend on the codes of all the slots together, so a code in
// slot 5 counts like one in slot 1. The last case shows that a setting outside the slots can take
// the send button away.
TEST_F(WindowFixture, SlotCodesShowTheirPanelControls)
{
    struct Case {
        std::string sections;
        bool ear;
        const char* earCaption;
        bool kenshin;
        const char* kenshinCaption;
        bool sendShown;
    } cases[] = {
        {"[MC1]\nMcd=1680\n", true, "片耳のみ", false, "健  診", true},
        {"[MC1]\nMcd=0070\n[MC2]\nMcd=2650\nIDEntry=2\n", true, "矯正", false, "健  診", true},
        {"[MC2]\nMcd=9050\n[MC5]\nMcd=9080\n", false, "片耳のみ", true, "健  診", true},
        {"[MC1]\nMcd=2380\n", false, "片耳のみ", true, "入力", true},
        {"[User]\nHospCD=2015\n[MC1]\nMcd=9080\n", false, "片耳のみ", true, "健  診", false},
    };
    for (const Case& c : cases) {
        qz::test::TempDataDir own;
        data = own.dataFolder();
        fs::create_directories(data);
        WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=5\nAppPath=" + data.string() + "\n" + c.sections);
        RecordingPrompter p;
        MainWindowOptions o = Options();
        o.prompter = &p;
        // Says yes for each code, so that the visibility of the health-check button depends on the
        // slots alone. A separate test covers the answer no.
        o.services.hasHealthCheckForm = [](const std::string&) { return true; };
        // Connect 1 means start by button only. It is written for the slots 1 to 10 after the file
        // exists, so that no case starts a capture program.
        for (int n = 1; n <= 10; ++n) qz::NtIni(data).WriteValue("MC" + std::to_string(n), "Connect", "1");
        MainWindow w(o);
        ASSERT_TRUE(w.startUp());
        auto* ear = w.findChild<QCheckBox*>("chkEar");
        auto* kenshin = w.findChild<QPushButton*>("btnKenshin");
        // isHidden() and not isVisible(): this window is never shown, and then isVisible() would
        // be false for every control. isHidden() reports only what was set on the control itself.
        EXPECT_EQ(!ear->isHidden(), c.ear) << c.sections;
        EXPECT_EQ(ear->text(), QString::fromUtf8(c.earCaption)) << c.sections;
        EXPECT_EQ(!kenshin->isHidden(), c.kenshin) << c.sections;
        EXPECT_EQ(kenshin->text(), QString::fromUtf8(c.kenshinCaption)) << c.sections;
        EXPECT_EQ(!w.findChild<QPushButton*>("btnSend0")->isHidden(), c.sendShown) << c.sections;
        w.close();
    }
}

TEST_F(WindowFixture, StartLoadsEachSlotsOwnTablesAndTheSwitchedOnOnes)
{
    // Each slot's code brings its own table file (written with its defaults when missing).
    struct Case {
        const char* mcd;
        const char* file;
    } cases[] = {{"2380", "QZ_KENSAKOMOKU2380.DAT"}, {"2360", "QZ_KENSAKOMOKU.DAT"}, {"9017", "QZ_SEQ.DAT"}};
    // The three codes need three different files, and none of them is written here. Their
    // existence after the start therefore proves that the start read the table and stored its
    // defaults.
    for (const Case& c : cases) {
        qz::test::TempDataDir own;
        data = own.dataFolder();
        fs::create_directories(data);
        WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nKensaGlu=1\nAppPath=" + data.string() +
                                             "\n[MC1]\nConnect=1\nMcd=" + c.mcd + "\n");
        // This file, in contrast, is written beforehand. Its first line begins with a quote mark
        // and is a heading, so the expected count is 2 and not 3.
        ASSERT_TRUE(qz::WriteTableFile(data / "QZ_GLU.DAT", {"'code,name", "0120,GLU", "0121,GLU2"}));
        MainWindow w(Options());
        ASSERT_TRUE(w.startUp());
        EXPECT_TRUE(fs::exists(data / c.file)) << c.mcd;
        EXPECT_EQ(w.tables().GluData.Count(), 2) << c.mcd;
        if (std::string_view(c.mcd) == "2380") EXPECT_EQ(w.tables().Komoku2380Table.Count(), 14);
        if (std::string_view(c.mcd) == "9017") EXPECT_EQ(w.tables().SeqCount, 16);
        w.close();
    }
}

// The folder for the programs does not exist, so starting the process fails. The slot must go back
// to its idle caption, exactly one box appears, and no process number 0 may reach the log.
TEST_F(WindowFixture, ACaptureProgramThatCannotStartLeavesTheSlotIdle)
{
    Configure();
    MainWindow w(Options(dir.root() / "nobin"));
    ASSERT_TRUE(w.startUp());
    EXPECT_FALSE(w.slotConnected(1));
    ASSERT_EQ(prompt.errors.size(), 1u);
    EXPECT_TRUE(prompt.errors[0].startsWith(QStringLiteral("取込プログラムを起動できませんでした。")));
    EXPECT_EQ(w.slotCaption(1), QStringLiteral("血球\r\n        (未接続)"));
    EXPECT_EQ(Log().find("プロセスID保存 :0"), std::string::npos);
    w.close();
}

// Runs the real capture program from the build folder, since the message must come from that
// program and travel through to the slot. DispLay 0 hides its window, so the main window is the
// one place where the user can read the reason.
TEST_F(WindowFixture, ACaptureProgramThatCannotOpenItsPortShowsWhyOnItsSlot)
{
    // The real capture program, hidden, on a port that does not exist.
    const std::string missing = (dir.root() / "no-such-port").string();
    fs::create_directories(data);
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nAppPath=" + data.string() +
                                         "\n[MC1]\nMcd=0490\nName=CRP\nConnect=0\nIDEntry=0\nDispLay=0\nPort=" +
                                         missing + "\n");
    MainWindow w(Options(qz::test::BinDir()));
    ASSERT_TRUE(w.startUp());
    ASSERT_TRUE(WaitFor([&] { return !w.slotConnected(1); })) << Log();
    EXPECT_EQ(w.slotCaption(1), QStringLiteral("CRP\r\n        (異常終了)"));
    // The log line is the message followed by the code and the time. The time differs at each run,
    // so the tool tip is compared by its beginning only.
    const std::string reason = "既に使用されているか存在しないポートです。別ポートを使用して下さい(Let COMn)。COM = " +
                               missing + ":0490--:";
    QString tip;
    // Finds the button by the beginning of its caption, which is the name from the settings.
    for (auto* b : w.findChildren<qz::controls::TobrenXPButton*>())
        if (b->Caption().startsWith(QStringLiteral("CRP\r\n"))) tip = b->toolTip();
    EXPECT_TRUE(tip.startsWith(QString::fromStdString(reason))) << tip.toStdString();
    // The capture window is hidden: the main window names the slot and says why in a box and in the
    // status bar (without the log line's code and time, nor the port routine's tag), also after the
    // next ticks (which empty the status otherwise), until the slot starts again.
    const std::string why = "既に使用されているか存在しないポートです。別ポートを使用して下さい。COM = " + missing;
    EXPECT_EQ(w.statusText(), QStringLiteral("【CRP】") + QString::fromStdString(why));
    ASSERT_FALSE(prompt.errors.empty());
    EXPECT_EQ(prompt.errors.back(), QStringLiteral("【CRP】の取込プログラムが異常終了しました。\n") + QString::fromStdString(why));
    w.tick();
    EXPECT_EQ(w.statusText(), QStringLiteral("【CRP】") + QString::fromStdString(why));
    EXPECT_NE(Log().find("取込プログラム異常終了 :"), std::string::npos);
    EXPECT_NE(Log().find(reason), std::string::npos) << Log();
    // The bar shows the latest state: once something later is said there (here the import of a
    // result), the end reason does not come back with the next ticks.
    const std::string line = QDate::currentDate().toString("yyyyMMdd").toStdString() +
                             ",101500,,123,1900,血球,000001,WBC,白血球,5.2\r\n";
    ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_CommOut" / "1900-1-2026121610150000001~QZB.csv", qz::ToCp932(line)));
    w.redisplay();
    EXPECT_EQ(w.statusText(), QStringLiteral("データを更新しました。"));
    // Two ticks after the import, because a reason kept anywhere would come back at the first or
    // the second of them. An empty text shows that it is gone for good.
    w.tick();
    w.tick();
    EXPECT_EQ(w.statusText(), QString()) << w.statusText().toStdString();
    w.close();
}

// Covers the whole cycle of a slot: a refused stop, a confirmed stop and a new start. The colour
// scheme of the button is 1 while the program runs and 3 when it was stopped.
TEST_F(WindowFixture, SlotButtonStopsAfterTheQuestionAndStartsAgain)
{
    Configure();
    MainWindow w(Options());
    ASSERT_TRUE(w.startUp());
    ASSERT_TRUE(w.slotConnected(1));
    prompt.answer = false;
    w.slotAction(1);
    EXPECT_TRUE(w.slotConnected(1));  // Cancel changes nothing
    // The slot's button: running in scheme 1, its click stops the program (scheme 3) and starts it again.
    auto* button = w.findChild<qz::controls::TobrenXPButton*>("slot1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->ColorScheme(), 1);
    // grab() paints the window into an image even though it was not shown, so the colour on the
    // screen can be tested and not just the number of the scheme.
    const QImage shot = w.grab().toImage();
    // The point lies in the middle of the button, two pixels above its lower edge, away from the
    // caption. It is mapped to the coordinates of the window, because the image covers the whole
    // window.
    const QPoint bottom = button->mapTo(&w, QPoint(button->width() / 2, button->height() - 2));
    EXPECT_EQ(shot.pixelColor(bottom), QColor(132, 171, 226));
    prompt.answer = true;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(w.slotConnected(1));
    EXPECT_EQ(button->ColorScheme(), 3);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(w.slotConnected(1));
    EXPECT_NE(Log().find(": INDEX : 1:"), std::string::npos);
    // The program started last is still running here, so closing has to end it and leave the line
    // that is looked for next.
    w.close();
    EXPECT_NE(Log().find("QZ_Varnet終了のため終了 :"), std::string::npos);
}

// The order folder holds a file on purpose: a tick would offer it to the reader. The counter must
// stay 0, which proves that re-display takes only the import and the refill from the tick's work.
TEST_F(WindowFixture, RedisplayImportsAndRefillsWithoutTheTicksOtherWork)
{
    fs::path orders = dir.root() / "orders";
    fs::create_directories(orders);
    std::ofstream(orders / "order1.txt") << "x";
    Configure();
    qz::NtIni(data).WriteValue("MC1", "OrderPT", "1");
    qz::NtIni(data).WriteValue("MC1", "OrderPath", orders.string());
    MainWindowOptions o = Options();
    int orderPolls = 0;
    o.services.orderRead = [&](const std::string&, int, const std::string&, const std::string&) {
        ++orderPolls;
        return MainServices::OrderReadResult{};
    };
    MainWindow w(o);
    ASSERT_TRUE(w.startUp());
    auto* toroku = w.findChild<QCheckBox*>("chkToroku");
    // Set to the opposite of its usual state, so that the tick mark seen after the re-display can
    // only come from the panel being set up again.
    toroku->setChecked(false);
    std::string line = QDate::currentDate().toString("yyyyMMdd").toStdString() +
                       ",101500,,123,1900,血球,000001,WBC,白血球,5.2\r\n";
    // Written atomically under its final name, as a hand-over file is complete from the moment it
    // appears.
    ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_CommOut" / "1900-1-2026121610150000001~QZB.csv", qz::ToCp932(line)));
    const std::string logBefore = Log();

    w.redisplay();  // one press takes a file that has just arrived
    EXPECT_EQ(w.statusText(), QStringLiteral("データを更新しました。"));
    EXPECT_EQ(orderPolls, 0) << "order folders are the tick's";
    EXPECT_TRUE(prompt.infos.empty()) << "no message box";
    EXPECT_EQ(Log(), logBefore) << "no log line";
    EXPECT_TRUE(toroku->isChecked()) << "the panel's ID mode is set again";
    EXPECT_TRUE(w.timerActive());
    qz::sql::Statement st(w.database(), "SELECT COUNT(*) FROM T_KENSAHEAD");
    ASSERT_TRUE(st.step());
    // One record shows that a single call was enough, whereas the tick takes a newly seen file
    // only at its second run.
    EXPECT_EQ(st.text(0), "1");

    // Nothing imported: no such message.
    w.redisplay();
    EXPECT_NE(w.statusText(), QStringLiteral("データを更新しました。"));
    w.close();
}

TEST_F(WindowFixture, TickImportsAHandedOverFile)
{
    Configure();
    // The slot connects by itself, but only the hand-over file matters here, so the capture
    // program ends at once instead of waiting.
    setenv("QZ_FAKE_CAPTURE_EXIT", "1", 1);
    MainWindow w(Options());
    ASSERT_TRUE(w.startUp());
    std::string line = QDate::currentDate().toString("yyyyMMdd").toStdString() +
                       ",101500,,123,1900,血球,000001,WBC,白血球,5.2\r\n";
    fs::path file = data / "QZ_CommOut" / "1900-1-2026121610150000001~QZB.csv";
    ASSERT_TRUE(qz::WriteFileAtomic(file, qz::ToCp932(line)));
    // The first tick only remembers the file. The fake clock has moved on by at least 10 seconds
    // at the second tick, the file is unchanged, and now it is imported and removed.
    w.tick();
    EXPECT_TRUE(fs::exists(file));  // first seen: another tool may still be writing it
    w.tick();
    EXPECT_FALSE(fs::exists(file));
    qz::sql::Statement st(w.database(), "SELECT KANJYAID, STATUS FROM T_KENSAHEAD");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "123");
    EXPECT_EQ(st.text(1), "20");
    EXPECT_EQ(w.statusText(), QStringLiteral("データを更新しました。"));
    EXPECT_NE(Log().find("データ更新 -- :"), std::string::npos);
    w.close();
}

// A tick that could store nothing (another program holds the database) says no update: the
// import's own line names the wait, and the next tick that stores the file says it.
TEST_F(WindowFixture, ATickThatStoredNothingSaysNoUpdate)
{
    Configure();
    setenv("QZ_FAKE_CAPTURE_EXIT", "1", 1);
    MainWindow w(Options());
    ASSERT_TRUE(w.startUp());
    // SQLite would otherwise wait inside each statement for the lock, and every tick of this test
    // would take as long as the program's own timeout.
    sqlite3_busy_timeout(w.database().handle(), 0);  // the lock is met at once, not waited for
    const std::string line = QDate::currentDate().toString("yyyyMMdd").toStdString() +
                             ",101500,,123,1900,血球,000001,WBC,白血球,5.2\r\n";
    const fs::path file = data / "QZ_CommOut" / "1900-1-2026121610150000001~QZB.csv";
    ASSERT_TRUE(qz::WriteFileAtomic(file, qz::ToCp932(line)));
    qz::sql::Database other(data / "QZ_Varnet.hvm");
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything. The window can still
    // read the database, but its first attempt to store fails.
    other.exec("BEGIN IMMEDIATE");
    // Three ticks: the first one only sees the file, the second tries to store it and meets the
    // lock, and the third shows that a further attempt neither loses the file nor claims success.
    w.tick();
    w.tick();
    w.tick();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(w.statusText(), QStringLiteral("データを更新しました。"));
    EXPECT_NE(w.statusText(), QStringLiteral("データ更新中。"));
    EXPECT_NE(Log().find("データベースが使用できないため取込待ち"), std::string::npos);
    EXPECT_EQ(Log().find("データ更新 -- :"), std::string::npos);
    // Giving up the transaction releases the lock. One tick is enough now, since the file has been
    // known for long.
    other.exec("ROLLBACK");
    w.tick();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(w.statusText(), QStringLiteral("データを更新しました。"));
    EXPECT_NE(Log().find("データ更新 -- :"), std::string::npos);
    w.close();
}

// The tick's import says it is updating, under the hourglass, while it stores the files; the tick
// gives the pointer back when it ends.
TEST_F(WindowFixture, AnImportShowsItsStatusAndTheHourglassWhileItRuns)
{
    fs::create_directories(data);
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nAppPath=" + data.string() +
                                         "\n[MC1]\nMcd=1900\nName=血球\nConnect=1\nIDEntry=0\nOutSend=1\nPrint=1\n");
    MainWindowOptions o = Options();
    // The options with their callbacks are built before the window exists, so the callback reaches
    // it through a pointer that is filled in once the window is there.
    MainWindow* window = nullptr;
    QString statusWhilePrinting;
    bool hourglassWhilePrinting = false;
    // Print=1 makes the import print each record it stores. This callback therefore runs in the
    // middle of the import and can look at the status text and the pointer while they are set.
    o.services.printRecord = [&](const std::string&, const std::string&) {
        statusWhilePrinting = window->statusText();
        const QCursor* c = QGuiApplication::overrideCursor();
        hourglassWhilePrinting = c && c->shape() == Qt::WaitCursor;
        return std::string();
    };
    MainWindow w(o);
    window = &w;
    ASSERT_TRUE(w.startUp());
    const std::string line = QDate::currentDate().toString("yyyyMMdd").toStdString() +
                             ",101500,,123,1900,血球,000001,WBC,白血球,5.2\r\n";
    ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_CommOut" / "1900-1-2026121610150000001~QZB.csv", qz::ToCp932(line)));
    w.tick();
    w.tick();
    EXPECT_EQ(statusWhilePrinting, QStringLiteral("データ更新中。"));
    EXPECT_TRUE(hourglassWhilePrinting);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w.statusText(), QStringLiteral("データを更新しました。"));
    w.close();
}

// Runs complete sessions and then opens the database afresh to see what the exit left. The first
// two cases mark the limit: a date 20 days back is due for compaction, 19 days is not.
TEST_F(WindowFixture, ShutdownPurgesWhenAskedAndCompactsWhenDue)
{
    auto daysAgo = [](int n) { return QDate::currentDate().addDays(-n).toString("yyyyMMdd").toStdString(); };
    const std::string today = daysAgo(0);
    // stored: the compaction date before the exit ("" = no date row at all).
    struct Case { std::string close; std::string stored; bool purged; bool compacted; } cases[] = {
        {"1", daysAgo(20), true, true},
        {"0", daysAgo(19), false, false},
        {"0", "20241301", false, true},  // no valid date: compacts and stores today
        {"0", "", false, true},          // no date stored yet: compacts and stores today
    };
    for (const Case& c : cases) {
        qz::test::TempDataDir own;
        fs::path d = own.dataFolder();
        data = d;
        Configure("Close=" + c.close + "\n");
        {
            MainWindow w(Options(own.root() / "nobin"));
            ASSERT_TRUE(w.startUp());
            // A record already marked as deleted, with status 98. It is the one thing the purge
            // may remove, so the number of rows afterwards tells whether the purge ran.
            w.database().exec("INSERT INTO T_KENSAHEAD (KEYNO, STATUS, DELETEFLG) VALUES ('00000001', '98', '1')");
            // Takes away the date row the start may have made, so that the case with an empty
            // `stored` really has none. The other cases then write their own.
            w.database().exec("DELETE FROM T_HOSPITAL WHERE HCD = 10");
            if (!c.stored.empty()) qz::db::CompactDateSet(w.database(), c.stored);
            w.close();
        }
        qz::sql::Database db(d / "QZ_Varnet.hvm");
        qz::sql::Statement st(db, "SELECT COUNT(*) FROM T_KENSAHEAD");
        st.step();
        EXPECT_EQ(st.int64(0), c.purged ? 0 : 1) << c.close;
        qz::sql::Statement date(db, "SELECT KENSACD FROM T_HOSPITAL WHERE HCD = 10");
        const bool row = date.step();
        // When compaction was due, the date must now be today. When it was not, the date must
        // still be the one stored before: in the second case the day 19 days ago. A missing row
        // counts as an empty text.
        EXPECT_EQ(row ? date.text(0) : std::string(), c.compacted ? today : c.stored) << c.stored;
        EXPECT_NE(ReadText(d / "QZ_Varnet.log").find("プログラム終了 -- :"), std::string::npos);
    }
}

// Records the status text and the pointer each time the first status panel is painted.
struct PaintSpy : QObject {
    // Collected in the order of painting. The label paints more than once during the command, so
    // the test looks for one matching entry and not for a certain number.
    std::vector<std::pair<QString, bool>> paints;   // text, hourglass
    // The cast is unchecked, so the filter may be installed on a QLabel only. Returning false
    // passes the event on, and the label paints itself as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QCursor* c = QGuiApplication::overrideCursor();
            paints.emplace_back(static_cast<QLabel*>(watched)->text(), c && c->shape() == Qt::WaitCursor);
        }
        return false;
    }
};

TEST_F(WindowFixture, CompactionShowsItsStatusAndTheHourglassWhileItRuns)
{
    Configure();
    MainWindow w(Options(dir.root() / "nobin"));
    ASSERT_TRUE(w.startUp());
    // Paint events are sent only to a window that is really on display, so it is shown and the
    // test waits until it is exposed.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The first label among the children of the status bar is panel 1. value(0) gives null for an
    // empty list, which the next check catches.
    QLabel* panel1 = w.statusBar()->findChildren<QLabel*>().value(0);
    ASSERT_NE(panel1, nullptr);
    ASSERT_TRUE(panel1->isVisible());
    PaintSpy spy;
    panel1->installEventFilter(&spy);
    QAction* compact = MenuItem(w, QStringLiteral("データベース最適化(&L)"));
    ASSERT_NE(compact, nullptr);
    compact->trigger();
    // Painted before the compaction ran, under the hourglass; afterwards both are gone.
    bool shown = false;
    for (const auto& [text, hourglass] : spy.paints) shown = shown || (text == QStringLiteral("最適化中") && hourglass);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(panel1->text().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    panel1->removeEventFilter(&spy);
    w.close();
}

// Follows the order of the shutdown with two slots running and one program that no slot knows. The
// callbacks note when they are called and whether the database was open at that time.
TEST_F(WindowFixture, ShutdownEndsEverySlotsProgramAndStraysAndClosesTheEntryWindowsBeforeTheDatabase)
{
    fs::create_directories(data);
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=2\nAppPath=" + data.string() +
                                         "\n[MC1]\nMcd=1900\nName=血球\nConnect=0\nIDEntry=0\n"
                                         "[MC2]\nMcd=1901\nName=血球2\nConnect=0\nIDEntry=0\n");
    MainWindowOptions o = Options();
    MainWindow* window = nullptr;
    std::vector<std::string> calls;
    o.services.closeEntryWindows = [&] {
        // Records the state of the database at the moment of the call. The entry windows may still
        // have to store something, so "entry:open" is the answer the test asks for.
        calls.push_back(window->database().isOpen() ? "entry:open" : "entry:closed");
    };
    o.services.closeLabelWindows = [&] { calls.push_back("labels"); };
    MainWindow w(o);
    window = &w;
    ASSERT_TRUE(w.startUp());
    ASSERT_TRUE(w.slotConnected(1));
    ASSERT_TRUE(w.slotConnected(2));
    // Reads a slot's process number back from the log. It finds the text ": Index : 1:", goes back
    // to the colon before the number and converts what follows: "...:1234: Index : 1:" gives 1234.
    // Without such a line the result is 0, which the checks below refuse.
    auto pidOf = [&](int slot) {
        const std::string log = Log(), tail = ": Index : " + std::to_string(slot) + ":";
        const size_t at = log.find(tail);
        if (at == std::string::npos) return 0;
        return std::stoi(log.substr(log.rfind(':', at - 1) + 1));
    };
    const int pid1 = pidOf(1), pid2 = pidOf(2);
    ASSERT_GT(pid1, 0);
    ASSERT_GT(pid2, 0);
    // A capture program started by hand for this data folder.
    QProcess stray;
    // Started with the same seven arguments as by the window, the data folder being the fourth.
    // The macro is a string literal, which is why the file name can simply be written after it.
    stray.start(QStringLiteral(QZ_FAKE_BIN "/Ostrel"), {"1900", "0", "3", QString::fromStdString(data.string()), "", "0", ""});
    ASSERT_TRUE(stray.waitForStarted());
    const auto strayPid = static_cast<pid_t>(stray.processId());
    // A process that was just started may not show its arguments to others yet. The exit must find
    // it in the list, so the test waits until the search returns exactly this one.
    ASSERT_TRUE(WaitFor([&] {
        auto found = StrayCapturePrograms(data, {pid1, pid2});
        return found == std::vector<pid_t>{strayPid};
    }));

    // The menu's exit closes the label windows first, then the window as its close box does.
    QAction* exit = MenuItem(w, QStringLiteral("終了(&X)"));
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    EXPECT_TRUE(stray.waitForFinished(20000));
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // waited for would still answer, so the check also shows that the window has collected both.
    for (int pid : {pid1, pid2}) EXPECT_NE(::kill(pid, 0), 0) << pid;
    const std::string log = Log();
    EXPECT_NE(log.find("QZ_Varnet終了のため終了 :" + std::to_string(pid1) + ": INDEX :1:"), std::string::npos) << log;
    EXPECT_NE(log.find("QZ_Varnet終了のため終了 :" + std::to_string(pid2) + ": INDEX :2:"), std::string::npos) << log;
    EXPECT_NE(log.find("プログラム終了時、管理外のプロセスがあるため終了 :" + std::to_string(strayPid) + ": INDEX :0:"),
              std::string::npos) << log;
    // The position in the log gives the order in time: the slots' programs are ended before the
    // program reports its own end.
    EXPECT_LT(log.find("QZ_Varnet終了のため終了 :"), log.find("プログラム終了 -- :"));
    // The label windows are closed twice: once by the menu's exit item and once more by the
    // window's own closing, which also runs for the close box.
    EXPECT_EQ(calls, (std::vector<std::string>{"labels", "entry:open", "labels"}));
    EXPECT_FALSE(w.slotConnected(1));
    EXPECT_FALSE(w.slotConnected(2));
}

// Makes the compaction due and lets it fail. The exit must still close the database, and both the
// failure and the normal end line must be in the log.
TEST_F(WindowFixture, AFailedCompactionStillClosesAndLogsTheEnd)
{
    Configure();
    {
        MainWindow w(Options(dir.root() / "nobin"));
        ASSERT_TRUE(w.startUp());
        // Thirty days is beyond the limit, so the exit is certain to try the compaction. Without
        // that the test would pass without having reached it.
        qz::db::CompactDateSet(w.database(), QDate::currentDate().addDays(-30).toString("yyyyMMdd").toStdString());
        // A transaction left open makes VACUUM fail at once.
        w.database().exec("BEGIN");
        w.close();
        EXPECT_FALSE(w.database().isOpen());
    }
    const std::string log = Log();
    EXPECT_NE(log.find("データベース最適化失敗 :"), std::string::npos) << log;
    EXPECT_NE(log.find("プログラム終了 -- :"), std::string::npos) << log;
}

// Storing today's date and compacting are two steps, and the first is made to fail here. The test
// shows that the second one still runs.
TEST_F(WindowFixture, ADueCompactionRunsEvenWhenItsDateCannotBeStored)
{
    Configure();
    {
        MainWindow w(Options(dir.root() / "nobin"));
        ASSERT_TRUE(w.startUp());
        qz::db::CompactDateSet(w.database(), "20200101");
        // Fills about two million bytes and drops them again. The pages go to the free list of the
        // file and stay there until a VACUUM, so a free list of length 0 afterwards proves that
        // the file was rebuilt.
        w.database().exec("CREATE TABLE Filler (x)");
        w.database().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                          "INSERT INTO Filler SELECT zeroblob(1000) FROM n");
        w.database().exec("DROP TABLE Filler");
        // The trigger turns each UPDATE of the table into an error. The row already exists, so
        // storing the new date fails while reading the old one still works.
        w.database().exec("CREATE TRIGGER NoDate BEFORE UPDATE ON T_HOSPITAL BEGIN SELECT RAISE(ABORT, 'locked'); END");
        w.close();
    }
    qz::sql::Database db(data / "QZ_Varnet.hvm");
    qz::sql::Statement freePages(db, "PRAGMA freelist_count");
    ASSERT_TRUE(freePages.step());
    EXPECT_EQ(freePages.int64(0), 0);  // compacted
    qz::sql::Statement date(db, "SELECT KENSACD FROM T_HOSPITAL WHERE HCD = 10");
    ASSERT_TRUE(date.step());
    // The old date is still there, as the trigger refused the change.
    EXPECT_EQ(date.text(0), "20200101");
    EXPECT_NE(Log().find("プログラム終了 -- :"), std::string::npos);
}

TEST_F(WindowFixture, AnUnreadableCompactionDateIsShownAndTheExitGoesOn)
{
    Configure();
    {
        MainWindow w(Options(dir.root() / "nobin"));
        ASSERT_TRUE(w.startUp());
        // Without the table the question for the last date fails in SQLite, and its message names
        // the missing table. The test looks for that name in the box.
        w.database().exec("DROP TABLE T_HOSPITAL");
        w.close();
        EXPECT_FALSE(w.database().isOpen());
    }
    // (No capture program can start here: that box comes first.)
    ASSERT_FALSE(prompt.errors.empty());
    EXPECT_NE(prompt.errors.back().indexOf("T_HOSPITAL"), -1) << prompt.errors.back().toStdString();
    EXPECT_NE(Log().find("プログラム終了 -- :"), std::string::npos);
}

// Kind "1" folders are read for the slot that has *.txt files; of the kind "2" folders a tick goes
// on to the next one only when the one before was left with files. The expected lists below follow
// from what each reading leaves behind.
TEST_F(WindowFixture, OrderFoldersArePolledByKind)
{
    const fs::path a = dir.root() / "a", b = dir.root() / "b", c = dir.root() / "c";
    for (const fs::path& p : {a, b, c}) fs::create_directories(p);
    std::ofstream(a / "x.TXT") << "1";
    std::ofstream(b / "y.txt") << "1";
    std::ofstream(c / "z.csv") << "1";
    fs::create_directories(data);
    // Slots 1 and 3 share a folder under different kinds, slot 2 has another folder of kind "2",
    // and the second link of slot 1 points to a folder with a .csv file only.
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=3\nAppPath=" + data.string() +
        "\n[MC1]\nMcd=0011\nConnect=1\nOrderPT=2\nOrderPath=" + a.string() +
        "\nOrderPT2=1\nOrderPath2=" + c.string() +
        "\n[MC2]\nMcd=0012\nConnect=1\nOrderPT=2\nOrderPath=" + b.string() +
        "\n[MC3]\nMcd=0013\nConnect=1\nOrderPT=1\nOrderPath=" + a.string() + "\n");
    MainWindowOptions o = Options();
    std::vector<std::string> reads;
    o.services.orderRead = [&](const std::string& kind, int slot, const std::string& folder, const std::string& link) {
        // Each entry is kind, slot and link: "1/3/1" is kind 1 for slot 3 by its first link.
        reads.push_back(kind + "/" + std::to_string(slot) + "/" + link);
        // The IPPO reader takes every file but one it cannot read ("kept*").
        if (kind == "2") {
            // The names are collected first and the files removed afterwards, because a directory
            // that changes while it is being listed may or may not show the changes.
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
            for (const fs::path& f : files)
                if (f.filename().string().rfind("kept", 0) != 0) fs::remove(f);
        }
        return MainServices::OrderReadResult{};
    };
    MainWindow w(o);
    ASSERT_TRUE(w.startUp());
    // Kind 1 comes first and leaves its file, for this reader removes nothing for it. Then slot 1
    // empties the shared folder, which is why slot 2 is not read in this tick although it has a
    // file.
    w.tick();
    // Kind "2": only the first slot with files, read empty; kind "1" of the second link: no *.txt there.
    EXPECT_EQ(reads, (std::vector<std::string>{"1/3/1", "2/1/1"}));
    // A file the first IPPO folder keeps does not hold back the other IPPO folder.
    std::ofstream(a / "kept.txt") << "1";
    std::ofstream(b / "y2.txt") << "1";
    reads.clear();
    w.tick();
    // The file named kept.txt survives the reading for slot 1, so slot 2 gets its turn in the same
    // tick and loses its own file.
    EXPECT_EQ(reads, (std::vector<std::string>{"1/3/1", "2/1/1", "2/2/1"}));
    reads.clear();
    w.tick();
    // Nothing is left in the folder of slot 2 after the tick before, so only the two readings of
    // the shared folder remain.
    EXPECT_EQ(reads, (std::vector<std::string>{"1/3/1", "2/1/1"}));
    w.close();
}

// The program is started by the test with this data folder, while the window's own slot cannot
// start one. Whatever runs for this folder is therefore unknown to the slots and must be ended by
// the tick.
TEST_F(WindowFixture, TickEndsACaptureProgramNoSlotHolds)
{
    Configure();
    MainWindow w(Options(dir.root() / "nobin"));
    ASSERT_TRUE(w.startUp());
    QProcess stray;
    stray.start(QStringLiteral(QZ_FAKE_BIN "/Ostrel"), {"1900", "0", "1", QString::fromStdString(data.string()), "", "0", ""});
    ASSERT_TRUE(stray.waitForStarted());
    const qint64 pid = stray.processId();
    // Each tick ends the strays it sees; one that the system had not shown yet is ended by the next.
    QElapsedTimer bound;
    bound.start();
    bool finished = false;
    do {
        w.tick();
        // Waiting through QProcess also collects the ended child. The loop repeats the tick after
        // half a second and gives up after 30 seconds, so a slow system does not fail the test.
        finished = stray.waitForFinished(500);
    } while (!finished && bound.elapsed() < 30000);
    EXPECT_TRUE(finished);
    EXPECT_NE(Log().find("管理外のプロセスがあるため終了 :" + std::to_string(pid) + ": INDEX : 0:"),
              std::string::npos);
    w.close();
}

namespace {
// A page of the linked product that answers only once the window has served an event posted
// before the request: a request waited on the GUI thread never sees that event.
struct PageThatNeedsTheWindow : qz::send::LocalPages {
    // Written on the window's thread and read on the thread of the request, so it has to be
    // atomic. The two plain flags below are written before Call() returns and read by the test
    // only after that.
    std::atomic<bool> windowServed{false};
    bool offGuiThread = false, sawTheWindow = false;
    qz::send::PageOutcome Call(const std::string&) override
    {
        offGuiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        // The wait is bounded: if the request ran on the window's thread, the posted event could
        // not be served, and the test must then fail after 20 seconds instead of hanging.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!windowServed && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sawTheWindow = windowServed;
        return qz::send::PageOutcome::Done;
    }
    // Goes through Call(), so this question makes the same demand on the window as a request does.
    bool ServerRunning() override { return Call("/") == qz::send::PageOutcome::Done; }
};
} // namespace

// The timer is set before the request and can fire only when the event loop runs. So the flag it
// sets proves that OffGuiThreadPages keeps the loop turning while the page waits on another
// thread.
TEST(OffGuiThread, TheWindowServesItsEventsWhileASendWaits)
{
    PageThatNeedsTheWindow page;
    qz::mainwindow::OffGuiThreadPages pages(page);
    QTimer::singleShot(0, [&page] { page.windowServed = true; });
    EXPECT_EQ(pages.Call("/~qzn/labo_new1.cgi?QZ_Comm"), qz::send::PageOutcome::Done);
    EXPECT_TRUE(page.offGuiThread);
    EXPECT_TRUE(page.sawTheWindow);

    // A pause (the eye instruments' five seconds) lets the window's events run as well.
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    qz::mainwindow::PauseOffGuiThread(std::chrono::milliseconds(50));
    EXPECT_TRUE(served);
}

// The number beside each process is its index in the complete list, counted from 0. From 100, 200,
// 300, 400 with 100 and 300 known, 200 keeps index 1 and 400 keeps index 3; they are not numbered
// anew as 0 and 1.
TEST(StrayPrograms, EachStrayKeepsItsPlaceInTheListOfAllCapturePrograms)
{
    // The list holds the slots' own programs too; the log's INDEX counts them.
    EXPECT_EQ(StrayEntries({100, 200, 300, 400}, {100, 300}),
              (std::vector<StrayProgram>{{200, 1}, {400, 3}}));
    EXPECT_EQ(StrayEntries({100, 200}, {}), (std::vector<StrayProgram>{{100, 0}, {200, 1}}));
    EXPECT_TRUE(StrayEntries({100}, {100}).empty());
}

// Both programs are started with the same arguments except the fourth, the data folder. That
// argument alone decides whether a program belongs to this installation, so a second installation
// on the same machine keeps its programs.
TEST_F(WindowFixture, StrayCaptureProgramsAreOnlyThoseOfThisDataFolder)
{
    QProcess mine, other;
    mine.start(QStringLiteral(QZ_FAKE_BIN "/Ostrel"),
               {"1900", "0", "1", QString::fromStdString(data.string()), "", "0", ""});
    other.start(QStringLiteral(QZ_FAKE_BIN "/Ostrel"), {"1900", "0", "1", "/elsewhere/QZ_Varnet", "", "0", ""});
    ASSERT_TRUE(mine.waitForStarted());
    ASSERT_TRUE(other.waitForStarted());
    auto strays = StrayCapturePrograms(data, {});
    EXPECT_EQ(strays, std::vector<pid_t>{static_cast<pid_t>(mine.processId())});
    // A process number given as known is left out of the result, and that is how the window
    // protects the programs of its own slots.
    EXPECT_TRUE(StrayCapturePrograms(data, {static_cast<pid_t>(mine.processId())}).empty());
    mine.kill();
    other.kill();
    mine.waitForFinished();
    other.waitForFinished();
}

namespace {

// Takes the place of the browser. Qt calls the handler by the name of its slot, so the type needs
// the Q_OBJECT macro, and the generated .moc file has to be included further down in this source.
// It must be unregistered before it goes out of scope.
struct UrlCatcher : QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A configured window with no capture program started and records of today.
struct ActionFixture : WindowFixture {
    // Declared in the derived fixture, so it is destroyed before the members of the base, whose
    // prompter and clock it uses. Tests with several cases reset it by hand, so that the window is
    // gone before the temporary folder of that case.
    std::unique_ptr<MainWindow> w;
    // Copied into the options by Start(), so it has to be filled before that call. A lambda that
    // holds a test variable by reference still sees later changes of that variable.
    MainServices services;
    // `extra` goes into the [User] section as whole lines and may open further sections, since the
    // slots' sections follow it. The default slot has Connect 1 and starts nothing by itself. A
    // failed start leaves only this function, not the test that called it.
    void Start(const std::string& extra = "", const std::string& slotSections = "[MC1]\nMcd=1900\nName=血球\nConnect=1\n")
    {
        fs::create_directories(data);
        WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nAppPath=" + data.string() + "\n" + extra + slotSections);
        MainWindowOptions o = Options();
        o.services = services;
        w = std::make_unique<MainWindow>(o);
        ASSERT_TRUE(w->startUp());
    }
    // Writes the header directly, without the import, and dates it today so that it appears on the
    // today page. The list shows it only after a refill, which Select() does.
    void AddRecord(const std::string& key, const std::string& pid, const std::string& status = "20",
                   const std::string& kikiCd = "1900")
    {
        qz::sql::Statement st(w->database(), "INSERT INTO T_KENSAHEAD (KEYNO, KENSAYMD, KANJYAID, KENSAKIKICD, STATUS) "
                                             "VALUES (?, ?, ?, ?, ?)");
        // The values are bound in the order of the columns above; the instrument code comes before
        // the status there, although the parameters of this function have them the other way
        // round.
        st.bindAll(key, QDate::currentDate().toString("yyyyMMdd").toStdString(), pid, kikiCd, status).run();
    }
    std::string Column(const std::string& key, const std::string& col)
    {
        qz::sql::Statement st(w->database(), "SELECT " + col + " FROM T_KENSAHEAD WHERE KEYNO = ?");
        st.bind(1, key);
        return st.step() ? st.text(0) : "<none>";
    }
    // Refills the today list and selects the rows of `keys`.
    void Select(const std::vector<std::string>& keys)
    {
        // Records written by SQL are not in the list yet, so it is filled again first. Rows are
        // then found by key, because their place depends on the order of the list.
        w->refreshLists();
        auto* pages = w->findChild<qz::lists::ResultPages*>();
        ASSERT_TRUE(pages);
        pages->setActiveTab(0);
        qz::lists::ResultListView* list = pages->list(qz::lists::ResultPages::Today);
        QItemSelectionModel* sel = list->view()->selectionModel();
        // Selection is added row by row below, so anything marked before has to go first. With no
        // keys the result is an empty selection.
        sel->clearSelection();
        for (int row = 0; row < list->rowCount(); ++row)
            if (std::find(keys.begin(), keys.end(), list->keyAt(row)) != keys.end())
                sel->select(list->view()->model()->index(row, 0),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Started with the FUJITSU target on (re-send asked first); returns its output folder.
    fs::path StartWithFujitsu()
    {
        // Both folders must exist before the start. The lines given to Start() end the [User]
        // section and open the one of the send target, and the default slot section follows after
        // it.
        const fs::path out = dir.root() / "fujitsu", work = dir.root() / "work";
        fs::create_directories(out);
        fs::create_directories(work);
        Start("KarteWKPath=" + work.string() + "\nReSend=1\n[FUJITSU]\nOutput=1\nPath=" + out.string() +
              "\nFilePT=1\nFilePTFix=f\n");
        return out;
    }
    // A record of today with one blood-count item.
    void AddWbcRecord(const std::string& key, const std::string& pid)
    {
        AddRecord(key, pid);
        // One item with a value is enough to give the sent file a content; its code WBC is what
        // the tests look for in the output.
        qz::sql::Statement st(w->database(), "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) "
                                             "VALUES (?, '0001', 'WBC', '白血球', '5.2')");
        st.bind(1, key);
        st.run();
    }
    // Finds a control by object name and type. The result is null when either does not match, and
    // Click() uses it without a check, so a renamed button ends the test at once.
    template <typename T>
    T* Child(const char* name) { return w->findChild<T*>(name); }
    void Click(const char* name) { Child<QPushButton>(name)->click(); }
};

} // namespace

// Walks through the commands of the record buttons one after the other on the same three records.
// The lists are filled again between the steps, so each step selects its rows anew.
TEST_F(ActionFixture, SendUpdateAndDeleteWorkOnTheSelectedRows)
{
    Start();
    AddRecord("00000001", "11", "30");
    AddRecord("00000002", "12", "35");
    AddRecord("00000003", "13");

    // An empty selection must be refused before a question is asked, so the only trace is one
    // error.
    Select({});
    Click("btnSend0");
    ASSERT_EQ(prompt.errors.size(), 1u);
    EXPECT_EQ(prompt.errors.back(), QStringLiteral("選択またはチェックされていません。"));

    // Update: patient panel checks, then the selected headers take the panel's patient.
    Select({"00000001", "00000002"});
    Child<QLineEdit>("txtKId")->setText("99");
    // The first click is refused, since a patient ID alone is not enough: one of the two options
    // for the sex must be chosen as well. Nothing is written yet.
    Click("btnUpdate");
    EXPECT_EQ(prompt.errors.back(), QStringLiteral("性別を選択して下さい。"));
    Select({"00000001", "00000002"});
    Child<QRadioButton>("sexFemale")->setChecked(true);
    // Puts a value into the field directly, so that its being empty after the update can only be
    // the work of the update.
    qz::sql::Statement(w->database(), "UPDATE T_KENSAHEAD SET KOMOKU06 = '03' WHERE KEYNO = '00000001'").run();
    Child<QLabel>("lblAnimal")->setText(QStringLiteral("犬"));
    Click("btnUpdate");
    EXPECT_EQ(prompt.questions.back(), QStringLiteral("2件のデータを更新します。"));
    EXPECT_EQ(Column("00000001", "KANJYAID"), "99");
    EXPECT_EQ(Column("00000001", "STATUS"), "20");  // sent goes back to examined
    // Only the status 30 is set back to 20. The other record had 35 and keeps it, although it gets
    // the new patient in the same run.
    EXPECT_EQ(Column("00000002", "STATUS"), "35");
    EXPECT_EQ(Column("00000001", "KOMOKU06"), "");  // the examiner chosen for the record is emptied
    EXPECT_TRUE(Child<QLineEdit>("txtKId")->text().isEmpty());
    // The panel is emptied after the update, but the animal's label is not part of that.
    EXPECT_EQ(Child<QLabel>("lblAnimal")->text(), QStringLiteral("犬"));
    EXPECT_EQ(w->statusText(), QStringLiteral("更新終了"));

    // Delete: logical, status 98.
    Select({"00000003"});
    Click("btnDelete0");
    EXPECT_EQ(prompt.questions.back(), QStringLiteral("1件のデータを削除します。"));
    EXPECT_EQ(Column("00000003", "STATUS"), "98");
    EXPECT_EQ(Column("00000003", "DELETEFLG"), "1");
    EXPECT_EQ(w->statusText(), QStringLiteral("削除終了"));

    // Cancel in the send question sends nothing and leaves the status bar alone.
    Select({"00000001"});
    // The question counts the selected rows and is asked before the sending begins. After a
    // refusal the status text must not speak of an end.
    prompt.answer = false;
    Click("btnSend0");
    EXPECT_EQ(prompt.questions.back(), QStringLiteral("1件のデータを出力します。"));
    EXPECT_NE(w->statusText(), QStringLiteral("送信終了"));
    w->close();
}

// The trigger lets the first record through and stops the second. That neither shows a change
// afterwards proves that the command stores all its rows or none.
TEST_F(ActionFixture, AnUpdateOrDeleteTheDatabaseRefusesChangesNoRecordAndIsNotReportedDone)
{
    Start();
    AddRecord("00000001", "11", "30");
    AddRecord("00000002", "12", "30");
    // The second record cannot be written.
    w->database().exec("CREATE TRIGGER refuse BEFORE UPDATE ON T_KENSAHEAD WHEN OLD.KEYNO = '00000002' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Select({"00000001", "00000002"});
    Child<QLineEdit>("txtKId")->setText("99");
    Child<QRadioButton>("sexFemale")->setChecked(true);
    Click("btnUpdate");
    ASSERT_FALSE(prompt.errors.empty());
    EXPECT_TRUE(prompt.errors.back().startsWith(QStringLiteral("データベースの更新に失敗しました。"))) << prompt.errors.back().toStdString();
    // The reason given by the database is part of the box, after the program's own sentence.
    EXPECT_NE(prompt.errors.back().indexOf("refused"), -1);
    for (const char* key : {"00000001", "00000002"}) {
        // The first record was written before the second one failed, so its old values here can
        // only come from a transaction that was rolled back.
        EXPECT_EQ(Column(key, "STATUS"), "30") << key;
        EXPECT_NE(Column(key, "KANJYAID"), "99") << key;
    }
    EXPECT_NE(w->statusText(), QStringLiteral("更新終了"));
    EXPECT_EQ(Child<QLineEdit>("txtKId")->text(), QStringLiteral("99"));  // kept for another try

    prompt.errors.clear();
    // The same trigger also stops the deletion, because deleting a record only updates its header.
    Select({"00000001", "00000002"});
    Click("btnDelete0");
    ASSERT_EQ(prompt.errors.size(), 1u);
    EXPECT_TRUE(prompt.errors.back().startsWith(QStringLiteral("データベースの更新に失敗しました。")));
    EXPECT_EQ(Column("00000001", "STATUS"), "30");
    // The field may be NULL in a record made by the test, so it is turned into an empty text
    // before it is compared.
    EXPECT_NE(Column("00000001", "IFNULL(DELETEFLG, '')"), "1");
    EXPECT_NE(w->statusText(), QStringLiteral("削除終了"));
    w->close();
}

// IDEntry 3 ties the start to an order chosen in the list. A record counts as an order when
// KOMOKU04 is filled, so record 1 is none, while 2 and 3 are; 3 belongs to another instrument.
TEST_F(ActionFixture, OrderSlotStartsOnlyForASelectedOrderOfItsInstrument)
{
    Start("", "[MC1]\nMcd=1900\nName=血球\nConnect=1\nIDEntry=3\n");
    AddRecord("00000001", "P1");
    AddRecord("00000002", "P2");
    AddRecord("00000003", "P3", "20", "1910");
    w->database().exec("UPDATE T_KENSAHEAD SET KOMOKU04 = 'R9' WHERE KEYNO IN ('00000002', '00000003')");
    auto* pages = w->findChild<qz::lists::ResultPages*>();
    struct Case { std::vector<std::string> keys; int tab; QString error; } refusals[] = {
        {{}, 0, QStringLiteral("オーダデータを選択して下さい。")},
        {{"00000002"}, 4, QStringLiteral("オーダデータを選択して下さい。")},  // the summary grid gives none
        {{"00000001"}, 0, QStringLiteral("オーダデータではないデータが選択されています。")},
        {{"00000003"}, 0, QStringLiteral("オーダと選択検査が違います。")},
    };
    for (const Case& c : refusals) {
        prompt.errors.clear();
        // Select() always goes to the today page, so the page of the case has to be set after it.
        // In the second case a row stays selected there while the summary page is the active one,
        // and the start must still be refused.
        Select(c.keys);
        pages->setActiveTab(c.tab);
        w->slotAction(1);
        EXPECT_EQ(prompt.errors, std::vector<QString>{c.error}) << c.tab;
        EXPECT_FALSE(w->slotConnected(1));
        EXPECT_EQ(w->slotCaption(1), QStringLiteral("血球\r\n        (未接続)"));
    }
    prompt.errors.clear();
    Select({"00000002"});
    w->slotAction(1);
    EXPECT_TRUE(prompt.errors.empty());
    ASSERT_TRUE(w->slotConnected(1));
    // For an order the caption has another form: the state stands beside the name and the second
    // line carries the key.
    EXPECT_EQ(w->slotCaption(1), QStringLiteral("血球(通信中)\r\n Key = 00000002"));
    ASSERT_TRUE(WaitFor([&] { return ReadText(argsLog).find("--") != std::string::npos; }));
    // The key of the order is handed over as the seventh argument, which is empty for a slot that
    // starts without an order.
    EXPECT_EQ(ReadText(argsLog), "1900\n\n1\n" + data.string() + "\n\n0\n00000002\n--\n");
    w->close();
}

// IDEntry 2 in the slot asks for an ID first. The setting of the same name under [User] decides
// what the box holds: "0" a patient ID, "1" a reception number, which also needs a name found for
// it.
TEST_F(ActionFixture, PatientSlotChecksTheIdBoxBeforeItStarts)
{
    struct Case { std::string userIdEntry; QString id, name; QString error; } cases[] = {
        {"0", "", "", QStringLiteral("患者IDを入力後クリックして下さい。")},
        {"1", "", "", QStringLiteral("受診Noを入力後クリックして下さい。")},
        {"1", "123", "", QStringLiteral("オーダにないデータで検査は出来ません(氏名なし)")},
        // An order of another instrument gave the name: the start goes on with no patient ID.
        {"1", "123", QStringLiteral("山田"), QString()},
        {"0", "P77", "", QString()},
    };
    for (const Case& c : cases) {
        qz::test::TempDataDir own;
        data = own.dataFolder();
        prompt.errors.clear();
        Start("IDEntry=" + c.userIdEntry + "\nIDCLR=1\n", "[MC1]\nMcd=1900\nName=血球\nConnect=1\nIDEntry=2\n");
        auto* id = w->findChild<QLineEdit*>("txtKId");
        id->setText(c.id);
        w->findChild<QLineEdit*>("txtName")->setText(c.name);
        w->slotAction(1);
        const std::string label = c.userIdEntry + "/" + c.id.toStdString();
        // A refused start must leave the box as it was, so the user can correct it. After a start
        // the setting IDCLR empties it for the next patient.
        if (!c.error.isEmpty()) {
            EXPECT_EQ(prompt.errors, std::vector<QString>{c.error}) << label;
            EXPECT_FALSE(w->slotConnected(1)) << label;
            EXPECT_EQ(id->text(), c.id) << label;  // a refused start keeps the panel
        } else {
            EXPECT_TRUE(prompt.errors.empty()) << label;
            EXPECT_TRUE(w->slotConnected(1)) << label;
            // With reception numbers no patient ID was found in this case, so the caption ends
            // after "ID=". With patient IDs it shows what was typed.
            const QString patient = c.userIdEntry == "1" ? QString() : c.id;
            EXPECT_EQ(w->slotCaption(1), QStringLiteral("血球\r\n(通信中) ID=") + patient) << label;
            EXPECT_TRUE(id->text().isEmpty()) << label;  // IDCLR empties the panel after a start
        }
        w->close();
        w.reset();
    }
}

// Enter must work in the ID box and do nothing harmful anywhere else. A button that reacted to it
// could change a selected record unasked.
TEST_F(ActionFixture, EnterInThePatientIdSearchesAndEnterInNoBoxPressesAButton)
{
    Start();
    qz::sql::Statement(w->database(), "INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, SEX) "
                                      "VALUES ('P1', '山田 太郎', 'ﾔﾏﾀﾞ ﾀﾛｳ', '1')").run();
    AddRecord("00000001", "11");
    w->refreshLists();
    w->show();
    w->activateWindow();
    // Key events go to the widget with the focus, and there is none before the window is active.
    // The test therefore waits for the activation and then sends the keys to whatever has the
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    Child<QLineEdit>("txtKId")->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("P1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Child<QLineEdit>("txtName")->text(), QStringLiteral("山田 太郎"));

    // Presses Enter in the boxes of the window in turn. The lower bound on `boxes` makes sure that
    // the sweep found something to try, for a sweep over nothing would report no faults either.
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(*w);
    EXPECT_GE(sweep.boxes, 3);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_TRUE(prompt.questions.empty()) << prompt.questions.size() << " questions";
    EXPECT_EQ(Column("00000001", "KANJYAID"), "11") << "Enter updates no record";
}

// Some instruments need their link folder prepared before the capture program starts: old result
// files must go for one, a work request must be written for another. Each part uses a slot with
// IDEntry 2, so the button and the ID start it.
TEST_F(ActionFixture, PatientSlotPreparesItsInstrumentsLinkFolderBeforeItStarts)
{
    // 1040, 1045 and 2650 with FileDelete "0": the XML files directly in the link folder go.
    for (const std::string fileDelete : {"0", "1"}) {
        qz::test::TempDataDir own;
        data = own.dataFolder();
        const fs::path in = own.root() / "in";
        fs::create_directories(in / "sub");
        // Two files that match, with the extension in small and in capital letters, one in a
        // subfolder and one of another type. Only the first two may go, and only with FileDelete
        // "0".
        for (const char* name : {"a.xml", "B.XML", "sub/c.xml", "d.txt"}) std::ofstream(in / name) << "x";
        Start("", "[MC1]\nMcd=1040\nName=眼底\nConnect=1\nIDEntry=2\nFileDelete=" + fileDelete + "\nInData=" +
                      in.string() + "\n");
        w->findChild<QLineEdit*>("txtKId")->setText(QStringLiteral("P1"));
        w->slotAction(1);
        EXPECT_TRUE(w->slotConnected(1)) << fileDelete;
        const bool gone = fileDelete == "0";
        EXPECT_EQ(fs::exists(in / "a.xml"), !gone) << fileDelete;
        EXPECT_EQ(fs::exists(in / "B.XML"), !gone) << fileDelete;
        EXPECT_TRUE(fs::exists(in / "sub/c.xml")) << fileDelete;
        EXPECT_TRUE(fs::exists(in / "d.txt")) << fileDelete;
        w->close();
        w.reset();
    }
    // 1410: the work request goes to Path2 before the start; without a folder the start is refused.
    for (const bool withFolder : {true, false}) {
        qz::test::TempDataDir own;
        data = own.dataFolder();
        prompt.errors.clear();
        const fs::path out = own.root() / "request";
        Start("", std::string("[MC1]\nMcd=1410\nName=動物\nConnect=1\nIDEntry=2\nPath2=") +
                      (withFolder ? out.string() : std::string()) + "\n");
        w->findChild<QLineEdit*>("txtKId")->setText(QStringLiteral("P1"));
        // Without a folder the request cannot be written, and the start is refused with a message
        // instead of starting an instrument that has no request.
        w->slotAction(1);
        EXPECT_EQ(w->slotConnected(1), withFolder);
        if (withFolder) {
            EXPECT_TRUE(prompt.errors.empty());
            size_t files = 0;
            std::error_code ec;
            // The folder was not made by the test. The error code form of the listing gives no
            // files instead of an exception if it is missing, and the count then fails the check.
            for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec))
                files += it->path().extension() == ".xml";
            EXPECT_EQ(files, 1u);
        } else {
            EXPECT_EQ(prompt.errors, std::vector<QString>{QStringLiteral("XMLファイルを出力するフォルダが指定されていません。")});
        }
        w->close();
        w.reset();
    }
    // With reception numbers the request is made for the text of the ID box, not the order's patient.
    {
        qz::test::TempDataDir own;
        data = own.dataFolder();
        prompt.errors.clear();
        const fs::path out = own.root() / "request";
        Start("IDEntry=1\n", "[MC1]\nMcd=1410\nName=動物\nConnect=1\nIDEntry=2\nPath2=" + out.string() + "\n");
        // The blanks around the number are there on purpose: the file name is expected to begin
        // with "R7_", so they have to be removed first.
        w->findChild<QLineEdit*>("txtKId")->setText(QStringLiteral(" R7 "));
        w->findChild<QLineEdit*>("txtName")->setText(QStringLiteral("ポチ"));
        w->slotAction(1);
        EXPECT_TRUE(prompt.errors.empty());
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        ASSERT_EQ(names.size(), 1u);
        // rfind with position 0 looks at the beginning only, so this is a test for the prefix and
        // not for the text anywhere in the name.
        EXPECT_EQ(names[0].rfind("R7_", 0), 0u) << names[0];
        w->close();
        w.reset();
    }
}

// The tick carries counters: each tenth tick re-displays the lists and each fortieth asks the
// linked product, while both patient sources are read every time. Eighty ticks pass each of the
// two marks more than once.
TEST_F(ActionFixture, TickCountsItsLinkedProductAndRedisplayTurnsAndReadsBothPatientSources)
{
    int polls = 0;
    std::vector<std::string> patientReads;
    services.linkedProductFind = [] { return true; };
    services.linkedProductPoll = [&] { ++polls; };
    // The last argument tells whether a file name was set. The first source has an empty one and
    // gives "folder", the second names x.csv and gives "file"; the middle number is the source.
    services.patientRead = [&](const std::string& kind, const std::string& source, bool fileGiven) {
        patientReads.push_back(kind + "/" + source + "/" + (fileGiven ? "file" : "folder"));
    };
    Start("ReView=1\nPatient=15\nFilePatient=\nPatient2=4\nFilePatient2=x.csv\n",
          "[MC1]\nMcd=1900\nName=血球\nConnect=1\n[QZ_Base]\nOutput=1\n");
    EXPECT_TRUE(MenuItem(*w, QStringLiteral("患者情報読込(QZ_Base)(&Y)"))->isEnabled());
    // Counts how often a text stands in the log. The search goes on one position after each hit.
    auto count = [&](const std::string& text) {
        const std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    for (int tick = 1; tick <= 80; ++tick) {
        patientReads.clear();
        w->tick();
        EXPECT_EQ(patientReads, (std::vector<std::string>{"15/1/folder", "4/2/file"})) << tick;
        // Whole-number division gives the expected count at each tick: 0 up to tick 39, 1 from
        // tick 40 on and 2 at tick 80. A poll that came early would be noticed at once.
        EXPECT_EQ(polls, tick / 40) << tick;
        // Nothing new arrives: the status is empty except at each tenth tick's re-display.
        EXPECT_EQ(w->statusText(), tick % 10 == 0 ? QStringLiteral("データ再表示。") : QString()) << tick;
        EXPECT_EQ(count("データ再表示 -- :"), static_cast<size_t>(tick / 10)) << tick;
    }
    EXPECT_EQ(count("データ更新 -- :"), 0u);
    w->close();
}

// Two of the readers throw at each tick. The calls noted show that the patient files are still
// read after the orders failed, and the second source after the first one failed; the second round
// shows that the timer's work goes on.
TEST_F(ActionFixture, AStepOfTheTickThatFailsIsSkippedAndTheTicksGoOn)
{
    const fs::path orders = dir.root() / "orders";
    fs::create_directories(orders);
    std::ofstream(orders / "a.txt") << "1";
    std::vector<std::string> calls;
    services.orderRead = [&](const std::string&, int, const std::string&, const std::string&) -> MainServices::OrderReadResult {
        calls.push_back("order");
        // An exception that got out of the tick would skip the remaining steps. Its text has to
        // turn up in the log, the one place where the user can learn of it.
        throw std::runtime_error("order database locked");
    };
    services.patientRead = [&](const std::string&, const std::string& source, bool) {
        calls.push_back("patient" + source);
        if (source == "1") throw std::runtime_error("patient file unreadable");
    };
    Start("Patient=2\nPatient2=3\n",
          "[MC1]\nMcd=1900\nName=血球\nConnect=1\nOrderPT=1\nOrderPath=" + orders.string() + "\n");
    for (int tick = 1; tick <= 2; ++tick) {
        calls.clear();
        w->tick();
        EXPECT_EQ(calls, (std::vector<std::string>{"order", "patient1", "patient2"})) << tick;
        EXPECT_TRUE(w->timerActive()) << tick;
    }
    EXPECT_NE(Log().find("order database locked"), std::string::npos);
    w->close();
}

// The order reader says through `listed` whether it found files. That answer decides the pointer
// for the rest of the tick, so it is observed in the patient read, which comes later in the same
// tick.
TEST_F(ActionFixture, AReaderThatFindsOrderFilesShowsTheHourglassUntilTheTickEnds)
{
    const fs::path orders = dir.root() / "orders";
    fs::create_directories(orders);
    std::ofstream(orders / "a.txt") << "1";
    bool found = true;
    std::vector<bool> hourglass;  // during the patient read, which comes after the orders and the import
    services.orderRead = [&](const std::string&, int, const std::string&, const std::string&) {
        MainServices::OrderReadResult r;
        r.listed = found;
        return r;
    };
    services.patientRead = [&](const std::string&, const std::string&, bool) {
        const QCursor* c = QGuiApplication::overrideCursor();
        hourglass.push_back(c && c->shape() == Qt::WaitCursor);
    };
    Start("Patient=2\n", "[MC1]\nMcd=1900\nName=血球\nConnect=1\nOrderPT=1\nOrderPath=" + orders.string() + "\n");
    w->tick();
    // Looked at between the ticks as well: the pointer must be given back when the tick ends, not
    // at the beginning of the next one.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    found = false;
    w->tick();
    EXPECT_EQ(hourglass, (std::vector<bool>{true, false}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    w->close();
}

// Checks by type and name that each of the five pages has its own set of buttons. The number of
// the page is the end of the name; the second send button is missing on page 4, the summary.
TEST_F(ActionFixture, RecordButtonsAreSilverButtonsShownOnTheirPageAndActOnAMouseClick)
{
    Start();
    for (int page = 0; page < 5; ++page) {
        for (const char* name : {"btnQZB", "btnSend", "btnDelete", "btnPrint"})
            EXPECT_NE(Child<qz::QmButtonXPSilver>((name + std::to_string(page)).c_str()), nullptr) << name << page;
        if (page < 4) EXPECT_NE(Child<qz::QmButtonXPSilver>(("btnSend2_" + std::to_string(page)).c_str()), nullptr);
    }
    auto* patientPanel = w->findChild<qz::controls::XPContainer*>();
    ASSERT_NE(patientPanel, nullptr);
    EXPECT_EQ(patientPanel->Caption(), QStringLiteral("患者情報入力"));
    EXPECT_EQ(patientPanel->Theme(), 10);

    // Offscreen, the today page shows the silver face the button painted.
    AddRecord("00000001", "11", "30");
    Select({});
    w->resize(1000, 760);
    w->show();
    auto* send = Child<qz::QmButtonXPSilver>("btnSend0");
    // Only a button on the page in view is painted, so without this check the colour compared
    // below could belong to something else.
    ASSERT_TRUE(send->isVisible());
    const QImage shot = w->grab().toImage();
    // The same point is read twice, once from the picture of the whole window and once from the
    // button's own face. Equal colours show that the face really reached the window.
    const QPoint probe(send->width() / 2, send->height() - 4);
    EXPECT_EQ(shot.pixelColor(send->mapTo(w.get(), probe)), send->Face().pixelColor(probe));

    // A real mouse click, not a call of the handler, so it proves that the painted button also
    // takes the input.
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_EQ(prompt.errors.size(), 1u);
    EXPECT_EQ(prompt.errors.back(), QStringLiteral("選択またはチェックされていません。"));
}

// The first half compares the whole order of the menu; separators are written as "-". The second
// half uses the item on two records, of which only the one with the code 9998 comes from manual
// entry.
TEST_F(ActionFixture, PopupItemsInTheirOrderAndTheManualEntryItemReopensAManualResult)
{
    std::vector<std::pair<int, std::string>> opened;
    services.manualEntry = [&](int slot, const std::string& key) {
        opened.push_back({slot, key});
        return false;
    };
    fs::create_directories(data);
    // Manual entry needs its table of items, so the file must be there before the window starts
    // and reads it.
    ASSERT_TRUE(qz::WriteTableFile(data / "QZ_ENTRY.DAT", {"001,身長,1,"}));
    Start("Entry=1\n", "[MC1]\nMcd=9998\nName=手入力\nConnect=1\n");
    std::vector<std::string> items;
    for (QAction* a : w->findChild<QMenu*>("popup")->actions())
        if (a->text() != QStringLiteral("検査者")) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"詳細表示", "時系列表示", "同一日の検査表示", "-", "送信", "更新", "-",
                                               "バーコード", "-", "手入力画面", "-", "当日検査回数", "-",
                                               "血糖(食前/食後)振分"}));

    AddRecord("00000001", "11", "20", "9998");
    AddRecord("00000002", "12", "20", "1900");
    auto* pages = w->findChild<qz::lists::ResultPages*>();
    // Selects a row and also makes it the current one, for these are two separate things in a Qt
    // view. Then it triggers the item as the menu would.
    auto pick = [&](const std::string& key) {
        Select({key});
        qz::lists::ResultListView* list = pages->list(qz::lists::ResultPages::Today);
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->keyAt(row) == key) list->view()->setCurrentIndex(list->view()->model()->index(row, 0));
        for (QAction* a : w->findChild<QMenu*>("popup")->actions())
            if (a->text() == QStringLiteral("手入力画面")) a->trigger();
    };
    pick("00000002");   // not a manual-entry result: nothing opens, nothing is said
    EXPECT_TRUE(opened.empty());
    pick("00000001");
    EXPECT_EQ(opened, (std::vector<std::pair<int, std::string>>{{1, "00000001"}}));
    EXPECT_TRUE(prompt.infos.empty());
    w->close();
}

// A manual entry slot has no program to keep running, so it is idle again after each press. The
// answer of the service has three values: no value for no window opened, otherwise whether
// something was stored.
TEST_F(ActionFixture, ManualEntrySlotEndsIdleAndEmptiesThePanelOnlyWhenAWindowOpened)
{
    std::optional<bool> answer;
    std::vector<int> openedFor;
    services.manualEntry = [&](int slot, const std::string&) {
        openedFor.push_back(slot);
        return answer;
    };
    std::vector<bool> rack;
    services.rackWindow = [&](bool show) { rack.push_back(show); };
    Start("IDCLR=1\nEntry2=1\n", "[MC1]\nMcd=9998\nName=手入力\nConnect=1\nIDEntry=4\n");
    auto* id = w->findChild<QLineEdit*>("txtKId");
    ASSERT_NE(id, nullptr);
    // A window opened (nothing stored yet), then both windows already open: no window.
    struct Case { std::optional<bool> answer; bool panelEmptied; } cases[] = {{false, true}, {std::nullopt, false}};
    for (const Case& c : cases) {
        answer = c.answer;
        // Filled again for each case, so that an empty box afterwards can only come from this
        // press.
        id->setText(QStringLiteral("12345"));
        w->slotAction(1);
        EXPECT_EQ(w->slotCaption(1), QStringLiteral("手入力\r\n        (未接続)"));
        EXPECT_FALSE(w->slotConnected(1));
        EXPECT_EQ(id->text().isEmpty(), c.panelEmptied);
    }
    EXPECT_EQ(openedFor, (std::vector<int>{1, 1}));
    // Two presses but one entry: in the second case no window opened, and then the rack window is
    // left alone as well.
    EXPECT_EQ(rack, std::vector<bool>{true});  // rack mode: the rack window after an entry window opened
    w->close();
}

// Two rows are marked, but the commands of the pop-up menu are meant for the single row the menu
// was opened on. The other marked row must keep its values all the way through.
TEST_F(ActionFixture, ExaminerAndCountCommandsChangeOnlyTheRowUnderThePointer)
{
    Start("KensaSYA_R=1\nKensaKaisu=1\n");
    // Eleven examiners, one without a name: it takes no place, and nine are offered.
    for (int k = 1; k <= 11; ++k)
        qz::sql::Statement(w->database(), "INSERT INTO T_MEISYO (KUBUN, \"KEY\", MEISYO) VALUES ('2', ?, ?)")
            .bindAll(QString("%1").arg(k, 2, 10, QChar('0')).toStdString(), k == 3 ? std::string() : "検" + std::to_string(k))
            .run();
    // The names were written by SQL after the start. The re-display reads them again and builds
    // the menu entries anew.
    w->redisplay();
    QMenu* popup = w->findChild<QMenu*>("popup");
    std::vector<QAction*> examiners;
    QMenu* counts = nullptr;
    for (QAction* a : popup->actions()) {
        if (a->isVisible() && a->text().startsWith(QStringLiteral("検査者"))) examiners.push_back(a);
        if (a->menu() && a->text() == QStringLiteral("当日検査回数") && a->isVisible()) counts = a->menu();
    }
    // Eleven names less the empty third leave ten, and the menu takes the first nine of them: 1, 2
    // and 4 to 10. So the entry at index 2 is the fourth examiner and the one at index 8 the
    // tenth.
    ASSERT_EQ(examiners.size(), 9u);
    EXPECT_EQ(examiners[2]->text(), QStringLiteral("検査者更新：検4"));
    EXPECT_EQ(examiners[8]->text(), QStringLiteral("検査者更新：検10"));
    ASSERT_TRUE(counts);
    ASSERT_EQ(counts->actions().size(), 9);
    EXPECT_EQ(counts->actions()[2]->text(), QStringLiteral("当日検査  3回目"));

    AddRecord("00000001", "11");
    AddRecord("00000002", "12");
    // Gives both records a known number first, so that a change to the wrong row would be seen.
    w->database().exec("UPDATE T_KENSAHEAD SET KOMOKU08 = '5'");
    Select({"00000001", "00000002"});
    auto* pages = w->findChild<qz::lists::ResultPages*>();
    qz::lists::ResultListView* list = pages->list(qz::lists::ResultPages::Today);
    int row = -1;
    // The list decides the order of the rows, so the row is looked up by key. It is -1 if the
    // record is not there, which the next check refuses.
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->keyAt(r) == "00000002") row = r;
    ASSERT_GE(row, 0);

    // Over empty space: no row, nothing changes.
    list->pointAtRow(-1);
    examiners[2]->trigger();
    EXPECT_EQ(prompt.errors, std::vector<QString>{QStringLiteral("データが選択されていません。")});
    EXPECT_EQ(Column("00000002", "IFNULL(KOMOKU06, '')"), "");

    prompt.errors.clear();
    list->pointAtRow(row);
    examiners[2]->trigger();
    EXPECT_EQ(w->statusText(), QStringLiteral("検査者を更新しました。"));
    // Index 2 is the third entry and stores "3". The examiner's command before it stored "04", the
    // key of the name and not its place in the menu.
    counts->actions()[2]->trigger();
    EXPECT_EQ(w->statusText(), QStringLiteral("当日検査回数を更新しました。"));
    EXPECT_EQ(Column("00000002", "KOMOKU06"), "04");
    EXPECT_EQ(Column("00000002", "KOMOKU08"), "3");
    EXPECT_EQ(Column("00000001", "IFNULL(KOMOKU06, '')"), "");  // the other marked row stays as it was
    EXPECT_EQ(Column("00000001", "KOMOKU08"), "5");
    // The first entry does not store a "1" but empties the field, so a first examination of the
    // day is kept without a number.
    counts->actions()[0]->trigger();
    EXPECT_EQ(Column("00000002", "KOMOKU08"), "");
    EXPECT_TRUE(prompt.errors.empty());

    // A change the database refuses is said, not reported as made.
    w->database().exec("CREATE TRIGGER refuse BEFORE UPDATE ON T_KENSAHEAD BEGIN SELECT RAISE(ABORT, 'refused'); END");
    w->tick();  // empties the status
    // One command of each kind is tried against the trigger. Each must give exactly one box and
    // leave the status empty, so that nobody takes the refused change for done.
    for (QAction* command : {examiners[0], counts->actions()[4]}) {
        prompt.errors.clear();
        command->trigger();
        ASSERT_EQ(prompt.errors.size(), 1u);
        EXPECT_TRUE(prompt.errors[0].startsWith(QStringLiteral("データベースの更新に失敗しました。")));
        EXPECT_TRUE(w->statusText().isEmpty()) << w->statusText().toStdString();
    }
    EXPECT_EQ(Column("00000002", "KOMOKU06"), "04");
    EXPECT_EQ(Column("00000002", "KOMOKU08"), "");
    w->database().exec("DROP TRIGGER refuse");
    prompt.errors.clear();

    // The summary page has no target row: nothing happens, nothing is said.
    pages->setActiveTab(4);
    examiners[0]->trigger();
    EXPECT_TRUE(prompt.errors.empty());
    EXPECT_EQ(Column("00000002", "KOMOKU06"), "04");
    w->close();
}

// Converts the item codes of a result to the code of the chosen name and back. One item is made to
// fail, to show that the items are handled one by one and that a failure does not stop those after
// it.
TEST_F(ActionFixture, GlucoseConversionGoesOnPastAFailingItemAndSaysItIsDone)
{
    fs::create_directories(data);
    ASSERT_TRUE(qz::WriteTableFile(data / "QZ_GLU.DAT", {"'code,name", "0120,GLU", "0121,GLU2"}));
    Start("KensaGlu=1\n");
    // A name of kind 3 adds an entry to the glucose submenu: its text is 食前, and its key 9001
    // becomes the new code of the items.
    qz::sql::Statement(w->database(), "INSERT INTO T_MEISYO (KUBUN, \"KEY\", MEISYO) VALUES ('3', '9001', '食前')").run();
    w->redisplay();
    AddRecord("00000001", "11");
    for (auto [renban, code] : {std::pair{"1", "0120"}, {"2", "0121"}})
        qz::sql::Statement(w->database(), "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME) VALUES "
                                          "('00000001', ?, ?, 'x')")
            .bindAll(renban, code)
            .run();
    // The first item cannot be changed (a failing statement); the second is converted all the same.
    qz::sql::Statement(w->database(), "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON T_KENSABODY "
                                      "WHEN OLD.KENSACD = '0120' BEGIN SELECT RAISE(ABORT, 'refused'); END")
        .run();
    Select({"00000001"});
    auto* pages = w->findChild<qz::lists::ResultPages*>();
    // Marks the row as the current one as well, since the selection alone does not name a target
    // row for the pop-up menu.
    pages->list(qz::lists::ResultPages::Today)->setCurrentRow(0);
    QAction* item = nullptr;
    for (QAction* a : w->findChild<QMenu*>("popup")->actions())
        if (a->menu() && a->text() == QStringLiteral("血糖(食前/食後)振分"))
            for (QAction* sub : a->menu()->actions())
                if (sub->text() == QStringLiteral("食前")) item = sub;
    ASSERT_TRUE(item);
    item->trigger();
    EXPECT_TRUE(prompt.errors.empty());
    EXPECT_EQ(w->statusText(), QStringLiteral("血糖変換を行いました。"));
    qz::sql::Statement st(w->database(), "SELECT KENSACD FROM T_KENSABODY WHERE KEYNO = '00000001' ORDER BY RENBAN");
    std::vector<std::string> codes;
    while (st.step()) codes.push_back(st.text(0));
    // The first code is still 0120, because the trigger refused its change, and the second is now
    // 9001. No box was shown for the first, and the status text is the usual one.
    EXPECT_EQ(codes, (std::vector<std::string>{"0120", "9001"}));

    // The undo brings back the codes from before the conversion; on a result never converted it
    // changes nothing and says the same.
    w->database().exec("DROP TRIGGER refuse");
    QAction* undo = nullptr;
    // The parent of the action is the submenu itself, so its neighbours are searched there for the
    // entry that restores the codes.
    for (QAction* sub : item->parentWidget()->actions())
        if (sub->text() == QStringLiteral("初期状態に戻す")) undo = sub;
    ASSERT_TRUE(undo);
    // The first round really restores the codes; the second finds them restored already. Both must
    // end with the same codes and the same text.
    for (int run = 0; run < 2; ++run) {
        w->tick();  // empties the status (nothing new arrives)
        ASSERT_TRUE(w->statusText().isEmpty());
        undo->trigger();
        EXPECT_EQ(w->statusText(), QStringLiteral("初期状態に戻しました。"));
        qz::sql::Statement again(w->database(), "SELECT KENSACD FROM T_KENSABODY WHERE KEYNO = '00000001' ORDER BY RENBAN");
        codes.clear();
        while (again.step()) codes.push_back(again.text(0));
        EXPECT_EQ(codes, (std::vector<std::string>{"0120", "0121"})) << run;
    }
    EXPECT_TRUE(prompt.errors.empty());

    // A result with no glucose item: nothing to convert.
    AddRecord("00000002", "12");
    Select({"00000002"});
    auto* today = pages->list(qz::lists::ResultPages::Today);
    for (int r = 0; r < today->rowCount(); ++r)
        if (today->keyAt(r) == "00000002") today->pointAtRow(r);
    // The same entry is used again on a record without items. It must report that there is nothing
    // to convert instead of saying it is done.
    item->trigger();
    EXPECT_EQ(prompt.errors, std::vector<QString>{QStringLiteral("対象データが存在していません。")});
    w->close();
}

// In each case one of three conditions is missing: the setting, the table of items, or the window
// itself. The message must name the missing one, and since the other two hold each time, it cannot
// be confused with them.
TEST_F(ActionFixture, ManualEntryCommandSaysWhyItCannotOpen)
{
    struct Case {
        const char* user;
        bool withItems, withWindow;
        const char* message;
    } cases[] = {
        {"Entry=0\n", true, true, "手入力を行う場合のみ使用可能です。"},
        {"Entry=1\n", false, true, "手入力の項目が未設定です。"},
        {"Entry=1\n", true, false, "手入力画面はこのシステムに組み込まれていません。"},
    };
    for (const Case& c : cases) {
        qz::test::TempDataDir own;
        data = own.dataFolder();
        fs::create_directories(data);
        if (c.withItems) ASSERT_TRUE(qz::WriteTableFile(data / "QZ_ENTRY.DAT", {"001,身長,1,"}));
        // The member is shared by all rounds of the loop, so it is emptied first. An empty
        // function is how a program without this window looks to the main window.
        services.manualEntry = nullptr;
        if (c.withWindow) services.manualEntry = [](int, const std::string&) { return false; };
        prompt.infos.clear();
        Start(c.user);
        for (QAction* a : w->menuBar()->actions()[0]->menu()->actions())
            if (a->text() == QStringLiteral("手入力(&N)")) a->trigger();
        ASSERT_EQ(prompt.infos.size(), 1u) << c.message;
        EXPECT_EQ(prompt.infos[0], QString::fromUtf8(c.message));
        w->close();
        w.reset();
    }
}

// Each menu entry only has to call its service, so the services note a name and the order of the
// notes is compared. The editor of names is different: its answer decides whether the lists are
// shown again.
TEST_F(ActionFixture, MasterMenusOpenTheirWindowsAndAChangedNameRedisplays)
{
    std::vector<std::string> opened;
    bool nameChanged = false;
    services.kijyunForm = [&] { opened.push_back("kijyun"); };
    services.henkanForm = [&] { opened.push_back("henkan"); };
    services.meisyoForm = [&] {
        opened.push_back("meisyo");
        return nameChanged;
    };
    services.instrumentList = [&] { opened.push_back("kiki"); };
    services.patientList = [&] { opened.push_back("kanja"); };
    services.orderList = [&] { opened.push_back("order"); };
    Start("KensaSYA_R=1\n");
    // Looks for the menu and then for the item by their full captions. A caption that matches
    // nothing triggers nothing, which shows up as a missing name in `opened`.
    auto trigger = [&](const char* menu, const char* item) {
        for (QAction* m : w->menuBar()->actions())
            if (m->text() == QString::fromUtf8(menu))
                for (QAction* a : m->menu()->actions())
                    if (a->text() == QString::fromUtf8(item)) a->trigger();
    };
    trigger("設定(&I)", "基準値設定(&U)");
    trigger("設定(&I)", "検査値変換(&C)");
    trigger("表示(&H)", "対応機器一覧(&T)");
    trigger("表示(&H)", "患者一覧(&K)");
    trigger("表示(&H)", "オーダ一覧(&O)");
    EXPECT_EQ(opened, (std::vector<std::string>{"kijyun", "henkan", "kiki", "kanja", "order"}));

    // A name changed in the name editor reaches the pop-up menu's examiners through the re-display.
    trigger("設定(&I)", "名称設定(&M)");
    // The name is stored after the first visit to the editor, which answered "no change". Reading
    // the menu now shows it still without examiners, so the new entry later is due to the second
    // visit.
    qz::sql::Statement(w->database(), "INSERT INTO T_MEISYO (KUBUN, \"KEY\", MEISYO) VALUES ('2', '1', '佐藤')").run();
    auto examiners = [&] {
        std::vector<std::string> names;
        for (QAction* a : w->findChild<QMenu*>("popup")->actions())
            if (a->isVisible() && a->text().startsWith(QStringLiteral("検査者"))) names.push_back(a->text().toStdString());
        return names;
    };
    const std::vector<std::string> before = examiners();
    nameChanged = true;
    trigger("設定(&I)", "名称設定(&M)");
    EXPECT_TRUE(before.empty());
    EXPECT_EQ(examiners(), (std::vector<std::string>{"検査者更新：佐藤"}));
    // Five windows from the first part and two visits to the editor of names.
    EXPECT_EQ(opened.size(), 7u);
    w->close();
}

// The box is modal, so triggering the item does not return until the box is closed. The timer is
// set before that; it fires inside the box's own event loop, notes the class of the active dialog
// and closes it.
TEST_F(ActionFixture, HelpMenuOpensTheAboutBox)
{
    Start();
    QString shown;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = QString::fromUtf8(modal->metaObject()->className());
            modal->close();
        }
    });
    for (QAction* a : w->menuBar()->actions().back()->menu()->actions())
        if (a->text() == QStringLiteral("バージョン情報(&A)")) a->trigger();
    EXPECT_EQ(shown, QStringLiteral("qz::FormDlgAbout"));
    w->close();
}

// The form works on the settings object it is handed and answers whether it was saved. Only then
// does the window take over the name, the status bar and its own place.
TEST_F(ActionFixture, GeneralSettingsSavedApplyToTheWindowAndConversionStaysDisabled)
{
    bool save = false;
    services.generalSettingsForm = [&](qz::Settings& s) {
        // Answers false without touching the settings, as a form that is closed without saving
        // does. The same callback serves the second visit, once the flag is set.
        if (!save) return false;
        s.Set("User", "HospName", "新病院");
        s.Set("User", "DispStatus", "1");
        s.Set("User", "DispPos", "1");
        s.Set("User", "DispX", "40");
        s.Set("User", "DispY", "30");
        return true;
    };
    Start("HospName=旧病院\n");
    auto item = [&](const char* menu, const char* caption) -> QAction* {
        for (QAction* m : w->menuBar()->actions())
            if (m->text() == QString::fromUtf8(menu))
                for (QAction* a : m->menu()->actions())
                    if (a->text() == QString::fromUtf8(caption)) return a;
        return nullptr;
    };
    QAction* general = item("設定(&I)", "全般的な設定(&Z)");
    ASSERT_TRUE(general);
    // Looks through all the labels of the status bar, so the test does not depend on which panel
    // holds the name.
    auto statusShows = [&](const char* text) {
        for (QLabel* l : w->statusBar()->findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(text)) return true;
        return false;
    };
    general->trigger();   // closed without saving: nothing changes
    EXPECT_TRUE(statusShows("旧病院"));
    EXPECT_FALSE(w->statusBar()->isHidden());
    save = true;
    general->trigger();
    EXPECT_TRUE(statusShows("新病院"));
    // DispStatus "1" hides the bar. The position is used as stored, in pixels, because DispPos "1"
    // asks for it.
    EXPECT_TRUE(w->statusBar()->isHidden());
    EXPECT_EQ(w->pos(), QPoint(40, 30));

    QAction* convert = item("ファイル(&F)", "コンバート(&H)");
    ASSERT_TRUE(convert);
    EXPECT_FALSE(convert->isEnabled());
    w->close();
}

TEST_F(ActionFixture, SendClicksNeverShareAFileNameAndASentRecordIsAskedAboutFirst)
{
    const fs::path out = StartWithFujitsu();
    // The eighth character of the key is its last digit, and it decides the patient: "11" for
    // record 1 and "12" for record 2.
    for (const char* key : {"00000001", "00000002"}) AddWbcRecord(key, key[7] == '1' ? "11" : "12");
    // One click each: the file-name counter goes on from the first click's files.
    for (const char* key : {"00000001", "00000002"}) {
        Select({key});
        Click("btnSend0");
        EXPECT_EQ(Column(key, "STATUS"), "30") << key;
    }
    std::vector<std::string> names;
    // The name begins with the fixed letter from the settings and six digits, so seven characters
    // are enough; the rest is left out of the comparison.
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string().substr(0, 7));
    std::sort(names.begin(), names.end());
    // Both files are still there, and the second click went on from the number of the first one
    // instead of beginning again at f000002, which would have replaced that file.
    EXPECT_EQ(names, (std::vector<std::string>{"f000002", "f000004"}));

    // Record 1 has status 30 from its first sending. With ReSend switched on, the program must ask
    // about it, and the question names the patient.
    Select({"00000001"});
    Click("btnSend0");
    EXPECT_EQ(prompt.questions.back(), QStringLiteral("送信済ですが再度送信しますか。患者ID= 11"));
    w->close();
}

// A table editor's save reaches the next send without a restart; a send under way when the save
// lands (here: during its re-send question) keeps the reference master it began with.
TEST_F(ActionFixture, SavedReferenceMasterReachesTheNextSendNotTheRunningOne)
{
    const fs::path out = StartWithFujitsu();
    AddWbcRecord("00000001", "11");
    // Empties the output folder before each sending, so the text returned comes from this sending
    // alone. All the files are joined, as their names change each time.
    auto sendAndRead = [&] {
        for (const auto& e : fs::directory_iterator(out)) fs::remove(e.path());
        Select({"00000001"});
        Click("btnSend0");
        std::string text;
        for (const auto& e : fs::directory_iterator(out)) text += ReadText(e.path());
        return text;
    };
    auto saveMaster = [&] {
        // The new master has an entry for the same item name with the code W01. A send that uses
        // it writes W01 where WBC stood before, so the output tells which master was used.
        ASSERT_TRUE(qz::WriteTableFile(data / "QZ_KIJYUN.DAT", {"'header", "W01,白血球,6,9,6,9,,,0,,,,,,,,"}));
        // The change goes through the shared access object, as a table editor's save does, and not
        // by replacing the tables directly.
        w->tablesAccess().update([](qz::SettingsTables& t) { t.KijyunRead(); });
    };
    EXPECT_NE(sendAndRead().find("WBC"), std::string::npos);

    // The send asks more than one question. The callback waits for the one about a record already
    // sent, because at that point the run has begun and holds its master.
    prompt.whileAsking = [&] {
        if (prompt.questions.back().startsWith(QStringLiteral("送信済"))) saveMaster();
    };
    std::string running = sendAndRead();
    prompt.whileAsking = nullptr;
    EXPECT_EQ(prompt.questions.back(), QStringLiteral("送信済ですが再度送信しますか。患者ID= 11"));
    EXPECT_NE(running.find("WBC"), std::string::npos) << running;
    EXPECT_EQ(running.find("W01"), std::string::npos) << running;
    // The tables of the window already hold the new entry while the output of the running send
    // still has the old code. So the send worked on a state of its own and the save was not merely
    // late.
    EXPECT_EQ(w->tables().KijyunData.Cell(1, 0), "W01");

    std::string next = sendAndRead();
    EXPECT_EQ(next.find("WBC"), std::string::npos) << next;
    EXPECT_NE(next.find("W01"), std::string::npos) << next;
    w->close();
}

// Shows which outcome leads to which status: no target switched on leaves the record at 20, a
// refusal stores 35 together with a message.
TEST_F(ActionFixture, SendButtonsStoreTheOutcomeInTheStatus)
{
    Start();
    AddRecord("00000001", "11");
    AddRecord("00000002", "0");
    AddRecord("00000003", "13");
    // The dispatcher with no target on: nothing was sent, the status stays; a patient ID 0 is
    // refused (code 4).
    Select({"00000001", "00000002"});
    Click("btnSend0");
    EXPECT_EQ(Column("00000001", "STATUS"), "20");
    EXPECT_EQ(Column("00000002", "STATUS"), "35");
    EXPECT_EQ(w->statusText(), QStringLiteral("送信終了"));
    // The individual send runs the DYNA text writer alone: no output folder set, a refusal.
    Select({"00000003"});
    // This button does not go through the dispatcher, so its writer runs even with no target on.
    // It then fails for want of a folder, and the reason is kept in the record itself.
    Click("btnSend2_0");
    EXPECT_EQ(Column("00000003", "STATUS"), "35");
    EXPECT_FALSE(Column("00000003", "SENDMSG").empty());
    w->close();
}

// Road test of the health-check exports: a real results database, the send button's run over two
// specific-health-check records and one health-check CSV record, the files read back as the
// receivers read them.
TEST_F(ActionFixture, HealthCheckExportsOfOneSendRun)
{
    const fs::path csvOut = dir.root() / "kenshin2", cdaOut = dir.root() / "kenshin3";
    fs::create_directories(csvOut);
    fs::create_directories(cdaOut);
    // The check of the results needs schema files, so they are put into the data folder before the
    // window starts.
    qz::send::test::WriteSchemaStandIns(data);
    Start("[Kenshin2]\nOutput=1\nPath=" + csvOut.string() + "\nKikanCD=1310000001\nSeikyuName=支払基金\n"
          "[Kenshin3]\nOutput=1\nPath=" + cdaOut.string() + "\nKikanCD=1310000001\nHokenNo=06139999\n"
          "SeikyuKikanName=健診クリニック\n");
    const std::string today = QDate::currentDate().toString("yyyyMMdd").toStdString();
    for (const char* id : {"11", "12", "13"}) {
        // The name contains a double quote and half-width letters on purpose. Both have to survive
        // the way into the exported files, where a bare quote mark would break a CSV field or an
        // XML attribute.
        qz::sql::Statement(w->database(), "INSERT INTO T_KANJYA (KANJYAID, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU04, KOMOKU05, "
                                          "KOMOKU14) VALUES ('" + std::string(id) + "', 'ｹﾝｼﾝ\"ﾀﾛｳ', '1', '19700101', "
                                          "'123', '06139999', '1')").run();
    }
    AddRecord("00000001", "11", "20", "9060");
    AddRecord("00000002", "12", "20", "9060");
    AddRecord("00000003", "13", "20", "9050");
    const std::vector<std::pair<std::string, std::string>> items = {
        {"00000001", "9060010"}, {"00000001", "9060540"}, {"00000002", "9060190"}, {"00000003", "9Z5300000990920"}};
    // Counts on over all the records, which gives "0001" to "0004". Putting "000" in front works
    // for up to nine items only.
    int renban = 1;
    for (const auto& [key, code] : items) {
        qz::sql::Statement st(w->database(), "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) "
                                             "VALUES (?, ?, ?, 'x', '123')");
        st.bindAll(key, "000" + std::to_string(renban++), code).run();
    }
    Select({"00000001", "00000002", "00000003"});
    Click("btnSend0");
    for (const char* key : {"00000001", "00000002", "00000003"}) EXPECT_EQ(Column(key, "STATUS"), "30") << key;

    // The folder is named after KikanCD, HokenNo, the day and the number of the run on that day;
    // the first run ends with "_1".
    const fs::path run = cdaOut / ("1310000001_06139999_" + today + "_1");
    std::vector<fs::path> csv;
    for (const auto& e : fs::directory_iterator(csvOut)) csv.push_back(e.path());
    // Exactly one CSV file for the single record of that kind; the two other records must not add
    // files here.
    ASSERT_EQ(csv.size(), 1u);
    EXPECT_EQ(qz::send::test::CheckSubmission(run, {today, today}, csv), "");

    // The next press is a run of its own.
    Select({"00000002"});
    // One record sent again on its own gets a new folder ending with "_2", so the files of the
    // first run are not touched.
    Click("btnSend0");
    EXPECT_EQ(qz::send::test::CheckSubmission(cdaOut / ("1310000001_06139999_" + today + "_2"), {today}), "");
    w->close();
}

// Follows the button through all its answers: no ID, a new patient, a patient who already has a
// record today, and a database that refuses. The service notes the code and the key, so a window
// opened on the wrong record would show.
TEST_F(WindowFixture, HealthCheckButtonOpensTodaysRecordOrMakesOne)
{
    fs::create_directories(data);
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nAppPath=" + data.string() +
                                         "\n[MC1]\nMcd=9050\nName=健診\nConnect=1\n");
    MainWindowOptions o = Options();
    std::vector<std::string> opened;
    o.services.healthCheckForm = [&](const std::string& code, const std::string& key) {
        opened.push_back(code + ":" + key);
        return false;
    };
    o.services.hasHealthCheckForm = [](const std::string& code) { return code == "9050"; };
    MainWindow w(o);
    ASSERT_TRUE(w.startUp());
    auto* id = w.findChild<QLineEdit*>("txtKId");
    auto* button = w.findChild<QPushButton*>("btnKenshin");
    ASSERT_TRUE(button && !button->isHidden());
    // Two blanks count as no ID. The click must end with the message before any record is made.
    id->setText("  ");
    button->click();
    EXPECT_EQ(prompt.errors.back(), QStringLiteral("患者IDを入力して下さい。"));
    // A patient not yet stored is registered from the panel (its box ticked) before the record
    // takes its name; the panel is emptied for the next one.
    id->setText("321");
    w.findChild<QLineEdit*>("txtName")->setText(" 健診 太郎 ");
    w.findChild<QRadioButton*>("sexMale")->setChecked(true);
    ASSERT_TRUE(w.findChild<QCheckBox*>("chkToroku")->isChecked());
    button->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "9050:00000001");
    qz::sql::Statement st(w.database(), "SELECT KANJYAID, STATUS, KENSAKIKICD, SHIMEI, SEX FROM T_KENSAHEAD");
    ASSERT_TRUE(st.step());
    // The name is stored without the blanks typed around it, and the option for the sex reaches
    // the record as "1". Both come from the patient registered a moment before.
    EXPECT_EQ(st.text(0), "321");
    EXPECT_EQ(st.text(1), "20");
    EXPECT_EQ(st.text(3), "健診 太郎");
    EXPECT_EQ(st.text(4), "1");
    EXPECT_TRUE(w.findChild<QLineEdit*>("txtName")->text().isEmpty());
    // The name is emptied, while the ID is still in the box after the form was left.
    EXPECT_EQ(id->text(), QStringLiteral("321"));
    // The same patient again on the same day: the record of today is offered instead of making a
    // second one. With the answer no, nothing opens and the ID box is emptied.
    prompt.answer = false;
    id->setText("321");
    button->click();
    EXPECT_EQ(prompt.questions.back(), QStringLiteral("ID=321 は本日既に存在しています。そのデータを表示しますか"));
    EXPECT_EQ(opened.size(), 1u);  // Cancel opens nothing
    EXPECT_TRUE(id->text().isEmpty());

    // A record the database refuses to make: said, and no window opens on a record that is not there.
    w.database().exec("CREATE TRIGGER refuse BEFORE INSERT ON T_KENSAHEAD BEGIN SELECT RAISE(ABORT, 'refused'); END");
    prompt.errors.clear();
    id->setText("654");
    button->click();
    ASSERT_EQ(prompt.errors.size(), 1u);
    EXPECT_TRUE(prompt.errors[0].startsWith(QStringLiteral("データベースの更新に失敗しました。")));
    // Still 1 from the first click. Opening the window has to wait until the record is really
    // stored, as the window would otherwise work on a key that does not exist.
    EXPECT_EQ(opened.size(), 1u);
    w.close();
}

// The ID is typed as 00321 and stored as 321. The search for today's record has to use the stored
// form, or each press would miss it and add another record.
TEST_F(WindowFixture, HealthCheckRecordIsMadeExaminedOnceADayForTheIdAsStored)
{
    // The record made on opening is stored as any header is, with status 20; a patient ID typed
    // with leading zeros is stored in its number form, and the next press of the day, typed the
    // same way, offers that record instead of making another.
    for (const char* code : {"9060", "9080"}) {
        SCOPED_TRACE(code);
        qz::test::TempDataDir own;
        data = own.dataFolder();
        fs::create_directories(data);
        WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nAppPath=" + data.string() + "\n[MC1]\nMcd=" + code +
                                             "\nName=特定健診\nConnect=1\n");
        MainWindowOptions o = Options(own.root() / "nobin");
        int opened = 0;
        o.services.healthCheckForm = [&](const std::string&, const std::string&) {
            ++opened;
            // The answer means that nothing was stored in the form. The record stays in the
            // database all the same, since it was made before the form opened.
            return false;   // left without storing
        };
        o.services.hasHealthCheckForm = [&](const std::string& c) { return c == code; };
        MainWindow w(o);
        ASSERT_TRUE(w.startUp());
        w.findChild<QLineEdit*>("txtKId")->setText("00321");
        w.findChild<QPushButton*>("btnKenshin")->click();
        ASSERT_EQ(opened, 1);
        {
            qz::sql::Statement st(w.database(), "SELECT STATUS, KANJYAID FROM T_KENSAHEAD");
            ASSERT_TRUE(st.step());
            EXPECT_EQ(st.text(0), "20");   // 検査済
            EXPECT_EQ(st.text(1), "321");
        }
        w.findChild<QLineEdit*>("txtKId")->setText("00321");
        w.findChild<QPushButton*>("btnKenshin")->click();
        // The question repeats the ID as it was typed, with its zeros, although the record was
        // found under 321.
        EXPECT_EQ(prompt.questions.back(), QStringLiteral("ID=00321 は本日既に存在しています。そのデータを表示しますか"));
        qz::sql::Statement count(w.database(), "SELECT COUNT(*) FROM T_KENSAHEAD");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.text(0), "1");
        w.close();
    }
}

// The function that opens the form is present, but the question whether there is a form for the
// code is answered with no. A button that opened nothing would only confuse, so it must stay
// hidden.
TEST_F(WindowFixture, HealthCheckButtonOnlyForACodeWhoseWindowIsBuilt)
{
    fs::create_directories(data);
    WriteIni(data / "QZ_Varnet.ini", "[User]\nMCCnt=1\nAppPath=" + data.string() +
                                         "\n[MC1]\nMcd=2380\nName=J-DOME\nConnect=1\n");
    MainWindowOptions o = Options();
    o.services.healthCheckForm = [](const std::string&, const std::string&) { return false; };
    o.services.hasHealthCheckForm = [](const std::string& code) { return code != "2380"; };
    MainWindow w(o);
    ASSERT_TRUE(w.startUp());
    auto* button = w.findChild<QPushButton*>("btnKenshin");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isHidden());
    w.close();
}

// The ID holds characters with a meaning in an address: a bare "&" would begin another parameter,
// and "#" would cut off the rest. They have to arrive as %26 and %23, and the blank as %20.
TEST_F(ActionFixture, LinkedRecordAddressCarriesTheEncodedPatientId)
{
    Start("QZBaseNew=0\n");
    AddRecord("00000001", "A&B #1");
    UrlCatcher catcher;
    // Registered for this scheme only and for as short a time as possible. Qt keeps a pointer to
    // the object, so it is taken off again right after the click and before any check can leave
    // the test.
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    Select({"00000001"});
    Click("btnQZB0");
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("http://localhost/~qzn/2000.cgi?show=A%26B%20%231"));
    w->close();
}

// The patients are B, A, C in the order of the keys, so sorting by patient and sorting by key give
// different results and cannot be mixed up.
TEST_F(ActionFixture, AResultListHeaderClickedTwiceReversesItsOrder)
{
    Start();
    AddRecord("00000001", "B");
    AddRecord("00000002", "A");
    AddRecord("00000003", "C");
    w->show();
    Select({});
    qz::lists::ResultListView* list = w->findChild<qz::lists::ResultPages*>()->list(qz::lists::ResultPages::Today);
    auto order = [&] {
        std::string keys;
        for (int row = 0; row < list->rowCount(); ++row) keys += list->keyAt(row) + " ";
        return keys;
    };
    constexpr int kPatientColumn = 5;
    // The first click on a column sorts ascending (A, B, C), the second turns it round (C, B, A).
    // The state belongs to the column clicked last, which is why the first click on column 0 is
    // ascending again.
    qz::test::ClickHeader(list->view(), kPatientColumn);
    EXPECT_EQ(order(), "00000002 00000001 00000003 ");
    qz::test::ClickHeader(list->view(), kPatientColumn);
    EXPECT_EQ(order(), "00000003 00000001 00000002 ");
    qz::test::ClickHeader(list->view(), 0);   // another column starts ascending
    EXPECT_EQ(order(), "00000001 00000002 00000003 ");
    w->close();
}

TEST_F(ActionFixture, SettingsMenuOrderAndTheWebCommandWithoutASiteAddress)
{
    services.outputSettingsForm = [](const std::string&) {};
    services.outputSettingsItems = {{"TOSHIBA", "TOSHIBA"}};
    Start();
    QMenu* set = nullptr;
    for (QAction* a : w->menuBar()->actions())
        if (a->text() == QStringLiteral("設定(&I)")) set = a->menu();
    ASSERT_NE(set, nullptr);
    QStringList order;
    // Separators are left out of the list, so two entries count as neighbours even when a line
    // stands between them.
    for (QAction* a : set->actions())
        if (!a->isSeparator()) order << a->text();
    EXPECT_EQ(order.indexOf(QStringLiteral("出力設定(&O)")) + 1, order.indexOf(QStringLiteral("名称設定(&M)"))) << order.join(",").toStdString();

    // With no address set, the maker's page is opened: the one of the version box.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Web(&S)")) a->trigger();
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(QString::fromUtf8(qz::kAboutWebPage)));
    // The command may show the hourglass while it calls the browser, and it must not leave it
    // behind.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    w->close();
}

// The search takes the text of the box as it is. " 7" with a blank in front is another ID than
// "7", finds nobody and empties the name and both options.
TEST_F(ActionFixture, PatientSearchFillsThePanel)
{
    Start();
    w->database().exec("INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, SEX) VALUES ('7', ' 山田 ', 'ﾔﾏﾀﾞ', '1'),"
                       " ('8', '佐藤', 'ｻﾄｳ', '')");
    // The second patient has an empty field for the sex, and the panel then shows the female
    // option: only "1" stands for male, and what is found with another value goes to the other
    // side.
    struct Case { const char* id; const char* name; bool male; bool female; } cases[] = {
        {"7", "山田", true, false}, {"8", "佐藤", false, true}, {" 7", "", false, false}};
    for (const Case& c : cases) {
        Child<QLineEdit>("txtKId")->setText(QString::fromUtf8(c.id));
        // A text that no patient has, so the box shows whether the search has set or emptied it.
        Child<QLineEdit>("txtName")->setText("x");
        // The signal is sent directly, which does without an active window and the focus. Another
        // test covers the real key.
        emit Child<QLineEdit>("txtKId")->returnPressed();
        EXPECT_EQ(Child<QLineEdit>("txtName")->text(), QString::fromUtf8(c.name)) << c.id;
        EXPECT_EQ(Child<QRadioButton>("sexMale")->isChecked(), c.male) << c.id;
        EXPECT_EQ(Child<QRadioButton>("sexFemale")->isChecked(), c.female) << c.id;
    }
    Child<QLineEdit>("txtKId")->setText("  ");
    emit Child<QLineEdit>("txtKId")->returnPressed();
    EXPECT_EQ(prompt.errors.back(), QStringLiteral("患者IDを入力して下さい。"));
    // Only half-width blanks make the box blank: a full-width one is an ID that finds nobody.
    const auto errors = prompt.errors.size();
    Child<QLineEdit>("txtKId")->setText(QStringLiteral("　"));
    emit Child<QLineEdit>("txtKId")->returnPressed();
    EXPECT_EQ(prompt.errors.size(), errors);
    w->close();
}

// The patient panel's sex by keys: with neither option chosen, an arrow from one option chooses
// the one it moves to, and wraps round.
TEST_F(ActionFixture, TheArrowsChooseThePanelsSex)
{
    Start();
    auto* male = Child<QRadioButton>("sexMale");
    auto* female = Child<QRadioButton>("sexFemale");
    ASSERT_FALSE(male->isChecked() || female->isChecked());
    w->activateWindow();
    // Arrow keys move the focus, and there is no focus in a window that is not active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    male->setFocus();
    QTest::keyClick(male, Qt::Key_Right);
    EXPECT_TRUE(female->hasFocus());
    EXPECT_TRUE(female->isChecked());
    // From the last option a further step to the right leads back to the first one, and the choice
    // moves along with the focus.
    QTest::keyClick(female, Qt::Key_Right);
    EXPECT_TRUE(male->hasFocus());
    EXPECT_TRUE(male->isChecked());
    EXPECT_FALSE(female->isChecked());
    // Backwards from the first option it wraps to the last. With two options each arrow therefore
    // always reaches the other one.
    QTest::keyClick(male, Qt::Key_Up);
    EXPECT_TRUE(female->isChecked());
    w->close();
}

#include "main_window_test.moc"

// PrintMode decides between sheets for single records and one report for the whole selection. The
// services write their parameters into a text, so a case can compare the records, their order and
// the printer in one step.
TEST_F(ActionFixture, PrintButtonPrintsTheSheetsOrTheReportOfTheSelection)
{
    std::vector<std::string> calls;
    MainServices::ReportFailure failure;
    // `printer` is handed over by reference and is changed here. The next sheet must get the
    // changed name, which is why the second call of the first case shows "slot printer" and no
    // longer "dlg".
    services.printSheet = [&calls](const std::string& key, std::string& printer) {
        calls.push_back(key + "@" + printer);
        printer = "slot printer";   // a form's slot printer becomes the chosen one
        // A text as result means failure. In the third case this hits the first of two sheets: the
        // second is still printed, and the message stays in the status instead of the usual end
        // text.
        return key == "00000003" ? std::string("指定プリンタが見つかりません") : std::string();
    };
    services.periodReport = [&](const std::string& from, const std::string& to, const std::vector<std::string>& ids,
                                const std::string& printer, const MainServices::ReportDone& done) {
        std::string c = "period " + from + "-" + to + " " + printer;
        for (const auto& id : ids) c += " " + id;
        calls.push_back(c);
        // The end of a report is told by a call back, here at once. `failure` is held by
        // reference, so the test can switch from success to an error without a new window.
        done(failure);
    };
    services.trendReport = [&](const std::string& from, const std::string& to,
                               const std::vector<std::pair<std::string, std::string>>& rows, const std::string& printer,
                               const MainServices::ReportDone& done) {
        // The trend report gets pairs of patient and day, joined here as "12/" and the date,
        // whereas the period report gets patients only. Both receive the first and the last day.
        std::string c = "trend " + from + "-" + to + " " + printer;
        for (const auto& r : rows) c += " " + r.first + "/" + r.second;
        calls.push_back(c);
        done(failure);
    };
    const std::string today = QDate::currentDate().toString("yyyyMMdd").toStdString();
    struct Case {
        const char* mode;
        std::vector<std::string> selected;
        const char* printer;
        std::vector<std::string> calls;
        const char* status;
    } cases[] = {
        {"1", {"00000001", "00000002"}, "dlg", {"00000002@dlg", "00000001@slot printer"}, "印刷終了"},
        {"0", {"00000001"}, "dlg", {"00000001@dlg"}, "印刷終了"},
        {"1", {"00000003", "00000001"}, "dlg", {"00000003@dlg", "00000001@slot printer"}, "指定プリンタが見つかりません"},
        {"1", {"00000001"}, "", {}, "印刷キャンセル"},
        {"3", {"00000001", "00000002", "00000003"}, "dlg", {"period " + today + "-" + today + " dlg 11 12 11"}, "印刷終了"},
        {"4", {"00000002"}, "dlg", {"trend " + today + "-" + today + " dlg 12/" + today}, "印刷終了"},
    };
    // In list order (the newest key first).
    for (const Case& c : cases) {
        qz::test::TempDataDir own;
        data = own.dataFolder();
        Start(std::string("PrintMode=") + c.mode + "\n");
        AddRecord("00000001", "11");
        AddRecord("00000002", "12");
        AddRecord("00000003", "11");
        calls.clear();
        // An empty name cancels the dialog. In that case no service may be called, and the status
        // says so.
        prompt.printer = c.printer;
        Select(c.selected);
        Click("btnPrint0");
        // The question comes before the printer is chosen, so it is asked in the cancelled case
        // too.
        EXPECT_EQ(prompt.questions.back(), QString::number(c.selected.size()) + QStringLiteral("件のデータを印刷します。"));
        // The list shows the newest key first, so the rows arrive as 3, 2, 1 and the period report
        // lists the patients 11, 12, 11. A patient with two records is named twice.
        EXPECT_EQ(calls, c.calls) << c.mode;
        EXPECT_EQ(w->statusText(), QString::fromUtf8(c.status)) << c.mode;
        if (std::string(c.mode) == "3") {
            // A report that fails shows its message under its title and does not claim the end.
            failure = {"テンプレートがありません", "生化学検査報告書出力"};
            Click("btnPrint0");
            // The prompter joins title and text with a colon, which shows that the error arrived
            // with the title of the report.
            EXPECT_EQ(prompt.errors.back(), QStringLiteral("生化学検査報告書出力:テンプレートがありません"));
            failure = {};
        }
        w->close();
        w.reset();
    }
}

// The two reports need different days for the same page. Page 1 holds yesterday: the period report
// covers that day alone, the trend report goes on to today. For page 2 the period report covers
// the seven days before today and today.
TEST_F(ActionFixture, PrintButtonReportPeriodsFollowThePage)
{
    std::vector<std::string> calls;
    services.periodReport = [&](const std::string& from, const std::string& to, const std::vector<std::string>&,
                                const std::string&, const MainServices::ReportDone& done) {
        calls.push_back("3 " + from + "-" + to);
        done({});
    };
    services.trendReport = [&](const std::string& from, const std::string& to,
                               const std::vector<std::pair<std::string, std::string>>&, const std::string&,
                               const MainServices::ReportDone& done) {
        calls.push_back("4 " + from + "-" + to);
        done({});
    };
    const QDate today = QDate::currentDate();
    auto ymd = [](QDate d) { return d.toString("yyyyMMdd").toStdString(); };
    struct Case { const char* mode; int page; std::string period; } cases[] = {
        {"3", 1, ymd(today.addDays(-1)) + "-" + ymd(today.addDays(-1))},
        {"4", 1, ymd(today.addDays(-1)) + "-" + ymd(today)},
        {"3", 2, ymd(today.addDays(-7)) + "-" + ymd(today)},
    };
    for (const Case& c : cases) {
        qz::test::TempDataDir own;
        data = own.dataFolder();
        Start(std::string("PrintMode=") + c.mode + "\n");
        // Dated yesterday and not by AddRecord(), which always uses today. The record is then
        // found on the page of yesterday and on that of the week.
        qz::sql::Statement(w->database(), "INSERT INTO T_KENSAHEAD (KEYNO, KENSAYMD, KANJYAID, KENSAKIKICD, STATUS) "
                                          "VALUES ('00000001', ?, '11', '1900', '20')")
            .bindAll(ymd(today.addDays(-1)))
            .run();
        w->refreshLists();
        auto* pages = w->findChild<qz::lists::ResultPages*>();
        pages->setActiveTab(c.page);
        // The number of a tab and the value of the page type are the same, so one number of the
        // case serves the tab, the list and the name of the button.
        pages->list(static_cast<qz::lists::ResultPages::Page>(c.page))->view()->selectAll();
        calls.clear();
        prompt.printer = "dlg";
        // The button of the page in view is used: the period must follow from the page, not from
        // the dates of the selected records, since each case has the same single record.
        Click((std::string("btnPrint") + std::to_string(c.page)).c_str());
        EXPECT_EQ(calls, std::vector<std::string>{std::string(c.mode) + " " + c.period}) << c.mode << " " << c.page;
        EXPECT_EQ(w->statusText(), QStringLiteral("印刷終了"));
        w->close();
        w.reset();
    }
}
