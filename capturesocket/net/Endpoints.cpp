#include "capturesocket/net/Endpoints.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <list>
#include <optional>

#include "capture/common/CaptureLog.h"
#include "capture/receive/ReceiveFrame.h"
#include "capturesocket/core/PeerSessions.h"
#include "capturesocket/core/ServeOrder.h"
#include "capturesocket/core/SocketError.h"
#include "capturesocket/net/FdConnection.h"

namespace qz::socketcap {

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

// The address alone, IPv4 in its plain form: what tells one peer from another.
std::string AddressText(const QHostAddress& a) {
    bool ok = false;
    const quint32 ip4 = a.toIPv4Address(&ok);
    return Std((ok ? QHostAddress(ip4) : a).toString());
}

std::string PeerText(const QHostAddress& a, quint16 port) { return AddressText(a) + ":" + std::to_string(port); }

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
                                           std::function<void(hor01::Kind)> answered = {},
                                           std::function<bool()> linkUp = {}) {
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

// The served TCP connection with its own engine.
struct TcpLink {
    ServeOrder::Id id = 0;
    FdConnection* conn = nullptr;
    std::unique_ptr<HorSession> session;
};

// A connection request that waits for the link: its descriptor, and a watch that tells once it
// has bytes to read (or its peer closed).
struct TcpWaiting {
    qintptr fd = -1;
    DescriptorPeer peer;
    QSocketNotifier* ready = nullptr;
};

class TcpServer final : public EndpointBase {
public:
    // One connection is served at a time; a request that comes while it is open waits, and is
    // served once the open one has ended. Which one, and when the open one makes room, is the
    // serve order's. With a remote address set, another peer's request is refused at once and never
    // waits: the configured peer never stands behind connections that are not it.
    TcpServer(capture::CaptureContext& ctx, GlucoseExchange& ex, std::string remote)
        : EndpointBase(ctx, ex, std::move(remote), "CTCPServer") {
        clock_.start();
        wake_.setSingleShot(true);
        QObject::connect(&wake_, &QTimer::timeout, &owner_, [this] { Carry(order_.Tick(clock_.elapsed())); });
    }
    void SetIdleLimit(std::chrono::milliseconds limit) override {
        order_.SetIdleLimit(limit.count());
        Rearm();
    }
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
            QObject::connect(server_, &FdServer::accepted, &owner_, [this](qintptr fd) { Request(fd); });
            LinkStatus(ctx_, "Socket通信開始 -- ");
        });
    }
    void Start(const std::string&, std::int32_t) override {}  // listening began in Handle
    void CloseConnection() override { Close(); }
    std::uint16_t LocalPort() const override { return server_ ? server_->serverPort() : 0; }

