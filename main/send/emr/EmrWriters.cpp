#include "main/send/emr/EmrWriters.h"

namespace qz::send {
void RegisterEmrWriters(WriterRegistry&) {}
} // namespace qz::send
