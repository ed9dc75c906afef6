#include "capture3/server/LinkServer.h"

#include <sys/ioctl.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <malloc.h>

#include "capture/common/CaptureLog.h"
#include "capture3/link/LinkBase.h"

namespace qz::capture3 {

namespace {

QHostAddress Plain(const QHostAddress& a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

std::string PeerText(const QTcpSocket* s)
{
    return Plain(s->peerAddress()).toString().toStdString() + ":" + std::to_string(s->peerPort());
}

} // namespace

LinkServer::LinkServer(const capture::CaptureContext& ctx, ParserLookup parsers) : ctx_(ctx), parsers_(std::move(parsers))
{
    clock_.start();
    roomTimer_ = new QTimer(this);
    roomTimer_->setSingleShot(true);
    connect(roomTimer_, &QTimer::timeout, this, [this] {
        NoteUnread();
        Carry(room_.Tick(NowMs()));
    });
}

LinkServer::~LinkServer() { Close(); }

bool LinkServer::Listen(const std::string& localIp, int port, std::string& error)
{
    Close();
    QHostAddress address(QHostAddress::Any);
    if (!localIp.empty() && !address.setAddress(QString::fromStdString(localIp))) {
        error = "LocalIPがアドレスではありません(" + localIp + ")";
        return false;
    }
    if (port <= 0 || port > 65535) {
        error = "RemotePortがポート番号ではありません(" + std::to_string(port) + ")";
        return false;
    }
    server_ = new QTcpServer(this);
    if (!server_->listen(address, static_cast<quint16>(port))) {
        error = server_->errorString().toStdString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QTcpServer::newConnection, this, [this] { Accept(); });
    return true;
}

void LinkServer::Close()
{
    // A message finished here ends the program in ID entry modes "2" and "3" as it would have at
    // the end of its quiet time.
    bool end = false;
    for (auto& [socket, conn] : conns_) {
        if (conn.link && (conn.timer->isActive() || conn.link->EndsAtDrop())) end = FinishNow(*conn.link) || end;
        conn.timer->stop();
    }
    for (auto& [timer, link] : finishing_) end = FinishNow(*link) || end;
    for (auto& [timer, link] : finishing_) timer->deleteLater();
    finishing_.clear();
    while (!conns_.empty()) Drop(conns_.begin()->first, false, false);
    for (auto& [id, socket] : waiting_) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    waiting_.clear();
    room_.Clear();
    roomTimer_->stop();
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (end && endProgram) AskEnd();
}

std::size_t LinkServer::WaitingBuffered() const
{
    std::size_t bytes = 0;
    for (const auto& [id, socket] : waiting_) bytes += static_cast<std::size_t>(socket->bytesAvailable());
    return bytes;
}

bool LinkServer::Listening() const { return server_ && server_->isListening(); }

quint16 LinkServer::Port() const { return server_ ? server_->serverPort() : 0; }

void LinkServer::Accept()
{
    while (QTcpSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        const QHostAddress peer = Plain(socket->peerAddress());
        if (!allowedPeer_.empty() && !peer.isEqual(QHostAddress(QString::fromStdString(allowedPeer_)),
                                                   QHostAddress::TolerantConversion)) {
            capture::LogMessage(ctx_, "許可されていない相手からの接続を閉じました(" + PeerText(socket) + ") -- ");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // While it waits the socket holds no more than a served one takes per arrival: the rest
        // stays with the peer (its sending stalls), so what waiting clients send cannot grow the heap.
        socket->setReadBufferSize(kReadChunk);
        const ConnectionRoom::Id id = ++nextId_;
        waiting_.emplace(id, socket);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, id] { Gone(socket, id); });
        NoteUnread();
        Carry(room_.Request(id, peer.toString().toStdString(), NowMs()));
        if (!server_) return;  // the program ended on it
        // Every served one is in the middle of an exchange: this one waits for room, unread.
        if (waiting_.count(id))
            capture::LogMessage(ctx_, "接続数が上限のため接続を待たせています(" + PeerText(socket) + ") -- ");
    }
}

void LinkServer::Carry(const ConnectionRoom::Turn& turn)
{
    for (const ConnectionRoom::Closed& c : turn.closed) {
        if (c.served) {
            QTcpSocket* socket = nullptr;
            for (const auto& [s, conn] : conns_)
                if (conn.id == c.id) socket = s;
            if (!socket) continue;
            capture::LogMessage(ctx_, (c.why == ConnectionRoom::Why::SamePeer
                                           ? "同じ相手の新しい接続のため前の接続を閉じました("
                                           : "接続数が上限のため最も長く無通信の接続を閉じました(") +
                                          PeerText(socket) + ") -- ");
            // One closed to make room finishes what it holds at once: a flood of them must not pile up.
            Drop(socket, c.why == ConnectionRoom::Why::MakesRoom);
            continue;
        }
        const auto it = waiting_.find(c.id);
        if (it == waiting_.end()) continue;
        QTcpSocket* socket = it->second;
        waiting_.erase(it);
        const char* why = c.why == ConnectionRoom::Why::SamePeer        ? "同じ相手の新しい接続のため前の接続を閉じました("
                          : c.why == ConnectionRoom::Why::WaitedTooLong ? "待ち時間を過ぎた接続を閉じました("
                                                                        : "待ち合わせの接続数が上限のため接続を閉じました(";
        capture::LogMessage(ctx_, why + PeerText(socket) + ") -- ");
        Unserved(socket);
        socket->abort();
    }
    for (const ConnectionRoom::Id id : turn.served) {
        const auto it = waiting_.find(id);
        if (it == waiting_.end()) continue;
        QTcpSocket* socket = it->second;
        waiting_.erase(it);
        Serve(socket, id);
        if (!server_) return;  // the program ended on it
    }
    ArmRoom();
}

void LinkServer::ArmRoom(bool now)
{
    const std::int64_t at = room_.WakeAt();
    if (at < 0) {
        roomTimer_->stop();
        return;
    }
    roomTimer_->start(now ? 0 : static_cast<int>(std::max<std::int64_t>(0, at - NowMs())));
}

void LinkServer::Gone(QTcpSocket* socket, ConnectionRoom::Id id)
{
    if (const auto it = waiting_.find(id); it != waiting_.end()) {
        waiting_.erase(it);
        Unserved(socket);
    } else {
        Drop(socket);
    }
    NoteUnread();
    Carry(room_.Ended(id, NowMs()));
}

void LinkServer::NoteUnread()
{
    // A served connection whose bytes wait unread (in the socket's buffer, or still in the
    // system's while the loop has not come to them) is not silent: it is in the middle of a
    // message, and the room learns so before it picks one to make room.
    for (const auto& [socket, conn] : conns_) {
        int pending = 0;
        const qintptr fd = socket->socketDescriptor();
        const bool inSystem = fd >= 0 && ::ioctl(static_cast<int>(fd), FIONREAD, &pending) == 0 && pending > 0;
        if (socket->bytesAvailable() > 0 || inSystem) {
            room_.Heard(conn.id, NowMs(), 0);
            room_.Holding(conn.id, true, NowMs());
        }
    }
}

void LinkServer::Unserved(QTcpSocket* socket)
{
    // Never served, never answered: what it sent meanwhile is kept raw all the same.
    const QByteArray sent = socket->readAll();
    if (!sent.isEmpty())
        capture::KeepUntaken(ctx_, std::string_view(sent.constData(), static_cast<std::size_t>(sent.size())),
                             "受付前に閉じた接続の受信データを保存しました -- ");
    socket->disconnect(this);
    socket->deleteLater();
}

void LinkServer::Serve(QTcpSocket* socket, ConnectionRoom::Id id)
{
    if (accepted_++ > 0 && requestAgain) {
        requestAgain();
        if (!server_) {  // the program ended on it
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            return;
        }
    }
    const std::string tail = ctx_.Code4() + " -ASC-0000 : " + ctx_.Now().LogText();
    capture::LogPaneAndFile(ctx_, "クライアントから接続要求 -- " + tail, "クライアントから接続要求 --  " + tail);

    // At most this much is taken per arrival, so a flood never holds the event loop (and the end
    // of the program) for long.
    socket->setReadBufferSize(kReadChunk);
    Conn conn;
    conn.socket = socket;
    conn.timer = new QTimer(this);
    conn.timer->setSingleShot(true);
    // A message read whole on it completes an exchange: the room keeps such a connection longer.
    const ParsedHook told = [this, id](const parsers::ParseReport& report) {
        room_.Exchanged(id, NowMs());
        if (parsed) parsed(report);
    };
    conn.link = MakeLink(LinkEnv{ctx_, parsers_, told, carry_});
    conn.id = id;
    QTimer* timer = conn.timer;
    conns_.emplace(socket, std::move(conn));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Take(socket); });
    connect(timer, &QTimer::timeout, this, [this, socket] {
        auto it = conns_.find(socket);
        if (it == conns_.end() || !it->second.link) return;
        LinkOutput out;
        it->second.link->Tick(NowMs(), out);
        Apply(socket, out);
    });
    // What came while it waited is read now.
    if (socket->bytesAvailable() > 0) QTimer::singleShot(0, this, [this, socket] { Take(socket); });
}

