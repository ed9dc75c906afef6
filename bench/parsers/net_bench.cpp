// A UF-5000 (2490) and a MEK-9100 HL7 (2590) message of 60 results parsed into a result file, beside
// reading and splitting the same bytes into records and fields alone (the parse should take at most
// twice as long).
#include "capture/common/CaptureContext.h"
#include "capture/parsers/hl7/Hl7Message.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"

#include <benchmark/benchmark.h>

#include "bench/parsers/BenchFolder.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds one ASTM message of header, patient, order, 60 result records and a terminator, each
// opened by STX and closed by CR LF. The ten names repeat, so each occurs six times.
std::string Uf3000()
{
    // STX stands in a literal of its own because a hex escape takes in every hex digit that
    // follows; joined to the 1 it would be read as \x021.
    std::string t = "\x02" "1H|\\^&|||UF-5000^00-11|||||||E1394-97|20261216120000\r\n\x02" "2P|1|||| 12-34 \r\n"
                    "\x02" "3O|1||^^0012^B||||||||N\r\n";
    const char* names[] = {"RBC", "WBC", "EC", "CAST", "Hy.CAST", "BACT", "~Atyp.C", "X'TAL", "YLC", "SPERM"};
    // For i = 12 this gives frame digit 4, sequence number 13, name EC and value 12.5.
    for (int i = 0; i < 60; ++i)
        t += "\x02" + std::to_string(i % 8) + "R|" + std::to_string(i + 1) + "|^^^^" + names[i % 10] + "^1|" +
             std::to_string(i) + ".5|/uL||N\r\n";
    return t + "\x02" "7L|1|N\r\n";
}

std::string Mek9100()
{
    std::string t = "\x0bMSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|1|P|2.5\rPID|1||000456\r";
    const char* names[] = {"WBC", "RBC", "HGB", "HCT", "MCV", "MCH", "MCHC", "PLT", "NE%", "LY%"};
    // For i = 59 this gives segment number 60, name LY% and value 59.25.
    for (int i = 0; i < 60; ++i)
        t += "OBX|" + std::to_string(i + 1) + "|NM|" + names[i % 10] + "^x||" + std::to_string(i) +
             ".25|10*3/uL^^|3.5-9.0|H^||||F|||||||20261216105959\r";
    return t + "\x1c\r";
}

struct Setup : qz::bench::BenchFolder {
    Setup() : BenchFolder("")
    {
        // A fixed clock, so whatever asks process.now for the time gets the same answer in every
        // iteration.
        process.now = [] { return qz::capture::LocalTime{2026, 12, 16, 10, 20, 30}; };
        ctx.settings.log = "0";
    }
};

void SplitAstm(benchmark::State& state)
{
    // The message is built once before the loop, so only the splitting is timed.
    const std::string text = Uf3000();
    for (auto _ : state)
        for (const std::string& r : qz::capture3::SplitRecords(text))
            benchmark::DoNotOptimize(qz::capture3::AstmFields(r));
}
BENCHMARK(SplitAstm);

void Parse2490(benchmark::State& state)
{
    Setup s;
    s.ctx.mcd = "2490";
    qz::parsers::ParseInput in;
    in.records = {Uf3000()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(qz::capture3::RunNetParser(*qz::capture3::FindNetParser("2490"), s.ctx, in));
        // Removing the result folder is disk work that is not part of the parse, so the clock
        // stands still. The error code overload keeps a failed removal from throwing.
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(s.ctx.jyusinDataPath, ec);
        state.ResumeTiming();
    }
}
BENCHMARK(Parse2490);

void SplitHl7(benchmark::State& state)
{
    const std::string text = Mek9100();
    for (auto _ : state)
        benchmark::DoNotOptimize(qz::parsers::hl7::Hl7Message(text));
}
BENCHMARK(SplitHl7);

void Parse2590(benchmark::State& state)
{
    Setup s;
    s.ctx.mcd = "2590";
    qz::parsers::ParseInput in;
    in.records = {Mek9100()};
    for (auto _ : state) {
        // The parser lookup lies inside the timed stretch and so counts towards the figure.
        benchmark::DoNotOptimize(qz::capture3::RunNetParser(*qz::capture3::FindNetParser("2590"), s.ctx, in));
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(s.ctx.jyusinDataPath, ec);
        state.ResumeTiming();
    }
}
BENCHMARK(Parse2590);

} // namespace
