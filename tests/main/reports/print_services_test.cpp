// The main window with the program's print services: a result file imported at a tick is printed
// on its slot's printer, and the print button prints the selected records.
#include "main/app/PrintServices.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "tests/main/reports/PdfText.h"
#include "tests/main/reports/XlsxTool.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDataDir.h"
#include "tests/main/mainwindow/WindowWithServices.h"
#include "tests/support/WriteText.h"

#include <QDate>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace qz::mainwindow;
using qz::reports::test::PdfWords;
using qz::reports::test::WordAt;

namespace {

// Stands in for the user's answers: okCancel always agrees, and choosePrinter hands back whatever
// printer holds at that moment, so a test must set printer before it clicks the print button.
// Error texts pile up in errors, a titled one as "title:text"; info texts are dropped.
struct AnsweringPrompter : Prompter {
    std::vector<QString> errors;
    std::string printer;
    void error(const QString& t) override { errors.push_back(t); }
    void info(const QString&) override {}
    bool okCancel(const QString&) override { return true; }
    void titledError(const QString& t, const QString& title) override { errors.push_back(title + ":" + t); }
    bool choosePrinter(std::string& device) override
    {
        device = printer;
        return true;
    }
};

// The member order matters: data and out are built from dir, and device from out, so dir must stay
// first and out before device.
struct PrintRoad : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    fs::path out = dir.root() / "printed";
    AnsweringPrompter prompt;
    MainWindow* window = nullptr;
    std::unique_ptr<MainWindow> w;
    // Reaches the program only through the ini file that Start writes, so a new value takes effect
    // at the next Start or Restart.
    std::string device = (out / "slot.pdf").string();   // the slot's printer

    // The user text lands in the [User] section, just before [MC1]. It must end with a newline, or
    // the section heading would run on from its last line.
    void Start(const std::string& user)
    {
        fs::create_directories(data / "QZ_CommOut");
        fs::create_directories(out);
        const std::string ini = "[User]\nMCCnt=1\nAppPath=" + data.string() + "\n" + user +
                                "[MC1]\nMcd=1900\nName=血球\nConnect=1\nIDEntry=0\nPrint=1\nPDevice=" + device +
                                "\n";
        ASSERT_TRUE(qz::test::WriteWindowsText(data / "QZ_Varnet.ini", ini));
        w = qz::test::WindowWithServices(dir.root(), prompt, window, qz::app::InstallPrintServices);
        ASSERT_TRUE(w->startUp());
    }
    // The record carries today's date because SelectAll works on the Today page. The number is
    // also part of the file name, so imports with different numbers never write to the same file.
    void Import(const std::string& patient, const std::string& number, const std::string& value,
                const std::string& code = "WBC")
    {
        const std::string line = QDate::currentDate().toString("yyyyMMdd").toStdString() + ",101500,," + patient +
                                 ",1900,血球," + number + "," + code + ",白血球数,H,3.5,9.0,," + value +
                                 ",10^3/uL\r\n";
        ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_CommOut" / ("1900-1-20261216101500" + number + "~QZB.csv"),
                                        qz::ToCp932(line)));
        w->tick();  // the first tick sees the file, the next takes it
        w->tick();
    }
    void SelectAll()
    {
        // Brings records imported since the last refresh into the list before everything in it is
        // selected.
        w->refreshLists();
        auto* pages = w->findChild<qz::lists::ResultPages*>();
        pages->setActiveTab(0);
        qz::lists::ResultListView* list = pages->list(qz::lists::ResultPages::Today);
        list->view()->selectAll();
    }
    void Restart(const std::string& user)
    {
        // The old window is closed and destroyed before Start rewrites the ini file and builds the
        // next one. The data folder stays, so records imported earlier can still be selected.
        w->close();
        w.reset();
        window = nullptr;
        Start(user);
    }
    void TearDown() override
    {
        // The pointer is still null when Start stopped at a failed assertion before the window was
        // made.
        if (w) w->close();
    }
};

} // namespace

TEST_F(PrintRoad, ARecordImportedAtATickIsPrintedOnItsSlotsPrinter)
{
    Start("PrintMode=1\n");
    Import("123", "000001", "5.2");
    const auto words = PdfWords(out / "slot.pdf");
    EXPECT_EQ(WordAt(words, 1, 1, 1), "検査名称：血球");
    EXPECT_EQ(WordAt(words, 1, 1, 5), "(123)");
    // The ini sets nothing about the flag and unit columns, so both are printed and the rule has
    // its full 40 hyphens.
    EXPECT_EQ(WordAt(words, 1, 1, 6), std::string(40, '-'));
    EXPECT_EQ(WordAt(words, 1, 1, 7), "白血球数");
    EXPECT_EQ(WordAt(words, 1, 15, 7), "5.2");
    EXPECT_EQ(WordAt(words, 1, 25, 7), "H");
    EXPECT_EQ(WordAt(words, 1, 27, 7), "10^3/uL");

    // The print button: one sheet per selected record on the printer of the dialog.
    Import("124", "000002", "6.1");
    prompt.printer = (out / "button.pdf").string();
    SelectAll();
    w->findChild<QPushButton*>("btnPrint0")->click();
    EXPECT_EQ(w->statusText(), QStringLiteral("印刷終了"));
    // The later import comes out first: 6.1 goes to button.pdf, and 5.2 to the next free name,
    // button-2.pdf.
    EXPECT_EQ(WordAt(PdfWords(out / "button.pdf"), 1, 15, 7), "6.1");
    EXPECT_EQ(WordAt(PdfWords(out / "button-2.pdf"), 1, 15, 7), "5.2");

    // A slot printer that is not installed: the status bar says so and nothing is printed.
    device = "No Such Printer";
    Restart("PrintMode=1\n");
    Import("125", "000003", "7.0");
    EXPECT_EQ(w->statusText(), QStringLiteral("指定プリンタが見つかりません"));
    // The two earlier imports account for slot.pdf and slot-2.pdf, so a third sheet on that
    // printer would have been slot-3.pdf.
    EXPECT_FALSE(fs::exists(out / "slot-3.pdf"));
}

TEST_F(PrintRoad, ThePeriodReportOfTwoSelectedRecordsIsPrintedFromTheTemplate)
{
    Start("PrintMode=1\n");
    Import("123", "000001", "5.5", "1380010");
    Import("124", "000002", "6.6", "1380010");
    fs::create_directories(data / "XLS");
    qz::reports::test::MakeTemplate(data / "XLS" / "EXL01.xlsx", R"({"sheets": ["MASTER"],
        "cells": {"A1": "生化学検査報告書", "G1": "生化学検査報告書"}, "merge": ["C6:E6", "I6:K6"]})");

    // PrintMode is changed only after both records are in, so the imports run under mode 1 and the
    // button under mode 3.
    Restart("PrintMode=3\n");
    prompt.printer = (out / "report.pdf").string();
    SelectAll();
    w->findChild<QPushButton*>("btnPrint0")->click();
    // An error also ends the wait, so a failed report shows its message at once instead of using
    // up the time limit.
    ASSERT_TRUE(qz::test::EventsUntil([&] { return w->statusText() == QStringLiteral("印刷終了") || !prompt.errors.empty(); },
                            240000));
    ASSERT_TRUE(prompt.errors.empty()) << prompt.errors.front().toStdString();
    std::string text;
    // The words are joined without their positions: the check asks only that both patients and
    // both values appear somewhere in the report.
    for (const auto& word : PdfWords(out / "report.pdf")) text += word.text + " ";
    for (const char* expected : {"(123)", "(124)", "5.5", "6.6"}) EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}
