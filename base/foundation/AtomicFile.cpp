#include "base/foundation/AtomicFile.h"

#include "base/foundation/AppendOnce.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

namespace {
// mkstemp's six characters after the target's name.
constexpr std::size_t kTemporaryTail = 7; // "." and "XXXXXX"
} // namespace

bool IsWriteTemporary(std::string_view name, std::string* target)
{
    if (name.size() < 2 + kTemporaryTail || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - kTemporaryTail);
    if (tail.front() != '.') return false;
    for (char c : tail.substr(1))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    if (target) *target = std::string(name.substr(1, name.size() - 1 - kTemporaryTail));
    return true;
}

int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: a hard link fails on a name that is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    // Nor hard links (a network share): look, then rename.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error, FileSync sync,
                     OnExisting existing)
{
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    std::string tmpl = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return fail("create temporary file");
    // Keep the permissions an existing file had; a new file gets the usual 0644 less the umask.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    if (!WriteWhole(fd, bytes)) {
        // A write cut short (a full disk) leaves no part of the file behind, under any name.
        int saved = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail("write");
    }
    if (sync == FileSync::Durable && ::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail("fsync");
    }
    ::close(fd);
    const int renamed = existing == OnExisting::Keep ? RenameNoReplace(tmpl, path)
                                                     : (::rename(tmpl.c_str(), path.c_str()) == 0 ? 0 : errno);
    if (renamed != 0) {
        int saved = renamed;
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail("rename");
    }
    if (sync != FileSync::Durable)
        return true;
    // Make the rename itself durable.
    int dfd = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes)
{
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace qz
