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

void SettleKeptBoth(const CaptureContext& ctx, const std::vector<std::string>& identities, std::string_view patient)
{
    if (identities.empty()) return;
    ResendMemory& memory = SlotMemory(ctx);
    bool kept = false;
    for (const std::string& identity : identities) kept = kept || memory.Kept(identity);
    if (!kept) return;
    LogMessage(NamingPatient(ctx, patient), kKeptBothLine);
    memory.Settle(identities);
}

void SettleKept(const CaptureContext& ctx, const std::vector<std::string>& identities)
{
    if (!identities.empty()) SlotMemory(ctx).Settle(identities);
}

} // namespace qz::capture