void LinkServer::Take(QTcpSocket* socket)
{
    auto it = conns_.find(socket);
    if (it == conns_.end()) return;
    const QByteArray data = socket->readAll();
    if (data.isEmpty()) return;
    room_.Heard(it->second.id, NowMs(), static_cast<std::uint64_t>(data.size()));
    if (!it->second.link) return;  // a served code without a link: the data is dropped
    LinkOutput out;
    it->second.link->Feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())), NowMs(), out);
    Apply(socket, out);
}

void LinkServer::Apply(QTcpSocket* socket, const LinkOutput& out)
{
    auto it = conns_.find(socket);
    if (it == conns_.end()) return;
    // An answer after which the link holds nothing completes an exchange; a link that waits for
    // more of a message is in the middle of one.
    const bool holding = out.wakeAtMs >= 0;
    room_.Holding(it->second.id, holding, NowMs());
    if (!out.reply.empty() && !holding) room_.Exchanged(it->second.id, NowMs());
    if (room_.Waiting() > 0) ArmRoom(/*now=*/true);
    if (!out.reply.empty()) {
        socket->write(out.reply.data(), static_cast<qint64>(out.reply.size()));
        socket->flush();
    }
    if (out.wakeAtMs >= 0)
        it->second.timer->start(static_cast<int>(std::max<std::int64_t>(0, out.wakeAtMs - NowMs())));
    else
        it->second.timer->stop();
    if (out.endProgram && endProgram) {
        socket->waitForBytesWritten(2000);  // the answer goes out before the program ends
        AskEnd();
    }
    if (out.close) {
        socket->disconnectFromHost();  // after what is still to be sent
    }
}

