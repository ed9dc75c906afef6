#include "base/foundation/LogWriter.h"

#include "base/foundation/AppendOnce.h"
#include "base/foundation/TextCodec.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {
namespace {

std::tm LocalTm(std::chrono::system_clock::time_point t)
{
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm {};
    localtime_r(&tt, &tm);
    return tm;
}

// Waits for the lock every writer of the log takes on the file itself, whatever thread or
// program it runs in.
bool LockFile(int fd)
{
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

// The open file is still the one that bears the log's name (another writer may have moved it
// aside while this one waited for its lock).
bool StillNamed(int fd, const std::filesystem::path& path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

std::string LogLineText(std::string_view text)
{
    // Line ends a program puts at the end of its own line (an empty line after it) stay.
    std::size_t end = text.size();
    while (end >= 2 && text.substr(end - 2, 2) == "\r\n") end -= 2;
    std::string out;
    out.reserve(text.size());
    for (const char c : text.substr(0, end)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 0x20 && u != 0x7F) || c == '\t') {
            out += c;
            continue;
        }
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02X", u);
        out += code;
    }
    out.append(text.substr(end));
    return out;
}

std::string LogTimeText(std::chrono::system_clock::time_point t)
{
    std::tm tm = LocalTm(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

LogWriter::LogWriter(std::filesystem::path folder, LogFileFormat format, Clock clock)
    : folder_(std::move(folder)), format_(std::move(format)), clock_(std::move(clock))
{
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

void LogWriter::setFolder(std::filesystem::path folder)
{
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
}

std::filesystem::path LogWriter::folder() const
{
    std::lock_guard lock(mutex_);
    return folder_;
}

std::filesystem::path LogWriter::file() const
{
    std::lock_guard lock(mutex_);
    return folder_ / format_.fileName;
}

bool LogWriter::LogWrite(std::string_view code, std::string_view message)
{
    std::lock_guard lock(mutex_);
    const std::filesystem::path path = folder_ / format_.fileName;
    std::optional<std::chrono::system_clock::time_point> now;
    // Several writers (windows, report jobs on their worker thread, other programs) share one log.
    // The size test, the move aside and the line happen under a lock on the log file itself, so two
    // writers never both find it too large: the second would move the first one's fresh log over
    // the day's copy, and the old log with it would be gone.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        if (!LockFile(fd)) {
            ::close(fd);
            return false;
        }
        if (!StillNamed(fd, path)) {  // moved aside meanwhile: write to the log that bears the name now
            ::close(fd);
            continue;
        }
        if (!now) now = clock_();  // the time of the line and of its rotation, taken under the lock
        struct stat st {};
        if (::fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > format_.maxBytes) {
            const std::string day = LogTimeText(*now).substr(0, 10);
            const std::filesystem::path rotated = folder_ / (format_.rotatedPrefix + day + ".log");
            // rename replaces that day's earlier copy in one step and leaves the log in place when it
            // fails, so no line is ever dropped by the rotation; the line then starts the new log.
            std::error_code ec;
            std::filesystem::rename(path, rotated, ec);
            if (!ec) {
                ::close(fd);
                continue;
            }
        }
        // A line the disk cuts short is taken back, so the next line never joins its remains.
        const std::string bytes =
            ToCp932(LogLineText(std::string(code) + "-" + LogTimeText(*now) + " " + std::string(message)) + "\r\n");
        const bool ok = AppendWhole(fd, bytes, FileSync::ReaderSafeOnly);
        return ::close(fd) == 0 && ok;  // the close releases the lock
    }
    return false;
}

} // namespace qz
