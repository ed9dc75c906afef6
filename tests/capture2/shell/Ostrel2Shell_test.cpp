// Ostrel2's start, dispatch, stop and end on a pseudo-terminal, with loops that stand in for the
// protocol loops, and the terminal panel's use of the port while no loop holds it.
#include "capture2/shell/Ostrel2Controller.h"
#include "capture2/shell/Ostrel2Window.h"
#include "tests/support/EnterSweep.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MessageBoxAnswer.h"
#include "capture2/shell/TerminalPanel.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "serial/Port.h"
#include "tests/capture/serialkit/PtyPair.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>


namespace {

namespace fs = std::filesystem;
using qz::capture2::LoopContext;
using qz::capture2::LoopEnd;
using qz::capture2::LoopRow;
using qz::capture2::Ostrel2Controller;

// Answers ENQ with ACK until the stop: shows that the loop holds the port.
LoopEnd AnswerUntilStop(LoopContext& lc, const LoopRow&)
{
    for (;;) {
        const auto r = lc.waiter.Wait(&lc.port, qz::serial::Waiter::Want::Read, -1);
        if (r == qz::serial::WaitResult::Stopped) return LoopEnd::Stopped;
        if (r == qz::serial::WaitResult::PortLost) return LoopEnd::PortLost;
        if (lc.port.Read(64).find('\x05') != std::string::npos) lc.port.Write("\x06");
    }
}

LoopEnd LoseThePort(LoopContext&, const LoopRow&) { return LoopEnd::PortLost; }

const LoopRow* TestLoops(std::string_view code)
{
    static constexpr LoopRow kRows[] = {{"0980", AnswerUntilStop}, {"1190", LoseThePort}};
    for (const LoopRow& r : kRows)
        if (r.code == code) return &r;
    return nullptr;
}

struct Program {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    qz::serial::test::PtyPair pty;
    std::unique_ptr<Ostrel2Controller> c;
    QStringList pane;
    int exitCode = -1;

    explicit Program(const std::string& code, const std::string& slotKeys = "")
    {
        fs::create_directories(data);
        WriteIni(slotKeys.empty() ? "Port=" + pty.SlavePath() + "\r\nBaudRate=9600\r\nDataBits=8\r\nParity=n\r\n"
                                                         "StopBits=1\r\nHandshake=N\r\nTimeOut=1000\r\n"
                                  : slotKeys);
        c = std::make_unique<Ostrel2Controller>(qz::shell::CommandTail{code, "0", "1", data.string(), "", "0", ""});
        c->SetLoopLookup(TestLoops);
        QObject::connect(c.get(), &Ostrel2Controller::paneLine, [this](const QString& l) { pane << l; });
        QObject::connect(c.get(), &Ostrel2Controller::finished, [this](int code) { exitCode = code; });
    }
    void WriteIni(const std::string& slotKeys, const std::string& name2 = "HA-8180")
    {
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinWKPath=" + (data / "wk").string() + "\r\n[MC1]\r\nName=HA\r\nName2=" +
                                        name2 + "\r\n" + slotKeys));
    }
    std::vector<std::string> Log(const std::string& code) const
    {
        std::string bytes;
        qz::ReadFileBytes(data / ("Ostrel" + code + ".log"), bytes);
        std::vector<std::string> lines;
        std::string text = qz::FromCp932(bytes);
        for (std::size_t at = 0; at < text.size();) {
            const auto end = text.find("\r\n", at);
            std::string line = text.substr(at, end - at);
            // Only the message: after the bracket that ends the line's head.
            const auto head = line.find("】");
            lines.push_back(head == std::string::npos ? line : line.substr(head + 3));
            at = end == std::string::npos ? text.size() : end + 2;
        }
        return lines;
    }
    bool Finished()
    {
        return qz::test::WaitFor([&] {
            QCoreApplication::processEvents();
            return exitCode >= 0;
        });
    }
};

bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

std::vector<std::string> Heads(const std::vector<std::string>& lines)
{
    // The messages without their tails (what follows " -- ").
    std::vector<std::string> out;
    for (const auto& l : lines) {
        const auto at = l.find(" -- ");
        out.push_back(at == std::string::npos ? l : l.substr(0, at + 4));
    }
    return out;
}

