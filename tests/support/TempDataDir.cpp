#include "tests/support/TempDataDir.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <system_error>

namespace qz::test {

TempDataDir::TempDataDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "qz-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        hadXdg_ = true;
        oldXdg_ = old;
    }
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
}

TempDataDir::~TempDataDir()
{
    if (hadXdg_) setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void PreferMemoryTemporaryFolder()
{
    constexpr long kTmpfsMagic = 0x01021994;
    // Room for the largest tests (copies of some 20 MB, a few at once) many times over; a small
    // memory file system (a container's 64 MB) is left alone.
    constexpr unsigned long long kRoom = 2ull << 30;
    struct statfs fs {};
    if (std::getenv("TMPDIR") || ::statfs("/dev/shm", &fs) != 0 || fs.f_type != kTmpfsMagic ||
        static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_bsize) < kRoom)
        return;
    setenv("TMPDIR", "/dev/shm", 0);
}

std::filesystem::path OtherFileSystemFolder()
{
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    struct stat mine {};
    if (ec || ::stat(temp.c_str(), &mine) != 0)
        return {};
    for (const char* candidate : {"/dev/shm", "/var/tmp", "/tmp"}) {
        struct stat other {};
        if (::stat(candidate, &other) == 0 && S_ISDIR(other.st_mode) && other.st_dev != mine.st_dev)
            return candidate;
    }
    return {};
}

std::filesystem::path Fixture(const std::string& relative)
{
    return std::filesystem::path(QZ_FIXTURES_DIR) / relative;
}

std::filesystem::path BinDir()
{
    if (const char* env = std::getenv("QZ_BIN_DIR")) return env;
    return QZ_BIN_DIR;
}

} // namespace qz::test
