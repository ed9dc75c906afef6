#include "main/mainwindow/StrayPrograms.h"

#include "main/foundation/SystemQueries.h"

#include <algorithm>

namespace qz::mainwindow {

std::vector<pid_t> StrayCapturePrograms(const std::filesystem::path& dataFolder, const std::set<pid_t>& held,
                                        const std::filesystem::path& procRoot)
{
    std::vector<pid_t> out = qz::OstrelPidList(dataFolder, procRoot);
    std::erase_if(out, [&held](pid_t pid) { return held.count(pid) != 0; });
    return out;
}

} // namespace qz::mainwindow