TEST(Ostrel2Controller, StartRunsTheLoopOfTheCodeAndTheEndIsLoggedInItsOrder)
{
    Program p("0980");
    p.c->Load();
    p.c->Start();
    ASSERT_TRUE(p.c->PortConnected());
    EXPECT_TRUE(p.c->LoopHoldsPort());
    // The loop has the port: it answers the instrument.
    p.pty.Write("\x05");
    EXPECT_EQ(p.pty.ReadExactly(1), "\x06");

    p.c->End();
    ASSERT_TRUE(p.Finished());
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_FALSE(p.c->PortConnected());
    const std::vector<std::string> expected = {"プログラム開始 -- ",
                                               "通信条件(Condition) " + p.pty.SlavePath() + ":baud=9600 parity=なし data=8 stop=1:なし:1000",
                                               "",
                                               "受信開始(Wait) -- ",
                                               "プログラム終了 -- ",
                                               "プログラム終了(kaijyo) -- ",
                                               "接続終了 -- ",
                                               "プログラム終了(Query) -- "};
    EXPECT_EQ(Heads(p.Log("0980")), expected);
    // The pane: the start, condition and wait lines, the end and the close of the port.
    ASSERT_EQ(p.pane.size(), 5);
    EXPECT_TRUE(p.pane[0].startsWith(QStringLiteral("プログラム開始 --   0980--:")));
    EXPECT_TRUE(p.pane[3].startsWith(QStringLiteral("プログラム終了 --   ")));
    EXPECT_TRUE(p.pane[4].startsWith(QStringLiteral("接続終了 --   0980:")));
}

TEST(Ostrel2Controller, StartsThatEndTheProgram)
{
    struct Case {
        const char* what;
        std::string code;
        std::string keys;  // empty: a good pseudo-terminal
        std::vector<std::string> heads;
    };
    const Case cases[] = {
        {"code without its leading zero", "980", "",
         {"プログラム開始 -- ", "通信条件(Condition)", "", "受信開始(Wait) -- ", "システムエラー：未対応機器 -- ",
          "プログラム異常終了 -- ", "プログラム終了(kaijyo) -- ", "接続終了 -- ", "プログラム終了(Query) -- "}},
        {"a device that is not there", "0980",
         "Port=/dev/nonexistent-tty\r\nBaudRate=9600\r\nDataBits=8\r\nParity=n\r\nStopBits=1\r\nHandshake=N\r\n"
         "TimeOut=1000\r\n",
         {"プログラム開始 -- ", "接続失敗 -- ", "プログラム異常終了 -- ", "プログラム終了(Query) -- "}},
    };
    for (const Case& tc : cases) {
        Program p(tc.code, tc.keys);
        p.c->Load();
        p.c->Start();
        ASSERT_TRUE(p.Finished()) << tc.what;
        EXPECT_EQ(p.exitCode, 1) << tc.what;
        EXPECT_FALSE(p.c->PortConnected()) << tc.what;
        EXPECT_FALSE(p.c->EndReason().empty()) << tc.what;
        std::vector<std::string> heads = Heads(p.Log(tc.code == "980" ? "0980" : tc.code));
        for (std::string& h : heads)
            if (h.rfind("通信条件(Condition)", 0) == 0) h = "通信条件(Condition)";  // the device differs per run
        EXPECT_EQ(heads, tc.heads) << tc.what;
    }
}

TEST(Ostrel2Controller, ASettingThatNamesNothingKeepsItsSelectionAndThePortOpens)
{
    // Parity "E" (the list has the small letters) and a time-out of no entry keep their first
    // entries without a word; the port opens with them and the loop runs.
    Program p("0980");
    p.WriteIni("Port=" + p.pty.SlavePath() + "\r\nBaudRate=9600\r\nDataBits=8\r\nParity=E\r\nStopBits=1\r\n"
               "Handshake=N\r\nTimeOut=300\r\n");
    p.c->Load();
    p.c->Start();
    ASSERT_TRUE(p.c->PortConnected());
    p.pty.Write("\x05");
    EXPECT_EQ(p.pty.ReadExactly(1), "\x06");
    p.c->End();
    ASSERT_TRUE(p.Finished());
    EXPECT_EQ(p.exitCode, 0);
    const std::vector<std::string> log = p.Log("0980");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "通信条件(Condition) " + p.pty.SlavePath() + ":baud=9600 parity=なし data=8 stop=1:なし:100");
}

