#pragma once
// Whether another program holds a file we are about to rewrite. Linux has no share modes: this
// asks for an exclusive advisory lock (flock) without waiting, so it sees programs that lock the
// file (as the receivers' Samba shares and Wine do for files open with a share mode) but not a
// reader that just has the file open.
#include <filesystem>

#include "main/send/core/SendEnvironment.h"

namespace qz::send {

bool FileHeld(const std::filesystem::path& p);

// Asks up to four times, a second apart; true when the file is still held.
bool StillHeldAfterWaits(const SendEnvironment& env, const std::filesystem::path& p);

} // namespace qz::send
