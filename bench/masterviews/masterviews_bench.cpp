// The patient list's search over 100,000 patients against a plain SELECT of the same rows: the
// search (held rows with their birth-date and sex display forms) should take at most twice as
// long as the SELECT alone.
#include "bench/database/BenchDb.h"
#include "main/masterviews/BrowseQueries.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures SearchPatients and a bare SELECT over one shared table of 100,000 patients. Patients
// builds that table once, and each benchmark fetches it before its loop, so the inserts are not
// timed. Both loops end with the rows in a vector of HeldRow, which leaves the search's extra work
// as the difference between them.
constexpr int kPatients = 100000;

qz::bench::BenchDb& Patients()
{
    // The lambda runs only on the first call. The statement and transaction inside it end while
    // the returned pointer still keeps the database alive.
    static std::unique_ptr<qz::bench::BenchDb> b = [] {
        auto made = std::make_unique<qz::bench::BenchDb>();
        qz::sql::Transaction t(made->db);
        qz::sql::Statement st(made->db, "INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, BIRTHYMD, SEX) "
                                        "VALUES (?, '山田太郎', 'ﾔﾏﾀﾞ ﾀﾛｳ', '19800101', ?)");
        for (int i = 0; i < kPatients; ++i) {
            st.bindAll(qz::bench::Key8(i), i % 2 ? "1" : "2").run();
            st.reset();
        }
        t.commit();
        return made;
    }();
    return *b;
}

void BM_PatientSearch(benchmark::State& state)
{
    qz::sql::Database& db = Patients().db;
    for (auto _ : state) {
        std::vector<qz::masterviews::HeldRow> rows = qz::masterviews::SearchPatients(db, {});
        if (rows.size() != kPatients) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kPatients);
}
BENCHMARK(BM_PatientSearch)->Unit(benchmark::kMillisecond);

void BM_PlainSelect(benchmark::State& state)
{
    qz::sql::Database& db = Patients().db;
    for (auto _ : state) {
        std::vector<qz::masterviews::HeldRow> rows;
        // Preparing the statement and growing a fresh vector are part of each timed round.
        qz::sql::Statement st(db, "SELECT KANJYAID, SHIMEI, SHIMEIKANA, BIRTHYMD, SEX FROM T_KANJYA ORDER BY KANJYAID");
        while (st.step()) {
            qz::masterviews::HeldRow& row = rows.emplace_back();
            // Column c of the SELECT goes to slot c of the row, so the loop bound must match the
            // five columns listed.
            for (int c = 0; c < 5; ++c) row[static_cast<size_t>(c)] = st.text(c);
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kPatients);
}
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond);

} // namespace
