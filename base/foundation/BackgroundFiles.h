#pragma once
// New files created and written on a thread of their own, so that the thread that makes their
// bytes (a parse) goes on meanwhile, then made durable together (SyncTogether) at Finish. The bytes
// waiting for the thread are bounded: Put waits while the disk is behind, so memory stays small
// whatever the number of files.
//
// Usage:
//   BackgroundFiles files(folder, recorder);
//   files.Put(folder / name, bytes);        // as often as needed
//   files.WaitWritten();                    // before reading one of them back
//   if (!files.Finish(&error)) ...          // none of them is known to be on disk
#include "base/foundation/SyncTogether.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz {

class BackgroundFiles {
public:
    // The files go into `folder` (made when missing); `recorder` hears the flushes of Finish.
    explicit BackgroundFiles(const std::filesystem::path& folder, const SyncRecorder* recorder = nullptr);
    ~BackgroundFiles();
    BackgroundFiles(const BackgroundFiles&) = delete;
    BackgroundFiles& operator=(const BackgroundFiles&) = delete;

    // `file` created (one of that name is replaced: the folder is its writer's alone) with `bytes`.
    // Once a write failed, nothing more is written. Called from one thread, the one that makes
    // the bytes (it also frees those of the files written meanwhile).
    void Put(std::string file, std::string bytes);
    // Every file put so far written (or failed).
    void WaitWritten();
    // Every file written and made durable with its folder; false (with `error`) when a write or the
    // flush failed. Nothing can be put afterwards.
    bool Finish(std::string* error = nullptr);

    static constexpr std::size_t kWaitingBytes = 1u << 20;
    // The thread is woken once this many files or bytes wait (or when they are asked for).
    static constexpr std::size_t kWakeFiles = 32;
    static constexpr std::size_t kWakeBytes = 64u << 10;

private:
    struct Job {
        std::string file;
        std::string bytes;
    };
    void Run();
    // Creates and writes one file, given to `together_`; the failure, empty when written.
    std::string Write(Job& job);
    // Creates `file`, by its name in the folder where it lies there (no path walked a file).
    int Create(const std::string& file) const;

    std::filesystem::path folder_;
    std::string folderHead_; // the folder's text with its separator: what a file in it begins with
    int folderFd_ = -1;      // the folder, opened by the thread
    SyncTogether together_; // the thread's alone until it has ended
    std::mutex mutex_;
    std::condition_variable work_; // the thread waits for files
    std::condition_variable room_; // the reader waits for room or for the files written
    std::deque<Job> jobs_;
    // Jobs written, handed back for the reader to free: their bytes were allocated on its side,
    // where freeing them takes no lock the reader's next allocation waits on. Large ones are freed
    // by the thread at once (kept, they would add to what the program holds).
    std::vector<Job> written_;
    std::vector<Job> freeing_; // the reader's own: the jobs it took back, freed after the lock
    static constexpr std::size_t kHandedBackBytes = 64u << 10;
    std::size_t waitingBytes_ = 0;
    bool busy_ = false;
    bool writerIdle_ = false; // the thread waits on work_
    bool stop_ = false;
    std::string error_; // the first failure
    bool finished_ = false;
    std::thread thread_; // last: it starts once the rest is there
};

} // namespace qz
