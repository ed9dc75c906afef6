// The main window with the program's entry services: the manual-entry slot's button opens the
// entry window, the typed values are stored and sent at once, and the record shows in today's list
// as sent while the output target's file exists.
#include "main/app/EntryServices.h"
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/schemebutton/TobrenXPButton.h"
#include "main/entry/FormEntry.h"
#include "main/entry/FormPosition.h"
#include "main/entry/LabelWindows.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "tests/support/QueryText.h"
#include "tests/support/TempDataDir.h"
#include "tests/main/mainwindow/WindowWithServices.h"
#include "tests/support/WriteText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace qz::mainwindow;

namespace {

struct SilentPrompter : Prompter {
    std::vector<QString> shown;
    void error(const QString& t) override { shown.push_back(t); }
    void info(const QString& t) override { shown.push_back(t); }
    bool okCancel(const QString&) override { return true; }
};

struct EntryRoad : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    SilentPrompter prompt;
    MainWindow* window = nullptr;
    std::unique_ptr<MainWindow> w;

    // The settings after "AppPath" (User keys, then the sections) and the manual-entry rows.
    void Start(const std::string& rest, const std::vector<std::string_view>& entryRows)
    {
        fs::create_directories(data);
        const std::string ini = "[User]\nAppPath=" + data.string() + "\n" + rest;
        ASSERT_TRUE(qz::test::WriteWindowsText(data / "QZ_Varnet.ini", ini));
        ASSERT_TRUE(qz::WriteTableFile(data / "QZ_ENTRY.DAT", entryRows));
        w = qz::test::WindowWithServices(dir.root(), prompt, window, qz::app::InstallEntryServices);
        ASSERT_TRUE(w->startUp());
    }
    void TearDown() override
    {
        if (w) w->close();
    }
};

} // namespace

TEST_F(EntryRoad, SlotButtonEntryIsStoredSentAndListed)
{
    const fs::path out = dir.root() / "wolf";
    fs::create_directories(out);
    Start("MCCnt=1\nEntry=1\nEntry2=0\n[MC1]\nMcd=9998\nName=手入力\nConnect=1\nOutSend=0\n"
          "[WOLF]\nOutput=1\nPath=" + out.string() + "\n",
          {"E01,身長,1,", "E02,体重,1,"});

    // The operator, on whatever modal window is in front: the entry window is filled and stored
    // once, every message box is answered with OK, and the entry window is closed after the store.
    std::vector<QString> boxes;
    bool filled = false, stored = false;
    QTimer operatorHand;
    QElapsedTimer bound;
    bound.start();
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QWidget* front = QApplication::activeModalWidget();
        // A window that never gets where it should is closed after a generous bound; the checks fail.
        if (front && bound.elapsed() > 60000) {
            front->close();
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(front)) {
            boxes.push_back(box->text());
            if (box->text() == QStringLiteral("更新・送信完了しました。")) stored = true;
            box->button(QMessageBox::Ok)->click();
        } else if (auto* form = qobject_cast<qz::entry::FormEntry*>(front)) {
            if (!filled) {
                filled = true;
                form->TxtID->setText(QStringLiteral("123"));
                form->TxtData[0]->setText(QStringLiteral("170.5"));
                form->TxtData[1]->setText(QStringLiteral("60"));
                // The operator presses the window's silver store button.
                QMetaObject::invokeMethod(form, [form] { form->BtnUpdate->click(); }, Qt::QueuedConnection);
            } else if (stored) {
                form->close();
            }
        }
    });
    operatorHand.start(20);
    w->slotAction(1);   // returns when the modal entry window has closed
    operatorHand.stop();

    EXPECT_TRUE(filled);
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("データを更新します。"), QStringLiteral("更新・送信完了しました。")}));
    const fs::path db = data / "QZ_Varnet.hvm";
    const std::string key = qz::test::QueryText(db, "SELECT KEYNO FROM T_KENSAHEAD WHERE KENSAKIKICD = '9998'");
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(qz::test::QueryText(db, "SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO = '" + key + "'"), "30");
    EXPECT_EQ(qz::test::QueryText(db, "SELECT GROUP_CONCAT(KENSADT, '|') FROM T_KENSABODY WHERE KEYNO = '" + key + "'"),
              "170.5|60");

    auto* pages = w->findChild<qz::lists::ResultPages*>();
    qz::lists::ResultListView* today = pages->list(qz::lists::ResultPages::Today);
    ASSERT_EQ(today->rowCount(), 1);
    EXPECT_EQ(today->keyAt(0), key);

    int files = 0;
    for (const auto& e : fs::directory_iterator(out)) files += e.path().extension() == ".csv";
    EXPECT_EQ(files, 1);
}

