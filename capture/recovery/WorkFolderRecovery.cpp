#include "capture/recovery/WorkFolderRecovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Files.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/common/SafeName.h"

namespace fs = std::filesystem;

namespace qz::capture {

namespace {

constexpr std::size_t kResultFields = 19;

bool IsCompleteLine(std::string_view line)
{
    if (line.substr(0, 6) == "ERROR:") return true;
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1 >= kResultFields;
}

// Hard links of a file: above 1 while the hand-over folder holds it under its new name.
nlink_t Links(const fs::path& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_nlink : 0;
}

void SetAside(const CaptureContext& ctx, const fs::path& file, RecoveryReport& report)
{
    std::error_code ec;
    const fs::path folder = fs::path(ctx.baseFolder) / "Quarantine" / ctx.Code4();
    fs::path target;
    if (!ctx.baseFolder.empty() && (fs::create_directories(folder, ec), !ec)) {
        target = qz::FreeNameIn(folder, file.filename());
        ec = qz::MoveFileTo(file, target);
    } else if (!ec) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (ec) {
        ++report.failed;
        ReportFailure(ctx, "前回の作業ファイル " + file.filename().string() + " を退避できません: " + ec.message());
        return;
    }
    ++report.setAside;
    LogMessage(ctx, "前回の不完全な作業ファイルを退避しました(" + file.filename().string() + " -> " + target.string() +
                        ") -- ");
}

} // namespace

bool IsCompleteResultFile(std::string_view bytes)
{
    if (bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n") return false;
    if (!qz::FromCp932Strict(bytes)) return false;
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", from);
        if (!IsCompleteLine(bytes.substr(from, end - from))) return false;
        from = end + 2;
    }
    return true;
}

RecoveryReport RecoverWorkFolder(const CaptureContext& ctx)
{
    RecoveryReport report;
    if (ctx.jyusinWKPath.empty()) return report;
    const std::string prefix = SafeNamePart(ctx.mcd) + "-" + SafeNamePart(ctx.slot) + "-";
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ctx.jyusinWKPath, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && e.is_regular_file(ec)) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());  // in the order they were named
    for (const fs::path& file : files) {
        if (Links(file) > 1) {
            // Killed between the hand-over and the removal of the work name: it is over already.
            fs::remove(file, ec);
            continue;
        }
        std::string bytes;
        if (!IsUnfinishedWorkFile(file) && qz::ReadFileBytes(file, bytes) && IsCompleteResultFile(bytes)) {
            if (MoveToHandOver(ctx, file, EmptyRule::HandOver).ok) {
                ++report.handedOver;
                continue;
            }
            ++report.failed;  // MoveToHandOver logged why; the file stays for the next start
            continue;
        }
        SetAside(ctx, file, report);
    }
    return report;
}

} // namespace qz::capture
