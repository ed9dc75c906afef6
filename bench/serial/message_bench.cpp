// One message of 29 E1381 frames (code 1190) through its receive routine: on the fake port with a
// fake clock (what the routine itself adds to the exchange), and over a pseudo-terminal with the real
// waiter at unlimited line speed (what the whole receiver adds), each against every pause the
// exchange keeps (KeptMs) and the time the frames' bytes take to be written. Then several messages
// back to back as analysers send them: ENQ and EOT without a delimiter, each next ENQ in the same
// write as the EOT before it, counting the ENQs that got no answer within the instrument's timer.
// extra_per_frame_ms is what is left: the program's own cost a frame, at most 5 ms. On the fake
// clock it is 0 when the routine waits exactly the pauses below, negative when it waits less.
// Run by hand: build/bench/bench_serial_message (about a minute).
#include "capture/shell/WindowReceivers.h"
#include "serial/PollWaiter.h"
#include "serial/StopEvent.h"
#include "tests/capture/serialkit/AstmFrames.h"
#include "tests/capture/serialkit/FakePort.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace qz;
using serial::WaitResult;

constexpr int kFrames = 29;

// The pauses the 1190 exchange keeps, as the instrument meets them.
// Once a message: the wait before the record that opens it.
constexpr double kStartPauseMs = 1000;
// Every record read (the ENQ, each frame, the EOT): the settle step, 1 ms and then 100 ms with the
// queued count unchanged (one round: each record here arrives in one write). The poll before it
// is no pause: it lasts until the instrument's bytes are there, and the program wakes on them.
constexpr double kSettleMs = 1 + 100;
// Every answer (the ENQ and each frame; the EOT gets none): the ACK pause, then the reply mode's
// own pause before its single ACK byte.
constexpr double kAckPauseMs = 100;
constexpr double kReplyModePauseMs = 100;

// Every pause of `messages` messages of `records` records read and `answers` answers in all.
double KeptMs(std::size_t messages, std::size_t records, std::size_t answers)
{
    return kStartPauseMs * static_cast<double>(messages) + kSettleMs * static_cast<double>(records) +
           (kAckPauseMs + kReplyModePauseMs) * static_cast<double>(answers);
}

std::vector<std::string> Message()
{
    std::vector<std::string> m{"\x05\r\n"};
    m.push_back(serial::test::AstmFrame(1, "H|\\^&|||XS-800i^00-00^00000^^^^00000000||||||||E1394-97"));
    m.push_back(serial::test::AstmFrame(2, "P|1|||000567|^TARO^YAMADA||19700101|M"));
    m.push_back(serial::test::AstmFrame(3, "O|1||^^ 000042^B|^^^^WBC\\^^^^RBC\\^^^^HGB|||||||N||||||||||||||F"));
    for (int i = 4; i <= kFrames - 1; ++i)
        m.push_back(serial::test::AstmFrame(i, "R|" + std::to_string(i - 3) + "|^^^^ITEM" + std::to_string(i) +
                                                   "^1|12.34|10*3/uL||N||||||20261215103000"));
    m.push_back(serial::test::AstmFrame(kFrames, "L|1|N"));
    m.push_back("\x04\r\n");
    return m;
}

std::size_t Bytes(const std::vector<std::string>& m)
{
    std::size_t n = 0;
    for (const auto& s : m)
        n += s.size();
    return n;
}

struct BytesHost final : serial::EcHost {
    void PortMessage(const std::string&, const std::string&) override {}
    std::string ToPortBytes(std::string_view t) override { return std::string(t); }
    std::optional<std::string> FromPortBytes(std::string_view b) override { return std::string(b); }
};

struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz_bench_serial_" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

receive::Outcome Receive(serial::Ec& ec, const std::string& base)
{
    capture::CaptureContext ctx;
    ctx.mcd = "1190";
    ctx.slot = "1";
    ctx.baseFolder = base;
    receive::ReceiveCall call{ec, ctx};
    return shell::FindWindowReceiver("Jyusin1190")(call);
}

void Report(benchmark::State& state, double tookMs, double writeMs, std::size_t answers)
{
    const double kept = KeptMs(1, Message().size(), answers);
    state.counters["took_ms"] = tookMs;
    state.counters["kept_pauses_ms"] = kept;
    state.counters["write_ms"] = writeMs;
    state.counters["wire_9600_ms"] = static_cast<double>(Bytes(Message())) * 10.0 / 9.6;
    // Time beyond the kept pauses and the writing, per frame: the goal is at most 5 ms.
    state.counters["extra_per_frame_ms"] = (tookMs - kept - writeMs) / kFrames;
}

// Ostrel's port on one end of a pseudo-terminal (raw, CR LF records, 100 ms read time-out); the
// bench plays the instrument on `master`.
struct PtyLine {
    int master = -1, slave = -1;
    char name[256] = {};
    serial::StopEvent stop;
    serial::PollWaiter waiter{stop};
    serial::TermiosPortOpener opener;
    BytesHost host;
    serial::Ec ec{host, opener, waiter};

    PtyLine()
    {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master, &slave, name, &raw, nullptr) != 0)
            throw std::runtime_error("openpty");
        ec.SetDevice(1, name);
        ec.COMn(1);
        ec.TimeOut(100);
        ec.Delimiter("CRLF");
    }
    ~PtyLine()
    {
        ec.COMnClose(1);
        close(master);
        close(slave);
    }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;
};

