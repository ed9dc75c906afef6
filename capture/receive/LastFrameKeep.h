#pragma once
// An E1381 receiver whose instrument never gets an answer to its EOT has acknowledged the whole
// message with the ACK of its last frame: the message is kept before that frame is answered, and
// a message that cannot be kept gets NAK there instead, so that the frame sent again tries the
// whole message once more. The frame's ACK may still go missing: the instrument then sends that
// frame again (acknowledged again, kept once), or, after its reply time-out, its EOT and the whole
// message again (answered as usual and kept once, by the slot's ResendMemory). Its EOT in time
// after the last ACK shows it had every answer: the message is settled, and the same bytes later
// are another measurement.
//
// Usage, at each frame (`before` is what the message held without it):
//   LastFrameKeep::Held before{blocks, undecoded, frames, pending, store.Failed()};
//   ... the frame and the EOT to come taken as blocks ...
//   if (keep.Keep(ctx, before, records, [&] { return call.keep(out); }) == Stored::Refused) {
//       const LastFrameKeep::Held& back = keep.Rollback();  // the receiver's state as `back` says
//       NAK;
//   }
//   else { ACK; keep.Answered(ec.NowMs()); }
//   later: if (keep.Settled() && LastFrameKeep::IsRepeat(frames, unit)) ACK, nothing kept.
//   at its EOT: keep.Ended(ctx, ec.NowMs());
#include "capture/receive/AstmReceiver.h"
#include "capture/receive/FrameCheck.h"
#include "capture/receive/ReceiveFrame.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::receive {

// How the exchange of a message ended, for the slot's memory. Open: its answer may not have reached
// the sender (the message is kept before the exchange's end, the exchange was cut, or its last
// answer is one the sender confirms nothing of): the same message again within the sender's retry
// time is a resend. Normal: the sender had every answer in time (its EOT followed the last ACK
// within its wait, or its next message came): the same bytes again are another measurement.
enum class Ending { Open, Normal };

// How long an E1381 sender waits for the answer to a frame; its EOT later than this after the last
// ACK means it did not get that ACK and will send the message again.
inline constexpr std::int64_t kSenderAnswerWaitMs = 15000;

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
    // and nothing of it goes over again. Kept messages are remembered before the answer, and
    // answered as kept also when the memory cannot be written; Refused only when `keep` refuses.
    // Answered() and Ended() settle the message when its EOT follows the answer in time.
    Stored Keep(const capture::CaptureContext& ctx, Held before, const std::vector<std::string>& records,
                const std::function<Stored()>& keep);
    // The same for records that `keep` reads: the samples of the message that a transmission cut
    // short handed over already (KeepCut) are emptied from them first, and from their block files
    // in `store` where given (for a parser that reads those).
    Stored Keep(const capture::CaptureContext& ctx, Held before, std::vector<std::string>& records,
                const std::function<Stored()>& keep, BlockStore* store = nullptr);
    // After a refusal: what the message held before its last frame, for the receiver to take the
    // frame and the EOT back; the message is open again.
    const Held& Rollback();
    // The reception's records and store as they were before the last frame (the receivers that
    // keep a Reception, block n in entry n).
    static void Rollback(const Held& back, Reception& out, BlockStore& store);
    // The message was kept at its last frame; only its EOT is still to come.
    bool Settled() const { return settled_; }
    // A new message starts.
    void Reset()
    {
        settled_ = false;
        identities_.clear();
        answeredMs_.reset();
    }
    // The last frame, holding the message kept, was answered at `nowMs` (the port's clock).
    void Answered(std::int64_t nowMs) { answeredMs_ = nowMs; }
    // The message's EOT came at `nowMs`: within the sender's wait for the last answer the exchange
    // ended normally, and the message is settled in the slot's memory; later, the sender did not
    // get that answer and sends the message again, which then adds nothing.
    void Ended(const capture::CaptureContext& ctx, std::int64_t nowMs);
    // The sender went on with its next message: it had the answer, the message is settled.
    void Followed(const capture::CaptureContext& ctx);
    // True when `unit` is the frame just taken again (its ACK went missing): acknowledged again,
    // never kept twice.
    static bool IsRepeat(const FrameSequence& frames, const AstmUnit& unit);
    static bool IsRepeat(const FrameSequence& frames, int frameNumber, bool valid);

private:
    Held before_;
    bool settled_ = false;
    std::vector<std::string> identities_;   // what the kept message stands for in the memory
    std::optional<std::int64_t> answeredMs_;
};

// The identity of an ASTM message (its records as received, framed or as lines, ENQ and EOT among
// them or not): its header's control ID and date and time of message, where it has them, with the
// content of its records. Empty for a message without a record (ENQ and EOT alone): it carries
// nothing that could go over twice.
std::string AstmMessageIdentity(const std::vector<std::string>& records);
// The patient an ASTM message names (its first patient record's ID, else its first order's
// specimen), for the log lines about it; "" when it names none.
std::string AstmMessagePatient(const std::vector<std::string>& records);

