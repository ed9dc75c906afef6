// Raw copies kept in one busy second (a stream of bad records): the seconds for state.range(0)
// copies of one stamp, each taken under its own number on disk. Run by hand:
// build/bench/bench_capture_raw.
#include "capture/common/CaptureContext.h"
#include "capture/common/CaptureLog.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void BM_KeptRawCopiesOfOneSecond(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::string tmpl = (fs::temp_directory_path() / "qz-rawcopies-XXXXXX").string();
        const fs::path root = ::mkdtemp(tmpl.data());
        qz::capture::CaptureProcess process;
        process.now = [] { return qz::capture::LocalTime{2026, 12, 15, 14, 5, 33}; };
        qz::capture::CaptureContext ctx;
        ctx.process = &process;
        ctx.mcd = "2100";
        ctx.slot = "1";
        ctx.baseFolder = root.string();
        state.ResumeTiming();
        std::size_t kept = 0;
        for (int n = 0; n < state.range(0); ++n)
            kept += !qz::capture::KeepRawBytes(ctx, "bad record", 2100, "20261215140533", 1).empty();
        state.PauseTiming();
        state.counters["kept"] = static_cast<double>(kept);
        fs::remove_all(root);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_KeptRawCopiesOfOneSecond)->Arg(1000)->Arg(10001)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
