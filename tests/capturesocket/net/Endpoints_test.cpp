#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "capturesocket/shell/SocketCapture.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capturesocket/PeerProcess.h"
#include "tests/capturesocket/PumpUntil.h"

namespace fs = std::filesystem;
using namespace qz::socketcap;
using namespace qz::socketcap::test;

using qz::socketcap::test::PumpUntil;

namespace {

constexpr auto Files = &qz::capture::test::CaptureFixture::Files;
constexpr auto ReadText = &qz::capture::test::CaptureFixture::ReadText;

// The program's core on a temporary data folder, with the peer run from a script.
struct Capture : qz::capture::test::CaptureFixture {
    std::unique_ptr<SocketCapture> app;

    explicit Capture(const std::string& remoteIp = "127.0.0.1") {
        std::ofstream(base() / "QZ_Varnet.ini", std::ios::binary)
            << "[User]\r\nJyusinDataPath=" << ctx.jyusinDataPath << "\r\nJyusinWKPath=" << ctx.jyusinWKPath
            << "\r\n[MC2]\r\nName=GA-1\r\nLocalIP=127.0.0.1\r\nLocalPort=0\r\nRemoteIP=" << remoteIp << "\r\n";
        qz::shell::CommandTail tail;
        tail.mcd = "1740";
        tail.slot = "2";
        tail.baseFolder = base().string();
        tail.entryKey = "K2";
        app = std::make_unique<SocketCapture>(tail);
        app->Load();  // the server listens on a free port
    }
    // Runs the peer to its end while the loop serves the program; its exit code.
    int RunPeer(const std::string& script) {
        const fs::path path = WriteScript(base(), "peer.txt", script);
        Child peer({PeerPath(), path.string()});
        std::atomic<int> code{-99};
        std::thread waiter([&] { code = peer.Wait(); });
        PumpUntil([&] { return code != -99; });
        waiter.join();
        return code;
    }
    std::string ComLog(const std::string& name) { return ReadText(base() / name); }
};

} // namespace

TEST(Endpoints, ServerRefusesAnotherPeerWhenTheRemoteAddressIsSet) {
    Capture c("127.0.0.2");
    const std::string port = std::to_string(c.app->Endpoint()->LocalPort());
    ASSERT_NE(port, "0");
    EXPECT_EQ(c.RunPeer("connect 127.0.0.1 " + port + " 30000\nclosed 30000\n"), 0);
    EXPECT_NE(c.ComLog("TCPServer.LOG").find("refused peer 127.0.0.1:"), std::string::npos);
    EXPECT_TRUE(c.app->Endpoint()->LocalPort() != 0);  // still listening
}

TEST(Endpoints, GarbageClientIsClosedAndTheServerGoesOn) {
    Capture c;
    const std::string port = std::to_string(c.app->Endpoint()->LocalPort());
    EXPECT_EQ(c.RunPeer("connect 127.0.0.1 " + port + " 30000\nflood 3000000\nclosed 30000\n"
                        "connect 127.0.0.1 " + port + " 30000\nsend " + ObsLine("5") + kEndLine +
                        "\nexpect 30000 " + kAckEnd + "\nexpect 30000 " + kAckEnd + "\n"),
              0);
    EXPECT_NE(c.ComLog("TCPServer.LOG").find("bytes without a message end: connection closed"), std::string::npos)
        << c.ComLog("TCPServer.LOG").substr(0, 3000);
    ASSERT_TRUE(PumpUntil([&] { return Files(c.ctx.jyusinDataPath).size() == 1; }));
}

TEST(Endpoints, ClientReachesAListeningPeer) {
    Capture c;
    const fs::path path = WriteScript(c.base(), "peer.txt",
                                      "listen\naccept 30000\nsend <DST.HOR01><HDR></HDR><DST></DST></DST.HOR01>\n"
                                      "expect 30000 " + kAckEnd + "\nclose\n");
    Child peer({PeerPath(), path.string()});
    const std::string portLine = peer.ReadLine();
    ASSERT_EQ(portLine.rfind("port ", 0), 0u);
    c.app->ChooseKind(EndpointKind::TcpClient, "", "0");
    c.app->StartLink("127.0.0.1", portLine.substr(5));
    std::string last;
    std::thread reader([&] { last = peer.ReadLine(); });
    ASSERT_TRUE(PumpUntil([&] { return !last.empty(); }));
    reader.join();
    EXPECT_EQ(last, "ok");
    EXPECT_NE(c.ComLog("TCPClient.LOG").find("[CSocket.msckControl_Connect"), std::string::npos);
}