TEST(Ostrel2Controller, TheCaptureLogRotatesUnderOstrel2sName)
{
    Program p("0980");
    const fs::path log = p.data / "Ostrel0980.log";
    qz::WriteFileAtomic(log, std::string(1000000, 'x'));
    p.c->Load();  // exactly the limit: appended to
    EXPECT_GT(fs::file_size(log), 1000000u);
    p.c->Load();  // past it: moved to the day's copy, the log starts anew
    const fs::path rotated = p.data / ("Ostrel_ 0980_" + p.c->Context().Now().DashedYmd() + ".log");
    ASSERT_TRUE(fs::exists(rotated));
    EXPECT_GT(fs::file_size(rotated), 1000000u);
    EXPECT_EQ(Heads(p.Log("0980")), std::vector<std::string>{"プログラム開始 -- "});
}

TEST(Ostrel2Controller, ALostPortEndsTheProgramWithItsReason)
{
    Program p("1190");
    p.c->Load();
    p.c->Start();
    ASSERT_TRUE(p.Finished());
    EXPECT_EQ(p.exitCode, 1);
    EXPECT_NE(p.c->EndReason().find("接続が切れました"), std::string::npos);
    const auto lines = p.Log("1190");
    const auto heads = Heads(lines);
    ASSERT_GE(heads.size(), 4u);
    EXPECT_TRUE(StartsWith(lines[lines.size() - 4], "プログラム異常終了 -- 【 " + p.pty.SlavePath() + "の接続が切れました 】1190--:"));
    EXPECT_EQ(heads[heads.size() - 3], "プログラム終了(Query) -- ");
    EXPECT_EQ(heads[heads.size() - 2], "プログラム終了(kaijyo) -- ");
    EXPECT_EQ(heads.back(), "接続終了 -- ");
}

TEST(Ostrel2Controller, StopAndStartAgainRereadsTheSettings)
{
    Program p("0980");
    QStringList caption;
    QObject::connect(p.c.get(), &Ostrel2Controller::captionChanged, [&](const QString& t) { caption << t; });
    p.c->Load();
    p.c->Start();
    p.c->Stop();
    EXPECT_FALSE(p.c->PortConnected());
    EXPECT_FALSE(p.c->LoopHoldsPort());
    p.WriteIni("Port=" + p.pty.SlavePath() + "\r\nBaudRate=19200\r\nDataBits=7\r\nParity=e\r\nStopBits=1\r\nHandshake=R\r\n"
               "TimeOut=1000\r\n",
               "HA-8180 No.2");
    p.c->Start();
    ASSERT_TRUE(p.c->LoopHoldsPort());
    ASSERT_EQ(caption.size(), 2);
    EXPECT_EQ(caption[0], QStringLiteral("(0980) HA-8180"));
    EXPECT_EQ(caption[1], QStringLiteral("(0980) HA-8180 No.2"));
    EXPECT_EQ(qz::capture2::ConditionLine(p.c->Choice()),
              "通信条件(Condition) " + p.pty.SlavePath() + ":baud=19200 parity=偶数 data=7 stop=1:RTS/CTS:1000");
    p.c->Close();
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_FALSE(p.c->PortConnected());
}

TEST(Ostrel2Controller, ThePanelUsesThePortOnlyWhileNoLoopHoldsIt)
{
    Program p("0980");
    p.c->Load();
    p.c->Start();
    // Under the loop: nothing the panel does reaches the port.
    EXPECT_FALSE(p.c->PanelConnect());
    EXPECT_FALSE(p.c->PanelSend("X"));
    EXPECT_FALSE(p.c->PanelClearRead());
    EXPECT_EQ(p.c->PanelFd(), -1);
    p.c->Stop();

    ASSERT_TRUE(p.c->PanelConnect());
    EXPECT_FALSE(p.c->LoopHoldsPort());
    EXPECT_TRUE(p.c->PanelSend("AB\r\n"));
    EXPECT_EQ(p.pty.ReadExactly(4), "AB\r\n");
    p.pty.Write("xyz");
    std::string got;
    EXPECT_TRUE(qz::test::WaitFor([&] {
        got += p.c->PanelRead();
        return got == "xyz";
    }));
    // The settings lists are fixed while the port is open.
    EXPECT_FALSE(p.c->SetChoice(qz::capture2::PortChoice{}));
    // A start takes the port back for the loop.
    p.c->Start();
    EXPECT_TRUE(p.c->LoopHoldsPort());
    p.pty.Write("\x05");
    EXPECT_EQ(p.pty.ReadExactly(1), "\x06");
    p.c->End();
    EXPECT_EQ(p.exitCode, 0);
}

