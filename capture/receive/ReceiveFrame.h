#pragma once
// What every serial receive routine of Ostrel shares: the call and its result, the reception folder
// with its block files and block log lines, the settle wait, and the acknowledgement.
//
// A routine runs on the receive worker, on the slot's open port (the port module `ec`), and returns
// after one message, or on a stop or a lost port. Every wait ends on a stop (the waiter's stop event);
// none of them spins.
#include "capture/common/CaptureContext.h"
#include "capture/common/CheckedRecord.h"
#include "capture/common/KeepStep.h"
#include "capture/common/RecordGate.h"
#include "capture/serial/Ec.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::receive {

// How a routine ended. Complete: `Reception` holds a message for the parser. Stopped: the stop
// button; nothing to parse. PortLost: the port went away (closed by the routine); the loop opens it
// again.
enum class Outcome { Complete, Stopped, PortLost };

// What became of a reception's results by the time the routine returns. Later: the receive loop
// stores them after the routine (the routine answered as it always does). Kept: stored before the
// answer that acknowledged them. Refused: they could not be kept, the routine answered with its
// protocol's refusal and the raw data is kept; nothing is left to store.
enum class Stored { Later, Kept, Refused };

// What one reception leaves for the parser of the code. Made fresh for every call, so nothing of an
// earlier message can be read as part of this one.
struct Reception {
    std::filesystem::path folder;      // the reception folder (block files)
    std::vector<std::string> records;  // entry n: the text of block n (empty for numbers not used)
    int blockCount = 0;                // number of the last block
    std::string dataTypeMark;          // record-array receivers: "J" / "M"
    std::string dataTypeMark2;         // "@" / "D"
    std::string frameFault;            // a receiver that never answers: its first damaged frame
    // Records holding a byte that is not Shift_JIS (their entry in `records` stays empty): the parse
    // frame refuses each alone.
    std::vector<capture::UndecodedRecord> undecoded;
    // Where KeepRecord stands in the reception's structure: a refused record takes the records that
    // hang on it (their entries stay empty, their bytes go with its own).
    capture::RecordGate gate;
    Stored stored = Stored::Later;
    // A record in progress that is in no block yet (frames continued with ETB so far), kept raw
    // with the reception should the reception end before it does.
    std::string unfinished;
    // The routine kept the reception raw already (given up, refused): nothing of it is kept again.
    bool keptRaw = false;
    // Each block of `records` was acknowledged as it came (an E1381 receiver): a cut keeps the
    // complete samples among them (KeepCut) instead of only their raw copy.
    bool acknowledged = false;
    // Each block holds a sample of its own, in the instrument's own text rather than ASTM records:
    // a cut keeps every acknowledged block.
    bool framesAreSamples = false;
    // Its frames are E1381's, whose exchange marks a resend: the keep step tells the whole
    // transmission sent again after a cut (KeepOnce). Otherwise blocks that a cut handed over and
    // that come again are kept both, and said (RunReception).
    bool resendMarked = false;
    // Its blocks keep the LFs that stood inside their frames' records (WithFramedLineFeeds), for
    // the block reading to keep them there.
    bool framedLineFeeds = false;
    // The acknowledged samples of a transmission cut short (KeepCut): its records end with the
    // last complete sample and the EOT put behind it, without the terminator record the
    // instrument never sent.
    bool cutShort = false;
    // The message is the resend of a cut one and is read whole, the lines that cut handed over
    // withheld; or it is a cut, whose lines are remembered for its resend (KeepSamples sets it).
    capture::CutLines cutLines;
};

// What a routine carries from one reception to the next on purpose; one per program run, owned by
// the receive loop.
struct ReceiveMemory {
    int frendIdleMs = 8000;  // code 2220: 10 s once a second message came in this run
    // The message a quiet line ended after its frames were answered: whether the sender had the
    // last answer shows in what it sends next (its EOT late after its wait: it did not, and sends
    // the message again; anything else: it did, and the message is settled).
    std::vector<std::string> settleOnNext;
};

