#pragma once
// The waiter of a real receive worker: poll(2) on the port, the stop eventfd and a deadline on the
// monotonic clock. An idle worker sleeps in the kernel; nothing spins.
#include "serial/Port.h"
#include "serial/StopEvent.h"

namespace qz::serial {

class PollWaiter final : public Waiter {
public:
    explicit PollWaiter(StopEvent& stop) : stop_(stop) {}
    std::int64_t NowMs() override;
    WaitResult Wait(Port* port, Want want, std::int64_t deadlineMs) override;
    bool StopRequested() const override { return stop_.IsSet(); }

private:
    StopEvent& stop_;
};

} // namespace qz::serial