TEST(Ostrel2Window, ButtonsFollowCommunicationAndThePaneShowsTheNewestLineFirst)
{
    Program p("0980");
    qz::capture2::Ostrel2Window w(*p.c);
    w.ShowAtRunSize();
    EXPECT_FALSE(w.StopButton()->isEnabled());
    p.c->Load();
    p.c->Start();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("(0980) HA-8180"));
    EXPECT_FALSE(w.OpenButton()->isEnabled());
    EXPECT_TRUE(w.StopButton()->isEnabled());
    const QStringList lines = w.PaneText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("受信開始(Wait) --   0980--:")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("プログラム開始 --   ")));

    w.StopButton()->click();
    EXPECT_FALSE(p.c->PortConnected());
    EXPECT_TRUE(w.OpenButton()->isEnabled());
    EXPECT_FALSE(w.StopButton()->isEnabled());
    EXPECT_TRUE(w.PaneText().startsWith(QStringLiteral("接続終了 --   0980:")));
    w.ClearButton()->click();
    EXPECT_EQ(w.PaneText(), QString());
    // The capture log keeps what the pane lost.
    EXPECT_EQ(Heads(p.Log("0980")).back(), "接続終了 -- ");

    w.close();
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_EQ(Heads(p.Log("0980")).back(), "プログラム終了(Query) -- ");
}

TEST(Ostrel2Window, EveryControlShowsWholeAtTheDesignSizeAndTheBarAndPaneAtTheRunSize)
{
    Program p("0980");
    p.c->Load();
    qz::capture2::Ostrel2Window w(*p.c);
    // At its design size the window holds the bar, the pane and the terminal panel below them.
    w.show();
    EXPECT_EQ(w.size(), QSize(8355 / 15, 9150 / 15));
    // The date and version stand on one line from 6960/120 twips, sized to their text: the line
    // runs on past the window's right edge, which cuts it where the window ends.
    QLabel* date = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text().endsWith(QStringLiteral(" Ver 20200416"))) date = l;
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text().size(), 10 + 5 + 8);
    EXPECT_EQ(date->text().indexOf('\n'), -1);
    EXPECT_EQ(date->pos(), QPoint(6960 / 15, 120 / 15));
    EXPECT_EQ(date->size(), date->sizeHint());
    std::vector<std::string> faults = qz::test::LayoutFaults(w);
    std::erase_if(faults, [](const std::string& f) {
        // The line-state labels keep their designed 900 x 180 twips: 12 pixels are one short of a
        // line of this platform's gothic face.
        return ((f.rfind("QLabel \"CTS-", 0) == 0 || f.rfind("QLabel \"DSR-", 0) == 0) &&
                f.find(": 60x12 is below its minimum") != std::string::npos) ||
               (f.find(" Ver 20200416\": lies outside its parent") != std::string::npos);
    });
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);

    // Shown at its run size only the upper part is seen: the bar and the pane lie inside it.
    w.ShowAtRunSize();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(8265 / 15, 4095 / 15));
    QWidget* pane = nullptr;
    for (QPlainTextEdit* t : w.findChildren<QPlainTextEdit*>())
        if (t->isReadOnly()) pane = t;
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->geometry(), QRect(240 / 15, 600 / 15, 7815 / 15, 3015 / 15));
    for (QWidget* c : std::initializer_list<QWidget*>{w.OpenButton(), w.StopButton(), w.EndButton(), w.ClearButton(), pane})
        EXPECT_TRUE(w.rect().contains(c->geometry())) << qz::test::layout_detail::Name(c);
    EXPECT_TRUE(w.rect().contains(date->pos()));
    w.close();
}

TEST(Ostrel2Window, EnterInTheTerminalPanelsBoxesPressesNoButton)
{
    Program p("0980");
    qz::capture2::Ostrel2Window w(*p.c);
    w.ShowAtRunSize();
    p.c->Load();
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(w);
    EXPECT_GE(sweep.boxes, 3);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_FALSE(p.c->PortConnected()) << "Enter starts no communication";
    w.close();
}

