// The built main program on big inputs, as a site runs it (offscreen): the peak resident memory of
// a big result file's import above the idle program, and how long the program takes to end after
// SIGTERM in the middle of its start on a huge settings file and in the middle of a big import.
// Each run has a data folder of its own below the temporary folder.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include "bench/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds bound)
{
    const auto until = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string LogText(const fs::path& data)
{
    std::ifstream in(data / "QZ_Varnet.log", std::ios::binary);
    return qz::FromCp932(std::string(std::istreambuf_iterator<char>(in), {}));
}

struct Site {
    fs::path root, data, in;
    explicit Site(std::size_t iniFillerBytes = 0)
    {
        std::string tmpl = (fs::temp_directory_path() / "qz-program-bench-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        data = root / "QZ_Varnet";
        in = data / "QZ_CommOut";
        fs::create_directories(in);
        std::string ini = "[User]\r\nMCCnt=0\r\nAppPath=" + data.string() + "\r\n[Log]\r\n";
        const std::string filler(1000, 'x');  // a settings file grown by a pasted log
        while (ini.size() < iniFillerBytes) ini += "Line" + std::to_string(ini.size()) + "=" + filler + "\r\n";
        qz::WriteFileAtomic(data / "QZ_Varnet.ini", ini);
    }
    ~Site() { fs::remove_all(root); }
    // A result file of about `mb` MB: one record of many items.
    fs::path ResultFile(std::size_t mb) const
    {
        const fs::path file = in / "1900-1-2026121610150000000001~QZB.csv";
        const fs::path part = root / "part.csv";
        {
            std::ofstream out(part, std::ios::binary);
            const std::string line = qz::ToCp932("20261216,101500,,100001,1900,血球,000001,IT1,項目1,5.2,10^3/uL,,H\r\n");
            for (std::size_t written = 0; written < mb << 20; written += line.size()) out << line;
        }
        fs::rename(part, file);
        return file;
    }
    std::uintmax_t WalBytes() const
    {
        std::error_code ec;
        const auto n = fs::file_size(data / "QZ_Varnet.hvm-wal", ec);
        return ec ? 0 : n;
    }
};

struct Program {
    pid_t pid = -1;
    explicit Program(const Site& site)
    {
        setenv("XDG_DATA_HOME", site.root.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        char path[] = QZ_PROGRAM;
        char* argv[] = {path, nullptr};
        if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) pid = -1;
    }
    // Seconds from SIGTERM to the program's end (negative: it did not end within a minute).
    double Terminate()
    {
        const auto sent = Clock::now();
        ::kill(pid, SIGTERM);
        int status = 0;
        const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(60));
        const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
        return ended ? seconds : -1;
    }
    ~Program()
    {
        if (pid > 0) Terminate();
    }
};

// A result file of state.range(0) MB into the running program: its peak resident memory above
// that of the same program left idle for as long as its start and first ticks take.
void BM_ProgramImportPeakMemory(benchmark::State& state)
{
    const std::size_t mb = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        long idle = -1;
        {
            Site site;
            Program program(site);
            // Two ticks of the timer after the start: the program as it waits for input.
            if (!WaitUntil([&] { return LogText(site.data).find("プログラム開始") != std::string::npos; },
                           std::chrono::seconds(60))) {
                state.SkipWithError("the program did not log its start");
                return;
            }
            std::this_thread::sleep_for(std::chrono::seconds(7));
            idle = qz::bench::StatusKb("VmHWM", program.pid);
        }
        Site site;
        const fs::path file = site.ResultFile(mb);
        Program program(site);
        const auto start = Clock::now();
        if (!WaitUntil([&] { return !fs::exists(file); }, std::chrono::seconds(900))) {
            state.SkipWithError("the file was not imported");
            return;
        }
        state.counters["import_s"] = std::chrono::duration<double>(Clock::now() - start).count();
        const long peak = qz::bench::StatusKb("VmHWM", program.pid);
        if (idle < 0 || peak < 0) {
            state.SkipWithError("the program's memory could not be read");
            return;
        }
        state.counters["idle_MB"] = idle / 1024.0;
        state.counters["peak_MB"] = peak / 1024.0;
        state.counters["above_idle/size"] = (peak - idle) / 1024.0 / static_cast<double>(mb);
    }
}

// Seconds from SIGTERM to the end: range(0) 0 in the middle of the start on a settings file of
// range(1) MB, 1 in the middle of the import of a result file of range(1) MB.
void BM_ProgramEndsOnSigterm(benchmark::State& state)
{
    const bool import = state.range(0) == 1;
    const std::size_t mb = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
        Site site(import ? 0 : mb << 20);
        const fs::path file = import ? site.ResultFile(mb) : fs::path();
        Program program(site);
        const bool reached =
            import ? WaitUntil([&] { return site.WalBytes() > (16u << 20); }, std::chrono::seconds(300))
                   : WaitUntil([&] { return LogText(site.data).find("プログラム開始") != std::string::npos; },
                               std::chrono::seconds(60));
        if (!reached) {
            state.SkipWithError("the program never reached the point of the request");
            return;
        }
        const double seconds = program.Terminate();
        if (seconds < 0) {
            state.SkipWithError("the program did not end within a minute");
            return;
        }
        if (import && !fs::exists(file)) state.SkipWithError("the import ended before the request");
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(BM_ProgramImportPeakMemory)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ProgramEndsOnSigterm)
    ->Args({0, 50})
    ->Args({1, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
