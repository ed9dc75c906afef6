#pragma once
// The stop request of a receive worker: a flag the worker can test and an eventfd its waits poll, so
// a stop pressed on the window ends any wait at once without busy polling.
#include <atomic>

namespace qz::serial {

class StopEvent {
public:
    StopEvent();
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    // Safe from any thread.
    void Set();
    // Called by the worker before it starts a new communication.
    void Clear();
    bool IsSet() const { return set_.load(std::memory_order_acquire); }
    // Readable while the event is set.
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    std::atomic<bool> set_{false};
};

} // namespace qz::serial
