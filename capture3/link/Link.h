#pragma once
// The links of Ostrel3: one engine per instrument connection, without sockets. The connection feeds
// it what arrived and the time; it answers, logs, writes block files, runs the parser of the code
// once a message is complete, and tells the connection what to do next.
//
// Usage (the connection's side):
//   LinkEnv env{ctx, FindParser};                  // ctx: the program's context (copied)
//   std::unique_ptr<Link> link = MakeLink(env);    // null: no link for this code
//   LinkOutput out;
//   link->Feed(bytes, nowMs, out);                 // send out.reply, arm a timer for out.wakeAtMs,
//   link->Tick(nowMs, out);                        // ... and call Tick when it fires
//   link->End(out);                                // the connection ended (a drop, a stop)
//   if (out.close) close the connection; if (out.endProgram) end the program.
//
// A message is framed by its own delimiters, never by how the network cut it, and decoded from
// CP932 only once it is whole. Its block files are written and its parser run when it is complete,
// so connections never share a half-written block folder.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "capture/common/CaptureContext.h"
#include "capture/parsers/ParseFrame.h"

namespace qz::capture3 {

// What the connection does after a feed or a tick.
struct LinkOutput {
    std::string reply;           // bytes to send now, in order
    std::int64_t wakeAtMs = -1;  // call Tick at this time (the feed clock); -1: no timer wanted
    bool endProgram = false;     // a message was parsed in ID entry mode "2" or "3"
    bool close = false;          // the stream cannot be framed: close the connection
};

// The parser of a four-digit instrument code; null when the code has none.
using ParserLookup = std::function<parsers::ParserRoutine(const std::string& code4)>;

// Told after every parse, with what the parse left: the program's own log lines (the end line
// among them) name the patient ID and entry key of the last parse.
using ParsedHook = std::function<void(const parsers::ParseReport&)>;

// What the program keeps for its links from one connection to the next: counters that a
// reconnection of the instrument does not start again.
struct LinkCarry {
    long spotMessages = 0;  // vital-signs monitor: messages since the program started
    int spotCount = 0;      // and since its last readings
    // The link whose message holds the code's one block folder (quiet-time codes), none when free:
    // a second connection never makes the folder anew under a message still waiting for its end.
    const void* blockFolderHolder = nullptr;
};

struct LinkEnv {
    capture::CaptureContext ctx;
    ParserLookup parsers;
    ParsedHook parsed{};                 // may be empty
    std::shared_ptr<LinkCarry> carry{};  // the program's; empty: the link keeps its own
};

// Bytes a message may gather before the stream counts as unframeable: well above what an
// instrument sends in one message (an image in a result segment runs to tens of MB), so that only
// a stream that never frames reaches it.
inline constexpr std::size_t kMessageLimit = 64 * 1024 * 1024;
inline constexpr std::size_t kSpiroMessageLimit = 16 * 1024 * 1024;

class Link {
public:
    virtual ~Link() = default;
    virtual void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) = 0;
    // The time asked for in `wakeAtMs` has come (a late or early call is harmless).
    virtual void Tick(std::int64_t nowMs, LinkOutput& out) = 0;
    // The connection ended (dropped, or the program stops): no more bytes come and a reply goes
    // nowhere. What the link holds is finished now; what it answered goes over. By default as a
    // tick past every time-out would.
    virtual void End(LinkOutput& out) { Tick(std::numeric_limits<std::int64_t>::max(), out); }
    // Whether a dropped connection's link is ended at once rather than left to finish on its own
    // timers: a link whose timers only wait for more of the connection's bytes (which cannot come
    // now) and that holds what it answered ends at once, so that what it answered goes over at
    // the drop. By default the link keeps its timers (a quiet time still ends its message).
    virtual bool EndsAtDrop() const { return false; }
    // At the program's start, before any connection: what a killed run of this slot's links left
    // of a transmission it had answered in part goes over (a link that journals what it answers;
    // by default there is none).
    virtual void TakeUpLeft(LinkOutput&) {}
};

// The instrument codes Ostrel3 serves.
bool IsServedCode(std::string_view code4);
// The link of env.ctx's code; null for a code that is not served.
std::unique_ptr<Link> MakeLink(const LinkEnv& env);

} // namespace qz::capture3
