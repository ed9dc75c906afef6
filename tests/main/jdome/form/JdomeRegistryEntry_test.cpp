// QZ_Varnet with its instrument slot 1 set to the J-DOME registry: the entry button with a patient
// ID opens the registry window on today's new record; the lab values come from the linked
// product's page (a small HTTP server here that writes the hand-over file, once late and once
// not at all) into the empty boxes; the store writes the 84 items that today's list then shows;
// reopened from the list, a copy from the patient's past record keeps the patient shown.
#include "base/database/Kanjya.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/healthcheck/LaboFile.h"
#include "main/healthcheck/LaboWait.h"
#include "main/jdome/JdomeSlotPreset.h"
#include "main/jdome/form/FormJdome.h"
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "tests/main/healthcheck/RoadSupport.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDataDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace {

using qz::healthcheck::test::AnsweringPrompter;
using qz::healthcheck::test::Today;
using qz::healthcheck::test::WriteCp932;

// The linked product's page: "labo.cgi?labo_inp=<id>=<date>=auto_close" leaves "<id>.lab" in the
// hand-over folder, `delayMs` after the answer; with `write` false it leaves nothing.
class LaboPage : public QTcpServer {
public:
    fs::path folder;
    std::string lines;
    int delayMs = 0;
    bool write = true;
    std::vector<std::string> asked;

    LaboPage()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray head = s->readAll();
                    const QByteArray target = head.split(' ').value(1);
                    const QString query = QUrl::fromPercentEncoding(target.mid(target.indexOf('?') + 1));
                    asked.push_back(target.toStdString());
                    s->write("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
                    s->disconnectFromHost();
                    const QStringList parts = query.mid(query.indexOf('=') + 1).split('=');
                    if (!write || parts.size() < 3) return;
                    const fs::path file = folder / (parts[0].toStdString() + ".lab");
                    QTimer::singleShot(delayMs, this, [file, text = "header\nheader\n" + lines] { WriteCp932(file, text); });
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
};

qz::jdome::FormJdome* OpenForm()
{
    return qobject_cast<qz::jdome::FormJdome*>(QApplication::activeModalWidget());
}

// Every message of the road goes to the test's prompter; any other modal window (a message box
// the program raised itself) would wait for a click that never comes. It is closed at once and
// kept for the test to report.
class StrayModals : public QObject {
public:
    std::vector<std::string> seen;
    StrayModals()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || qobject_cast<qz::jdome::FormJdome*>(m)) return;
            seen.push_back(m->metaObject()->className() + (" " + m->windowTitle().toStdString()));
            m->close();
        });
        timer_.start(100);
    }

private:
    QTimer timer_;
};

// A failed check inside the open window ends the window too, so the test goes on to report it.
struct CloseOnExit {
    QPointer<QDialog> dialog;
    ~CloseOnExit()
    {
        if (dialog && dialog->isVisible()) dialog->reject();
    }
};

// The lab-value button, then the window's message about the fetch (bounded wait).
bool Fetch(QWidget* form, AnsweringPrompter& prompt)
{
    const std::size_t before = prompt.infos.size() + prompt.errors.size();
    form->findChild<QPushButton*>(QStringLiteral("BtnLaboGet"))->click();
    return qz::test::EventsUntil([&] { return prompt.infos.size() + prompt.errors.size() > before; });
}

template <typename W = QLineEdit>
W* At(QWidget* form, const char* name)
{
    return form->findChild<W*>(QString::fromUtf8(name));
}

bool RowListed(qz::mainwindow::MainWindow& w, const std::string& key)
{
    auto* pages = w.findChild<qz::lists::ResultPages*>();
    qz::lists::ResultListView* list = pages->list(qz::lists::ResultPages::Today);
    for (int row = 0; row < list->view()->model()->rowCount(); ++row)
        if (list->keyAt(row) == key) return true;
    return false;
}

} // namespace