// What sets apart the instruments that share one receive routine, carried by each one's row of the
// receive table.
struct ReceiveRules {
    std::string_view folder;     // the block folder and name prefix; "": "c" and the code
    bool idleEnds = false;       // a quiet time after a block ends the message
    std::size_t dateField = 1;   // the field of the dated header block where its date and time begin
    bool fixedMLines = false;    // "M" data has 7 further lines for both ears and 3 for one, whatever
                                 // the slot's frequency and stimulus settings
};

struct ReceiveCall {
    serial::Ec& ec;
    const capture::CaptureContext& ctx;
    Reception out{};
    ReceiveMemory* memory = nullptr;         // null: a fresh memory for this call
    // Stores the results of `out` at once, for a routine whose last answer acknowledges the whole
    // message: it answers by what this returns (Kept or Refused). Unset, or Later: the routine
    // answers as usual and the results are stored after it returns.
    std::function<Stored(const Reception&)> keep{};
};

// A message that stays incomplete this long after its last byte is given up: without it a lost EOT
// would merge the next message into this one. (ASTM E1381's receiver timer.)
inline constexpr int kReceiveTimeoutMs = 30000;

// "c" + code as the routines write it: without the leading zero below 1000 ("0860" -> "860").
std::string CodeWithoutLeadingZero(std::string_view code4);

// The reception folder, its block files and log lines.
class BlockStore {
public:
    // `folderName` is the folder's name by the code ("c860", "C1610_{s}"); the folder itself is this
    // process's (ProcessName: "c860_2", "C1610_2"), since the store removes it at each reception.
    // `prefix` names the block files ("c860" -> c860_1.txt). An empty name keeps no folder.
    BlockStore(const capture::CaptureContext& ctx, std::string folderName, std::string prefix);

    // What the next start makes of a reception that a kill left in the folder (LeftReception.h).
    struct LeftRule {
        bool acknowledged = false;     // each block was answered as it came: its samples go over
        bool framedLineFeeds = false;  // Reception::framedLineFeeds of the routine
        bool framesAreSamples = false; // each block is a sample of its own (no ASTM records)
        bool ownFolder = false;        // the folder is the reception's alone: gone once settled
        bool resendMarked = false;     // Reception::resendMarked of the routine
        int firstBlock = 0;            // blocks below it are of receptions before it, settled
    };
    // From the next Recreate on, the reception in the folder is marked open from its first block
    // that carries text until it is settled (SettleLeft), and each block of a reception answered
    // as it comes is made durable as it is written: what the instrument was answered is on disk
    // before its answer goes, for the next start to take up after a kill. An ENQ alone marks
    // nothing: it holds nothing to take up.
    void KeepForStart(LeftRule rule) { left_ = rule, keepForStart_ = true; }
    // A routine that makes its folder anew once and numbers its blocks across its receptions: the
    // next reception begins at block `first`, and is marked open from its first block that carries
    // text, as if the folder had been made anew for it.
    void KeepNextFrom(int first)
    {
        left_.firstBlock = first;
        markDue_ = keepForStart_;
    }
    // The folder's next receptions are none the next start takes up (text kept raw at once).
    void KeepNothingForStart() { keepForStart_ = markDue_ = false; }
    // Deletes the folder with its contents and makes it anew; false (logged) when it cannot.
    bool Recreate();
    // Writes block n: the record's bytes and CR LF (".txt"), or the bytes alone (binary, ".dat").
    // A block that cannot be written is logged and marks the reception failed.
    bool Write(int n, std::string_view bytes, bool binary = false);
    // A block file named by text: <prefix>_<name>.txt (or .dat). The name part is reduced to safe
    // characters, since some instruments' blocks name themselves.
    bool WriteNamed(std::string_view name, std::string_view bytes, bool binary = false);
    // The part of a record answered so far and in no block yet (frames continued with ETB), durable
    // before its answer as a block is; empty once the record is whole. Only where the reception is
    // kept for the next start and each frame is answered as it comes.
    bool KeepUnfinished(std::string_view bytes);
    // A refused last frame is taken back: the blocks above `kept` (the frame's, the EOT taken with
    // it) leave the folder, and the part of a record answered before that frame (`pending`) is kept
    // again for the next start. Where the reception is kept for the next start this is durable
    // before the refusal is answered: a kill then never leaves the next start a frame the
    // instrument was told to send again. False (logged) when a block could not be removed.
    bool TakeBack(int kept, std::string_view pending);
    // The two block log lines: pane "<lead><code><marker><n 0000> : <time>", log "QZ_Comm " + same.
    void Log(int n, std::string_view marker, std::string_view lead = "受信データ出力(Write) -- ");
    // The same with everything between the code and the time given: "<lead><code><afterCode><time>".
    void LogRaw(std::string_view afterCode, std::string_view lead = "受信データ出力(Write) -- ");
    // True when every block of the reception was saved; otherwise logs that the reception is given
    // up (its blocks cannot be trusted by the parser) and returns false.
    bool Complete();
    const std::filesystem::path& Folder() const { return folder_; }
    const std::string& Prefix() const { return prefix_; }
    bool Failed() const { return failed_; }
    void ResetFailed() { failed_ = false; }

private:
    bool MarkOpen();

