// Which connection makes room for a newcomer at the bound, on a fake clock: one that holds a message
// without progress gives way, however much it has talked; none that sends its message at its line's
// rate is cut for the count, the newcomer waits instead; a waiting one is not served past its peer's own time-out.
#include <gtest/gtest.h>

#include <algorithm>

#include "capture3/server/ConnectionRoom.h"

using qz::capture3::ConnectionRoom;
using Why = ConnectionRoom::Why;

namespace {

constexpr std::int64_t kPatience = 30000;

// A served connection sending its message at a slow line's rate (1,200 baud: 30 bytes every
// 250 ms) from `from` to `to`.
void Sends(ConnectionRoom& room, ConnectionRoom::Id id, std::int64_t from, std::int64_t to)
{
    // As the server tells it: the bytes read, then what its link holds after them.
    for (std::int64_t t = from; t <= to; t += 250) {
        room.Heard(id, t, 30);
        room.Holding(id, true, t);
    }
}

// What a served connection has done by the time the newcomer comes (at 60 s).
enum class Did {
    Nothing,      // connected and never spoke
    Talks,        // has sent a byte every second since 0 s, its message never ended
    Flooded,      // sent 900 kB at 1 s and holds it, never ending its message
    Stopped,      // began its message at 50 s, sent it at its line's rate until 57 s, silent since
    Began,        // began its message at 50 s, still sending it at its line's rate
    Idle,         // gave its message up (nothing held), never completed an exchange
    Done,         // completed an exchange at 20 s and holds nothing
    DoneAndBegan,  // completed an exchange at 55 s and is sending the next
    DoneThenBegan  // completed an exchange at 20 s (as the server tells it: nothing held, then the
                   // answer), quiet until 50 s, since sending its next message at its line's rate
};

void Play(ConnectionRoom& room, ConnectionRoom::Id id, Did did)
{
    switch (did) {
    case Did::Nothing:
        return;
    case Did::Talks:
        for (std::int64_t t = 1000; t <= 59000; t += 1000) {
            room.Heard(id, t);
            room.Holding(id, true, t);
        }
        return;
    case Did::Flooded:
        room.Heard(id, 1000, 900 * 1024);
        room.Holding(id, true, 1000);
        return;
    case Did::Stopped:
        Sends(room, id, 50000, 57000);
        return;
    case Did::Began:
        Sends(room, id, 50000, 60000);
        return;
    case Did::Idle:
        room.Heard(id, 5000);
        room.Holding(id, true, 5000);
        room.Holding(id, false, 35000);
        return;
    case Did::Done:
        room.Heard(id, 10000);
        room.Holding(id, true, 10000);
        room.Exchanged(id, 20000);
        room.Holding(id, false, 20000);
        return;
    case Did::DoneAndBegan:
        room.Heard(id, 54000);
        room.Holding(id, true, 54000);
        room.Exchanged(id, 55000);
        Sends(room, id, 56000, 60000);
        return;
    case Did::DoneThenBegan:
        room.Heard(id, 10000);
        room.Holding(id, true, 10000);
        room.Holding(id, false, 20000);
        room.Exchanged(id, 20000);
        Sends(room, id, 50000, 60000);
        return;
    }
}

} // namespace