TEST(Endpoints, UdpAnswerGoesToTheRealSenderNotToTheAddressInThePayload) {
    Capture c;
    c.app->ChooseKind(EndpointKind::Udp, "127.0.0.1", "0");
    const std::string port = std::to_string(c.app->Endpoint()->LocalPort());
    ASSERT_NE(port, "0");
    // Characters 20 to 34 and 36 to 43 name another host and port.
    const std::string payload = "0000000001234567890127.0.0.9      :00000009<DST.HOR01><HDR></HDR><DST></DST></DST.HOR01>";
    const fs::path path = WriteScript(c.base(), "peer.txt",
                                      "udp\nto 127.0.0.1 " + port + "\nsend " + payload + "\nexpect 30000 " + kAckEnd +
                                          "\nsend " + ObsLine("3") + "\nsend " + kEndLine + "\nexpect 30000 " +
                                          kAckEnd + "\nexpect 30000 " + kAckEnd + "\n");
    Child peer({PeerPath(), path.string()});
    std::string first, last;
    std::thread reader([&] {
        first = peer.ReadLine();
        last = peer.ReadLine();
    });
    ASSERT_TRUE(PumpUntil([&] { return !last.empty(); }));
    reader.join();
    EXPECT_EQ(last, "ok");
    ASSERT_TRUE(PumpUntil([&] { return Files(c.ctx.jyusinDataPath).size() == 1; }));
}

// At start nothing but a new choice in the window could make the server listen: a port it cannot
// listen on ends the program abnormally with the reason in the capture log, after the
// communication log's error line. A port text that is no number is logged and the program goes on.
TEST(Endpoints, ServerThatCannotListenAtStartEndsTheProgram) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const std::string taken = std::to_string(holder.serverPort());
    const struct {
        std::string port;
        int ends;  // the exit status handed on, -1 when the program goes on
    } cases[] = {{taken, 1}, {"x12", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        qz::capture::test::CaptureFixture f;
        std::ofstream(f.base() / "QZ_Varnet.ini", std::ios::binary)
            << "[User]\r\nJyusinDataPath=" << f.ctx.jyusinDataPath << "\r\nJyusinWKPath=" << f.ctx.jyusinWKPath
            << "\r\n[MC2]\r\nName=GA-1\r\nLocalIP=127.0.0.1\r\nLocalPort=" << c.port << "\r\n";
        qz::shell::CommandTail tail;
        tail.mcd = "1740";
        tail.slot = "2";
        tail.baseFolder = f.base().string();
        SocketCapture app(tail);
        int ended = -1;
        app.ended = [&](int code) { ended = code; };
        app.Load();
        EXPECT_EQ(ended, c.ends);
        EXPECT_NE(ReadText(f.base() / "TCPServer.LOG").find("[MainForm.Option1_Click("), std::string::npos);
        const std::string log = ReadText(f.base() / "OstrelAPP1740.log");
        const std::size_t fatal = log.find("】プログラム異常終了 -- 【 接続要求待ちを開始できません Port=" + taken + ": ");
        EXPECT_EQ(fatal != std::string::npos, c.ends == 1) << log;
        // One end line only, the one with the reason.
        EXPECT_EQ(log.find("プログラム異常終了"), log.rfind("プログラム異常終了")) << log;
        EXPECT_EQ(log.find("プログラム終了"), std::string::npos) << log;
    }
}

