#pragma once
// Capture programs left running that no slot of this main program holds: only processes of this
// user whose command line names this data folder count (never another user's, another data
// folder's, or a second main program's).
#include <filesystem>
#include <set>
#include <sys/types.h>
#include <vector>

namespace qz::mainwindow {

// Processes running Ostrel, Ostrel2 or Ostrel3 for `dataFolder`, of the calling user, in the
// order of their process IDs, without those in `held`.
std::vector<pid_t> StrayCapturePrograms(const std::filesystem::path& dataFolder, const std::set<pid_t>& held,
                                        const std::filesystem::path& procRoot = "/proc");

} // namespace qz::mainwindow