void LinkServer::Drop(QTcpSocket* socket, bool now, bool take)
{
    auto it = conns_.find(socket);
    if (it == conns_.end()) return;
    socket->disconnect(this);  // nothing of this socket runs again inside its own drop
    if (take) {
        // What already came on the connection is the instrument's: an instrument that sends and
        // closes, and reconnects at once, has its bytes still unread here when the new connection
        // is taken first. They go to the link before the socket closes. A peer still sending on
        // it cannot hold the loop: at most kTakeRounds chunks are read.
        for (int round = 0;; ++round) {
            Take(socket);
            if (round == kTakeRounds || !socket->waitForReadyRead(0)) break;
        }
        Take(socket);  // what the last read brought along with the peer's close
        it = conns_.find(socket);
        if (it == conns_.end()) return;
    }
    Conn conn = std::move(it->second);
    conns_.erase(it);
    socket->abort();
    socket->deleteLater();
    conn.timer->disconnect(this);
    const bool endsNow = conn.link && conn.link->EndsAtDrop();
    if (conn.link && conn.timer->isActive() && !now && !endsNow) {
        KeepFinishing(std::move(conn.link), conn.timer);
    } else {
        // No more bytes can come: what the link holds is finished (parsed, kept raw, or what it
        // answered handed over) now as it would be at the end of its quiet time.
        if (conn.link && (conn.timer->isActive() || endsNow) && FinishNow(*conn.link) && endProgram) AskEnd();
        conn.timer->stop();
        conn.timer->deleteLater();
        conn.link.reset();
    }
    // What a flood of clients made the heap grow to goes back to the system once they are gone.
    if (conns_.empty()) ::malloc_trim(0);
}

void LinkServer::AskEnd()
{
    QTimer::singleShot(0, this, [this] {
        if (endProgram) endProgram();
    });
}

void LinkServer::KeepFinishing(std::unique_ptr<Link> link, QTimer* timer)
{
    if (finishing_.size() >= kMaxConnections) {
        auto soonest = finishing_.begin();
        for (auto it = finishing_.begin(); it != finishing_.end(); ++it)
            if (it->first->remainingTime() < soonest->first->remainingTime()) soonest = it;
        if (FinishNow(*soonest->second) && endProgram) AskEnd();
        soonest->first->stop();
        soonest->first->deleteLater();
        finishing_.erase(soonest);
    }
    finishing_.emplace(timer, std::move(link));
    connect(timer, &QTimer::timeout, this, [this, timer] {
        auto it = finishing_.find(timer);
        if (it == finishing_.end()) return;
        LinkOutput out;  // no connection to answer on: a reply is dropped
        it->second->Tick(NowMs(), out);
        if (out.endProgram && endProgram) AskEnd();
        if (out.wakeAtMs >= 0) {
            timer->start(static_cast<int>(std::max<std::int64_t>(0, out.wakeAtMs - NowMs())));
            return;
        }
        finishing_.erase(it);
        timer->deleteLater();
    });
}

bool LinkServer::FinishNow(Link& link)
{
    LinkOutput out;
    link.End(out);
    return out.endProgram;
}

void LinkServer::TakeUpLeft()
{
    const std::unique_ptr<Link> link = MakeLink(LinkEnv{ctx_, parsers_, parsed, carry_});
    if (!link) return;
    LinkOutput out;
    link->TakeUpLeft(out);  // no peer to answer, and no program to end before it began
}

} // namespace qz::capture3
