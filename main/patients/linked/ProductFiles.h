#pragma once
// Copies of the linked product's files that keep the source's time stamp, so "changed since the
// last copy" can be told by size and time.
#include <filesystem>
#include <string>

namespace qz::patients {

// True when both files exist with the same size and the same modification time to the second.
bool SameSizeAndTime(const std::filesystem::path& a, const std::filesystem::path& b);

// Writes `bytes` atomically to `to` and gives it the modification time of `from` (taken before
// `bytes` were read, so a source changed meanwhile is seen as changed at the next comparison).
bool WriteCopyStamped(const std::filesystem::path& to, const std::string& bytes,
                      std::filesystem::file_time_type stamp, std::string& problem);

} // namespace qz::patients
