// 100 JOIA refraction / keratometry / tonometry files of the 2210 family read through the eye XML
// reader, beside reading and decoding the same bytes alone (the reader should take at most twice
// as long).
#include "capture/parsers/eye/EyeXml.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "main/foundation/AtomicFile.h"
#include "main/foundation/TextCodec.h"

#include <benchmark/benchmark.h>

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

} // namespace
