#pragma once
// Peak resident memory of a process, from /proc/<pid>/status: the benchmarks that show how much
// memory one big input takes above the idle program.
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/types.h>

namespace qz::bench {

// "VmRSS" (now) or "VmHWM" (the peak since the start or the last ResetPeak) in kB; -1 when unknown.
inline long StatusKb(const char* field, pid_t pid = 0)
{
    std::ifstream status(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    const std::string want = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(want, 0) == 0) return std::atol(line.c_str() + want.size());
    return -1;
}

// Starts this process's peak again from its present resident memory.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace qz::bench
