#include "main/mainwindow/StrayPrograms.h"

#include "main/foundation/SystemQueries.h"


namespace qz::mainwindow {

std::vector<StrayProgram> StrayEntries(const std::vector<pid_t>& all, const std::set<pid_t>& held)
{
    std::vector<StrayProgram> out;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (held.count(all[i]) == 0) out.push_back({all[i], i});
    return out;
}

std::vector<pid_t> StrayCapturePrograms(const std::filesystem::path& dataFolder, const std::set<pid_t>& held,
                                        const std::filesystem::path& procRoot)
{
    std::vector<pid_t> out;
    for (const StrayProgram& s : StrayEntries(qz::OstrelPidList(dataFolder, procRoot), held)) out.push_back(s.pid);
    return out;
}

} // namespace qz::mainwindow
