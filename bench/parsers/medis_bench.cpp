// A care laboratory's MEDIS file of 10,000 records (code 9040: five items a record, five records a
// patient and date, sexes from a results database) imported whole (listed, cut into records, one
// result file per patient and date handed over, the file deleted) beside writing the same result
// lines into the same files through capture::ResultFile alone. The import should take at most
// twice as long as the files alone.
#include "capture/common/ResultFile.h"
#include "capture/parsers/folderimport/FolderImportParsers.h"
#include "base/database/Kanjya.h"
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <benchmark/benchmark.h>

#include "bench/parsers/BenchFolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 10000;
constexpr int kPerPatient = 5;

std::string Put(std::string r, std::size_t pos, const std::string& text)
{
    r.replace(pos - 1, text.size(), text);
    return r;
}

std::string MedisFile()
{
    std::string bytes;
    for (int n = 0; n < kRecords; ++n) {
        char id[8], value[16];
        std::snprintf(id, sizeof id, "%06d", n / kPerPatient + 1);
        std::string r(256, ' ');
        r = Put(r, 19, qz::ToCp932("ヤマダ　ハナコ"));
        r = Put(r, 23, id);
        for (int s = 0; s < 5; ++s) {
            const std::size_t at = 79 + 32 * static_cast<std::size_t>(s);
            std::snprintf(value, sizeof value, "%d.%d", 10 + (n + s) % 90, s);
            r = Put(r, at, "K" + std::to_string((n + s) % 50));
            r = Put(r, at + 17, value);
            r = Put(r, at + 25, s == 4 ? "L" : " ");
        }
        r = Put(r, 239, "20261215");
        r = Put(r, 247, "09");
        r = Put(r, 250, "1 3  ");
        bytes += r + "\r\n";
    }
    return bytes;
}

struct Care : qz::bench::BenchFolder {
    std::string medis = MedisFile();
    Care() : BenchFolder("9040", "CareLab")
    {
        ctx.settings.inData = (root / "in").string();
        fs::create_directories(ctx.settings.inData);
        std::string table = "'code,-,name,-,unit,mto,mfrom,fto,ffrom\r\n";
        for (int k = 0; k < 50; ++k)
            table += "K" + std::to_string(k) + ",x,Item" + std::to_string(k) + ",x,mg/dL,9,1,8,2\r\n";
        qz::WriteFileAtomic(root / "QZ_OPTION9050.DAT", table);
        qz::sql::Database db(root / "QZ_Varnet.hvm");
        qz::db::CreateResultsSchema(db);
        for (int p = 1; p <= kRecords / kPerPatient; ++p)
            qz::db::KanjyaSave(db, std::to_string(p), "患者", "ｶﾝｼﾞｬ", p % 3 == 0 ? "" : p % 2 ? "1" : "2", "", "");
    }
    void Drop() { qz::WriteFileAtomic(fs::path(ctx.settings.inData) / "care.dat", medis, nullptr, qz::FileSync::ReaderSafeOnly); }
};

void ImportMedis9040(benchmark::State& state)
{
    Care f;
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearHandOver();
        f.Drop();
        qz::bench::SeenImport import(qz::parsers::folderimport::KeaLaboEdit, f.ctx);
        state.ResumeTiming();
        const qz::parsers::ParseReport r = import.Take(f.ctx);
        if (r.handedOver.size() != kRecords / kPerPatient || r.resultLines != kRecords * 5)
            state.SkipWithError("not every record went over");
    }
}
BENCHMARK(ImportMedis9040)->Unit(benchmark::kMillisecond);

// The result files of one import, read back as their lines, written again through ResultFile.
void MedisResultFilesAlone(benchmark::State& state)
{
    Care f;
    f.Drop();
    qz::bench::SeenImport import(qz::parsers::folderimport::KeaLaboEdit, f.ctx);
    std::vector<fs::path> paths = import.Take(f.ctx).handedOver;
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<std::string>> files;
    for (const fs::path& p : paths) {
        std::string bytes;
        qz::ReadFileBytes(p, bytes);
        std::vector<std::string> lines;
        for (std::string& l : qz::Split(qz::FromCp932(bytes), '\n'))
            if (!l.empty())
                lines.push_back(qz::ReplaceAll(l, "\r", ""));
        files.push_back(std::move(lines));
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearHandOver();
        state.ResumeTiming();
        for (const auto& lines : files) {
            qz::capture::ResultFile file(f.ctx);
            for (const std::string& line : lines)
                file.AddLine(line);
            benchmark::DoNotOptimize(file.HandOver(qz::capture::EmptyRule::HandOver));
        }
    }
}
BENCHMARK(MedisResultFilesAlone)->Unit(benchmark::kMillisecond);

} // namespace
