#include "base/foundation/LogWriter.h"

#include "base/foundation/AppendOnce.h"
#include "base/foundation/TextCodec.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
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

// Appends one whole line or nothing: a write cut short (disk full, file size limit) is taken back,
// so the next line never joins the remains of this one.
bool AppendBytes(const std::filesystem::path& path, const std::string& bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = AppendWhole(fd, bytes, FileSync::ReaderSafeOnly);
    return ::close(fd) == 0 && ok;
}

} // namespace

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
    auto now = clock_();
    std::filesystem::path path = folder_ / format_.fileName;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > format_.maxBytes) {
        std::string day = LogTimeText(now).substr(0, 10);
        std::filesystem::path rotated = folder_ / (format_.rotatedPrefix + day + ".log");
        // rename replaces that day's earlier copy in one step and leaves the log in place when it
        // fails, so no line is ever dropped by the rotation.
        std::filesystem::rename(path, rotated, ec);
    }
    std::string line = std::string(code) + "-" + LogTimeText(now) + " " + std::string(message) + "\r\n";
    return AppendBytes(path, ToCp932(line));
}

} // namespace qz
