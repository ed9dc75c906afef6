#include "serial/PollWaiter.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>

namespace qz::serial {

const char* ToString(WaitResult r)
{
    switch (r) {
    case WaitResult::Ok: return "Ok";
    case WaitResult::Stopped: return "Stopped";
    case WaitResult::Idle: return "Idle";
    case WaitResult::PortLost: return "PortLost";
    }
    return "?";
}

std::int64_t PollWaiter::NowMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

WaitResult PollWaiter::Wait(Port* port, Want want, std::int64_t deadlineMs)
{
    // While DSR holds sending there is nothing to poll for: look at the line again every 10 ms.
    constexpr int kHeldRecheckMs = 10;
    if (!port)
        want = Want::Time;
    for (;;) {
        if (stop_.IsSet())
            return WaitResult::Stopped;
        const std::int64_t now = NowMs();
        if (want == Want::Read) {
            const long n = port->Available();
            if (n > 0)
                return WaitResult::Ok;
            if (n < 0)
                return WaitResult::PortLost;
        }
        const bool held = want == Want::Write && port->WriteHeld();
        if (deadlineMs >= 0 && now >= deadlineMs)
            return want == Want::Time ? WaitResult::Ok : WaitResult::Idle;

        int timeout = deadlineMs < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(deadlineMs - now, 1 << 30));
        if (held)
            timeout = timeout < 0 ? kHeldRecheckMs : std::min(timeout, kHeldRecheckMs);
        pollfd fds[2] = {{stop_.Fd(), POLLIN, 0}, {-1, 0, 0}};
        nfds_t count = 1;
        if (want != Want::Time && !held && port->PollFd() >= 0) {
            fds[1] = {port->PollFd(), static_cast<short>(want == Want::Read ? POLLIN : POLLOUT), 0};
            count = 2;
        }
        const int r = ::poll(fds, count, timeout);
        if (r < 0 && errno != EINTR)
            return WaitResult::PortLost;
        if (count == 2 && fds[1].revents) {
            if (want == Want::Write && (fds[1].revents & POLLOUT))
                return WaitResult::Ok;
            if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // Bytes that came before the hang-up are still handed out first.
                if (want == Want::Read && port->Available() > 0)
                    return WaitResult::Ok;
                return WaitResult::PortLost;
            }
        }
    }
}

} // namespace qz::serial
