// Serial receive costs: CPU used by a receive wait that idles (should be near zero), and the record
// read's throughput over a pseudo-terminal.
#include "capture/serial/Ec.h"
#include "serial/PollWaiter.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace qz::serial;

struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty()
    {
        char name[256] = {};
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master, &slave, name, &raw, nullptr) != 0)
            throw std::runtime_error("openpty");
        path = name;
    }
    ~Pty()
    {
        close(master);
        close(slave);
    }
};

struct BytesHost final : EcHost {
    void PortMessage(const std::string&, const std::string&) override {}
    std::string ToPortBytes(std::string_view t) override { return std::string(t); }
    std::optional<std::string> FromPortBytes(std::string_view b) override { return std::string(b); }
};

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A capture program waiting for its instrument: 10 s of wall time in the receive wait.
void BM_IdleReceiveWait10s(benchmark::State& state)
{
    Pty pty;
    StopEvent stop;
    PollWaiter waiter(stop);
    TermiosPortOpener opener;
    BytesHost host;
    Ec ec(host, opener, waiter);
    ec.SetDevice(1, pty.path);
    ec.COMn(1);
    for (auto _ : state) {
        const double before = CpuMs();
        benchmark::DoNotOptimize(ec.WaitBytes(10000));
        state.counters["cpu_ms"] = CpuMs() - before;
    }
}
BENCHMARK(BM_IdleReceiveWait10s)->Iterations(1)->Unit(benchmark::kMillisecond);

// Records of 64 bytes ended by CR LF, read with the record read.
void BM_AsciiLineThroughput(benchmark::State& state)
{
    Pty pty;
    StopEvent stop;
    PollWaiter waiter(stop);
    TermiosPortOpener opener;
    BytesHost host;
    Ec ec(host, opener, waiter);
    ec.SetDevice(1, pty.path);
    ec.COMn(1);
    ec.Setting("115200,N,8,1");
    ec.Delimiter("CRLF");
    const std::string record = std::string(62, 'R') + "\r\n";
    constexpr int kBatch = 256;
    std::string batch;
    for (int i = 0; i < kBatch; ++i)
        batch += record;
    for (auto _ : state) {
        std::thread writer([&] {
            std::string_view rest = batch;
            while (!rest.empty()) {
                const ssize_t n = write(pty.master, rest.data(), rest.size());
                if (n > 0)
                    rest.remove_prefix(static_cast<std::size_t>(n));
            }
        });
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(ec.ReadLine());
        writer.join();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch.size()));
}
BENCHMARK(BM_AsciiLineThroughput)->Unit(benchmark::kMillisecond);

} // namespace
