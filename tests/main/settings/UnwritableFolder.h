#pragma once
// Makes a settings file and its folder read-only while alive. The tests run as root, which ignores
// permissions: a file-size limit of one byte stops root's writes as well.
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace qz::settings::test {

class UnwritableFolder {
public:
    UnwritableFolder(std::filesystem::path folder, const std::filesystem::path& file) : folder_(std::move(folder))
    {
        namespace fs = std::filesystem;
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = old_;
        tiny.rlim_cur = 1;
        if (geteuid() == 0) setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~UnwritableFolder()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    std::filesystem::path folder_;
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

} // namespace qz::settings::test
