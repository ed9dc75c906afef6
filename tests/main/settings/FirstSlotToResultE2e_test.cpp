// From a first start to a first result through the windows alone: QZ_Varnet on an empty data
// folder opens the instrument-slot window, the operator puts the blood count analyser into slot 1
// on the simulated instrument's pseudo-terminal and saves; the start-up runs again, slot 1
// connects, the instrument sends, and the result is in today's list.
#include "main/app/SettingsServices.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/labelframe/WpXPLab.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/MainWindow.h"
#include "main/mainwindow/lists/ResultListModel.h"
#include "main/mainwindow/lists/ResultPages.h"
#include "main/settings/FormKihon.h"
#include "tests/capture/serialkit/SerialSim.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/main/mainwindow/WindowWithServices.h"
#include "tests/support/EventWait.h"
#include "tests/support/ReadText.h"
#include "tests/support/TempDataDir.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace qz::mainwindow;

struct MainPrompter : Prompter {
    std::vector<QString> infos, errors;
    void error(const QString& t) override { errors.push_back(t); }
    void info(const QString& t) override { infos.push_back(t); }
    bool okCancel(const QString&) override { return true; }
};

// The operator at the instrument-slot window: the analyser from the list into slot 1, the
// pseudo-terminal typed as its port, connect at start, the patient ID from the instrument, save.
void Operate(qz::settings::FormKihon& form, const std::string& device)
{
    auto* list = form.findChild<QTreeWidget*>("LViewKiki");
    auto items = list->findItems("0530", Qt::MatchExactly, 0);
    ASSERT_EQ(items.size(), 1);
    list->setCurrentItem(items.front());
    emit list->itemDoubleClicked(items.front(), 0);
    auto* port = form.findChild<qz::SComboBox*>("comboPort");
    port->EditBox()->setText(QString::fromStdString(device));
    emit port->EditBox()->textEdited(port->EditBox()->text());
    using qz::settings::Col;
    for (auto [col, caption] : {std::pair{Col::Connect, "する"}, {Col::IDEntry, "検査機器"}})
        for (auto* b : form.findChild<qz::controls::WpXPLab*>(QString("group%1").arg(col))->findChildren<QRadioButton*>())
            if (b->text() == QString::fromUtf8(caption)) b->click();
    form.findChild<QPushButton*>("BtnUpd")->click();
}

} // namespace

TEST(SlotRoad, FirstStartToAFirstResultThroughTheWindows)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    // The analyser stamps the result with its own date: today's, so that today's list shows it.
    const std::string today = QDate::currentDate().toString(QStringLiteral("yyMMdd")).toStdString();
    qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\nsend <STX>D1U" + today + "\\x20000000001234"
        "\\x20\\x20\\x20\\x20\\x20\\x20\\x20"
        "0065\\x200145001450" "0065\\x200145001450" "0065\\x200145001450" "0065\\x200145001450"
        "0065\\x200145001450" "0065\\x200145001450<ETX>\nclosed 60000\n");

    MainPrompter prompt;
    qz::detail::test::FakePrompter formPrompt;
    MainWindow* window = nullptr;
    auto w = qz::test::WindowWithServices(qz::test::BinDir(), prompt, window, [&](auto& services, auto& at) {
        qz::app::InstallSettingsServices(services, at, &formPrompt);
    });

    // The window opens modally inside the start-up: the operator acts once it is up.
    bool operated = false;
    QTimer operatorTimer;
    QObject::connect(&operatorTimer, &QTimer::timeout, [&] {
        auto* form = qobject_cast<qz::settings::FormKihon*>(QApplication::activeModalWidget());
        if (!form || operated) return;
        operated = true;
        Operate(*form, sim.Device());
        // A refused save leaves the window open: close it so the start-up goes on.
        if (form->isVisible()) form->done(0);
    });
    operatorTimer.start(50);
    ASSERT_TRUE(w->startUp());
    operatorTimer.stop();
    ASSERT_TRUE(operated);
    ASSERT_FALSE(prompt.infos.empty());
    EXPECT_EQ(prompt.infos.front(), QStringLiteral("初回起動ですので設定画面を開きます。"));
    ASSERT_FALSE(formPrompt.messages.empty());
    ASSERT_EQ(formPrompt.last(), "更新完了しました。") << formPrompt.messages.front();
    EXPECT_EQ(window->settings().Get("MC1", "Port"), sim.Device());

    const fs::path captureLog = data / "OstrelAPP0530.log";
    ASSERT_TRUE(qz::test::EventsUntil([&] { return w->slotConnected(1); }, 60000));
    ASSERT_TRUE(qz::test::EventsUntil(
        [&] { return qz::test::ReadCp932Text(captureLog).find("受信開始") != std::string::npos; }, 60000))
        << qz::test::ReadCp932Text(data / "QZ_Varnet.log");
    sim.Go();
    auto* pages = w->findChild<qz::lists::ResultPages*>();
    ASSERT_TRUE(pages);
    qz::lists::ResultListView* todayList = pages->list(qz::lists::ResultPages::Today);
    EXPECT_TRUE(qz::test::EventsUntil([&] { return todayList->rowCount() > 0; }, 60000))
        << qz::test::ReadCp932Text(captureLog) << qz::test::ReadCp932Text(data / "QZ_Varnet.log");
    w->close();
}
