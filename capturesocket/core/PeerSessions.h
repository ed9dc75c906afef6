#pragma once
// The sessions of the senders that share one datagram end point, one per sender (address and
// port), on a millisecond clock the caller gives. A session lives as long as its exchange: it ends
// once its closing message has been answered, or once it has been quiet for the idle limit with no
// answer owed. An analyser that sends each message from a new port thus never fills the table. The
// table's bound stands for memory only: a new sender beyond it takes the place of the session
// quiet the longest that owes no answer (nothing of it is lost: the results wait in the exchange),
// and only when every place owes an answer is the sender turned away.
//
// `Session` needs `std::size_t PendingAnswers() const` and `bool TransmissionEnded() const`.
//
// Usage:
//   PeerSessions<HorSession> sessions(kMax, idleMs);
//   Session* s = sessions.For(key, now, [&] { return MakeSession(); });   // null: turned away
//   sessions.Sweep(now);   // after an answer: ends what has ended
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qz::socketcap {

template <typename Session>
class PeerSessions {
public:
    PeerSessions(std::size_t max, std::int64_t idleMs) : max_(max), idleMs_(idleMs) {}

    // The sender's session, made when it has none; null when every place owes an answer.
    Session* For(const std::string& key, std::int64_t now, const std::function<std::unique_ptr<Session>()>& make) {
        Sweep(now);
        auto it = sessions_.find(key);
        if (it == sessions_.end()) {
            if (sessions_.size() >= max_ && !MakeRoom()) return nullptr;
            it = sessions_.emplace(key, Entry{make(), now}).first;
        }
        it->second.lastHeard = now;
        return it->second.session.get();
    }
    // Ends every session whose exchange has ended or that idled out with nothing owed.
    void Sweep(std::int64_t now) {
        std::erase_if(sessions_, [&](const auto& kv) {
            const Entry& e = kv.second;
            if (e.session->PendingAnswers() != 0) return false;
            return e.session->TransmissionEnded() || now - e.lastHeard >= idleMs_;
        });
    }
    void Clear() { sessions_.clear(); }
    std::size_t Size() const { return sessions_.size(); }
    bool Has(const std::string& key) const { return sessions_.count(key) != 0; }

private:
    struct Entry {
        std::unique_ptr<Session> session;
        std::int64_t lastHeard;
    };
    bool MakeRoom() {
        auto quietest = sessions_.end();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
            if (it->second.session->PendingAnswers() != 0) continue;
            if (quietest == sessions_.end() || it->second.lastHeard < quietest->second.lastHeard) quietest = it;
        }
        if (quietest == sessions_.end()) return false;
        sessions_.erase(quietest);
        return true;
    }

    std::size_t max_;
    std::int64_t idleMs_;
    std::map<std::string, Entry> sessions_;
};

} // namespace qz::socketcap