TEST(JdomeRoad, EntryButtonFetchStoreAndACopyThatKeepsThePatient)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    LaboPage page;
    ASSERT_TRUE(page.listen(QHostAddress::LocalHost));
    page.folder = dir.root() / "divedo";
    fs::create_directories(page.folder);
    WriteCp932(data / "QZ_Varnet.ini",
               "[User]\nMCCnt=1\nAppPath=" + data.string() + "\n"
               "[Kenshin]\nLaboFolder=" + page.folder.string() +
               "\nLocalServer=http://127.0.0.1:" + std::to_string(page.serverPort()) + "\n");
    ASSERT_EQ(qz::jdome::JdomeSlotPreset(qz::NtIni(data)), qz::jdome::SlotPresetResult::Written);
    fs::create_directories(data / "QZ_CommOut");
    StrayModals strays;

    qz::healthcheck::test::RoadWindow road(dir.root());
    ASSERT_TRUE(road.start());
    qz::mainwindow::MainWindow& w = *road.main;
    AnsweringPrompter& prompt = road.prompt;
    const std::size_t startErrors = road.startErrors;

    qz::db::KanjyaSave(w.database(), "555", "山田太郎", "ﾔﾏﾀﾞ ﾀﾛｳ", "1", "19500402", "");
    w.database().exec("INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, KENSAHM, KENSAKIKICD, STATUS)"
                      " VALUES ('00009001', '555', '20200101', '000000', '2380', '20')");
    w.database().exec("INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSADT) VALUES"
                      " ('00009001', '0001', '2380000', '1'), ('00009001', '0002', '2380030', '4'),"
                      " ('00009001', '0003', '2380010', '150')");

    // The page's answers: at once, then a while after the request; each fills only what is empty.
    const std::string asked = "/~qzn/labo.cgi?labo_inp=555=" +
                              QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toStdString() + "=auto_close";
    bool stored = false;
    QTimer::singleShot(0, [&] {
        CloseOnExit close{OpenForm()};
        qz::jdome::FormJdome* form = OpenForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->pastCount(), 1);
        At(form, "TxtKg")->setText("65");
        page.lines = "身長：170.2\n体重：70\n尿淡泊：(+)\n";
        ASSERT_TRUE(Fetch(form, prompt));
        ASSERT_EQ(page.asked.size(), 1u);
        EXPECT_EQ(page.asked.back(), asked);
        EXPECT_EQ(prompt.infos.back().toStdString(), qz::healthcheck::kLaboUpdated);
        EXPECT_EQ(At(form, "TxtCm")->text(), "170.2");
        EXPECT_EQ(At(form, "TxtKg")->text(), "65");
        EXPECT_TRUE(At<QRadioButton>(form, "OpNyou3")->isChecked());

        page.lines = "身長：180\nHbA1c(NGSP値)：6.8\n尿淡泊：(3+)\n";
        page.delayMs = 1500;
        ASSERT_TRUE(Fetch(form, prompt));
        EXPECT_EQ(page.asked.size(), 2u);
        EXPECT_EQ(prompt.infos.back().toStdString(), qz::healthcheck::kLaboUpdated);
        EXPECT_EQ(At(form, "TxtA1c")->text(), "6.8");
        EXPECT_EQ(At(form, "TxtCm")->text(), "170.2");
        EXPECT_TRUE(At<QRadioButton>(form, "OpNyou3")->isChecked());

        At<QCheckBox>(form, "ChkDoui")->setChecked(true);
        At(form, "TxtBP1")->setText("128");
        At(form, "TxtBP2")->setText("76");
        At<QRadioButton>(form, "OpKituen3")->setChecked(true);
        At<QPushButton>(form, "BtnUpdate")->click();
        stored = form->stored();
    });
    w.findChild<QLineEdit*>("txtKId")->setText("555");
    w.findChild<QPushButton*>("btnKenshin")->click();
    ASSERT_TRUE(stored);
    EXPECT_EQ(prompt.infos.back(), QStringLiteral("更新完了しました。"));
    EXPECT_EQ(prompt.errors.size(), startErrors) << prompt.errors.back().toStdString();

    qz::sql::Statement head(w.database(), "SELECT KEYNO FROM T_KENSAHEAD WHERE KANJYAID = '555' AND KENSAYMD = ?1");
    head.bind(1, Today());
    ASSERT_TRUE(head.step());
    const std::string key = head.text(0);
    std::map<std::string, std::string> items;
    qz::sql::Statement body(w.database(), "SELECT KENSACD, KENSADT FROM T_KENSABODY WHERE KEYNO = ?1");
    body.bind(1, key);
    while (body.step()) items[body.text(0)] = body.text(1);
    ASSERT_EQ(items.size(), 84u);
    EXPECT_EQ(items["2380000"], "1");
    EXPECT_EQ(items["2380010"], "170.2");
    EXPECT_EQ(items["2380020"], "65");
    EXPECT_EQ(items["2380060"], "3");
    EXPECT_EQ(items["2380540"], "6.8");
    EXPECT_EQ(items["2380610"], "3");
    EXPECT_EQ(items["2380830"], "0");
    EXPECT_TRUE(RowListed(w, key));

    // Reopened from today's list: a copy of the past record keeps the patient and date shown; the
    // page that writes nothing ends in the missing-file message once the window's bound has passed.
    page.write = false;
    bool copied = false;
    QTimer::singleShot(0, [&] {
        CloseOnExit close{OpenForm()};
        qz::jdome::FormJdome* form = OpenForm();
        ASSERT_NE(form, nullptr);
        At(form, "TxtShimei")->setText("山田 太郎");
        auto* list = At<QTreeWidget>(form, "LViewPast");
        ASSERT_EQ(list->topLevelItemCount(), 1);
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        At<QPushButton>(form, "BtnCopy")->click();
        EXPECT_EQ(prompt.questions.back(), QStringLiteral("既に入力データがありますが、過去データからデータをコピーしますか。"));
        EXPECT_EQ(At(form, "TxtKanjyaid")->text(), "555");
        EXPECT_EQ(At(form, "TxtShimei")->text(), "山田 太郎");
        EXPECT_EQ(At(form, "TxtKensaYmd")->text().toStdString(), Today());
        EXPECT_TRUE(At<QRadioButton>(form, "OpTuuin4")->isChecked());
        EXPECT_EQ(At(form, "TxtCm")->text(), "150");
        EXPECT_FALSE(At<QCheckBox>(form, "ChkDoui")->isChecked());
        EXPECT_EQ(form->keyNo(), key);
        copied = true;

        At(form, "TxtA1c")->clear();
        form->laboWait().setBounds(std::chrono::milliseconds(500), std::chrono::milliseconds(50));
        ASSERT_TRUE(Fetch(form, prompt));
        EXPECT_EQ(page.asked.size(), 3u);
        EXPECT_EQ(prompt.infos.back().toStdString(), qz::healthcheck::kLaboNoFile);
        EXPECT_FALSE(fs::exists(page.folder / "555.lab"));
        EXPECT_TRUE(At(form, "TxtA1c")->text().isEmpty());
        EXPECT_TRUE(At<QPushButton>(form, "BtnLaboGet")->isEnabled());
    });
    auto* pages = w.findChild<qz::lists::ResultPages*>();
    emit pages->list(qz::lists::ResultPages::Today)->openRequested(QString::fromStdString(key));
    EXPECT_TRUE(copied);
    EXPECT_TRUE(strays.seen.empty()) << strays.seen.front();
    w.close();
}
