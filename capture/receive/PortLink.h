#pragma once
// Bytes in and out of any serial port through a waiter, for the protocol engines that drive a port
// themselves (Ostrel2's loops): a read-ahead so that bytes after a unit stay for the next reader,
// sends that give up on a stalled line, and pauses a stop ends early.
#include "serial/Port.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::receive {

class PortLink {
public:
    // `writeTimeOutMs`: the port's write time-out, the time a send may take besides 10 ms a byte.
    PortLink(serial::Port& port, serial::Waiter& waiter, std::int64_t writeTimeOutMs = kDefaultWriteTimeOutMs)
        : port_(port), waiter_(waiter), writeTimeOutMs_(writeTimeOutMs)
    {
    }

    // The next byte, waiting for it until `deadlineMs` (< 0: no limit): Ok, Idle (none in time),
    // Stopped (a stop was asked for, also with bytes waiting), PortLost (the device failed or went
    // away).
    serial::WaitResult Next(unsigned char& b, std::int64_t deadlineMs);
    // The bytes taken off the line with the last one and not read yet: what one read of the
    // device brought, beyond the byte Next returned.
    std::size_t Buffered() const { return ahead_.size() - pos_; }
    // Puts the byte just taken back.
    void Unget()
    {
        if (pos_ > 0)
            --pos_;
    }
    // Writes every byte: Ok, Stopped, PortLost when the device failed, or Idle when they were not
    // all taken within the write time-out and 10 ms a byte (the peer does not read; the bytes not
    // taken are dropped).
    serial::WaitResult Send(std::string_view bytes);
    // A pause; Stopped when a stop ends it early.
    serial::WaitResult Pause(std::int64_t ms) { return waiter_.Sleep(ms); }
    // Drops what is read ahead and what the device holds, and returns those bytes (the device's read
    // right before its purge) for the caller to keep: a purge drops nothing without trace.
    [[nodiscard]] std::string Purge();
    // What came and was not taken yet (read ahead, and what the device still holds), taken out, for
    // a reader that ends before it got to those bytes to keep them.
    [[nodiscard]] std::string TakeUnread();
    std::int64_t NowMs() { return waiter_.NowMs(); }
    bool StopRequested() const { return waiter_.StopRequested(); }

    // The serial port class's write time-out when the settings give none.
    static constexpr std::int64_t kDefaultWriteTimeOutMs = 1000;

private:
    serial::Port& port_;
    serial::Waiter& waiter_;
    std::int64_t writeTimeOutMs_;
    std::string ahead_;
    std::size_t pos_ = 0;
};

} // namespace qz::receive
