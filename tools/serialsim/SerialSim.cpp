// QzSerialSim: plays a serial instrument on a pseudo-terminal for end-to-end tests.
//
//   QzSerialSim <script file>
//
// It makes a pseudo-terminal pair (raw mode), prints the device the receiver is to open as its
// first line on standard output, and plays the script on the instrument's side. It exits 0 when the
// whole script ran ("ok" on standard output), 2 when an `expect` or `ask` was not answered in time
// (the reason on standard error), 1 on a usage or script error.
//
// Script: one command per line; blank lines and lines starting with "#" are ignored.
//
//   open [ms]                  wait until the receiver has opened the device (default 10000 ms)
//   send <bytes>               write bytes
//   frame <n> <text>           write an ASTM frame: STX, n, the record, the CR that ends it, ETX,
//                              checksum, CR LF
//   frame+ <n> <text>          a frame of a record continued in the next frame: STX, n, text, ETB,
//                              checksum, CR LF (the record's CR comes with its last frame)
//   badframe <n> <text>        a frame with a wrong checksum
//   expect <bytes> [ms]        read until these bytes have come (default 10000 ms)
//   ask <bytes> | <answer> [ms] [tries]
//                              write bytes and wait for the answer; write them again when it does not
//                              come within ms (default 3000), at most `tries` times (default 5). This
//                              is how an instrument retries an unanswered ENQ.
//   pause <ms>                 wait (an instrument's own gap, e.g. to end a quiet-line message)
//   closed [ms]                wait until the receiver has closed the device (default 10000 ms), so
//                              that no byte is lost to the hang-up of an early exit
//   go                         wait for a line on standard input: the test says when the receiver
//                              is listening, so the first bytes are not lost to its start-up purge
//   say <word>                 print the word as a line on standard output: the test learns how far
//                              the script got (an answer came), e.g. to kill the receiver just then
//
// <bytes>: literal text with control names in angle brackets (<NUL> <SOH> <STX> <ETX> <EOT> <ENQ>
// <ACK> <LF> <CR> <DLE> <NAK> <ETB> <GS>) and \xHH for any byte. Bytes read while an `expect` or `ask`
// waits are consumed; bytes before the expected ones are skipped. The bytes of `expect` and the answer
// of `ask` hold no blank (write \x20).
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

int g_master = -1;

[[noreturn]] void Fail(int code, const std::string& why)
{
    std::cerr << "QzSerialSim: " << why << "\n";
    std::exit(code);
}

std::string Bytes(const std::string& notation)
{
    static const struct {
        const char* name;
        char byte;
    } kNames[] = {{"NUL", 0x00}, {"SOH", 0x01}, {"STX", 0x02}, {"ETX", 0x03}, {"EOT", 0x04},
                  {"ENQ", 0x05}, {"ACK", 0x06}, {"LF", 0x0A},  {"CR", 0x0D},  {"DLE", 0x10},
                  {"NAK", 0x15}, {"ETB", 0x17}, {"GS", 0x1D}};
    std::string out;
    for (std::size_t i = 0; i < notation.size();) {
        if (notation[i] == '<') {
            const auto close = notation.find('>', i);
            bool known = false;
            if (close != std::string::npos) {
                const std::string name = notation.substr(i + 1, close - i - 1);
                for (const auto& n : kNames)
                    if (name == n.name) {
                        out.push_back(n.byte);
                        known = true;
                    }
            }
            if (known) {
                i = close + 1;
                continue;
            }
        }
        if (notation.compare(i, 2, "\\x") == 0 && i + 4 <= notation.size()) {
            out.push_back(static_cast<char>(std::stoi(notation.substr(i + 2, 2), nullptr, 16)));
            i += 4;
            continue;
        }
        out.push_back(notation[i++]);
    }
    return out;
}

std::string Frame(const std::string& n, const std::string& text, char end, bool bad)
{
    // The record's own CR stands before ETX; a frame that only carries part of a record has none.
    const std::string body = n + text + (end == '\x03' ? "\r" : "") + end;
    unsigned sum = 0;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    if (bad)
        ++sum;
    char cs[3];
    std::snprintf(cs, sizeof cs, "%02X", sum & 0xFFu);
    return "\x02" + body + cs + "\r\n";
}

