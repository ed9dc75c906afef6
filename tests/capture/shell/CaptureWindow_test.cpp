#include "capture/common/StartTables.h"
#include "capture/shell/AboutBox.h"
#include "capture/shell/CaptureController.h"
#include "capture/shell/CaptureWindow.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>

namespace qz::shell {
namespace {

struct ControllerTest : ::testing::Test {
    qz::test::TempDataDir dir;
    std::vector<QString> pane, messages;
    std::vector<int> finished;

    std::unique_ptr<CaptureController> Make(const std::string& code, const std::string& ini = "")
    {
        std::filesystem::create_directories(dir.dataFolder());
        qz::WriteFileAtomic(dir.dataFolder() / "QZ_Varnet.ini", qz::ToCp932(ini));
        auto c = std::make_unique<CaptureController>(
            ParseCommandTail({code, "0", "1", dir.dataFolder().string(), "", "0", ""}));
        QObject::connect(c.get(), &CaptureController::paneLine, [this](const QString& l) { pane.push_back(l); });
        QObject::connect(c.get(), &CaptureController::message, [this](const QString& m) { messages.push_back(m); });
        QObject::connect(c.get(), &CaptureController::finished, [this](int code) { finished.push_back(code); });
        return c;
    }
    bool PaneHas(const QString& text) const
    {
        for (const auto& l : pane)
            if (l.contains(text)) return true;
        return false;
    }
};

TEST_F(ControllerTest, StartLinesAndTheUnsupportedEnd)
{
    auto c = Make("");
    c->Load();
    c->Start();
    ASSERT_EQ(finished, std::vector<int>{1});
    EXPECT_TRUE(pane[0].startsWith(QStringLiteral("プログラム開始 --   --:")));
    EXPECT_TRUE(PaneHas(QStringLiteral("システムエラー：未対応機器 --   --:")));
    EXPECT_TRUE(PaneHas(QStringLiteral("プログラム異常終了 --   --:")));
}

TEST_F(ControllerTest, LoadWritesTheMissingItemTableOf1610)
{
    auto c = Make("1610");
    auto files = [&] {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.dataFolder())) n += e.is_regular_file();
        return n;
    };
    const std::size_t before = files();
    c->Load();
    EXPECT_GT(files(), before + 1);  // the capture log and the built-in table
    EXPECT_TRUE(finished.empty());
}

TEST_F(ControllerTest, LoadKeepsTheStartTablesWhereTheReceptionsReadThem)
{
    auto c = Make("1350");
    qz::WriteFileAtomic(dir.dataFolder() / "QZ_OPTION1350.DAT", qz::ToCp932(" 101 ,総蛋白\r\n102,アルブミン\r\n"));
    c->Load();
    const capture::CaptureContext reception = c->Context();  // each reception works on a copy
    const auto& table = reception.Tables().option1350;
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Cell(table.FindRow(1, "101"), 2), "総蛋白");
    EXPECT_EQ(reception.Tables().option1380.Count(), 0) << "only the program's own code is loaded";

    auto items = Make("1610");
    items->Load();
    EXPECT_GT(items->Context().Tables().komoku1610.Count(), 0) << "the built-in rows written at start";
}

struct SeenRun {
    std::string name, entryKey;
    std::size_t records = 0;
    std::string work, handOver, side;
};
SeenRun g_testRun;
std::atomic<int> g_imports{0};
void FakeTheLab(parsers::ParseRun& run)
{
    const auto& ctx = run.Ctx();
    g_testRun = {ctx.settings.name, ctx.entryKey, run.Input().records.size(), ctx.jyusinWKPath, ctx.jyusinDataPath,
                 ctx.jyusinDataPath2};
}
void FakeImporter(parsers::ParseRun&) { ++g_imports; }
// An import that writes a result line, as a real one does (an import told to stop ends there).
std::atomic<int> g_written{0};
std::atomic<bool> g_stopSeen{false};  // the stop flag as the last import saw it
void WritingImporter(parsers::ParseRun& run)
{
    g_stopSeen = run.Ctx().Process().stopFlag.load();
    run.OpenResultFile();
    run.line.KensaCd = "9012010";
    run.WriteItem();
    ++g_written;
    run.HandOver();
}
void PatientImporter(parsers::ParseRun& run)
{
    run.Ctx().curKanjyaId = "12345";
    run.Ctx().curEntryKey = "7";
    ++g_imports;
}

