// 100 JOIA refraction / keratometry / tonometry files of the 2210 family read through the eye XML
// reader, beside reading and decoding the same bytes alone (the reader should take at most twice
// as long). 100 RT-7000 CSV files imported whole (read, items, DIA items and chart written, handed
// over, deleted) beside writing the same 200 result files through capture::ResultFile alone; the
// import also reads, decodes and deletes each CSV and writes its chart file.
#include "capture/common/ResultFile.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeXml.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "main/foundation/AtomicFile.h"
#include "main/foundation/TextCodec.h"

#include <benchmark/benchmark.h>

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
    s += "<nsTM:TM><nsTM:R><nsTM:Average><nsTM:IOP_mmHg unit=\"mmHg\">15</nsTM:IOP_mmHg></nsTM:Average>"
         "</nsTM:R></nsTM:TM>\r\n</nsCommon:Measure>\r\n</Data>\r\n";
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

void ReadThroughEyeXml(benchmark::State& state)
{
    for (auto _ : state) {
        for (const fs::path& p : TheFiles().paths) {
            qz::parsers::eye::EyeXml xml;
            if (!xml.Load(p))
                state.SkipWithError("file refused");
            benchmark::DoNotOptimize(qz::parsers::eye::ReadJoia(xml));
        }
    }
}
BENCHMARK(ReadThroughEyeXml);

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

struct Rt7000Folder {
    fs::path root;
    qz::capture::CaptureProcess process;
    qz::capture::CaptureContext ctx;
    std::vector<std::string> csv;
    Rt7000Folder()
    {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "qz-rt7000-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        root = tmpl;
        process.pane = [](const std::string&) {};
        ctx.process = &process;
        ctx.mcd = "2720";
        ctx.slot = "1";
        ctx.baseFolder = root.string();
        ctx.jyusinWKPath = (root / "work").string();
        ctx.jyusinDataPath = (root / "handover").string();
        ctx.jyusinDataPath2 = (root / "side").string();
        ctx.settings.name = "RT-7000";
        ctx.settings.inData = (root / "in").string();
        fs::create_directories(root / "in");
        for (int n = 0; n < 100; ++n)
            csv.push_back(qz::ToCp932(Rt7000Csv(n)));
    }
    ~Rt7000Folder()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Clear()
    {
        std::error_code ec;
        fs::remove_all(ctx.jyusinDataPath, ec);
        fs::remove_all(ctx.jyusinDataPath2, ec);
    }
};

void ImportRt7000Csv(benchmark::State& state)
{
    Rt7000Folder f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Clear();
        for (int n = 0; n < 100; ++n)
            qz::WriteFileAtomic(fs::path(f.ctx.settings.inData) / (std::to_string(n) + ".csv"), f.csv[n], nullptr,
                                qz::FileSync::ReaderSafeOnly);
        qz::parsers::ImportMemory memory;
        qz::parsers::ParseInput input;
        input.importMemory = &memory;
        qz::parsers::RunParser(qz::parsers::eye::RT7000Edit, f.ctx, input); // the tick that sees them
        state.ResumeTiming();
        const qz::parsers::ParseReport r = qz::parsers::RunParser(qz::parsers::eye::RT7000Edit, f.ctx, input);
        if (r.handedOver.size() != 200)
            state.SkipWithError("not every file went over");
    }
}
BENCHMARK(ImportRt7000Csv)->Unit(benchmark::kMillisecond);

// The same 200 result files (item file and DIA file of each CSV) through ResultFile alone.
void Rt7000ResultFilesAlone(benchmark::State& state)
{
    Rt7000Folder f;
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
        f.Clear();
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

} // namespace
