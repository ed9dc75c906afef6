#pragma once
// An accepted TCP connection read and written on its descriptor. Qt's own socket closes both
// directions once the peer has closed its sending side, so a peer that sends its message and then
// half-closes would never get its answer; here the end of the peer's stream only ends the reading,
// and the answers still go out.
//
// Usage (on the event loop):
//   FdServer server;  server.listen(addr, port);            // hands out descriptors, not sockets
//   connect(&server, &FdServer::accepted, ..., [](qintptr fd) { auto c = new FdConnection(fd, owner); ... });
//   c->onData = ...;  c->onPeerDone = ...;  c->onGone = ...;
//   c->Write(bytes);                                          // queued when the peer is slow
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <functional>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace qz::socketcap {

class FdServer : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

signals:
    void accepted(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override { emit accepted(descriptor); }
};

// The peer of an accepted socket: its address (null when it cannot be read) and port (0 then).
struct DescriptorPeer {
    QHostAddress address;
    quint16 port = 0;
};
DescriptorPeer PeerOfDescriptor(qintptr descriptor);
// What the socket's peer has sent and is not read yet, up to `limit` bytes, without waiting.
std::string ReadQueued(qintptr descriptor, std::size_t limit);

class FdConnection : public QObject {
public:
    // Takes the descriptor (closed with the object).
    FdConnection(qintptr descriptor, QObject* parent);
    ~FdConnection() override;

    // Bytes arrived.
    std::function<void(std::string_view)> onData;
    // The peer sends nothing more; answers may still be written.
    std::function<void()> onPeerDone;
    // The connection failed (reset, broken): the system's error number and its text. Nothing more
    // is read or written.
    std::function<void(int, const std::string&)> onGone;

    // Writes the bytes, or queues what the peer cannot take yet; false when the connection is gone.
    bool Write(std::string_view bytes);
    // What the peer has sent that is not read yet, up to `limit` bytes, without waiting and without
    // calling onData: for a connection about to be closed, so its last bytes are not lost with it.
    std::string TakeQueued(std::size_t limit);
    bool PeerDone() const { return peerDone_; }
    bool Gone() const { return fd_ < 0; }
    const QHostAddress& PeerAddress() const { return peer_; }
    quint16 PeerPort() const { return peerPort_; }

private:
    void OnReadable();
    void OnWritable();
    void Fail(int err);
    void Shut();

    int fd_;
    QSocketNotifier* read_ = nullptr;
    QSocketNotifier* write_ = nullptr;
    std::string pending_;  // bytes the peer could not take yet
    bool peerDone_ = false;
    QHostAddress peer_;
    quint16 peerPort_ = 0;
};

} // namespace qz::socketcap
