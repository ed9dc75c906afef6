#pragma once
// Waits for a file that another program holds (the foundation's FileLockCheck: an advisory lock
// on it, as Samba and Wine set for files opened with a share mode, or an open descriptor of this
// user's processes; other users' readers are not seen).
#include <filesystem>

#include "main/send/core/SendEnvironment.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

// Asks up to four times, a second apart; true when the file is still held.
bool StillHeldAfterWaits(const SendEnvironment& env, const std::filesystem::path& p);

// The receiver may still be reading the previous file: gives it three seconds, then refuses with
// 17 and a log line naming the file (nothing is written into a file another program holds).
SendResultCode WaitUntilFree(WriterFrame& f, const std::filesystem::path& p);

} // namespace qz::send
