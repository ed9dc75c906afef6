#include "capturesocket/core/PeerSessions.h"

#include <gtest/gtest.h>

#include <functional>

using qz::socketcap::PeerSessions;

namespace {

struct FakeSession {
    std::size_t pending = 0;
    bool ended = false;
    std::size_t PendingAnswers() const { return pending; }
    bool TransmissionEnded() const { return ended; }
};

constexpr std::size_t kMax = 4;
constexpr std::int64_t kIdle = 30000;

std::string Port(int n) { return "127.0.0.1:" + std::to_string(40000 + n); }

struct Table {
    PeerSessions<FakeSession> sessions{kMax, kIdle};
    int made = 0;
    FakeSession* For(const std::string& key, std::int64_t now) {
        return sessions.For(key, now, [&] {
            ++made;
            return std::make_unique<FakeSession>();
        });
    }
};

} // namespace

// A sender's session ends with its exchange or when it idles out, never because others came: an
// analyser that sends every message from a new port is served without end, and a session that
// owes an answer keeps its place.
TEST(PeerSessions, SessionsEndWithTheirExchangeNotByCount) {
    const struct {
        const char* name;
        // Sender n's datagram at `at`; `pending` answers owed after it, `ended` its exchange's end.
        std::function<void(Table&)> run;
        bool lastServed;
        std::size_t size;
    } cases[] = {
        {"eighty senders one after the other, each answered before the next: every one served",
         [](Table& t) {
             for (int i = 0; i < 79; ++i) {
                 FakeSession* s = t.For(Port(i), i);
                 ASSERT_NE(s, nullptr) << i;
                 s->pending = 0;  // answered; its transmission goes on elsewhere
             }
         },
         true, kMax},
        {"a session whose closing message was answered ends at once",
         [](Table& t) {
             for (int i = 0; i < 3; ++i) t.For(Port(i), i)->ended = true;
             t.sessions.Sweep(3);
             EXPECT_EQ(t.sessions.Size(), 0u);
         },
         true, 1},
        {"a session quiet for the idle limit with nothing owed ends; one owing an answer stays",
         [](Table& t) {
             t.For(Port(0), 0);
             t.For(Port(1), 0)->pending = 1;
             t.sessions.Sweep(kIdle);
             EXPECT_FALSE(t.sessions.Has(Port(0)));
             EXPECT_TRUE(t.sessions.Has(Port(1)));
         },
         true, 2},
        {"every place owes an answer: the new sender is turned away and nobody loses a place",
         [](Table& t) {
             for (int i = 0; i < 4; ++i) t.For(Port(i), i)->pending = 1;
         },
         false, kMax},
        {"a full table makes room by the quietest session that owes nothing",
         [](Table& t) {
             t.For(Port(0), 0)->pending = 1;
             t.For(Port(1), 5);
             t.For(Port(2), 1);
             t.For(Port(3), 9);
             EXPECT_NE(t.For(Port(50), 20), nullptr);
             EXPECT_FALSE(t.sessions.Has(Port(2)));
             EXPECT_TRUE(t.sessions.Has(Port(0)));
             EXPECT_TRUE(t.sessions.Has(Port(1)));
         },
         true, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        c.run(t);
        EXPECT_EQ(t.For(Port(99), 100) != nullptr, c.lastServed);
        EXPECT_EQ(t.sessions.Size(), c.size);
    }
}

// The same sender keeps its session while its exchange goes on.
TEST(PeerSessions, ASenderKeepsItsSessionWithinItsExchange) {
    Table t;
    FakeSession* s = t.For(Port(1), 0);
    s->pending = 1;
    EXPECT_EQ(t.For(Port(1), kIdle - 1), s);
    s->pending = 0;
    EXPECT_EQ(t.For(Port(1), 2 * kIdle - 2), s);
    EXPECT_EQ(t.made, 1);
}
