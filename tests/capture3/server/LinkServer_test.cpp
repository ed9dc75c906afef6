// The server beside the instrument: a silent client and a garbage client stall nothing, a refused
// peer is closed, a newer connection of a peer replaces its older one, a port in use is reported.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

#include "capture3/server/LinkServer.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture/serialkit/AstmFrames.h"
#include "tests/capturesocket/PumpUntil.h"

using namespace qz::capture3;

using qz::socketcap::test::PumpUntil;

namespace {

int parses = 0;
void CountParse(qz::parsers::ParseRun&) { ++parses; }

struct Served : qz::capture::test::CaptureFixture {
    std::unique_ptr<LinkServer> server;
    int ends = 0;

    explicit Served(const std::string& code)
    {
        parses = 0;
        ctx.mcd = code;
        server = std::make_unique<LinkServer>(ctx, [](const std::string&) { return &CountParse; });
        server->endProgram = [this] { ++ends; };
        std::string error;
        // A free port: take one, give it back, listen on it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int port = probe.serverPort();
        probe.close();
        EXPECT_TRUE(server->Listen("127.0.0.1", port, error)) << error;
    }
    // A client from the given loopback address; served ones are waited for until connected.
    std::unique_ptr<QTcpSocket> Client(const char* from, bool served = true)
    {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(QHostAddress(QString::fromLatin1(from)), 0);
        s->connectToHost(QHostAddress::LocalHost, server->Port());
        if (served) EXPECT_TRUE(PumpUntil([&] { return s->state() == QAbstractSocket::ConnectedState; }));
        return s;
    }
};

bool Closed(const QTcpSocket& s) { return s.state() == QAbstractSocket::UnconnectedState; }

// The instrument sends ENQ, a header and the terminator and, once they are answered, EOT: parsed
// once, ENQ and both frames answered ACK (the answers reach the client through its own events,
// possibly after the parse).
// `controlId`: the header's message control ID (a message of another ID is another message, not a
// resend of the one before).
bool SendsAMessage(QTcpSocket& instrument, const std::string& controlId = "")
{
    instrument.write("\x05");
    if (!PumpUntil([&] { return instrument.bytesAvailable() >= 1; })) return false;
    const std::string header = controlId.empty() ? "H|\\^&" : "H|\\^&|" + controlId;
    instrument.write((qz::serial::test::AstmFrame(1, header) + qz::serial::test::AstmFrame(2, "L|1|N")).c_str());
    if (!PumpUntil([&] { return parses == 1; })) return false;
    if (!PumpUntil([&] { return instrument.bytesAvailable() >= 3; })) return false;
    instrument.write("\x04");
    return instrument.readAll() == QByteArray("\x06\x06\x06");
}

} // namespace

TEST(LinkServer, SilentAndGarbageClientsStallNoInstrument)
{
    Served f("2600");
    auto silent = f.Client("127.0.0.2");
    auto garbage = f.Client("127.0.0.3");
    garbage->write(QByteArray(static_cast<int>(kMessageLimit) + 16, 'x'));
    auto instrument = f.Client("127.0.0.1");
    ASSERT_TRUE(SendsAMessage(*instrument));
    EXPECT_TRUE(PumpUntil([&] { return Closed(*garbage); }));  // unframeable: cut off
    EXPECT_FALSE(Closed(*silent));
    EXPECT_EQ(f.server->Connections(), 2u);
    const std::string log = f.ReadText(f.base() / "OstrelAPP2600.log");
    EXPECT_NE(log.find("受信データが上限を超えたため切断しました"), std::string::npos);
}

