// Order files: a health-check order file of 1,000 lines read and stored by the order-file pass
// (order row, patient row, identity, archive copy), against plain upserts of the same order rows
// in one transaction. Compare the lines/s counters. BM_ReadAndStoreOrderFiles shows the cost of
// many small files (one per order, one transaction and one archive copy each).
// BM_Ostrel2OrderCsv: the bidirectional capture program's import of one order CSV file of 1,000
// lines (three test names each), against BM_PlainUpsertsOfOrderRows: the same 1,000 rows, already
// built, upserted through the order row store's statement in one transaction.
#include "bench/database/BenchDb.h"

#include "capture/common/CaptureContext.h"
#include "capture2/orders/OrderImport.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "base/orders/OrderReaders.h"

#include "bench/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
// Measures storing 1,000 orders through the order-file readers and the CSV import, with database
// upserts as the yardstick, and separately the peak memory of reading one large file. The import
// benchmarks prepare fresh databases and input files with the timer paused, make one untimed pass
// over the folder, then time the pass that must store the orders. The upsert benchmarks also start
// each round from an empty order database. All the speed benchmarks report lines/s from kLines, so
// their counters can be compared directly.
constexpr int kLines = 1000;

// One order with two items, WBC and RBC. The 1900 on each item line is the same code that
// BM_ReadAndStoreOrderFiles gives the slot. For i = 7 the barcode is 10007, the order number O7
// and the patient id P7.
std::string Labo(int i)
{
    return "Date:2024/05/06,barcode:" + std::to_string(10000 + i) + ",orderNo:O" + std::to_string(i) + ",ID:P" +
           std::to_string(i) + ",よみ:カナ,名前:名前,sex:M,Age:40\r\nWBC,,,,,,,1900\r\nRBC,,,,,,,1900\r\n";
}

// A fresh folder with both databases and the order-file pass of one order link for slot 1.
struct ReaderSite {
    // Declaration order matters here: folder is taken from the path of results, and orders and in
    // are built from folder.
    qz::bench::BenchDb results;
    fs::path folder = results.db.path().parent_path();
    qz::sql::Database orders{folder / "QZ_Varnet2.hvm"};
    fs::path in = folder / "in";
    qz::orders::OrderEnv env;
    // Optional because it is built from env, whose callbacks are only set in the constructor body.
    std::optional<qz::orders::OrderReaders> readers;
    qz::orders::OrderSetup setup;
    std::string kind;
    ReaderSite(const char* linkKind, const std::string& mcd) : kind(linkKind)
    {
        qz::db::CreateOrderSchema(orders);
        fs::create_directories(in);
        // Both callbacks capture this, so a ReaderSite must stay where it was constructed; a
        // copied or moved one would still reach the databases of the first.
        env.results = [this]() -> qz::sql::Database& { return results.db; };
        env.openOrderDb = [this]() -> qz::sql::Database& { return orders; };
        readers.emplace(env);
        setup.dataFolder = folder / "data";
        // The entry filled is number 1 because Read passes slot 1, and its orderPt holds the same
        // kind that Read passes.
        setup.slotTable[1].mcd = mcd;
        setup.slotTable[1].orderPt = kind;
    }
    qz::orders::OrderReadResult Read() { return readers->Read(kind, 1, in, "1", setup); }
};

// One run of a reader over the files `write` puts into a fresh folder: the first call sees the
// files, the timed second call stores them.
void RunReader(benchmark::State& state, const char* kind, const std::string& mcd,
               const std::function<void(const fs::path&)>& write)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Each round gets its own site, so the orders of one round are not already in the database
        // of the next.
        ReaderSite site(kind, mcd);
        write(site.in);
        site.Read();
        state.ResumeTiming();
        if (site.Read().stored != kLines) state.SkipWithError("not every order stored");
    }
    // An iteration-invariant rate is multiplied by the number of iterations and divided by the
    // elapsed time. If a round of 1,000 lines takes 50 ms, the counter shows 20,000.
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

