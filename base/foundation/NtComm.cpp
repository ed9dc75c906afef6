/*
 * Runs a serial port through one TermiosPort with time-limited reads and writes. Line and flow
 * settings are kept as plain numbers and flag bits and reach the device only when OpenPort1 or
 * OpenPort2 runs, so a change made on an open port waits for the next opening. Dtr, Rts, Break and
 * the purge calls act on the open port at once. Text passes through CP932 on its way to and from
 * the binary methods, and ReadBinary2 delivers the full length asked for or nothing.
 */
#include "base/foundation/NtComm.h"

#include "serial/TermiosPort.h"
#include "base/foundation/TextCodec.h"

#include <chrono>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>

namespace qz {
namespace {

// The mask is the union of the bits below and 0x0040, which Handshake sets for mode 3, so clearing
// it wipes an earlier mode whole.
constexpr std::uint32_t kFlowMask = 0x337C;
constexpr std::uint32_t kOutxCts = 0x0004, kOutxDsr = 0x0008, kDtrOn = 0x0010, kDtrHandshake = 0x0020;
constexpr std::uint32_t kOutX = 0x0100, kInX = 0x0200, kRtsOn = 0x1000, kRtsHandshake = 0x2000;

void CheckByte(std::int32_t v)
{
    if (v < 0 || v > 255)
        throw std::overflow_error("value outside 0..255");
}

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for `fd` to become ready for `events` until `deadline`; false on time-out or error.
bool PollUntil(int fd, short events, std::int64_t deadline)
{
    // The time left is worked out afresh on each pass, so a signal that interrupts poll does not
    // lengthen the wait. A descriptor that wakes with only an error or hang-up gives false.
    for (;;) {
        const std::int64_t left = deadline - NowMs();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r > 0)
            return (p.revents & events) != 0;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

NtComm::NtComm() = default;
NtComm::~NtComm() = default;

std::uint8_t NtComm::PortNumber() const
{
    // OpenPort2 stores its number unchecked, so the range is tested here and a number of 300
    // throws.
    CheckByte(portNumber_);
    return static_cast<std::uint8_t>(portNumber_);
}

void NtComm::Parity(std::int32_t v)
{
    // Any byte is stored, but OpenPort1 fails for values above 4.
    CheckByte(v);
    parity_ = v;
}

void NtComm::DataBits(std::int32_t v)
{
    CheckByte(v);
    dataBits_ = v;
}

void NtComm::StopBits(std::int32_t v)
{
    CheckByte(v);
    stopBits_ = v;
}

int NtComm::Handshake() const
{
    if (flags_ & (kOutX | kInX))
        return 1;
    // Both bits of the RTS field are compared: mode 2 sets the flow bits to 0x2014, and 0x2014 &
    // 0x3000 gives 0x2000.
    if ((flags_ & 0x3000) == kRtsHandshake)
        return 2;
    if ((flags_ & 0x0030) == kDtrHandshake)
        return 3;
    return 0;
}

void NtComm::Handshake(int v)
{
    flags_ &= ~kFlowMask;
    switch (v) {
    case 0: flags_ |= kDtrOn | kRtsOn; break;
    case 1: flags_ |= kOutX | kInX | kDtrOn | kRtsOn; break;
    case 2: flags_ |= kOutxCts | kRtsHandshake | kDtrOn; break;
    case 3: flags_ |= kOutxDsr | kDtrHandshake | 0x0040 | kRtsOn; break;
    // An unknown value leaves every flow bit clear, which OpenPort1 turns into LinesOff.
    default: break;
    }
}

bool NtComm::ModemBit(int bit)
{
    int bits = 0;
    // No port and a failed query both read as an inactive line.
    return port_ && port_->ModemBits(bits) && (bits & bit) != 0;
}

bool NtComm::CD() { return ModemBit(TIOCM_CD); }
bool NtComm::Dsr() { return ModemBit(TIOCM_DSR); }
bool NtComm::Cts() { return ModemBit(TIOCM_CTS); }
bool NtComm::RI() { return ModemBit(TIOCM_RI); }

void NtComm::Dtr(bool on)
{
    if (port_ && port_->SetDtr(on))
        dtr_ = on;
}

void NtComm::Rts(bool on)
{
    if (port_ && port_->SetRts(on))
        rts_ = on;
}

void NtComm::Break(bool on)
{
    if (port_)
        port_->SetBreak(on);
}

std::int32_t NtComm::WriteBufferDataSize()
{
    return port_ ? static_cast<std::int32_t>(port_->OutputQueued()) : -1;
}

std::int32_t NtComm::ReadBufferDataSize()
{
    return port_ ? static_cast<std::int32_t>(port_->Available()) : -1;
}

serial::Port* NtComm::Device()
{
    // The pointer is borrowed: it is null while no port is open and must not be used after
    // ClosePort or another opening.
    return port_.get();
}

bool NtComm::OpenPort1()
{
    if (portNumber_ <= 0)
        return false;
    // An explicit device name wins, though the port number must still be positive. The assignment
    // drops a port opened earlier, even when this opening fails.
    port_ = serial::TermiosPort::Open(deviceName_.empty() ? serial::TermiosPort::DeviceForNumber(portNumber_)
                                                          : deviceName_);
    if (!port_)
        return false;
    // Every set-up step runs; the first that failed decides, as with the old five calls.
    serial::LineSettings line;
    line.baud = baudRate_;
    line.dataBits = dataBits_;
    // These ranges guard the table look-ups below; a value outside them skips SetLine and fails
    // the opening.
    bool lineOk = parity_ >= 0 && parity_ <= 4 && stopBits_ >= 0 && stopBits_ <= 2;
    if (lineOk) {
        static constexpr serial::Parity kParity[] = {serial::Parity::None, serial::Parity::Odd, serial::Parity::Even,
                                                     serial::Parity::Mark, serial::Parity::Space};
        static constexpr serial::StopBits kStop[] = {serial::StopBits::One, serial::StopBits::OneAndHalf,
                                                     serial::StopBits::Two};
        line.parity = kParity[parity_];
        line.stopBits = kStop[stopBits_];
        lineOk = port_->SetLine(line);
    }
    serial::Flow flow = serial::Flow::LinesOff;
    if (flags_ & (kOutX | kInX))
        flow = serial::Flow::XonXoff;
    else if (flags_ & kOutxCts)
        flow = serial::Flow::RtsCts;
    else if (flags_ & kOutxDsr)
        flow = serial::Flow::DtrDsr;
    else if ((flags_ & kDtrOn) && (flags_ & kRtsOn))
        flow = serial::Flow::None;
    // SetFlow stands first so that it runs even when lineOk is already false.
    lineOk = port_->SetFlow(flow) && lineOk;
    const bool queuesOk = readBufferSize_ > 0 && writeBufferSize_ > 0;
    const bool purgeTx = port_->Purge(false, true);
    const bool purgeRx = port_->Purge(true, false);
    const bool timeoutsOk = timeOut_ >= 0;
    if (!(lineOk && queuesOk && purgeTx && purgeRx && timeoutsOk)) {
        ClosePort();
        return false;
    }
    return true;
}

bool NtComm::OpenPort2(std::int32_t n)
{
    portNumber_ = n;
    return OpenPort1();
}

bool NtComm::ClosePort()
{
    if (!port_)
        return false;
    port_.reset();
    return true;
}

bool NtComm::WriteBinary(const std::vector<std::uint8_t>& bytes)
{
    // Nothing to send counts as success even with no port open.
    if (bytes.empty())
        return true;
    if (!port_)
        return false;
    // The write time-out: the constant plus 10 ms per byte.
    const std::int64_t deadline = NowMs() + timeOut_ + 10 * static_cast<std::int64_t>(bytes.size());
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The deadline is fixed for the whole call: with timeOut_ 500, 20 bytes get 700 ms. When the
    // result is false, part of the bytes may already have gone out.
    while (!rest.empty()) {
        const long n = port_->Write(rest);
        if (n < 0)
            return false;
        if (n > 0) {
            rest.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (port_->WriteHeld()) {
            if (NowMs() >= deadline)
                return false;
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
            continue;
        }
        if (!PollUntil(port_->PollFd(), POLLOUT, deadline))
            return false;
    }
    return true;
}

bool NtComm::WriteText(std::string_view utf8)
{
    const std::string bytes = ToCp932(utf8);
    return WriteBinary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> NtComm::ReadBinary1()
{
    if (!port_)
        return {};
    const long waiting = port_->Available();
    if (waiting <= 0)
        return {};
    return ReadBinary2(static_cast<std::int32_t>(waiting));
}

std::vector<std::uint8_t> NtComm::ReadBinary2(std::int32_t length)
{
    if (length <= 0 || !port_)
        return {};
    // Windows read time-outs: total TimeOut + 10 ms per byte, and at most TimeOut between two bytes.
    const std::int64_t start = NowMs();
    const std::int64_t total = start + timeOut_ + 10 * static_cast<std::int64_t>(length);
    std::int64_t lastByte = start;
    std::string got;
    while (got.size() < static_cast<std::size_t>(length)) {
        bool failed = false;
        const std::string part = port_->Read(static_cast<std::size_t>(length) - got.size(), &failed);
        if (failed)
            return {};
        if (!part.empty()) {
            got += part;
            lastByte = NowMs();
            continue;
        }
        // Before the first byte only the total limit applies. With timeOut_ 100 and length 50 the
        // total is 600 ms; a byte arriving at 200 ms moves the limit for the next one to 300 ms.
        std::int64_t deadline = total;
        if (!got.empty() && timeOut_ > 0)
            deadline = std::min(deadline, lastByte + timeOut_);
        // A time-out discards the bytes already taken from the port, so callers never see a short
        // result.
        if (!PollUntil(port_->PollFd(), POLLIN, deadline))
            return {};
    }
    return std::vector<std::uint8_t>(got.begin(), got.end());
}

std::string NtComm::ReadText1()
{
    const auto bytes = ReadBinary1();
    return FromCp932(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string NtComm::ReadText2(std::int32_t length)
{
    // The length counts CP932 bytes, so two double-byte characters need 4.
    const auto bytes = ReadBinary2(length);
    return FromCp932(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool NtComm::ClearWriteBuffer()
{
    return port_ && port_->Purge(false, true);
}

bool NtComm::ClearReadBuffer()
{
    return port_ && port_->Purge(true, false);
}

} // namespace qz
