#pragma once
// Capture programs left running that no slot of this main program holds: only processes of this
// user whose command line names this data folder count (never another user's, another data
// folder's, or a second main program's).
#include <cstddef>
#include <filesystem>
#include <set>
#include <sys/types.h>
#include <vector>

namespace qz::mainwindow {

// A capture program that no slot holds, with its place in the list of all capture programs of the
// data folder (held ones included): the log names it by that place.
struct StrayProgram {
    pid_t pid;
    std::size_t index;
    bool operator==(const StrayProgram&) const = default;
};
// The entries of `all` (every capture program, in list order) that are not in `held`.
std::vector<StrayProgram> StrayEntries(const std::vector<pid_t>& all, const std::set<pid_t>& held);

// Processes running Ostrel, Ostrel2 or Ostrel3 for `dataFolder`, of the calling user, in the
// order of their process IDs, without those in `held`.
std::vector<pid_t> StrayCapturePrograms(const std::filesystem::path& dataFolder, const std::set<pid_t>& held,
                                        const std::filesystem::path& procRoot = "/proc");

} // namespace qz::mainwindow
