#pragma once
#include "main/send/core/WriterRegistry.h"

namespace qz::send {
// The file outputs to other systems (WOLF, SIMAZU, YUYAMA, OTHER, PSC ...), one file each.
void RegisterFileOutWriters(WriterRegistry& r);

SendResultCode WOLFEdit(SendContext& ctx);
SendResultCode SimazuEdit(SendContext& ctx);
SendResultCode YuyamaEdit(SendContext& ctx);
SendResultCode OtherEdit(SendContext& ctx);
SendResultCode OtherEdit2(SendContext& ctx);
SendResultCode OtherEdit3(SendContext& ctx);
SendResultCode PSCEdit(SendContext& ctx);
} // namespace qz::send
