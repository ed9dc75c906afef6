#pragma once
// Taking files from the linked product's folder, which the product writes without any lock or
// marker: a copy that keeps the source's time stamp (so "changed since the last copy" can be told
// by size and time), and a move that also works across file systems.
#include <filesystem>
#include <string>

namespace qz::patients {

// True when both files exist with the same size and the same modification time to the second.
bool SameSizeAndTime(const std::filesystem::path& a, const std::filesystem::path& b);

// Writes `bytes` atomically to `to` and gives it the modification time of `from` (taken before
// `bytes` were read, so a source changed meanwhile is seen as changed at the next comparison).
bool WriteCopyStamped(const std::filesystem::path& to, const std::string& bytes,
                      std::filesystem::file_time_type stamp, std::string& problem);

// Moves `from` to `to` (replacing `to`). Across file systems the file is copied, made durable and
// only then removed; when the source cannot be removed the copy is taken back, so the file is
// never in both places and never in neither.
bool MoveFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& problem);

} // namespace qz::patients
