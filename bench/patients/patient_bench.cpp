// Patient files of 50,000 lines: the linked product's name.csv read and stored, and a kanja.txt
// taken in by the patient-file engine (steady check, decoding, one transaction, removal), each
// against BM_PlainKanjyaSave: the same 50,000 patients, already split, upserted with KanjyaSave in
// one transaction. Compare the lines/s counters; the readers should reach at least half of it.
#include "bench/database/BenchDb.h"

#include "base/database/Kanjya.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/patients/kinds/PatientImport.h"
#include "main/patients/linked/PatientLists.h"

#include "bench/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
constexpr int kLines = 50000;

// ID, kana, name, birth date, address, sex: the layout of both name.csv and kanja.txt.
std::string Line(int i)
{
    return std::to_string(100000 + i) + ",ヤマダ タロウ,山田 太郎,1950/01/" + std::to_string(10 + i % 18) + ",東京都," +
           (i % 2 ? "男" : "女") + "\r\n";
}

std::string File()
{
    std::string text;
    for (int i = 0; i < kLines; ++i) text += Line(i);
    return qz::ToCp932(text);
}

// Runs on a fresh database each: `prepare` (untimed) sets a run up and gives its timed part,
// which says whether every line was taken in.
void Runs(benchmark::State& state, const std::function<std::function<bool()>(qz::bench::BenchDb&)>& prepare)
{
    std::optional<qz::bench::BenchDb> db;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset(); // the last run's database goes outside the timed part
        const std::function<bool()> timed = prepare(db.emplace());
        state.ResumeTiming();
        if (!timed()) state.SkipWithError("not every line was taken in");
    }
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainKanjyaSave(benchmark::State& state)
{
    Runs(state, [](qz::bench::BenchDb& results) {
        return [&results] {
            qz::sql::Transaction tx(results.db);
            for (int i = 0; i < kLines; ++i)
                qz::db::KanjyaSave(results.db, std::to_string(100000 + i), "山田 太郎", "ヤマダ タロウ",
                                   i % 2 ? "1" : "2", "1950/01/" + std::to_string(10 + i % 18), "東京都");
            tx.commit();
            return true;
        };
    });
}
BENCHMARK(BM_PlainKanjyaSave)->Unit(benchmark::kMillisecond);

void BM_NameCsvRead(benchmark::State& state)
{
    const std::string bytes = File();
    Runs(state, [&bytes](qz::bench::BenchDb& results) {
        const fs::path folder = results.db.path().parent_path();
        auto setup = std::make_shared<qz::patients::ListSetup>();
        setup->productData = folder / "product";
        setup->localFolder = folder / "local";
        fs::create_directories(setup->productData);
        fs::create_directories(setup->localFolder);
        qz::WriteFileAtomic(setup->productData / "name.csv", bytes);
        return [&results, setup] { return qz::patients::NameCsvRead(results.db, *setup).stored == kLines; };
    });
}
BENCHMARK(BM_NameCsvRead)->Unit(benchmark::kMillisecond);

void BM_KanjaTxtImport(benchmark::State& state)
{
    const std::string bytes = File();
    Runs(state, [&bytes](qz::bench::BenchDb& results) {
        const fs::path folder = results.db.path().parent_path() / "in";
        fs::create_directories(folder);
        qz::WriteFileAtomic(folder / "kanja.txt", bytes);
        qz::patients::PatientImportEnv env;
        env.results = [&results]() -> qz::sql::Database& { return results.db; };
        env.quarantine = folder.parent_path() / "aside";
        auto import = std::make_shared<qz::patients::PatientImport>(env);
        import->Read({"2", folder, "kanja.txt", false}); // first sight
        return [import, folder] { return import->Read({"2", folder, "kanja.txt", false}).imported == 1; };
    });
}
BENCHMARK(BM_KanjaTxtImport)->Unit(benchmark::kMillisecond);

// A kanja.txt of state.range(0) MB through the patient-file engine: the peak resident memory
// above the idle program, as a multiple of the file's size.
void BM_KanjaTxtPeakMemory(benchmark::State& state)
{
    qz::bench::BenchDb results;
    const fs::path folder = results.db.path().parent_path() / "in";
    fs::create_directories(folder);
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    {
        std::ofstream out(folder / "kanja.txt", std::ios::binary);
        std::size_t written = 0;
        for (int i = 0; written < size; ++i) {
            const std::string line = qz::ToCp932(Line(i));
            out << line;
            written += line.size();
        }
    }
    qz::patients::PatientImportEnv env;
    env.results = [&results]() -> qz::sql::Database& { return results.db; };
    env.quarantine = folder.parent_path() / "aside";
    qz::patients::PatientImport import(env);
    import.Read({"2", folder, "kanja.txt", false});  // first sight
    double ratio = 0;
    for (auto _ : state) {
        qz::bench::ResetPeak();
        const long idle = qz::bench::StatusKb("VmRSS");
        if (import.Read({"2", folder, "kanja.txt", false}).imported != 1) state.SkipWithError("the file was not taken in");
        const long peak = qz::bench::StatusKb("VmHWM");
        if (idle < 0 || peak < 0) state.SkipWithError("the memory could not be read");
        ratio = static_cast<double>(peak - idle) * 1024 / static_cast<double>(size);
    }
    state.counters["peak/size"] = ratio;
}
BENCHMARK(BM_KanjaTxtPeakMemory)->Arg(50)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
