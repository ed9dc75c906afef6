// The main window with the program's order services: an order taken in prints its label as the
// BarCode settings say, tells the staff when the settings keep it from printing, and keeps the
// label printer as the program's current printer.
#include "main/app/OrderServices.h"
#include "main/foundation/BarcodePrint.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/MainWindow.h"
#include "tests/support/TempDataDir.h"
#include "tests/main/mainwindow/WindowWithServices.h"
#include "tests/support/WriteText.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace qz::mainwindow;

namespace {

struct ErrorPrompter : Prompter {
    std::vector<std::string> errors;
    void error(const QString& t) override { errors.push_back(t.toStdString()); }
    void info(const QString&) override {}
    bool okCancel(const QString&) override { return true; }
};

struct OrderLabelRoad : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    fs::path in = dir.root() / "orders";
    ErrorPrompter prompt;
    MainWindow* window = nullptr;
    std::unique_ptr<MainWindow> w;
    int orders = 0;

    void SetUp() override
    {
        fs::create_directories(data);
        fs::create_directories(in);
        // Order link 5 (patient lines); BarOut and BarPrinter as a new installation has them.
        const std::string ini = "[User]\nMCCnt=1\nAppPath=" + data.string() + "\n[MC1]\nMcd=1721\nName=尿\nConnect=1\n"
                                "OrderPT=5\nOrderPath=" + in.string() + "\n[BarCode]\nBarOrderOut=1\n";
        ASSERT_TRUE(qz::test::WriteWindowsText(data / "QZ_Varnet.ini", ini));
        w = qz::test::WindowWithServices(dir.root(), prompt, window, qz::app::InstallOrderServices);
        ASSERT_TRUE(w->startUp());
    }
    void TearDown() override
    {
        if (w) w->close();
    }
    // One new order for patient P<n>, read as the timer does (a file is taken once it stands still).
    void order()
    {
        const std::string n = std::to_string(++orders);
        ASSERT_TRUE(qz::WriteFileAtomic(in / ("k" + n + ".csv"),
                                        qz::ToCp932("20240506,K" + n + ",P" + n + ",ｶﾅ,名前,1,19800102\r\n")));
        for (int pass = 0; pass < 2; ++pass) w->services().orderRead("5", 1, in.string(), "1");
    }
};

} // namespace

TEST_F(OrderLabelRoad, SettingsThatKeepTheLabelFromPrintingAreShown)
{
    order();
    EXPECT_EQ(prompt.errors, (std::vector<std::string>{"バーコードの出力先指定を「プリンタ」に設定して下さい。"}));
    w->settings().Set("BarCode", "BarOut", "0");
    order();
    EXPECT_EQ(prompt.errors.back(), "バーコードのプリンタ指定をして下さい。");
    EXPECT_EQ(prompt.errors.size(), 2u);
}

TEST_F(OrderLabelRoad, TheLabelPrinterStaysTheProgramsCurrentPrinter)
{
    const fs::path pdf = dir.root() / "label.pdf";
    w->settings().Set("BarCode", "BarOut", "0");
    w->settings().Set("BarCode", "BarPrinter", pdf.string());
    order();
    EXPECT_TRUE(prompt.errors.empty());
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_EQ(*w->currentPrinter(), pdf.string());
    // A printer that is not installed leaves the label on the current printer.
    w->settings().Set("BarCode", "BarPrinter", "NoSuchPrinter");
    order();
    EXPECT_TRUE(prompt.errors.empty());
    EXPECT_TRUE(fs::exists(dir.root() / "label-2.pdf"));
    EXPECT_EQ(*w->currentPrinter(), pdf.string());
}
