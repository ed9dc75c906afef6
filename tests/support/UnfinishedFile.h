#pragma once
// A file another program is still writing: its first part lies in the folder, held open for
// writing by this process where a local writer is meant (as a copy or an instrument holds it),
// and the rest comes when the test says the writer is done.
#include "base/foundation/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::test {

// A writer that kept its file's handle (as one on another machine of a share does) writes `bytes`
// on: into the file of that inode wherever a reader moved it below `folder`. False when no such file
// is left (a reader removed it, and the bytes went with it).
inline bool AppendByInode(const std::filesystem::path& folder, std::uint64_t inode, const std::string& bytes)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != inode) continue;
        const int fd = ::open(it->path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        return ::close(fd) == 0 && written;
    }
    return false;
}

class UnfinishedFile {
public:
    UnfinishedFile(std::filesystem::path file, const std::string& first, bool heldOpen) : file_(std::move(file))
    {
        laid_ = qz::WriteFileAtomic(file_, first);
        if (laid_ && heldOpen) fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        laid_ = laid_ && (!heldOpen || fd_ >= 0);
    }
    ~UnfinishedFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

    // The first part is there (and held open where asked).
    bool Laid() const { return laid_; }
    // The writer writes the rest and lets the file go.
    bool Finish(const std::string& rest)
    {
        if (fd_ >= 0) {
            const bool written = ::write(fd_, rest.data(), rest.size()) == static_cast<ssize_t>(rest.size());
            const bool closed = ::close(fd_) == 0;
            fd_ = -1;
            return written && closed;
        }
        std::ofstream out(file_, std::ios::binary | std::ios::app);
        out << rest;
        out.close();
        return static_cast<bool>(out);
    }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool laid_ = false;
};

} // namespace qz::test