TEST(LinkServer, RefusedPeerAndNewestConnectionOfAPeer)
{
    Served f("2600");
    f.server->SetAllowedPeer("127.0.0.1");
    auto stranger = f.Client("127.0.0.2", false);
    EXPECT_TRUE(PumpUntil([&] { return Closed(*stranger); }));
    auto first = f.Client("127.0.0.1");
    first->write("\x05");  // a message begun on the first connection
    ASSERT_TRUE(PumpUntil([&] { return first->bytesAvailable() >= 1; }));
    auto second = f.Client("127.0.0.1");
    EXPECT_TRUE(PumpUntil([&] { return Closed(*first); }));
    second->write("\x02" "1L|1|N\r\x03" "04\r\n\x04");
    ASSERT_TRUE(PumpUntil([&] { return parses == 1; }));
    EXPECT_EQ(f.server->Connections(), 1u);
    const std::string log = f.ReadText(f.base() / "OstrelAPP2600.log");
    EXPECT_NE(log.find("許可されていない相手からの接続を閉じました(127.0.0.2:"), std::string::npos);
    EXPECT_NE(log.find("同じ相手の新しい接続のため前の接続を閉じました(127.0.0.1:"), std::string::npos);
    EXPECT_NE(log.find("】クライアントから接続要求 --  2600 -ASC-0000 : "), std::string::npos);
}

TEST(LinkServer, IdModeEndAndAPortInUse)
{
    Served f("2100");
    f.ctx.settings.idEntry = "3";
    std::string error;
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    LinkServer second(f.ctx, {});
    EXPECT_FALSE(second.Listen("127.0.0.1", taken.serverPort(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(second.Listen("no address", 1234, error));

    LinkServer ending(f.ctx, [](const std::string&) { return &CountParse; });
    int ends = 0;
    ending.endProgram = [&] { ++ends; };
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    ASSERT_TRUE(ending.Listen("", port, error)) << error;
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, ending.Port());
    ASSERT_TRUE(PumpUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    s.write("\x05\x02" "1L|1|N\r\x03" "04\r\n");  // parsed at its last frame, before its EOT
    ASSERT_TRUE(PumpUntil([&] { return ends == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return s.bytesAvailable() >= 2; }));
    EXPECT_EQ(s.readAll(), QByteArray("\x06\x06"));
}

TEST(LinkServer, AtTheBoundTheNewestConnectionWinsOverTheLongestSilent)
{
    // Four clients that connect and say nothing, four that flood ENQs: the instrument connecting
    // after them is served all the same, and the one silent the longest made room for it.
    Served f("2600");
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (std::size_t i = 0; i < LinkServer::kMaxConnections; ++i)
        held.push_back(f.Client(("127.0.1." + std::to_string(i + 1)).c_str()));
    ASSERT_TRUE(PumpUntil([&] { return f.server->Connections() == LinkServer::kMaxConnections; }));
    const QByteArray storm(256 * 1024, '\x05');
    for (std::size_t i = 4; i < held.size(); ++i) held[i]->write(storm);
    ASSERT_TRUE(PumpUntil([&] {
        for (std::size_t i = 4; i < held.size(); ++i)
            if (held[i]->bytesAvailable() == 0) return false;
        return true;
    }));
    auto instrument = f.Client("127.0.0.1");
    ASSERT_TRUE(SendsAMessage(*instrument));
    EXPECT_TRUE(PumpUntil([&] { return Closed(*held[0]); }));
    for (std::size_t i = 1; i < held.size(); ++i) EXPECT_FALSE(Closed(*held[i])) << i;
    EXPECT_EQ(f.server->Connections(), LinkServer::kMaxConnections);
    const std::string log = f.ReadText(f.base() / "OstrelAPP2600.log");
    EXPECT_NE(log.find("接続数が上限のため最も長く無通信の接続を閉じました(127.0.1.1:"), std::string::npos);
}

TEST(LinkServer, TheMonitorsMessageCountGoesOnOverReconnections)
{
    // The vital-signs monitor reconnects before each exchange: only the first ConfirmConnection
    // since the start is saved raw, and the count runs on.
    Served f("3140");
    f.ctx.settings.log = "1";
    const QByteArray confirm("<Spot><Data Type=\"ConfirmConnection\"></Data></Spot>");
    for (int i = 0; i < 2; ++i) {
        auto monitor = f.Client("127.0.0.1");
        monitor->write(confirm);
        ASSERT_TRUE(PumpUntil([&] { return monitor->bytesAvailable() > 0; }));
        monitor->disconnectFromHost();
        ASSERT_TRUE(PumpUntil([&] { return f.server->Connections() == 0; }));
    }
    std::size_t raw = 0;
    for (const auto& month : f.Files(f.base() / "Slog")) raw += f.Files(month).size();
    EXPECT_EQ(raw, 1u);
    const std::string log = f.ReadText(f.base() / "OstrelAPP3140.log");
    EXPECT_NE(log.find("受信データ出力(接続要求) -- 3140 -ASC-0002 : "), std::string::npos) << log;
}

TEST(LinkServer, QuietTimeMessageIsParsedAfterTheReaderClosesOrReconnects)
{
    // The reader sends, closes at once and comes back with its next message before the quiet time
    // is over: both messages are kept block by block at once and parsed after their quiet time.
    Served f("2970");
    f.ctx.settings.log = "1";
    auto reader = f.Client("127.0.0.1");
    reader->write("MSH|^~\\&|IR2||||20240105093000\r\nOBR|1|12\r\n");
    reader->write("OBX|1|ST|1^FLUA||+\r\n");
    ASSERT_TRUE(reader->waitForBytesWritten(5000));
    reader->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] { return f.server->Connections() == 0; }));
    // The block folder already holds what came.
    EXPECT_FALSE(f.Files(f.base() / "c2970_1").empty());
    ASSERT_TRUE(PumpUntil([&] { return parses == 1; }));

    auto again = f.Client("127.0.0.1");
    again->write("OBX|1|ST|2^FLUB||-\r\n");
    ASSERT_TRUE(again->waitForBytesWritten(5000));
    again->abort();
    ASSERT_TRUE(PumpUntil([&] { return parses == 2; }));
    const std::string log = f.ReadText(f.base() / "OstrelAPP2970.log");
    EXPECT_NE(log.find("QZ_Comm 受信データ出力(Write) -- 2970 -ASC-0000 : "), std::string::npos) << log;
}

