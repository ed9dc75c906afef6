#pragma once
// Files made durable together. The files one input or one reception gives are written first
// without waiting for the disk, then flushed together: each file, then each of their folders once,
// before the source is removed or the instrument answered. One flush a file would cost a disk
// round trip for every result of a large input.
//
// Usage:
//   SyncTogether together;
//   for (...) { write the file; together.File(path); }
//   together.Folder(folder);               // a folder a file was renamed into
//   if (!together.Sync(&error)) ...         // nothing of them is durable: keep the source
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// What one flush of Sync covered, for a test that watches the order of the steps.
enum class Synced {
    File,       // the file named
    FileSystem, // every file of the file system holding the file named (many files at once)
    Folder      // the folder named (the names in it)
};
using SyncRecorder = std::function<void(Synced, const std::filesystem::path&)>;

class SyncTogether {
public:
    // `recorder` (tests) hears of each flush once it is made.
    explicit SyncTogether(const SyncRecorder* recorder = nullptr);
    ~SyncTogether();
    SyncTogether(const SyncTogether&) = delete;
    SyncTogether& operator=(const SyncTogether&) = delete;

    // A file written and not flushed yet; its folder is flushed with it. Beyond kOneByOne files
    // the disk is started on their bytes beside the writer, so that it works while the next
    // files are written instead of all of them waiting for the flush.
    void File(const std::filesystem::path& file) { File(file.native()); }
    void File(const std::string& file);
    // A folder whose names changed (a file renamed into it).
    void Folder(const std::filesystem::path& folder) { Folder(folder.native()); }
    void Folder(const std::string& folder);
    bool Empty() const { return files_.empty() && folders_.empty(); }

    // Flushes each file, then each folder once. Beyond kOneByOne files, one flush of each file
    // system holding them stands for theirs. False at the first failure, with `error` (when given)
    // saying why; the files are then not known to be on disk. Sync forgets what it was given.
    bool Sync(std::string* error = nullptr);

    static constexpr std::size_t kOneByOne = 8;

private:
    const SyncRecorder* recorder_;
    std::vector<std::string> files_; // the first kOneByOne of them
    std::size_t fileCount_ = 0;
    // Each folder with a descriptor opened when it was first given (-1: it could not be opened), so
    // that the flush of its file system reports a failed write of a file written after that.
    struct Held {
        std::string folder; // as it was given: a large input gives it once a file
        int fd = -1;
        int openError = 0;
    };
    std::vector<Held> folders_;
    class Starter;
    std::unique_ptr<Starter> starter_;
    bool noStarter_ = false;
    void Release();
    void AddFolder(std::string_view folder);
};

// Flushes one file and its folder, as a file written alone is made durable.
bool SyncFileAndFolder(const std::filesystem::path& file, std::string* error = nullptr,
                       const SyncRecorder* recorder = nullptr);

} // namespace qz
