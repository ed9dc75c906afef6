#include "capturesocket/net/Endpoints.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <list>

#include "capture/common/CaptureLog.h"
#include "capture/receive/ReceiveFrame.h"
#include "capturesocket/core/SocketError.h"
#include "capturesocket/net/FdConnection.h"

namespace qz::socketcap {

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

std::string PeerText(const QHostAddress& a, quint16 port) {
    QHostAddress v4 = a;
    bool ok = false;
    const quint32 ip4 = a.toIPv4Address(&ok);
    if (ok) v4 = QHostAddress(ip4);
    return Std(v4.toString()) + ":" + std::to_string(port);
}

bool IsBindError(QAbstractSocket::SocketError e) {
    return e == QAbstractSocket::AddressInUseError || e == QAbstractSocket::SocketAddressNotAvailableError ||
           e == QAbstractSocket::SocketAccessError;
}

bool SamePeer(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

// What every end point shares: the context, the exchange, its log and the remote-peer rule.
class EndpointBase : public CSocket {
public:
    EndpointBase(capture::CaptureContext& ctx, GlucoseExchange& exchange, std::string remoteIp, std::string classText)
        : ctx_(ctx), exchange_(exchange), remoteIp_(std::move(remoteIp)), class_(std::move(classText)),
          log_(ctx, ComLogPathFor(ctx, class_.substr(1))) {}

    void ReportLog(LogMode mode, const std::string& source, const std::string& text) override {
        log_.Write(mode, source, text);
    }

protected:
    // Runs `step` as member `member`; a failure goes up the chain with both sources nested.
    template <typename F>
    void Chain(const char* member, F step) {
        try {
            try {
                step();
            } catch (const SocketError& e) {
                throw e.Raised(class_ + "." + member);
            }
        } catch (const SocketError& e) {
            throw e.Raised(class_ + ".CSocket_" + member);
        }
    }
    // An accepted peer: any when no remote address is set, else only that address.
    bool Allowed(const QHostAddress& peer, quint16 port, const std::string& handler) {
        if (remoteIp_.empty()) return true;
        const QHostAddress want(QString::fromStdString(remoteIp_));
        if (SamePeer(peer, want)) return true;
        log_.Write(LogMode::Error, class_ + "." + handler, "refused peer " + PeerText(peer, port));
        return false;
    }
    std::unique_ptr<HorSession> NewSession(std::function<bool(const std::string&)> send, std::function<void()> close,
                                           std::function<void()> answered = {}, std::function<bool()> linkUp = {}) {
        SessionHooks hooks = QtHooks(&owner_, std::move(send), std::move(close));
        hooks.answered = std::move(answered);
        hooks.linkUp = std::move(linkUp);
        return std::make_unique<HorSession>(ctx_, log_, exchange_, std::move(hooks));
    }
    // Logs the bind step and gives the local address; a port out of range fails as a bind would.
    QHostAddress BindAddress(const std::string& localIp, std::int32_t localPort, const char* control) {
        log_.Write(LogMode::Step, class_ + ".Handle", "start Bind " + localIp + ":" + std::to_string(localPort));
        const QHostAddress addr = ParseAddress(localIp, control);
        if (localPort < 0 || localPort > 65535) throw SocketError(10049, control, "the local port is not valid");
        return addr;
    }
    static QHostAddress RemoteAddress(const std::string& remoteIp, std::int32_t remotePort, const char* control) {
        const QHostAddress addr = ParseAddress(remoteIp, control);
        if (addr.isNull() || remotePort <= 0 || remotePort > 65535)
            throw SocketError(10049, control, "the remote address or port is not valid");
        return addr;
    }
    // A TCP connection's bytes to its session, its errors to the log (a peer's close is no error).
    void Wire(QTcpSocket* s, std::function<HorSession*()> session) {
        QObject::connect(s, &QTcpSocket::readyRead, &owner_, [s, session] {
            const QByteArray data = s->readAll();
            if (HorSession* h = session()) h->OnStream(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        });
        QObject::connect(s, &QTcpSocket::errorOccurred, &owner_, [this, s](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError) LogSocketError("QTcpSocket", static_cast<int>(e), s->errorString());
        });
    }
    void LogSocketError(const std::string& control, int number, const QString& text) {
        const SocketError e(number, control, Std(text));
        log_.Write(LogMode::Error, e.HandlerSource("CSocket.msckControl_Error"), e.LogText());
    }

    capture::CaptureContext& ctx_;
    GlucoseExchange& exchange_;
    std::string remoteIp_;
    std::string class_;
    ComLog log_;
    QObject owner_;  // context of every connection and timer: they go with the end point
};

// One accepted TCP connection with its own engine.
struct TcpLink {
    FdConnection* conn = nullptr;
    std::unique_ptr<HorSession> session;
    qint64 lastHeardMs = 0;  // on the server's clock
};

class TcpServer final : public EndpointBase {
public:
    // One connection is served at a time; a request that comes while it is open waits, and is
    // served once the open one has ended. A silent connection never holds the link for ever: a new
    // connection from the same peer replaces it (the instrument connected again after a reboot or
    // a pulled cable), and one silent for the idle limit while another request waits is closed.
    static constexpr std::size_t kMaxLinks = 1;
    // Requests that may wait; a further one is closed at once.
    static constexpr std::size_t kMaxWaiting = 8;

    TcpServer(capture::CaptureContext& ctx, GlucoseExchange& ex, std::string remote)
        : EndpointBase(ctx, ex, std::move(remote), "CTCPServer") {
        clock_.start();
        idle_.setSingleShot(true);
        QObject::connect(&idle_, &QTimer::timeout, &owner_, [this] { EndIdle(); });
    }
    void SetIdleLimit(std::chrono::milliseconds limit) override { idleMs_ = limit.count(); }
    ~TcpServer() override { Close(); }

    void Handle(const std::string& localIp, std::int32_t localPort) override {
        Chain("Handle", [&] {
            Close();
            const QHostAddress addr = BindAddress(localIp, localPort, "QTcpServer");
            server_ = new FdServer(&owner_);
            // The socket binds and listens in one call: a failure to bind (the port or address taken
            // or not ours) ends before the listen step, so that step is recorded only when reached.
            const bool ok = server_->listen(addr, static_cast<quint16>(localPort));
            const QAbstractSocket::SocketError why = server_->serverError();
            if (ok || !IsBindError(why)) log_.Write(LogMode::Step, class_ + ".Handle", "start Listen");
            if (!ok) {
                const SocketError e(static_cast<int>(why), "QTcpServer", Std(server_->errorString()));
                delete server_;
                server_ = nullptr;
                throw e;
            }
            QObject::connect(server_, &FdServer::accepted, &owner_, [this](qintptr fd) { Accept(fd); });
            LinkStatus(ctx_, "Socket通信開始 -- ");
        });
    }
    void Start(const std::string&, std::int32_t) override {}  // listening began in Handle
    void CloseConnection() override { Close(); }
    std::uint16_t LocalPort() const override { return server_ ? server_->serverPort() : 0; }

private:
    void Close() {
        for (auto& link : links_) {
            link.session.reset();
            delete link.conn;
        }
        links_.clear();
        for (qintptr fd : waiting_) ::close(static_cast<int>(fd));
        waiting_.clear();
        idle_.stop();
        if (server_) {
            server_->close();
            server_->deleteLater();
            server_ = nullptr;
        }
    }
    void Accept(qintptr fd) {
        if (links_.size() >= kMaxLinks) {
            const TcpLink& held = links_.front();
            const DescriptorPeer peer = PeerOfDescriptor(fd);
            if (!SamePeer(peer.address, held.conn->PeerAddress())) {
                if (waiting_.size() >= kMaxWaiting) {
                    log_.Write(LogMode::Error, class_ + ".mobjSocket_ConnectionRequest",
                               "too many requests waiting: closed " + PeerText(peer.address, peer.port));
                    ::close(static_cast<int>(fd));
                    return;
                }
                waiting_.push_back(fd);
                ArmIdle();
                return;
            }
            // The same peer again: the connection it held is dead to it.
            const std::string old = PeerText(held.conn->PeerAddress(), held.conn->PeerPort());
            log_.Write(LogMode::Error, class_ + ".mobjSocket_ConnectionRequest",
                       "a new connection of the same peer replaces " + old);
            capture::LogMessage(ctx_, "同じ相手の新しい接続のため前の接続を閉じました(" + old + ") -- ");
            DropNow(held.conn);
        }
        auto* c = new FdConnection(fd, &owner_);
        ++requestId_;
        if (!Allowed(c->PeerAddress(), c->PeerPort(), "mobjSocket_ConnectionRequest")) {
            delete c;
            return;
        }
        auto it = links_.insert(links_.end(), TcpLink{c, nullptr, clock_.elapsed()});
        it->session = NewSession([c](const std::string& b) { return c->Write(b); }, [this, c] { Drop(c); },
                                 [this, c] { AfterAnswer(c); }, [c] { return !c->Gone(); });
        it->session->OnConnectionRequest();
        char id[16];
        std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(requestId_));
        log_.Write(LogMode::Step, class_ + ".mobjSocket_ConnectionRequest", std::string("start Accept 0x") + id);
        HorSession* session = it->session.get();
        // The link lives as long as its connection, so its connection's handlers may hold it.
        TcpLink* link = &*it;
        c->onData = [this, link, session](std::string_view bytes) {
            link->lastHeardMs = clock_.elapsed();
            session->OnStream(bytes);
        };
        c->onPeerDone = [this, c, session] {
            // The peer has said all it will say: what it sent is still answered, then the link goes.
            session->OnPeerClosed();
            AfterAnswer(c);
        };
        c->onGone = [this, c](int err, const std::string& why) {
            LogSocketError("FdConnection", err, QString::fromStdString(why));
            Drop(c);
        };
    }
    // After a half-close the link stays only while answers are waiting.
    void AfterAnswer(FdConnection* c) {
        for (const TcpLink& l : links_)
            if (l.conn == c && c->PeerDone() && l.session->PendingAnswers() == 0) Drop(c);
    }
    void Drop(FdConnection* c) {
        // Deferred: this runs inside the session or the connection's own handler. The link is looked
        // up again then, as the end point may have closed every link meanwhile.
        QTimer::singleShot(0, &owner_, [this, c] {
            if (DropNow(c)) ServeNext();
        });
    }
    // Ends the link of `c` now; false when it is gone already.
    bool DropNow(FdConnection* c) {
        for (auto l = links_.begin(); l != links_.end(); ++l) {
            if (l->conn != c) continue;
            l->session.reset();
            delete c;
            links_.erase(l);
            return true;
        }
        return false;
    }
    // While a request waits, the open link is watched for silence.
    void ArmIdle() {
        if (links_.empty() || waiting_.empty()) return;
        const qint64 due = links_.front().lastHeardMs + idleMs_ - clock_.elapsed();
        idle_.start(static_cast<int>(std::max<qint64>(0, due)));
    }
    void EndIdle() {
        if (links_.empty() || waiting_.empty()) return;
        const TcpLink& held = links_.front();
        if (clock_.elapsed() - held.lastHeardMs < idleMs_) {
            ArmIdle();
            return;
        }
        const std::string peer = PeerText(held.conn->PeerAddress(), held.conn->PeerPort());
        log_.Write(LogMode::Error, class_ + ".mobjSocket_ConnectionRequest", "idle connection closed " + peer);
        capture::LogMessage(ctx_, "無通信の接続を閉じて次の接続を受け付けました(" + peer + ") -- ");
        DropNow(held.conn);
        ServeNext();
    }
    // The open link has ended: a request that waited is served, else the listener takes requests again.
    void ServeNext() {
        while (links_.size() < kMaxLinks && !waiting_.empty()) {
            const qintptr fd = waiting_.front();
            waiting_.pop_front();
            Accept(fd);
        }
        ArmIdle();
    }

    FdServer* server_ = nullptr;
    std::list<TcpLink> links_;
    std::deque<qintptr> waiting_;  // requests taken while a link was open, in their order
    std::int32_t requestId_ = 0;
    // Silence that ends the open link while a request waits: the receive time-out of the capture
    // programs.
    qint64 idleMs_ = receive::kReceiveTimeoutMs;
    QElapsedTimer clock_;
    QTimer idle_;
};

static bool WriteAll(QTcpSocket* s, const std::string& bytes) {
    if (s->state() != QAbstractSocket::ConnectedState) return false;
    return s->write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

class TcpClient final : public EndpointBase {
public:
    TcpClient(capture::CaptureContext& ctx, GlucoseExchange& ex, std::string remote)
        : EndpointBase(ctx, ex, std::move(remote), "CTCPClient") {}
    ~TcpClient() override { Close(); }

    void Handle(const std::string& localIp, std::int32_t localPort) override {
        Chain("Handle", [&] {
            Close();
            localIp_ = localIp;
            localPort_ = localPort;
        });
    }
    void Start(const std::string& remoteIp, std::int32_t remotePort) override {
        Chain("Start", [&] {
            log_.Write(LogMode::Step, class_ + ".Start", "start Connect");
            // A link still up (or being made) is not closed for a new one: the start fails.
            if (socket_ && socket_->state() != QAbstractSocket::UnconnectedState)
                throw SocketError(40020, "QTcpSocket", "Invalid operation at current state");
            const QHostAddress addr = RemoteAddress(remoteIp, remotePort, "QTcpSocket");
            Close();
            socket_ = new QTcpSocket(&owner_);
            QTcpSocket* s = socket_;
            session_ = NewSession([s](const std::string& b) { return WriteAll(s, b); },
                                  [this, s] {
                                      // Deferred: called from inside the session.
                                      QTimer::singleShot(0, &owner_, [this, s] {
                                          if (socket_ == s) Close();
                                      });
                                  },
                                  {}, [s] { return s->state() == QAbstractSocket::ConnectedState; });
            QObject::connect(s, &QTcpSocket::connected, &owner_, [this] {
                session_->OnConnected();
                session_->Send('Z');
            });
            Wire(s, [this] { return session_.get(); });
            QObject::connect(s, &QTcpSocket::disconnected, &owner_, [this] { session_->OnPeerClosed(); });
            s->connectToHost(addr, static_cast<quint16>(remotePort));
        });
    }
    void CloseConnection() override { Close(); }
    std::uint16_t LocalPort() const override { return socket_ ? socket_->localPort() : 0; }

private:
    void Close() {
        if (!socket_) return;
        socket_->disconnect(&owner_);
        session_.reset();
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }

    std::string localIp_;
    std::int32_t localPort_ = 0;
    QTcpSocket* socket_ = nullptr;
    std::unique_ptr<HorSession> session_;
};

class UdpPeer final : public EndpointBase {
public:
    static constexpr std::size_t kMaxPeers = 64;

    UdpPeer(capture::CaptureContext& ctx, GlucoseExchange& ex, std::string remote)
        : EndpointBase(ctx, ex, std::move(remote), "CUDPClient") {}
    ~UdpPeer() override { Close(); }

    void Handle(const std::string& localIp, std::int32_t localPort) override {
        Chain("Handle", [&] {
            Close();
            const QHostAddress addr = BindAddress(localIp, localPort, "QUdpSocket");
            socket_ = new QUdpSocket(&owner_);
            if (!socket_->bind(addr, static_cast<quint16>(localPort))) {
                const SocketError e(static_cast<int>(socket_->error()), "QUdpSocket", Std(socket_->errorString()));
                delete socket_;
                socket_ = nullptr;
                throw e;
            }
            QObject::connect(socket_, &QUdpSocket::readyRead, &owner_, [this] { ReadDatagrams(); });
        });
    }
    void Start(const std::string& remoteIp, std::int32_t remotePort) override {
        Chain("Start", [&] {
            if (!socket_) throw SocketError(10057, "QUdpSocket", "the socket is not bound");
            const QHostAddress addr = RemoteAddress(remoteIp, remotePort, "QUdpSocket");
            if (HorSession* s = SessionFor(addr, static_cast<quint16>(remotePort))) s->Send('Z');
        });
    }
    void CloseConnection() override { Close(); }
    std::uint16_t LocalPort() const override { return socket_ ? socket_->localPort() : 0; }

private:
    void Close() {
        peers_.clear();
        if (!socket_) return;
        socket_->disconnect(&owner_);
        socket_->close();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // The engine of one sender; its answers go back to that sender.
    HorSession* SessionFor(const QHostAddress& addr, quint16 port) {
        const std::string key = PeerText(addr, port);
        auto it = peers_.find(key);
        if (it != peers_.end()) return it->second.get();
        if (peers_.size() >= kMaxPeers) {
            log_.Write(LogMode::Error, class_ + ".mobjSocket_ReceiveMessage", "too many peers: " + key + " dropped");
            return nullptr;
        }
        QUdpSocket* s = socket_;
        auto session = NewSession(
            [s, addr, port](const std::string& b) {
                return s->writeDatagram(b.data(), static_cast<qint64>(b.size()), addr, port) == static_cast<qint64>(b.size());
            },
            [] {});
        return peers_.emplace(key, std::move(session)).first->second.get();
    }
    void ReadDatagrams() {
        while (socket_ && socket_->hasPendingDatagrams()) {
            const QNetworkDatagram d = socket_->receiveDatagram();
            if (!Allowed(d.senderAddress(), static_cast<quint16>(d.senderPort()), "mobjSocket_ReceiveMessage")) continue;
            HorSession* s = SessionFor(d.senderAddress(), static_cast<quint16>(d.senderPort()));
            const QByteArray data = d.data();
            if (s) s->OnDatagram(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        }
    }

    QUdpSocket* socket_ = nullptr;
    std::map<std::string, std::unique_ptr<HorSession>> peers_;
};

} // namespace

QHostAddress ParseAddress(const std::string& text, const std::string& source) {
    if (text.empty()) return QHostAddress(QHostAddress::Any);
    QHostAddress a;
    if (!a.setAddress(QString::fromStdString(text)))
        throw SocketError(10049, source, "not an address: " + text);
    return a;
}

SessionHooks QtHooks(QObject* owner, std::function<bool(const std::string&)> send, std::function<void()> close) {
    return SessionHooks{std::move(send), std::move(close), [owner](int ms, std::function<void()> fn) {
                            QTimer::singleShot(ms, owner, std::move(fn));
                        }};
}

std::unique_ptr<CSocket> MakeEndpoint(EndpointKind kind, capture::CaptureContext& ctx, GlucoseExchange& exchange,
                                      std::string remoteIp) {
    switch (kind) {
    case EndpointKind::TcpServer: return std::make_unique<TcpServer>(ctx, exchange, std::move(remoteIp));
    case EndpointKind::TcpClient: return std::make_unique<TcpClient>(ctx, exchange, std::move(remoteIp));
    case EndpointKind::Udp: return std::make_unique<UdpPeer>(ctx, exchange, std::move(remoteIp));
    }
    return nullptr;
}

} // namespace qz::socketcap
