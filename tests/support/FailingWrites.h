#pragma once
// Makes every write into a folder fail for the life of the object, also for root (which ignores
// permissions): the folder becomes read-only, and under root a file-size limit of one byte (with
// SIGXFSZ ignored) stops any write that would add data. Restored at the end of the scope.
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace qz::test {

class FailingWrites {
public:
    explicit FailingWrites(std::filesystem::path folder) : folder_(std::move(folder))
    {
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = old_;
        tiny.rlim_cur = 1;
        if (geteuid() == 0) setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FailingWrites()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

private:
    std::filesystem::path folder_;
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

} // namespace qz::test