TEST(LinkServer, ClosingTheServerFinishesWhatTheLinksHold)
{
    Served f("2970");
    auto reader = f.Client("127.0.0.1");
    reader->write("OBX|1|ST|1^FLUA||+\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !f.Files(f.base() / "c2970_1").empty(); }));
    f.server->Close();  // the program ends before the quiet time is over: nothing is lost
    EXPECT_EQ(parses, 1);
    EXPECT_EQ(f.ends, 0);

    // Released in ID entry mode "2": the message finished at once ends the program as its quiet
    // time would have.
    Served g("2970");
    g.ctx.settings.idEntry = "2";
    auto next = g.Client("127.0.0.1");
    next->write("OBX|1|ST|2^FLUB||-\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !g.Files(g.base() / "c2970_1").empty(); }));
    g.server->Close();
    EXPECT_EQ(parses, 1);
    EXPECT_TRUE(PumpUntil([&] { return g.ends == 1; }));
}

TEST(LinkServer, ConnectionsClosedAtTheBoundOrGoneInAFloodDoNotPileUp)
{
    // Every client holds a message waiting for its quiet time: the newest connection waits, since
    // none is cut in the middle of its message for the count. Once their quiet times have ended
    // (every message read whole), one makes room for it.
    Served f("2970");
    const auto blocksSaved = [&] {
        const std::string log = f.ReadText(f.base() / "OstrelAPP2970.log");
        std::size_t n = 0;
        for (std::size_t at = log.find("QZ_Comm 受信データ出力(Write)"); at != std::string::npos;
             at = log.find("QZ_Comm 受信データ出力(Write)", at + 1))
            ++n;
        return n;
    };
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (std::size_t i = 0; i < LinkServer::kMaxConnections; ++i) {
        held.push_back(f.Client(("127.0.1." + std::to_string(i + 1)).c_str()));
        held.back()->write("OBX|1|ST|1^FLUA||+\r\n");
    }
    ASSERT_TRUE(PumpUntil([&] { return blocksSaved() >= LinkServer::kMaxConnections; }));
    auto newest = f.Client("127.0.0.1");
    ASSERT_TRUE(PumpUntil([&] { return f.server->Waiting() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return f.server->Waiting() == 0; }));
    EXPECT_NE(f.ReadText(f.base() / "OstrelAPP2970.log").find("接続数が上限のため最も長く"), std::string::npos);
    EXPECT_TRUE(PumpUntil([&] { return parses == static_cast<int>(LinkServer::kMaxConnections); }));
    EXPECT_EQ(f.server->Connections(), LinkServer::kMaxConnections);
    EXPECT_EQ(f.server->Finishing(), 0u);

    // Clients that send and go, more of them than the bound: at most that many links finish on
    // their timers, and every message is still parsed.
    held.clear();
    newest.reset();
    ASSERT_TRUE(PumpUntil([&] { return f.server->Connections() == 0; }));
    for (std::size_t i = 0; i < 2 * LinkServer::kMaxConnections; ++i) {
        const std::size_t before = blocksSaved();
        auto c = f.Client(("127.0.2." + std::to_string(i + 1)).c_str());
        c->write("OBX|1|ST|2^FLUB||-\r\n");
        ASSERT_TRUE(PumpUntil([&] { return blocksSaved() > before; }));
        c->abort();
        ASSERT_TRUE(PumpUntil([&] { return f.server->Connections() == 0; }));
        EXPECT_LE(f.server->Finishing(), LinkServer::kMaxConnections);
    }
    EXPECT_TRUE(PumpUntil([&] { return parses == static_cast<int>(3 * LinkServer::kMaxConnections); }));
}

TEST(LinkServer, WhatAReplacedConnectionAlreadyBroughtIsKept)
{
    // The reader sends each message on a connection of its own, closes it and connects again at
    // once: the next connection is taken before the bytes of the one it replaces were read. Every
    // message is still parsed.
    Served f("2970");
    const auto sendAndClose = [&](const char* message) {
        auto c = std::make_unique<QTcpSocket>();
        c->connectToHost(QHostAddress::LocalHost, f.server->Port());
        EXPECT_TRUE(c->waitForConnected(5000));  // on the server's backlog, not yet taken
        c->write(message);
        EXPECT_TRUE(c->waitForBytesWritten(5000));
        c->disconnectFromHost();
        return c;
    };
    std::vector<std::unique_ptr<QTcpSocket>> sent;
    sent.push_back(sendAndClose("OBX|1|ST|1^FLUA||+\r\n"));
    sent.push_back(sendAndClose("OBX|1|ST|2^FLUB||-\r\n"));
    sent.push_back(sendAndClose("OBX|1|ST|3^RSV||+\r\n"));
    QTcpSocket waiting;  // the reader's next connection, open and silent
    waiting.connectToHost(QHostAddress::LocalHost, f.server->Port());
    ASSERT_TRUE(waiting.waitForConnected(5000));
    ASSERT_TRUE(PumpUntil([&] { return parses == 3; }));
    EXPECT_EQ(f.server->Connections(), 1u);
    const std::string log = f.ReadText(f.base() / "OstrelAPP2970.log");
    std::size_t replaced = 0;
    for (std::size_t at = log.find("同じ相手の新しい接続のため前の接続を閉じました"); at != std::string::npos;
         at = log.find("同じ相手の新しい接続のため前の接続を閉じました", at + 1))
        ++replaced;
    EXPECT_EQ(replaced, 3u);
}

TEST(LinkServer, TheInstrumentIdleBetweenItsResultsKeepsItsConnectionAtTheBound)
{
    // No allowed peer set: the instrument speaks (answered by the ASTM link, never answered by the
    // quiet-time link) and then is quiet; as many silent clients as there are places come after it.
    // Each of them makes room for the next; the instrument's connection stays.
    const struct {
        const char* code;
        std::function<bool(Served&, QTcpSocket&)> speak;
        bool again;  // its next message is served on the same connection
    } cases[] = {
        {"2600", [](Served&, QTcpSocket& instrument) { return SendsAMessage(instrument); }, true},
        {"2970",
         [](Served& f, QTcpSocket& instrument) {
             instrument.write("OBX|1|ST|1^FLUA||+\r\n");
             return PumpUntil([&] { return !f.Files(f.base() / "c2970_1").empty(); });
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Served f(c.code);
        auto instrument = f.Client("127.0.0.1");
        ASSERT_TRUE(c.speak(f, *instrument));
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (std::size_t i = 0; i < LinkServer::kMaxConnections; ++i)
            silent.push_back(f.Client(("127.0.1." + std::to_string(i + 1)).c_str()));
        ASSERT_TRUE(PumpUntil([&] { return Closed(*silent[0]); }));
        EXPECT_FALSE(Closed(*instrument));
        EXPECT_EQ(f.server->Connections(), LinkServer::kMaxConnections);
        if (!c.again) continue;
        parses = 0;
        ASSERT_TRUE(SendsAMessage(*instrument, "2"));
        const std::string log = f.ReadText(f.base() / (std::string("OstrelAPP") + c.code + ".log"));
        EXPECT_EQ(log.find("最も長く無通信の接続を閉じました(127.0.0.1:"), std::string::npos) << log;
    }
}

TEST(LinkServer, AnAnalyserServedWhereAnExchangeEndedKeepsItsPlaceBeforeASilentClient)
{
    // Eight analysers each in the middle of a message; a ninth sends its ENQ and waits, unread; a
    // silent client comes after it. One of the eight ends its message: the ninth is served in its
    // place and answered, the silent client waits on, and no more than the bound are served.
    Served f("2600");
    std::vector<std::unique_ptr<QTcpSocket>> busy;
    for (std::size_t i = 0; i < LinkServer::kMaxConnections; ++i) {
        busy.push_back(f.Client(("127.0.1." + std::to_string(i + 1)).c_str()));
        busy.back()->write("\x05");
        ASSERT_TRUE(PumpUntil([&] { return busy.back()->bytesAvailable() >= 1; }));
        busy.back()->readAll();
    }
    auto ninth = f.Client("127.0.0.1");
    ninth->write("\x05");
    ASSERT_TRUE(PumpUntil([&] { return f.server->Waiting() == 1; }));
    auto silent = f.Client("127.0.0.2");
    ASSERT_TRUE(PumpUntil([&] { return f.server->Waiting() == 2; }));
    busy[2]->write((qz::serial::test::AstmFrame(1, "H|\\^&") + qz::serial::test::AstmFrame(2, "L|1|N")).c_str());
    ASSERT_TRUE(PumpUntil([&] { return parses == 1 && busy[2]->bytesAvailable() >= 2; }));
    busy[2]->write("\x04");
    ASSERT_TRUE(PumpUntil([&] { return ninth->bytesAvailable() >= 1; }));
    EXPECT_EQ(ninth->readAll(), QByteArray("\x06"));
    EXPECT_EQ(f.server->Connections(), LinkServer::kMaxConnections);
    EXPECT_EQ(f.server->Waiting(), 1u);
    EXPECT_FALSE(Closed(*silent));
}

namespace {

// Eight analysers, each in the middle of a message (its ENQ answered): a newcomer waits.
std::vector<std::unique_ptr<QTcpSocket>> EveryPlaceMidMessage(Served& f)
{
    std::vector<std::unique_ptr<QTcpSocket>> busy;
    for (std::size_t i = 0; i < LinkServer::kMaxConnections; ++i) {
        busy.push_back(f.Client(("127.0.1." + std::to_string(i + 1)).c_str()));
        busy.back()->write("\x05");
        EXPECT_TRUE(PumpUntil([&] { return busy.back()->bytesAvailable() >= 1; }));
    }
    return busy;
}

} // namespace

TEST(LinkServer, AWaitingConnectionIsReadNoFurtherThanAServedOne)
{
    // A client that floods while it waits: the server holds no more of it than a served one takes
    // per arrival.
    Served f("2600");
    const auto busy = EveryPlaceMidMessage(f);
    auto flood = f.Client("127.0.0.3");
    flood->write(QByteArray(8 * 1024 * 1024, 'x'));
    ASSERT_TRUE(PumpUntil([&] { return f.server->WaitingBuffered() >= static_cast<std::size_t>(LinkServer::kReadChunk); }));
    for (int round = 0; round < 200; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_LE(f.server->WaitingBuffered(), static_cast<std::size_t>(LinkServer::kReadChunk));
}

TEST(LinkServer, WhatAConnectionThatLeftWhileWaitingHadSentIsKept)
{
    // An analyser gives up waiting and closes: what it sent is kept raw with its line.
    Served f("2600");
    const auto busy = EveryPlaceMidMessage(f);
    auto gaveUp = f.Client("127.0.0.4");
    gaveUp->write("\x05\x02" "1H|\\^&|||gave-up\r");
    ASSERT_TRUE(PumpUntil([&] { return f.server->WaitingBuffered() > 0; }));
    gaveUp->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(f.base() / "Slog", ec))
            if (e.is_regular_file() && f.ReadText(e.path()).find("gave-up") != std::string::npos) return true;
        return false;
    }));
    EXPECT_NE(f.ReadText(f.base() / "OstrelAPP2600.log").find("受付前に閉じた接続の受信データを保存しました"),
              std::string::npos);
    EXPECT_EQ(f.server->Waiting(), 0u);
}

TEST(LinkServer, TheSamplesOfAMessageWithoutItsTerminatorGoOverWhenItsConnectionDrops)
{
    // The urine analyser's lines up to its terminator record: the connection drops after the
    // first sample, and no more of the message can come. The sample goes over at the drop, not
    // at the receive time-out of a connection that is gone.
    Served f("2490");
    auto analyser = f.Client("127.0.0.1");
    analyser->write("\x02" "1H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000\r\n"
                    "\x02" "2P|1||| 12-34 \r\n"
                    "\x02" "3O|1||^^0012^B||||||||N\r\n"
                    "\x02" "4R|1|^^^^RBC^1|10|/uL||N\r\n");
    ASSERT_TRUE(analyser->waitForBytesWritten(5000));
    analyser->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] { return f.server->Connections() == 0; }));
    EXPECT_EQ(parses, 1);
}

