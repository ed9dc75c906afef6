#pragma once
// What one slot has kept and may be sent again. An instrument that may not have got its answer sends
// the same message again within its retry time (E1381: after its reply time-out, the whole
// transmission again; MLLP: the same control ID, perhaps on a new connection; POCT1-A and the
// socket protocol: the same observation after a conversation that was cut); that copy must add
// nothing. An exchange that ended normally (the sender had every answer in time) is done: the same
// bytes later are another measurement (a control run twice, a strip without a time), so its
// identities are settled and known no more. Equal bytes alone are never a resend.
//
// Usage (the keep step, KeepStep.h, does this for every member):
//   ResendMemory& memory = SlotMemory(ctx);               // one per slot and process
//   if (memory.Kept(id)) { log; answer accepted; }        // nothing of it goes over again
//   else { keep the results durably; memory.RememberAll({id, ...}, patient); answer accepted; }
//   at the exchange's normal end: memory.Settle({id, ...});
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qz::capture {

struct CaptureContext;

// How long a sender goes on sending a message whose answer it may not have got. E1381 gives up
// after six tries of 15 s each; an MLLP or POCT1-A sender retries for some minutes on new
// connections. Past this a message of equal identity is another one.
inline constexpr std::int64_t kResendRetrySeconds = 600;
// The most identities a slot keeps in its retry time (a flood cannot grow the memory without end).
inline constexpr std::size_t kResendMemoryBound = 100000;

// The messages one slot kept whose answer may not have reached the sender, each with the time it
// was kept and the patient it was kept under. Held in the process for its whole run (a file
// removed or emptied under it changes nothing) and written to its file for the next start.
class ResendMemory {
public:
    // Seconds on the clock the slot's names and log lines take (LocalTime::Seconds()).
    using Clock = std::function<std::int64_t()>;
    explicit ResendMemory(std::filesystem::path file, Clock clock = {},
                          std::int64_t retrySeconds = kResendRetrySeconds);
    // Kept within the retry time, and not settled since.
    bool Kept(std::string_view identity) const;
    // The patient the identity was kept under ("" when none was given).
    std::string Patient(std::string_view identity) const;
    // Remembers the identities as kept now (empty ones are left out), in one durable write. False
    // when that write failed: the process still knows them (the results are kept, and a resend
    // within this run adds nothing), only a restart does not.
    bool RememberAll(const std::vector<std::string>& identities, std::string_view patient = {});
    bool Remember(std::string_view identity, std::string_view patient = {});
    // The exchange of these identities ended normally: the same again is another measurement.
    // Written without waiting for the disk: a settle lost at a crash only keeps the identities
    // until their retry time runs out.
    void Settle(const std::vector<std::string>& identities);
    // Settles `settled` and remembers `noted` as kept now, in one write without waiting for the
    // disk: the note only says an equal message later (a note lost at a crash loses that line).
    void SettleAndNote(const std::vector<std::string>& settled, std::string_view noted, std::string_view patient);
    const std::filesystem::path& File() const;

private:
    struct Entry {
        std::int64_t keptAt = 0;
        std::string patient;
    };
    std::int64_t Now() const;
    void DropExpired(std::int64_t now);
    bool Write(bool durable) const;

    std::filesystem::path file_;
    Clock clock_;
    std::int64_t retrySeconds_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> kept_;
    std::deque<std::string> order_;  // oldest first; may name identities settled since
};

// The log line of a message taken as one kept already: answered as accepted, nothing handed over.
inline constexpr std::string_view kResentLine = "受信済みのメッセージが再送されたため出力しません -- ";

// The slot's memory file: <ctx.baseFolder>/Resend/<code>_<slot>.txt (one per slot).
std::filesystem::path ResendMemoryFile(const CaptureContext& ctx);

// The slot's memory of this process (CaptureProcess holds it): every member, every connection and
// every reception of the slot asks the same one. Read from its file at its first use.
ResendMemory& SlotMemory(const CaptureContext& ctx);

// A message's identity: its protocol's own identity (an ASTM header's control ID and time; may be
// empty, as for a POCT1-A observation, whose content is given without its header) joined with a
// SHA-256 of its content (line ends normalised), so that an instrument's counter that restarts
// never turns a new result into a resend.
std::string MessageIdentity(std::string_view protocolId, std::string_view content);

} // namespace qz::capture
