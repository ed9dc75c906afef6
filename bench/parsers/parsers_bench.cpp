// Receptions parsed per second: a 40-result cobas e411 reception, a 60-result ABL800 reception, a
// 60-result LABOSPECT 003 reception in its frames, a fixed-record counter (KX21),
// a 58-item UF-1000i urine particle reception,
// the ASTM parser of the XS series and spirometer examinations with their curve blocks (SP-350COPD,
// HI-105, HI-302),
// each run through the whole frame (result file written and handed over), beside the cost of only
// reading and assembling the same block files. Folders live on /dev/shm where it exists, so the
// figures show the parsing, not the disk's flush.
#include "capture/common/BlockFile.h"
#include "capture/common/CaptureContext.h"
#include "capture/common/ItemTables.h"
#include "capture/common/StartTables.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/registry/ParserTable.h"
#include "capture/parsers/bodycomp/TanitaRecord.h"
#include "capture2/parsers/Capture2Parsers.h"
#include "capture2/parsers/Ostrel2Astm.h"
#include "capture/common/ResultFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <benchmark/benchmark.h>

#include "bench/parsers/BenchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qz;

struct Setup : bench::BenchFolder {
    explicit Setup(const std::string& code) : BenchFolder(code) { ctx.settings.outIP = "1"; }
};

// Builds a record addressed by position: each replace puts in as many characters as it takes out,
// so the length stays 120. The 18 five-character values start at offset 30; the last one starts at
// 30 + 5 * 17 = 115 and ends at 119, the final character.
std::string Kx21Record()
{
    std::string r(120, ' ');
    r.replace(1, 9, "D1U261215");
    r.replace(11, 12, "000000001234");
    for (int i = 0; i < 18; ++i)
        r.replace(static_cast<std::size_t>(30 + 5 * i), 5, "01451");
    return r;
}

// Writes the blocks numbered from 1 and returns the number of the last one, not a count of
// results. Header, patient and order are 1 to 3, the 25 tests 4 to 28, the terminator 29 and the
// EOT 30, so the result is 30. Readers that want only records stop before that number.
int WriteXsBlocks(const capture::CaptureContext& ctx)
{
    static const char* tests[] = {"WBC", "RBC", "HGB", "HCT", "MCV", "MCH", "MCHC", "PLT", "NEUT%", "LYMPH%",
                                  "MONO%", "EO%", "BASO%", "NEUT#", "LYMPH#", "MONO#", "EO#", "BASO#",
                                  "RDW-SD", "RDW-CV", "PDW", "MPV", "P-LCR", "PCT", "Blasts?"};
    fs::path folder = fs::path(ctx.baseFolder) / "c1190";
    fs::create_directories(folder);
    int n = 1;
    auto frame = [&](const std::string& record) {
        // The frame digit is the block number modulo 8, so block 9 carries a 1. The 7F after ETX
        // is the same in each frame and not a sum over its bytes; it is a separate literal because
        // 7 and F would otherwise be read as part of the hex escape.
        capture::RecordFileWrite(folder, "c1190", std::to_string(n), "\x02" + std::to_string(n % 8) + record + "\r\x03" "7F");
        ++n;
    };
    frame("H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97");
    frame("P|1|||000567|^Jim");
    frame("O|1||^^ 000042^B|^^^^WBC|||||||N");
    // The first piece has to be a std::string, since two plain character pointers cannot be added.
    for (const char* t : tests)
        frame(std::string("R|1|^^^^") + t + "^1|12.34|10*3/uL||H||||||20261215103000");
    frame("L|1|N");
    capture::RecordFileWrite(folder, "c1190", std::to_string(n), "\x04");
    return n;
}

// A cobas e411 reception of 40 results: ENQ, header, patient, order, 40 results, terminator, EOT,
// one frame per block file as its receive routine leaves them.
int WriteCobasBlocks(const capture::CaptureContext& ctx)
{
    fs::path folder = fs::path(ctx.baseFolder) / "c1730";
    fs::create_directories(folder);
    // Numbering starts at 0 here: ENQ is block 0, header, patient and order are 1 to 3, the
    // results 4 to 43, the terminator 44 and the EOT 45. The function returns n - 1 = 45, the
    // number of the last block.
    int n = 0;
    auto block = [&](const std::string& bytes) { qz::WriteFileAtomic(parsers::BlockFileIn(folder, n++), bytes); };
    // The text is put together before block() raises n, so the frame digit belongs to the block
    // being written: block 9 gets digit 1.
    auto frame = [&](const std::string& record) { block("00\x02" + std::to_string(n % 8) + record + "\r\x03" "7F\r\n"); };
    block("\x05");
    frame("H|\\^&|||cobas-e411^1|||||host|RSUPL^BATCH|P|1");
    frame("P|1");
    frame("O|1|000123|42^1^2|^^^1^1|R||20261215101010||||N||||||||||||||F");
    for (int r = 0; r < 40; ++r)
        frame("R|" + std::to_string(r + 1) + "|^^^" + std::to_string(r + 1) + "^1|1.50|uIU/mL|0.27^4.20|N||F||||20261215102030");
    frame("L|1|N");
    block("\x04");
    return n - 1;
}

