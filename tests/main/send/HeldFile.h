#pragma once
// A target file that another program holds (an advisory lock, as Samba and Wine set for files
// opened with a share mode), for the writers that wait for such a file.
#include <filesystem>
#include <functional>
#include <string>

#include "main/send/core/SendResult.h"
#include "tests/main/send/SendFixture.h"

namespace qz::send::test {

// Creates `file` empty and holds it; then `send` must be refused with 17 after three one-second
// waits, with a log line naming the file and `writer`, and write nothing; a second `send`, during
// whose first wait the file is let go, must succeed after that one wait. Replaces fx.env.sleep.
void ExpectRefusedWhileHeldThenWritten(SendFixture& fx, const std::filesystem::path& file, const std::string& writer,
                                       const std::function<SendResultCode()>& send);

} // namespace qz::send::test