    const capture::CaptureContext& ctx_;
    std::filesystem::path folder_;
    std::string prefix_;
    bool failed_ = false;
    bool keepForStart_ = false;
    bool markDue_ = false;  // the folder was made anew and is not marked yet
    bool partHeld_ = false; // the folder holds the part of a record answered so far
    LeftRule left_;
};

// For routines whose every block is answered as it comes and stands for itself (no ASTM records tell
// its samples): the store keeps each block for the next start (KeepEachAnsweredBlock, before its first
// Recreate), and each reception says so (EachBlockAnswered), so that a cut or a kill hands over what
// was answered.
void KeepEachAnsweredBlock(BlockStore& store);
void EachBlockAnswered(Reception& out);

// The reception in `folder` was settled (its results kept, or its bytes kept raw): the next start
// has nothing to take up there. A folder of the reception's own goes with it.
void SettleLeft(const std::filesystem::path& folder);

// One log line to the pane and the capture log (number "0") with the usual tail.
void LogLine(const capture::CaptureContext& ctx, std::string_view message);
// A line whose pane and log texts are given whole (the block lines' own tails).
void LogPair(const capture::CaptureContext& ctx, const std::string& pane, const std::string& log);

// The wait for a block without an end mark of its own: until bytes are queued (up to `waitMs`, < 0
// without limit), then until none has come for `quietMs`. Ok, Stopped, Idle (no bytes in time),
// PortLost.
serial::WaitResult SettleWait(serial::Ec& ec, std::int64_t waitMs, int quietMs);

// Leaves a routine on a lost port: closes it so that the loop opens it afresh.
Outcome PortLost(serial::Ec& ec);
// The outcome of a wait that did not end with data: Stopped, or PortLost (port closed).
Outcome Ended(serial::Ec& ec, serial::WaitResult r);

// How a routine waits for a record, as each instrument was built to be answered: a pause before the
// wait (`pauseMs`, none when 0), then, once bytes are there, settle steps (`settleMs`) until the
// queued count stayed the same over one step.
struct RecordWait {
    int pauseMs = 0;
    int settleMs = 0;
};
// The settle steps alone: each waits 1 ms and `stepMs` and reads the queued count again, until it
// equals the count before. Ok, Stopped or PortLost.
serial::WaitResult SettleQueue(serial::Ec& ec, int stepMs);

// One record: after the pause, as soon as bytes are there (within `waitMs`, < 0 without limit) and
// have settled, it is read up to its delimiter, the port's read time-out counting from the last byte
// that came. Ok with the record (possibly empty), or how the wait ended; a stop in the middle of
// the read leaves in `bytes` what of the record was read. A record whose end did not come within
// the read time-out is no record (KeptCut): Idle then, as if nothing had come in time; where the
// wait has no limit (`waitMs` < 0) its bytes are kept as KeepStray keeps them and the wait goes on.
// `controls`: how EOT and ENQ end a record (the port module's record read).
serial::WaitResult SettledRecord(const capture::CaptureContext& ctx, serial::Ec& ec, std::int64_t waitMs,
                                 std::string& bytes, RecordWait wait,
                                 serial::Ec::Controls controls = serial::Ec::Controls::AsData);
