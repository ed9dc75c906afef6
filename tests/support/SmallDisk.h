#pragma once
// A small file system of its own (tmpfs) on a folder for the life of the object, for the tests of
// a disk that fills. Where mounting is not allowed (no root, a container without the right),
// Mounted() is false and Why() says why: the test skips.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace qz::test {

class SmallDisk {
public:
    explicit SmallDisk(std::filesystem::path folder, const char* size = "size=256k") : folder_(std::move(folder))
    {
        std::filesystem::create_directories(folder_);
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, size) == 0) mounted_ = true;
        else why_ = std::string("a small file system cannot be mounted here: ") + std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

    // The rest of the disk taken by a file of its own; Free gives it back.
    void Fill() const
    {
        std::ofstream filler(Filler(), std::ios::binary);
        const std::string page(4096, 'F');
        while (filler.write(page.data(), page.size()) && filler.flush()) {
        }
    }
    void Free() const { std::filesystem::remove(Filler()); }

private:
    std::filesystem::path Filler() const { return folder_ / "filler"; }

    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace qz::test
