#pragma once
// The text of a file the programs write in CP932 (logs, settings, result files), as UTF-8; empty
// when the file cannot be read. For tests that link the foundation library.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <filesystem>
#include <string>

namespace qz::test {

inline std::string ReadCp932Text(const std::filesystem::path& p)
{
    std::string bytes;
    qz::ReadFileBytes(p, bytes);
    return qz::FromCp932(bytes);
}

} // namespace qz::test