// Runs one parser over the same reception again and again; the hand-over folder is emptied now
// and then outside the timing.
void RunReceptions(benchmark::State& state, Setup& s, const parsers::ParseInput& input)
{
    // The entry is used without a test, so the code given to Setup has to be one that FindParser
    // knows.
    const auto* entry = parsers::FindParser(s.ctx.mcd);
    int count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parsers::RunParser(entry->run, s.ctx, input));
        // Result files pile up with each reception, so they are cleared every 500 rounds. Pausing
        // the timer has a cost of its own, which would weigh on a short parse if it were done in
        // each round.
        if (++count % 500 == 0) {
            state.PauseTiming();
            s.ClearHandOver();
            state.ResumeTiming();
        }
    }
    // One iteration counts as one item, so the reported items per second are receptions per
    // second.
    state.SetItemsProcessed(state.iterations());
}

// A LABOSPECT 003 reception of 60 results in its frames, as the receiver keeps them; its item
// table names every test.
std::vector<std::string> Labospect60Frames(capture::CaptureContext& ctx)
{
    capture::SettingsTable& table = ctx.Tables().komoku3000;
    // The table belongs to the context, so it is emptied first; afterwards it holds just the 60
    // rows added below, one for each result in the frames.
    table.Clear();
    std::vector<std::string> frames{"\x05"};
    auto frame = [&](const std::string& record) {
        // The size of the list serves as the frame number. ENQ is already in it, so the header
        // gets 1; the eighth frame wraps to 0.
        frames.push_back("\x02" + std::to_string(frames.size() % 8) + record + "\r\x03" "7F\r");
    };
    frame("H|\\^&|||LABOSPECT");
    frame("P|1|000123");
    // The 20 separators put the date and time in field 23, counting the O as field 1.
    frame("O|1|42^1^3" + std::string(20, '|') + "20261215101010");
    for (int r = 1; r <= 60; ++r) {
        // Codes run from 101 to 160. For r = 7 the code is 107, the row is 3000, 107, Item107,
        // 3000107, and the frame asks for 107/1; table row and frame must be built from the same
        // code to match.
        const std::string code = std::to_string(100 + r);
        table.AddRow({"3000", code, "Item" + code, "3000" + std::to_string(100 + r)});
        frame("R|" + std::to_string(r) + "|^^^" + code + "/1|12.30|mg/dL||N");
    }
    frame("L|1|N");
    frames.push_back("\x04");
    return frames;
}

void BM_Labospect60Reception(benchmark::State& state)
{
    Setup s("3000");
    parsers::ParseInput input;
    // The frames are handed over in memory, so no reading of block files enters this figure.
    // Building them also fills the item table in the context, which has to happen before the first
    // run.
    input.records = Labospect60Frames(s.ctx);
    RunReceptions(state, s, input);
}

