#pragma once
#include "main/send/core/WriterRegistry.h"

namespace qz::send {
// DynaEdit (text file) and, where DYNA's own database is configured, DynaEdit2/3/4.
void RegisterDynaWriters(WriterRegistry& r);
} // namespace qz::send
