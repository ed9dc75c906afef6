// Filling today's list (500 records, each with a registered patient) must not depend on the size
// of the database: compare the runs on 20,000 and on 200,000 records (target: within 1.5x).
#include "base/database/Kanjya.h"
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"
#include "main/mainwindow/lists/ResultRows.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

namespace {

// Times how long the Today and Week lists take to fill from SQLite databases of two sizes. Db
// builds a database the first time a size is asked for and keeps it in a static map, so both
// benchmarks share one copy per size and the building stays outside their timed loops. kToday is
// both the date of the last 500 records and the date the lists are filled for, so the row check
// depends on it.
constexpr const char* kToday = "20240514";
constexpr int kToday500 = 500;

struct Filled {
    std::filesystem::path folder;
    qz::sql::Database db;
    // The database is closed before its folder is removed. The error_code form of remove_all
    // reports a failure without throwing, which matters in a destructor.
    ~Filled()
    {
        db.close();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// `records` headers over 400 earlier days plus 500 of today; 1,000 patients.
qz::sql::Database& Db(int records)
{
    static std::map<int, std::unique_ptr<Filled>> cache;
    auto& slot = cache[records];
    if (slot) return slot->db;
    slot = std::make_unique<Filled>();
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/qz_bench_lists_XXXXXX";
    slot->folder = mkdtemp(tmpl);
    slot->db = qz::sql::Database(slot->folder / "QZ_Varnet.hvm");
    auto& db = slot->db;
    qz::db::CreateResultsSchema(db);
    qz::sql::Transaction tx(db);
    {
        qz::sql::Statement p(db, "INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD) VALUES"
                                 " (?, '山田 太郎', 'ヤマダ タロウ', '1', '19800515')");
        for (int i = 0; i < 1000; ++i) {
            p.reset();
            p.bind(1, std::to_string(i)).run();
        }
    }
    qz::sql::Statement st(db, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, KENSAHM, KENSAKIKICD,"
                              " KENSAKIKINAME, KENTAINO, STATUS, DELETEFLG, KOMOKU02) VALUES (?,?,?,?,?,'血算',?,?,'0',?)");
    auto add = [&](int r, const std::string& ymd) {
        char key[16];
        std::snprintf(key, sizeof key, "%08d", r);
        st.reset();
        // r % 1000 yields one of the unpadded patient ids 0 to 999 inserted above, so each header
        // has its patient. Record 21 gets patient 21, status 30 (divisible by 3) and a filled
        // KOMOKU02 (divisible by 7).
        st.bindAll(std::string(key), std::to_string(r % 1000), ymd, std::string("101500"), std::string("0020"),
                   std::to_string(r), std::string(r % 3 ? "20" : "30"), std::string(r % 7 ? "" : "ベツ"));
        st.run();
    };
    for (int r = 1; r <= records; ++r) {
        int day = r % 400;
        char ymd[16];
        // Months wrap at 12 and days stay within 1 to 28, so each date is valid and falls in 2023,
        // before kToday. For r = 399, 399 / 31 % 12 is 0 and 399 % 28 is 7, giving 20230108.
        std::snprintf(ymd, sizeof ymd, "2023%02d%02d", 1 + day / 31 % 12, 1 + day % 28);
        add(r, ymd);
    }
    // Numbering continues after the earlier records, so no KEYNO repeats.
    for (int r = records + 1; r <= records + kToday500; ++r) add(r, kToday);
    tx.commit();
    return db;
}

void BM_FillToday(benchmark::State& state)
{
    auto& db = Db(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto list = qz::lists::FillResultList(db, qz::lists::ListKind::Today, {}, kToday);
        if (list.rows.size() != kToday500) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(list);
    }
}

void BM_FillWeek(benchmark::State& state)
{
    auto& db = Db(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qz::lists::FillResultList(db, qz::lists::ListKind::Week, {}, kToday));
}

} // namespace

BENCHMARK(BM_FillToday)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillWeek)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
