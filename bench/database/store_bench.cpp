// Storing result records: the header store and item writer against raw prepared inserts of the
// same rows (same columns and values, every value bound, checked before the run), each with one
// transaction per record, on the same connection settings. The second argument puts the database
// on the disk (0) or in memory-backed /dev/shm (1), where the commit flushes cost nothing and the
// comparison shows the writers' own work. Compare the records/s counters of the same argument pair.
#include "BenchDb.h"

#include "base/database/KensaBody.h"
#include "base/database/KensaHead.h"
#include "main/database/ResultStore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 20;
constexpr const char* kStamp = "20240506101500";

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

const char* Parent(const benchmark::State& state) { return state.range(1) ? "/dev/shm" : "/tmp"; }

void StoreThroughWriters(qz::sql::Database& db, int records)
{
    for (int r = 1; r <= records; ++r) {
        auto d = Record(r);
        qz::db::KensaResultSave(db, qz::bench::Key8(r), d, kItems - 1, "", {}, qz::db::ItemWriter::Replace, "0020");
    }
}

// The rows the writers store for these records (no patient registered), inserted directly with
// every value bound, as the house rule has it for the writers too.
void StoreRaw(qz::sql::Database& db, int records)
{
    qz::sql::Statement head(db, "INSERT INTO T_KENSAHEAD (KEYNO, KENSAKIKICD, KENSAKIKINAME, KENSAYMD, KENSAHM,"
                                " KENTAINO, GAZOUFILE, KOMOKU01, KOMOKU02, KOMOKU03, KOMOKU04, KANJYAID, SHIMEI,"
                                " SHIMEIKANA, SEX, STATUS, TOROKUYMD, HENKOYMD, ERRMSG, DELETEFLG, KOMOKU10,"
                                " KOMOKU11) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    qz::sql::Statement item(db, "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, IJYOFLG, KIJYUNFROM,"
                                " KIJYUNTO, OPTION, KENSADT, TANI, KAISYA, KOMOKU01, KOMOKU02, KOMOKU03, KOMOKU04,"
                                " KOMOKU05, KOMOKU06, KOMOKU07, TOROKUYMD)"
                                " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const std::string empty;
    for (int r = 1; r <= records; ++r) {
        auto d = Record(r);
        std::string key = qz::bench::Key8(r);
        qz::sql::Transaction tx(db);
        head.rewind();
        head.bindAll(key, d.at(0, 4), d.at(0, 5), d.at(0, 0), d.at(0, 1), d.at(0, 6), empty, empty, empty, empty,
                     empty, d.at(0, 3), empty, empty, empty, std::string("20"), std::string(kStamp), empty, empty,
                     std::string("0"), empty, empty);
        head.run();
        for (int i = 0; i < kItems; ++i) {
            char renban[8];
            std::snprintf(renban, sizeof renban, "%04d", i + 1);
            item.rewind();
            item.bindAll(key, std::string(renban), d.at(i, 7), d.at(i, 8), empty, empty, empty, empty, d.at(i, 13),
                         d.at(i, 14), d.at(i, 15), empty, empty, empty, empty, empty, empty, empty,
                         std::string(kStamp));
            item.run();
        }
        tx.commit();
    }
}

// Every stored value but the time stamps, NULLs told apart from empty text.
std::vector<std::string> Rows(qz::sql::Database& db)
{
    std::vector<std::string> out;
    for (const char* table : {"T_KENSAHEAD", "T_KENSABODY"}) {
        qz::sql::Statement st(db, std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        while (st.step()) {
            std::string row = table;
            for (int c = 0; c < st.columnCount(); ++c)
                if (st.columnName(c) != "TOROKUYMD")
                    row += "|" + (st.isNull(c) ? std::string("<null>") : st.text(c));
            out.push_back(row);
        }
    }
    return out;
}

bool SameRows()
{
    qz::bench::BenchDb writers, raw;
    StoreThroughWriters(writers.db, 3);
    StoreRaw(raw.db, 3);
    return Rows(writers.db) == Rows(raw.db);
}

template <void (*Store)(qz::sql::Database&, int)>
void BM_Store(benchmark::State& state)
{
    static const bool same = SameRows();
    if (!same) {
        state.SkipWithError("the raw inserts do not store the writers' rows");
        return;
    }
    const int records = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        qz::bench::BenchDb b(Parent(state));
        state.ResumeTiming();
        Store(b.db, records);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_StoreThroughWriters(benchmark::State& state) { BM_Store<StoreThroughWriters>(state); }
void BM_StoreRawInserts(benchmark::State& state) { BM_Store<StoreRaw>(state); }

} // namespace

BENCHMARK(BM_StoreThroughWriters)->Args({10000, 0})->Args({10000, 1})->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreRawInserts)->Args({10000, 0})->Args({10000, 1})->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
