#pragma once
// A link-folder input that this thread cannot read while the guard lives, also when the tests run as
// root: the file's mode goes to 0 and the capabilities that pass over file modes leave the thread's
// effective set (they stay permitted and come back at the end). Holds() says whether it worked.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace qz::parsers::test {

class UnreadableFile {
public:
    explicit UnreadableFile(std::filesystem::path file) : file_(std::move(file))
    {
        std::filesystem::permissions(file_, std::filesystem::perms::none);
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~UnreadableFile()
    {
        if (lowered_)
            ::syscall(SYS_capset, &header_, saved_);
        std::error_code ec;
        std::filesystem::permissions(file_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool Holds() const { return !std::ifstream(file_).is_open(); }

private:
    std::filesystem::path file_;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

} // namespace qz::parsers::test
