#include "capture/recovery/WorkFolderRecovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Files.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/HandOverNote.h"
#include "capture/common/ProcessNames.h"
#include "capture/common/ResultFile.h"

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
    fs::path target;
    if (const std::error_code ec = capture::SetAsideInQuarantine(ctx, file, target)) {
        ++report.failed;
        ReportFailure(ctx, "前回の作業ファイル " + file.filename().string() + " を退避できません: " + ec.message());
        return;
    }
    ++report.setAside;
    LogMessage(ctx, "前回の不完全な作業ファイルを退避しました(" + file.filename().string() + " -> " + target.string() +
                        ") -- ");
}

// Hand-overs across file systems that a kill cut short (see CopyToHandOver). A marked work file whose
// temporary copy is gone was handed over (a temporary still linked under its hand-over name counts as
// gone); otherwise the temporary is dropped and the file handed over anew with the others. Temporary
// copies of this slot left over are dropped.
void FinishCopies(const CaptureContext& ctx, const std::string& prefix)
{
    std::error_code ec;
    std::vector<fs::path> marks;
    for (const auto& e : fs::directory_iterator(ctx.jyusinWKPath, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0 && IsMarkedWorkFile(e.path())) marks.push_back(e.path());
    for (const fs::path& marked : marks) {
        const fs::path work = fs::path(marked).replace_extension();
        const fs::path temp = HandOverTempName(ctx.jyusinDataPath, work);
        std::error_code tec;
        if (fs::exists(temp, tec) && Links(temp) == 1) {
            // Unmarked first: a kill in between must not leave a mark without its temporary.
            fs::rename(marked, work, tec);
            if (!tec) fs::remove(temp, tec);
        } else {
            fs::remove(marked, tec);
        }
    }
    if (ctx.jyusinDataPath.empty()) return;
    std::vector<fs::path> temps;
    for (const auto& e : fs::directory_iterator(ctx.jyusinDataPath, ec))
        if (e.path().filename().string().rfind("." + prefix, 0) == 0 && IsHandOverTempFile(e.path()))
            temps.push_back(e.path());
    for (const fs::path& temp : temps) fs::remove(temp, ec);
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
    const std::string prefix = ProcessName(ctx, Kept::ResultFile, "");
    FinishCopies(ctx, prefix);
    // A folder import killed while handing an input over: its files go over once, or are dropped
    // when none went yet (the input, still in its folder, gives them again).
    for (const fs::path& note : HandOverNotes(ctx)) {
        std::string error;
        std::vector<fs::path> handed;
        if (!FinishHandOver(ctx, note, error, &handed)) {
            ++report.failed;
            ReportFailure(ctx, "前回の引渡しを完了できません: " + error);
        }
        report.handedOver += static_cast<int>(handed.size());
    }
    SweepStaging(ctx);
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& e : WalkFolder(ctx.jyusinWKPath, ec)) {
        const std::string name = e.path().filename().string();
        // A marked file left (it could not be settled above) is never handed over a second time.
        if (name.rfind(prefix, 0) == 0 && WalkEntryOf(e) == WalkEntry::File && !IsMarkedWorkFile(e.path()))
            files.push_back(e.path());  // in the order they were named
    }
    // The names in the hand-over folder are made durable once, at the end.
    qz::SyncTogether together(&ctx.Process().synced);
    for (const fs::path& file : files) {
        if (Links(file) > 1) {
            // Killed between the hand-over and the removal of the work name: it is over already.
            fs::remove(file, ec);
            continue;
        }
        std::string bytes;
        if (!IsUnfinishedWorkFile(file) && qz::ReadFileBytes(file, bytes) && IsCompleteResultFile(bytes)) {
            // Whole lines only reach here: a file of no line was set aside below.
            if (MoveToHandOver(ctx, file, EmptyRule::Skip, true, true, &together).ok) {
                ++report.handedOver;
                continue;
            }
            ++report.failed;  // MoveToHandOver logged why; the file stays for the next start
            continue;
        }
        SetAside(ctx, file, report);
    }
    if (std::string error; !together.Sync(&error)) ReportFailure(ctx, error);
    return report;
}

} // namespace qz::capture
