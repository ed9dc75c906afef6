#pragma once
// Which of the network capture program's connections are served, and which makes room: up to
// kMaxServed are served at once (each may hold a message up to its link's limit, so their number
// bounds the memory). Plain C++ on a millisecond clock the caller gives; the server carries out
// each Turn (closing before serving).
//
// An instrument connects, sends a message and waits for its answer; between its results it stays
// connected and quiet. So:
//   - a new connection of a peer replaces the peer's older ones, served or waiting (the instrument
//     connected again);
//   - at the bound one makes room for the newcomer, first one that never spoke, then one that
//     holds a message without progress (it stopped, trickles, or has talked longer than a message
//     takes at its line's rate: capture::MessageProgress), then one that holds no message (one
//     that never completed an exchange before one idle between its results), each time the one
//     silent the longest;
//   - a connection sending its message at its line's rate is never closed for the count: when
//     every served one is, the newcomer waits (unread) until an exchange ends or one stops
//     progressing;
//   - a connection that waited for the patience (its peer's own time-out) is closed unserved, as
//     an answer would come too late for it; beyond kMaxWaiting the oldest waiting one is closed.
//
// Usage:
//   ConnectionRoom room(30000);
//   Turn t = room.Request(id, "127.0.0.1", now);   // close t.closed, then serve t.served
//   room.Heard(id, now, bytes);                    // bytes read on a served connection (0: waiting
//                                                  // unread, it is not silent)
//   room.Holding(id, holds, now);                  // its link waits for more of a message, or not
//   room.Exchanged(id, now);                       // a message of it was read whole and answered
//   t = room.Ended(id, now);  t = room.Tick(now);  // at WakeAt()
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/common/MessageProgress.h"

namespace qz::capture3 {

class ConnectionRoom {
public:
    using Id = std::uint64_t;
    static constexpr std::size_t kMaxServed = 8;
    static constexpr std::size_t kMaxWaiting = 8;

    enum class Why {
        SamePeer,       // a newer connection of the same peer
        MakesRoom,      // a served one closed for a newcomer
        WaitedTooLong,  // waited for the patience, never served
        TooManyWaiting  // no place to wait
    };
    struct Closed {
        Id id;
        Why why;
        bool served;  // it was served (else it only waited)
    };
    struct Turn {
        std::vector<Closed> closed;
        std::vector<Id> served;
    };

    explicit ConnectionRoom(std::int64_t patienceMs) : patienceMs_(patienceMs) {}

    Turn Request(Id id, const std::string& peer, std::int64_t now);
    void Heard(Id id, std::int64_t now, std::uint64_t bytes = 1);
    void Holding(Id id, bool holding, std::int64_t now);
    void Exchanged(Id id, std::int64_t now);
    // A served or waiting connection is gone.
    Turn Ended(Id id, std::int64_t now);
    Turn Tick(std::int64_t now);
    // When Tick has something to do; -1: nothing is timed.
    std::int64_t WakeAt() const;

    std::size_t Served() const { return served_.size(); }
    std::size_t Waiting() const { return waiting_.size(); }
    bool IsServed(Id id) const { return Find(id) != nullptr; }
    // Forgets every connection (the server closed them all).
    void Clear();

private:
    struct Conn {
        Id id;
        std::string peer;
        std::int64_t lastHeard;
        std::optional<std::int64_t> firstSpoke;
        std::optional<std::int64_t> lastExchange;
        bool holding = false;
        capture::MessageProgress progress;  // of the message it holds
    };
    struct Wait {
        Id id;
        std::string peer;
        std::int64_t since;
    };
    // Its rank for making room, lowest first; none while its exchange goes on.
    std::optional<int> Rank(const Conn& c, std::int64_t now) const;
    // When a holding one stops progressing unless more comes; -1: not timed.
    static std::int64_t StaleAt(const Conn& c);
    // Closes the served one that makes room first (never one served in `t`); false when none may.
    bool MakeRoom(std::int64_t now, Turn& t);
    // Serves waiting connections, oldest first, while there is room or room can be made; closes
    // the ones that waited too long.
    void Advance(std::int64_t now, Turn& t);
    Conn* Find(Id id);
    const Conn* Find(Id id) const;

    std::int64_t patienceMs_;
    std::vector<Conn> served_;
    std::vector<Wait> waiting_;  // oldest first
};

} // namespace qz::capture3
