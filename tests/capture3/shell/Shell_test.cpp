// The network capture program with its window, on the loopback: the caption follows the settings,
// connecting again while a connection is served keeps it and says it waits again, so does a further
// connection request, which also turns the buttons as a release does, an unserved code says it listened before
// it ends, and a port in use ends it with one line that says why.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

#include "capture3/shell/Ostrel3.h"
#include "capture3/shell/Ostrel3Window.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capturesocket/PumpUntil.h"
#include "tests/support/EnterSweep.h"
#include "tests/support/LayoutCheck.h"

namespace fs = std::filesystem;
constexpr auto Files = &qz::capture::test::CaptureFixture::Files;
using namespace qz::capture3;

using qz::socketcap::test::PumpUntil;

namespace {

int FreePort()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

struct Program : qz::capture::test::CaptureFixture {
    int port = FreePort();
    std::vector<std::string> lines;  // the pane, oldest first
    int endCode = -1;
    std::unique_ptr<Ostrel3> app;
    std::unique_ptr<Ostrel3Window> window;

    explicit Program(const std::string& code)
    {
        WriteIni("");
        qz::shell::CommandTail tail;
        tail.mcd = code;
        tail.display = "1";
        tail.slot = "2";
        tail.baseFolder = base().string();
        tail.patientId = "P7";
        tail.entryKey = "K1";
        app = std::make_unique<Ostrel3>(tail);
        app->Process().pane = [this](const std::string& line) { lines.push_back(line); };
        app->ended = [this](int code) { endCode = code; };
        window = std::make_unique<Ostrel3Window>(*app);
    }
    void WriteIni(const std::string& name2)
    {
        qz::WriteFileAtomic(base() / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + ctx.jyusinDataPath + "\r\nJyusinWKPath=" +
                                        ctx.jyusinWKPath + "\r\n[MC2]\r\nName=NET\r\nName2=" + name2 + "\r\nRemotePort=" + std::to_string(port) +
                                        "\r\nLocalIP=127.0.0.1\r\n"));
    }
    std::size_t Count(const std::string& start) const
    {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
    }
};

} // namespace

TEST(Ostrel3Shell, ConnectingAgainKeepsTheConnectionAFurtherRequestReleasesAndConnects)
{
    Program p("2590");
    p.app->Start();
    EXPECT_EQ(p.window->windowTitle().toStdString(), "(2590) NET");
    EXPECT_EQ(p.lines.at(0).rfind("プログラム開始 --   2590-P7-K1:", 0), 0u);
    EXPECT_EQ(p.lines.at(1).rfind("接続要求待ち 2590--" + std::to_string(p.port) + ":", 0), 0u);
    EXPECT_FALSE(p.window->OpenButton()->isEnabled());
    EXPECT_TRUE(p.window->ReleaseButton()->isEnabled());

    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(p.port));
    ASSERT_TRUE(PumpUntil([&] { return p.app->Server().Connections() == 1; }));
    EXPECT_EQ(p.Count("クライアントから接続要求 -- 2590 -ASC-0000 : "), 1u);

    // Connect pressed again: the settings are read again (caption), a second waiting line, and the
    // connection being served stays.
    p.WriteIni("NEW");
    p.app->Listen();
    EXPECT_EQ(p.window->windowTitle().toStdString(), "(2590) NEW");
    EXPECT_EQ(p.Count("接続要求待ち "), 2u);
    EXPECT_TRUE(p.app->Server().Listening());
    QCoreApplication::processEvents();
    EXPECT_EQ(p.app->Server().Connections(), 1u);
    EXPECT_EQ(first.state(), QAbstractSocket::ConnectedState);

    // A further request is served as a release and a connect: the buttons turn round and waiting
    // is said again before the request line.
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(p.port));
    ASSERT_TRUE(PumpUntil([&] { return p.Count("クライアントから接続要求") == 2; }));
    EXPECT_EQ(p.Count("接続要求待ち "), 3u);
    EXPECT_EQ(p.lines.back().rfind("クライアントから接続要求 -- ", 0), 0u);
    EXPECT_EQ(p.lines[p.lines.size() - 2].rfind("接続要求待ち ", 0), 0u);
    EXPECT_TRUE(p.window->OpenButton()->isEnabled());
    EXPECT_FALSE(p.window->ReleaseButton()->isEnabled());

    // Release closes everything; connect listens again and leaves the buttons.
    p.app->Release();
    EXPECT_FALSE(p.app->Server().Listening());
    EXPECT_EQ(p.app->Server().Connections(), 0u);
    p.window->OpenButton()->click();
    EXPECT_TRUE(p.app->Server().Listening());
    EXPECT_TRUE(p.window->OpenButton()->isEnabled());
    EXPECT_FALSE(p.window->ReleaseButton()->isEnabled());
    EXPECT_EQ(p.Count("接続要求待ち "), 4u);

    // The close box ends the program as the end button does, with one end line.
    p.window->close();
    EXPECT_EQ(p.endCode, 0);
    EXPECT_EQ(p.lines.back().rfind("プログラム終了 --   2590-", 0), 0u);
    p.app->End();
    EXPECT_EQ(p.Count("プログラム終了"), 1u);
}