// Only joining the same frames into records: the floor under the figure above.
void BM_Labospect60JoinFramesOnly(benchmark::State& state)
{
    // No parser runs here; the context is needed because building the frames writes to its item
    // table.
    Setup s("3000");
    const std::vector<std::string> frames = Labospect60Frames(s.ctx);
    for (auto _ : state) {
        // The joined text is built anew in each round, so the cost of copying the frames together
        // is part of the floor.
        std::string joined;
        for (const std::string& f : frames)
            joined += f;
        parsers::AstmAssembler assembler;
        parsers::AstmRecord rec;
        std::size_t records = 0;
        // Splitting at CR gives two pieces for each frame, the record and the ETX with its 7F. ENQ
        // has no CR, so it stays in front of the header's piece. Empty pieces are dropped before
        // Feed sees them, and the condition as a whole, not Feed alone, decides between 1 and 0.
        for (const std::string& piece : Split(joined, '\r'))
            records += !piece.empty() && assembler.Feed(piece, rec) ? 1 : 0;
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Kx21Reception(benchmark::State& state)
{
    Setup s("0530");
    parsers::ParseInput input;
    // The whole reception is a single record in memory, so this figure contains no block file
    // reading.
    input.records = {Kx21Record()};
    RunReceptions(state, s, input);
}

void BM_Xs800iReception(benchmark::State& state)
{
    Setup s("1190");
    parsers::ParseInput input;
    // Just the block number goes into the input, 30 here; the folder c1190 under the context's
    // base folder must have been filled by then, which the same call does.
    input.blockCount = WriteXsBlocks(s.ctx);
    RunReceptions(state, s, input);
}

// Only reading the same block files and assembling their records: the floor under the ASTM figure.
void BM_Xs800iReadBlocksOnly(benchmark::State& state)
{
    Setup s("1190");
    int blocks = WriteXsBlocks(s.ctx);
    // An empty input that exists because ParseRun needs one. It is declared before the run and so
    // outlives it.
    const parsers::ParseInput input;
    parsers::ParseRun run(s.ctx, input);
    for (auto _ : state) {
        // A new assembler for each round, so nothing half assembled is carried from one reception
        // into the next.
        parsers::AstmAssembler assembler;
        parsers::AstmRecord rec;
        std::size_t records = 0;
        // Starts at 1, the first number written, and stops before the last, so the block holding
        // the EOT is left out.
        for (int n = 1; n < blocks; ++n) {
            for (const std::string& line : parsers::ReadBlockLines(parsers::AstmBlockPath(s.ctx, n), run))
                records += assembler.Feed(line, rec) ? 1 : 0;
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations());
}

// An SP-350COPD examination: control block, keyword and measurement blocks and three curve blocks
// of 2,000 points each. Returns the paths of its block files.
std::vector<fs::path> WriteSp350Exam(capture::CaptureContext& ctx)
{
    // Set here because RunExaminations and ReadWriteBytes both use this folder; the examination
    // has to be written before either of them starts.
    ctx.jyusinDataPath2 = (fs::path(ctx.baseFolder) / "reports").string();
    const fs::path folder = fs::path(ctx.baseFolder) / "c150";
    fs::create_directories(folder);
    std::vector<fs::path> files;
    auto text = [&](const std::string& number, const std::string& line) {
        files.push_back(folder / ("c150_" + number + ".txt"));
        // The text blocks are stored in code page 932 with a CR LF at the end, while the curve
        // blocks further down are written as raw bytes.
        WriteFileAtomic(files.back(), ToCp932(line + "\r\n"));
    };
    // SOH is kept apart from the digits after it, which the hex escape would swallow. The blocks
    // below need no such split after STX, since X is not a hex digit.
    text("0000", "\x01" "23450000" + std::string(18, ' ') + "0101020102020301030203030000");
    text("0101", "\x02XYZ010101MACHINE\t \tSP350\tIDNO.\t \t00123\tDATE\t \t2020-04-16\tTIME\t \t10:23\tGENDER\t \t1"
                 "\tAGE\t \t61\tHEIGHT\tcm\t170\tWEIGHT\tkg\t60\tSMOKING\t\t1\tKANKI\t\t0");
    text("0201", "\x02XYZ010201VC\tL\t4.10\t3.52\t85.9\t\t\tFVC\tL\t4.0\t3.4\t85\t\t\tFEV1\tL\t3.0\t2.5\t83\t\t");
    text("0202", "\x02XYZ010202PEFR\tL/s\t8.1\t7.2\t89\t\t\tFEV1%G\t%\t78\t74\t95\t\t");
    for (const char* number : {"0301", "0302", "0303"}) {
        // Block 0302 differs from the other two: its head is 54 bytes instead of 48, its second
        // head word is 1 instead of 10, and it holds two words for each point.
        const bool fvc = std::string(number) == "0302";
        std::string b(fvc ? 54 : 48, '\0');
        const unsigned n = 2000;
        const unsigned head[] = {n, fvc ? 1u : 10u, 0, 1000, 1000};
        for (int i = 0; i < 5; ++i) {
            // The five head words go in from byte 10 on, low byte first. For 2000, which is
            // 0x07D0, byte 10 becomes D0 and byte 11 becomes 07. The other head bytes stay zero.
            b[10 + 2 * i] = static_cast<char>(head[i] & 0xFF);
            b[11 + 2 * i] = static_cast<char>(head[i] >> 8);
        }
        // Block 0302 gets 4,000 words and ends up at 54 + 8,000 = 8,054 bytes; the others get
        // 2,000 words and 4,048 bytes.
        for (unsigned k = 0; k < n * (fvc ? 2 : 1); ++k) {
            // The remainder keeps each value under 60000 and so within two bytes: k = 1621 gives
            // 59977, and k = 1622 starts over at 14.
            const unsigned w = (k * 37) % 60000;
            b += static_cast<char>(w & 0xFF);
            b += static_cast<char>(w >> 8);
        }
        files.push_back(folder / ("c150_" + std::string(number) + ".dat"));
        WriteFileAtomic(files.back(), b);
    }
    return files;
}

// Runs a spirometer's examination again and again; its result files and reports are cleared now
// and then outside the timing.
void RunExaminations(benchmark::State& state, Setup& s)
{
    const auto* entry = parsers::FindParser(s.ctx.mcd);
    int count = 0;
    for (auto _ : state) {
        // The input is empty, so the parser has to find the block files from the context alone.
        // Nothing writes them again between rounds.
        benchmark::DoNotOptimize(parsers::RunParser(entry->run, s.ctx, parsers::ParseInput{}));
        if (++count % 200 == 0) {
            state.PauseTiming();
            s.ClearHandOver();
            // The reports are not in the hand-over folder, so their folder is removed separately.
            // With the error code a folder that cannot be removed does not throw.
            std::error_code ec;
            fs::remove_all(s.ctx.jyusinDataPath2, ec);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The floor under a spirometer figure: the same block files read and their bytes written as two
// files (text blocks, curve blocks) into the hand-over and report folders.
void ReadWriteBytes(benchmark::State& state, Setup& s, const std::vector<fs::path>& files)
{
    // No parser runs in this function, so both target folders are made here, before the timed loop
    // writes into them.
    fs::create_directories(s.ctx.jyusinDataPath);
    fs::create_directories(s.ctx.jyusinDataPath2);
    int count = 0;
    for (auto _ : state) {
        std::string text, curves, bytes;
        // The extension decides where the bytes go: .dat blocks are added to the curves, the rest
        // to the text. The strings are new in each round, so their growth is timed as well.
        for (const fs::path& f : files) {
            ReadFileBytes(f, bytes);
            (f.extension() == ".dat" ? curves : text) += bytes;
        }
        // The names repeat after 200 rounds: round 200 writes r0 and s0, and round 201 writes over
        // r1 and s1. The folders therefore stay small without a paused clean-up like the one in
        // RunExaminations.
        ++count;
        WriteFileAtomic(fs::path(s.ctx.jyusinDataPath) / ("r" + std::to_string(count % 200)), text);
        WriteFileAtomic(fs::path(s.ctx.jyusinDataPath2) / ("s" + std::to_string(count % 200)), curves);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Sp350Examination(benchmark::State& state)
{
    Setup s("0150");
    // The returned paths are not needed here. Note that the parser code is 0150 while the folder
    // and file names use c150, without the zero.
    WriteSp350Exam(s.ctx);
    RunExaminations(state, s);
}

void BM_Sp350ReadWriteBytesOnly(benchmark::State& state)
{
    Setup s("0150");
    // The arguments are worked out before ReadWriteBytes starts, so the report folder is already
    // set in the context when that function creates it.
    ReadWriteBytes(state, s, WriteSp350Exam(s.ctx));
}

// An HI-105 examination: identification, header, a full measurement record of 258 fields and a
// waveform block with all six curves (VC 1,000 points, FVC 2,000, MVV 600, twice).
std::vector<fs::path> WriteHi105Exam(capture::CaptureContext& ctx)
{
    ctx.jyusinDataPath2 = (fs::path(ctx.baseFolder) / "reports").string();
    const fs::path folder = fs::path(ctx.baseFolder) / "c105";
    fs::create_directories(folder);
    std::vector<fs::path> files;
    auto text = [&](int n, const std::string& line) {
        files.push_back(folder / ("c105_" + std::to_string(n) + ".txt"));
        WriteFileAtomic(files.back(), ToCp932(line + "\r\n"));
    };
    text(1, "x,06");
    text(2, "x,2020,1,2,9,5,000123,z,1,3,0,45,170,60,120,36.5,40,b,1.8,98,1960,01,02,1,3");
    // These five fields are numbers 0 to 4, and the loop adds 5 to 257, which makes 258. Field 8
    // becomes 1.8 and field 105 becomes 0.5.
    std::string record = "x,1,1,0,0";
    for (int i = 5; i < 258; ++i)
        record += "," + std::to_string(i % 7) + "." + std::to_string(i % 100);
    text(3, record);
    std::string wave;
    // Appends one 16-bit word, low byte first: 1000, which is 0x03E8, is stored as E8 03. Anything
    // above 65535 would lose its upper bits.
    const auto word = [&](unsigned w) {
        wave += static_cast<char>(w & 0xFF);
        wave += static_cast<char>(w >> 8);
    };
    // Points run from base to at most base + 899, well below the 65535 that is written twice after
    // each curve, so a point cannot be mistaken for the end. With base 1000, k = 24 gives 1888 and
    // k = 25 drops back to 1025.
    const auto curve = [&](unsigned n, unsigned base) {
        for (unsigned k = 0; k < n; ++k)
            word(base + (k * 37) % 900);
        word(65535);
        word(65535);
    };
    // Curves follow each other without fixed positions, so their order and the extra words between
    // them decide where each begins. One pass is 5,613 words, and the file has 22,452 bytes.
    for (int pass = 0; pass < 2; ++pass) {
        curve(1000, 1000);  // VC
        word(5);
        word(6);
        word(65535);
        word(65535);
        curve(2000, 1000);  // FVC volume
        curve(2000, 1500);  // FVC flow
        curve(600, 800);    // MVV
        word(7);
    }
    files.push_back(folder / "c105_4.dat");
    WriteFileAtomic(files.back(), wave);
    return files;
}

void BM_Hi105Examination(benchmark::State& state)
{
    // The parser code 0720 and the folder c105 written by WriteHi105Exam do not share a number;
    // both must stay as they are paired here.
    Setup s("0720");
    WriteHi105Exam(s.ctx);
    RunExaminations(state, s);
}

void BM_Hi105ReadWriteBytesOnly(benchmark::State& state)
{
    Setup s("0720");
    ReadWriteBytes(state, s, WriteHi105Exam(s.ctx));
}

// An HI-302 examination: identification, header, a full record of 556 fields and a curve block
// with all six curves at their fixed word positions (VC 1,200 points, FVC 2,000, MVV 600, twice).
std::vector<fs::path> WriteHi302Exam(capture::CaptureContext& ctx)
{
    ctx.jyusinDataPath2 = (fs::path(ctx.baseFolder) / "reports").string();
    const fs::path folder = fs::path(ctx.baseFolder) / "c2250";
    fs::create_directories(folder);
    std::vector<fs::path> files;
    auto text = [&](int n, const std::string& bytes) {
        files.push_back(folder / ("c2250_" + std::to_string(n) + ".txt"));
        // The bytes go out as given, without the conversion to code page 932 used for the other
        // two spirometers, because the texts below contain 0xFF, which cannot occur in UTF-8.
        WriteFileAtomic(files.back(), bytes + "\r\n");
    };
    text(1, "1,HI-302,10");
    // Fields 0 to 9, the last with 0xFF in front of its number; the loop brings the header to 67
    // fields. The literal is split because the zeros after FF are hex digits too.
    std::string header = "x,0,2026,3,9,14,5,30,0,\xFF" "000456";
    for (int i = 10; i < 67; ++i)
        header += "," + std::to_string(i % 5);
    text(2, header);
    std::string record = "x,0,1,1";
    // Adds fields 4 to 555. Those whose number divides by 50, from 50 to 550, also get a trailing
    // 0xFF: field 50 becomes 1.50 followed by that byte.
    for (int i = 4; i < 556; ++i)
        record += "," + std::to_string(i % 7) + "." + std::to_string(i % 100) + (i % 50 == 0 ? "\xFF" : "");
    text(3, "\x02" + record);
    // The block is filled with 65535 beforehand, so the stretches between the curves hold that
    // value. Unlike the HI-105 block, nothing is appended; a curve is found by its position.
    std::vector<unsigned> words(38000, 65535);
    const auto curve = [&](std::size_t at, unsigned n, unsigned base) {
        // The index is not checked, so a curve must end inside the 38,000 words. The furthest one
        // starts at 36518 and ends at 37117.
        for (unsigned k = 0; k < n; ++k)
            words[at + k] = base + (k * 37) % 900;
    };
    // The ranges do not overlap. In the first pass VC fills words 0 to 1199 and FVC volume 9392 to
    // 11391; the second pass begins at 18935, after the first MVV curve has ended at 18183.
    for (std::size_t pass : {0u, 1u}) {
        curve(pass ? 18935 : 0, 1200, 1000);          // VC
        curve(pass ? 28326 : 9392, 2000, 1000);       // FVC volume
        curve(pass ? 30400 : 13488, 2000, 1500);      // FVC flow
        curve(pass ? 36518 : 17584, 600, 800);        // MVV
    }
    std::string wave;
    // Two bytes for each word, low byte first, give a file of 76,000 bytes.
    for (unsigned w : words) {
        wave += static_cast<char>(w & 0xFF);
        wave += static_cast<char>(w >> 8);
    }
    files.push_back(folder / "c2250_4.dat");
    WriteFileAtomic(files.back(), wave);
    return files;
}

void BM_Hi302Examination(benchmark::State& state)
{
    Setup s("2250");
    WriteHi302Exam(s.ctx);
    RunExaminations(state, s);
}

void BM_Hi302ReadWriteBytesOnly(benchmark::State& state)
{
    Setup s("2250");
    ReadWriteBytes(state, s, WriteHi302Exam(s.ctx));
}

void BM_Cobas40Reception(benchmark::State& state)
{
    Setup s("1730");
    // The table is loaded into the context once before the loop, so its loading is not part of the
    // reception figure.
    s.ctx.Tables().data1730 = capture::DataLoad1730(s.ctx.baseFolder);
    parsers::ParseInput input;
    input.blockCount = WriteCobasBlocks(s.ctx);
    // The folder is named in the input along with the number of the last block, unlike the XS
    // benchmark, which sets the number alone.
    input.folder = fs::path(s.ctx.baseFolder) / "c1730";
    RunReceptions(state, s, input);
}

// Reading a reception's block files 1..blocks-1 and assembling their records, nothing more.
void ReadBlocksOnly(benchmark::State& state, const capture::CaptureContext& ctx, const fs::path& folder, int blocks)
{
    const parsers::ParseInput input;
    parsers::ParseRun run(ctx, input);
    for (auto _ : state) {
        parsers::AstmAssembler assembler;
        parsers::AstmRecord rec;
        std::size_t records = 0;
        // Block 0 with the ENQ and the last block with the EOT hold no record and are skipped. For
        // the cobas reception this reads blocks 1 to 44, for the ABL800 one 1 to 66.
        for (int n = 1; n < blocks; ++n)
            for (const std::string& line : parsers::ReadBlockLines(parsers::BlockFileIn(folder, n), run))
                records += assembler.Feed(line, rec) ? 1 : 0;
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations());
}

// Reading the same 40-result reception's block files and assembling their records, nothing more.
void BM_Cobas40ReadBlocksOnly(benchmark::State& state)
{
    Setup s("1730");
    const int blocks = WriteCobasBlocks(s.ctx);
    ReadBlocksOnly(state, s.ctx, fs::path(s.ctx.baseFolder) / "c1730", blocks);
}

// An ABL800 reception of 60 results in two samples: each block one frame up to its ETX, the
// checksum of the frame before in front of its STX, as the blood gas receive routine leaves them.
int WriteAbl800Blocks(const capture::CaptureContext& ctx)
{
    fs::path folder = fs::path(ctx.baseFolder) / "c1240";
    fs::create_directories(folder);
    int n = 0;
    auto block = [&](const std::string& bytes) { qz::WriteFileAtomic(parsers::BlockFileIn(folder, n++), bytes); };
    // The characters before STX are a constant, and the frame ends with CR LF, without ETX or a
    // checksum after it. The digit is taken before block() raises n.
    auto frame = [&](const std::string& record) { block("3C\x02" + std::to_string(n % 8) + record + "\r\n"); };
    block("\x05");
    frame("H|\\^&|||ABL800^1|||||||P|1");
    // Each sample takes 32 blocks: patient, order and 30 results. They fill 2 to 33 and 34 to 65,
    // the terminator is 66 and the EOT 67, which is the number returned.
    for (int sample = 0; sample < 2; ++sample) {
        frame("P|" + std::to_string(sample + 1) + "||00012" + std::to_string(sample));
        frame("O|1|" + std::to_string(100 + sample) + "|||||20261215101010");
        // Even r gives pH and odd r gives pO2(A),T. For r = 13 the result is number 14, pO2(A),T,
        // with the value 7.403.
        for (int r = 0; r < 30; ++r)
            frame("R|" + std::to_string(r + 1) + "|^^^" + (r % 2 ? "pO2(A),T" : "pH") + "|7.40" + std::to_string(r % 10) +
                  "|kPa||N||||||20261215102030");
    }
    frame("L|1|N");
    block("\x04");
    return n - 1;
}

void BM_Abl800Reception(benchmark::State& state)
{
    Setup s("1240");
    parsers::ParseInput input;
    input.blockCount = WriteAbl800Blocks(s.ctx);
    input.folder = fs::path(s.ctx.baseFolder) / "c1240";
    RunReceptions(state, s, input);
}

void BM_Abl800ReadBlocksOnly(benchmark::State& state)
{
    Setup s("1240");
    const int blocks = WriteAbl800Blocks(s.ctx);
    ReadBlocksOnly(state, s.ctx, fs::path(s.ctx.baseFolder) / "c1240", blocks);
}

// A UF-1000i reception of one sample with all 58 items: the header and three entry records, one
// frame per block file as its receive routine leaves them.
int WriteUf1000iBlocks(const capture::CaptureContext& ctx)
{
    fs::path folder = fs::path(ctx.baseFolder) / "c1070";
    fs::create_directories(folder);
    // Writes text at a column counted from 1, overwriting what is there. A string that is too
    // short is first filled up with blanks, so columns may be set beyond its end.
    auto at = [](std::string& s, std::size_t col, const std::string& text) {
        if (s.size() < col - 1 + text.size())
            s.resize(col - 1 + text.size(), ' ');
        s.replace(col - 1, text.size(), text);
    };
    std::string head(146, ' ');
    at(head, 1, "\x02" "DS44");
    at(head, 49, "U20261215101500");
    at(head, 72, "000456");
    // These 41 characters start at column 106 and end at 146, exactly the length of the header, so
    // it does not grow.
    at(head, 106, "123  100  200    5    6 12345   789 *+   ");
    // Each entry takes 12 columns, a key of four from column 51 and a value of eight from column
    // 55. The second entry therefore starts at 63 with its value at 67. Column 1 stays blank, as
    // the kind starts in column 2.
    auto entries = [&](const std::string& kind, const std::vector<std::pair<std::string, std::string>>& e) {
        std::string r(50, ' ');
        at(r, 2, kind);
        // The number stored is that of the last entry counted from 0, so five entries are written
        // as 4. The list must not be empty, since the unsigned size would wrap round.
        at(r, 49, std::to_string(e.size() - 1));
        for (std::size_t j = 0; j < e.size(); ++j) {
            at(r, 51 + 12 * j, e[j].first);
            at(r, 55 + 12 * j, e[j].second);
        }
        return r;
    };
    const std::vector<std::string> blocks = {
        head,
        entries("DP44", {{"0201", "   12.30"}, {"0202", "  120.50"}, {"0100", "    3.10"}, {"0000", "    0.80"},
                         {"0401", " 1234.50"}}),
        entries("DD44", {{"0C00", "00000001"}, {"0C01", "00000003"}, {"0C02", "00000000"}, {"0C03", "00000002"}}),
        entries("DQ44", {{"00D9", "    0.20"}, {"0107", "    1.10"}, {"0501", "    0.00"}, {"0300", "    5.60"},
                         {"0402", "    0.30"}, {"00DA", "   12.00"}, {"0502", "   15.20"}}),
    };
    for (std::size_t n = 0; n < blocks.size(); ++n)
        capture::RecordFileWrite(folder, "c1070", std::to_string(n), blocks[n]);
    // The blocks are 0 to 3 and the result is 3. The last block carries data, not an EOT, so a
    // reader has to include it.
    return static_cast<int>(blocks.size()) - 1;
}

void BM_Uf1000iReception(benchmark::State& state)
{
    Setup s("1070");
    parsers::ParseInput input;
    input.blockCount = WriteUf1000iBlocks(s.ctx);
    input.folder = fs::path(s.ctx.baseFolder) / "c1070";
    RunReceptions(state, s, input);
}

// Reading the same reception's block files line by line, nothing more.
void BM_Uf1000iReadBlocksOnly(benchmark::State& state)
{
    Setup s("1070");
    const int blocks = WriteUf1000iBlocks(s.ctx);
    const fs::path folder = fs::path(s.ctx.baseFolder) / "c1070";
    const parsers::ParseInput input;
    parsers::ParseRun run(s.ctx, input);
    for (auto _ : state) {
        std::size_t lines = 0;
        // Runs up to and including blocks, because here the last number belongs to a block of
        // results.
        for (int n = 0; n <= blocks; ++n)
            lines += parsers::ReadBlockLines(parsers::BlockFileIn(folder, n), run).size();
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations());
}

// An MC-190 reception carrying every one of its 104 keys.
std::string Mc190Record()
{
    std::string r = ",,,,,,,,,MC-190,,000123,,,,15/01/20,,18:41";
    // The keys come from the parser's own item table, so the record follows when that table
    // changes.
    for (const auto& item : parsers::bodycomp::Mc190Items())
        r += "," + item.key + ",012.5";
    return r;
}

void BM_Mc190Reception(benchmark::State& state)
{
    Setup s("0970");
    parsers::ParseInput input;
    input.records = {Mc190Record()};
    RunReceptions(state, s, input);
}

// The same 104 lines written and handed over through the result file alone.
void BM_Mc190ResultFileOnly(benchmark::State& state)
{
    Setup s("0970");
    parsers::ParseInput input;
    input.records = {Mc190Record()};
    const auto report = parsers::RunParser(parsers::FindParser("0970")->run, s.ctx, input);
    std::string bytes;
    // One real parse supplies the lines to write. If it handed nothing over, at(0) throws instead
    // of letting the benchmark run on nothing.
    qz::ReadFileBytes(report.handedOver.at(0), bytes);
    // The file is decoded and its CR LF reduced to LF, so that the split leaves no CR on the
    // lines; AddLine gets them one by one.
    const std::vector<std::string> lines = qz::Split(qz::ReplaceAll(qz::FromCp932(bytes), "\r\n", "\n"), '\n');
    int count = 0;
    for (auto _ : state) {
        capture::ResultFile file(s.ctx);
        // Empty pieces are passed over, such as the one the split leaves after a final line break.
        for (const std::string& line : lines)
            if (!line.empty())
                file.AddLine(line);
        benchmark::DoNotOptimize(file.HandOver(capture::EmptyRule::HandOver));
        if (++count % 500 == 0) {
            state.PauseTiming();
            s.ClearHandOver();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// An InBody export of 100 data lines of 20 values each, as the analyser leaves it in the link folder.
std::string InBodyCsv()
{
    static const char* kKeys[] = {"Height", "Weight", "TBW(TotalBodyWater)", "ICW(IntracellularWater)",
                                  "ECW(ExtracellularWater)", "Protein", "Minerals", "BFM(BodyFatMass)",
                                  "SLM(SoftLeanMass)", "FFM(FatFreeMass)", "SMM(SkeletalMuscleMass)",
                                  "BMI(BodyMassIndex)", "PBF(PercentBodyFat)", "LBMofRightArm", "LBMofLeftArm",
                                  "LBMofTrunk", "LBMofRightLeg", "LBMofLeftLeg", "InBodyScore", "TargetWeight"};
    // The byte order mark is a literal of its own, as the 1 after BF would otherwise count as part
    // of the escape.
    std::string csv = "\xEF\xBB\xBF" "1. ID,2. TestDate/Time";
    // The first two columns are already there, so the keys are numbered from 3: 3. Height up to
    // 22. TargetWeight.
    for (std::size_t i = 0; i < std::size(kKeys); ++i)
        csv += "," + std::to_string(i + 3) + ". " + kKeys[i];
    csv += "\r\n";
    // The lines carry the numbers 1000 to 1099, all different, with one shared date and time.
    // Values depend on the column alone: the sixth, i = 5, is 015.50.
    for (int line = 0; line < 100; ++line) {
        csv += std::to_string(1000 + line) + ",20240501093015";
        for (std::size_t i = 0; i < std::size(kKeys); ++i)
            csv += ",0" + std::to_string(10 + i) + ".50";
        csv += "\r\n";
    }
    return csv;
}

// One InBody file imported: dropped, seen at one polling tick and read at the next, 100 result
// files handed over and the input removed.
void BM_InBodyImport(benchmark::State& state)
{
    Setup s("3160");
    const fs::path in = s.root / "InData";
    fs::create_directories(in);
    s.ctx.settings.inData = in.string();
    const std::string csv = InBodyCsv();
    const auto* entry = parsers::FindParser("3160");
    // The memory lives outside the loop and is shared by all runs through the input. It lets the
    // second run know the file that the first one saw.
    parsers::ImportMemory memory;
    parsers::ParseInput input;
    input.importMemory = &memory;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The file is dropped while the clock stands still, and under a new name in each round:
        // inbody1.csv, inbody2.csv and so on.
        qz::WriteFileAtomic(in / ("inbody" + std::to_string(++count) + ".csv"), csv, nullptr, qz::FileSync::ReaderSafeOnly);
        state.ResumeTiming();
        // The first run notices the file and the second reads it, so both calls are needed for one
        // import and both are timed.
        parsers::RunParser(entry->run, s.ctx, input);
        benchmark::DoNotOptimize(parsers::RunParser(entry->run, s.ctx, input));
        // Twenty imports already leave 2,000 result files, hence the shorter interval than for the
        // single receptions.
        if (count % 20 == 0) {
            state.PauseTiming();
            s.ClearHandOver();
            state.ResumeTiming();
        }
    }
    // An item here is one imported file with its 100 lines, not one result file.
    state.SetItemsProcessed(state.iterations());
}

// The same 100 result files written and handed over through the result file alone.
void BM_InBodyResultFilesOnly(benchmark::State& state)
{
    Setup s("3160");
    const fs::path in = s.root / "InData";
    fs::create_directories(in);
    s.ctx.settings.inData = in.string();
    qz::WriteFileAtomic(in / "inbody.csv", InBodyCsv());
    parsers::ImportMemory memory;
    parsers::ParseInput input;
    input.importMemory = &memory;
    // This run comes first so that the one in the loop below finds a file it has seen before and
    // hands its results over.
    parsers::RunParser(parsers::FindParser("3160")->run, s.ctx, input);
    std::vector<std::vector<std::string>> files;
    // The loop takes the member directly from the returned report, which keeps that report alive
    // until the loop ends.
    for (const fs::path& path : parsers::RunParser(parsers::FindParser("3160")->run, s.ctx, input).handedOver) {
        std::string bytes;
        qz::ReadFileBytes(path, bytes);
        files.push_back(qz::Split(qz::ReplaceAll(qz::FromCp932(bytes), "\r\n", "\n"), '\n'));
    }
    // The contents are in memory by now, so the files of the preparing run can go before the
    // timing starts.
    s.ClearHandOver();
    int count = 0;
    for (auto _ : state) {
        // One iteration writes all the files of one import, which keeps the item rate comparable
        // with BM_InBodyImport.
        for (const auto& lines : files) {
            capture::ResultFile file(s.ctx);
            for (const std::string& line : lines)
                if (!line.empty())
                    file.AddLine(line);
            benchmark::DoNotOptimize(file.HandOver(capture::EmptyRule::HandOver));
        }
        if (++count % 20 == 0) {
            state.PauseTiming();
            s.ClearHandOver();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Ostrel2's messages of the XS series (1190) and the cobas 6000 (1660): one frame per block file,
// four-digit names, the EOT last; parsed by the bidirectional program's routines beside only
// reading and assembling the same block files.
int WriteOstrel2Blocks(const capture::CaptureContext& ctx, const std::string& folderName,
                       const std::vector<std::string>& records)
{
    const fs::path folder = fs::path(ctx.baseFolder) / folderName;
    fs::create_directories(folder);
    int n = 1;
    auto block = [&](const std::string& text) {
        char number[8];
        // The number is padded to four digits, so block 7 is 0007. Ostrel2ReadOnly builds the same
        // names by hand, and the two must be changed together.
        std::snprintf(number, sizeof number, "%04d", n++);
        capture::RecordFileWrite(folder, folderName, number, text);
    };
    block("\x05");
    for (const std::string& r : records)
        block("\x02" + std::to_string(n % 8) + r + "\r\x03" "7F\r\n");
    block("\x04");
    return n - 1;
}

std::vector<std::string> Xs800iMessage()
{
    std::vector<std::string> records{"H|\\^&|||XS-800i^00-08^11001", "P|1", "O|1||^^ 000042^B|^^^^WBC|||||||N"};
    for (const char* t : {"WBC", "RBC", "HGB", "HCT", "MCV", "MCH", "MCHC", "PLT", "NEUT%", "LYMPH%", "MONO%", "EO%",
                          "BASO%", "NEUT#", "LYMPH#", "MONO#", "EO#", "BASO#", "RDW-SD", "RDW-CV", "PDW", "MPV",
                          "P-LCR", "PCT", "Blasts?"})
        records.push_back(std::string("R|1|^^^^") + t + "^1|12.34|10*3/uL||H||||||20261215103000");
    records.push_back("L|1|N");
    return records;
}

std::vector<std::string> Cobas6000Message()
{
    // The 19 separators after the fourth field put the date and time in field 23, the same place
    // as in the LABOSPECT order.
    std::vector<std::string> records{"H|\\^&|||cobas6000", "P|1", "O|1|000123|42^1^2" + std::string(19, '|') + "20261215101010"};
    // The codes run from 4200 to 4239; r = 5 gives result 6 with code 4205.
    for (int r = 0; r < 40; ++r)
        records.push_back("R|" + std::to_string(r + 1) + "|^^^" + std::to_string(4200 + r) + "/|1.50|mg/dL||N||F");
    records.push_back("L|1|N");
    return records;
}

void Ostrel2Message(benchmark::State& state, const std::string& code, const std::string& folder,
                    const std::vector<std::string>& records, parsers::ParserRoutine routine)
{
    Setup s(code);
    parsers::ParseInput input;
    // The message is written once before the loop and parsed again in each round.
    input.blockCount = WriteOstrel2Blocks(s.ctx, folder, records);
    int count = 0;
    for (auto _ : state) {
        // The routine is passed in by the caller, not looked up by code, since FindParser with
        // 1190 serves the other XS benchmark.
        benchmark::DoNotOptimize(parsers::RunParser(routine, s.ctx, input));
        if (++count % 500 == 0) {
            state.PauseTiming();
            s.ClearHandOver();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void Ostrel2ReadOnly(benchmark::State& state, const std::string& code, const std::string& folder,
                     const std::vector<std::string>& records)
{
    Setup s(code);
    const int blockCount = WriteOstrel2Blocks(s.ctx, folder, records);
    for (auto _ : state) {
        std::string joined;
        // Reads from the ENQ block on and stops before the EOT block.
        for (int n = 1; n < blockCount; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "_%04d.txt", n);
            std::string bytes;
            qz::ReadFileBytes(fs::path(s.ctx.baseFolder) / folder / (folder + name), bytes);
            joined += bytes;
        }
        // All blocks are joined first and decoded in one go, then cut into records; both steps
        // belong to the timed floor.
        benchmark::DoNotOptimize(capture2::AstmRecordsOf(FromCp932(joined)));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Ostrel2Xs800iMessage(benchmark::State& state)
{
    // The message is built as an argument, before the timing begins.
    Ostrel2Message(state, "1190", "c1190", Xs800iMessage(), capture2::XS800iHostEdit);
}
void BM_Ostrel2Xs800iReadBlocksOnly(benchmark::State& state) { Ostrel2ReadOnly(state, "1190", "c1190", Xs800iMessage()); }
void BM_Ostrel2Cobas6000Message(benchmark::State& state)
{
    Ostrel2Message(state, "1660", "c1660", Cobas6000Message(), capture2::Cobas6000Edit);
}
void BM_Ostrel2Cobas6000ReadBlocksOnly(benchmark::State& state)
{
    Ostrel2ReadOnly(state, "1660", "c1660", Cobas6000Message());
}

} // namespace

// Benchmarks run in the order they are registered, so each reception or examination stands
// directly before its floor in the output. The KX21 has no floor.
BENCHMARK(BM_Sp350Examination);
BENCHMARK(BM_Sp350ReadWriteBytesOnly);
BENCHMARK(BM_Hi105Examination);
BENCHMARK(BM_Hi105ReadWriteBytesOnly);
BENCHMARK(BM_Hi302Examination);
BENCHMARK(BM_Hi302ReadWriteBytesOnly);
BENCHMARK(BM_Cobas40Reception);
BENCHMARK(BM_Cobas40ReadBlocksOnly);
BENCHMARK(BM_Abl800Reception);
BENCHMARK(BM_Abl800ReadBlocksOnly);
BENCHMARK(BM_Labospect60Reception);
BENCHMARK(BM_Labospect60JoinFramesOnly);
BENCHMARK(BM_Kx21Reception);
BENCHMARK(BM_Xs800iReception);
BENCHMARK(BM_Xs800iReadBlocksOnly);
BENCHMARK(BM_Uf1000iReception);
BENCHMARK(BM_Uf1000iReadBlocksOnly);
BENCHMARK(BM_Mc190Reception);
BENCHMARK(BM_Mc190ResultFileOnly);
BENCHMARK(BM_InBodyImport);
BENCHMARK(BM_InBodyResultFilesOnly);
BENCHMARK(BM_Ostrel2Xs800iMessage);
BENCHMARK(BM_Ostrel2Xs800iReadBlocksOnly);
BENCHMARK(BM_Ostrel2Cobas6000Message);
BENCHMARK(BM_Ostrel2Cobas6000ReadBlocksOnly);
