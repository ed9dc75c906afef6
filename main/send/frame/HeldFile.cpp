#include "main/send/frame/HeldFile.h"

#include "main/foundation/Files.h"
namespace qz::send {

bool FileHeld(const std::filesystem::path& p)
{
    return qz::FileLockCheck(p) == 1;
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