TEST(TerminalPanel, SendSidePreparesBytesWithTheDelimiterAndSendsOnlyWhenThePanelHoldsThePort)
{
    Program p("0980");
    qz::capture2::Ostrel2Window w(*p.c);
    qz::capture2::TerminalPanel& panel = w.Panel();
    // Nothing typed: the send button prepares nothing.
    panel.WriteButton()->setEnabled(true);
    panel.WriteButton()->click();
    EXPECT_TRUE(panel.WriteQueue().empty());

    panel.SendText()->setPlainText(QStringLiteral("41 42  43"));
    panel.TakeSendText();
    EXPECT_EQ(panel.SendBytes(), "ABC");
    EXPECT_EQ(panel.BytesW()->text(), QStringLiteral("3"));
    panel.Delimiter()->setCurrentIndex(3);  // CRLF
    panel.WriteButton()->click();
    EXPECT_EQ(panel.WriteQueue(), "ABC\r\n");

    // The same bytes shown in another mode, and formatted back.
    panel.SendMode()->setCurrentIndex(1);
    EXPECT_EQ(panel.SendText()->toPlainText(), QStringLiteral("065 066 067 "));
    panel.SendMode()->setCurrentIndex(0);
    panel.FormatW()->click();
    EXPECT_EQ(panel.SendText()->toPlainText(), QStringLiteral("41 42 43 "));

    // The panel connects with the lists' settings and sends; what comes shows on the receive side.
    p.c->Load();
    panel.PortList()->setCurrentIndex(1);
    EXPECT_TRUE(panel.Connect()->isEnabled());
    p.c->SetChoice([&] {
        qz::capture2::PortChoice c = p.c->Choice();
        c.port = p.pty.SlavePath();
        c.baud = 9;      // 9600
        c.dataBits = 4;  // 8
        return c;
    }());
    p.c->PanelConnect();
    ASSERT_TRUE(p.c->PortConnected());
    EXPECT_FALSE(panel.PortList()->isEnabled());
    EXPECT_FALSE(panel.FormatR()->isEnabled());
    EXPECT_TRUE(panel.WriteButton()->isEnabled());
    EXPECT_TRUE(panel.AutoUpdate()->isChecked());
    panel.WriteButton()->click();
    EXPECT_EQ(p.pty.ReadExactly(5), "ABC\r\n");
    p.pty.Write("OK");
    EXPECT_TRUE(qz::test::WaitFor([&] {
        QCoreApplication::processEvents();
        return panel.ReceiveBytes() == "OK";
    }));
    EXPECT_EQ(panel.ReceiveText()->toPlainText(), QStringLiteral("4F 4B "));
    EXPECT_EQ(panel.BytesR()->text(), QStringLiteral("2"));

    // While 自動更新 shows what comes, the receive text takes no focus: it goes on to the box.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    panel.ReceiveText()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(qz::test::WaitFor([&] {
        QCoreApplication::processEvents();
        return QApplication::focusWidget() == panel.AutoUpdate();
    }));

    p.c->Close();
    EXPECT_FALSE(panel.WriteButton()->isEnabled());
    EXPECT_FALSE(panel.AutoUpdate()->isChecked());
    EXPECT_TRUE(panel.PortList()->isEnabled());
    // With the port closed the receive text takes the focus and can be edited.
    panel.ReceiveText()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(qz::test::WaitFor([&] {
        QCoreApplication::processEvents();
        return QApplication::focusWidget() == panel.ReceiveText();
    }));
}

