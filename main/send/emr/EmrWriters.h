#pragma once
#include "main/send/core/WriterRegistry.h"

namespace qz::send {
// The electronic-record writers of this folder, one file each.
void RegisterEmrWriters(WriterRegistry& r);
} // namespace qz::send
