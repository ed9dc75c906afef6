#include "main/send/frame/HeldFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qz::send {

bool FileHeld(const std::filesystem::path& p)
{
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool StillHeldAfterWaits(const SendEnvironment& env, const std::filesystem::path& p)
{
    for (int i = 0; i < 3; ++i) {
        if (!FileHeld(p)) return false;
        env.Sleep(std::chrono::milliseconds(1000));
    }
    return FileHeld(p);
}

} // namespace qz::send
