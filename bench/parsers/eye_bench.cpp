// 100 JOIA refraction / keratometry / tonometry files of the 2210 family read line by line by tag
// search, beside reading and decoding the same bytes alone (every line is searched for each of
// some forty tag texts: about ten times the decoding, near 0.1 ms a file). 100 RT-7000 CSV files imported whole (read, items, DIA items and chart written, handed
// over, deleted) beside writing the same 200 result files through capture::ResultFile alone; the
// import also reads, decodes and deletes each CSV and writes its chart file. 100 DCS-600 and 100
// KR-8800 receptions parsed and handed over beside writing their same result lines through
// capture::ResultFile alone; the receptions also write the report or eye chart beside the lines.
#include "capture/common/ResultFile.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/registry/ParserTable.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <benchmark/benchmark.h>

#include "bench/parsers/BenchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Exam(int n)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<Data xmlns:nsCommon=\"c\" xmlns:nsREF=\"r\" "
                    "xmlns:nsKM=\"k\" xmlns:nsTM=\"t\">\r\n<nsCommon:Common>\r\n  <nsCommon:ModelName>TONOREF III"
                    "</nsCommon:ModelName>\r\n  <nsCommon:Date>2024-01-15</nsCommon:Date>\r\n  <nsCommon:Time>10:30:15"
                    "</nsCommon:Time>\r\n  <nsCommon:Patient>\r\n    <nsCommon:ID>" + std::to_string(1000 + n) +
                    "</nsCommon:ID>\r\n  </nsCommon:Patient>\r\n</nsCommon:Common>\r\n<nsCommon:Measure type=\"REF\">\r\n";
    for (const char* eye : {"R", "L"}) {
        s += std::string("<nsREF:") + eye + ">\r\n";
        for (int list = 1; list <= 10; ++list)
            s += "  <nsREF:List No=\"" + std::to_string(list) + "\">\r\n    <nsREF:Sphere unit=\"D\">-1.25</nsREF:Sphere>"
                 "\r\n    <nsREF:Cylinder unit=\"D\">-0.50</nsREF:Cylinder>\r\n    <nsREF:Axis unit=\"deg\">180"
                 "</nsREF:Axis>\r\n  </nsREF:List>\r\n";
        s += "  <nsREF:Median><nsREF:Sphere unit=\"D\">-1.25</nsREF:Sphere><nsREF:SE unit=\"D\">-1.50</nsREF:SE>"
             "</nsREF:Median>\r\n</nsREF:" + std::string(eye) + ">\r\n";
    }
    s += "<nsTM:TM>\r\n<nsTM:R>\r\n<nsTM:Average>\r\n<nsTM:IOP_mmHg unit=\"mmHg\">15</nsTM:IOP_mmHg>\r\n"
         "</nsTM:Average>\r\n</nsTM:R>\r\n</nsTM:TM>\r\n</nsCommon:Measure>\r\n</Data>\r\n";
    return s;
}

