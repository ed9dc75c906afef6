#include "base/foundation/TextCodec.h"

#include <benchmark/benchmark.h>

static void BM_ToCp932(benchmark::State& state)
{
    std::string line;
    for (int i = 0; i < 50; ++i) line += "1190001,検査値,12.5,";
    for (auto _ : state) benchmark::DoNotOptimize(qz::ToCp932(line));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ToCp932);
