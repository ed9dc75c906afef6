// The capture program on big inputs, run as the main program runs it (a child process, no window):
// - the peak resident memory one link-folder input of state.range(0) MB costs above the idle
//   program, as a multiple of the input's size (outside-lab files, code 9012, twenty items a
//   patient, or with state.range(1) 1 all items of one patient: one result file of millions of
//   lines), and the seconds from the input's arrival until it has left the link folder (its
//   result files durable in the hand-over folder; the slot's quiet time is 0, so it is read at the
//   first tick that sees it and let go once over), and the seconds of that from the tick that took
//   it (the last write of
//   the tick's list of inputs, WkData9012_<slot>.txt) until it had left: the time the program takes
//   to put the input through, whatever the slot's polling interval (1 s here, the least it can be),
//   against the raw cost of its result files in the same run: first Taken/raw_batched, the ratio to
//   raw_batched_s (only creating and writing the same files, one flush of their file system, each
//   renamed, the folder flushed once: the least a program that makes them durable together can
//   do), the goal at most 1.3; then taken/raw, the ratio to raw_files_s (the same files each
//   flushed alone before its rename, which no hand-over here does: a figure for scale only);
//   the goal for above_idle/size is at most 1.0 in both shapes;
// - the start on a settings file of 50 MB (until the first polling tick is logged) and the time
//   from SIGTERM to the program's end then, for a file of long lines (values of 1000 characters)
//   and one of about a million short keys (values of 40); the same for the network capture
//   program (until it logs that it waits for its peer);
// - the time from SIGTERM to the end while a 200 MB input is being imported.
// A mark a case waits for that never comes (the program not polling, the input not taken, the
// tick's list never written, the program not ending) fails the case instead of giving a figure.
// Run by hand: build/bench/bench_capture_big (the 200 MB cases take minutes and need ~1 GB of disk).
#include "bench/PeakMemory.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ctime>
#include <fcntl.h>
#include <utility>
#include <vector>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Seconds since `file` was last written, by the wall clock; -1 when it cannot be looked at.
double SecondsSinceWritten(const fs::path& file)
{
    struct stat st {};
    timespec now {};
    if (::stat(file.c_str(), &st) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
    return static_cast<double>(now.tv_sec - st.st_mtim.tv_sec) + static_cast<double>(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
}

// A port no one listens on now.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A data folder with slot 1 polling its link folder every second and slot 2 serving an HL7 peer on
// the loopback; `iniPadMb` MB of other keys, each with a value of `valueLength` characters, before
// the slots' sections.
struct Site {
    fs::path root, data, link;
    explicit Site(int iniPadMb, std::size_t valueLength = 1000)
    {
        std::string tmpl = (fs::temp_directory_path() / "qz-bigcap-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        data = root / "data";
        link = data / "link";
        for (const char* f : {"link", "handover", "work", "side"}) fs::create_directories(data / f);
        std::string ini = "[User]\r\nJyusinDataPath=" + (data / "handover").string() + "\r\nJyusinWKPath=" +
                          (data / "work").string() + "\r\nJyusinDataPath2=" + (data / "side").string() + "\r\n[Log]\r\n";
        const std::string filler(valueLength, 'x');
        while (ini.size() < static_cast<std::size_t>(iniPadMb) * 1024 * 1024)
            ini += "Line" + std::to_string(ini.size()) + "=" + filler + "\r\n";
        // FileQuiet=0: the input is moved in whole, so neither the wait for it to stand still before
        // its read nor its hold after it (each the slot's quiet time) is any of the program's work.
        ini += "[MC1]\r\nName=外注検査\r\nInData=" + link.string() + "\r\nInterval=1\r\nFileQuiet=0\r\n";
        ini += "[MC2]\r\nName=NET\r\nRemotePort=" + std::to_string(FreePort()) + "\r\nLocalIP=127.0.0.1\r\n";
        qz::WriteFileAtomic(data / "QZ_Varnet.ini", qz::ToCp932(ini));
    }
    ~Site() { fs::remove_all(root); }

    // An input of `mb` MB, made beside the link folder and then moved in whole; twenty items a
    // patient, or all of one patient.
    std::size_t DropInput(int mb, bool onePatient = false) const
    {
        const fs::path made = data / "input.csv";
        std::size_t written = 0;
        {
            std::ofstream out(made, std::ios::binary);
            for (int n = 0; written < static_cast<std::size_t>(mb) * 1024 * 1024; ++n) {
                char item[8];
                std::snprintf(item, sizeof item, "L%02d", n % 20);
                const std::string line = qz::ToCp932("2026/12/16," + std::to_string(100000 + (onePatient ? 0 : n / 20)) + ",ｶﾅ,1," +
                                                     item + ",N" + item + ",,1,9,0,5.5,mg/dL,LAB\r\n");
                out << line;
                written += line.size();
            }
        }
        fs::rename(made, link / "input.csv");
        return written;
    }

    // The serial capture program on slot 1 (code 9012, a link folder), or the network one on slot 2
    // (code 2590, an HL7 server).
    pid_t Start(bool network = false) const
    {
        // QZ_BENCH_BIN_DIR runs the programs of another build (the figures before a change).
        const char* other = std::getenv("QZ_BENCH_BIN_DIR");
        const std::string bin = other ? other : QZ_BIN_DIR;
        std::vector<std::string> args{bin + "/Ostrel", "9012", "0", "1", data.string(), "", "0", "K01"};
        if (network) args = {bin + "/Ostrel3", "2590", "0", "2", data.string(), "", "0", "K01"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        pid_t pid = -1;
        return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
    }

    // The list of inputs the slot's process writes at each tick that finds input ("WkData9012"
    // with the slot in its name); empty while there is none.
    fs::path TickList() const
    {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(data, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("WkData9012", 0) == 0 && e.path().extension() == ".txt") return e.path();
        }
        return {};
    }

    bool Polling(bool network = false) const
    {
        std::string log;
        qz::ReadFileBytes(data / (network ? "OstrelAPP2590.log" : "OstrelAPP9012.log"), log);
        return qz::FromCp932(log).find(network ? "接続要求待ち" : "出力データなし") != std::string::npos;
    }
};

// The raw cost of the files an input gave: seconds a program takes that only creates, writes,
// syncs and renames the same files one by one (into a folder of the same file system), then syncs
// the folder once; or, `batched`, that creates and writes them all, flushes their file system once,
// renames each and syncs the folder once (the least a program that makes them durable together
// can do). -1 when a step failed. The files are read before the clock starts.
double RawCostOfFiles(const fs::path& handOver, const fs::path& scratch, bool batched)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(handOver, ec)) {
        std::string bytes;
        if (!qz::ReadFileBytes(e.path(), bytes)) return -1;
        files.emplace_back(e.path().filename().string(), std::move(bytes));
    }
    const fs::path work = scratch / "raw-work", done = scratch / "raw-done";
    fs::create_directories(work);
    fs::create_directories(done);
    const auto from = Clock::now();
    for (const auto& [name, bytes] : files) {
        const fs::path w = work / name;
        const int fd = ::open(w.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                        (batched || ::fsync(fd) == 0);
        ::close(fd);
        if (!ok || (!batched && ::rename(w.c_str(), (done / name).c_str()) != 0)) return -1;
    }
    const int dir = ::open(done.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    if (batched) {
        if (::syncfs(dir) != 0) return -1;
        for (const auto& file : files)
            if (::rename((work / file.first).c_str(), (done / file.first).c_str()) != 0) return -1;
    }
    if (::fsync(dir) != 0) return -1;
    ::close(dir);
    const double took = Seconds(from);
    fs::remove_all(work, ec);
    fs::remove_all(done, ec);
    return took;
}

template <typename Cond>
bool WaitUntil(Cond cond, double limitSeconds)
{
    const auto from = Clock::now();
    while (!cond()) {
        if (Seconds(from) > limitSeconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits until `folder` is empty, seen the moment it becomes so: a watch on the folder wakes the
// wait at each file that leaves it (a poll's interval would be counted as the program's time).
// False when it was not empty within `limitSeconds` or the folder cannot be watched.
class EmptyFolderWait {
public:
    explicit EmptyFolderWait(const fs::path& folder)
        : folder_(folder), fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~EmptyFolderWait()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    EmptyFolderWait(const EmptyFolderWait&) = delete;
    EmptyFolderWait& operator=(const EmptyFolderWait&) = delete;

    bool Wait(double limitSeconds)
    {
        if (fd_ < 0) return false;
        const auto from = Clock::now();
        while (!fs::is_empty(folder_)) {
            const double left = limitSeconds - Seconds(from);
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            // Bounded, so that a change the watch missed is still seen.
            if (::poll(&p, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1) > 0) {
                char events[4096];
                while (::read(fd_, events, sizeof events) > 0) {
                }
            }
        }
        return true;
    }

private:
    fs::path folder_;
    int fd_;
};

// Seconds from SIGTERM to the program's end; -1 when it had not ended after 120 s (then killed).
double EndOnSigterm(pid_t pid)
{
    const auto from = Clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    if (WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120)) return Seconds(from);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The program started on `site` and polling; -1 (the benchmark marked failed) when it is not.
pid_t StartPolling(const Site& site, benchmark::State& state)
{
    const pid_t pid = site.Start();
    if (pid >= 0 && WaitUntil([&] { return site.Polling(); }, 60)) return pid;
    if (pid >= 0) EndOnSigterm(pid);
    state.SkipWithError("Ostrel did not start polling");
    return -1;
}

void BM_CaptureImportPeakMemory(benchmark::State& state)
{
    for (auto _ : state) {
        Site site(0);
        const pid_t pid = StartPolling(site, state);
        if (pid < 0) return;
        const long idle = qz::bench::StatusKb("VmRSS", pid);
        EmptyFolderWait linkEmpty(site.link);
        const std::size_t size = site.DropInput(static_cast<int>(state.range(0)), state.range(1) == 1);
        const auto dropped = Clock::now();
        const bool taken = linkEmpty.Wait(3600);
        const double dropToTaken = Seconds(dropped);
        const fs::path list = site.TickList();
        const double tickToTaken = list.empty() ? -1 : SecondsSinceWritten(list);
        const long peak = qz::bench::StatusKb("VmHWM", pid);
        EndOnSigterm(pid);
        // Paired in the same run, on the same disk: the raw cost of the files it handed over.
        // (For the 20 MB input: the 200 MB ones measure memory, and their raw cost would take minutes.)
        const bool paired = state.range(0) <= 20;
        const double raw = taken && paired ? RawCostOfFiles(site.data / "handover", site.root, false) : -1;
        const double batched = taken && paired ? RawCostOfFiles(site.data / "handover", site.root, true) : -1;
        if (!taken) return state.SkipWithError("the input was not taken within an hour");
        if (tickToTaken < 0) return state.SkipWithError("the tick's list of inputs was never written");
        if (idle < 0 || peak < 0) return state.SkipWithError("the program's memory could not be read");
        if (paired && (raw <= 0 || batched <= 0)) return state.SkipWithError("the raw cost of the result files could not be measured");
        state.counters["drop_to_taken_s"] = dropToTaken;
        state.counters["tick_to_taken_s"] = tickToTaken;
        if (paired) {
            state.counters["raw_files_s"] = raw;
            state.counters["taken/raw"] = tickToTaken / raw;
            state.counters["raw_batched_s"] = batched;
            // The headline: its capital puts it first in the table, whose counters go by name.
            state.counters["Taken/raw_batched"] = tickToTaken / batched;
        }
        state.counters["idle_MB"] = idle / 1024.0;
        state.counters["peak_MB"] = peak / 1024.0;
        state.counters["above_idle/size"] = static_cast<double>(peak - idle) * 1024 / static_cast<double>(size);
    }
}

// Arguments: the length of the settings file's values; 1 for the network capture program.
void BM_CaptureStartOnHugeIni(benchmark::State& state)
{
    Site site(50, static_cast<std::size_t>(state.range(0)));
    const bool network = state.range(1) == 1;
    for (auto _ : state) {
        fs::remove(site.data / (network ? "OstrelAPP2590.log" : "OstrelAPP9012.log"));
        const auto from = Clock::now();
        const pid_t pid = site.Start(network);
        // The first tick comes one interval (1 s) after the start.
        const bool polling = pid >= 0 && WaitUntil([&] { return site.Polling(network); }, 120);
        const double started = Seconds(from);
        const double ended = pid >= 0 ? EndOnSigterm(pid) : -1;
        if (!polling) return state.SkipWithError("the program did not start polling");
        if (ended < 0) return state.SkipWithError("the program did not end within two minutes of SIGTERM");
        state.counters["start_to_first_tick_s"] = started;
        state.counters["sigterm_to_end_s"] = ended;
    }
}

void BM_CaptureEndDuringImport(benchmark::State& state)
{
    for (auto _ : state) {
        Site site(0);
        const pid_t pid = StartPolling(site, state);
        if (pid < 0) return;
        site.DropInput(static_cast<int>(state.range(0)));
        // The import has begun once the tick lists the input.
        if (!WaitUntil([&] { return !site.TickList().empty(); }, 60)) {
            EndOnSigterm(pid);
            return state.SkipWithError("the tick's list of inputs was never written");
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double ended = EndOnSigterm(pid);
        if (ended < 0) return state.SkipWithError("the program did not end within two minutes of SIGTERM");
        state.counters["sigterm_to_end_s"] = ended;
        state.counters["input_kept"] = fs::exists(site.link / "input.csv") ? 1 : 0;
    }
}

} // namespace

BENCHMARK(BM_CaptureStartOnHugeIni)
    ->Args({1000, 0})->Args({40, 0})->Args({1000, 1})->Args({40, 1})
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CaptureEndDuringImport)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CaptureImportPeakMemory)->Args({20, 0})->Args({20, 1})->Args({200, 0})->Args({200, 1})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