TEST(Endpoints, BadPortsAreLoggedAndTheProgramGoesOn) {
    Capture c;
    // A port already taken: the bind fails, so neither the listen step nor the listening lines come.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const std::string taken = std::to_string(holder.serverPort());
    c.app->ChooseKind(EndpointKind::TcpServer, "127.0.0.1", taken);
    const std::string server = c.ComLog("TCPServer.LOG");
    const std::size_t bind = server.find("] start Bind 127.0.0.1:" + taken + "\r\n");
    ASSERT_NE(bind, std::string::npos) << server;
    EXPECT_EQ(server.find("start Listen", bind), std::string::npos) << server;
    EXPECT_NE(server.find("E ", bind), std::string::npos) << server;
    EXPECT_NE(server.find("[MainForm.Option1_Click(CTCPServer.CS] ", bind), std::string::npos) << server;
    EXPECT_EQ(c.app->Endpoint()->LocalPort(), 0);
    const std::string lines = ReadText(c.base() / "OstrelAPP1740.log");
    EXPECT_EQ(lines.find("Socket通信開始"), lines.rfind("Socket通信開始"));  // only the first server's

    c.app->ChooseKind(EndpointKind::TcpServer, "127.0.0.1", "x12");
    EXPECT_NE(c.ComLog("TCPServer.LOG").find("[MainForm.Option1_Click(MainForm)"), std::string::npos);
    c.app->ChooseKind(EndpointKind::TcpClient, "", "0");
    c.app->StartLink("127.0.0.1", "");
    c.app->StartLink("no address", "5");
    const std::string log = c.ComLog("TCPClient.LOG");
    EXPECT_NE(log.find("[MainForm.Command1_Click(MainForm)   ] 13=Type mismatch"), std::string::npos) << log;
    // The chain passed two levels: 0x80040000 | 10049, with the source cut to the record's width.
    EXPECT_NE(log.find("[MainForm.Command1_Click(CTCPClient.C] -2147211455=not an address"), std::string::npos);
    c.app->End();
    c.app->End();
    const std::string capLog = ReadText(c.base() / "OstrelAPP1740.log");
    EXPECT_EQ(capLog.find("プログラム終了"), capLog.rfind("プログラム終了"));
}

TEST(Endpoints, AStartWithoutAServedCodeOrAPortGoesOn) {
    // An instrument code the program has no exchange for (one too long for a log name among them):
    // the TCP server listens all the same. A settings file that is no text, so that no port can be
    // read from it: the server's failure is logged with mode E and it stays without a socket. In
    // neither case does the program end.
    struct Start {
        std::string code, ini;
        bool listens;
    };
    const std::string ini = "[MC2]\r\nLocalIP=127.0.0.1\r\nLocalPort=0\r\n";
    const std::string binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\0\x01", 20);
    for (const Start& s : {Start{std::string(300, '7'), ini, true}, Start{"0740", ini, true}, Start{"1740", binary, false}}) {
        qz::capture::test::CaptureFixture f;
        std::ofstream(f.base() / "QZ_Varnet.ini", std::ios::binary) << s.ini;
        qz::shell::CommandTail tail;
        tail.mcd = s.code;
        tail.slot = "2";
        tail.baseFolder = f.base().string();
        SocketCapture app(tail);
        int status = -1;
        app.ended = [&](int code) { status = code; };
        app.Load();
        EXPECT_EQ(status, -1) << s.code.size();
        ASSERT_NE(app.Endpoint(), nullptr);
        if (s.listens) {
            EXPECT_NE(app.Endpoint()->LocalPort(), 0) << s.code.size();
        } else {
            EXPECT_EQ(app.Endpoint()->LocalPort(), 0);
            const std::string log = ReadText(f.base() / "TCPServer.LOG");
            EXPECT_NE(log.find("[MainForm.Option1_Click(MainForm)"), std::string::npos) << log;
        }
        app.End();
        EXPECT_EQ(status, 0);
    }
}

TEST(Endpoints, AClientThatHalfClosesAfterSendingStillGetsItsAnswers) {
    Capture c;
    const std::string port = std::to_string(c.app->Endpoint()->LocalPort());
    // The results are sent, the sending side closed at once; the answers must still come, the END's
    // last, before the program drops the link.
    EXPECT_EQ(c.RunPeer("connect 127.0.0.1 " + port + " 30000\nsend " + ObsLine("6") + kEndLine +
                        "\nhalfclose\nexpect 30000 " + kAckEnd + "\nexpect 30000 " + kAckEnd + "\nclosed 30000\n"),
              0);
    ASSERT_TRUE(PumpUntil([&] { return Files(c.ctx.jyusinDataPath).size() == 1; }));
}

// A connection from another address than the open link's.
void ConnectFrom(QTcpSocket& s, const char* from, quint16 port) {
    s.bind(QHostAddress(QString::fromLatin1(from)), 0);
    s.connectToHost(QHostAddress::LocalHost, port);
}

