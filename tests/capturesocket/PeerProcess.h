#pragma once
// Runs a program of the build (the network peer, OstrelS) as a child for end-to-end tests: its
// standard input and output are pipes, so a test can read the peer's "port <n>" line and tell it to
// go on. Every wait has a generous bound.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

extern char** environ;

namespace qz::socketcap::test {

class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~Child() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (toChild_ >= 0) ::close(toChild_);
        if (fromChild_ >= 0) ::close(fromChild_);
    }
    bool Started() const { return pid_ > 0; }
    // The next line of its output ("" when none came within the bound).
    std::string ReadLine() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string line;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fromChild_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c;
            if (::read(fromChild_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    void Go() { [[maybe_unused]] auto n = ::write(toChild_, "\n", 1); }
    void Signal(int sig) { ::kill(pid_, sig); }
    // Its exit code, -1 when it did not end within the bound (it is killed then).
    int Wait() {
        int status = 0;
        if (!qz::test::WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) return -1;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    bool exited_ = false;
};

// A loopback TCP port free at the moment of asking.
inline int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Writes a peer script and starts the peer on it.
inline std::filesystem::path WriteScript(const std::filesystem::path& folder, const std::string& name,
                                         const std::string& text) {
    const auto p = folder / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

inline std::string PeerPath() { return (qz::test::BinDir() / "QzNetPeer").string(); }

// Any bytes in the peer's notation: every byte as \xHH.
inline std::string PeerBytes(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(ch));
        out += hex;
    }
    return out;
}

// Messages in the peer's notation.
inline std::string ObsLine(const std::string& pid, const std::string& val = "98") {
    return "<OBS.HOR01>\\r\\n<HDR>\\r\\n<MSGVR V=\"100\"/>\\r\\n</HDR>\\r\\n<OBS>\\r\\n<PID V=\"" + pid +
           "\"/>\\r\\n<OBSTM V=\"2015/05/09 10:20:30\"/>\\r\\n<VAL V=\"" + val +
           "\"/>\\r\\n<UNIT V=\"mg/dL\"/>\\r\\n</OBS>\\r\\n</OBS.HOR01>\\r\\n";
}
inline const std::string kEndLine = "<END.HOR01>\\r\\n<HDR>\\r\\n</HDR>\\r\\n<END>\\r\\n</END>\\r\\n</END.HOR01>\\r\\n";
inline const std::string kAckEnd = "</ACK.HOR01>\\r\\n";

} // namespace qz::socketcap::test
