// Receptions parsed per second: a fixed-record counter (KX21) and the ASTM parser of the XS series,
// each run through the whole frame (result file written and handed over), beside the cost of only
// reading and assembling the same block files. Folders live on /dev/shm where it exists, so the
// figures show the parsing, not the disk's flush.
#include "capture/common/BlockFile.h"
#include "capture/common/CaptureContext.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParserTable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qz;

struct Setup {
    fs::path root;
    capture::CaptureProcess process;
    capture::CaptureContext ctx;

    explicit Setup(const std::string& code)
    {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "qz-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        root = tmpl;
        process.pane = [](const std::string&) {};
        ctx.process = &process;
        ctx.mcd = code;
        ctx.slot = "1";
        ctx.baseFolder = root.string();
        ctx.jyusinWKPath = (root / "work").string();
        ctx.jyusinDataPath = (root / "handover").string();
        ctx.settings.name = "Analyser";
        ctx.settings.outIP = "1";
    }
    ~Setup()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void ClearHandOver()
    {
        std::error_code ec;
        fs::remove_all(ctx.jyusinDataPath, ec);
    }
};

std::string Kx21Record()
{
    std::string r(120, ' ');
    r.replace(1, 9, "D1U261215");
    r.replace(11, 12, "000000001234");
    for (int i = 0; i < 18; ++i)
        r.replace(static_cast<std::size_t>(30 + 5 * i), 5, "01451");
    return r;
}

int WriteXsBlocks(const capture::CaptureContext& ctx)
{
    static const char* tests[] = {"WBC", "RBC", "HGB", "HCT", "MCV", "MCH", "MCHC", "PLT", "NEUT%", "LYMPH%",
                                  "MONO%", "EO%", "BASO%", "NEUT#", "LYMPH#", "MONO#", "EO#", "BASO#",
                                  "RDW-SD", "RDW-CV", "PDW", "MPV", "P-LCR", "PCT", "Blasts?"};
    fs::path folder = fs::path(ctx.baseFolder) / "c1190";
    fs::create_directories(folder);
    int n = 1;
    auto frame = [&](const std::string& record) {
        capture::RecordFileWrite(folder, "c1190", std::to_string(n), "\x02" + std::to_string(n % 8) + record + "\r\x03" "7F");
        ++n;
    };
    frame("H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97");
    frame("P|1|||000567|^Jim");
    frame("O|1||^^ 000042^B|^^^^WBC|||||||N");
    for (const char* t : tests)
        frame(std::string("R|1|^^^^") + t + "^1|12.34|10*3/uL||H||||||20261215103000");
    frame("L|1|N");
    capture::RecordFileWrite(folder, "c1190", std::to_string(n), "\x04");
    return n;
}

// Runs one parser over the same reception again and again; the hand-over folder is emptied now
// and then outside the timing.
void RunReceptions(benchmark::State& state, Setup& s, const parsers::ParseInput& input)
{
    const auto* entry = parsers::FindParser(s.ctx.mcd);
    int count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parsers::RunParser(entry->run, s.ctx, input));
        if (++count % 500 == 0) {
            state.PauseTiming();
            s.ClearHandOver();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Kx21Reception(benchmark::State& state)
{
    Setup s("0530");
    parsers::ParseInput input;
    input.records = {Kx21Record()};
    RunReceptions(state, s, input);
}

void BM_Xs800iReception(benchmark::State& state)
{
    Setup s("1190");
    parsers::ParseInput input;
    input.blockCount = WriteXsBlocks(s.ctx);
    RunReceptions(state, s, input);
}

// Only reading the same block files and assembling their records: the floor under the ASTM figure.
void BM_Xs800iReadBlocksOnly(benchmark::State& state)
{
    Setup s("1190");
    int blocks = WriteXsBlocks(s.ctx);
    for (auto _ : state) {
        parsers::AstmAssembler assembler;
        parsers::AstmRecord rec;
        std::size_t records = 0;
        for (int n = 1; n < blocks; ++n) {
            for (const std::string& line : parsers::ReadBlockLines(parsers::AstmBlockPath(s.ctx, n)))
                records += assembler.Feed(line, rec) ? 1 : 0;
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_Kx21Reception);
BENCHMARK(BM_Xs800iReception);
BENCHMARK(BM_Xs800iReadBlocksOnly);
