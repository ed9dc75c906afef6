// Order files: a health-check order file of 1,000 lines read and stored by the order-file pass
// (order row, patient row, identity, archive copy), against plain upserts of the same order rows
// in one transaction. Compare the lines/s counters. BM_ReadAndStoreOrderFiles shows the cost of
// many small files (one per order, one transaction and one archive copy each).
#include "bench/database/BenchDb.h"

#include "main/foundation/AtomicFile.h"
#include "main/foundation/TextCodec.h"
#include "main/orders/OrderReaders.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

namespace fs = std::filesystem;
constexpr int kLines = 1000;

std::string Labo(int i)
{
    return "Date:2024/05/06,barcode:" + std::to_string(10000 + i) + ",orderNo:O" + std::to_string(i) + ",ID:P" +
           std::to_string(i) + ",よみ:カナ,名前:名前,sex:M,Age:40\r\nWBC,,,,,,,1900\r\nRBC,,,,,,,1900\r\n";
}

// One run of a reader over the files `write` puts into a fresh folder: the first call sees the
// files, the timed second call stores them.
void RunReader(benchmark::State& state, const char* kind, const std::string& mcd,
               const std::function<void(const fs::path&)>& write)
{
    for (auto _ : state) {
        state.PauseTiming();
        qz::bench::BenchDb results;
        const fs::path folder = results.db.path().parent_path();
        qz::sql::Database orders(folder / "QZ_Varnet2.hvm");
        qz::db::CreateOrderSchema(orders);
        const fs::path in = folder / "in";
        fs::create_directories(in);
        write(in);
        qz::orders::OrderEnv env;
        env.results = [&]() -> qz::sql::Database& { return results.db; };
        env.openOrderDb = [&]() -> qz::sql::Database& { return orders; };
        qz::orders::OrderReaders readers(env);
        qz::orders::OrderSetup setup;
        setup.dataFolder = folder / "data";
        setup.slotTable[1].mcd = mcd;
        setup.slotTable[1].orderPt = kind;
        readers.Read(kind, 1, in, "1", setup);
        state.ResumeTiming();
        if (readers.Read(kind, 1, in, "1", setup).stored != kLines) state.SkipWithError("not every order stored");
    }
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadAndStoreOrderFiles(benchmark::State& state)
{
    RunReader(state, "8", "1900", [](const fs::path& in) {
        for (int i = 0; i < kLines; ++i)
            qz::WriteFileAtomic(in / ("o" + std::to_string(i) + ".labo"), qz::ToCp932(Labo(i)));
    });
}
BENCHMARK(BM_ReadAndStoreOrderFiles)->Unit(benchmark::kMillisecond);

void BM_ReadAndStoreHealthCheckFile(benchmark::State& state)
{
    RunReader(state, "5", "1721", [](const fs::path& in) {
        std::string csv;
        for (int i = 0; i < kLines; ++i)
            csv += "20240506,O" + std::to_string(i) + ",P" + std::to_string(i) + ",カナ,名前,1,19800102\r\n";
        qz::WriteFileAtomic(in / "k.csv", qz::ToCp932(csv));
    });
}
BENCHMARK(BM_ReadAndStoreHealthCheckFile)->Unit(benchmark::kMillisecond);

void BM_PlainUpserts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        qz::bench::BenchDb results;
        qz::sql::Database orders(results.db.path().parent_path() / "QZ_Varnet2.hvm");
        qz::db::CreateOrderSchema(orders);
        state.ResumeTiming();
        qz::sql::Transaction t(orders);
        qz::sql::Statement st(orders, "INSERT INTO T_ORDER (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD, KANJYAID, KANJYAINFO, "
                                      "KANJYANM, KANJYAKANA, SEX, AGE, KENSACNT, KENSA1, KENSA2) VALUES "
                                      "(?1, '0001', '1900', ?2, ?3, ?4, '名前', 'カナ', '1', '40', 2, 'WBC', 'RBC') "
                                      "ON CONFLICT (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD) DO UPDATE SET "
                                      "KANJYAID = excluded.KANJYAID");
        for (int i = 0; i < kLines; ++i) {
            st.reset();
            st.bindAll(std::string("20240506"), "O" + std::to_string(i), "P" + std::to_string(i),
                       std::to_string(10000 + i));
            st.run();
        }
        t.commit();
    }
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainUpserts)->Unit(benchmark::kMillisecond);

} // namespace
