#pragma once
// A scripted serial port on a virtual clock, for tests of the port module and the receive routines.
//
//   FakeClock clock;
//   FakePort port(clock);
//   port.At(0, "\x05").At(600, "\x02" "1H|...\r\x03" "A5\r\n").At(1500, "\x04");
//   FakeWaiter waiter(clock);            // waits jump the clock to the next scripted event
//   FakeOpener opener; opener.Add("/dev/ttyS0", port);
//   RecordingEcHost host; Ec ec(host, opener, waiter); ec.COMn(1); ...
//   port.Writes()  ->  what was sent, with the virtual time of each write
//
// Bytes scripted for time t become readable once the clock reaches t. A reactive instrument can hook
// OnWrite and script answers relative to the time of the write. When a wait has nothing left to wait
// for (script played out, no deadline) it ends as if stop had been pressed and Exhausted() is true.
#include "capture/serial/Ec.h"
#include "serial/Port.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qz::serial::test {

class FakeClock {
public:
    std::int64_t NowMs() const { return now_; }
    void Set(std::int64_t ms) { now_ = ms; }
    void Advance(std::int64_t ms) { now_ += ms; }

private:
    std::int64_t now_ = 0;
};

class FakePort final : public Port {
public:
    explicit FakePort(FakeClock& clock) : clock_(clock) {}

    // Script: `bytes` become readable at virtual time `ms`.
    FakePort& At(std::int64_t ms, std::string bytes);
    // Script: the device goes away at `ms` (unplugged, pseudo-terminal closed).
    FakePort& LoseAt(std::int64_t ms);
    // Called after each write with the bytes written; may script more with At(clock.NowMs() + d, ...).
    std::function<void(FakePort&, std::string_view)> OnWrite;

    struct WriteRecord {
        std::int64_t atMs;
        std::string bytes;
    };
    const std::vector<WriteRecord>& Writes() const { return writes_; }
    // Every byte written, joined.
    std::string Written() const;
    // Earliest scripted event after now, -1 when none is left.
    std::int64_t NextEventMs() const;
    FakeClock& Clock() { return clock_; }

    // What the port module set.
    LineSettings line;
    Flow flow = Flow::None;
    std::size_t maxInputQueue = 0;  // 0: the driver reports no maximum
    std::size_t inputQueue = 0;
    int inputPurges = 0;
    bool failSetLine = false;  // make line set-up fail
    bool holdWrites = false;   // the instrument holds sending off (writes take nothing)
    bool failReads = false;    // the device counts its bytes but will not give them

    long Available() override;
    std::string Read(std::size_t max, bool* failed = nullptr) override;
    long Write(std::string_view bytes) override;
    bool Purge(bool input, bool output) override;
    bool GetLine(LineSettings& out) override;
    bool SetLine(const LineSettings& s) override;
    bool GetFlow(Flow& out) override;
    bool SetFlow(Flow f) override;
    std::size_t MaxInputQueue() override { return maxInputQueue; }
    bool SetInputQueue(std::size_t bytes) override;

private:
    void Release();

    FakeClock& clock_;
    std::multimap<std::int64_t, std::string> script_;
    std::int64_t lostAt_ = -1;
    std::string rx_;
    std::vector<WriteRecord> writes_;
};

// Waiter on the fake clock: a wait jumps the clock to the next scripted byte, the deadline or the
// scripted stop, whichever comes first.
class FakeWaiter final : public Waiter {
public:
    explicit FakeWaiter(FakeClock& clock) : clock_(clock) {}
    std::int64_t NowMs() override { return clock_.NowMs(); }
    WaitResult Wait(Port* port, Want want, std::int64_t deadlineMs) override;
    bool StopRequested() const override { return stop_ || (stopAt_ >= 0 && clock_.NowMs() >= stopAt_); }

    void Stop() { stop_ = true; }
    void ClearStop() { stop_ = false; stopAt_ = -1; }
    // The stop button is pressed at virtual time `ms`.
    void StopAt(std::int64_t ms) { stopAt_ = ms; }
    // A wait found nothing left to happen and ended as Stopped.
    bool Exhausted() const { return exhausted_; }

private:
    FakeClock& clock_;
    bool stop_ = false;
    std::int64_t stopAt_ = -1;
    bool exhausted_ = false;
};

// Hands the module fake ports by device name; a device not added is missing (busy).
class FakeOpener final : public PortOpener {
public:
    void Add(const std::string& device, FakePort& port) { ports_[device] = &port; }
    std::unique_ptr<Port> Open(const std::string& device) override;
    bool LastSetupFailed() const override { return setupFailed_; }
    std::vector<std::string> opened;  // every device opened, in order
    // Devices that open but refuse their set-up (the opener gives them up itself).
    std::vector<std::string> refuseSetup;

private:
    std::map<std::string, FakePort*> ports_;
    bool setupFailed_ = false;
};

// Host of the port module for tests: records the port messages, converts text as CP932.
class RecordingEcHost final : public EcHost {
public:
    void PortMessage(const std::string& pane, const std::string& log) override;
    std::string ToPortBytes(std::string_view utf8) override;
    std::optional<std::string> FromPortBytes(std::string_view bytes) override;
    std::vector<std::string> pane;
    std::vector<std::string> log;
};

} // namespace qz::serial::test
