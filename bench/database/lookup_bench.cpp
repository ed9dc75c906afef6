// Key allocation and the day look-ups must not grow with the database: compare the 20,000 and the
// 200,000 record runs (target: within 1.5x).
#include "BenchDb.h"

#include "base/database/DbClock.h"
#include "main/database/Doujitu.h"
#include "base/database/KensaHead.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Headers spread over 400 days, 50 patients, 10 instruments; the last day is "today".
qz::bench::BenchDb& Filled(int records)
{
    // Each record count is filled once per process and shared by the benchmarks below; the folders
    // are removed when this static map is destroyed at exit.
    static std::map<int, std::unique_ptr<qz::bench::BenchDb>> cache;
    auto& slot = cache[records];
    if (slot)
        return *slot;
    slot = std::make_unique<qz::bench::BenchDb>();
    auto& db = slot->db;
    // One transaction spans all rows, so the fill pays for one commit instead of one per record.
    qz::sql::Transaction tx(db);
    qz::sql::Statement st(db, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, KENSAHM, KENSAKIKICD, STATUS,"
                              " DELETEFLG) VALUES (?,?,?,?,?,?,'0')");
    for (int r = 1; r <= records; ++r) {
        int day = r % 400;
        char ymd[16];
        // Record 449 gives day 49, hence "20000150"; day 399 gives "20030200", so these are
        // sortable keys, not always calendar dates.
        std::snprintf(ymd, sizeof ymd, "2%03d%04d", day / 100, 101 + day % 100);
        char kiki[8];
        std::snprintf(kiki, sizeof kiki, "%04d", 10 * (r % 10));
        // SQLite refuses new bindings on a stepped statement until it is reset.
        st.reset();
        st.bindAll(qz::bench::Key8(r), std::to_string(r % 50), std::string(ymd), std::string("101500"),
                   std::string(kiki), std::string(r % 3 ? "20" : "30"));
        st.run();
    }
    tx.commit();
    return *slot;
}

void BM_KeyNoNew(benchmark::State& state)
{
    // Filling happens before the loop, so its cost stays out of the timing.
    auto& b = Filled(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qz::db::KeyNoNew(b.db));
}

void BM_KeyNoGet(benchmark::State& state)
{
    auto& b = Filled(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qz::db::KeyNoGet(b.db, "7", "20000150", "0070"));
}

void BM_KeyNoGetToday(benchmark::State& state)
{
    auto& b = Filled(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qz::db::KeyNoGetToday(b.db, "0070", "7"));
}

void BM_DoujituCheck2(benchmark::State& state)
{
    // Every stored header has time 101500; this call passes 111500, an hour later.
    auto& b = Filled(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qz::db::DoujituCheck2(b.db, "7", "20000150", "0070", "111500", "1"));
}

} // namespace

// From 20,000 to 200,000 records, rows per day grow from 50 to 500 and per patient from 400 to
// 4,000.
BENCHMARK(BM_KeyNoNew)->Arg(20000)->Arg(200000);
BENCHMARK(BM_KeyNoGet)->Arg(20000)->Arg(200000);
BENCHMARK(BM_KeyNoGetToday)->Arg(20000)->Arg(200000);
BENCHMARK(BM_DoujituCheck2)->Arg(20000)->Arg(200000);
