#pragma once
// Which connection the TCP server serves, and when one makes room: one link is open at a time and
// further requests wait. The rules are capture::ConnectionPolicy's with this program's options; the
// server carries out each Turn (closing before serving).
//
// The analyser connects and speaks at once, then waits a while for its answers and tries again.
// So:
//   - a new connection of the open link's peer replaces it (the instrument connected again), and
//     replaces a request of that peer still waiting (one it has given up on);
//   - the open link gives way to a waiting request once it has been silent for the idle limit, and
//     at once when it has never spoken while a waiting request has (a silent connection never
//     holds the only link);
//   - the open link that has completed no exchange (no result or closing message of it answered)
//     for half the idle limit gives way to a waiting request that has spoken unless it is sending
//     a message at its line's rate (capture::MessageProgress): a slow analyser in the middle of
//     its message keeps the link, while a peer that stopped, trickles bytes, or says hello again
//     and again never holds the analyser out;
//   - a request that has spoken is served before one that has not;
//   - a request that has waited for the idle limit is closed unserved: its peer has given up, and an
//     answer would never reach it while what it sent would be stored a second time when sent again;
//   - beyond kMaxWaiting the oldest request that has not spoken makes room; when every waiting one
//     has spoken, the new one is refused.
//
// Usage:
//   ServeOrder order(30000);
//   Turn t = order.Request(id, "127.0.0.1", now);   // close t.closed, then serve t.served
//   order.Heard(id, now, bytes);                   // bytes read on the open link
//   order.Exchanged(id, now);                      // one of its results or its end answered
//   order.Chatted(id);                             // another message of it answered
//   t = order.Spoke(id, now);                      // a waiting request has bytes to read
//   t = order.Ended(id, now);  t = order.Tick(now); // at WakeAt()
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/common/ConnectionPolicy.h"

namespace qz::socketcap {

class ServeOrder {
public:
    using Id = capture::ConnectionPolicy::Id;
    static constexpr std::size_t kMaxWaiting = 8;

    enum class Why {
        SamePeer,        // a newer connection of the same peer
        Idle,            // the open link silent for the idle limit while a request waits
        Silent,          // the open link never spoke, and a request that did waits
        NoExchange,      // the open link answered nothing for the exchange limit, and a request that spoke waits
        WaitedTooLong,   // a request that waited for the idle limit
        TooManyWaiting,  // no place to wait
    };
    struct Closed {
        Id id;
        Why why;
        bool open;  // it was the open link (else a request never served)
    };
    struct Turn {
        std::vector<Closed> closed;
        std::optional<Id> served;
    };

    explicit ServeOrder(std::int64_t idleMs) : policy_(OrderOptions(idleMs)) {}
    void SetIdleLimit(std::int64_t ms) { policy_.SetOptions(OrderOptions(ms)); }
    // The longest the open link holds its place without completing an exchange while a request
    // that has spoken waits.
    std::int64_t ExchangeLimit() const { return policy_.options().exchangeWithinMs; }

    Turn Request(Id id, const std::string& peer, std::int64_t now) { return Of(policy_.Request(id, peer, now)); }
    void Heard(Id id, std::int64_t now, std::uint64_t bytes = 1) { policy_.Heard(id, now, bytes); }
    // A result or closing message of the open link was answered.
    void Exchanged(Id id, std::int64_t now) { policy_.Exchanged(id, now); }
    // Another message of the open link was answered (a status, a calibration, a hello): the
    // message in progress ended without an exchange. A transmission sends a few of these before
    // and between its results, and its next message, sent at its line's rate, keeps the link as a
    // result does; past kChatsPerTransmission the link only talks.
    static constexpr int kChatsPerTransmission = capture::ConnectionPolicy::kChatsPerTransmission;
    void Chatted(Id id) { policy_.Chatted(id); }
    Turn Spoke(Id id, std::int64_t now) { return Of(policy_.Spoke(id, now)); }
    // The open link or a waiting request is gone.
    Turn Ended(Id id, std::int64_t now) { return Of(policy_.Ended(id, now)); }
    Turn Tick(std::int64_t now) { return Of(policy_.Tick(now)); }
    // When Tick has something to do; -1: nothing is timed.
    std::int64_t WakeAt() const { return policy_.WakeAt(); }

    std::optional<Id> Open() const;
    std::size_t Waiting() const { return policy_.Waiting(); }
    // Forgets every link and request (the server closed them all).
    void Clear() { policy_.Clear(); }

private:
    // One link; a request waits at most the idle limit, as the open link stays silent; one that
    // spoke is served first and is the only one a link that spoke gives way to, after half of it
    // without an exchange.
    static capture::ConnectionPolicy::Options OrderOptions(std::int64_t idleMs)
    {
        return {.maxServed = 1,
                .maxWaiting = kMaxWaiting,
                .patienceMs = idleMs,
                .idleMs = idleMs,
                .exchangeWithinMs = idleMs / 2,
                .yieldsOnlyToSpeaker = true,
                .spokenFirst = true,
                .takesPeersPlace = true};
    }
    static Turn Of(const capture::ConnectionPolicy::Turn& t);

    capture::ConnectionPolicy policy_;
};

} // namespace qz::socketcap