// Keeps a whole message once by `keep`: Kept at once, with a log line, when the slot kept a
// message of that identity whose exchange did not end normally, within the sender's retry time;
// otherwise `keep`, and what it kept is remembered before the caller answers (a memory that cannot
// be written is said; the message stays kept). A message whose exchange ended normally (`ending`)
// is settled instead. An empty identity is kept as it comes. `patient` names it in the log.
Stored KeepOnce(const capture::CaptureContext& ctx, const std::string& identity, const std::function<Stored()>& keep,
                Ending ending = Ending::Open, std::string_view patient = {});
// The same for a whole message that `keep` reads from `records`: a message kept already is Kept at
// once; otherwise the samples of it that a cut transmission handed over (KeepCut) are emptied from
// `records` (their entries stay, empty, and so do their block files in `store` where given, for a
// parser that reads those), the rest is kept by `keep` (Kept at once with the log line when nothing
// is left), and the message and each of its samples are remembered in one write, or settled when
// the exchange ended normally. `identities` (where given) gets what the message stands for.
// `framesAreSamples`: its samples are its E1381 frames (Reception::framesAreSamples with
// resendMarked), as a cut took them.
Stored KeepOnce(const capture::CaptureContext& ctx, std::vector<std::string>& records,
                const std::function<Stored()>& keep, Ending ending = Ending::Open, BlockStore* store = nullptr,
                std::vector<std::string>* identities = nullptr, bool framesAreSamples = false);

// The identities of the samples of an ASTM message (its records as AstmMessageIdentity takes them):
// one for each patient record with the records under it up to the next patient or terminator, each
// carrying its header's control ID, time and content, so that the whole message sent again after
// a cut knows the samples that the cut handed over. `first[i]`: the entry in `records` where
// sample i begins, `last[i]` one past its last entry. Records before the first patient belong to no
// sample; a sample without a result record has nothing to go over and is none; records that do not
// begin with a header are no message (noise) and hold none.
struct AstmSamples {
    std::vector<std::string> identities;
    std::vector<std::size_t> first, last;
    std::size_t lastOpened = static_cast<std::size_t>(-1);  // the entry where the last sample began
};
AstmSamples AstmSampleIdentities(const std::vector<std::string>& records);
// The samples of a reception whose blocks each hold one (an analyser that sends a sample a frame,
// its own text rather than ASTM records): every block with text. `chained`: each known by its text
// and its place in the transmission (an E1381 sender sends the whole transmission again after a
// cut, and two equal frames of one transmission are two samples); otherwise by its text alone (a
// sender that marks no resend may send any one block again).
AstmSamples FrameSamples(const std::vector<std::string>& records, bool chained);
// How the samples of a reception are told: by its ASTM records, or a sample a block
// (Reception::framesAreSamples), known by its place where the exchange marks a resend
// (Reception::resendMarked).
enum class SampleKind { Astm, Frames, Blocks };
SampleKind SampleKindOf(const Reception& r);

// A transmission cut short (a stop, a lost port, the receive time-out, a new ENQ) after frames that
// were each acknowledged: what the instrument was told is kept goes over, once. The complete
// samples of `call.out.records` are kept by `call.keep` as a message of their own (the samples
// that went over already left out) and remembered, so that the instrument's resend of the whole
// message adds nothing of them; their entries are emptied, and what is left (the header, the sample
// whose records were cut midway, a record without its end in `call.out.unfinished`) stays for the
// caller to keep raw. Nothing goes over without a complete sample, or without `call.keep`.
// Later when nothing was kept, Kept when the samples went over or had already, Refused when they
// could not be kept (the reception is then kept raw as a whole, as before).
Stored KeepCut(ReceiveCall& call, BlockStore* store);
// The same for a reception in hand (`out`, each block acknowledged), `keep` keeping the cut
// reception it is given; also where no routine's call is at hand (the next start's take-up).
Stored KeepAcknowledgedCut(const capture::CaptureContext& ctx, Reception& out, BlockStore* store,
                           const std::function<Stored(const Reception&)>& keep);
// The same decision for a receiver of its own: `records` the blocks received, each acknowledged
// (entry n block n where `store` writes them; null: no block files to empty), `unfinished` a
// record without its end; `keep` keeps the cut message it is given. The entries that went over are
// emptied from `records`.
Stored KeepAcknowledged(const capture::CaptureContext& ctx, std::vector<std::string>& records,
                        std::string_view unfinished, BlockStore* store,
                        const std::function<Stored(const std::vector<std::string>&)>& keep,
                        SampleKind kind = SampleKind::Astm);
// The message before was kept at its terminator frame and the same transmission goes on with the
// header of another: that one is a reception of its own, read as if it had come alone. `out` starts
// afresh (answered as the one before, in the folder made anew); where the transmission opened with
// ENQ the new reception gets that ENQ for its first block, so that its blocks stand as those of a
// transmission of its own. Returns the number of its last block so far (the ENQ's, or one below
// `firstBlock`); the frame count goes on.
int OpenFollowingMessage(Reception& out, BlockStore& store, int firstBlock, bool openedWithEnq);

// AcceptMessage (ReceiveFrame.h) for a whole E1381 message whose end answer acknowledges it: kept
// once as KeepOnce keeps it.
bool AcceptMessageOnce(ReceiveCall& call, BlockStore* store, Ending ending = Ending::Open);

} // namespace qz::receive
