#include "main/mainwindow/StrayPrograms.h"

#include "main/foundation/AtomicFile.h"

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qz::mainwindow {

std::vector<pid_t> StrayCapturePrograms(const fs::path& dataFolder, const std::set<pid_t>& held,
                                        const fs::path& procRoot)
{
    std::vector<pid_t> out;
    std::error_code ec;
    const uid_t me = ::geteuid();
    const std::string folder = dataFolder.lexically_normal().string();
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (held.count(pid)) continue;
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || st.st_uid != me) continue;
        std::error_code lec;
        std::string exe = fs::read_symlink(it->path() / "exe", lec).filename().string();
        if (lec) continue;
        if (auto cut = exe.find(" (deleted)"); cut != std::string::npos) exe.erase(cut);
        if (exe != "Ostrel" && exe != "Ostrel2" && exe != "Ostrel3") continue;
        std::string cmdline;
        if (!qz::ReadFileBytes(it->path() / "cmdline", cmdline)) continue;
        bool ours = false;
        size_t pos = 0;
        while (pos < cmdline.size()) {
            size_t end = cmdline.find('\0', pos);
            if (end == std::string::npos) end = cmdline.size();
            std::string arg = cmdline.substr(pos, end - pos);
            if (fs::path(arg).lexically_normal().string() == folder || arg.find("=" + folder + "=") != std::string::npos)
                ours = true;
            pos = end + 1;
        }
        if (ours) out.push_back(pid);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace qz::mainwindow
