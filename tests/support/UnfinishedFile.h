#pragma once
// A file another program is still writing: its first part lies in the folder, held open for
// writing by this process where a local writer is meant (as a copy or an instrument holds it),
// and the rest comes when the test says the writer is done.
#include "base/foundation/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace qz::test {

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
