#pragma once
// Which of a capture server's connections are served, which wait, and which makes room: the one
// policy of the network capture program's room (many served at once) and the socket capture
// program's single link, their differences as Options. Plain C++ on a millisecond clock the caller
// gives; the server carries out each Turn (closing before serving).
//
// An instrument connects, sends its message and waits for its answer; between its results it
// stays connected and quiet, and it gives up on a connection after its own time-out. So:
//   - a new connection of a peer replaces its older ones, waiting or served (it connected again);
//   - a waiting one that waited for the patience is closed unserved: an answer would reach it too
//     late, and what it sent would be stored a second time when sent again;
//   - at the served bound one makes room for a waiting one: first one silent for the idle limit,
//     then one that never spoke, then one that holds a message without progress (it stopped,
//     trickles, or has talked longer than a message takes at its line's rate:
//     capture::MessageProgress), then one that holds none (one that never completed an exchange
//     before one idle between its results), each time the one silent the longest;
//   - a connection sending its message at its line's rate keeps its place, as does one that
//     completed an exchange within `exchangeWithinMs`; when every served one keeps its place the
//     waiting one waits (unread) until an exchange ends or one stops progressing;
//   - beyond `maxWaiting` a waiting one makes room for the newcomer.
//
// Usage:
//   ConnectionPolicy policy({.maxServed = 8, .patienceMs = 30000, .serverTellsHolding = true});
//   Turn t = policy.Request(id, "127.0.0.1", now);  // close t.closed, then serve t.served
//   policy.Heard(id, now, bytes);                   // bytes read on a served one (0: waiting unread)
//   policy.Holding(id, holds, now);                 // its link waits for more of a message, or not
//   policy.Exchanged(id, now);                      // a result or end of it read whole and answered
//   policy.Chatted(id);                             // another message of it answered
//   t = policy.Spoke(id, now);                      // a waiting one has bytes to read
//   t = policy.Ended(id, now);  t = policy.Tick(now); // at WakeAt()
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/common/MessageProgress.h"

namespace qz::capture {

class ConnectionPolicy {
public:
    using Id = std::uint64_t;

    struct Options {
        std::size_t maxServed = 1;   // served at once (each may hold a message: it bounds the memory)
        std::size_t maxWaiting = 8;  // waiting at once
        std::int64_t patienceMs = 30000;  // a waiting one is closed unserved after this
        // A served one silent this long gives way to any waiting one; 0: silence alone never.
        std::int64_t idleMs = 0;
        // A served one that spoke keeps its place this long after its last exchange (or after it
        // was served), whatever it does meanwhile.
        std::int64_t exchangeWithinMs = 0;
        // The server tells whether a link holds part of a message (Holding); otherwise a message
        // runs from the first bytes after an answer to the next answer.
        bool serverTellsHolding = false;
        // A served one that spoke, or never did, gives way only to a waiting one that has spoken
        // (the idle limit aside): a connection that never speaks never takes a place from one.
        bool yieldsOnlyToSpeaker = false;
        // A waiting one that has spoken is served before an older silent one; at the waiting
        // bound the oldest silent one makes room, and when every waiting one has spoken the
        // newcomer is refused (else the oldest waiting one makes room).
        bool spokenFirst = false;
        // A peer's new connection takes the place of its served one at once, before any waiting
        // one (else it waits its turn behind them).
        bool takesPeersPlace = false;
    };

    enum class Why {
        SamePeer,       // a newer connection of the same peer
        MakesRoom,      // a served one closed for a waiting one (GiveWay says why it was that one)
        WaitedTooLong,  // waited for the patience, never served
        TooManyWaiting  // no place to wait
    };
    // Why a served one gave way, in the order in which they do.
    enum class GiveWay { None, Idle, Silent, Stalled, NeverExchanged, BetweenExchanges };
    struct Closed {
        Id id;
        Why why;
        bool served;  // it was served (else it only waited)
        GiveWay giveWay = GiveWay::None;
    };
    struct Turn {
        std::vector<Closed> closed;
        std::vector<Id> served;
    };

    // Past this many other messages answered without an exchange (one of each kind an analyser
    // knows besides its results and its end: status, calibration, control, reagent and any other)
    // a link only talks, and claims no message in progress until its next exchange.
    static constexpr int kChatsPerTransmission = 5;

    explicit ConnectionPolicy(const Options& options) : o_(options) {}
    void SetOptions(const Options& options) { o_ = options; }
    const Options& options() const { return o_; }

    Turn Request(Id id, const std::string& peer, std::int64_t now);
    void Heard(Id id, std::int64_t now, std::uint64_t bytes = 1);
    void Holding(Id id, bool holding, std::int64_t now);
    void Exchanged(Id id, std::int64_t now);
    void Chatted(Id id);
    Turn Spoke(Id id, std::int64_t now);
    // A served or waiting connection is gone.
    Turn Ended(Id id, std::int64_t now);
    Turn Tick(std::int64_t now);
    // When Tick has something to do; -1: nothing is timed.
    std::int64_t WakeAt() const;

    std::size_t Served() const { return served_.size(); }
    std::size_t Waiting() const { return waiting_.size(); }
    bool IsServed(Id id) const { return Find(id) != nullptr; }
    // The served ones, first served first.
    std::vector<Id> ServedIds() const;
    // Forgets every connection (the server closed them all).
    void Clear();

private:
    struct Conn {
        Id id;
        std::string peer;
        std::int64_t lastHeard;
        bool spoke = false;
        std::int64_t lastExchange;  // its last exchange, or when it was served
        bool exchanged = false;
        bool holding = false;  // told by the server
        MessageProgress progress;  // of the message in progress
        int chats = 0;             // its other messages answered since its last exchange
    };
    struct Wait {
        Id id;
        std::string peer;
        std::int64_t since;
        bool spoke = false;
    };
    bool InMessage(const Conn& c) const { return o_.serverTellsHolding ? c.holding : c.progress.Active(); }
    bool KeepsByProgress(const Conn& c, std::int64_t now) const;
    // Why it gives way to a waiting one now; None: it keeps its place.
    GiveWay Yields(const Conn& c, std::int64_t now, bool speakerWaits) const;
    bool SpeakerWaits() const;
    void Expire(std::int64_t now, Turn& t);
    // Closes the served one that makes room first (never one served in `t`); false when none may.
    bool MakeRoom(std::int64_t now, Turn& t);
    // Serves waiting ones while there is room or room can be made; closes those that waited too long.
    void Advance(std::int64_t now, Turn& t);
    void Serve(Id id, const std::string& peer, bool spoke, std::int64_t now, Turn& t);
    Conn* Find(Id id);
    const Conn* Find(Id id) const;

    Options o_;
    std::vector<Conn> served_;
    std::vector<Wait> waiting_;  // oldest first
};

} // namespace qz::capture
