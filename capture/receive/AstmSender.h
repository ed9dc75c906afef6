#pragma once
// The sender side of ASTM E1381, beside the receiver of AstmReceiver.h: the host opens its own
// message with ENQ, sends frames numbered 1..7, 0, 1... each with the checksum of the bytes it
// carries, sends a frame again on NAK (six attempts at most), and ends with EOT. A reply that does
// not come within 15 s ends the message with EOT; an ENQ of the analyser in answer to the host's
// ENQ is contention, which the analyser wins: the host gives way and tries again after the
// analyser's message.
//
// Usage:
//   PortLink link(port, waiter); ByteReader in(link);
//   std::vector<OutFrame> frames = SplitRecord(record, 240, 240, true);
//   SendOutcome o = SendAstmMessage(link, in, frames);
#include "capture/receive/AstmReceiver.h"
#include "capture/receive/PortLink.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::receive {

// One frame of a message: its text as bytes (a record ends with CR) and how it ends.
struct OutFrame {
    std::string text;
    bool last = true;  // ETX; otherwise ETB (the record goes on in the next frame)
};

// The bytes of one frame: STX, the frame number digit, the text, ETX or ETB, the two checksum
// characters over number, text and terminator, CR, LF.
std::string AstmFrame(int number, std::string_view text, bool last);

// A record in frames: at most `first` bytes in the first frame and `next` in every further one, so
// a long record goes on in further frames and is never cut. Every frame but the record's last ends
// with ETB; the last one with ETX when `lastEndsEtx`, else with ETB as well (a message whose
// records run on to its last frame).
std::vector<OutFrame> SplitRecord(std::string_view record, std::size_t first, std::size_t next, bool lastEndsEtx = true);

enum class SendOutcome {
    Sent,        // every frame acknowledged, EOT sent
    Contention,  // the analyser answered the ENQ with its own ENQ (left for the receiver to read)
    Refused,     // ENQ or a frame not acknowledged after six attempts; EOT sent
    NoReply,     // no reply within the reply time; EOT sent
    Stopped,
    PortLost,
};
const char* ToString(SendOutcome o);

struct SendTimers {
    std::int64_t replyMs = 15000;     // wait for the reply to ENQ or a frame
    std::int64_t enqRetryMs = 10000;  // pause after a refused ENQ before the next one
    int attempts = 6;                 // ENQ or one frame, sent at most this often
};

// What the sender did, for the caller's trace: each reply as it came and each frame as it went.
struct SendObserver {
    std::function<void()> enqSent;  // the first ENQ went out (before its reply is read)
    std::function<void(std::string_view reply)> received;
    std::function<void(int number, const OutFrame& frame)> sent;
};

SendOutcome SendAstmMessage(PortLink& link, ByteReader& in, const std::vector<OutFrame>& frames,
                            const SendTimers& timers = {}, const SendObserver* observer = nullptr);

} // namespace qz::receive
