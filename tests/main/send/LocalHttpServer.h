#pragma once
// A tiny HTTP server on 127.0.0.1 for the page calls: it records the request targets and either
// answers at once (with the given HTTP status) or never answers (until it is stopped), to stand
// for a hung page.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz::send::test {

class LocalHttpServer {
public:
    enum class Mode { Answer, Silent };
    explicit LocalHttpServer(Mode mode, int status = 200);
    ~LocalHttpServer();
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> targets();

private:
    void Run();
    Mode mode_;
    int status_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> targets_;
    std::vector<int> held_;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
int UnusedPort();

} // namespace qz::send::test
