#include "base/foundation/BackgroundFiles.h"

#include "base/foundation/AppendOnce.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace qz {

namespace fs = std::filesystem;

BackgroundFiles::BackgroundFiles(const fs::path& folder, const SyncRecorder* recorder)
    : folder_(folder), together_(recorder), thread_([this] { Run(); })
{
}

BackgroundFiles::~BackgroundFiles()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundFiles::Put(fs::path file, std::string bytes)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waitingBytes_ < kWaitingBytes || !error_.empty() || stop_; });
    if (!error_.empty() || stop_ || finished_)
        return;
    waitingBytes_ += bytes.size();
    jobs_.push_back({std::move(file), std::move(bytes)});
    lock.unlock();
    changed_.notify_all();
}

void BackgroundFiles::WaitWritten()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return (jobs_.empty() && !busy_) || stop_; });
}

bool BackgroundFiles::Finish(std::string* error)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        finished_ = true;
    }
    changed_.notify_all();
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

void BackgroundFiles::Run()
{
    {
        // Its folder first: the flush of its file system then reports a failed write of any file.
        std::error_code ec;
        fs::create_directories(folder_, ec);
        together_.Folder(folder_);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // Stopped: what was put is still written (Finish waits for it), unless a write failed.
        if (jobs_.empty() || !error_.empty()) {
            if (stop_)
                return;
            jobs_.clear();
            continue;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        std::string failure;
        const int fd = ::open(job.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            failure = "cannot create " + job.file.string() + ": " + std::strerror(errno);
        } else {
            const bool ok = WriteWhole(fd, job.bytes);
            const int err = errno;
            ::close(fd);
            if (!ok) {
                failure = "cannot write " + job.file.string() + ": " + std::strerror(err);
                ::unlink(job.file.c_str());
            } else {
                together_.File(job.file);
                KillPointForTests("result-staged");
            }
        }
        const std::size_t size = job.bytes.size();
        std::string().swap(job.bytes);
        lock.lock();
        busy_ = false;
        waitingBytes_ -= size;
        if (!failure.empty() && error_.empty())
            error_ = failure;
        changed_.notify_all();
    }
}

} // namespace qz
