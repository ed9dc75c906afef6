#pragma once
#include "main/send/core/WriterRegistry.h"

namespace qz::send {
// QZ_BASEEDIT, QZ_BASEEDIT2 (link files of the linked patient-record product).
void RegisterLinkWriters(WriterRegistry& r);
} // namespace qz::send

namespace qz::send {
SendResultCode QZ_BASEEDIT(SendContext& ctx);
SendResultCode QZ_BASEEDIT2(SendContext& ctx);
} // namespace qz::send
