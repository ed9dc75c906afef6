#pragma once
// Whole-file writes that a reader never sees half done: the bytes go to a temporary file in the
// same folder, are flushed to disk, and the temporary file is renamed over the target.
#include <filesystem>
#include <string>
#include <string_view>

namespace qz {

// Whether the write is also made durable (flushed to disk with the folder) before it returns.
// Working files that the same run reads back at once and makes anew after a crash (a reception's
// block files) skip the flush; a reader still never sees them half written.
enum class FileSync { Durable, ReaderSafeOnly };

// Writes `bytes` to `path` atomically. Returns false (and leaves any old file untouched) on failure;
// `error`, when given, receives the reason.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr, FileSync sync = FileSync::Durable);

// Reads a whole file as bytes. Returns false when it cannot be opened or read.
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes);

} // namespace qz