TEST(Ostrel3Shell, UnservedCodeOrAPortInUseEndsAbnormallyAtStart)
{
    struct Case {
        std::string code;
        bool portInUse;
        std::vector<std::string> lines;  // how the pane's lines begin, oldest first
    } cases[] = {
        {"1750", false, {"プログラム開始 --   1750-P7-K1:", "接続要求待ち 1750--", "システムエラー：未対応機器 --   1750--:",
                         "プログラム異常終了 --   1750--:"}},
        // The fatal exit says why, once.
        {"2590", true, {"プログラム開始 --   2590-P7-K1:", "プログラム異常終了 -- 【 接続要求待ちを開始できません Port="}},
    };
    for (const Case& c : cases) {
        Program p(c.code);
        QTcpServer holder;
        if (c.portInUse) {
            ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, static_cast<quint16>(p.port)));
        }
        p.app->Start();
        EXPECT_EQ(p.endCode, 1) << c.code;
        ASSERT_EQ(p.lines.size(), c.lines.size()) << c.code;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(p.lines[i].rfind(c.lines[i], 0), 0u) << p.lines[i];
        EXPECT_FALSE(p.app->Server().Listening());
        p.app->End();  // ended already: nothing more
        EXPECT_EQ(p.lines.size(), c.lines.size());
    }
}

TEST(Ostrel3Shell, EndFinishesAQuietTimeMessageBeforeItsLine)
{
    Program p("2970");
    p.app->Start();
    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(p.port));
    ASSERT_TRUE(reader.waitForConnected(30000));
    reader.write("MSH|^~\\&|IR2||||20240105093000\r\nOBR|1|12\r\nOBX|1|ST|1^FLUA||+\r\n");
    ASSERT_TRUE(PumpUntil([&] { return p.Count("受信データ出力(Write) -- 2970") == 1; }));
    p.app->End();  // before the quiet time is over
    EXPECT_EQ(p.endCode, 0);
    EXPECT_EQ(p.Count("出力完了(Write) -- 2970-"), 1u);
    EXPECT_EQ(p.lines.back().rfind("プログラム終了 --   2970-", 0), 0u) << p.lines.back();
    EXPECT_EQ(Files(p.ctx.jyusinDataPath).size(), 1u);
}

TEST(Ostrel3Shell, TestButtonsRoundUpAndParseTheRecordedMessageIntoTheTestFolder)
{
    Program p("3140");
    p.app->Start();
    const QList<QPushButton*> buttons = p.window->findChildren<QPushButton*>();
    for (const char* text : {"TEST", "rec"})
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](QPushButton* b) { return b->text() == text; }))
            << text;
    // 2.5, 1.6, 0.2 and 0.4 of 4.7 in percent, rounded up to 0, 1, 0 and 0 decimals.
    EXPECT_EQ(Ostrel3::RoundUpTest(), (std::vector<std::string>{"54", "34.1", "5", "9"}));

    // No recorded message yet: said so, nothing parsed.
    EXPECT_NE(p.app->ParseRecordedMessage().find("1.txt"), std::string::npos);
    fs::create_directories(p.base() / "gazou");
    std::ofstream(p.base() / "gazou" / "1.txt", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SpotMessage>\r\n<Data Type=\"SendVitals\">\r\n"
           "<Patient ID=\"00123\">山田</Patient>\r\n<NIBP>\r\n<Value Type=\"0\">\r\n<SYS Unit=\"mmHg\">128</SYS>\r\n"
           "<MeasureTime>2026/12/16 10:20:30</MeasureTime>\r\n</Value>\r\n</NIBP>\r\n</Data>\r\n</SpotMessage>\r\n";
    EXPECT_EQ(p.app->ParseRecordedMessage(), "");
    // The reading is parsed as the monitor's (the command line naming the patient), into the test
    // folder only.
    EXPECT_TRUE(Files(p.ctx.jyusinDataPath).empty());
    std::string results;
    for (const auto& f : Files(p.base() / "QZ_Test")) results += p.ReadText(f);
    EXPECT_NE(results.find(",TEST,P7,3140,TEST NET,000000,3140010,最高血圧,,,,,128,mmHg,"), std::string::npos) << results;
}

TEST(Ostrel3Shell, EnterInTheWindowsBoxPressesNoButton)
{
    Program p("3140");
    p.app->Start();
    const qz::test::EnterSweep sweep = qz::test::SweepEnter(*p.window);
    EXPECT_EQ(sweep.boxes, 1);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_EQ(p.endCode, -1) << "the program runs on";
}

TEST(Ostrel3Shell, EveryControlOfTheWindowShowsWhole)
{
    Program p("3140");
    p.window->show();
    const std::vector<std::string> faults = qz::test::LayoutFaults(*p.window);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    p.window->hide();
}
