#pragma once
// Whether a connection in the middle of a message is still sending it at a line's rate: the one
// rule by which a connection that holds a place gives way to one that waits, in the socket capture
// program's one link as in the network capture program's room. An analyser behind a serial
// converter sends its message as fast as its line goes, however slow (4 kB at 1,200 baud take
// 35 s): it keeps its place while its bytes keep coming. One that holds its place without progress
// (it stopped in the middle of a message, trickles a byte now and then, or has talked longer than
// any message takes at its line's rate) gives way.
//
// Usage:
//   MessageProgress p;
//   p.Heard(now, bytes);          // bytes of the message in progress read (0: bytes wait unread)
//   p.Completed();                // the message was read whole, or the link holds nothing
//   if (!p.Progressing(now)) ...  // it may be made to give way
//   p.EndsAt();                   // when it stops progressing unless more comes; -1: no message
#include <cstdint>

namespace qz::capture {

class MessageProgress {
public:
    // No byte for this long: the line stopped (a line at its rate sends one every few ms, a
    // converter or the network holds them back well below a second).
    static constexpr std::int64_t kStallMs = 2000;
    // The slowest line an instrument sends on (600 baud), in bytes a second; judged once a message
    // has run for kRateAfterMs.
    static constexpr std::int64_t kLineBytesPerSecond = 60;
    static constexpr std::int64_t kRateAfterMs = 5000;
    // No message of an instrument takes longer at its line's rate, an image over a busy network
    // included: beyond it a connection that talks on gives way all the same.
    static constexpr std::int64_t kLongestMs = 300000;

    void Heard(std::int64_t now, std::uint64_t bytes)
    {
        if (since_ < 0) since_ = now;
        lastHeard_ = now;
        bytes_ += bytes;
    }
    void Completed()
    {
        since_ = -1;
        bytes_ = 0;
    }
    bool Active() const { return since_ >= 0; }
    bool Progressing(std::int64_t now) const { return Active() && now < EndsAt(); }
    std::int64_t EndsAt() const
    {
        if (!Active()) return -1;
        // The bytes so far carry the message at the slowest line's rate up to this moment.
        std::int64_t carried = since_ + static_cast<std::int64_t>(bytes_) * 1000 / kLineBytesPerSecond;
        if (carried < since_ + kRateAfterMs) carried = since_ + kRateAfterMs;
        std::int64_t at = lastHeard_ + kStallMs;
        if (carried < at) at = carried;
        if (since_ + kLongestMs < at) at = since_ + kLongestMs;
        return at;
    }

private:
    std::int64_t since_ = -1;  // the first byte of the message in progress; -1: none
    std::int64_t lastHeard_ = 0;
    std::uint64_t bytes_ = 0;
};

} // namespace qz::capture
