#pragma once
// One step for "kept, remembered, answered" that every capture member takes: a message is asked for
// in the slot's memory (SlotMemory) before it is kept; once its results are durable it is
// remembered, in one write for the message and its samples, and answered as kept, also when the
// memory cannot be written (a refusal would have the sender send again what is already kept); at
// its exchange's normal end it is settled, so that the same bytes later are another measurement.
//
// Usage:
//   if (KnownResend(ctx, id)) { answer accepted; }               // said, nothing goes over
//   keep the results durably; RememberKept(ctx, {id, samples...}, patient); answer accepted;
//   the sender had every answer in time: SettleKept(ctx, {id, samples...});
#include <string>
#include <string_view>
#include <vector>

namespace qz::capture {

struct CaptureContext;

// The same context with the log lines naming `patient` (and no entry key), for lines about a
// message other than the one the context last parsed.
CaptureContext NamingPatient(const CaptureContext& ctx, std::string_view patient);

// True, with kResentLine said under the patient it was kept under, when the slot kept `identity`
// within its sender's retry time and its exchange did not end normally: a resend, which adds nothing.
bool KnownResend(const CaptureContext& ctx, std::string_view identity);

// Remembers what was just kept durably, in one write. Where the memory cannot be written it is
// said; the results stay kept and the answer stays the kept one (the process still knows them).
void RememberKept(const CaptureContext& ctx, const std::vector<std::string>& identities, std::string_view patient);

// The exchange of `identities` ended normally: they are settled.
void SettleKept(const CaptureContext& ctx, const std::vector<std::string>& identities);

// For a member whose exchange cannot tell a resend from another measurement (its answer comes at
// the end and nothing in the message marks it as sent again): what it kept stays kept, and a
// message of equal content within the sender's retry time is said with kKeptBothLine, so that the
// doubled record can be seen and deleted. Call it once the message is kept.
void NoteKeptBoth(const CaptureContext& ctx, std::string_view identity, std::string_view patient);
// The same for a message whose exchange ended normally with an answer to its end, which the sender
// may still not have got (E1381 members that answer the end): `settled` (what the message stands
// for) are settled, since the same bytes again may be another measurement, and the message
// `identity` is noted, in one write, for an equal one within the retry time to be said.
void SettleNotingKeptBoth(const CaptureContext& ctx, const std::vector<std::string>& settled,
                          std::string_view identity, std::string_view patient);
// The same for a member whose exchange ended normally after one that was cut (a kill, a stop)
// whose answered parts went over, where nothing in the exchange marks a resend: its results stay
// kept, any of `identities` the cut kept within the sender's retry time is said once with
// kKeptBothLine, and all are settled. Call it once the exchange ended normally. True when it said so.
bool SettleKeptBoth(const CaptureContext& ctx, const std::vector<std::string>& identities, std::string_view patient);
inline constexpr std::string_view kKeptBothLine =
    "受信済みと同じ内容のメッセージを保存しました(再送か別の測定か区別できません) -- ";

// A transmission cut short hands over the samples it completed, and the sender, not told the
// whole message was kept, sends all of it again. That resend is read whole, as the message is
// read when it comes in one piece (a date the first result gives, a patient record that holds
// several orders), and the result lines the cut handed over are withheld from it. The parse of a
// cut remembers each line it hands over under the cut's identity (CutLineIdentity), and the parse
// of the resend asks for them.
struct CutLines {
    std::string resentOf;   // the cut this message is the resend of: its lines are withheld
    std::string remembers;  // this reception is a cut: the lines it hands over are remembered under it
    bool Any() const { return !resentOf.empty() || !remembers.empty(); }
};
// What stands in the slot's memory for the `occurrence`-th line of text `line` (a result line
// without its entry key) that the cut `cut` handed over.
std::string CutLineIdentity(std::string_view cut, std::string_view line, int occurrence);

// The log line of a memory that could not be written (its file name follows in brackets).
inline constexpr std::string_view kMemoryUnwrittenLine = "再送の記録を書けません(測定結果は受け付けました)";

} // namespace qz::capture
