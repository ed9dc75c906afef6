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
};

void BM_ImportFiles(benchmark::State& state)
{
    Bench b;
    ImportConfig config;
    config.handOver = b.root / "QZ_CommOut";
    config.asideFolder = b.root / "NG";
    config.slotTable[1] = {"1900", "0", "0", "1", "0"};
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

} // namespace

BENCHMARK(BM_ImportFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawStore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
