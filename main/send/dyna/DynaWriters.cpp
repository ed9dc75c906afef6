#include "main/send/dyna/DynaWriters.h"

namespace qz::send {
void RegisterDynaWriters(WriterRegistry&) {}
} // namespace qz::send
