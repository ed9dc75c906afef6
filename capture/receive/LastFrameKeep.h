#pragma once
// An E1381 receiver whose instrument never gets an answer to its EOT has acknowledged the whole
// message with the ACK of its last frame: the message is kept before that frame is answered, and
// a message that cannot be kept gets NAK there instead, so that the frame sent again tries the
// whole message once more. The frame's ACK may still go missing: the instrument then sends that
// frame again (acknowledged again, kept once), or, after its reply time-out, its EOT and the whole
// message again (answered as usual and kept once, by the slot's ResendMemory).
//
// Usage, at each frame (`before` is what the message held without it):
//   LastFrameKeep::Held before{blocks, undecoded, frames, pending, store.Failed()};
//   ... the frame and the EOT to come taken as blocks ...
//   if (keep.Keep(ctx, before, records, [&] { return call.keep(out); }) == Stored::Refused) {
//       const LastFrameKeep::Held& back = keep.Rollback();  // the receiver's state as `back` says
//       NAK;
//   }
//   later: if (keep.Settled() && LastFrameKeep::IsRepeat(frames, unit)) ACK, nothing kept.
#include "capture/receive/AstmReceiver.h"
#include "capture/receive/FrameCheck.h"
#include "capture/receive/ReceiveFrame.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::receive {

class LastFrameKeep {
public:
    // What the message held before its last frame came.
    struct Held {
        int blocks = 0;              // the receiver's count of blocks (its number of the last one)
        std::size_t undecoded = 0;   // records that did not decode
        FrameSequence frames;        // the frame count
        std::string pending;         // a record continued over ETB so far
        bool storeFailed = false;    // a block could not be written already
    };

    // Keeps the message that its last frame completes (`records`: its blocks as received, the
    // frames with their framing) by `keep`, once: a message the slot kept already (the same
    // message again after an answer the instrument did not get) is Kept at once with a log line,
    // and nothing of it goes over again. Kept messages are remembered durably before the answer;
    // one that cannot be remembered is Refused, for the instrument to send it again.
    Stored Keep(const capture::CaptureContext& ctx, Held before, const std::vector<std::string>& records,
                const std::function<Stored()>& keep);
    // After a refusal: what the message held before its last frame, for the receiver to take the
    // frame and the EOT back; the message is open again.
    const Held& Rollback();
    // The reception's records and store as they were before the last frame (the receivers that
    // keep a Reception, block n in entry n).
    static void Rollback(const Held& back, Reception& out, BlockStore& store);
    // The message was kept at its last frame; only its EOT is still to come.
    bool Settled() const { return settled_; }
    // A new message starts.
    void Reset() { settled_ = false; }
    // True when `unit` is the frame just taken again (its ACK went missing): acknowledged again,
    // never kept twice.
    static bool IsRepeat(const FrameSequence& frames, const AstmUnit& unit);
    static bool IsRepeat(const FrameSequence& frames, int frameNumber, bool valid);

private:
    Held before_;
    bool settled_ = false;
};

// The identity of an ASTM message (its records as received, framed or as lines, ENQ and EOT among
// them or not): its header's control ID and date and time of message, where it has them, with the
// content of its records. Empty for a message without a record (ENQ and EOT alone): it carries
// nothing that could go over twice.
std::string AstmMessageIdentity(const std::vector<std::string>& records);

// Keeps a whole message once by `keep`: Kept at once, with a log line, when the slot kept a
// message of that identity already; otherwise `keep`, and what it kept is remembered durably
// before the caller answers (Refused when it cannot be). An empty identity is kept as it comes.
Stored KeepOnce(const capture::CaptureContext& ctx, const std::string& identity, const std::function<Stored()>& keep);
// AcceptMessage (ReceiveFrame.h) for a whole E1381 message whose end answer acknowledges it: kept
// once as KeepOnce keeps it.
bool AcceptMessageOnce(ReceiveCall& call, BlockStore* store);

} // namespace qz::receive
