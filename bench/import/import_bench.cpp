// Result import: 1,000 hand-over files of 20 items each through the importer (scan, read, decode,
// header key, same-day letter, a savepoint per file in transactions of up to 64 files, file
// removal), next to the raw store of the same records by the database layer alone, one transaction
// per record. Rates are reported as files/s and items/s.
#include "base/database/KensaHead.h"
#include "main/database/ResultStore.h"
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/ResultImport.h"

#include "bench/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace qz::mainwindow;

namespace {

constexpr int kFiles = 1000;
constexpr int kItems = 20;

std::string FileText(int n)
{
    std::string text;
    for (int i = 0; i < kItems; ++i)
        text += "20261216,101500,," + std::to_string(100000 + n) + ",1900,血球,000001,IT" + std::to_string(i) +
                ",項目" + std::to_string(i) + ",5.2,10^3/uL,,H\r\n";
    return qz::ToCp932(text);
}

struct Bench {
    fs::path root;
    qz::sql::Database db;
    Bench()
    {
        std::string tmpl = (fs::temp_directory_path() / "qz-bench-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        fs::create_directories(root / "QZ_CommOut");
        db = qz::sql::Database(root / "QZ_Varnet.hvm");
        qz::db::CreateResultsSchema(db);
    }
    ~Bench() { fs::remove_all(root); }
    ImportConfig Config() const
    {
        ImportConfig config;
        config.handOver = root / "QZ_CommOut";
        config.asideFolder = root / "NG";
        config.slotTable[1] = {"1900", "0", "0", "1", "0"};
        return config;
    }
};

void BM_ImportFiles(benchmark::State& state)
{
    Bench b;
    const ImportConfig config = b.Config();
    ResultImporter importer(b.db, {});
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // New names and contents every round: a file already stored is dropped, not stored again.
        for (int n = round++ * kFiles, end = n + kFiles; n < end; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "1900-1-20261216101500%05d~QZB.csv", n);
            std::ofstream(config.handOver / name, std::ios::binary) << FileText(n);
        }
        importer.Run(config);  // the first scan only sees the files; the next takes them once still
        state.ResumeTiming();
        ImportSummary s = importer.Run(config);
        if (s.stored != kFiles) state.SkipWithError("not every file was stored");
    }
    state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["items/s"] = benchmark::Counter(kFiles * kItems, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RawStore(benchmark::State& state)
{
    Bench b;
    std::vector<qz::db::JyusinData> records(kFiles);
    for (int n = 0; n < kFiles; ++n) records[n] = ParseResultFile(qz::FromCp932(FileText(n)), "1900").data;
    qz::db::HeadSaveContext ctx;
    ctx.orderPt = "0";
    for (auto _ : state) {
        for (int n = 0; n < kFiles; ++n) {
            std::string key = qz::db::KeyNoNew(b.db);
            qz::db::KensaResultSave(b.db, key, records[n], kItems - 1, "", ctx, qz::db::ItemWriter::Replace, "1900");
        }
    }
    state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["items/s"] = benchmark::Counter(kFiles * kItems, benchmark::Counter::kIsIterationInvariantRate);
}

// One hand-over file of state.range(0) MB (one record of many items) through the importer: the
// peak resident memory above the idle program, as a multiple of the file's size.
void BM_ImportPeakMemory(benchmark::State& state)
{
    Bench b;
    const ImportConfig config = b.Config();
    const std::size_t size = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
    const fs::path file = config.handOver / "1900-1-2026121610150000001~QZB.csv";
    {
        // A record has four-digit places for 9997 items: the file reaches its size by long lines.
        constexpr std::size_t kItemLines = 9997;
        std::ofstream out(file, std::ios::binary);
        const std::string head = qz::ToCp932("20261216,101500,,100001,1900,血球,000001,IT1,項目1,5.2,10^3/uL,");
        const std::string line = head + std::string(size / kItemLines - head.size() - 4, '9') + ",H\r\n";
        for (std::size_t n = 0; n < kItemLines; ++n) out << line;
    }
    ResultImporter importer(b.db, {});
    importer.Run(config);
    double ratio = 0;
    for (auto _ : state) {
        qz::bench::ResetPeak();
        const long idle = qz::bench::StatusKb("VmRSS");
        const ImportSummary s = importer.Run(config);
        const long peak = qz::bench::StatusKb("VmHWM");
        if (s.stored != 1) state.SkipWithError("the file was not stored");
        ratio = static_cast<double>(peak - idle) * 1024 / static_cast<double>(size);
    }
    state.counters["peak/size"] = ratio;
}

} // namespace

BENCHMARK(BM_ImportPeakMemory)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ImportFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawStore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
