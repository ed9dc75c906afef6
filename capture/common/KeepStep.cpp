#include "capture/common/KeepStep.h"

#include "capture/common/CaptureContext.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResendMemory.h"

namespace qz::capture {

CaptureContext NamingPatient(const CaptureContext& ctx, std::string_view patient)
{
    CaptureContext named = ctx;
    named.curKanjyaId = std::string(patient);
    named.curEntryKey.clear();
    return named;
}

bool KnownResend(const CaptureContext& ctx, std::string_view identity)
{
    ResendMemory& memory = SlotMemory(ctx);
    if (!memory.Kept(identity)) return false;
    LogMessage(NamingPatient(ctx, memory.Patient(identity)), kResentLine);
    return true;
}

void RememberKept(const CaptureContext& ctx, const std::vector<std::string>& identities, std::string_view patient)
{
    bool any = false;
    for (const std::string& identity : identities) any = any || !identity.empty();
    if (!any) return;
    ResendMemory& memory = SlotMemory(ctx);
    if (!memory.RememberAll(identities, patient))
        LogMessage(NamingPatient(ctx, patient),
                   std::string(kMemoryUnwrittenLine) + "(" +
                       memory.File().filename().string() + ") -- ");
}

void NoteKeptBoth(const CaptureContext& ctx, std::string_view identity, std::string_view patient)
{
    if (identity.empty()) return;
    if (SlotMemory(ctx).Kept(identity)) LogMessage(NamingPatient(ctx, patient), kKeptBothLine);
    RememberKept(ctx, {std::string(identity)}, patient);
}

std::string CutLineIdentity(std::string_view cut, std::string_view line, int occurrence)
{
    return MessageIdentity("line", std::string(cut) + "\n" + std::to_string(occurrence) + "\n" + std::string(line));
}

void SettleNotingKeptBoth(const CaptureContext& ctx, const std::vector<std::string>& settled,
                          std::string_view identity, std::string_view patient)
{
    if (identity.empty()) {
        SettleKept(ctx, settled);
        return;
    }
    // Apart from the message's own identity, which a resend is known by: this one only says.
    const std::string note = "both" + std::string(identity);
    ResendMemory& memory = SlotMemory(ctx);
    if (memory.Kept(note)) LogMessage(NamingPatient(ctx, patient), kKeptBothLine);
    memory.SettleAndNote(settled, note, patient);
}

bool SettleKeptBoth(const CaptureContext& ctx, const std::vector<std::string>& identities, std::string_view patient)
{
    if (identities.empty()) return false;
    ResendMemory& memory = SlotMemory(ctx);
    bool kept = false;
    for (const std::string& identity : identities) kept = kept || memory.Kept(identity);
    if (!kept) return false;
    LogMessage(NamingPatient(ctx, patient), kKeptBothLine);
    memory.Settle(identities);
    return true;
}

void SettleKept(const CaptureContext& ctx, const std::vector<std::string>& identities)
{
    if (!identities.empty()) SlotMemory(ctx).Settle(identities);
}

} // namespace qz::capture
