#include "capture/common/ConnectionPolicy.h"

#include <algorithm>

namespace qz::capture {

namespace {

// The peer's older connections in `list` are dead to it: closed for its new one.
template <class List>
void CloseOfPeer(List& list, const std::string& peer, bool served, ConnectionPolicy::Turn& t)
{
    std::erase_if(list, [&](const auto& c) {
        if (c.peer != peer) return false;
        t.closed.push_back({c.id, ConnectionPolicy::Why::SamePeer, served});
        return true;
    });
}

} // namespace

ConnectionPolicy::Turn ConnectionPolicy::Request(Id id, const std::string& peer, std::int64_t now)
{
    Turn t;
    CloseOfPeer(waiting_, peer, false, t);
    // Those past their patience go before the bound is counted: they never take a newcomer's place.
    Expire(now, t);
    const std::size_t closedBefore = t.closed.size();
    CloseOfPeer(served_, peer, true, t);
    if (o_.takesPeersPlace && t.closed.size() > closedBefore) {
        // The instrument connected again: its new connection is the one it talks on now.
        Serve(id, peer, false, now, t);
        Advance(now, t);
        return t;
    }
    if (waiting_.size() >= o_.maxWaiting) {
        auto gives = waiting_.begin();
        if (o_.spokenFirst) {
            gives = std::find_if(waiting_.begin(), waiting_.end(), [](const Wait& w) { return !w.spoke; });
            if (gives == waiting_.end()) {
                t.closed.push_back({id, Why::TooManyWaiting, false});
                Advance(now, t);
                return t;
            }
        }
        t.closed.push_back({gives->id, Why::TooManyWaiting, false});
        waiting_.erase(gives);
    }
    waiting_.push_back({id, peer, now});
    Advance(now, t);
    return t;
}

ConnectionPolicy::Conn* ConnectionPolicy::Find(Id id)
{
    const auto it = std::find_if(served_.begin(), served_.end(), [id](const Conn& c) { return c.id == id; });
    return it == served_.end() ? nullptr : &*it;
}

const ConnectionPolicy::Conn* ConnectionPolicy::Find(Id id) const
{
    const auto it = std::find_if(served_.begin(), served_.end(), [id](const Conn& c) { return c.id == id; });
    return it == served_.end() ? nullptr : &*it;
}

void ConnectionPolicy::Heard(Id id, std::int64_t now, std::uint64_t bytes)
{
    Conn* c = Find(id);
    if (!c) return;
    c->lastHeard = now;
    c->spoke = true;
    // Bytes on a connection that holds no message begin one: its rate runs from them, not from the
    // exchange before, however long it kept quiet between the two.
    if (!InMessage(*c)) c->progress.Completed();
    c->progress.Heard(now, bytes);
}

void ConnectionPolicy::Holding(Id id, bool holding, std::int64_t)
{
    Conn* c = Find(id);
    if (!c) return;
    c->holding = holding;
    if (!holding) c->progress.Completed();
}

void ConnectionPolicy::Exchanged(Id id, std::int64_t now)
{
    Conn* c = Find(id);
    if (!c) return;
    c->lastExchange = now;
    c->exchanged = true;
    c->chats = 0;
    c->progress.Completed();
    // What its link still holds after this (the rest of a transmission, the next message) begins
    // now; without word of what it holds, the next message begins with its first bytes.
    if (o_.serverTellsHolding) c->progress.Heard(now, 0);
}

void ConnectionPolicy::Chatted(Id id)
{
    Conn* c = Find(id);
    if (!c) return;
    c->progress.Completed();
    ++c->chats;
}

ConnectionPolicy::Turn ConnectionPolicy::Spoke(Id id, std::int64_t now)
{
    Turn t;
    for (Wait& w : waiting_)
        if (w.id == id) w.spoke = true;
    Advance(now, t);
    return t;
}

ConnectionPolicy::Turn ConnectionPolicy::Ended(Id id, std::int64_t now)
{
    Turn t;
    std::erase_if(served_, [id](const Conn& c) { return c.id == id; });
    std::erase_if(waiting_, [id](const Wait& w) { return w.id == id; });
    Advance(now, t);
    return t;
}

ConnectionPolicy::Turn ConnectionPolicy::Tick(std::int64_t now)
{
    Turn t;
    Advance(now, t);
    return t;
}

bool ConnectionPolicy::SpeakerWaits() const
{
    return std::any_of(waiting_.begin(), waiting_.end(), [](const Wait& w) { return w.spoke; });
}

bool ConnectionPolicy::KeepsByProgress(const Conn& c, std::int64_t now) const
{
    // Sending its message at its line's rate: its exchange goes on, unless it only talks.
    return InMessage(c) && c.chats <= kChatsPerTransmission && c.progress.Progressing(now);
}

ConnectionPolicy::GiveWay ConnectionPolicy::Yields(const Conn& c, std::int64_t now, bool speakerWaits) const
{
    if (o_.idleMs > 0 && now - c.lastHeard >= o_.idleMs) return GiveWay::Idle;
    if (o_.yieldsOnlyToSpeaker && !speakerWaits) return GiveWay::None;
    if (!c.spoke) return GiveWay::Silent;
    if (KeepsByProgress(c, now) || now - c.lastExchange < o_.exchangeWithinMs) return GiveWay::None;
    // Holding its message without progress it gives way, however much it has talked.
    if (InMessage(c)) return GiveWay::Stalled;
    return c.exchanged ? GiveWay::BetweenExchanges : GiveWay::NeverExchanged;
}

bool ConnectionPolicy::MakeRoom(std::int64_t now, Turn& t)
{
    const bool speakerWaits = SpeakerWaits();
    auto best = served_.end();
    GiveWay bestWhy = GiveWay::None;
    for (auto it = served_.begin(); it != served_.end(); ++it) {
        // One served in this very turn has not been read yet: its silence says nothing, and the
        // server has still to serve it.
        if (std::find(t.served.begin(), t.served.end(), it->id) != t.served.end()) continue;
        const GiveWay why = Yields(*it, now, speakerWaits);
        if (why == GiveWay::None) continue;
        if (best == served_.end() || why < bestWhy || (why == bestWhy && it->lastHeard < best->lastHeard)) {
            best = it;
            bestWhy = why;
        }
    }
    if (best == served_.end()) return false;
    t.closed.push_back({best->id, Why::MakesRoom, true, bestWhy});
    served_.erase(best);
    return true;
}

void ConnectionPolicy::Expire(std::int64_t now, Turn& t)
{
    // One that waited for its peer's own time-out has given up: an answer would reach it too late,
    // and what it sent would be stored a second time when sent again.
    std::erase_if(waiting_, [&](const Wait& w) {
        if (now - w.since < o_.patienceMs) return false;
        t.closed.push_back({w.id, Why::WaitedTooLong, false});
        return true;
    });
}

void ConnectionPolicy::Advance(std::int64_t now, Turn& t)
{
    Expire(now, t);
    while (!waiting_.empty()) {
        if (served_.size() >= o_.maxServed && !MakeRoom(now, t)) break;
        auto next = waiting_.begin();
        if (o_.spokenFirst) {
            const auto speaking = std::find_if(waiting_.begin(), waiting_.end(), [](const Wait& w) { return w.spoke; });
            if (speaking != waiting_.end()) next = speaking;
        }
        const Wait w = *next;
        waiting_.erase(next);
        // What it said while it waited is still to be read: it has spoken.
        Serve(w.id, w.peer, w.spoke, now, t);
    }
}

void ConnectionPolicy::Serve(Id id, const std::string& peer, bool spoke, std::int64_t now, Turn& t)
{
    served_.push_back({.id = id, .peer = peer, .lastHeard = now, .spoke = spoke, .lastExchange = now, .progress = {}});
    t.served.push_back(id);
}

std::int64_t ConnectionPolicy::WakeAt() const
{
    if (waiting_.empty()) return -1;
    std::int64_t at = waiting_.front().since + o_.patienceMs;
    for (const Wait& w : waiting_) at = std::min(at, w.since + o_.patienceMs);
    const bool speakerWaits = SpeakerWaits();
    for (const Conn& c : served_) {
        if (o_.idleMs > 0) at = std::min(at, c.lastHeard + o_.idleMs);
        // One that never spoke gives way at once where it may, or only for its silence.
        if (!c.spoke || (o_.yieldsOnlyToSpeaker && !speakerWaits)) continue;
        const std::int64_t progressEnds =
            InMessage(c) && c.chats <= kChatsPerTransmission ? c.progress.EndsAt() : -1;
        at = std::min(at, std::max(c.lastExchange + o_.exchangeWithinMs, progressEnds));
    }
    return at;
}

std::vector<ConnectionPolicy::Id> ConnectionPolicy::ServedIds() const
{
    std::vector<Id> ids;
    for (const Conn& c : served_) ids.push_back(c.id);
    return ids;
}

void ConnectionPolicy::Clear()
{
    served_.clear();
    waiting_.clear();
}

} // namespace qz::capture