void Write(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(g_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            Fail(2, "write failed");
        pollfd p{g_master, POLLOUT, 0};
        ::poll(&p, 1, 1000);
    }
}

std::string g_seen;  // bytes read and not yet matched

bool Expect(const std::string& want, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto at = g_seen.find(want);
        if (at != std::string::npos) {
            g_seen.erase(0, at + want.size());
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{g_master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        if (p.revents & POLLIN) {
            char buf[512];
            const ssize_t n = ::read(g_master, buf, sizeof buf);
            if (n > 0)
                g_seen.append(buf, static_cast<std::size_t>(n));
        } else {
            // The receiver closed the device: nothing more will come. Look again shortly, in case
            // it opens it anew.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

// While no one has the device open the instrument side reads a hang-up; the pseudo-terminal has
// no event for the opening, so the state is looked at every 10 ms.
void WaitHangUp(bool wanted, int ms, const char* failure)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pollfd p{g_master, POLLIN, 0};
        ::poll(&p, 1, 0);
        if (((p.revents & POLLHUP) != 0) == wanted)
            return;
        if (p.revents & POLLIN) {  // keep what comes meanwhile for a later expect
            char buf[512];
            const ssize_t n = ::read(g_master, buf, sizeof buf);
            if (n > 0)
                g_seen.append(buf, static_cast<std::size_t>(n));
        }
        if (std::chrono::steady_clock::now() >= end)
            Fail(2, failure);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        Fail(1, "usage: QzSerialSim <script>");
    std::ifstream script(argv[1]);
    if (!script)
        Fail(1, std::string("cannot read ") + argv[1]);

    int slave = -1;
    char name[256] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&g_master, &slave, name, &raw, nullptr) != 0)
        Fail(1, "openpty failed");
    ::fcntl(g_master, F_SETFD, FD_CLOEXEC);
    // The settings stay with the pair; the receiver's open then sees a device no one else holds.
    ::close(slave);
    std::cout << name << std::endl;

    std::string line;
    int lineNo = 0;
    while (std::getline(script, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        std::string rest;
        std::getline(in, rest);
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        auto where = [&] { return "line " + std::to_string(lineNo) + ": " + line; };
        if (cmd == "open") {
            WaitHangUp(false, rest.empty() ? 10000 : std::stoi(rest), "the device was not opened");
        } else if (cmd == "closed") {
            WaitHangUp(true, rest.empty() ? 10000 : std::stoi(rest), "the device was not closed");
        } else if (cmd == "send") {
            Write(Bytes(rest));
        } else if (cmd == "frame" || cmd == "frame+" || cmd == "badframe") {
            const auto blank = rest.find(' ');
            const std::string n = rest.substr(0, blank);
            const std::string text = blank == std::string::npos ? "" : rest.substr(blank + 1);
            Write(Frame(n, Bytes(text), cmd == "frame+" ? '\x17' : '\x03', cmd == "badframe"));
        } else if (cmd == "expect") {
            std::istringstream args(rest);
            std::string what;
            int ms = 10000;
            args >> what >> ms;
            if (!Expect(Bytes(what), ms))
                Fail(2, "not answered: " + where());
        } else if (cmd == "ask") {
            const auto bar = rest.find(" | ");
            if (bar == std::string::npos)
                Fail(1, "ask needs ' | ': " + where());
            const std::string bytes = Bytes(rest.substr(0, bar));
            std::istringstream args(rest.substr(bar + 3));
            std::string answer;
            int ms = 3000, tries = 5;
            args >> answer >> ms >> tries;
            bool ok = false;
            for (int t = 0; t < tries && !ok; ++t) {
                Write(bytes);
                ok = Expect(Bytes(answer), ms);
            }
            if (!ok)
                Fail(2, "not answered: " + where());
        } else if (cmd == "go") {
            std::string ignored;
            if (!std::getline(std::cin, ignored))
                Fail(2, "no go on standard input");
        } else if (cmd == "say") {
            std::cout << rest << std::endl;
        } else if (cmd == "pause") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
        } else {
            Fail(1, "unknown command: " + where());
        }
    }
    std::cout << "ok" << std::endl;
    ::close(g_master);
    return 0;
}
