// A MEQNET viewer CSV of 1,000 readings imported whole (listed, read, one result file per reading
// handed over, the CSV deleted) beside writing the same 1,000 result files through
// capture::ResultFile alone. The import should take at most twice as long as the files alone.
#include "capture/common/ResultFile.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "base/foundation/AtomicFile.h"

#include <benchmark/benchmark.h>

#include "bench/parsers/BenchFolder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kReadings = 1000;

std::string Reading(int n)
{
    return "2026/12/15,08:" + std::to_string(10 + n % 50) + "," + std::to_string(80 + n % 120) + ",x,x,x,0," +
           std::to_string(1 + n % 8) + "," + std::to_string(1000 + n);
}

void ImportMeqnetCsv(benchmark::State& state)
{
    qz::bench::BenchFolder f("2200", "MEQNET");
    f.ctx.settings.inData = (f.root / "in").string();
    fs::create_directories(f.ctx.settings.inData);
    std::string csv;
    for (int n = 0; n < kReadings; ++n)
        csv += Reading(n) + "\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearHandOver();
        qz::WriteFileAtomic(fs::path(f.ctx.settings.inData) / "readings.csv", csv, nullptr,
                            qz::FileSync::ReaderSafeOnly);
        qz::bench::SeenImport import(qz::parsers::rapidtest::MeqnetEdit, f.ctx);
        state.ResumeTiming();
        const qz::parsers::ParseReport r = import.Take(f.ctx);
        if (r.handedOver.size() != kReadings)
            state.SkipWithError("not every reading went over");
    }
}
BENCHMARK(ImportMeqnetCsv)->Unit(benchmark::kMillisecond);

// The same 1,000 one-line result files through ResultFile alone.
void MeqnetResultFilesAlone(benchmark::State& state)
{
    qz::bench::BenchFolder f("2200", "MEQNET");
    std::vector<std::string> lines;
    for (int n = 0; n < kReadings; ++n)
        lines.push_back("20261215,081000,,1000,2200,MEQNET,000000,2200020,血糖(朝食前),,,,," + std::to_string(80 + n % 120) +
                        ",mg/dL,HVM,,,");
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearHandOver();
        state.ResumeTiming();
        for (const std::string& line : lines) {
            qz::capture::ResultFile file(f.ctx);
            file.AddLine(line);
            benchmark::DoNotOptimize(file.HandOver(qz::capture::EmptyRule::Skip));
        }
    }
}
BENCHMARK(MeqnetResultFilesAlone)->Unit(benchmark::kMillisecond);

} // namespace