// The record that opens a message, read again (after the pause again) until it is not empty.
// `everyPass` names a delimiter set before each pass.
serial::WaitResult FirstRecord(const capture::CaptureContext& ctx, serial::Ec& ec, std::string& bytes, RecordWait wait,
                               std::string_view everyPass = {},
                               serial::Ec::Controls controls = serial::Ec::Controls::AsData);
// True for a record that the port's read time-out ended before its delimiter came (Idle with
// bytes): it never got its end. Bytes that hold an end mark of their own (ETX, ETB, EOT) or
// control bytes alone are whole so.
bool CutByTimeOut(const serial::Ec::Line& line);
// Such a record of a message is kept raw with a log line and never taken as whole: true then.
bool KeptCut(const capture::CaptureContext& ctx, const serial::Ec::Line& line);
// The record the last read returned (`kept`) with the line ends that stood between its bytes: under
// an end byte such as ETX the port module drops every CR and LF, which would join the lines of a
// record that spans several into one. Line ends before its first byte and after its last, and the
// end byte, stay out.
std::string WithInnerLineEnds(const serial::Ec& ec, std::string_view kept);
// The E1381 frame the last read returned (`kept`) with the LFs that stood inside its record's text:
// the port module's read drops a lone LF (under CR LF) or every LF (under an end byte such as ETX),
// which would make "000" LF "123" patient 123. The LFs of line ends stay out, as do the bytes
// outside a frame (capture::WithoutLineFeedsInFrames).
std::string WithFramedLineFeeds(const serial::Ec& ec, std::string_view kept);
// Entry n of the records, grown as needed, every byte checked: a record that does not decode
// leaves its entry empty and goes to `out.undecoded`.
void KeepRecord(Reception& out, int n, std::string_view bytes);
// One received record of a record-array routine: its block file, its place in the reception and
// its two log lines (a block that cannot be written marks the store failed, see BlockStore).
void SaveRecord(BlockStore& store, Reception& out, int n, std::string_view bytes, std::string_view marker);
// The characters of a decoded record (positions count characters, as the instruments' do).
std::u32string Chars(std::string_view utf8);
// "n" with `width` digits: "12" -> "0012"; empty stays empty; other text is kept as it is.
std::string FormatDigits(std::string_view text, std::size_t width);

