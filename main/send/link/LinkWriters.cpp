/*
 * RegisterLinkWriters has an empty body, so calling it registers nothing.
 */
#include "main/send/link/LinkWriters.h"

namespace qz::send {
void RegisterLinkWriters(WriterRegistry&) {}
} // namespace qz::send
