#pragma once
// Listens for the instrument and gives every served connection its own link engine. With an
// allowed peer set, any other peer is logged and closed at once. Which connections are served,
// which wait and which make room is the ConnectionRoom's: a newer connection of a peer replaces its
// older one, and beyond kMaxConnections one that completes no exchange makes room before any is
// cut in the middle of one. A link's replies, timer wishes, closes and program ends are carried out
// here, on the event loop.
#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "capture3/link/Link.h"
#include "capture/receive/ReceiveFrame.h"
#include "capture3/server/ConnectionRoom.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace qz::capture3 {

class LinkServer : public QObject {
public:
    // Connections served at once; a newer one beyond them makes room as the ConnectionRoom says, or
    // waits (logged).
    static constexpr std::size_t kMaxConnections = ConnectionRoom::kMaxServed;
    static constexpr qint64 kReadChunk = 64 * 1024;
    // Chunks at most read from a connection that is being dropped.
    static constexpr int kTakeRounds = 16;

    // `ctx` must outlive the server; each connection's engine takes a copy when it is accepted.
    LinkServer(const capture::CaptureContext& ctx, ParserLookup parsers);
    ~LinkServer() override;

    // Listens on `localIp` (every interface when empty) and `port`. False, with the reason in
    // `error`, when the address is no address or the port cannot be had.
    bool Listen(const std::string& localIp, int port, std::string& error);
    // Closes every connection and the listener; a message finished on the way asks the end as its
    // quiet time would have.
    void Close();
    bool Listening() const;
    quint16 Port() const;
    // Only this address is served ("" serves any).
    void SetAllowedPeer(std::string remoteIp) { allowedPeer_ = std::move(remoteIp); }
    // What a killed run's links left of the transmissions they answered goes over (Link::TakeUpLeft);
    // before anything is received.
    void TakeUpLeft();
    std::size_t Connections() const { return conns_.size(); }
    // Connections accepted that wait for room, unread.
    std::size_t Waiting() const { return waiting_.size(); }
    // What the server has read of the waiting connections.
    std::size_t WaitingBuffered() const;
    // Links whose connection is gone that still finish a message on their own timers.
    std::size_t Finishing() const { return finishing_.size(); }

    // Asked once a link has parsed a message in ID entry mode "2" or "3".
    std::function<void()> endProgram;
    // Handed to every link: told after each parse.
    ParsedHook parsed;
    // Asked before every accepted connection request after the first, as the program then reads
    // its settings again and says it waits anew.
    std::function<void()> requestAgain;

private:
    struct Conn {
        QTcpSocket* socket = nullptr;
        QTimer* timer = nullptr;
        std::unique_ptr<Link> link;
        ConnectionRoom::Id id = 0;
    };
    void Accept();
    // Carries out what the room decided: closes, then serves.
    void Carry(const ConnectionRoom::Turn& turn);
    void Serve(QTcpSocket* socket, ConnectionRoom::Id id);
    // Tells the room of every served connection that has bytes waiting unread.
    void NoteUnread();
    // A connection that leaves without being served: what it sent is kept raw; the socket goes.
    void Unserved(QTcpSocket* socket);
    // A served or waiting connection closed by its peer.
    void Gone(QTcpSocket* socket, ConnectionRoom::Id id);
    // Asks the room again at its next time, or at once.
    void ArmRoom(bool now = false);
    // A link whose connection is dropped finishes what it holds on its own timers, or with `now`
    // at once (a connection closed to make room: a flood of them must not pile up).
    // Unless `take` is false (the server closing), what the socket still holds is read and fed
    // first.
    void Drop(QTcpSocket* socket, bool now = false, bool take = true);
    // Reads what the socket holds and feeds it to its link.
    void Take(QTcpSocket* socket);
    void Apply(QTcpSocket* socket, const LinkOutput& out);
    // A link whose connection is gone while its message still waits for a quiet time or a
    // time-out finishes it on its own timer. At most kMaxConnections do: beyond them the one due
    // soonest finishes at once.
    void KeepFinishing(std::unique_ptr<Link> link, QTimer* timer);
    // Close: what the links still hold is finished at once (parsed, or kept raw). True when the
    // link asks the program to end.
    bool FinishNow(Link& link);
    void AskEnd();
    std::int64_t NowMs() const { return clock_.elapsed(); }

    const capture::CaptureContext& ctx_;
    ParserLookup parsers_;
    std::string allowedPeer_;
    QTcpServer* server_ = nullptr;
    std::map<QTcpSocket*, Conn> conns_;
    std::map<QTimer*, std::unique_ptr<Link>> finishing_;
    QElapsedTimer clock_;
    std::size_t accepted_ = 0;  // connection requests served since start
    ConnectionRoom room_{receive::kReceiveTimeoutMs};
    std::map<ConnectionRoom::Id, QTcpSocket*> waiting_;  // accepted, not yet served
    ConnectionRoom::Id nextId_ = 0;
    QTimer* roomTimer_ = nullptr;
    std::shared_ptr<LinkCarry> carry_ = std::make_shared<LinkCarry>();  // handed to every link
};

} // namespace qz::capture3
