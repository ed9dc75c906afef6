// The settings loader reads a few hundred keys one by one at start, and the start-up loads the
// settings tables: both read whole files per call.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path Folder()
{
    static std::filesystem::path folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qz-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        std::string ini;
        for (int s = 1; s <= 20; ++s) {
            ini += "[MC" + std::to_string(s) + "]\r\n";
            for (int k = 0; k < 15; ++k) ini += "Key" + std::to_string(k) + "=値" + std::to_string(k) + "\r\n";
        }
        qz::WriteFileAtomic(std::filesystem::path(tmpl) / "QZ_Varnet.ini", ini);
        std::string dat = "'検査コード,検査名\r\n";
        for (int r = 0; r < 1000; ++r) dat += "00" + std::to_string(r) + ",項目" + std::to_string(r) + ",1,2,3,4,,0,0,,mg/dL,,,,,\r\n";
        qz::WriteFileAtomic(std::filesystem::path(tmpl) / "QZ_KIJYUN.DAT", qz::ToCp932(dat));
        return std::filesystem::path(tmpl);
    }();
    return folder;
}

void BM_IniGetValue(benchmark::State& state)
{
    qz::NtIni ini(Folder());
    for (auto _ : state) benchmark::DoNotOptimize(ini.GetValue("MC20", "Key14", ""));
}
BENCHMARK(BM_IniGetValue);

void BM_KijyunRead(benchmark::State& state)
{
    qz::SettingsTables tables(Folder());
    for (auto _ : state) {
        tables.KijyunRead();
        benchmark::DoNotOptimize(tables.KijyunData.Count());
    }
}
BENCHMARK(BM_KijyunRead);

void BM_FormatNumber(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(qz::FormatNumber(std::string_view("012.345"), "##0.00"));
}
BENCHMARK(BM_FormatNumber);

} // namespace

// A settings file of 50 MB (a site's file grown by a pasted log, say) and the few hundred look-ups
// of a program's start, each program with its own reader: the file is read and its keys gathered
// once, not once per look-up. Reported: the time of one start's look-ups.
void BM_IniStartOnHugeFile(benchmark::State& state)
{
    const std::filesystem::path folder = Folder() / "huge";
    std::filesystem::create_directories(folder);
    std::string ini = "[User]\r\nAppPath=/data\r\n[Log]\r\n";
    const std::string filler(1000, 'x');
    while (ini.size() < 50u * 1024 * 1024) ini += "Line" + std::to_string(ini.size()) + "=" + filler + "\r\n";
    for (int s = 1; s <= 10; ++s) {
        ini += "[MC" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 30; ++k) ini += "Key" + std::to_string(k) + "=値" + std::to_string(k) + "\r\n";
    }
    qz::WriteFileAtomic(folder / qz::NtIni::kFileName, qz::ToCp932(ini));
    for (auto _ : state) {
        qz::NtIni reader(folder);
        for (int s = 1; s <= 10; ++s)
            for (int k = 0; k < 30; ++k)
                benchmark::DoNotOptimize(reader.GetValue("MC" + std::to_string(s), "Key" + std::to_string(k), ""));
    }
    state.counters["lookups"] = 300;
}
BENCHMARK(BM_IniStartOnHugeFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