TEST(TerminalPanel, ListsAndTheirRules)
{
    Program p("0980");
    qz::capture2::Ostrel2Window w(*p.c);
    qz::capture2::TerminalPanel& panel = w.Panel();
    EXPECT_EQ(panel.PortList()->count(), 255);
    EXPECT_EQ(panel.BaudList()->itemText(0), QStringLiteral("75"));
    EXPECT_EQ(panel.LoopMin()->itemText(0), QStringLiteral("&H00 (000)"));
    EXPECT_EQ(panel.LoopMax()->currentText(), QStringLiteral("&HFF (255)"));
    // Port 1 leaves the line controls off; another port brings them.
    EXPECT_FALSE(panel.Connect()->isEnabled());
    panel.PortList()->setCurrentIndex(1);
    EXPECT_TRUE(panel.Connect()->isEnabled());
    EXPECT_TRUE(panel.Rts()->isEnabled());
    panel.PortList()->setCurrentIndex(0);
    EXPECT_FALSE(panel.Dtr()->isEnabled());

    // The continuous send refuses a minimum above the maximum, in a box the operator answers first.
    panel.LoopWrite()->setEnabled(true);
    panel.LoopMin()->setCurrentIndex(16);
    panel.LoopMax()->setCurrentIndex(5);
    QString refusal;
    qz::test::AnswerMessageBoxByKey(Qt::Key_Return, &refusal);
    panel.LoopWrite()->click();
    EXPECT_EQ(refusal, QStringLiteral("最小値と最大値の関係が正しくありません。    "));
    EXPECT_FALSE(panel.LoopWrite()->isChecked());
    EXPECT_TRUE(panel.LoopMin()->isEnabled());
    panel.LoopMax()->setCurrentIndex(200);
    panel.LoopWrite()->click();
    EXPECT_TRUE(panel.LoopWrite()->isChecked());
    EXPECT_FALSE(panel.LoopMin()->isEnabled());
    EXPECT_EQ(panel.Loop().min, 16);
    EXPECT_EQ(panel.Loop().max, 200);
    EXPECT_GE(panel.Loop().start, 0.0f);  // seconds since midnight at the switch
    EXPECT_LT(panel.Loop().start, 86400.0f);

    // The data boxes hold at most 65,535 characters.
    panel.SendText()->setPlainText(QString(70000, QLatin1Char('A')));
    EXPECT_EQ(panel.SendText()->toPlainText().size(), 65535);

    // A start shows the slot's settings in the lists.
    p.c->Start();
    EXPECT_EQ(panel.PortList()->currentText().toStdString(), p.pty.SlavePath());
    EXPECT_EQ(panel.BaudList()->currentText(), QStringLiteral("9600"));
    EXPECT_FALSE(panel.BaudList()->isEnabled());
    // While the loop holds the port the panel's clear leaves the port alone.
    p.pty.Write("\x05");
    EXPECT_EQ(p.pty.ReadExactly(1), "\x06");
    panel.ClearR()->click();
    // The stop unchecks 連続送信, and its lists come back.
    p.c->Stop();
    EXPECT_FALSE(panel.LoopWrite()->isChecked());
    EXPECT_TRUE(panel.LoopMin()->isEnabled());
    EXPECT_TRUE(panel.LoopMax()->isEnabled());
    p.c->End();
}

TEST(TerminalPanel, FormatClearAndModeShowTheHourglassWhileTheyWork)
{
    Program p("0980");
    qz::capture2::Ostrel2Window w(*p.c);
    qz::capture2::TerminalPanel& panel = w.Panel();
    std::vector<std::string> seen;  // the pointer whenever a handler changes a data text
    for (QPlainTextEdit* t : {panel.SendText(), panel.ReceiveText()})
        QObject::connect(t, &QPlainTextEdit::textChanged, t, [&seen] {
            const QCursor* c = QGuiApplication::overrideCursor();
            seen.push_back(c && c->shape() == Qt::WaitCursor ? "wait" : "arrow");
        });
    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"format W", [&] { panel.SendText()->setPlainText(QStringLiteral("41")); seen.clear(); panel.FormatW()->click(); }},
        {"mode W", [&] { seen.clear(); panel.SendMode()->setCurrentIndex(1); }},
        {"clear W", [&] { seen.clear(); panel.ClearW()->click(); }},
        {"format R", [&] { panel.ReceiveText()->setPlainText(QStringLiteral("42")); seen.clear(); panel.FormatR()->click(); }},
        {"mode R", [&] { seen.clear(); panel.ReceiveMode()->setCurrentIndex(2); }},
        {"clear R", [&] { seen.clear(); panel.ClearR()->click(); }},
    };
    for (const auto& step : steps) {
        step.act();
        ASSERT_FALSE(seen.empty()) << step.what;
        EXPECT_EQ(seen, std::vector<std::string>(seen.size(), "wait")) << step.what;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << step.what;
    }
}

} // namespace
