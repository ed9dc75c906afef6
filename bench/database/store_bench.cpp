// Storing result records: the header store and item writer against raw prepared inserts of the
// same rows, each with one transaction per record. Compare the records/s counters.
#include "BenchDb.h"

#include "main/database/KensaBody.h"
#include "main/database/KensaHead.h"
#include "main/database/ResultStore.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 20;

qz::db::JyusinData Record(int r)
{
    qz::db::JyusinData d;
    d.set(0, 0, "20240506");
    d.set(0, 1, "101500");
    d.set(0, 3, std::to_string(1000 + r % 500));
    d.set(0, 4, "0020");
    d.set(0, 5, "血算");
    d.set(0, 6, std::to_string(r));
    for (int i = 0; i < kItems; ++i) {
        d.set(i, 7, "0020" + std::to_string(100 + i));
        d.set(i, 8, "ITEM" + std::to_string(i));
        d.set(i, 13, std::to_string(r * 7 % 1000) + ".5");
        d.set(i, 14, "mg/dL");
        d.set(i, 15, "HVM");
    }
    return d;
}

void BM_StoreThroughWriters(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        qz::bench::BenchDb b;
        state.ResumeTiming();
        for (int r = 1; r <= records; ++r) {
            auto d = Record(r);
            qz::db::KensaResultSave(b.db, qz::bench::Key8(r), d, kItems - 1, "", {}, qz::db::ItemWriter::Replace,
                                    "0020");
        }
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_StoreRawInserts(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        qz::bench::BenchDb b;
        state.ResumeTiming();
        qz::sql::Statement head(b.db, "INSERT INTO T_KENSAHEAD (KEYNO, KENSAKIKICD, KENSAKIKINAME, KENSAYMD, KENSAHM,"
                                      " KENTAINO, KANJYAID, STATUS, TOROKUYMD, DELETEFLG) VALUES (?,?,?,?,?,?,?,?,?,?)");
        qz::sql::Statement item(b.db, "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT, TANI,"
                                      " KAISYA, TOROKUYMD) VALUES (?,?,?,?,?,?,?,?)");
        for (int r = 1; r <= records; ++r) {
            auto d = Record(r);
            std::string key = qz::bench::Key8(r);
            qz::sql::Transaction tx(b.db);
            head.reset();
            head.bindAll(key, d.at(0, 4), d.at(0, 5), d.at(0, 0), d.at(0, 1), d.at(0, 6), d.at(0, 3),
                         std::string("20"), std::string("20240506101500"), std::string("0"));
            head.run();
            for (int i = 0; i < kItems; ++i) {
                char renban[8];
                std::snprintf(renban, sizeof renban, "%04d", i + 1);
                item.reset();
                item.bindAll(key, std::string(renban), d.at(i, 7), d.at(i, 8), d.at(i, 13), d.at(i, 14), d.at(i, 15),
                             std::string("20240506101500"));
                item.run();
            }
            tx.commit();
        }
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records) * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_StoreThroughWriters)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreRawInserts)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