// A health-check order file of state.range(0) MB through the order-file pass: the peak resident
// memory above the idle program, as a multiple of the file's size.
void BM_HealthCheckOrderPeakMemory(benchmark::State& state)
{
    ReaderSite site("5", "1721");
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    {
        // The inner block closes the stream, and so flushes it, before the first Read. Writing
        // line by line avoids holding the whole text in memory ahead of the measurement.
        std::ofstream out(site.in / "k.csv", std::ios::binary);
        std::size_t written = 0;
        // Stops at the first line that reaches the size, so the file exceeds it by less than one
        // line.
        for (int i = 0; written < size; ++i) {
            const std::string line =
                qz::ToCp932("20240506,O" + std::to_string(i) + ",P" + std::to_string(i) + ",カナ,名前,1,19800102\r\n");
            out << line;
            written += line.size();
        }
    }
    site.Read();  // first sight
    double ratio = 0;
    for (auto _ : state) {
        qz::bench::ResetPeak();
        // VmRSS is the resident memory now and VmHWM its highest value, both in kB. The peak is
        // reset first so that earlier benchmarks and the setup do not count.
        const long idle = qz::bench::StatusKb("VmRSS");
        if (site.Read().stored == 0) state.SkipWithError("nothing stored");
        const long peak = qz::bench::StatusKb("VmHWM");
        if (idle < 0 || peak < 0) state.SkipWithError("the memory could not be read");
        // The difference is turned from kB into bytes before dividing. With a 20 MB file
        // (20,971,520 bytes), a peak 61,440 kB above idle gives 3.0.
        ratio = static_cast<double>(peak - idle) * 1024 / static_cast<double>(size);
    }
    state.counters["peak/size"] = ratio;
}
// The file is written once, before the loop, so the loop is held to one iteration.
BENCHMARK(BM_HealthCheckOrderPeakMemory)->Arg(20)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_Ostrel2OrderCsv(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        qz::bench::BenchDb results;
        const fs::path folder = results.db.path().parent_path();
        qz::sql::Database orders(folder / "QZ_Varnet2.hvm");
        qz::db::CreateOrderSchema(orders);
        const fs::path in = folder / "in";
        fs::create_directories(in);
        std::string csv;
        for (int i = 0; i < kLines; ++i) {
            csv += "20240506,0001,0930,O" + std::to_string(i) + ",1650,名前,カナ,P" + std::to_string(i) +
                   ",1,40,,,," + std::to_string(10000 + i);
            // The barcode is field 14, counted from 1. These 26 commas and the one before PT leave
            // fields 15 to 40 empty, which puts PT, APTT and Fbg in fields 41 to 43.
            for (int f = 14; f < 40; ++f) csv += ",";
            csv += ",PT,APTT,Fbg\r\n";
        }
        qz::WriteFileAtomic(in / "1650a.csv", qz::ToCp932(csv));
        qz::capture::CaptureProcess process;
        qz::capture::CaptureContext ctx;
        // The context keeps a pointer to process, so process is declared first and outlives it.
        ctx.process = &process;
        ctx.mcd = "1650";
        ctx.slot = "1";
        ctx.baseFolder = (folder / "data").string();
        fs::create_directories(ctx.baseFolder);
        qz::capture2::OrderImport import(ctx, [&]() -> qz::sql::Database& { return orders; });
        const auto& member = *qz::capture2::OrderImportOf("OrderGet1650");
        import.Run(member, in);
        state.ResumeTiming();
        // The result of the untimed run is ignored; this one has to return all 1,000 lines.
        if (import.Run(member, in) != kLines) state.SkipWithError("not every order stored");
    }
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Ostrel2OrderCsv)->Unit(benchmark::kMillisecond);

void BM_PlainUpsertsOfOrderRows(benchmark::State& state)
{
    // Built once outside the loop, so making the strings is not part of the upsert time.
    std::vector<qz::orders::OrderRow> rows(kLines);
    for (int i = 0; i < kLines; ++i) {
        qz::orders::OrderRow& r = rows[i];
        r.ymd = "20240506", r.renban = "0001", r.hm = "0930", r.orderCd = "O" + std::to_string(i), r.kikiCd = "1650";
        r.name = "名前", r.kana = "カナ", r.kanjyaId = "P" + std::to_string(i), r.sex = "1", r.age = "40";
        r.info = std::to_string(10000 + i), r.kentaiCmt = "20240506093000";
        // count below must agree with the number of items listed here.
        r.items = {"040", "050", "060"};
        r.count = 3;
    }
    for (auto _ : state) {
        state.PauseTiming();
        qz::bench::BenchDb results;
        qz::sql::Database orders(results.db.path().parent_path() / "QZ_Varnet2.hvm");
        qz::db::CreateOrderSchema(orders);
        state.ResumeTiming();
        qz::sql::Transaction t(orders);
        // One writer serves all the rows, and its construction is timed together with the saves
        // and the commit.
        qz::orders::OrderWriter writer(orders, qz::orders::SecondValues::Clear);
        for (const auto& r : rows) writer.Save(r);
        t.commit();
    }
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainUpsertsOfOrderRows)->Unit(benchmark::kMillisecond);

void BM_PlainUpserts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        qz::bench::BenchDb results;
        qz::sql::Database orders(results.db.path().parent_path() / "QZ_Varnet2.hvm");
        qz::db::CreateOrderSchema(orders);
        state.ResumeTiming();
        qz::sql::Transaction t(orders);
        // The literals mirror the orders made by Labo: code 1900, two items, WBC and RBC. ORDERCD
        // runs from O0 to O999 in a new database, so no row conflicts and the DO UPDATE branch is
        // not taken.
        qz::sql::Statement st(orders, "INSERT INTO T_ORDER (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD, KANJYAID, KANJYAINFO, "
                                      "KANJYANM, KANJYAKANA, SEX, AGE, KENSACNT, KENSA1, KENSA2) VALUES "
                                      "(?1, '0001', '1900', ?2, ?3, ?4, '名前', 'カナ', '1', '40', 2, 'WBC', 'RBC') "
                                      "ON CONFLICT (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD) DO UPDATE SET "
                                      "KANJYAID = excluded.KANJYAID");
        for (int i = 0; i < kLines; ++i) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset comes before bindAll.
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
