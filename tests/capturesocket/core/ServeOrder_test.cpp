#include "capturesocket/core/ServeOrder.h"

#include <gtest/gtest.h>

#include <functional>

using qz::socketcap::ServeOrder;
using Why = ServeOrder::Why;

namespace {

constexpr std::int64_t kIdle = 30000;

// What a sequence of events left: every close with its reason, and the order of service.
struct Served {
    ServeOrder order{kIdle};
    std::vector<std::pair<ServeOrder::Id, Why>> closed;
    std::vector<ServeOrder::Id> served;

    void Take(const ServeOrder::Turn& t) {
        for (const auto& c : t.closed) closed.emplace_back(c.id, c.why);
        if (t.served) served.push_back(*t.served);
    }
    void Request(ServeOrder::Id id, const std::string& peer, std::int64_t now) { Take(order.Request(id, peer, now)); }
    void Spoke(ServeOrder::Id id, std::int64_t now) { Take(order.Spoke(id, now)); }
    void Ended(ServeOrder::Id id, std::int64_t now) { Take(order.Ended(id, now)); }
    // The clock run on to `now`, every wake-up on the way taken.
    void RunTo(std::int64_t now) {
        for (std::int64_t at = order.WakeAt(); at >= 0 && at <= now; at = order.WakeAt()) Take(order.Tick(at));
    }
    bool Closed(ServeOrder::Id id, Why why) const {
        for (const auto& c : closed)
            if (c.first == id) return c.second == why;
        return false;
    }
    bool WasClosed(ServeOrder::Id id) const {
        for (const auto& c : closed)
            if (c.first == id) return true;
        return false;
    }
};

const std::string kAnalyser = "127.0.0.1";
std::string Other(int n) { return "127.0.0." + std::to_string(n + 1); }

} // namespace

// Nine connections from other addresses that never speak: the analyser, whose connection speaks at
// once, is served at once (the silent open link makes room), its second try too, and none of the
// silent ones that waited past the idle limit is ever served.
TEST(ServeOrder, NineSilentConnectionsNeverKeepTheAnalyserWaiting) {
    Served r;
    for (int i = 1; i <= 9; ++i) r.Request(i, Other(i), i);
    ASSERT_EQ(r.served, std::vector<ServeOrder::Id>{1});
    EXPECT_EQ(r.order.Waiting(), 8u);
    // The analyser's try: the waiting places are full of silent requests; the oldest makes room.
    r.Request(100, kAnalyser, 1000);
    EXPECT_TRUE(r.Closed(2, Why::TooManyWaiting));
    r.Spoke(100, 1001);
    EXPECT_TRUE(r.Closed(1, Why::Silent));
    ASSERT_EQ(r.served.back(), 100u);
    r.order.Heard(100, 1002);
    r.Ended(100, 2000);  // answered; the analyser closed
    // A silent one is served meanwhile; the analyser's next try takes its place at once.
    ASSERT_EQ(r.served.back(), 3u);
    r.Request(101, kAnalyser, 5000);
    r.Spoke(101, 5001);
    EXPECT_EQ(r.served.back(), 101u);
    EXPECT_TRUE(r.Closed(3, Why::Silent));
    // The analyser stays connected and quiet; every silent request left goes at the idle limit,
    // unserved, and the analyser's link is not closed for them.
    r.order.Heard(101, 5002);
    r.RunTo(10 * kIdle);
    for (int i = 4; i <= 9; ++i) EXPECT_TRUE(r.Closed(i, Why::WaitedTooLong)) << i;
    EXPECT_EQ(r.order.Open(), std::optional<ServeOrder::Id>(101));
    EXPECT_EQ(r.order.Waiting(), 0u);
    EXPECT_EQ(r.order.WakeAt(), -1);
}