TEST_F(ControllerTest, TestButtonMarksItsRecords)
{
    auto c = Make("0490");
    c->SetParserLookup([](std::string_view n) -> parsers::ParserRoutine {
        return n == "TheLab001Edit" ? &FakeTheLab : nullptr;
    });
    c->Context().settings.name = "Analyser";
    c->Context().jyusinDataPath = "/live/QZ_CommOut";
    c->Context().jyusinWKPath = "/live/QZ_CommWK";
    c->RunTestParse();
    // The made-up result stays out of the folders the main program takes results from.
    const std::string testFolder = (std::filesystem::path(c->Context().baseFolder) / "QZ_Test").string();
    EXPECT_EQ(g_testRun.handOver, testFolder);
    EXPECT_EQ(g_testRun.work, testFolder);
    EXPECT_EQ(g_testRun.side, testFolder);
    EXPECT_TRUE(std::filesystem::is_directory(testFolder));
    EXPECT_EQ(c->Context().jyusinDataPath, "/live/QZ_CommOut") << "the slot's own receptions keep their folder";
    EXPECT_EQ(g_testRun.name, "TEST Analyser");
    EXPECT_EQ(g_testRun.entryKey, "TEST");
    EXPECT_EQ(g_testRun.records, 111u);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("OK")});
}

TEST_F(ControllerTest, TestButtonParsesTheSampleOfCode2910AndEachPressWritesItsOwnFile)
{
    auto c = Make("0490");
    c->Load();
    c->RunTestParse();
    c->RunTestParse();
    const std::filesystem::path testFolder = dir.dataFolder() / "QZ_Test";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(testFolder)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) {
        // Named with the slot's own code and slot number; one line, the HbA1c of sample 0014.
        EXPECT_EQ(f.filename().string().rfind("0490-1-", 0), 0u) << f;
        std::string bytes;
        ASSERT_TRUE(qz::ReadFileBytes(f, bytes));
        QStringList fields = QString::fromStdString(qz::FromCp932(bytes)).split(QLatin1Char(','));
        ASSERT_GE(fields.size(), 19);
        EXPECT_EQ(fields[0], QStringLiteral("20200312"));
        EXPECT_EQ(fields[1], QStringLiteral("110300"));
        EXPECT_EQ(fields[3], QStringLiteral("0"));
        EXPECT_EQ(fields[6], QStringLiteral("000014"));
        EXPECT_EQ(fields[7], QStringLiteral("2910010"));
        EXPECT_EQ(fields[8], QStringLiteral("HbA1c"));
        EXPECT_EQ(fields[13], QStringLiteral("9.0"));
        EXPECT_EQ(fields[14], QStringLiteral("%"));
        EXPECT_EQ(fields[18].trimmed(), QString()) << "no comment";
        EXPECT_EQ(bytes.find("\r\n"), bytes.size() - 2) << "one line";
    }
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("OK"), QStringLiteral("OK")}));
}

void FailingTheLab(parsers::ParseRun&) { throw std::runtime_error("sample parse failed"); }

TEST_F(ControllerTest, TestButtonSaysOkOnlyWhenTheParseDidNotFail)
{
    auto c = Make("2910");
    c->SetParserLookup([](std::string_view n) -> parsers::ParserRoutine {
        return n == "TheLab001Edit" ? &FailingTheLab : nullptr;
    });
    c->RunTestParse();
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("sample parse failed")});
    EXPECT_TRUE(PaneHas(QStringLiteral("sample parse failed")));
    EXPECT_TRUE(finished.empty()) << "the program goes on";
}

TEST_F(ControllerTest, TestButtonWithoutTheSampleParserNamesTheSampleCode)
{
    auto c = Make("0530");
    c->SetParserLookup([](std::string_view) -> parsers::ParserRoutine { return nullptr; });
    c->RunTestParse();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("システムエラー：未対応機器 --   2910-"))) << messages[0].toStdString();
    EXPECT_FALSE(PaneHas(QStringLiteral("0530")));
    EXPECT_TRUE(finished.empty()) << "the slot's own instrument goes on";
}