struct Files {
    fs::path folder;
    std::vector<fs::path> paths;
    Files()
    {
        folder = fs::temp_directory_path() / ("qz-eye-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        for (int n = 0; n < 100; ++n) {
            paths.push_back(folder / (std::to_string(n) + ".xml"));
            qz::WriteFileAtomic(paths.back(), Exam(n), nullptr, qz::FileSync::ReaderSafeOnly);
        }
    }
    ~Files()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const Files& TheFiles()
{
    static const Files files;
    return files;
}

void ReadAndDecodeOnly(benchmark::State& state)
{
    for (auto _ : state) {
        for (const fs::path& p : TheFiles().paths) {
            std::string bytes;
            qz::ReadFileBytes(p, bytes);
            benchmark::DoNotOptimize(qz::FromCp932(bytes));
        }
    }
}
BENCHMARK(ReadAndDecodeOnly);

void ReadByTagSearch(benchmark::State& state)
{
    const qz::parsers::eye::JoiaRules rules{nullptr, false, &qz::parsers::eye::kNoDetail, true, false};
    for (auto _ : state) {
        for (const fs::path& p : TheFiles().paths) {
            std::string bytes;
            if (!qz::ReadFileBytes(p, bytes))
                state.SkipWithError("file unreadable");
            benchmark::DoNotOptimize(qz::parsers::eye::ReadJoia(bytes, rules));
        }
    }
}
BENCHMARK(ReadByTagSearch);

// ---- RT-7000 CSV import --------------------------------------------------------------------

std::string Rt7000Csv(int n)
{
    std::string s = "[MC_NM],RT-7000\r\n[PT_ID]," + std::to_string(1000 + n) +
                    "\r\n[ST_DT],3/5/2024\r\n[ST_TM],1:05:07 PM\r\n[FM_IF],KERATO\r\n";
    for (const char* side : {"R", "L"}) {
        for (const char* no : {"*", "1", "2", "3"}) {
            s += std::string("[INF_") + side + "]," + no + "\r\n";
            s += std::string("[K1_") + side + "],7.80,43.25,180\r\n[K2_" + side + "],7.70,43.75,90\r\n";
            s += std::string("[CYL_") + side + "],-0.50,180\r\n";
        }
    }
    s += "[FM_IF],REF\r\n[VD],12.00\r\n[PD],62\r\n";
    for (const char* no : {"*", "1", "2", "3"})
        s += std::string("[POWER_R],") + no + ",-1.25,-0.50,90\r\n[POWER_L]," + no + ",-1.00,-0.25,85\r\n";
    s += "[FM_IF],DIA\r\n[PPL_R],3.5\r\n[PPL_L],3.6\r\n[CRN_R],11.8\r\n[CRN_L],11.9\r\n";
    return s;
}

// A capture context for one instrument code over its own folders (in /dev/shm where there is one).
struct CaptureFolder : qz::bench::BenchFolder {
    CaptureFolder(const std::string& code, const std::string& name) : BenchFolder(code, name)
    {
        ctx.jyusinDataPath2 = (root / "side").string();
        ctx.settings.inData = (root / "in").string();
        fs::create_directories(root / "in");
    }
};

void ImportRt7000Csv(benchmark::State& state)
{
    CaptureFolder f("2720", "RT-7000");
    std::vector<std::string> csv;
    for (int n = 0; n < 100; ++n)
        csv.push_back(qz::ToCp932(Rt7000Csv(n)));
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearHandOver();
        for (int n = 0; n < 100; ++n)
            qz::WriteFileAtomic(fs::path(f.ctx.settings.inData) / (std::to_string(n) + ".csv"), csv[n], nullptr,
                                qz::FileSync::ReaderSafeOnly);
        qz::bench::SeenImport import(qz::parsers::eye::RT7000Edit, f.ctx);
        state.ResumeTiming();
        const qz::parsers::ParseReport r = import.Take(f.ctx);
        if (r.handedOver.size() != 200)
            state.SkipWithError("not every file went over");
    }
}
BENCHMARK(ImportRt7000Csv)->Unit(benchmark::kMillisecond);

// The same 200 result files (item file and DIA file of each CSV) through ResultFile alone.
void Rt7000ResultFilesAlone(benchmark::State& state)
{
    CaptureFolder f("2720", "RT-7000");
    std::vector<std::string> items, dia;
    for (const char* v : {"7.80", "43.25", "180", "7.70", "43.75", "90", "-0.50", "180", "7.80", "43.25", "180",
                          "7.70", "43.75", "90", "-0.50", "180", "-1.25", "-0.50", "90", "-1.00", "-0.25", "85", "62"})
        items.push_back("20240305,130507,,1000,2720,RT-7000,000000,2720010,KRT_R_R1,,,,," + std::string(v) +
                        ",mm,HVE," + f.root.string() + "/side/2720-1-2024030513050700001~QZB.csv,,");
    for (const char* v : {"3.5", "3.6", "11.8", "11.9"})
        dia.push_back("20240305,130507,,1000,2720,RT-7000,000000,2720320,PPL_R,,,,," + std::string(v) + ",mm,HVE," +
                      f.root.string() + "/side/2720-1-2024030513050700001~QZB.csv,,");
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearHandOver();
        state.ResumeTiming();
        for (int n = 0; n < 100; ++n)
            for (const std::vector<std::string>* lines : {&items, &dia}) {
                qz::capture::ResultFile file(f.ctx);
                for (const std::string& line : *lines)
                    file.AddLine(line);
                benchmark::DoNotOptimize(file.HandOver(qz::capture::EmptyRule::Skip));
            }
    }
}
BENCHMARK(Rt7000ResultFilesAlone)->Unit(benchmark::kMillisecond);

