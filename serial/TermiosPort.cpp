#include "serial/TermiosPort.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qz::serial {
namespace {

struct RateCode {
    unsigned baud;
    speed_t code;
};

constexpr RateCode kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

bool CodeForBaud(unsigned baud, speed_t& code)
{
    for (const auto& r : kRates)
        if (r.baud == baud) {
            code = r.code;
            return true;
        }
    return false;
}

unsigned BaudForCode(speed_t code)
{
    for (const auto& r : kRates)
        if (r.code == code)
            return r.baud;
    return 0;
}

// Pseudo-terminals and some adapters have no modem lines; that is no failure of flow control.
bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL || err == ENOTSUP; }

} // namespace

std::string TermiosPort::DeviceForNumber(int n)
{
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::unique_ptr<TermiosPort> TermiosPort::Open(const std::string& device, OpenError* error)
{
    auto fail = [&](OpenError e) {
        if (error)
            *error = e;
        return nullptr;
    };
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == EBUSY || errno == EACCES ? OpenError::Busy : OpenError::Missing);
    if (!::isatty(fd)) {
        ::close(fd);
        return fail(OpenError::Missing);
    }
    // Another program of this user may hold it: the advisory lock tells, TIOCEXCL keeps others out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return fail(OpenError::Busy);
    }
    std::unique_ptr<TermiosPort> port(new TermiosPort(fd, device));
    ::ioctl(fd, TIOCEXCL);

    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return fail(OpenError::Setup);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0 || !port->SetLine(LineSettings{}) || !port->SetFlow(Flow::None) ||
        !port->Purge(true, true))
        return fail(OpenError::Setup);
    if (error)
        *error = OpenError::None;
    return port;
}

TermiosPort::~TermiosPort()
{
    if (fd_ >= 0) {
        // Exclusive mode outlives this descriptor when another one stays open (a pseudo-terminal's
        // creator): give it up so the device can be opened again.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
}

long TermiosPort::Available()
{
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0)
        return -1;
    return static_cast<long>(buffer_.size()) + n;
}

std::string TermiosPort::Read(std::size_t max, bool* failed)
{
    if (failed)
        *failed = false;
    if (buffer_.size() < max) {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(n));
                if (buffer_.size() >= max || static_cast<std::size_t>(n) < sizeof chunk)
                    break;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && buffer_.empty() && failed)
                *failed = true;
            break;
        }
    }
    const std::size_t take = std::min(max, buffer_.size());
    std::string out = buffer_.substr(0, take);
    buffer_.erase(0, take);
    return out;
}

long TermiosPort::Write(std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    if (WriteHeld())
        return 0;
    for (;;) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

bool TermiosPort::WriteHeld()
{
    if (flow_ != Flow::DtrDsr)
        return false;
    // Linux has no DSR output flow control: sending waits while the instrument keeps DSR low.
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) != 0)
        return false;
    return (bits & TIOCM_DSR) == 0;
}

bool TermiosPort::Purge(bool input, bool output)
{
    if (input)
        buffer_.clear();
    const int what = input && output ? TCIOFLUSH : input ? TCIFLUSH : output ? TCOFLUSH : -1;
    return what < 0 || ::tcflush(fd_, what) == 0;
}

bool TermiosPort::GetLine(LineSettings& out)
{
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        return false;
    out.baud = BaudForCode(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5: out.dataBits = 5; break;
    case CS6: out.dataBits = 6; break;
    case CS7: out.dataBits = 7; break;
    default: out.dataBits = 8; break;
    }
    if (!(t.c_cflag & PARENB))
        out.parity = Parity::None;
    else if (t.c_cflag & CMSPAR)
        out.parity = (t.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
    else
        out.parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    out.stopBits = (t.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
    return true;
}

bool TermiosPort::SetLine(const LineSettings& s)
{
    if (!LinuxCanRun(s))
        return false;
    speed_t code{};
    if (!CodeForBaud(s.baud, code))
        return false;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        return false;
    ::cfsetispeed(&t, code);
    ::cfsetospeed(&t, code);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    t.c_cflag |= s.dataBits == 5 ? CS5 : s.dataBits == 6 ? CS6 : s.dataBits == 7 ? CS7 : CS8;
    switch (s.parity) {
    case Parity::None: break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: t.c_cflag |= PARENB; break;
    case Parity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    // Parity is generated on sending but not checked on receiving, as the line set-up always did.
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    if (s.stopBits == StopBits::Two)
        t.c_cflag |= CSTOPB;
    return ::tcsetattr(fd_, TCSANOW, &t) == 0;
}

bool TermiosPort::GetFlow(Flow& out)
{
    out = flow_;
    return true;
}

bool TermiosPort::SetModemBit(int bit, bool on)
{
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0)
        return true;
    return NoModemLines(errno);
}

bool TermiosPort::SetFlow(Flow f)
{
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        return false;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (f == Flow::XonXoff)
        t.c_iflag |= IXON | IXOFF;
    if (f == Flow::RtsCts)
        t.c_cflag |= CRTSCTS;
    if (::tcsetattr(fd_, TCSANOW, &t) != 0)
        return false;
    const bool lines = f != Flow::LinesOff;
    bool ok = SetModemBit(TIOCM_DTR, lines);
    if (f != Flow::RtsCts)  // under RTS/CTS the driver drives RTS
        ok = SetModemBit(TIOCM_RTS, lines) && ok;
    if (ok)
        flow_ = f;
    return ok;
}

bool TermiosPort::ModemBits(int& bits)
{
    return ::ioctl(fd_, TIOCMGET, &bits) == 0;
}

bool TermiosPort::SetDtr(bool on)
{
    int bit = TIOCM_DTR;
    return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool TermiosPort::SetRts(bool on)
{
    int bit = TIOCM_RTS;
    return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool TermiosPort::SetBreak(bool on)
{
    return ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0;
}

long TermiosPort::OutputQueued()
{
    int n = 0;
    if (::ioctl(fd_, TIOCOUTQ, &n) != 0)
        return -1;
    return n;
}

} // namespace qz::serial
