#pragma once
// Whole-file writes that a reader never sees half done: the bytes go to a temporary file in the
// same folder, are flushed to disk, and the temporary file is renamed over the target.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qz {

// Whether the write is also made durable (flushed to disk with the folder) before it returns.
// Working files that the same run reads back at once and makes anew after a crash (a reception's
// block files) skip the flush; a reader still never sees them half written.
enum class FileSync { Durable, ReaderSafeOnly };

// Whether a file of that name that is there (or appears while the bytes are written) is replaced,
// or kept: then nothing is written and errno is EEXIST.
enum class OnExisting { Replace, Keep };

// The longest file name WriteFileAtomic can write: its temporary beside the target ("." before the
// name, ".XXXXXX" after it) must fit the file systems' 255 bytes too.
inline constexpr std::size_t kMaxAtomicNameBytes = 255 - 8;

// Writes `bytes` to `path` atomically. Returns false (and leaves any old file untouched) on failure;
// `error`, when given, receives the reason.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr, FileSync sync = FileSync::Durable,
                     OnExisting existing = OnExisting::Replace);

// Renames `from` to `to` unless `to` exists: 0, or the errno of the failure (EEXIST when a file of
// that name is there; it is never replaced).
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// True when `name` (a bare file name) is one of the temporary files WriteFileAtomic writes before
// its rename, ".<target>.XXXXXX"; `target` then receives the name it was written for. A process
// killed between the two leaves one behind: the owner of a folder's names sweeps them.
bool IsWriteTemporary(std::string_view name, std::string* target = nullptr);

// Reads a whole file as bytes. Returns false when it cannot be opened or read.
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes);

} // namespace qz
