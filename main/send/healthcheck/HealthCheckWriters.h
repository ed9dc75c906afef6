#pragma once
// The health-check exports: the result CSV of the health-check entry form (9050) and the
// specific-health-check document with its submission folder (9060). Both run only from the main
// window's send button.
#include "main/send/core/WriterRegistry.h"

namespace qz::send {

void RegisterHealthCheckWriters(WriterRegistry& r);

SendResultCode Kenshin2Edit(SendContext& ctx);
SendResultCode Kenshin3Edit(SendContext& ctx);

} // namespace qz::send