TEST(ConnectionRoom, AtTheBoundOneThatCompletesNoExchangeMakesRoomAndNoneIsCutMidExchange)
{
    const struct {
        const char* name;
        std::vector<Did> served;  // the eight, accepted in this order (ids 1 to 8) at 0 s
        int closed;               // the one that makes room (id); 0: the newcomer waits
    } cases[] = {
        {"a silent one", {Did::Began, Did::Began, Did::Nothing, Did::Began, Did::Began, Did::Began, Did::Began, Did::Began}, 3},
        {"a talker however much it talks",
         {Did::Began, Did::Began, Did::Began, Did::Began, Did::Talks, Did::Began, Did::Began, Did::DoneAndBegan}, 5},
        {"the silent before the talker", {Did::Talks, Did::Began, Did::Began, Did::Began, Did::Nothing, Did::Began, Did::Began, Did::Began}, 5},
        {"the talker before one idle between its results",
         {Did::Done, Did::Began, Did::Began, Did::Began, Did::Began, Did::Began, Did::Talks, Did::Began}, 7},
        {"one that never completed before one idle between its results",
         {Did::Done, Did::Done, Did::Done, Did::Done, Did::Idle, Did::Done, Did::Done, Did::Done}, 5},
        {"of two idle between their results, the older", {Did::Began, Did::Began, Did::Done, Did::Began, Did::Done, Did::Began, Did::Began, Did::Began}, 3},
        {"one that flooded and holds its message",
         {Did::Began, Did::Began, Did::Began, Did::Flooded, Did::Began, Did::Began, Did::Began, Did::Began}, 4},
        {"one that stopped in the middle of its message",
         {Did::Began, Did::Began, Did::Began, Did::Began, Did::Began, Did::Began, Did::Stopped, Did::DoneAndBegan}, 7},
        {"one idle between its results before one sending its next message after a quiet while",
         {Did::DoneThenBegan, Did::Began, Did::Began, Did::Done, Did::Began, Did::Began, Did::Began, Did::Began}, 4},
        {"all sending at their line's rate: the newcomer waits",
         {Did::Began, Did::Began, Did::Began, Did::Began, Did::DoneAndBegan, Did::Began, Did::Began, Did::Began}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRoom room(kPatience);
        for (ConnectionRoom::Id id = 1; id <= 8; ++id) {
            const ConnectionRoom::Turn t = room.Request(id, "10.0.0." + std::to_string(id), 0);
            ASSERT_EQ(t.served, std::vector<ConnectionRoom::Id>{id});
        }
        for (ConnectionRoom::Id id = 1; id <= 8; ++id) Play(room, id, c.served[id - 1]);
        const ConnectionRoom::Turn t = room.Request(9, "10.0.0.9", 60000);
        if (c.closed == 0) {
            EXPECT_TRUE(t.closed.empty());
            EXPECT_TRUE(t.served.empty());
            EXPECT_EQ(room.Waiting(), 1u);
            continue;
        }
        ASSERT_EQ(t.closed.size(), 1u);
        EXPECT_EQ(t.closed[0].id, static_cast<ConnectionRoom::Id>(c.closed));
        EXPECT_EQ(t.closed[0].why, Why::MakesRoom);
        EXPECT_TRUE(t.closed[0].served);
        EXPECT_EQ(t.served, std::vector<ConnectionRoom::Id>{9});
        EXPECT_EQ(room.Served(), 8u);
    }
}

TEST(ConnectionRoom, AWaitingConnectionIsServedWhenAnExchangeEndsAndNeverPastItsPatience)
{
    // Eight served ones, each sending its message at its line's rate until `until`; the newcomer
    // comes at 2 s.
    const auto full = [](ConnectionRoom& room, std::int64_t until) {
        for (ConnectionRoom::Id id = 1; id <= 8; ++id) room.Request(id, "10.0.0." + std::to_string(id), 0);
        for (std::int64_t t = 1000; t <= until; t += 250) {
            for (ConnectionRoom::Id id = 1; id <= 8; ++id) {
                room.Heard(id, t, 30);
                room.Holding(id, true, t);
            }
            if (t == 2000) EXPECT_TRUE(room.Request(9, "10.0.0.9", 2000).served.empty());
        }
    };
    // One ends its exchange: it is the one that makes room (its session is over), at once. The
    // analyser waiting first is served in the place and keeps it, although its first bytes are not
    // read yet; a silent client that came after it waits on.
    {
        ConnectionRoom room(kPatience);
        full(room, 2000);
        EXPECT_TRUE(room.Request(10, "10.0.0.10", 2100).served.empty());
        room.Exchanged(4, 3000);
        room.Holding(4, false, 3000);
        const ConnectionRoom::Turn t = room.Tick(3000);
        ASSERT_EQ(t.closed.size(), 1u);
        EXPECT_EQ(t.closed[0].id, 4u);
        EXPECT_EQ(t.served, std::vector<ConnectionRoom::Id>{9});
        EXPECT_TRUE(room.IsServed(9));
        EXPECT_EQ(room.Served(), 8u);
        EXPECT_EQ(room.Waiting(), 1u);
    }
    // A served one's peer goes: the waiting one takes its place.
    {
        ConnectionRoom room(kPatience);
        full(room, 4000);
        const ConnectionRoom::Turn t = room.Ended(2, 4000);
        EXPECT_TRUE(t.closed.empty());
        EXPECT_EQ(t.served, std::vector<ConnectionRoom::Id>{9});
    }
    // The served ones keep sending and completing exchanges: the waiting one is closed unserved at
    // its patience, not served late.
    {
        ConnectionRoom room(kPatience);
        full(room, 31750);
        for (std::int64_t t = 5000; t < 32000; t += 5000)
            for (ConnectionRoom::Id id = 1; id <= 8; ++id) room.Exchanged(id, t);
        EXPECT_EQ(room.WakeAt(), 2000 + kPatience);
        EXPECT_TRUE(room.Tick(31999).closed.empty());
        const ConnectionRoom::Turn t = room.Tick(32000);
        ASSERT_EQ(t.closed.size(), 1u);
        EXPECT_EQ(t.closed[0].id, 9u);
        EXPECT_EQ(t.closed[0].why, Why::WaitedTooLong);
        EXPECT_FALSE(t.closed[0].served);
        EXPECT_EQ(room.WakeAt(), -1);
    }
    // Their lines stop in the middle of their messages: once one has been silent for the stall
    // time it gives way, long before the newcomer's patience.
    {
        ConnectionRoom room(kPatience);
        full(room, 2000);
        EXPECT_EQ(room.WakeAt(), 2000 + qz::capture::MessageProgress::kStallMs);
        EXPECT_TRUE(room.Tick(3999).closed.empty());
        const ConnectionRoom::Turn t = room.Tick(4000);
        ASSERT_EQ(t.closed.size(), 1u);
        EXPECT_EQ(t.closed[0].why, Why::MakesRoom);
        EXPECT_EQ(t.served, std::vector<ConnectionRoom::Id>{9});
    }
    // One trickles a byte a second: it gives way once its message has run long enough to tell.
    {
        ConnectionRoom room(kPatience);
        for (ConnectionRoom::Id id = 1; id <= 8; ++id) room.Request(id, "10.0.0." + std::to_string(id), 0);
        ConnectionRoom::Turn t;
        for (std::int64_t at = 250; at <= 10000 && t.closed.empty(); at += 250) {
            for (ConnectionRoom::Id id = 1; id <= 8; ++id) {
                if (id != 3 || at % 1000 == 0) room.Heard(id, at, id == 3 ? 1 : 30);
                room.Holding(id, true, at);
            }
            t = at == 1000 ? room.Request(9, "10.0.0.9", at) : room.Tick(at);
        }
        ASSERT_EQ(t.closed.size(), 1u);
        EXPECT_EQ(t.closed[0].id, 3u);
        EXPECT_EQ(t.served, std::vector<ConnectionRoom::Id>{9});
    }
}

TEST(ConnectionRoom, ANewConnectionOfAPeerReplacesItsOldOnesAndWaitingIsBounded)
{
    ConnectionRoom room(kPatience);
    room.Request(1, "10.0.0.1", 0);
    room.Heard(1, 100);
    room.Holding(1, true, 100);
    ConnectionRoom::Turn t = room.Request(2, "10.0.0.1", 200);  // in the middle of its message
    ASSERT_EQ(t.closed.size(), 1u);
    EXPECT_EQ(t.closed[0].id, 1u);
    EXPECT_EQ(t.closed[0].why, Why::SamePeer);
    EXPECT_EQ(t.served, std::vector<ConnectionRoom::Id>{2});

    for (ConnectionRoom::Id id = 3; id <= 9; ++id) {
        room.Request(id, "10.0.0." + std::to_string(id), 300);
        room.Heard(id, 400);
        room.Holding(id, true, 400);
    }
    room.Heard(2, 400);
    room.Holding(2, true, 400);
    for (ConnectionRoom::Id id = 10; id < 10 + ConnectionRoom::kMaxWaiting; ++id)
        EXPECT_TRUE(room.Request(id, "10.0.1." + std::to_string(id), 500).closed.empty());
    t = room.Request(99, "10.0.2.1", 600);
    ASSERT_EQ(t.closed.size(), 1u);
    EXPECT_EQ(t.closed[0].id, 10u);
    EXPECT_EQ(t.closed[0].why, Why::TooManyWaiting);
    // A waiting one replaced by its peer's newer connection.
    t = room.Request(100, "10.0.1.11", 700);
    ASSERT_EQ(t.closed.size(), 1u);
    EXPECT_EQ(t.closed[0].id, 11u);
    EXPECT_EQ(t.closed[0].why, Why::SamePeer);
    EXPECT_EQ(room.Waiting(), ConnectionRoom::kMaxWaiting);
}

// Clients that each send 900 kB and never end their message hold every place, and more of them
// wait: a new peer is served within seconds, once their lines have stopped, not at its patience.
TEST(ConnectionRoom, ANewPeerIsServedSoonBehindClientsThatFloodAndHold)
{
    ConnectionRoom room(kPatience);
    ConnectionRoom::Id next = 1;
    for (; next <= 8; ++next) room.Request(next, "10.0.1." + std::to_string(next), 0);
    for (std::int64_t t = 100; t <= 500; t += 100)
        for (ConnectionRoom::Id id = 1; id <= 8; ++id) {
            room.Heard(id, t, 180 * 1024);
            room.Holding(id, true, t);
        }
    for (; next <= 8 + ConnectionRoom::kMaxWaiting; ++next) room.Request(next, "10.0.2." + std::to_string(next), 600);
    const ConnectionRoom::Id peer = 99;
    room.Request(peer, "10.0.0.1", 1000);
    bool served = false;
    for (std::int64_t at = room.WakeAt(); at >= 0 && at <= 3000 && !served; at = room.WakeAt()) {
        const ConnectionRoom::Turn t = room.Tick(at);
        served = std::find(t.served.begin(), t.served.end(), peer) != t.served.end();
    }
    EXPECT_TRUE(served);
    EXPECT_TRUE(room.IsServed(peer));
}

// The waiting places are full and the oldest has waited past its patience when a newcomer comes:
// it goes as one that waited too long (its log says so), and the newcomer takes its place.
TEST(ConnectionRoom, OnePastItsPatienceIsClosedAsSuchBeforeTheWaitingBoundCounts)
{
    // A patience short of the stall time: the served ones, sending since 0 s, keep their places.
    constexpr std::int64_t patience = 1000;
    ConnectionRoom room(patience);
    for (ConnectionRoom::Id id = 1; id <= 8; ++id) {
        room.Request(id, "10.0.0." + std::to_string(id), 0);
        room.Heard(id, 0, 30);
        room.Holding(id, true, 0);
    }
    room.Request(10, "10.0.1.10", 0);
    for (ConnectionRoom::Id id = 11; id < 10 + ConnectionRoom::kMaxWaiting; ++id)
        room.Request(id, "10.0.1." + std::to_string(id), patience / 2);
    const ConnectionRoom::Turn t = room.Request(99, "10.0.2.1", patience);
    ASSERT_EQ(t.closed.size(), 1u);
    EXPECT_EQ(t.closed[0].id, 10u);
    EXPECT_EQ(t.closed[0].why, Why::WaitedTooLong);
    EXPECT_TRUE(t.served.empty());
    EXPECT_EQ(room.Waiting(), ConnectionRoom::kMaxWaiting);
}