TEST_F(ControllerTest, PollingTimerRunsTheImporterUntilTheEnd)
{
    auto c = Make("9012", "[MC1]\r\nInterval=1\r\n");
    c->SetParserLookup([](std::string_view n) -> parsers::ParserRoutine {
        return n == "IngaiBaseEdit" ? &WritingImporter : nullptr;
    });
    c->Start();
    ASSERT_TRUE(qz::test::WaitFor([] { return g_written >= 1; }));
    EXPECT_FALSE(g_stopSeen);
    c->Stop();  // the stop button does not stop the timer: its imports go on writing their results
    const int before = g_written;
    EXPECT_TRUE(qz::test::WaitFor([&] { return g_written >= before + 2; }));
    EXPECT_TRUE(g_stopSeen) << "the imports after the stop see the flag, which ends each listing early";
    c->End();  // ends the timer and waits for an import in progress
    EXPECT_EQ(finished, std::vector<int>{0});
}

// A run-once import that told two things on the way.
void ImportThatTells(parsers::ParseRun& run)
{
    run.Report().messages = {"検査コードが存在してません -- ID:1-CD:A", "検査コードが存在してません -- ID:2-CD:B"};
    run.Report().notice = "処理完了しました。";
}

TEST_F(ControllerTest, ARunOnceImportShowsABoxForEachThingToldThenItsOutcome)
{
    auto c = Make("9010");
    c->SetParserLookup([](std::string_view n) -> parsers::ParserRoutine {
        return n == "IngaiEdit" ? &ImportThatTells : nullptr;
    });
    std::vector<QString> boxes;
    QObject::connect(c.get(), &CaptureController::outcome, [&](const QString& t) { boxes.push_back(t); });
    c->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.empty(); }, 60000));
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("検査コードが存在してません -- ID:1-CD:A"),
                                           QStringLiteral("検査コードが存在してません -- ID:2-CD:B"),
                                           QStringLiteral("処理完了しました。")}));
    EXPECT_EQ(finished, std::vector<int>{0});
}

// The outcome box of a run-once import shows also when the slot's window is hidden (its display
// flag is not "1"), titled "QZ_Varnet", and waits for OK.
TEST(CaptureWindow, ARunOnceOutcomeIsShownAlsoWhileTheWindowIsHidden)
{
    qz::test::TempDataDir dir;
    CaptureController c(ParseCommandTail({"9011", "0", "1", dir.dataFolder().string()}));
    CaptureWindow w(c);
    ASSERT_FALSE(w.isVisible());
    std::vector<QString> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.push_back(box->windowTitle() + ":" + box->text());
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    watch.start(20);
    emit c.outcome(QStringLiteral("出力データがありません。"));  // returns once OK was pressed
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("QZ_Varnet:出力データがありません。")});
}

// An import that runs until it is told to stop: whether it was told while it ran.
std::atomic<bool> g_importRunning{false}, g_importToldToStop{false};
void ImportUntilStopped(parsers::ParseRun& run)
{
    g_importRunning = true;
    g_importToldToStop = qz::test::WaitFor([&] { return run.Ctx().Process().stopFlag.load(); });
}

TEST_F(ControllerTest, TheEndTellsAnImportInProgressToStopBeforeWaitingForIt)
{
    auto c = Make("9012", "[MC1]\r\nInterval=1\r\n");
    c->SetParserLookup([](std::string_view n) -> parsers::ParserRoutine {
        return n == "IngaiBaseEdit" ? &ImportUntilStopped : nullptr;
    });
    c->Start();
    ASSERT_TRUE(qz::test::WaitFor([] { return g_importRunning.load(); }));
    c->End(); // SIGTERM's end: the end line waits for the parse lock the import holds
    EXPECT_TRUE(g_importToldToStop);
    EXPECT_EQ(finished, std::vector<int>{0});
}

TEST_F(ControllerTest, ModesThatOpenNoPort)
{
    auto nothing = Make("0570");
    nothing->Start();
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(messages.empty());
    auto version = Make("1080");
    version->Start();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("QZ_Comm Ver4.30より前をご利用下さい。ご迷惑をおかけします。"));
    version->End();
    EXPECT_EQ(finished, std::vector<int>{0});
    EXPECT_TRUE(PaneHas(QStringLiteral("プログラム終了 --   1080")));
}

