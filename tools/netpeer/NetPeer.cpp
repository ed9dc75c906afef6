// QzNetPeer: plays a network instrument for end-to-end tests, as TCP client, TCP server or UDP peer.
//
//   QzNetPeer <script file>
//
// Exits 0 when the whole script ran ("ok" on standard output), 2 when a wait ran out (the reason on
// standard error), 1 on a usage or script error.
//
// Script: one command per line; blank lines and lines starting with "#" are ignored.
//
//   listen                     listen on 127.0.0.1, a free port; prints "port <n>"
//   accept <ms>                wait for the program to connect
//   from <host>                the source address of every later `connect` (a peer of another
//                              address on the loopback, 127.x.y.z)
//   connect <host> <port> <ms> connect, trying again until it works or the time is up (the program
//                              may still be starting)
//   udp                        bind a UDP socket on 127.0.0.1, a free port; prints "port <n>"
//   to <host> <port>           where UDP `send` goes
//   send <bytes>               write the bytes (TCP) or send them as one datagram (UDP)
//   flood <n>                  write n bytes "x" that never make a message; stops quietly when the
//                              program closes the connection on them
//   trickle <n> <ms>           write n bytes "x", one every ms (a slow peer that never completes a
//                              message); stops quietly when the program closes the connection
//   expect <ms> <bytes>        read until these bytes have come; bytes before them are skipped
//   silent <ms>                nothing may come for this long (a refused peer gets no answer)
//   close                      close the TCP connection
//   halfclose                  close the sending side only; answers can still be read
//   closed <ms>                wait until the program closes the connection
//   go                         wait for a line on standard input (the test says when to go on)
//   say <text>                 print the text on standard output (the test knows how far it got)
//
// <bytes>: the rest of the line, with \r \n \t \\ and \xHH for any byte.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int g_listen = -1, g_conn = -1, g_udp = -1;
std::string g_from;  // source address of a connect; empty: the system's choice
sockaddr_in g_to{};
std::string g_received;  // bytes read and not yet consumed by an `expect`

[[noreturn]] void Fail(int code, const std::string& why) {
    std::cerr << "QzNetPeer: " << why << "\n";
    std::exit(code);
}

std::string Bytes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

int Data() { return g_udp >= 0 ? g_udp : g_conn; }

// Reads what comes within `until`; false when the connection closed.
bool ReadSome(Clock::time_point until) {
    const int fd = Data();
    if (fd < 0) Fail(1, "no connection to read from");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left > 0 ? left : 0)) <= 0) return true;
    char buf[65536];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0 && g_udp < 0) return false;  // closed or reset by the program
    if (n > 0) g_received.append(buf, static_cast<std::size_t>(n));
    return true;
}

void Run(const std::string& cmd, std::istringstream& rest, const std::string& line) {
    auto tail = [&] {
        std::string t;
        std::getline(rest, t);
        if (!t.empty() && t[0] == ' ') t.erase(0, 1);
        return Bytes(t);
    };
    if (cmd == "listen") {
        g_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(0);
        if (bind(g_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(g_listen, 4) != 0)
            Fail(1, "cannot listen");
        std::cout << "port " << BoundPort(g_listen) << std::endl;
    } else if (cmd == "accept") {
        int ms = 0;
        rest >> ms;
        pollfd p{g_listen, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) Fail(2, "nobody connected");
        g_conn = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
    } else if (cmd == "connect") {
        std::string host;
        int port = 0, ms = 0;
        rest >> host >> port >> ms;
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            g_conn = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (!g_from.empty()) {
                sockaddr_in src = Loopback(0);
                inet_pton(AF_INET, g_from.c_str(), &src.sin_addr);
                if (bind(g_conn, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) Fail(1, "cannot bind " + g_from);
            }
            sockaddr_in a = Loopback(port);
            inet_pton(AF_INET, host.c_str(), &a.sin_addr);
            if (connect(g_conn, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
            close(g_conn);
            if (Clock::now() > until) Fail(2, "cannot connect to " + host + ":" + std::to_string(port));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the program is still starting
        }
        g_received.clear();
    } else if (cmd == "from") {
        rest >> g_from;
    } else if (cmd == "udp") {
        g_udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(0);
        if (bind(g_udp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Fail(1, "cannot bind");
        std::cout << "port " << BoundPort(g_udp) << std::endl;
    } else if (cmd == "to") {
        std::string host;
        int port = 0;
        rest >> host >> port;
        g_to = Loopback(port);
        inet_pton(AF_INET, host.c_str(), &g_to.sin_addr);
    } else if (cmd == "send") {
        const std::string bytes = tail();
        if (g_udp >= 0) {
            if (sendto(g_udp, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&g_to), sizeof g_to) < 0)
                Fail(2, "send failed");
        } else if (g_conn < 0 || send(g_conn, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) {
            Fail(2, "send failed");
        }
    } else if (cmd == "flood") {
        std::size_t n = 0;
        rest >> n;
        const std::string chunk(65536, 'x');
        while (n > 0) {
            const std::size_t k = n < chunk.size() ? n : chunk.size();
            const ssize_t w = send(g_conn, chunk.data(), k, MSG_NOSIGNAL);
            if (w <= 0) break;
            n -= static_cast<std::size_t>(w);
        }
    } else if (cmd == "trickle") {
        std::size_t n = 0;
        int ms = 0;
        rest >> n >> ms;
        for (; n > 0; --n) {
            if (send(g_conn, "x", 1, MSG_NOSIGNAL) <= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));  // the peer's own pace
        }
    } else if (cmd == "expect") {
        int ms = 0;
        rest >> ms;
        const std::string want = tail();
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto at = g_received.find(want);
            if (at != std::string::npos) {
                g_received.erase(0, at + want.size());
                break;
            }
            if (Clock::now() > until) Fail(2, "not received: " + line);
            if (!ReadSome(until)) Fail(2, "closed before: " + line);
        }
    } else if (cmd == "silent") {
        int ms = 0;
        rest >> ms;
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until && g_received.empty())
            if (!ReadSome(until)) break;
        if (!g_received.empty()) Fail(2, "received while silent: " + g_received);
    } else if (cmd == "close") {
        if (g_conn >= 0) close(g_conn);
        g_conn = -1;
    } else if (cmd == "halfclose") {
        if (g_conn >= 0) shutdown(g_conn, SHUT_WR);
    } else if (cmd == "closed") {
        int ms = 0;
        rest >> ms;
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (!ReadSome(until)) break;
            if (Clock::now() > until) Fail(2, "still connected");
        }
        close(g_conn);
        g_conn = -1;
    } else if (cmd == "go") {
        std::string ignored;
        std::getline(std::cin, ignored);
    } else if (cmd == "say") {
        std::cout << tail() << std::endl;
    } else {
        Fail(1, "unknown command: " + line);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) Fail(1, "usage: QzNetPeer <script file>");
    std::ifstream script(argv[1]);
    if (!script) Fail(1, std::string("cannot read ") + argv[1]);
    std::string line;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        Run(cmd, in, line);
    }
    std::cout << "ok" << std::endl;
    return 0;
}
