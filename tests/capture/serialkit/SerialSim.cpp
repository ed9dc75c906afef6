#include "tests/capture/serialkit/SerialSim.h"

#include "base/foundation/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qz::serial::test {

SerialSim::SerialSim(const std::filesystem::path& binDir, const std::string& script)
{
    char tmpl[] = "/tmp/qzsimXXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    ::close(fd);
    scriptPath_ = tmpl;
    if (!qz::WriteFileAtomic(scriptPath_, script))
        throw std::runtime_error("cannot write the script");

    int pipeFds[2], inFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0 || ::pipe2(inFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, inFds[0], STDIN_FILENO);
    const std::string program = (binDir / "QzSerialSim").string();
    const std::string scriptArg = scriptPath_.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(scriptArg.c_str()), nullptr};
    const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ::close(inFds[0]);
    out_ = pipeFds[0];
    in_ = inFds[1];
    if (rc != 0)
        throw std::runtime_error("cannot start " + program);

    // The first line is the device.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (device_.empty() || device_.back() != '\n') {
        pollfd p{out_, POLLIN, 0};
        if (std::chrono::steady_clock::now() > end || ::poll(&p, 1, 1000) < 0)
            throw std::runtime_error("the simulator gave no device");
        if (!(p.revents & (POLLIN | POLLHUP)))
            continue;
        char c = 0;
        if (::read(out_, &c, 1) != 1)
            throw std::runtime_error("the simulator ended early");
        device_.push_back(c);
    }
    device_.pop_back();
}

void SerialSim::Go()
{
    [[maybe_unused]] const auto n = ::write(in_, "go\n", 3);
}

bool SerialSim::WaitSaid(const std::string& word, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    while (!ended_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd p{out_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        char c = 0;
        if (::read(out_, &c, 1) != 1)
            return false;
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        if (line == word)
            return true;
        line.clear();
    }
    return false;
}

int SerialSim::Finish(int timeoutMs)
{
    if (!ended_) {
        // The simulator's output closes when it ends: read it to the end within the bound.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            pollfd p{out_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) == 0) {
                ::kill(pid_, SIGKILL);
                break;
            }
            char buf[256];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
        ::waitpid(pid_, &status_, 0);
        ended_ = true;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

SerialSim::~SerialSim()
{
    if (!ended_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
    if (out_ >= 0)
        ::close(out_);
    if (in_ >= 0)
        ::close(in_);
    std::error_code ec;
    std::filesystem::remove(scriptPath_, ec);
}

} // namespace qz::serial::test
