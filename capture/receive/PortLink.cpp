#include "capture/receive/PortLink.h"

namespace qz::receive {

using serial::WaitResult;
using serial::Waiter;

WaitResult PortLink::Next(unsigned char& b, std::int64_t deadlineMs)
{
    for (;;) {
        // A stop ends the read even while bytes keep coming: a line that never goes quiet would
        // otherwise never let the loop see it.
        if (waiter_.StopRequested())
            return WaitResult::Stopped;
        if (pos_ < ahead_.size()) {
            b = static_cast<unsigned char>(ahead_[pos_++]);
            return WaitResult::Ok;
        }
        const long waiting = port_.Available();
        if (waiting < 0)
            return WaitResult::PortLost;
        if (waiting > 0) {
            bool failed = false;
            const std::string bytes = port_.Read(static_cast<std::size_t>(waiting), &failed);
            if (failed)
                return WaitResult::PortLost;
            if (pos_ == ahead_.size()) {
                // Keep the last byte taken so that Unget still works after the refill.
                ahead_.erase(0, pos_ > 0 ? pos_ - 1 : 0);
                pos_ = ahead_.size();
            }
            ahead_ += bytes;
            continue;
        }
        const WaitResult r = waiter_.Wait(&port_, Waiter::Want::Read, deadlineMs);
        if (r != WaitResult::Ok)
            return r;
    }
}

WaitResult PortLink::Send(std::string_view bytes)
{
    // The whole write has the port's time-out and 10 ms a byte, as a serial write of the system.
    const std::int64_t deadline = waiter_.NowMs() + writeTimeOutMs_ + 10 * static_cast<std::int64_t>(bytes.size());
    while (!bytes.empty()) {
        const long n = port_.Write(bytes);
        if (n < 0)
            return WaitResult::PortLost;
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        const WaitResult r = waiter_.Wait(&port_, Waiter::Want::Write, deadline);
        if (r == WaitResult::Idle) {
            // The peer reads nothing: what could not go is dropped, so that a later answer does not
            // leave behind it; the port itself is still there.
            port_.Purge(false, true);
            return r;
        }
        if (r != WaitResult::Ok)
            return r == WaitResult::Stopped ? r : WaitResult::PortLost;
    }
    return WaitResult::Ok;
}

std::string PortLink::TakeUnread()
{
    std::string unread = ahead_.substr(pos_);
    ahead_.clear();
    pos_ = 0;
    const long waiting = port_.Available();
    if (waiting > 0)
        unread += port_.Read(static_cast<std::size_t>(waiting));
    return unread;
}

std::string PortLink::Purge()
{
    std::string dropped = TakeUnread();
    port_.Purge(true, false);
    return dropped;
}

} // namespace qz::receive