private:
    static constexpr const char* kRequestSource = ".mobjSocket_ConnectionRequest";

    void Close() {
        for (auto& link : links_) {
            link.session.reset();
            delete link.conn;
        }
        links_.clear();
        for (auto& [id, w] : waiting_) {
            Unwatch(w.ready);
            ::close(static_cast<int>(w.fd));
        }
        waiting_.clear();
        order_.Clear();
        wake_.stop();
        if (server_) {
            server_->close();
            server_->deleteLater();
            server_ = nullptr;
        }
    }
    void Request(qintptr fd) {
        const DescriptorPeer peer = PeerOfDescriptor(fd);
        if (!Allowed(peer.address, peer.port, "mobjSocket_ConnectionRequest")) {
            ::close(static_cast<int>(fd));
            return;
        }
        const ServeOrder::Id id = ++nextId_;
        TcpWaiting& w = waiting_[id];
        w.fd = fd;
        w.peer = peer;
        w.ready = new QSocketNotifier(fd, QSocketNotifier::Read, &owner_);
        QObject::connect(w.ready, &QSocketNotifier::activated, &owner_, [this, id] {
            auto it = waiting_.find(id);
            if (it == waiting_.end()) return;
            it->second.ready->setEnabled(false);  // told once; its bytes are read when it is served
            Carry(order_.Spoke(id, clock_.elapsed()));
        });
        Carry(order_.Request(id, AddressText(peer.address), clock_.elapsed()));
    }
    // A waiting request's watch may be the one whose signal runs now: it goes later.
    static void Unwatch(QSocketNotifier* ready) {
        ready->setEnabled(false);
        ready->deleteLater();
    }
    // Carries out what the serve order decided: the closes first, then the one served.
    void Carry(const ServeOrder::Turn& t) {
        for (const ServeOrder::Closed& c : t.closed) {
            if (c.open)
                EndLink(c.id, c.why);
            else
                Refuse(c.id, c.why);
        }
        if (t.served) {
            auto it = waiting_.find(*t.served);
            if (it != waiting_.end()) {
                const qintptr fd = it->second.fd;
                Unwatch(it->second.ready);
                waiting_.erase(it);
                Serve(*t.served, fd);
            }
        }
        Rearm();
    }
    void EndLink(ServeOrder::Id id, ServeOrder::Why why) {
        for (const TcpLink& l : links_) {
            if (l.id != id) continue;
            const std::string peer = PeerText(l.conn->PeerAddress(), l.conn->PeerPort());
            if (why == ServeOrder::Why::SamePeer) {
                log_.Write(LogMode::Error, class_ + kRequestSource, "a new connection of the same peer replaces " + peer);
                capture::LogMessage(ctx_, "同じ相手の新しい接続のため前の接続を閉じました(" + peer + ") -- ");
            } else if (why == ServeOrder::Why::NoExchange) {
                log_.Write(LogMode::Error, class_ + kRequestSource, "connection completing no message closed " + peer);
                capture::LogMessage(ctx_, "メッセージの終わらない接続を閉じて次の接続を受け付けました(" + peer + ") -- ");
            } else {
                log_.Write(LogMode::Error, class_ + kRequestSource,
                           (why == ServeOrder::Why::Silent ? "connection without data closed " : "idle connection closed ") + peer);
                capture::LogMessage(ctx_, "無通信の接続を閉じて次の接続を受け付けました(" + peer + ") -- ");
            }
            // The peer may have sent its last message just before it went: what the link still
            // holds is read and handled as any message is, and answered before the link goes.
            const std::string rest = l.conn->TakeQueued(hor01::Framer::kDefaultLimit);
            if (!rest.empty()) {
                log_.Write(LogMode::Info, class_ + kRequestSource,
                           std::to_string(rest.size()) + " bytes still queued on " + peer + " read before it closes");
                l.session->OnStream(rest);
            }
            l.session->AnswerAllNow();
            DropNow(l.conn);
            return;
        }
    }
    // A request closed unserved. What its peer sent meanwhile is read and kept raw, never answered:
    // the peer has given up on it (or was never to be served), and sends it again.
    void Refuse(ServeOrder::Id id, ServeOrder::Why why) {
        auto it = waiting_.find(id);
        if (it == waiting_.end()) return;
        const TcpWaiting w = it->second;
        waiting_.erase(it);
        Unwatch(w.ready);
        const std::string peer = PeerText(w.peer.address, w.peer.port);
        if (why == ServeOrder::Why::TooManyWaiting) {
            log_.Write(LogMode::Error, class_ + kRequestSource, "too many requests waiting: closed " + peer);
        } else if (why == ServeOrder::Why::SamePeer) {
            log_.Write(LogMode::Error, class_ + kRequestSource, "a new connection of the same peer replaces waiting " + peer);
        } else {
            log_.Write(LogMode::Error, class_ + kRequestSource, "waited too long: closed unserved " + peer);
            capture::LogMessage(ctx_, "待ち時間を過ぎた接続を閉じました(" + peer + ") -- ");
        }
        const std::string bytes = ReadQueued(w.fd, hor01::Framer::kDefaultLimit);
        ::close(static_cast<int>(w.fd));
        if (bytes.empty()) return;
        capture::KeepUntaken(ctx_, bytes, {}, [&](const std::filesystem::path&) {
            log_.Write(LogMode::Error, class_ + kRequestSource,
                       std::to_string(bytes.size()) + " bytes of a connection closed unserved kept raw");
        });
    }
    void Serve(ServeOrder::Id id, qintptr fd) {
        auto* c = new FdConnection(fd, &owner_);
        ++requestId_;
        auto it = links_.insert(links_.end(), TcpLink{id, c, nullptr});
        it->session = NewSession([c](const std::string& b) { return c->Write(b); }, [this, c] { Drop(c); },
                                 [this, id, c](hor01::Kind kind) {
                                     // The exchange moves on with a result or the closing
                                     // message: hellos and messages of no kept kind, answered
                                     // as often as a peer sends them, never hold the link.
                                     if (kind == hor01::Kind::Obs || kind == hor01::Kind::End)
                                         order_.Exchanged(id, clock_.elapsed());
                                     else
                                         order_.Chatted(id);
                                     AfterAnswer(c);
                                 },
                                 [c] { return !c->Gone(); });
        it->session->OnConnectionRequest();
        char text[16];
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(requestId_));
        log_.Write(LogMode::Step, class_ + kRequestSource, std::string("start Accept 0x") + text);
        HorSession* session = it->session.get();
        // The link lives as long as its connection, so its connection's handlers may hold it.
        c->onData = [this, id, session](std::string_view bytes) {
            order_.Heard(id, clock_.elapsed(), bytes.size());
            Rearm();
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
            if (const auto id = DropNow(c)) Carry(order_.Ended(*id, clock_.elapsed()));
        });
    }
    // Ends the link of `c` now; its id, none when it is gone already.
    std::optional<ServeOrder::Id> DropNow(FdConnection* c) {
        for (auto l = links_.begin(); l != links_.end(); ++l) {
            if (l->conn != c) continue;
            const ServeOrder::Id id = l->id;
            l->session.reset();
            delete c;
            links_.erase(l);
            return id;
        }
        return std::nullopt;
    }
    void Rearm() {
        const std::int64_t due = order_.WakeAt();
        if (due < 0) {
            wake_.stop();
            return;
        }
        wake_.start(static_cast<int>(std::clamp<std::int64_t>(due - clock_.elapsed(), 0, INT32_MAX)));
    }

    FdServer* server_ = nullptr;
    std::list<TcpLink> links_;  // the open link, when there is one
    std::map<ServeOrder::Id, TcpWaiting> waiting_;
    // Silence that ends the open link while a request waits, and the longest a request waits: the
    // receive time-out of the capture programs.
    ServeOrder order_{receive::kReceiveTimeoutMs};
    ServeOrder::Id nextId_ = 0;
    std::int32_t requestId_ = 0;
    QElapsedTimer clock_;
    QTimer wake_;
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
    // Sessions at once: a bound for memory, never a count of senders served (the sessions end with
    // their exchange).
    static constexpr std::size_t kMaxPeers = 1024;

    UdpPeer(capture::CaptureContext& ctx, GlucoseExchange& ex, std::string remote)
        : EndpointBase(ctx, ex, std::move(remote), "CUDPClient") {
        clock_.start();
    }
    ~UdpPeer() override { Close(); }
    void SetIdleLimit(std::chrono::milliseconds limit) override { sessions_ = Sessions(kMaxPeers, limit.count()); }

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
    using Sessions = PeerSessions<HorSession>;

    void Close() {
        sessions_.Clear();
        if (!socket_) return;
        socket_->disconnect(&owner_);
        socket_->close();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // The engine of one sender; its answers go back to that sender.
    HorSession* SessionFor(const QHostAddress& addr, quint16 port) {
        QUdpSocket* s = socket_;
        return sessions_.For(PeerText(addr, port), clock_.elapsed(), [&] {
            return NewSession(
                [s, addr, port](const std::string& b) {
                    return s->writeDatagram(b.data(), static_cast<qint64>(b.size()), addr, port) ==
                           static_cast<qint64>(b.size());
                },
                [] {},
                // Deferred: the session that answered is still running.
                [this](hor01::Kind) { QTimer::singleShot(0, &owner_, [this] { sessions_.Sweep(clock_.elapsed()); }); });
        });
    }
    void ReadDatagrams() {
        while (socket_ && socket_->hasPendingDatagrams()) {
            const QNetworkDatagram d = socket_->receiveDatagram();
            if (!Allowed(d.senderAddress(), static_cast<quint16>(d.senderPort()), "mobjSocket_ReceiveMessage")) continue;
            HorSession* s = SessionFor(d.senderAddress(), static_cast<quint16>(d.senderPort()));
            const QByteArray data = d.data();
            const std::string_view bytes(data.constData(), static_cast<std::size_t>(data.size()));
            if (s) {
                s->OnDatagram(bytes);
                continue;
            }
            // Every place owes an answer (a burst from many senders at once): this one is not
            // answered, so its sender sends it again; its bytes are kept.
            const std::string key = PeerText(d.senderAddress(), static_cast<quint16>(d.senderPort()));
            capture::KeepUntaken(ctx_, bytes, {}, [&](const std::filesystem::path&) {
                log_.Write(LogMode::Error, class_ + ".mobjSocket_ReceiveMessage",
                           "too many peers waiting for their answers: " + key + " not answered, kept raw");
            });
        }
    }

    QUdpSocket* socket_ = nullptr;
    // A sender quiet for the capture programs' receive time-out has ended its exchange.
    Sessions sessions_{kMaxPeers, receive::kReceiveTimeoutMs};
    QElapsedTimer clock_;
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
