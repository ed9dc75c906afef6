#pragma once
#include "main/send/core/WriterRegistry.h"

namespace qz::send {
// QZ_BASEEDIT, QZ_BASEEDIT2 (link files of the linked patient-record product).
void RegisterLinkWriters(WriterRegistry& r);
} // namespace qz::send
