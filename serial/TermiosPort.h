#pragma once
// The one termios core under every serial class of the system: exclusive open (TIOCEXCL + flock),
// raw mode, line settings (mark/space parity through CMSPAR), flow control, modem lines, break,
// purge, bytes waiting, and non-blocking reads and writes that a Waiter paces.
#include "serial/Port.h"

#include <memory>
#include <string>

namespace qz::serial {

class TermiosPort final : public Port {
public:
    enum class OpenError { None, Missing, Busy, Setup };

    // Opens `device` for this process alone and puts it into raw mode at 9600,n,8,1 with no flow
    // control, DTR and RTS on, both queues purged. nullptr with the reason on failure.
    static std::unique_ptr<TermiosPort> Open(const std::string& device, OpenError* error = nullptr);
    // Device of port number n (1-based): /dev/ttyS<n-1>.
    static std::string DeviceForNumber(int n);

    ~TermiosPort() override;
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    long Available() override;
    std::string Read(std::size_t max, bool* failed = nullptr) override;
    long Write(std::string_view bytes) override;
    bool WriteHeld() override;
    bool Purge(bool input, bool output) override;
    bool GetLine(LineSettings& out) override;
    bool SetLine(const LineSettings& s) override;
    bool GetFlow(Flow& out) override;
    bool SetFlow(Flow f) override;
    int PollFd() const override { return fd_; }

    // Modem lines (TIOCM_* bits); false when the device has none (pseudo-terminals).
    bool ModemBits(int& bits);
    bool SetDtr(bool on);
    bool SetRts(bool on);
    bool SetBreak(bool on);
    // Bytes still in the output queue; -1 on failure.
    long OutputQueued();
    const std::string& Device() const { return device_; }

private:
    TermiosPort(int fd, std::string device) : fd_(fd), device_(std::move(device)) {}
    bool SetModemBit(int bit, bool on);

    int fd_ = -1;
    std::string device_;
    std::string buffer_;  // bytes taken from the device but not yet handed out
    Flow flow_ = Flow::None;
};

} // namespace qz::serial
