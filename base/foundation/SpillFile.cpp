/*
 * Gathers appended bytes in pending_ and sends them to the file in large writes; end_ counts both,
 * so a span's place is known before its bytes are on disk. CopyTo and Read flush first, because
 * they take their bytes from the file. A failed write sets failed_, which turns away further
 * appends and reads until Clear. The object owns one descriptor, and -1 means it has none.
 */
#include "base/foundation/SpillFile.h"

#include "base/foundation/AppendOnce.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <utility>

namespace qz {

std::optional<SpillFile> SpillFile::In(const std::filesystem::path& folder)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a hidden name of its own, taken off again at once.
        std::random_device random;
        // A name already taken (EEXIST) leads to another try, 16 at most; a different error ends
        // the loop at once.
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            const std::filesystem::path name = folder / (".spill-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
            fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
            if (fd >= 0 && ::unlink(name.c_str()) != 0) {
                // A share that keeps an open file's name: no spill there, rather than a file left.
                ::close(fd);
                ::unlink(name.c_str());
                return std::nullopt;
            }
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return std::nullopt;
    return SpillFile(fd);
}

// The other object is left with -1, so its destructor does not close the descriptor now owned
// here.
SpillFile::SpillFile(SpillFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), end_(std::exchange(other.end_, 0)), pending_(std::move(other.pending_)),
      failed_(other.failed_), window_(std::move(other.window_)), windowAt_(other.windowAt_)
{
}

SpillFile& SpillFile::operator=(SpillFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        end_ = std::exchange(other.end_, 0);
        pending_ = std::move(other.pending_);
        failed_ = other.failed_;
        window_ = std::move(other.window_);
        windowAt_ = other.windowAt_;
    }
    return *this;
}

SpillFile::~SpillFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool SpillFile::Flush()
{
    // pending_ is the tail that ends at end_: with end_ at 1500 and 500 bytes pending, writing
    // starts at 1000, and after a short write of 200 it goes on at 1200.
    const std::uint64_t at = end_ - pending_.size();
    for (std::size_t done = 0; done < pending_.size() && !failed_;) {
        const ssize_t n = ::pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failed_ = true;
        else
            done += static_cast<std::size_t>(n);
    }
    pending_.clear();
    return !failed_;
}

std::optional<SpillFile::Span> SpillFile::Append(std::string_view bytes)
{
    if (failed_)
        return std::nullopt;
    const Span span{end_, bytes.size()};
    // Older bytes go out before the buffer would pass kBuffer: with 1000000 pending, 100000 more
    // would make 1100000, above 1048576, so the 1000000 are written and the new piece waits alone.
    if (pending_.size() + bytes.size() > kBuffer && !Flush())
        return std::nullopt;
    pending_ += bytes;
    end_ += bytes.size();
    if (pending_.size() >= kBuffer)
        Flush();
    return span;
}

bool SpillFile::CopyTo(int fd, Span span)
{
    if (!Flush()) {
        errno = EIO;
        return false;
    }
    // Inside the kernel where it can: a large file never passes through the program's memory.
    loff_t from = static_cast<loff_t>(span.at);
    std::uint64_t left = span.size;
    while (left > 0) {
        // The call moves `from` on by what it copied, and `fd` by its own offset. If it stops
        // partway, the loop below therefore goes on at the right byte on both sides.
        const ssize_t n = ::copy_file_range(fd_, &from, fd, nullptr, left, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        left -= static_cast<std::uint64_t>(n);
    }
    // Elsewhere (another file system, a kernel without it) through a small buffer.
    std::string buffer;
    while (left > 0) {
        buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kBuffer)));
        const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Reaching the end of the file sets no errno, but the caller is promised one.
            if (n == 0)
                errno = EIO;
            return false;
        }
        if (!WriteWhole(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            return false;
        from += n;
        left -= static_cast<std::uint64_t>(n);
    }
    return true;
}

std::optional<std::string> SpillFile::Read(Span span)
{
    if (!Flush())
        return std::nullopt;
    // A span must lie wholly inside the window: with the window at 0 and 1048576 bytes long, a
    // span at 1048570 of size 10 ends at 1048580 and causes a new read starting at 1048570.
    if (span.at < windowAt_ || span.End() > windowAt_ + window_.size()) {
        window_.resize(static_cast<std::size_t>(std::max<std::uint64_t>(span.size, kBuffer)));
        std::size_t done = 0;
        while (done < window_.size()) {
            const ssize_t n = ::pread(fd_, window_.data() + done, window_.size() - done, static_cast<off_t>(span.at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // windowAt_ still names the old place, so the half-filled bytes must not stay to
                // answer a later read.
                window_.clear();
                return std::nullopt;
            }
            if (n == 0)
                break; // the end of the file
            done += static_cast<std::size_t>(n);
        }
        window_.resize(done);
        windowAt_ = span.at;
        if (done < span.size)
            return std::nullopt;
    }
    return window_.substr(static_cast<std::size_t>(span.at - windowAt_), static_cast<std::size_t>(span.size));
}

void SpillFile::Clear()
{
    // Offsets start again at 0, so a window kept from before would answer new spans with old
    // bytes.
    pending_.clear();
    window_.clear();
    windowAt_ = 0;
    failed_ = false;
    if (::ftruncate(fd_, 0) == 0)
        end_ = 0;
    else
        failed_ = true; // nothing more is taken: the run keeps its files in memory
}

} // namespace qz
