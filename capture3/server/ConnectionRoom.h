#pragma once
// Which of the network capture program's connections are served, and which makes room: up to
// kMaxServed are served at once (each may hold a message up to its link's limit, so their number
// bounds the memory). The server tells the room what each link holds; any waiting connection,
// spoken or not, is a reason to make room, oldest first; a waiting one is closed unserved at the
// patience (its peer's own time-out). The rules themselves are capture::ConnectionPolicy's.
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

#include "capture/common/ConnectionPolicy.h"

namespace qz::capture3 {

class ConnectionRoom : public capture::ConnectionPolicy {
public:
    static constexpr std::size_t kMaxServed = 8;
    static constexpr std::size_t kMaxWaiting = 8;

    static Options RoomOptions(std::int64_t patienceMs)
    {
        return {.maxServed = kMaxServed, .maxWaiting = kMaxWaiting, .patienceMs = patienceMs, .serverTellsHolding = true};
    }
    explicit ConnectionRoom(std::int64_t patienceMs) : ConnectionPolicy(RoomOptions(patienceMs)) {}
};

} // namespace qz::capture3
