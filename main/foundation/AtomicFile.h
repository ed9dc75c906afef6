#pragma once
// Whole-file writes that a reader never sees half done: the bytes go to a temporary file in the
// same folder, are flushed to disk, and the temporary file is renamed over the target.
#include <filesystem>
#include <string>
#include <string_view>

namespace qz {

// Writes `bytes` to `path` atomically. Returns false (and leaves any old file untouched) on failure;
// `error`, when given, receives the reason.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr);

// Reads a whole file as bytes. Returns false when it cannot be opened or read.
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes);

} // namespace qz
