#include "base/foundation/SyncTogether.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qz {

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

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

// fsync of the file at `path`.
int FlushPath(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

} // namespace

void SyncTogether::File(const fs::path& file)
{
    // Beyond kOneByOne files their file systems are flushed instead: the names are not kept (a
    // large input gives many thousands).
    if (++fileCount_ <= kOneByOne) files_.push_back(file);
    Folder(FolderOf(file));
}

void SyncTogether::File(int fd, const fs::path& file)
{
    // Only a start: Sync still waits for every byte. Where the file system cannot start it here
    // (a share, an old kernel) the flush does it all, as before.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    File(file);
}

void SyncTogether::Folder(const fs::path& folder)
{
    for (const Held& held : folders_)
        if (held.folder == folder) return;
    Held held{folder, ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 0};
    if (held.fd < 0) held.openError = errno;
    folders_.push_back(std::move(held));
}

SyncTogether::~SyncTogether() { Release(); }

void SyncTogether::Release()
{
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
    for (const Held& held : folders_)
        if (held.fd < 0) return Fail(error, "cannot open", held.folder, held.openError);
    const std::vector<fs::path>& files = files_;
    if (fileCount_ <= kOneByOne) {
        for (const fs::path& file : files) {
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