// ---- DCS-600 and KR-8800 receptions ---------------------------------------------------------

// A DCS-600 record of four forearm sites (sixteen result lines and the report beside them).
std::string Dcs600Record()
{
    std::string r(314, ' ');
    auto at = [&](std::size_t col, const std::string& text) { r.replace(col - 1, text.size(), text); };
    at(1, "@00123");
    at(42, qz::ToCp932("女性"));
    at(48, "065  15.20H031/04/30");
    at(72, "10:30:15");
    at(203, "04");
    const char* sites[] = {"R3 ", "R6 ", "R10", "L3 "};
    for (std::size_t k = 0; k < 4; ++k)
        at(203 + 28 * k + 2, std::string(sites[k]) + "0.712-01.20098+00.00085");
    return r;
}

// A KR-8800 record with both eyes' readings (one carrier line and the eye chart beside it).
std::string Kr8800Record()
{
    std::string r(1719, ' ');
    auto at = [&](std::size_t col, const std::string& text) { r.replace(col - 1, text.size(), text); };
    at(1, "@KR-8900");
    at(29, "000123");
    at(60, "2013_04_05 PM 07 30");
    at(82, " -1.25 -0.50180 -1.50");
    at(106, " -1.00 -0.25 90      ");
    at(319, " -1.25 -0.50180      ");
    at(341, " 7.8043.25180 7.7043.75 90      -0.50 90");
    at(750, " 7.7543.50 10 7.6544.00100      -0.50100");
    at(1135, " +0.50 -0.25 45 +0.25");
    at(1711, "62.012.00");
    return r;
}

constexpr int kReceptions = 100;

// kReceptions receptions of one record parsed and handed over, report or chart written beside.
void Receptions(benchmark::State& state, const std::string& code, const std::string& name, const std::string& record)
{
    CaptureFolder f(code, name);
    const auto* entry = qz::parsers::FindParser(code);
    qz::parsers::ParseInput input;
    input.records = {record};
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearHandOver();
        state.ResumeTiming();
        for (int n = 0; n < kReceptions; ++n)
            if (qz::parsers::RunParser(entry->run, f.ctx, input).handedOver.size() != 1)
                state.SkipWithError("the reception was not handed over");
    }
}

// The same result lines written through ResultFile alone: the lines of one reception, taken from
// the parser's own output, handed over kReceptions times.
void LinesAlone(benchmark::State& state, const std::string& code, const std::string& name, const std::string& record)
{
    CaptureFolder f(code, name);
    qz::parsers::ParseInput input;
    input.records = {record};
    const qz::parsers::ParseReport once = qz::parsers::RunParser(qz::parsers::FindParser(code)->run, f.ctx, input);
    std::string bytes;
    if (once.handedOver.size() != 1 || !qz::ReadFileBytes(once.handedOver.front(), bytes)) {
        state.SkipWithError("no lines to copy");
        return;
    }
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(qz::FromCp932(bytes.substr(at, end - at)));
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearHandOver();
        state.ResumeTiming();
        for (int n = 0; n < kReceptions; ++n) {
            qz::capture::ResultFile file(f.ctx);
            for (const std::string& line : lines)
                file.AddLine(line);
            benchmark::DoNotOptimize(file.HandOver(qz::capture::EmptyRule::Skip));
        }
    }
}

BENCHMARK_CAPTURE(Receptions, Dcs600, "0540", "DCS-600", Dcs600Record())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LinesAlone, Dcs600, "0540", "DCS-600", Dcs600Record())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Receptions, Kr8800, "0630", "KR-8800", Kr8800Record())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LinesAlone, Kr8800, "0630", "KR-8800", Kr8800Record())->Unit(benchmark::kMillisecond);

} // namespace