TEST(Endpoints, OneConnectionAtATimeAndTheNextOnceItEnded) {
    Capture c("");
    const std::string port = std::to_string(c.app->Endpoint()->LocalPort());
    const fs::path path = WriteScript(c.base(), "hold.txt", "connect 127.0.0.1 " + port + " 30000\ngo\nclose\n");
    Child holder(std::vector<std::string>{PeerPath(), path.string()});
    ASSERT_TRUE(PumpUntil([&] { return c.ComLog("TCPServer.LOG").find("start Accept 0x00000001") != std::string::npos; }));
    // A second analyser (another address) while the first is connected: it waits, not served,
    // nothing said of it.
    const std::string capLogBefore = ReadText(c.base() / "OstrelAPP1740.log");
    QTcpSocket second;
    ConnectFrom(second, "127.0.0.2", c.app->Endpoint()->LocalPort());
    ASSERT_TRUE(PumpUntil([&] { return second.state() == QAbstractSocket::ConnectedState; }));
    EXPECT_EQ(c.ComLog("TCPServer.LOG").find("start Accept 0x00000002"), std::string::npos);
    EXPECT_EQ(ReadText(c.base() / "OstrelAPP1740.log"), capLogBefore);
    // Once the first has ended the waiting one is served, and after it the listener takes the next.
    holder.Go();
    EXPECT_EQ(holder.Wait(), 0);
    ASSERT_TRUE(PumpUntil([&] { return c.ComLog("TCPServer.LOG").find("start Accept 0x00000002") != std::string::npos; }));
    second.disconnectFromHost();
    QTcpSocket third;
    ASSERT_TRUE(PumpUntil([&] { return ReadText(c.base() / "OstrelAPP1740.log").find("切断要求") != std::string::npos; }));
    ASSERT_TRUE(PumpUntil([&] {
        if (third.state() == QAbstractSocket::UnconnectedState)
            ConnectFrom(third, "127.0.0.3", c.app->Endpoint()->LocalPort());
        return c.ComLog("TCPServer.LOG").find("start Accept 0x00000003") != std::string::npos;
    }));
}

