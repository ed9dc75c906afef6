#pragma once
// The small interface between the port module and a serial device, so that tests can put a scripted
// fake port where a real one would be. The termios port (TermiosPort.h) is the real one.
#include "serial/LineSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::serial {

// How a wait ended: bytes (or room) are there, the stop event was set, the deadline passed, or the
// device went away (unplugged adapter, closed pseudo-terminal).
enum class WaitResult { Ok, Stopped, Idle, PortLost };

const char* ToString(WaitResult r);

class Port {
public:
    virtual ~Port() = default;

    // Bytes that can be read now without waiting; -1 when the device cannot be queried.
    virtual long Available() = 0;
    // Reads up to `max` bytes that are there now; never waits. Empty when none; -1 in `error` state
    // is reported through `failed`.
    virtual std::string Read(std::size_t max, bool* failed = nullptr) = 0;
    // Writes what the device takes now, never waits: the count written, 0 when it takes nothing now
    // (flow control holds it off), -1 on a device error.
    virtual long Write(std::string_view bytes) = 0;
    // True while DTR/DSR flow control holds sending (the line has no hardware flag for it here).
    virtual bool WriteHeld() { return false; }
    // Discards queued input and/or output.
    virtual bool Purge(bool input, bool output) = 0;

    virtual bool GetLine(LineSettings& out) = 0;
    virtual bool SetLine(const LineSettings& s) = 0;
    virtual bool GetFlow(Flow& out) = 0;
    virtual bool SetFlow(Flow f) = 0;
    // Largest receive queue the driver reports, 0 when it reports none.
    virtual std::size_t MaxInputQueue() { return 0; }
    virtual bool SetInputQueue(std::size_t /*bytes*/) { return true; }

    // File descriptor that becomes readable/writable with the device; -1 for ports without one.
    virtual int PollFd() const { return -1; }
};

// Waits on a port, the stop event and a deadline. One waiter serves one receive worker; the real one
// polls file descriptors (PollWaiter.h), the test one runs a virtual clock.
class Waiter {
public:
    enum class Want { Read, Write, Time };
    virtual ~Waiter() = default;
    // Milliseconds on a monotonic clock.
    virtual std::int64_t NowMs() = 0;
    // Waits until `port` has bytes (Want::Read) or room (Want::Write), the stop event is set, or
    // `deadlineMs` passes (a negative deadline never passes). With Want::Time only the deadline and
    // the stop event count, and reaching the deadline gives Ok.
    virtual WaitResult Wait(Port* port, Want want, std::int64_t deadlineMs) = 0;
    virtual bool StopRequested() const = 0;

    // A pause of `ms` milliseconds that a stop ends early (Stopped).
    WaitResult Sleep(std::int64_t ms) { return Wait(nullptr, Want::Time, NowMs() + (ms > 0 ? ms : 0)); }
};

} // namespace qz::serial