TEST_F(ControllerTest, PollingIntervalFromTheSlot)
{
    auto byDefault = Make("9012");
    byDefault->Start();
    EXPECT_EQ(byDefault->PollingInterval(), 10000);
    byDefault->End();

    auto eight = Make("1020");
    eight->Start();
    EXPECT_EQ(eight->PollingInterval(), 8000);
    eight->End();

    auto thirty = Make("1020", "[MC1]\r\nInterval=30\r\n");
    thirty->Start();
    EXPECT_EQ(thirty->PollingInterval(), 30000);
    thirty->Stop();  // the stop button leaves the timer as it is
    EXPECT_EQ(thirty->PollingInterval(), 30000);
    thirty->End();
}

TEST_F(ControllerTest, TheEndButtonWritesTheEndLineTwiceTheCloseBoxOnceNamingTheLastParse)
{
    const auto endLines = [this](const QString& tail) {
        int n = 0;
        for (const auto& l : pane) {
            if (l.startsWith(QStringLiteral("プログラム終了 --   ") + tail)) ++n;
        }
        return n;
    };
    {
        auto c = Make("9012", "[MC1]\r\nInterval=1\r\n");
        c->SetParserLookup([](std::string_view n) -> parsers::ParserRoutine {
            return n == "IngaiBaseEdit" ? &PatientImporter : nullptr;
        });
        CaptureWindow w(*c);
        g_imports = 0;
        c->Start();
        ASSERT_TRUE(qz::test::WaitFor([] { return g_imports >= 1; }));
        for (auto* b : w.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("終  了")) b->click();
        }
        w.close();  // what the end step's unload raises
        EXPECT_EQ(endLines(QStringLiteral("9012-12345-7:")), 2);
        EXPECT_EQ(finished, std::vector<int>{0});
    }
    pane.clear();
    finished.clear();
    {
        auto c = Make("0570");
        CaptureWindow w(*c);
        w.show();
        w.close();
        EXPECT_EQ(endLines(QStringLiteral("0570--:")), 1) << "before any parse the ID and key are empty";
        EXPECT_EQ(finished, std::vector<int>{0});
    }
}

TEST(CaptureWindow, TabWalksTheButtonsAndThePaneInTheirOrderAndEnterPressesNothing)
{
    qz::test::TempDataDir dir;
    CaptureController c(ParseCommandTail({"0570", "1", "1", dir.dataFolder().string()}));
    CaptureWindow w(c);
    std::vector<QMetaObject::Connection> spies;
    std::vector<QString> pressed;
    for (QPushButton* b : w.findChildren<QPushButton*>())
        spies.push_back(QObject::connect(b, &QPushButton::clicked, [&pressed, b] { pressed.push_back(b->text()); }));
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto name = [&w](QWidget* f) {
        if (f == w.findChild<QPlainTextEdit*>()) return QStringLiteral("Txt_Log");
        auto* b = qobject_cast<QPushButton*>(f);
        return b ? b->text() : QStringLiteral("?");
    };
    // 通信終了 is disabled until communication starts: the walk passes over it.
    std::vector<QString> walk;
    for (int i = 0; i < 6; ++i) {
        walk.push_back(name(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walk, (std::vector<QString>{QStringLiteral("通信開始"), QStringLiteral("Txt_Log"), QStringLiteral("終  了"),
                                          QStringLiteral("LOGクリア"), QStringLiteral("テスト用"),
                                          QStringLiteral("通信開始")}));
    EXPECT_TRUE(pressed.empty()) << pressed.size() << " buttons pressed by Enter";
    EXPECT_TRUE(w.isVisible());
    for (const auto& spy : spies) QObject::disconnect(spy);
}

TEST(CaptureWindow, PaneNewestFirstUntilCleared)
{
    qz::test::TempDataDir dir;
    CaptureController c(ParseCommandTail({"0570", "1", "1", dir.dataFolder().string()}));
    CaptureWindow w(c);
    w.AddPaneLine(QStringLiteral("first"));
    EXPECT_EQ(w.PaneText(), QStringLiteral("first\r\n"));
    w.AddPaneLine(QStringLiteral("second"));
    w.AddPaneLine(QStringLiteral("third"));
    EXPECT_EQ(w.PaneText(), QStringLiteral("third\r\nsecond\r\nfirst\r\n"));
    w.ClearPane();
    EXPECT_EQ(w.PaneText(), QString());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ostrel - データ受信"));
}

TEST(CaptureWindow, ButtonsAndDateLabelStandAtTheirPlacesAndShowTheirTexts)
{
    qz::test::TempDataDir dir;
    CaptureController c(ParseCommandTail({"0570", "1", "1", dir.dataFolder().string()}));
    CaptureWindow w(c);
    w.show();
    EXPECT_EQ(w.size(), QSize(8175 / 15, 3675 / 15));
    // Places in twips: the four buttons of the row, the small test button and the date label.
    const std::pair<const char*, QRect> buttons[] = {
        {"通信開始", QRect(240, 120, 1335, 375)}, {"通信終了", QRect(1560, 120, 1335, 375)},
        {"終  了", QRect(2880, 120, 1335, 375)},  {"LOGクリア", QRect(4200, 120, 1335, 375)},
        {"テスト用", QRect(6120, 240, 855, 255)},
    };
    for (const auto& [text, r] : buttons) {
        QPushButton* found = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text)) found = b;
        ASSERT_NE(found, nullptr) << text;
        EXPECT_EQ(found->geometry(), QRect(r.x() / 15, r.y() / 15, r.width() / 15, r.height() / 15)) << text;
    }
    // The date and version on one line, right-aligned and sized to its text from the right edge of
    // its place.
    QLabel* date = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text().endsWith(QStringLiteral(" Ver ") + kBuildVersion)) date = l;
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text().size(), 10 + 5 + QString(kBuildVersion).size());
    EXPECT_EQ(date->text().indexOf('\n'), -1);
    EXPECT_EQ(date->y(), 120 / 15);
    EXPECT_EQ(date->x() + date->width(), (7080 + 900) / 15);
    const std::vector<std::string> faults = qz::test::LayoutFaults(w);
    EXPECT_TRUE(faults.empty()) << faults.front();
}