// A silent connection never locks the analyser out: from the configured peer's own address (a
// connection the analyser left behind, or one that only looks like it) it gives way to the new
// connection at once; from another address (no remote address set) it gives way to a waiting
// request as soon as that one speaks. The analyser is served.
TEST(Endpoints, ASilentConnectionGivesWayToTheAnalyser) {
    const struct {
        const char* remote;  // the configured peer
        const char* silentFrom;
        const char* line;    // what the capture log says of the silent one
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", "同じ相手の新しい接続のため前の接続を閉じました(127.0.0.1:"},
        {"", "127.0.0.5", "無通信の接続を閉じて次の接続を受け付けました(127.0.0.5:"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.silentFrom);
        Capture c(k.remote);
        c.app->Endpoint()->SetIdleLimit(std::chrono::milliseconds(300));
        const std::string port = std::to_string(c.app->Endpoint()->LocalPort());
        QTcpSocket silent;
        ConnectFrom(silent, k.silentFrom, c.app->Endpoint()->LocalPort());
        ASSERT_TRUE(PumpUntil([&] { return c.ComLog("TCPServer.LOG").find("start Accept 0x00000001") != std::string::npos; }));
        EXPECT_EQ(c.RunPeer("connect 127.0.0.1 " + port + " 30000\nsend " + ObsLine("7") + kEndLine +
                            "\nexpect 30000 " + kAckEnd + "\nexpect 30000 " + kAckEnd + "\n"),
                  0);
        ASSERT_TRUE(PumpUntil([&] { return Files(c.ctx.jyusinDataPath).size() == 1; }));
        EXPECT_NE(ReadText(c.base() / "OstrelAPP1740.log").find(k.line), std::string::npos)
            << ReadText(c.base() / "OstrelAPP1740.log");
        ASSERT_TRUE(PumpUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    }
}

// Without a remote address, a peer that says hello again each time it is answered, and never
// sends a result or the closing message, completes no exchange: it gives way to the analyser that
// waits, which is served before its own wait runs out.
TEST(Endpoints, APeerThatOnlySaysHelloGivesWayToTheAnalyser) {
    Capture c("");
    c.app->Endpoint()->SetIdleLimit(std::chrono::milliseconds(4000));
    const std::string port = std::to_string(c.app->Endpoint()->LocalPort());
    const QByteArray hello = "<DST.HOR01><HDR><MSGVR V=\"100\"/></HDR>\r\n<DST></DST></DST.HOR01>";
    QTcpSocket talker;
    int answers = 0;
    QObject::connect(&talker, &QTcpSocket::readyRead, [&] {
        const QByteArray got = talker.readAll();
        for (int at = got.indexOf("</ACK.HOR01>"); at >= 0; at = got.indexOf("</ACK.HOR01>", at + 1)) {
            ++answers;
            talker.write(hello);
        }
    });
    ConnectFrom(talker, "127.0.0.5", c.app->Endpoint()->LocalPort());
    ASSERT_TRUE(PumpUntil([&] { return talker.state() == QAbstractSocket::ConnectedState; }));
    talker.write(hello);
    ASSERT_TRUE(PumpUntil([&] { return answers >= 2; }));
    EXPECT_EQ(c.RunPeer("connect 127.0.0.1 " + port + " 30000\nsend " + ObsLine("7") + kEndLine +
                        "\nexpect 30000 " + kAckEnd + "\nexpect 30000 " + kAckEnd + "\n"),
              0);
    ASSERT_TRUE(PumpUntil([&] { return Files(c.ctx.jyusinDataPath).size() == 1; }));
    EXPECT_NE(ReadText(c.base() / "OstrelAPP1740.log").find("メッセージの終わらない接続を閉じて次の接続を受け付けました(127.0.0.5:"),
              std::string::npos)
        << ReadText(c.base() / "OstrelAPP1740.log");
}

TEST(Endpoints, ServerHandleStartCloseAndAnotherKindClosesItsConnection) {
    Capture c("");
    const std::uint16_t first = c.app->Endpoint()->LocalPort();
    ASSERT_NE(first, 0);
    // The kind chosen again: closed, bound and listening anew, with a second pair of listening lines.
    c.app->ChooseKind(EndpointKind::TcpServer, "127.0.0.1", "0");
    ASSERT_NE(c.app->Endpoint()->LocalPort(), 0);
    const std::string capLog = ReadText(c.base() / "OstrelAPP1740.log");
    std::size_t listening = 0;
    for (std::size_t at = capLog.find("】Socket通信開始 -- 1740--K2:"); at != std::string::npos;
         at = capLog.find("】Socket通信開始 -- 1740--K2:", at + 1))
        ++listening;
    EXPECT_EQ(listening, 2u);
    const std::string log = c.ComLog("TCPServer.LOG");
    const std::string handle = "[CTCPServer.Handle" + std::string(36 - 17, ' ') + "] ";
    EXPECT_NE(log.find(handle + "start Bind 127.0.0.1:0\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(handle + "start Listen\r\n"), std::string::npos);

    // A connection, then another kind: the server and its connection are closed.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, c.app->Endpoint()->LocalPort());
    ASSERT_TRUE(PumpUntil([&] { return c.ComLog("TCPServer.LOG").find("start Accept 0x00000001") != std::string::npos; }));
    c.app->ChooseKind(EndpointKind::TcpClient, "", "0");
    EXPECT_TRUE(PumpUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; }));

    // Back to the server: start does nothing, stop closes it and start does not listen again.
    c.app->ChooseKind(EndpointKind::TcpServer, "127.0.0.1", "0");
    const std::string before = c.ComLog("TCPServer.LOG");
    EXPECT_TRUE(c.app->StartLink("127.0.0.1", "1"));
    EXPECT_EQ(c.ComLog("TCPServer.LOG"), before);
    c.app->StopLink();
    EXPECT_EQ(c.app->Endpoint()->LocalPort(), 0);
    EXPECT_TRUE(c.app->StartLink("127.0.0.1", "1"));
    EXPECT_EQ(c.app->Endpoint()->LocalPort(), 0);
}

namespace {
// A message of the peer's notation as its bytes.
std::string Bytes(std::string text) {
    for (std::size_t at = text.find("\\r\\n"); at != std::string::npos; at = text.find("\\r\\n", at + 2))
        text.replace(at, 4, "\r\n");
    return text;
}
} // namespace

// An analyser that sends every datagram from a new source port: eighty of them at once (more than
// the sessions the end point keeps at a time, each one owing its answer) are all answered, and the
// results all go over at the closing message.
TEST(Endpoints, EightyDatagramsFromEightySourcePortsAreAllAnsweredAndHandedOver) {
    Capture c;
    c.app->ChooseKind(EndpointKind::Udp, "127.0.0.1", "0");
    const quint16 port = c.app->Endpoint()->LocalPort();
    ASSERT_NE(port, 0);
    constexpr int kSenders = 80;
    std::vector<std::unique_ptr<QUdpSocket>> senders;
    std::vector<std::string> answers(kSenders);
    for (int i = 0; i < kSenders; ++i) {
        auto s = std::make_unique<QUdpSocket>();
        ASSERT_TRUE(s->bind(QHostAddress::LocalHost, 0));
        QUdpSocket* raw = s.get();
        QObject::connect(raw, &QUdpSocket::readyRead, [raw, &answers, i] {
            while (raw->hasPendingDatagrams()) answers[i] += raw->receiveDatagram().data().toStdString();
        });
        senders.push_back(std::move(s));
    }
    for (int i = 0; i < kSenders; ++i) {
        const std::string m = Bytes(i + 1 < kSenders ? ObsLine(std::to_string(i + 1)) : kEndLine);
        ASSERT_EQ(senders[i]->writeDatagram(m.data(), static_cast<qint64>(m.size()), QHostAddress::LocalHost, port),
                  static_cast<qint64>(m.size()));
    }
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& a : answers)
            if (a.find(Bytes(kAckEnd)) == std::string::npos) return false;
        return true;
    }));
    ASSERT_TRUE(PumpUntil([&] { return Files(c.ctx.jyusinDataPath).size() == kSenders - 1; }))
        << Files(c.ctx.jyusinDataPath).size();
    for (const std::string& a : answers) EXPECT_NE(a.find("<ANSTP V=\"A00\"/>"), std::string::npos) << a;
}