// The instrument answers each ACK at once; the fake clock shows what the routine's own waits add.
void BM_Message1190FakeClock(benchmark::State& state)
{
    Folder folder;
    const auto message = Message();
    for (auto _ : state) {
        serial::test::FakeClock clock;
        serial::test::FakePort port(clock);
        serial::test::FakeWaiter waiter(clock);
        serial::test::FakeOpener opener;
        opener.Add("/dev/ttyS0", port);
        BytesHost host;
        serial::Ec ec(host, opener, waiter);
        ec.COMn(1);
        ec.TimeOut(100);
        ec.Delimiter("CRLF");
        std::size_t next = 1;
        port.At(0, message[0]);
        port.OnWrite = [&](serial::test::FakePort& p, std::string_view) {
            if (next < message.size())
                p.At(p.Clock().NowMs(), message[next++]);
        };
        if (Receive(ec, folder.path.string()) != receive::Outcome::Complete)
            state.SkipWithError("reception incomplete");
        Report(state, static_cast<double>(clock.NowMs()), 0, port.Writes().size());
    }
}
BENCHMARK(BM_Message1190FakeClock)->Unit(benchmark::kMillisecond);

// The same over a pseudo-terminal with the real waiter; the instrument writes its next frame as soon
// as the ACK is there.
void BM_Message1190Pty(benchmark::State& state)
{
    Folder folder;
    const auto message = Message();
    for (auto _ : state) {
        PtyLine line;
        serial::Ec& ec = line.ec;
        const int master = line.master;
        double writeMs = 0;
        std::size_t answers = 0;
        std::thread instrument([&] {
            for (std::size_t i = 0; i < message.size(); ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                std::string_view rest = message[i];
                while (!rest.empty()) {
                    const ssize_t n = write(master, rest.data(), rest.size());
                    if (n > 0)
                        rest.remove_prefix(static_cast<std::size_t>(n));
                }
                writeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                if (i + 1 == message.size())
                    break;
                pollfd p{master, POLLIN, 0};
                char ack = 0;
                if (poll(&p, 1, 10000) <= 0 || read(master, &ack, 1) != 1)
                    return;
                ++answers;
            }
        });
        const auto start = std::chrono::steady_clock::now();
        const receive::Outcome o = Receive(ec, folder.path.string());
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        instrument.join();
        if (o != receive::Outcome::Complete)
            state.SkipWithError("reception incomplete");
        Report(state, took, writeMs, answers);
    }
}
BENCHMARK(BM_Message1190Pty)->Iterations(3)->Unit(benchmark::kMillisecond);

// Several messages back to back over a pseudo-terminal. The instrument sends ENQ, then each frame as
// soon as the answer to the one before is there, then EOT and the next message's ENQ in one write.
// An ENQ not answered within its reply timer is counted and sent again (an analyser waits 15 s; the
// bench waits 2 s so that a lost ENQ shows without stalling the run).
void BM_BackToBack1190Pty(benchmark::State& state)
{
    constexpr int kMessages = 3;
    constexpr int kReplyTimerMs = 2000;
    Folder folder;
    const auto one = Message();
    // The frames of one message without its ENQ and EOT, as bare bytes.
    const std::vector<std::string> frames(one.begin() + 1, one.end() - 1);
    for (auto _ : state) {
        PtyLine line;
        serial::Ec& ec = line.ec;
        const int master = line.master;

        double writeMs = 0;
        std::size_t answers = 0;
        int unanswered = 0;
        auto send = [&](std::string_view rest) {
            const auto t0 = std::chrono::steady_clock::now();
            while (!rest.empty()) {
                const ssize_t n = write(master, rest.data(), rest.size());
                if (n > 0)
                    rest.remove_prefix(static_cast<std::size_t>(n));
            }
            writeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        };
        auto answered = [&](int timeoutMs) {
            pollfd p{master, POLLIN, 0};
            char ack = 0;
            if (poll(&p, 1, timeoutMs) <= 0 || read(master, &ack, 1) != 1)
                return false;
            ++answers;
            return true;
        };
        std::thread instrument([&] {
            for (int m = 0; m < kMessages; ++m) {
                // The first ENQ alone; every later one leaves in the same write as the EOT before it.
                std::string opening = m == 0 ? "\x05" : "\x04\x05";
                for (int tries = 0; tries < 5; ++tries) {
                    send(opening);
                    if (answered(kReplyTimerMs))
                        break;
                    ++unanswered;
                    opening = "\x05";
                }
                for (const auto& f : frames) {
                    send(f);
                    if (!answered(10000))
                        return;
                }
            }
            send("\x04");
        });
        int complete = 0;
        const auto start = std::chrono::steady_clock::now();
        std::atomic<bool> receiving{true};
        std::thread receiver([&] {
            while (complete < kMessages && Receive(ec, folder.path.string()) == receive::Outcome::Complete)
                ++complete;
            receiving = false;
        });
        instrument.join();
        // The last EOT ends the last message at once; a receiver still waiting after a generous
        // bound has lost a message.
        for (int i = 0; i < 500 && receiving; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        line.stop.Set();
        receiver.join();
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (complete != kMessages)
            state.SkipWithError("a message was not received");
        // Each message's ENQ, frames and EOT, and each ENQ sent again.
        const std::size_t records = kMessages * one.size() + static_cast<std::size_t>(unanswered);
        const double kept = KeptMs(kMessages, records, answers);
        const double frameCount = static_cast<double>(kMessages * kFrames);
        state.counters["messages"] = complete;
        state.counters["unanswered_enq"] = unanswered;
        state.counters["took_ms"] = took;
        state.counters["kept_pauses_ms"] = kept;
        state.counters["write_ms"] = writeMs;
        // Time beyond the kept pauses, the writing and the instrument's reply timers, per frame: the
        // goal is at most 5 ms, with no ENQ unanswered.
        state.counters["extra_per_frame_ms"] = (took - kept - writeMs - unanswered * kReplyTimerMs) / frameCount;
    }
}
BENCHMARK(BM_BackToBack1190Pty)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
