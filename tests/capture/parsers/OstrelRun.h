#pragma once
// Starting the built Ostrel for a road test and seeing it end, with the small file helpers those
// tests read their results with.
#include "main/foundation/AtomicFile.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace qz::test {

inline std::string ReadBytes(const std::filesystem::path& p)
{
    std::string bytes;
    qz::ReadFileBytes(p, bytes);
    return bytes;
}

inline std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        files.push_back(it->path());
    return files;
}

// Starts Ostrel (offscreen) with the command-line texts after the program path; -1 when it could
// not be started.
inline pid_t StartOstrel(std::vector<std::string> tail)
{
    tail.insert(tail.begin(), (BinDir() / "Ostrel").string());
    std::vector<char*> argv;
    for (auto& a : tail)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits (bounded) for a program that ends by itself; false when it had to be killed.
inline bool WaitForEnd(pid_t pid)
{
    int status = 0;
    if (WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
        return true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

} // namespace qz::test