// Eight instruments served, each with the start of its message sent and not read yet when a ninth
// connects: bytes waiting are no silence, none of the eight is closed for the newcomer, which waits.
TEST(LinkServer, AConnectionWithBytesWaitingUnreadIsNotClosedForRoom)
{
    Served f("2590");
    std::vector<std::unique_ptr<QTcpSocket>> busy;
    for (std::size_t i = 0; i < LinkServer::kMaxConnections; ++i)
        busy.push_back(f.Client(("127.0.1." + std::to_string(i + 1)).c_str()));
    ASSERT_TRUE(PumpUntil([&] { return f.server->Connections() == LinkServer::kMaxConnections; }));
    for (std::size_t i = 0; i < busy.size(); ++i) {
        busy[i]->write(("\x0bMSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|C" + std::to_string(i) + "|P|2.5\r").c_str());
        ASSERT_TRUE(busy[i]->waitForBytesWritten(5000));
    }
    // The newcomer's connection is made while the server has read none of those bytes.
    auto newcomer = f.Client("127.0.0.9", /*served=*/false);
    ASSERT_TRUE(newcomer->waitForConnected(5000));
    ASSERT_TRUE(PumpUntil([&] { return f.server->Waiting() == 1; }));
    for (const auto& b : busy) EXPECT_FALSE(Closed(*b));
    EXPECT_EQ(f.server->Connections(), LinkServer::kMaxConnections);
}
