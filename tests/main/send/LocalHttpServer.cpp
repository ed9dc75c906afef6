#include "tests/main/send/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::send::test {

namespace {
int Listen(int& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}
} // namespace

int UnusedPort()
{
    int port = 0;
    int fd = Listen(port);
    ::close(fd);
    return port;
}

LocalHttpServer::LocalHttpServer(Mode mode, int status) : mode_(mode), status_(status)
{
    listen_ = Listen(port_);
    thread_ = std::thread([this] { Run(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stop_ = true;
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listen_);
}

std::vector<std::string> LocalHttpServer::targets()
{
    std::lock_guard lock(mutex_);
    return targets_;
}

void LocalHttpServer::Run()
{
    while (!stop_) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int c = ::accept(listen_, nullptr, nullptr);
        if (c < 0) continue;
        std::string req;
        char buf[1024];
        while (req.find("\r\n\r\n") == std::string::npos) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 2000) <= 0) break;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.append(buf, static_cast<size_t>(n));
        }
        size_t sp1 = req.find(' ');
        size_t sp2 = req.find(' ', sp1 + 1);
        {
            std::lock_guard lock(mutex_);
            if (sp1 != std::string::npos && sp2 != std::string::npos) targets_.push_back(req.substr(sp1 + 1, sp2 - sp1 - 1));
        }
        if (mode_ == Mode::Silent) {
            held_.push_back(c);
            continue;
        }
        const std::string answer = "HTTP/1.0 " + std::to_string(status_) +
                                   " Answer\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(c);
    }
}

} // namespace qz::send::test