// The open link that has spoken, and every way it makes room or keeps its place.
TEST(ServeOrder, TheOpenLinkAndTheRequestsBehindIt) {
    const struct {
        const char* name;
        std::function<void(Served&)> events;  // after link 1 (the analyser) was served at 0 and spoke at 10
        std::vector<ServeOrder::Id> served;
        std::vector<std::pair<ServeOrder::Id, Why>> closed;
    } cases[] = {
        {"a new connection of the same peer replaces the open link at once, whatever waits",
         [](Served& r) {
             r.Request(2, Other(2), 100);
             r.Spoke(2, 101);
             r.Request(3, kAnalyser, 200);
         },
         {1, 3}, {{1, Why::SamePeer}}},
        {"a speaking request waits behind a link that spoke, and is served once it ends",
         [](Served& r) {
             r.Request(2, Other(2), 100);
             r.Spoke(2, 101);
             r.Ended(1, 5000);
         },
         {1, 2}, {}},
        {"the open link silent for the idle limit makes room for a waiting request",
         [](Served& r) {
             r.Request(2, Other(2), kIdle - 100);
             r.RunTo(kIdle + 10);
         },
         {1, 2}, {{1, Why::Idle}}},
        {"a link that answers its messages keeps its place; the request that waited past the limit is never served",
         [](Served& r) {
             r.Request(2, Other(2), 100);
             r.Spoke(2, 101);
             for (std::int64_t t = 1000; t < 3 * kIdle; t += 1000) {
                 r.order.Heard(1, t);
                 r.order.Exchanged(1, t + 500);
                 r.RunTo(t);
             }
             r.Ended(1, 3 * kIdle);
         },
         {1}, {{2, Why::WaitedTooLong}}},
        {"a link that trickles bytes and completes no exchange gives way to a speaking request in time",
         [](Served& r) {
             r.Request(2, Other(2), 100);
             r.Spoke(2, 101);
             for (std::int64_t t = 2000; t < 3 * kIdle && r.served.size() == 1; t += 2000) {
                 r.order.Heard(1, t);
                 r.RunTo(t);
             }
         },
         {1, 2}, {{1, Why::NoExchange}}},
        {"a link that says hello again each time it is answered gives way to a speaking request",
         [](Served& r) {
             r.Request(2, Other(2), 100);
             r.Spoke(2, 101);
             for (std::int64_t t = 200; t < 3 * kIdle && r.served.size() == 1; t += 200) {
                 r.order.Heard(1, t, 60);
                 r.order.Chatted(1);
                 r.RunTo(t);
             }
         },
         {1, 2}, {{1, Why::NoExchange}}},
        {"a trickling link does not give way to a request that never spoke",
         [](Served& r) {
             r.Request(2, Other(2), 100);
             for (std::int64_t t = 2000; t < 3 * kIdle; t += 2000) {
                 r.order.Heard(1, t);
                 r.RunTo(t);
             }
         },
         {1}, {{2, Why::WaitedTooLong}}},
        {"a request the same peer gave up on is replaced by its new try",
         [](Served& r) {
             r.Request(2, Other(2), 100);
             r.Spoke(2, 101);
             r.Request(3, Other(2), 200);
             r.Ended(1, 300);
         },
         {1, 3}, {{2, Why::SamePeer}}},
        {"a speaking request is served before an older silent one",
         [](Served& r) {
             r.Request(2, Other(2), 100);
             r.Request(3, Other(3), 200);
             r.Spoke(3, 201);
             r.Ended(1, 300);
         },
         {1, 3}, {}},
        {"a request served after it spoke has spoken: another speaking one never takes its place",
         [](Served& r) {
             r.Request(2, Other(2), 100);
             r.Spoke(2, 101);
             r.Request(3, Other(3), 200);
             r.Spoke(3, 201);
             r.Ended(1, 300);  // 2 is served; its bytes are not read yet
             r.Request(4, Other(4), 301);
             r.Spoke(4, 302);
         },
         {1, 2}, {}},
        {"with every place taken by speaking requests the newest is refused",
         [](Served& r) {
             for (int i = 2; i <= 9; ++i) {
                 r.Request(i, Other(i), 100 + i);
                 r.Spoke(i, 100 + i);
             }
             r.Request(10, Other(10), 200);
         },
         {1}, {{10, Why::TooManyWaiting}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Served r;
        r.Request(1, kAnalyser, 0);
        r.order.Heard(1, 10);
        c.events(r);
        EXPECT_EQ(r.served, c.served);
        EXPECT_EQ(r.closed, c.closed);
    }
}

// Without a remote address a peer that sends one byte every 2 s holds the link it was given, and
// completes no message. The analyser connects a minute later with its transmission: it is served
// before it has waited for the idle limit (its own time-out), and keeps its link while it
// answers; the trickler's new try waits and is closed unserved.
TEST(ServeOrder, ATricklingPeerGivesWayToTheAnalyserWithinAMinute) {
    Served r;
    const std::string trickler = Other(9);
    r.Request(1, trickler, 0);
    std::int64_t now = 0;
    for (; now < 60000; now += 2000) {
        r.order.Heard(1, now);
        r.RunTo(now);
    }
    r.Request(2, kAnalyser, now);
    r.Spoke(2, now + 1);
    for (std::int64_t t = now + 2000; t < now + 60000 && r.served.size() == 1; t += 2000) {
        r.order.Heard(1, t);
        r.RunTo(t);
    }
    ASSERT_EQ(r.served, (std::vector<ServeOrder::Id>{1, 2}));
    EXPECT_TRUE(r.Closed(1, Why::NoExchange));
    EXPECT_FALSE(r.WasClosed(2));
    // The trickler tries again while the analyser's link exchanges: it is not served.
    r.Request(3, trickler, now + 100);
    r.Spoke(3, now + 101);
    for (std::int64_t t = now + 1000; t < now + 3 * kIdle; t += 1000) {
        r.order.Heard(2, t);
        r.order.Exchanged(2, t + 500);
        r.RunTo(t);
    }
    EXPECT_TRUE(r.Closed(3, Why::WaitedTooLong));
    EXPECT_EQ(r.order.Open(), std::optional<ServeOrder::Id>(2));
}

// Two honest analysers without a remote address, each sending a 4.2 kB message at 1,200 baud
// (120 bytes a second, 35 s). The one served keeps its link while its bytes come at its line's
// rate, though the other has spoken and waits: its message is read whole. A link whose line
// stops in the middle of the message gives way to the waiting one.
TEST(ServeOrder, AnAnalyserSendingAtItsLinesRateKeepsTheLink) {
    // The analyser (1) sends at 1,200 baud until `until`; the other (2) speaks and waits from 5 s.
    const auto sends = [](Served& r, std::int64_t until) {
        r.Request(1, kAnalyser, 0);
        for (std::int64_t t = 100; t <= until; t += 100) {
            r.order.Heard(1, t, 12);
            if (t == 5000) {
                r.Request(2, Other(2), t);
                r.Spoke(2, t);
            }
            r.RunTo(t);
        }
    };
    Served r;
    sends(r, 35000);
    EXPECT_FALSE(r.WasClosed(1));
    r.order.Exchanged(1, 35000);
    r.Ended(1, 35100);
    EXPECT_TRUE(r.Closed(2, Why::WaitedTooLong));  // past its own time-out: it sends again

    // It tells its status first (a short message answered, no result): its result message after
    // it, at the same rate, keeps the link all the same.
    Served d;
    d.Request(1, kAnalyser, 0);
    d.order.Heard(1, 50, 60);
    d.order.Chatted(1);
    for (std::int64_t t = 600; t <= 36000; t += 100) {
        d.order.Heard(1, t, 12);
        if (t == 5000) {
            d.Request(2, Other(2), t);
            d.Spoke(2, t);
        }
        d.RunTo(t);
    }
    EXPECT_FALSE(d.WasClosed(1));

    // Its line stops at 20 s: it gives way once the stall is plain.
    Served s;
    sends(s, 20000);
    EXPECT_FALSE(s.WasClosed(1));
    s.RunTo(20000 + qz::capture::MessageProgress::kStallMs);
    EXPECT_TRUE(s.Closed(1, Why::NoExchange));
    EXPECT_EQ(s.served, (std::vector<ServeOrder::Id>{1, 2}));
}
