#include "serial/StopEvent.h"

#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qz::serial {

StopEvent::StopEvent()
{
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0)
        throw std::runtime_error("eventfd failed");
}

StopEvent::~StopEvent()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void StopEvent::Set()
{
    set_.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

void StopEvent::Clear()
{
    set_.store(false, std::memory_order_release);
    std::uint64_t value = 0;
    while (::read(fd_, &value, sizeof value) > 0) {
    }
}

} // namespace qz::serial
