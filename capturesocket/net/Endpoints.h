#pragma once
// The end points of the socket capture program. The window holds one at a time through `CSocket`:
// `Handle` readies it (the TCP server listens, the UDP peer binds), `Start` starts the link (the TCP
// client connects, the UDP peer greets its configured peer), `CloseConnection` closes it. Every
// connection (or UDP sender) gets its own session engine; the glucose exchange is shared.
//
// With a remote address set, only that peer is served: other connections are closed and other
// datagrams dropped, each with an 'E' record. UDP answers go to the datagram's real sender.
//
// Failures of `Handle`, `Start` and `CloseConnection` are thrown as SocketError with the source
// nested ("CTCPServer.CSocket_Handle(CTCPServer.Handle(QTcpServer))").
#include <QHostAddress>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "capture/common/CaptureContext.h"
#include "capturesocket/core/ComLog.h"
#include "capturesocket/core/GlucoseExchange.h"
#include "capturesocket/core/HorSession.h"

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace qz::socketcap {

class CSocket {
public:
    virtual ~CSocket() = default;
    virtual void CloseConnection() = 0;
    virtual void Start(const std::string& remoteIp, std::int32_t remotePort) = 0;
    virtual void Handle(const std::string& localIp, std::int32_t localPort) = 0;
    virtual void ReportLog(LogMode mode, const std::string& source, const std::string& text) = 0;
    // The local port in use (the TCP server's or UDP peer's; 0 when none), for the window and tests.
    virtual std::uint16_t LocalPort() const = 0;
    // The silence after which the TCP server's open link makes room for a waiting request (the
    // capture programs' receive time-out unless set); the other kinds have none.
    virtual void SetIdleLimit(std::chrono::milliseconds) {}
};

enum class EndpointKind { TcpServer = 0, TcpClient = 1, Udp = 2 };

// Creates the end point of a kind; its communication log is "<data folder>/<TCPServer|TCPClient|
// UDPClient>.LOG". `remoteIp` is the configured peer ("" accepts any).
std::unique_ptr<CSocket> MakeEndpoint(EndpointKind kind, capture::CaptureContext& ctx, GlucoseExchange& exchange,
                                      std::string remoteIp);

// Builds the answer timer of a session on the Qt event loop (one single-shot timer per message).
SessionHooks QtHooks(QObject* owner, std::function<bool(const std::string&)> send, std::function<void()> close);

// The address text as the settings give it; an empty text is any interface. Throws SocketError for
// an address that is no address.
QHostAddress ParseAddress(const std::string& text, const std::string& source);

} // namespace qz::socketcap
