#include "capture3/server/ConnectionRoom.h"

#include <algorithm>

namespace qz::capture3 {

namespace {

// The peer's older connections in `list` are dead to it: closed for its new one.
template <class List>
void CloseOfPeer(List& list, const std::string& peer, bool served, ConnectionRoom::Turn& t)
{
    std::erase_if(list, [&](const auto& c) {
        if (c.peer != peer) return false;
        t.closed.push_back({c.id, ConnectionRoom::Why::SamePeer, served});
        return true;
    });
}

} // namespace

ConnectionRoom::Turn ConnectionRoom::Request(Id id, const std::string& peer, std::int64_t now)
{
    Turn t;
    CloseOfPeer(waiting_, peer, false, t);
    CloseOfPeer(served_, peer, true, t);
    if (waiting_.size() >= kMaxWaiting) {
        t.closed.push_back({waiting_.front().id, Why::TooManyWaiting, false});
        waiting_.erase(waiting_.begin());
    }
    waiting_.push_back({id, peer, now});
    Advance(now, t);
    return t;
}

ConnectionRoom::Conn* ConnectionRoom::Find(Id id)
{
    const auto it = std::find_if(served_.begin(), served_.end(), [id](const Conn& c) { return c.id == id; });
    return it == served_.end() ? nullptr : &*it;
}

const ConnectionRoom::Conn* ConnectionRoom::Find(Id id) const
{
    const auto it = std::find_if(served_.begin(), served_.end(), [id](const Conn& c) { return c.id == id; });
    return it == served_.end() ? nullptr : &*it;
}

void ConnectionRoom::Heard(Id id, std::int64_t now, std::uint64_t bytes)
{
    Conn* c = Find(id);
    if (!c) return;
    c->lastHeard = now;
    if (!c->firstSpoke) c->firstSpoke = now;
    // Bytes on a connection whose link held nothing begin a message: its rate runs from them, not
    // from the exchange before, however long it kept quiet between the two.
    if (!c->holding) c->progress.Completed();
    c->progress.Heard(now, bytes);
}

void ConnectionRoom::Holding(Id id, bool holding, std::int64_t)
{
    Conn* c = Find(id);
    if (!c) return;
    c->holding = holding;
    if (!holding) c->progress.Completed();
}

void ConnectionRoom::Exchanged(Id id, std::int64_t now)
{
    Conn* c = Find(id);
    if (!c) return;
    c->lastExchange = now;
    // What it holds after this (the rest of a transmission, the next message) begins now.
    c->progress.Completed();
    c->progress.Heard(now, 0);
}

ConnectionRoom::Turn ConnectionRoom::Ended(Id id, std::int64_t now)
{
    Turn t;
    std::erase_if(served_, [id](const Conn& c) { return c.id == id; });
    std::erase_if(waiting_, [id](const Wait& w) { return w.id == id; });
    Advance(now, t);
    return t;
}

ConnectionRoom::Turn ConnectionRoom::Tick(std::int64_t now)
{
    Turn t;
    Advance(now, t);
    return t;
}

std::int64_t ConnectionRoom::StaleAt(const Conn& c)
{
    if (!c.holding || !c.firstSpoke) return -1;
    return c.progress.EndsAt();
}

std::optional<int> ConnectionRoom::Rank(const Conn& c, std::int64_t now) const
{
    if (!c.firstSpoke) return 0;
    if (c.holding) {
        // Sending its message at its line's rate: its exchange goes on. Holding it without
        // progress, it gives way, however much it has talked.
        if (c.progress.Progressing(now)) return std::nullopt;
        return 1;
    }
    return c.lastExchange ? 3 : 2;
}

bool ConnectionRoom::MakeRoom(std::int64_t now, Turn& t)
{
    auto best = served_.end();
    int bestRank = 0;
    for (auto it = served_.begin(); it != served_.end(); ++it) {
        // One served in this very turn has not been read yet: its silence says nothing, and the
        // server has still to serve it.
        if (std::find(t.served.begin(), t.served.end(), it->id) != t.served.end()) continue;
        const std::optional<int> rank = Rank(*it, now);
        if (!rank) continue;
        if (best == served_.end() || *rank < bestRank || (*rank == bestRank && it->lastHeard < best->lastHeard)) {
            best = it;
            bestRank = *rank;
        }
    }
    if (best == served_.end()) return false;
    t.closed.push_back({best->id, Why::MakesRoom, true});
    served_.erase(best);
    return true;
}

void ConnectionRoom::Advance(std::int64_t now, Turn& t)
{
    // One that waited for its peer's own time-out has given up: an answer would reach it too late,
    // and what it sent would be stored a second time when sent again.
    for (auto w = waiting_.begin(); w != waiting_.end();) {
        if (now - w->since < patienceMs_) {
            ++w;
            continue;
        }
        t.closed.push_back({w->id, Why::WaitedTooLong, false});
        w = waiting_.erase(w);
    }
    while (!waiting_.empty()) {
        if (served_.size() >= kMaxServed && !MakeRoom(now, t)) break;
        const Wait w = waiting_.front();
        waiting_.erase(waiting_.begin());
        served_.push_back({w.id, w.peer, now, std::nullopt, std::nullopt, false});
        t.served.push_back(w.id);
    }
}

std::int64_t ConnectionRoom::WakeAt() const
{
    if (waiting_.empty()) return -1;
    std::int64_t at = waiting_.front().since + patienceMs_;
    for (const Conn& c : served_) {
        const std::int64_t stale = StaleAt(c);
        if (stale >= 0) at = std::min(at, stale);
    }
    return at;
}

void ConnectionRoom::Clear()
{
    served_.clear();
    waiting_.clear();
}

} // namespace qz::capture3
