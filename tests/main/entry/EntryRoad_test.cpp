// The main window with the program's entry services: the manual-entry slot's button opens the
// entry window, the typed values are stored and sent at once, and the record shows in today's list
// as sent while the output target's file exists.
#include "main/app/EntryServices.h"
#include "main/entry/FormEntry.h"
#include "main/foundation/AtomicFile.h"
#include "main/foundation/SettingsTables.h"
#include "main/foundation/TextCodec.h"
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "tests/support/QueryText.h"
#include "tests/support/TempDataDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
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

} // namespace

TEST(EntryRoad, SlotButtonEntryIsStoredSentAndListed)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    const fs::path out = dir.root() / "wolf";
    fs::create_directories(data);
    fs::create_directories(out);
    const std::string ini = "[User]\nMCCnt=1\nAppPath=" + data.string() +
                            "\nEntry=1\nEntry2=0\n[MC1]\nMcd=9998\nName=手入力\nConnect=1\nOutSend=0\n"
                            "[WOLF]\nOutput=1\nPath=" + out.string() + "\n";
    std::string crlf;
    for (char c : ini) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(qz::WriteFileAtomic(data / "QZ_Varnet.ini", qz::ToCp932(crlf)));
    ASSERT_TRUE(qz::WriteTableFile(data / "QZ_ENTRY.DAT", {"E01,身長,1,", "E02,体重,1,"}));

    SilentPrompter prompt;
    MainWindow* window = nullptr;
    MainWindowOptions o;
    o.binFolder = dir.root();
    o.prompter = &prompt;
    qz::app::InstallEntryServices(o.services, window);
    auto w = std::make_unique<MainWindow>(std::move(o));
    window = w.get();
    ASSERT_TRUE(w->startUp());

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
                QMetaObject::invokeMethod(form, [form] { form->update(); }, Qt::QueuedConnection);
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
    w->close();
}
