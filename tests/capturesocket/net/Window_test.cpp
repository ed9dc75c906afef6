// The socket capture window on its settings: caption, kind buttons enabled from the start, a start
// that fails keeps the buttons, stopping changes none, a client link still up refuses a second
// start, and an emptied address box disables every button, the end button too (the close box still
// ends the program).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>

#include <fstream>
#include <memory>

#include "capturesocket/shell/SocketCapture.h"
#include "capturesocket/shell/SocketWindow.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capturesocket/PumpUntil.h"
#include "tests/support/EnterSweep.h"
#include "tests/support/LayoutCheck.h"

using namespace qz::socketcap;
constexpr auto ReadText = &qz::capture::test::CaptureFixture::ReadText;

using qz::socketcap::test::PumpUntil;

// The command tail of instrument 1740 in slot 3, its window shown, of the fixture's folder.
qz::shell::CommandTail Slot3Of1740(const qz::capture::test::CaptureFixture& f)
{
    qz::shell::CommandTail tail;
    tail.mcd = "1740";
    tail.display = "1";
    tail.slot = "3";
    tail.baseFolder = f.base().string();
    return tail;
}

TEST(SocketWindow, CaptionButtonsAndAFailedStart) {
    qz::capture::test::CaptureFixture f;
    // No local address (every interface), no display name, a remote port that is no number.
    std::ofstream(f.base() / "QZ_Varnet.ini", std::ios::binary)
        << "[MC3]\r\nName=GA-1\r\nName2=\r\nLocalIP=\r\nLocalPort=0\r\nRemoteIP=127.0.0.1\r\nRemotePort=x9\r\n";
    SocketCapture app(Slot3Of1740(f));
    app.Load();
    SocketWindow w(app);
    w.FillFromSettings();
    EXPECT_EQ(w.windowTitle().toStdString(), "(1740) GA-1");
    EXPECT_EQ(w.Box(0)->text(), "");
    EXPECT_EQ(w.Box(3)->text(), "x9");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(w.Kind(i)->isEnabled()) << i;
    EXPECT_TRUE(w.Kind(0)->isChecked());
    EXPECT_FALSE(w.StartButton()->isEnabled());
    EXPECT_TRUE(w.StopButton()->isEnabled());

    // A client whose start fails at the port's conversion: logged, the buttons as they were.
    w.Kind(1)->click();
    w.StartButton()->setEnabled(true);
    w.StartButton()->click();
    EXPECT_NE(ReadText(f.base() / "TCPClient.LOG").find("[MainForm.Command1_Click(MainForm)   ] 13=Type mismatch"),
              std::string::npos);
    EXPECT_TRUE(w.StartButton()->isEnabled());

    // A real start: start off, stop on; a second start while the link is up fails up the chain.
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    w.Box(3)->setText(QString::number(peer.serverPort()));
    w.StartButton()->click();
    EXPECT_FALSE(w.StartButton()->isEnabled());
    EXPECT_TRUE(w.StopButton()->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return ReadText(f.base() / "TCPClient.LOG").find("event Connect") != std::string::npos; }));
    EXPECT_FALSE(app.StartLink("127.0.0.1", std::to_string(peer.serverPort())));
    EXPECT_NE(ReadText(f.base() / "TCPClient.LOG").find("=Invalid operation at current state"), std::string::npos);
    w.StopButton()->click();
    EXPECT_FALSE(w.StartButton()->isEnabled());
    EXPECT_TRUE(w.StopButton()->isEnabled());

    // Leaving an emptied box: the kinds and every button follow the boxes, the end button too.
    w.Box(1)->setText("");
    emit w.Box(1)->editingFinished();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(w.Kind(i)->isEnabled()) << i;
    EXPECT_FALSE(w.StartButton()->isEnabled());
    EXPECT_FALSE(w.StopButton()->isEnabled());
    EXPECT_FALSE(w.ClearButton()->isEnabled());
    EXPECT_FALSE(w.EndButton()->isEnabled());
    // All four filled: every button follows.
    w.Box(0)->setText("127.0.0.1");
    w.Box(1)->setText("0");
    emit w.Box(1)->editingFinished();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(w.Kind(i)->isEnabled()) << i;
    EXPECT_TRUE(w.StartButton()->isEnabled());
    EXPECT_TRUE(w.ClearButton()->isEnabled());
    EXPECT_TRUE(w.EndButton()->isEnabled());
    // With the boxes emptied again the close box still ends the program.
    int status = -1;
    app.ended = [&](int s) { status = s; };
    w.Box(3)->setText("");
    emit w.Box(3)->editingFinished();
    EXPECT_FALSE(w.EndButton()->isEnabled());
    w.close();
    EXPECT_EQ(status, 0);
}

// The window of slot 3 filled from settings with every address box set.
struct FilledWindow {
    qz::capture::test::CaptureFixture f;
    std::unique_ptr<SocketCapture> app;
    std::unique_ptr<SocketWindow> w;
    FilledWindow() {
        std::ofstream(f.base() / "QZ_Varnet.ini", std::ios::binary)
            << "[MC3]\r\nName=GA-1\r\nName2=\r\nLocalIP=127.0.0.1\r\nLocalPort=0\r\nRemoteIP=127.0.0.1\r\nRemotePort=1\r\n";
        app = std::make_unique<SocketCapture>(Slot3Of1740(f));
        app->Load();
        w = std::make_unique<SocketWindow>(*app);
        w->FillFromSettings();
    }
};

TEST(SocketWindow, EnterInTheBoxesPressesNoButton) {
    FilledWindow fw;
    SocketWindow& w = *fw.w;
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(w);
    EXPECT_EQ(sweep.boxes, 4);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_EQ(w.Box(3)->text(), "1");
}

TEST(SocketWindow, EveryControlShowsWhole) {
    FilledWindow fw;
    fw.w->show();
    const std::vector<std::string> faults = qz::test::LayoutFaults(*fw.w);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    fw.w->hide();
}