TEST_F(EntryRoad, AThirdEntryWindowIsRefusedUnderTheProgramsTitle)
{
    // With a J-DOME slot the program's messages carry that title. Entry2 other than 0 as a number
    // lets two windows be open.
    Start("MCCnt=2\nEntry=1\nEntry2=2\n[MC1]\nMcd=9998\nName=手入力\nConnect=1\n"
          "[MC2]\nMcd=2380\nName=健診\nConnect=0\n",
          {"E01,身長,1,"});
    w->slotAction(1);
    w->slotAction(1);
    std::vector<QString> boxes;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.push_back(box->windowTitle() + "|" + box->text());
            box->button(QMessageBox::Ok)->click();
        }
    });
    operatorHand.start(20);
    w->slotAction(1);
    operatorHand.stop();
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("J-DOME|どちらかの画面を閉じて下さい。")}));
}

// Entry2 0 as a number ("0", "00", "0.0") or no number at all opens the one modal window; another
// number the modeless ones.
TEST_F(EntryRoad, Entry2ZeroAsANumberOrNoNumberOpensTheModalWindow)
{
    struct Case {
        const char* entry2;
        bool modal;
    } cases[] = {{"0", true}, {"00", true}, {"0.0", true}, {"abc", true}, {"1", false}, {"2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry2);
        if (w) w->close();
        w.reset();
        Start(std::string("MCCnt=1\nEntry=1\nEntry2=") + c.entry2 + "\n[MC1]\nMcd=9998\nName=手入力\nConnect=1\n",
              {"E01,身長,1,"});
        bool sawModal = false;
        QTimer operatorHand;
        QObject::connect(&operatorHand, &QTimer::timeout, [&] {
            if (auto* entry = qobject_cast<qz::entry::FormEntry*>(QApplication::activeModalWidget())) {
                sawModal = true;
                entry->close();
            }
        });
        operatorHand.start(20);
        w->slotAction(1);
        operatorHand.stop();
        EXPECT_EQ(sawModal, c.modal);
        int shownModeless = 0;
        for (auto* f : w->findChildren<qz::entry::FormEntry*>()) shownModeless += f->isVisible() && !f->isModal();
        EXPECT_EQ(shownModeless, c.modal ? 0 : 1);
    }
}

TEST_F(EntryRoad, ModelessWindowsLabelWindowsAndTheRackWindow)
{
    Start("MCCnt=2\nEntry=1\nEntry2=1\n[MC1]\nMcd=9998\nName=手入力\nConnect=1\n"
          "[MC2]\nMcd=0120\nName=ラック\nConnect=0\nIDEntry=4\n",
          {"E01,身長,1,"});

    // Two modeless entry windows, then the message for a third.
    w->slotAction(1);
    w->slotAction(1);
    auto forms = w->findChildren<qz::entry::FormEntry*>();
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(forms[0]->windowTitle(), QStringLiteral("手入力(1)"));
    EXPECT_EQ(forms[1]->windowTitle(), QStringLiteral("手入力(2)"));
    EXPECT_EQ(forms[1]->ComboKai, nullptr);
    std::vector<QString> boxes;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.push_back(box->windowTitle() + "|" + box->text());
            box->button(QMessageBox::Ok)->click();
        }
    });
    operatorHand.start(20);
    w->slotAction(1);
    operatorHand.stop();
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("QZ_Varnet|どちらかの画面を閉じて下さい。")}));
    EXPECT_EQ(w->findChildren<qz::entry::FormEntry*>().size(), 2);

    // The label windows: one each, brought to the front when opened again.
    for (const char* item : {"バーコード入力画面(&B)", "ラベル入力画面(&E)", "バーコード入力画面(&B)"})
        for (QAction* a : w->menuBar()->actions().front()->menu()->actions())
            if (a->text() == QString::fromUtf8(item)) {
                EXPECT_TRUE(a->isEnabled());
                a->trigger();
            }
    EXPECT_EQ(w->findChildren<qz::entry::FormBarcode*>().size(), 1);
    EXPECT_EQ(w->findChildren<qz::entry::FormLabel*>().size(), 1);

    // The rack window: opened by the rack button, closed from its own menu, opened again.
    auto* rackButton = w->findChild<qz::controls::TobrenXPButton*>("rack2");
    ASSERT_NE(rackButton, nullptr);
    w->rackTable().ids[5] = "typed before";
    QTest::mouseClick(rackButton, Qt::LeftButton);
    auto* rack = w->findChild<qz::entry::FormPosition*>();
    ASSERT_NE(rack, nullptr);
    EXPECT_TRUE(rack->isVisible());
    EXPECT_EQ(w->rackTable().ids[5], "") << "opening empties every position";
    rack->TxtKid[2]->setText(QStringLiteral("88"));
    rack->positionLeft(2);
    rack->close();
    EXPECT_EQ(w->rackTable().ids[2], "88") << "closing keeps the typed IDs";
    QTest::mouseClick(rackButton, Qt::LeftButton);
    ASSERT_NE(w->findChild<qz::entry::FormPosition*>(), nullptr);
    EXPECT_TRUE(w->findChild<qz::entry::FormPosition*>()->isVisible());
}
