#pragma once
// Whether another program holds a file we are about to rewrite. Linux has no share modes: the
// foundation's check sees an advisory lock on the file (what Samba and Wine set for files opened
// with a share mode) and open descriptors of this user's processes, not other users' readers.
#include <filesystem>

#include "main/send/core/SendEnvironment.h"

namespace qz::send {

bool FileHeld(const std::filesystem::path& p);

// Asks up to four times, a second apart; true when the file is still held.
bool StillHeldAfterWaits(const SendEnvironment& env, const std::filesystem::path& p);

} // namespace qz::send
