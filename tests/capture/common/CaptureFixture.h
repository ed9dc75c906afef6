/*
 * Gives a test its own capture context, with files, time and pane output under its control. A test
 * sets the clock or settings, runs code through ctx, then checks pane or reads the files back with
 * the static helpers.
 */
#pragma once
// A capture context on a temporary data folder with a fixed clock and a recorded log pane.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "capture/common/CaptureContext.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"

namespace qz::capture::test {

struct CaptureFixture {
    // Declared first and so destroyed last, after the process and context that use its paths.
    qz::test::TempDataDir dir;
    CaptureProcess process;
    CaptureContext ctx;
    std::vector<std::string> pane;
    LocalTime clock{2026, 12, 15, 14, 5, 33};

    CaptureFixture() {
        std::filesystem::create_directories(dir.dataFolder());
        // Both callbacks capture this, so a copied fixture would still use the first one's clock
        // and pane. The clock is read at each call, so a test may change it midway.
        process.now = [this] { return clock; };
        process.pane = [this](const std::string& line) { pane.push_back(line); };
        ctx.process = &process;
        ctx.mcd = "0490";
        ctx.slot = "1";
        ctx.baseFolder = dir.dataFolder().string();
        // These folders are only named here, not created.
        ctx.jyusinWKPath = (dir.dataFolder() / "QZ_CommWK").string();
        ctx.jyusinDataPath = (dir.dataFolder() / "QZ_CommOut").string();
        ctx.jyusinDataPath2 = (dir.dataFolder() / "QZ_CommOut2").string();
        ctx.settings.name = "XN-350";
    }
    std::filesystem::path base() const { return dir.dataFolder(); }

    // A file's content decoded from CP932.
    static std::string ReadText(const std::filesystem::path& p) {
        std::string bytes;
        qz::ReadFileBytes(p, bytes);
        return qz::FromCp932(bytes);
    }
    // The raw copies under <data folder>/Slog: how many, their bytes, and the hours their names are
    // stamped with ("<code>-<slot>-YYYYMMDDhh...").
    struct SlogCopies {
        std::size_t copies = 0;
        std::uintmax_t bytes = 0;
        std::map<std::string, std::size_t> hours;
    };
    static SlogCopies KeptCopies(const std::filesystem::path& slog) {
        SlogCopies kept;
        std::error_code ec;
        // With the error code, a missing folder gives the end iterator, hence zero counts, instead
        // of an exception.
        for (auto it = std::filesystem::recursive_directory_iterator(slog, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            ++kept.copies;
            kept.bytes += it->file_size();
            // Skips the 8 characters of "0490-01-" and takes 10, so
            // 0490-01-20261215140533_0001.txt counts under 2026121514.
            ++kept.hours[it->path().filename().string().substr(8, 10)];
        }
        return kept;
    }
    // The capture log's lines ("【検査： <code>-<n>-YYYY-MM-DD hh:mm:ss】...") counted by their hour hh.
    static std::map<int, std::size_t> LogLinesByHour(const std::string& log) {
        std::map<int, std::size_t> hours;
        const std::string head = "【検査： ";
        for (std::size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + head.size())) {
            const std::size_t end = log.find("】", at);
            // The time fills the 8 bytes before the closing bracket: 14:05:33 counts under 14. The
            // length check keeps end - 8 from falling before this line's head.
            if (end != std::string::npos && end >= at + 8) ++hours[std::stoi(log.substr(end - 8, 2))];
        }
        return hours;
    }
    static std::vector<std::filesystem::path> Files(const std::filesystem::path& folder) {
        std::vector<std::filesystem::path> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path());
        // Directory order is unspecified; sorting gives tests a stable one.
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace qz::capture::test
