#include "base/foundation/SyncTogether.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <cerrno>
#include <cstring>

namespace qz {

namespace fs = std::filesystem;

namespace {

// The folder of `file` as its text gives it (a large input gives one a file: no path is made).
std::string_view FolderOf(std::string_view file)
{
    const std::size_t slash = file.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? std::string_view("/") : file.substr(0, slash);
}

bool Fail(std::string* error, const char* what, const fs::path& path, int err)
{
    if (error) *error = std::string(what) + " " + path.string() + ": " + std::strerror(err);
    errno = err;
    return false;
}

void Heard(const SyncRecorder* recorder, Synced what, const fs::path& path)
{
    if (recorder && *recorder) (*recorder)(what, path);
}

// The folder lies on a file system held in memory (tmpfs, ramfs): its files are never written back.
bool InMemory(std::string_view folder)
{
    struct statfs st {};
    if (::statfs(std::string(folder).c_str(), &st) != 0) return false;
    return st.f_type == TMPFS_MAGIC || st.f_type == RAMFS_MAGIC;
}

// fsync of the file at `path`.
int FlushPath(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

} // namespace

// Starts the disk on files' bytes, one file after the other, on a thread of its own: the start can
// wait for a busy disk, and the writer goes on meanwhile. Only a start: Sync still flushes every
// byte, and what was not started by then is left to it. Where the file system cannot start it (a
// share, an old kernel) the flush does it all, as before.
class SyncTogether::Starter {
public:
    Starter() : thread_([this] { Run(); }) {}
    ~Starter()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void Add(const std::string& file)
    {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A disk that cannot keep up: the flush starts the rest, no list grows with them.
            if (files_.size() >= kWaiting) return;
            files_.push_back(file);
            // Woken for a batch, not for every file (two switches a file for a large input).
            wake = idle_ && files_.size() >= kWakeFiles;
        }
        if (wake) wake_.notify_one();
    }

private:
    static constexpr std::size_t kWaiting = 1024;
    static constexpr std::size_t kWakeFiles = 32;
    void Run()
    {
        std::deque<std::string> batch;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            while (!stop_ && files_.size() < kWakeFiles) {
                idle_ = true;
                wake_.wait(lock);
                idle_ = false;
            }
            if (stop_) return;
            batch.swap(files_);
            lock.unlock();
            for (const std::string& file : batch) {
                // Gone meanwhile (its input was taken back): nothing to start.
                const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) {
                    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
                    ::close(fd);
                }
            }
            batch.clear();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> files_;
    bool idle_ = false;
    bool stop_ = false;
    std::thread thread_; // last: it starts once the rest is there
};

void SyncTogether::File(const std::string& file)
{
    // Beyond kOneByOne files their file systems are flushed instead: the names are not kept (a
    // large input gives many thousands), but the disk is started on each.
    if (++fileCount_ <= kOneByOne) {
        files_.push_back(file);
    } else {
        // No thread to be had, or a file system held in memory (it has no disk to start on): the
        // flush does it all.
        if (!starter_ && !noStarter_ && InMemory(FolderOf(file))) noStarter_ = true;
        if (!starter_ && !noStarter_) {
            try {
                starter_ = std::make_unique<Starter>();
            } catch (const std::system_error&) {
                noStarter_ = true;
            }
        }
        if (starter_) starter_->Add(file);
    }
    AddFolder(FolderOf(file));
}

void SyncTogether::Folder(const std::string& folder) { AddFolder(folder); }

void SyncTogether::AddFolder(std::string_view folder)
{
    for (const Held& held : folders_)
        if (held.folder == folder) return;
    Held held{std::string(folder), -1, 0};
    held.fd = ::open(held.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held.fd < 0) held.openError = errno;
    folders_.push_back(std::move(held));
}

SyncTogether::SyncTogether(const SyncRecorder* recorder) : recorder_(recorder) {}

SyncTogether::~SyncTogether() { Release(); }

void SyncTogether::Release()
{
    starter_.reset();
    for (const Held& held : folders_)
        if (held.fd >= 0) ::close(held.fd);
    folders_.clear();
    files_.clear();
    fileCount_ = 0;
}

bool SyncTogether::Sync(std::string* error)
{
    struct Forget {
        SyncTogether& self;
        ~Forget() { self.Release(); }
    } forget{*this};
    starter_.reset(); // what it did not start yet is flushed below all the same
    for (const Held& held : folders_)
        if (held.fd < 0) return Fail(error, "cannot open", held.folder, held.openError);
    const std::vector<std::string>& files = files_;
    if (fileCount_ <= kOneByOne) {
        for (const std::string& file : files) {
            if (const int err = FlushPath(file)) return Fail(error, "cannot flush", file, err);
            Heard(recorder_, Synced::File, file);
        }
    } else {
        // Many files: one flush of each file system holding them writes them all, where a flush of
        // each would wait for the disk once a file. It also reports a failed write of any file of
        // that file system since the folder was opened.
        std::vector<dev_t> done;
        for (const Held& held : folders_) {
            struct stat st {};
            if (::fstat(held.fd, &st) != 0) return Fail(error, "cannot look at", held.folder, errno);
            if (std::find(done.begin(), done.end(), st.st_dev) != done.end()) continue;
            if (::syncfs(held.fd) != 0) return Fail(error, "cannot flush the files in", held.folder, errno);
            done.push_back(st.st_dev);
            Heard(recorder_, Synced::FileSystem, held.folder);
        }
    }
    for (const Held& held : folders_) {
        if (::fsync(held.fd) != 0) return Fail(error, "cannot flush", held.folder, errno);
        Heard(recorder_, Synced::Folder, held.folder);
    }
    return true;
}

bool SyncFileAndFolder(const fs::path& file, std::string* error, const SyncRecorder* recorder)
{
    SyncTogether one(recorder);
    one.File(file);
    return one.Sync(error);
}

} // namespace qz
