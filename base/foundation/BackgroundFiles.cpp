#include "base/foundation/BackgroundFiles.h"

#include "base/foundation/AppendOnce.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace qz {

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

BackgroundFiles::BackgroundFiles(const fs::path& folder, const SyncRecorder* recorder)
    : folder_(folder), folderHead_(WithSeparator(folder.native())), together_(recorder), thread_([this] { Run(); })
{
}

BackgroundFiles::~BackgroundFiles()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    room_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

int BackgroundFiles::Create(const std::string& file) const
{
    constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    const bool inFolder = folderFd_ >= 0 && folderHead_.size() > 0 && file.size() > folderHead_.size() &&
                          file.compare(0, folderHead_.size(), folderHead_) == 0 &&
                          file.find('/', folderHead_.size()) == std::string::npos;
    if (inFolder)
        return ::openat(folderFd_, file.c_str() + folderHead_.size(), kFlags, 0600);
    return ::open(file.c_str(), kFlags, 0600);
}

void BackgroundFiles::Put(std::string file, std::string bytes)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (waitingBytes_ >= kWaitingBytes)
        work_.notify_one(); // the disk is behind: whatever waits is written first
    room_.wait(lock, [this] { return waitingBytes_ < kWaitingBytes || !error_.empty() || stop_; });
    if (!error_.empty() || stop_ || finished_)
        return;
    waitingBytes_ += bytes.size();
    jobs_.push_back({std::move(file), std::move(bytes)});
    // The thread is woken for a batch, not for every file: a large input's thousands of small files
    // would cost two switches each.
    const bool wake = writerIdle_ && (jobs_.size() >= kWakeFiles || waitingBytes_ >= kWakeBytes);
    freeing_.swap(written_); // both keep their room, going back and forth
    lock.unlock();
    freeing_.clear();
    if (wake)
        work_.notify_one();
}

void BackgroundFiles::WaitWritten()
{
    std::unique_lock<std::mutex> lock(mutex_);
    work_.notify_one(); // what waits for a batch is written now
    room_.wait(lock, [this] { return (jobs_.empty() && !busy_) || stop_; });
}

bool BackgroundFiles::Finish(std::string* error)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        finished_ = true;
    }
    work_.notify_all();
    room_.notify_all();
    if (thread_.joinable())
        thread_.join();
    std::string failure = error_;
    if (failure.empty() && !together_.Sync(&failure) && failure.empty())
        failure = "cannot flush " + folder_.string();
    if (failure.empty())
        return true;
    if (error)
        *error = failure;
    return false;
}

std::string BackgroundFiles::Write(Job& job)
{
    std::string failure;
    const int fd = Create(job.file);
    if (fd < 0) {
        failure = "cannot create " + job.file + ": " + std::strerror(errno);
    } else {
        const bool ok = WriteWhole(fd, job.bytes);
        const int err = errno;
        ::close(fd);
        if (!ok) {
            failure = "cannot write " + job.file + ": " + std::strerror(err);
            ::unlink(job.file.c_str());
        } else {
            together_.File(job.file);
            KillPointForTests("result-staged");
        }
    }
    if (job.bytes.capacity() > kHandedBackBytes)
        std::string().swap(job.bytes);
    return failure;
}

void BackgroundFiles::Run()
{
    {
        // Its folder first: the flush of its file system then reports a failed write of any file.
        std::error_code ec;
        fs::create_directories(folder_, ec);
        together_.Folder(folder_);
        folderFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    std::vector<Job> batch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!stop_ && jobs_.empty()) {
            writerIdle_ = true;
            work_.wait(lock);
            writerIdle_ = false;
        }
        // Stopped: what was put is still written (Finish waits for it), unless a write failed.
        if (jobs_.empty() || !error_.empty()) {
            if (stop_)
                return;
            for (const Job& job : jobs_)
                waitingBytes_ -= job.bytes.size();
            jobs_.clear();
            room_.notify_all();
            continue;
        }
        // A batch at a time, the lock let go meanwhile; no more than a batch, so that room is made
        // for the reader as the files go.
        std::size_t batchBytes = 0;
        while (!jobs_.empty() && batch.size() < kWakeFiles) {
            batchBytes += jobs_.front().bytes.size();
            batch.push_back(std::move(jobs_.front()));
            jobs_.pop_front();
        }
        busy_ = true;
        lock.unlock();
        std::string failure;
        for (Job& job : batch) {
            failure = Write(job);
            if (!failure.empty())
                break; // once a write failed, nothing more is written
        }
        lock.lock();
        for (Job& job : batch)
            written_.push_back(std::move(job));
        batch.clear();
        busy_ = false;
        waitingBytes_ -= batchBytes;
        if (!failure.empty() && error_.empty())
            error_ = failure;
        room_.notify_all();
    }
}

} // namespace qz