// Nine connections from other addresses, held open and silent, never keep the analyser waiting:
// with no remote address set the analyser is served at once (long before any idle limit), with the
// analyser's address set they are refused at once.
TEST(Endpoints, NineSilentConnectionsDoNotKeepTheAnalyserWaiting) {
    for (const char* remote : {"", "127.0.0.1"}) {
        SCOPED_TRACE(remote);
        Capture c(remote);
        c.app->Endpoint()->SetIdleLimit(std::chrono::minutes(10));
        const quint16 port = c.app->Endpoint()->LocalPort();
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 2; i <= 10; ++i) {
            silent.push_back(std::make_unique<QTcpSocket>());
            ConnectFrom(*silent.back(), ("127.0.0." + std::to_string(i)).c_str(), port);
        }
        // Held open without a remote address; refused (closed by the server) with it.
        const auto held = *remote ? QAbstractSocket::UnconnectedState : QAbstractSocket::ConnectedState;
        ASSERT_TRUE(PumpUntil([&] {
            for (const auto& s : silent)
                if (s->state() != held) return false;
            return true;
        }));
        EXPECT_EQ(c.RunPeer("connect 127.0.0.1 " + std::to_string(port) + " 30000\nsend " + ObsLine("6008") +
                            kEndLine + "\nexpect 30000 " + kAckEnd + "\nexpect 30000 " + kAckEnd + "\n"),
                  0)
            << c.ComLog("TCPServer.LOG");
        ASSERT_TRUE(PumpUntil([&] { return Files(c.ctx.jyusinDataPath).size() == 1; }));
        if (*remote) EXPECT_NE(c.ComLog("TCPServer.LOG").find("refused peer 127.0.0.10:"), std::string::npos);
        else EXPECT_NE(c.ComLog("TCPServer.LOG").find("connection without data closed 127.0.0."), std::string::npos);
    }
}

namespace {

// A blocking loopback connection made outside the event loop, so the program sees what it sent
// and the next connection together, in its next turn.
struct RawClient {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    explicit RawClient(quint16 port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    }
    ~RawClient() { ::close(fd); }
    void Send(const std::string& bytes) { EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size())); }
};

} // namespace

// An analyser that sends its last messages and connects again at once loses nothing: the link
// the new connection replaces is read to its end, its results handed over and answered first.
TEST(Endpoints, AReplacedConnectionsLastMessagesAreStillHandled) {
    Capture c("127.0.0.1");
    const quint16 port = c.app->Endpoint()->LocalPort();
    RawClient first(port);
    ASSERT_TRUE(PumpUntil([&] { return c.ComLog("TCPServer.LOG").find("start Accept 0x00000001") != std::string::npos; }));
    first.Send(Bytes(ObsLine("9") + kEndLine));
    RawClient second(port);
    ASSERT_TRUE(PumpUntil([&] { return c.ComLog("TCPServer.LOG").find("start Accept 0x00000002") != std::string::npos; }));
    EXPECT_NE(c.ComLog("TCPServer.LOG").find("a new connection of the same peer replaces 127.0.0.1:"), std::string::npos);
    ASSERT_TRUE(PumpUntil([&] { return Files(c.ctx.jyusinDataPath).size() == 1; })) << c.ComLog("TCPServer.LOG");
}
