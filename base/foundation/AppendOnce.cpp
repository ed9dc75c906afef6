#include "base/foundation/AppendOnce.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/SyncTogether.h"

namespace qz {

namespace fs = std::filesystem;

namespace {

bool Failed(std::string* error, const fs::path& file, const char* what, int err)
{
    if (error) *error = std::string(what) + " " + file.string() + ": " + std::strerror(err);
    errno = err;
    return false;
}

void At(const AppendOptions& options, AppendStep step)
{
    if (options.seam && *options.seam) (*options.seam)(step);
}

// The full disk a test has made, when there is one.
struct FullDisk {
    std::mutex mutex;
    std::atomic<bool> on{false};  // looked at without the lock: every write of the program asks
    std::string folder;  // with its closing "/"
    std::uintmax_t room = 0;
    std::function<void()> whenFull;  // called once, as the room runs out
};

FullDisk& TheFullDisk()
{
    static FullDisk disk;
    return disk;
}

// How many of `wanted` bytes may go into `fd` now, taken from the room of a test's full disk when
// the file is on it (`counted`); all of them elsewhere.
std::size_t Room(int fd, std::size_t wanted, bool& counted)
{
    FullDisk& disk = TheFullDisk();
    counted = false;
    if (!disk.on) return wanted;
    std::unique_lock lock(disk.mutex);
    if (!disk.on) return wanted;
    std::error_code ec;
    const fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec || file.string().rfind(disk.folder, 0) != 0) return wanted;
    counted = true;
    const std::size_t room = static_cast<std::size_t>(std::min<std::uintmax_t>(wanted, disk.room));
    disk.room -= room;
    if (room == 0 && disk.whenFull) {
        const std::function<void()> full = std::exchange(disk.whenFull, nullptr);
        lock.unlock();
        full();
    }
    return room;
}

// Gives back the room a write took but did not use.
void Unused(std::size_t n)
{
    FullDisk& disk = TheFullDisk();
    std::lock_guard lock(disk.mutex);
    if (disk.on) disk.room += n;
}

} // namespace

FullDiskForTests::FullDiskForTests(const fs::path& folder, std::uintmax_t room, std::function<void()> whenFull)
{
    FullDisk& disk = TheFullDisk();
    std::lock_guard lock(disk.mutex);
    disk.on = true;
    disk.folder = (fs::weakly_canonical(folder) / "").string();
    disk.room = room;
    disk.whenFull = std::move(whenFull);
}

FullDiskForTests::~FullDiskForTests()
{
    FullDisk& disk = TheFullDisk();
    std::lock_guard lock(disk.mutex);
    disk.on = false;
    disk.whenFull = nullptr;
}

bool WriteWhole(int fd, std::string_view bytes, std::size_t* written)
{
    if (written) *written = 0;
    while (!bytes.empty()) {
        bool counted = false;
        const std::size_t room = Room(fd, bytes.size(), counted);
        if (room == 0) {
            errno = ENOSPC;
            return false;
        }
        const ssize_t n = ::write(fd, bytes.data(), room);
        const std::size_t wrote = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (counted && wrote < room) Unused(room - wrote);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(wrote);
        if (written) *written += wrote;
    }
    return true;
}

bool AppendWhole(int fd, std::string_view bytes, FileSync sync)
{
    // Every writer of the program appends under the file's lock, the capture logs as the output
    // files, across programs and slots: no line of theirs lands among this append's bytes, so what
    // a cut-back takes is this append's alone.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        const int err = errno;
        ::flock(fd, LOCK_UN);
        errno = err;
        return false;
    }
    std::size_t written = 0;
    const bool ok = WriteWhole(fd, bytes, &written) && (sync != FileSync::Durable || ::fsync(fd) == 0);
    const int err = errno;
    if (!ok) {
        // Cut back what this append added, while its bytes are still the file's last ones: a line
        // that an outside writer (one that takes no lock) added before them stays, and one added
        // behind them is never cut (nothing is). The cut made durable too, or a crash could bring
        // the part back. When the cut fails as well nothing more can be done here: the write's
        // failure is the one reported.
        struct stat now {};
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        const off_t from = end - static_cast<off_t>(written);
        if (written > 0 && from >= before.st_size && ::fstat(fd, &now) == 0 && now.st_size == end &&
            ::ftruncate(fd, from) == 0)
            ::fsync(fd);
    }
    ::flock(fd, LOCK_UN);
    errno = err;
    return ok;
}

