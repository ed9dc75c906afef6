/*
 * Plays a scripted serial line in virtual time, so tests with long time-outs run without real
 * delay. Scripted bytes wait in a time-ordered map and move to the receive queue when a count,
 * read or input purge finds them due. The port functions only look at the clock; the waiter moves
 * it, jumping to the next event that could end the wait. The opener hands out thin wrappers, so a
 * fake outlives the module's close and can be opened again with its state intact.
 */
#include "tests/capture/serialkit/FakePort.h"

#include "base/foundation/TextCodec.h"

#include <algorithm>

namespace qz::serial::test {

FakePort& FakePort::At(std::int64_t ms, std::string bytes)
{
    // Entries for the same time keep the order of the calls, so two pieces scripted for one moment
    // are read in that order.
    script_.emplace(ms, std::move(bytes));
    return *this;
}

FakePort& FakePort::LoseAt(std::int64_t ms)
{
    lostAt_ = ms;
    return *this;
}

std::string FakePort::Written() const
{
    std::string all;
    for (const auto& w : writes_)
        all += w.bytes;
    return all;
}

std::int64_t FakePort::NextEventMs() const
{
    std::int64_t next = -1;
    // Strictly later than now: an event already due would give the waiter a target that does not
    // advance the clock, and its loop would never end.
    auto it = script_.upper_bound(clock_.NowMs());
    if (it != script_.end())
        next = it->first;
    if (lostAt_ > clock_.NowMs() && (next < 0 || lostAt_ < next))
        next = lostAt_;
    return next;
}

void FakePort::Release()
{
    // Includes entries due exactly now. With the clock at 100 and entries at 50, 100 and 150, the
    // first two move to the queue and the last stays.
    auto end = script_.upper_bound(clock_.NowMs());
    for (auto it = script_.begin(); it != end; ++it)
        rx_ += it->second;
    script_.erase(script_.begin(), end);
}

long FakePort::Available()
{
    // Once the port is lost, bytes that came earlier but were not read can no longer be had.
    if (lostAt_ >= 0 && clock_.NowMs() >= lostAt_)
        return -1;
    Release();
    return static_cast<long>(rx_.size());
}

std::string FakePort::Read(std::size_t max, bool* failed)
{
    // With failReads set, Available still counts the bytes while this reports failure and leaves
    // the queue untouched.
    const bool lost = failReads || (lostAt_ >= 0 && clock_.NowMs() >= lostAt_);
    if (failed)
        *failed = lost;
    if (lost)
        return {};
    Release();
    const std::size_t take = std::min(max, rx_.size());
    std::string out = rx_.substr(0, take);
    rx_.erase(0, take);
    return out;
}

long FakePort::Write(std::string_view bytes)
{
    if (lostAt_ >= 0 && clock_.NowMs() >= lostAt_)
        return -1;
    // Zero means held off and -1 means lost; neither leaves a write record.
    if (holdWrites)
        return 0;
    writes_.push_back({clock_.NowMs(), std::string(bytes)});
    // The write is recorded first, so a hook that looks at Writes() already finds it there.
    if (OnWrite)
        OnWrite(*this, bytes);
    return static_cast<long>(bytes.size());
}

bool FakePort::Purge(bool input, bool)
{
    if (input) {
        // Bytes already due must be moved first, or they would survive the purge and turn up in
        // the next read. Later entries stay scripted.
        Release();
        rx_.clear();
        ++inputPurges;
    }
    return true;
}

bool FakePort::GetLine(LineSettings& out)
{
    out = line;
    return true;
}

bool FakePort::SetLine(const LineSettings& s)
{
    // A refused setting leaves the previous one in place for GetLine.
    if (failSetLine || !LinuxCanRun(s))
        return false;
    line = s;
    return true;
}

bool FakePort::GetFlow(Flow& out)
{
    out = flow;
    return true;
}

bool FakePort::SetFlow(Flow f)
{
    flow = f;
    return true;
}

bool FakePort::SetInputQueue(std::size_t bytes)
{
    inputQueue = bytes;
    return true;
}

namespace {

// The module owns the ports it opens; the test keeps the fake. This stands between them.
class PortRef final : public Port {
public:
    explicit PortRef(FakePort& p) : p_(p) {}
    long Available() override { return p_.Available(); }
    std::string Read(std::size_t max, bool* failed) override { return p_.Read(max, failed); }
    long Write(std::string_view bytes) override { return p_.Write(bytes); }
    bool WriteHeld() override { return p_.WriteHeld(); }
    bool Purge(bool input, bool output) override { return p_.Purge(input, output); }
    bool GetLine(LineSettings& out) override { return p_.GetLine(out); }
    bool SetLine(const LineSettings& s) override { return p_.SetLine(s); }
    bool GetFlow(Flow& out) override { return p_.GetFlow(out); }
    bool SetFlow(Flow f) override { return p_.SetFlow(f); }
    std::size_t MaxInputQueue() override { return p_.MaxInputQueue(); }
    bool SetInputQueue(std::size_t bytes) override { return p_.SetInputQueue(bytes); }
    FakePort& p_;
};

FakePort* AsFake(Port* port)
{
    // The module passes in the wrapper, while a test may pass the fake itself. Null or another
    // kind of port gives null.
    if (auto* ref = dynamic_cast<PortRef*>(port))
        return &ref->p_;
    return dynamic_cast<FakePort*>(port);
}

} // namespace

// Stop is checked first, then readiness, then the deadline, so a byte due exactly at the deadline
// still gives Ok. A negative deadline means none. Example: from time 0 with a byte at 900, a stop
// at 700 and a deadline of 2000, a read wait jumps to 700 and returns Stopped.
WaitResult FakeWaiter::Wait(Port* port, Want want, std::int64_t deadlineMs)
{
    FakePort* fake = AsFake(port);
    // Without a port the wait is a plain pause, which also keeps the null pointer from being used
    // below.
    if (!port)
        want = Want::Time;
    for (;;) {
        if (StopRequested())
            return WaitResult::Stopped;
        if (want == Want::Read) {
            const long n = port->Available();
            if (n > 0)
                return WaitResult::Ok;
            if (n < 0)
                return WaitResult::PortLost;
        }
        // Nothing scripted ends a hold, so a held write wait runs on to its deadline or a stop.
        if (want == Want::Write && !(fake && fake->holdWrites))
            return WaitResult::Ok;
        const std::int64_t now = clock_.NowMs();
        // Reaching the deadline is success for a pause but Idle for a read or write.
        if (deadlineMs >= 0 && now >= deadlineMs)
            return want == Want::Time ? WaitResult::Ok : WaitResult::Idle;
        std::int64_t next = deadlineMs;
        auto consider = [&next](std::int64_t t) {
            if (t >= 0 && (next < 0 || t < next))
                next = t;
        };
        if (stopAt_ > now)
            consider(stopAt_);
        if (fake && want == Want::Read)
            consider(fake->NextEventMs());
        // No deadline, stop or event remains. The flag lets a test tell this end from a real stop.
        if (next < 0) {
            exhausted_ = true;
            return WaitResult::Stopped;
        }
        clock_.Set(std::max(now, next));
    }
}


std::unique_ptr<Port> FakeOpener::Open(const std::string& device)
{
    // Worked out afresh on each call, so it describes the latest open only. A device listed as
    // refusing counts as a set-up failure even if it was never added.
    setupFailed_ = std::find(refuseSetup.begin(), refuseSetup.end(), device) != refuseSetup.end();
    auto it = ports_.find(device);
    if (it == ports_.end() || setupFailed_)
        return nullptr;
    opened.push_back(device);
    return std::make_unique<PortRef>(*it->second);
}

void RecordingEcHost::PortMessage(const std::string& paneText, const std::string& logText)
{
    pane.push_back(paneText);
    log.push_back(logText);
}

std::string RecordingEcHost::ToPortBytes(std::string_view utf8)
{
    return qz::ToCp932(utf8);
}

std::optional<std::string> RecordingEcHost::FromPortBytes(std::string_view bytes)
{
    return qz::FromCp932Strict(bytes);
}

} // namespace qz::serial::test
