#include "capturesocket/core/ServeOrder.h"

#include <algorithm>

namespace qz::socketcap {

ServeOrder::Turn ServeOrder::Request(Id id, const std::string& peer, std::int64_t now) {
    Turn t;
    // A request of the same peer still waiting is one it has given up on.
    for (auto w = waiting_.begin(); w != waiting_.end();) {
        if (w->peer != peer) {
            ++w;
            continue;
        }
        t.closed.push_back({w->id, Why::SamePeer, false});
        w = waiting_.erase(w);
    }
    Expire(now, t);
    // The open link's peer again: the link it held is dead to it, and it is served at once.
    if (open_ && open_->peer == peer) CloseOpen(Why::SamePeer, t);
    if (!open_) {
        Serve(id, peer, now, t);
        return t;
    }
    if (waiting_.size() >= kMaxWaiting) {
        const auto quiet = std::find_if(waiting_.begin(), waiting_.end(), [](const Wait& w) { return !w.spoke; });
        if (quiet == waiting_.end()) {
            t.closed.push_back({id, Why::TooManyWaiting, false});
            Advance(now, t);
            return t;
        }
        t.closed.push_back({quiet->id, Why::TooManyWaiting, false});
        waiting_.erase(quiet);
    }
    waiting_.push_back({id, peer, now, false});
    Advance(now, t);
    return t;
}

void ServeOrder::Heard(Id id, std::int64_t now, std::uint64_t bytes) {
    if (!open_ || open_->id != id) return;
    open_->lastHeard = now;
    open_->spoke = true;
    open_->progress.Heard(now, bytes);
}

void ServeOrder::Exchanged(Id id, std::int64_t now) {
    if (!open_ || open_->id != id) return;
    open_->lastExchange = now;
    open_->progress.Completed();
    open_->chats = 0;
}

void ServeOrder::Chatted(Id id) {
    if (!open_ || open_->id != id) return;
    open_->progress.Completed();
    ++open_->chats;
}

bool ServeOrder::Chatter() const { return open_ && open_->chats > kChatsPerTransmission; }

ServeOrder::Turn ServeOrder::Spoke(Id id, std::int64_t now) {
    Turn t;
    for (Wait& w : waiting_)
        if (w.id == id) w.spoke = true;
    Advance(now, t);
    return t;
}

ServeOrder::Turn ServeOrder::Ended(Id id, std::int64_t now) {
    Turn t;
    if (open_ && open_->id == id) open_.reset();
    std::erase_if(waiting_, [id](const Wait& w) { return w.id == id; });
    Advance(now, t);
    return t;
}

ServeOrder::Turn ServeOrder::Tick(std::int64_t now) {
    Turn t;
    Advance(now, t);
    return t;
}

std::int64_t ServeOrder::WakeAt() const {
    if (waiting_.empty()) return -1;
    std::int64_t due = waiting_.front().since + idleMs_;
    for (const Wait& w : waiting_) due = std::min(due, w.since + idleMs_);
    if (open_) {
        due = std::min(due, open_->lastHeard + idleMs_);
        const bool spoken = std::any_of(waiting_.begin(), waiting_.end(), [](const Wait& w) { return w.spoke; });
        if (spoken)
            due = std::min(due, std::max(open_->lastExchange + ExchangeLimit(),
                                         Chatter() ? -1 : open_->progress.EndsAt()));
    }
    return due;
}

void ServeOrder::Clear() {
    open_.reset();
    waiting_.clear();
}

void ServeOrder::Expire(std::int64_t now, Turn& t) {
    for (auto w = waiting_.begin(); w != waiting_.end();) {
        if (now - w->since < idleMs_) {
            ++w;
            continue;
        }
        t.closed.push_back({w->id, Why::WaitedTooLong, false});
        w = waiting_.erase(w);
    }
}

void ServeOrder::Advance(std::int64_t now, Turn& t) {
    Expire(now, t);
    if (waiting_.empty()) return;
    const auto speaking = std::find_if(waiting_.begin(), waiting_.end(), [](const Wait& w) { return w.spoke; });
    if (open_) {
        if (now - open_->lastHeard >= idleMs_)
            CloseOpen(Why::Idle, t);
        else if (!open_->spoke && speaking != waiting_.end())
            CloseOpen(Why::Silent, t);
        else if (speaking != waiting_.end() && now - open_->lastExchange >= ExchangeLimit() &&
                 (Chatter() || !open_->progress.Progressing(now)))
            CloseOpen(Why::NoExchange, t);
        else
            return;
    }
    const auto next = speaking != waiting_.end() ? speaking : waiting_.begin();
    const Wait w = *next;
    waiting_.erase(next);
    Serve(w.id, w.peer, now, t);
    // What it said while it waited is still to be read: it has spoken.
    open_->spoke = w.spoke;
}

void ServeOrder::Serve(Id id, const std::string& peer, std::int64_t now, Turn& t) {
    open_ = Link{id, peer, now, false, now};
    t.served = id;
}

void ServeOrder::CloseOpen(Why why, Turn& t) {
    t.closed.push_back({open_->id, why, true});
    open_.reset();
}

} // namespace qz::socketcap