// Gives up a message whose end did not come within the receive time-out: keeps what arrived of it
// as raw data, logs it and purges what is left of the broken exchange (the only purge between
// messages).
void LogGaveUp(serial::Ec& ec, const capture::CaptureContext& ctx, const std::vector<std::string>& received);
void LogGaveUp(serial::Ec& ec, const capture::CaptureContext& ctx, Reception& received);
// A message whose results could not be kept and that is refused (not acknowledged): keeps its
// records as raw data and logs the refusal.
void RefuseReception(const capture::CaptureContext& ctx, const std::vector<std::string>& received);
void RefuseReception(const capture::CaptureContext& ctx, Reception& received);
// Results that could not be kept of a message that was acknowledged already or whose exchange has
// no refusal: its records are kept as raw data and the failure logged.
void KeepUnstored(const capture::CaptureContext& ctx, const std::vector<std::string>& received);
// The decision before the answer that acknowledges a whole message, `call.out` being complete
// (records, count, folder). Blocks of `store` that could not all be written refuse it; where the receive loop
// stores results early (`call.keep`) they are stored now, and refused when they could not be kept.
// A refused message has its raw data kept and is logged. Sets `call.out.stored`; true when the
// message is to be acknowledged, false when the caller answers with its refusal (SendRefusal).
bool AcceptMessage(ReceiveCall& call, BlockStore* store = nullptr);
// The refusal in the port's reply mode, after the 100 ms that an acknowledgement waits: NAK (alone,
// also in mode 1 where ACK goes with a NUL). Modes whose answer has no negative form send nothing.
serial::WaitResult SendRefusal(serial::Ec& ec);
// The answer that follows AcceptMessage, after `pauseMs`: "ACK" in the port's reply mode when
// `accepted`, else SendRefusal. A stop during the pauses cuts them short but not the answer: a
// message stored and left unanswered would be sent again. Stopped only when the answer could not go.
serial::WaitResult AnswerMessage(serial::Ec& ec, bool accepted, int pauseMs = 0);
// A message whose end gets no answer: blocks that could not all be written give it up with its
// records kept as raw data; false then.
bool CompleteUnanswered(const capture::CaptureContext& ctx, BlockStore& store, Reception& out);
// Keeps the records of a message that will not be parsed as raw data (one file, the records in
// order, one line each), so that nothing received is lost. Nothing is written when all are empty.
void KeepReceived(const capture::CaptureContext& ctx, const std::vector<std::string>& received);
// The same for a reception: its records, then the bytes of each that did not decode, and a piece of
// a record that never got its end (STX, frame number and texts so far), as they came. The reception
// is marked kept (keptRaw).
void KeepReceived(const capture::CaptureContext& ctx, Reception& received, std::string_view piece = {});
// False for bytes that are control bytes alone (ENQ, EOT, ACK, NAK, NUL, line ends): they carry no
// text, and a raw copy of them would tell nothing.
bool CarriesText(std::string_view bytes);
// Bytes a routine read that belong to no message and no block (text before the ENQ or between an
// EOT and the next ENQ, a line between frames, data after a message's end): kept raw with a log
// line, never dropped in silence. They get no answer: the sender of such text waits for none.
// `logged`: the routine has its own line for such text (its instrument's "not ENQ" line), which
// stays the one line. The copy and the line go through capture::KeepUntaken, as every program's do.
void KeepStray(const capture::CaptureContext& ctx, std::string_view bytes, bool logged = false);
// The purge of the receive queue that an exchange makes (after its header, after a block, when it
// breaks): the exchange relies on it, but what was waiting is kept as KeepStray keeps it, never
// dropped unseen.
void PurgeInput(serial::Ec& ec, const capture::CaptureContext& ctx);
// Runs a routine for one reception. A routine that ends on a stop or a lost port in the middle of a
// reception that was neither stored nor kept (records it answered already among them) leaves it
// here: the frame keeps it raw with a log line, so that no routine can drop it. A port failure that
// ends the program (PortFatal) is passed on after the same keep.
Outcome RunReception(ReceiveCall& call, const std::function<Outcome(ReceiveCall&)>& routine);

// The quiet time that ends a message: armed after a block, off while bytes come. Unarmed, a wait is
// bounded by the receive time-out instead.
class QuietTimer {
public:
    void Arm(serial::Ec& ec, int ms) { at_ = ms > 0 ? ec.NowMs() + ms : -1; }
    void Off() { at_ = -1; }
    bool Armed() const { return at_ >= 0; }
    // Milliseconds a wait for bytes may take now.
    std::int64_t WaitMs(serial::Ec& ec) const
    {
        return at_ >= 0 ? (at_ > ec.NowMs() ? at_ - ec.NowMs() : 0) : kReceiveTimeoutMs;
    }

private:
    std::int64_t at_ = -1;
};

// A stop in the wait that a running quiet time bounds ends the reception as that quiet time would:
// true then. Not before the quiet time runs (the reception has not shown its end yet), nor while
// bytes of a further record are queued, arriving or read in part (`partial`; that record would
// have kept the reception open): such a stop stays a stop, and the receive frame keeps what came
// raw.
bool StopEndsQuietTime(serial::Ec& ec, serial::WaitResult r, const QuietTimer& quiet, std::string_view partial = {});

// A record's bytes as text for the exchange's own decisions and log texts (capture::ExchangeText),
// never for the parser: records reach it through KeepRecord.
std::string DecodeRecord(std::string_view bytes);

// A later record of a message in hand, for the routines whose quiet time is off until a line arms
// it: within the quiet time while it runs, else after bytes came, however long that takes. A record
// that the read time-out cuts is the message's, never text between messages: it is kept raw and
// the message ends with its whole records (Idle), so the next message, however much later, is
// received on its own. Otherwise as SettledRecord.
serial::WaitResult MessageRecord(const capture::CaptureContext& ctx, serial::Ec& ec, const QuietTimer& quiet,
                                 std::string& bytes, RecordWait wait);

} // namespace qz::receive