bool AppendToFile(const fs::path& file, std::string_view bytes, std::string* error, const AppendOptions& options)
{
    // A file that is taken away between the look and the open, or appears between the look and
    // the making, sends the append round again; it settles at once unless something races it
    // without end.
    for (int round = 0; round < 16; ++round) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return Failed(error, file, "not a regular file:", EISDIR);
        // Non-blocking, so that a FIFO put in the file's place cannot hold the writer.
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                return Failed(error, file, "not a regular file:", EISDIR);
            }
            if (options.at && static_cast<std::uintmax_t>(st.st_size) != *options.at) {
                ::close(fd);
                return Failed(error, file, "changed while the write waited:", ESTALE);
            }
            At(options, AppendStep::Opened);
            const bool ok = AppendWhole(fd, bytes, options.together ? FileSync::ReaderSafeOnly : FileSync::Durable);
            const int err = errno;
            ::close(fd);
            if (ok && options.together) options.together->File(file);
            return ok || Failed(error, file, "cannot add to", err);
        }
        if (errno != ENOENT) return Failed(error, file, "cannot open", errno);
        if (options.at && *options.at != 0) return Failed(error, file, "changed while the write waited:", ESTALE);
        At(options, AppendStep::Missing);
        std::string why;
        if (WriteFileAtomic(file, bytes, &why, options.together ? FileSync::ReaderSafeOnly : FileSync::Durable,
                            OnExisting::Keep)) {
            if (options.together) options.together->File(file);
            return true;
        }
        if (errno != EEXIST) {
            const int err = errno;
            if (error) *error = why;
            errno = err;
            return false;
        }
        // Another file took the name meanwhile: the bytes go on its end.
    }
    return Failed(error, file, "kept changing while appended to:", EAGAIN);
}

std::optional<std::uintmax_t> AppendPlace(const fs::path& file)
{
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (st.type() == fs::file_type::not_found)
        return 0;
    if (ec || st.type() != fs::file_type::regular)
        return std::nullopt;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec)
        return std::nullopt;
    return size;
}

std::string StillToAppend(const fs::path& file, std::string_view bytes, std::uintmax_t at)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size <= at)
        return std::string(bytes);
    std::ifstream in(file, std::ios::binary);
    std::string there(static_cast<std::size_t>(std::min<std::uintmax_t>(size - at, bytes.size())), '\0');
    if (!in.seekg(static_cast<std::streamoff>(at)) || !in.read(there.data(), static_cast<std::streamsize>(there.size())))
        return std::string(bytes);
    if (bytes.substr(0, there.size()) != there)
        return std::string(bytes);
    // All of them, or their beginning at the file's end: the rest of a write cut short.
    return std::string(bytes.substr(there.size()));
}

void KillPointForTests(const char* step)
{
    const char* at = std::getenv("QZ_TEST_KILL_AT");
    if (!at) return;
    // "<step>:<n>": the nth time the step is reached.
    const char* colon = std::strchr(at, ':');
    const std::size_t length = colon ? static_cast<std::size_t>(colon - at) : std::strlen(at);
    if (std::strlen(step) != length || std::strncmp(at, step, length) != 0) return;
    static int reached = 0;
    if (!colon || ++reached == std::atoi(colon + 1))
        std::raise(SIGKILL);
}

} // namespace qz