// The date runs over the test button: a click there is the button's, as a button stands above a
// label; a click on the rest of the date opens the about box.
TEST(CaptureWindow, AClickWhereTheDateRunsOverTheTestButtonIsTheButtons)
{
    qz::test::TempDataDir dir;
    CaptureController c(ParseCommandTail({"0570", "1", "1", dir.dataFolder().string()}));
    CaptureWindow w(c);
    w.show();
    QLabel* date = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text().endsWith(QStringLiteral(" Ver ") + kBuildVersion)) date = l;
    QPushButton* test = nullptr;
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("テスト用")) test = b;
    ASSERT_NE(date, nullptr);
    ASSERT_NE(test, nullptr);
    const QRect both = date->geometry() & test->geometry();
    ASSERT_FALSE(both.isEmpty()) << "the date no longer runs over the test button";
    int clicks = 0;
    QObject::connect(test, &QPushButton::clicked, [&] { ++clicks; });
    int boxes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ++boxes;
            box->close();
        }
    });
    watch.start(20);
    QTest::mouseClick(date, Qt::LeftButton, {}, date->mapFromParent(both.center()));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(boxes, 0);
    const QPoint beside(date->width() - 2, 2);
    ASSERT_FALSE(test->geometry().contains(date->mapToParent(beside)));
    QTest::mouseClick(date, Qt::LeftButton, {}, beside);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControllerTest, AMissingPortEndsTheProgramAlsoWithTheWindowShown)
{
    // A fatal end shows no box that would wait for a user: the reason is in the pane and the log,
    // the main program is told it, and the program ends.
    const std::string missing = (dir.root() / "no-such-port").string();
    auto c = Make("0490", "[MC1]\r\nPort=" + missing + "\r\n");
    CaptureWindow w(*c);
    w.show();
    bool boxShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxShown = true;
            box->accept();
        }
    });
    watch.start(20);
    c->Load();
    c->Start();
    ASSERT_TRUE(qz::test::WaitFor([&] {
        QCoreApplication::processEvents();
        return !finished.empty();
    }));
    const QString reason = QStringLiteral("既に使用されているか存在しないポートです。別ポートを使用して下さい(Let COMn)。COM = ") +
                           QString::fromStdString(missing) + QStringLiteral(":0490--:");
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(finished, std::vector<int>{1});
    EXPECT_TRUE(QString::fromStdString(c->EndReason()).startsWith(reason)) << c->EndReason() << " is what the main program is told";
    EXPECT_TRUE(PaneHas(reason));
}

TEST(AboutBox, ShowsItsTexts)
{
    AboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("labelVersion"))->text(), QStringLiteral("20200416"));
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("labelTitle"))->text(), QStringLiteral("Ostrel"));
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("labelWebPage"))->text(), box.Texts().webPage);
}

} // namespace
} // namespace qz::shell
