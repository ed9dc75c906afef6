#pragma once
// A capture context for one instrument code over folders of its own, in /dev/shm where there is
// one, removed at the end of the benchmark.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "capture/common/CaptureContext.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/registry/ParserTable.h"

namespace qz::bench {

struct BenchFolder {
    std::filesystem::path root;
    capture::CaptureProcess process;
    capture::CaptureContext ctx;

    explicit BenchFolder(const std::string& code, const std::string& name = "Analyser")
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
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
        ctx.settings.name = name;
    }
    ~BenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    // What the parser handed over and wrote beside it, gone before the next round.
    void ClearHandOver()
    {
        std::error_code ec;
        std::filesystem::remove_all(ctx.jyusinDataPath, ec);
        if (!ctx.jyusinDataPath2.empty()) std::filesystem::remove_all(ctx.jyusinDataPath2, ec);
    }
};

// A link-folder import after the polling tick that only saw its inputs (run by the constructor, with
// the timing paused by the caller); Take runs the tick that takes them.
struct SeenImport {
    parsers::ParserRoutine routine;
    parsers::ImportMemory memory;
    parsers::ParseInput input;
    SeenImport(parsers::ParserRoutine r, const capture::CaptureContext& ctx) : routine(r)
    {
        input.importMemory = &memory;
        parsers::RunParser(routine, ctx, input);
    }
    SeenImport(const SeenImport&) = delete;
    SeenImport& operator=(const SeenImport&) = delete;
    parsers::ParseReport Take(const capture::CaptureContext& ctx) { return parsers::RunParser(routine, ctx, input); }
};

} // namespace qz::bench
