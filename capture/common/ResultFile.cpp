#include "capture/common/ResultFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>

#include "capture/common/CaptureLog.h"
#include "capture/common/ProcessNames.h"
#include "capture/common/SafeName.h"
#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/SyncTogether.h"
#include "base/foundation/TextCodec.h"

namespace fs = std::filesystem;

namespace qz::capture {

namespace {

using BuildName = std::function<std::string(const std::string& stamp, const std::string& counter)>;

// Names are unique per process by the counter; another program of the same slot may name a file in
// the same second with the same counter, so a name that is taken is skipped, never replaced.
constexpr int kMaxNameTries = 100000;
// The longest name, in bytes, that every writer of these files can make: the atomic writer's
// temporary beside it must fit the file systems' bound as well.
constexpr std::size_t kMaxNameBytes = qz::kMaxAtomicNameBytes;

// What a failure line says of the folder it was on.
constexpr const char* kNoOutputFolder = "出力フォルダが指定されていません";
constexpr const char* kHandOverFolder = "引渡しフォルダ: ";
constexpr const char* kWorkFolder = "作業フォルダ: ";

std::string Counter5(std::int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", n);
    return buf;
}

bool EnsureFolder(const fs::path& folder, std::string& error) {
    if (folder.empty()) {
        error = kNoOutputFolder;
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directory(folder, ec);  // the last level only, as the folder settings expect
    if (fs::is_directory(folder, ec)) return true;
    error = "フォルダを作成できません " + folder.string() + (ec ? ": " + ec.message() : std::string());
    return false;
}

// What a name is looked for before it is given.
enum class Look {
    NameAndFolder, // the folder made when it is not there, and a taken name passed over
    Folder,        // the folder only: the caller creates the name exclusively and asks again when taken
    Nothing        // neither: the caller also makes the folder when it meets it missing
};

// Raises the counter once and returns the name, or the first free one after it.
NameResult MakeName(const CaptureContext& ctx, const fs::path& folder, const BuildName& build,
                    Look look = Look::NameAndFolder) {
    NameResult r;
    const bool usable = look == Look::Nothing ? !folder.empty() : EnsureFolder(folder, r.error);
    if (!usable) {
        if (r.error.empty()) r.error = kNoOutputFolder;
        ++ctx.Process().fileCounter;
        return r;
    }
    const std::string stamp = ctx.Now().Stamp();
    for (int i = 0; i < kMaxNameTries; ++i) {
        const fs::path p = folder / build(stamp, Counter5(++ctx.Process().fileCounter));
        if (p.filename().native().size() > kMaxNameBytes) {
            r.tooLong = true;
            r.error = "ファイル名が長すぎます(" + std::to_string(p.filename().native().size()) + "バイト) " +
                      p.filename().string();
            return r;
        }
        std::error_code ec;
        if (look != Look::NameAndFolder || !fs::exists(fs::symlink_status(p, ec))) {
            r.ok = true;
            r.path = p;
            return r;
        }
    }
    r.error = "結果ファイル名に空きがありません " + folder.string();
    return r;
}

std::string Mcd(const CaptureContext& ctx) { return SafeNamePart(ctx.mcd); }

NameResult SlotName(const CaptureContext& ctx, const fs::path& folder, Look look = Look::NameAndFolder) {
    return MakeName(
        ctx, folder,
        [&](const std::string& stamp, const std::string& n) {
            return ProcessName(ctx, Kept::ResultFile, stamp + n + "~QZB.csv");
        },
        look);
}

NameResult NoSlotName(const CaptureContext& ctx, const fs::path& folder, const std::string& ext) {
    return MakeName(ctx, folder, [&](const std::string& stamp, const std::string& n) {
        return Mcd(ctx) + "-" + stamp + n + ext;
    });
}

NameResult MiddleName(const CaptureContext& ctx, const fs::path& folder, std::string_view middle,
                      const std::string& ext, bool readable = false) {
    const std::string mid = readable ? SafeNameText(middle) : SafeNamePart(middle);
    return MakeName(ctx, folder, [&](const std::string& stamp, const std::string& n) {
        return Mcd(ctx) + "-" + mid + "-" + stamp + n + ext;
    });
}

HandOverResult Failed(const CaptureContext& ctx, HandOverResult r, std::string error) {
    r.ok = false;
    r.error = std::move(error);
    // A result that could not be kept is said whatever the flood budget holds back: no result goes
    // over after it to write a held line, and only results and the hour's bounded error files
    // ever come this far.
    LogMessage(ctx, "結果ファイル出力エラー：" + r.error + " -- ", PaneSpacing::Normal, LineCause::Program);
    return r;
}

// Creates `path` only if it does not exist yet and fills it with `bytes`, flushed to disk; or, with
// `together`, left for it to flush with the other files of the input.
int WriteNewFile(const fs::path& path, const WorkFileWriter& write, qz::SyncTogether* together = nullptr) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    errno = 0;
    int err = write(fd) ? 0 : (errno ? errno : EIO);
    if (!err && !together && ::fsync(fd) != 0) err = errno;
    ::close(fd);
    if (err) ::unlink(path.c_str());
    else if (together) together->File(path);
    return err;
}

int WriteNewFile(const fs::path& path, std::string_view bytes, qz::SyncTogether* together = nullptr) {
    return WriteNewFile(path, [bytes](int fd) { return qz::WriteWhole(fd, bytes); }, together);
}

// The names in the hand-over folder made durable: with `together` among the input's other steps.
void HandOverFolderChanged(const CaptureContext& ctx, qz::SyncTogether* together, HandOverResult& r) {
    if (together) {
        together->Folder(ctx.jyusinDataPath);
        return;
    }
    qz::SyncTogether alone(&ctx.Process().synced);
    alone.Folder(ctx.jyusinDataPath);
    std::string error;
    if (!alone.Sync(&error)) r = Failed(ctx, r, error);
}

// Puts `from` at `to` without ever replacing a file there. Where the file system can, the name
// moves in one step, so that no moment holds the file under both names and a kill cannot leave a
// work file that was handed over already (the main program may have imported and deleted the
// hand-over copy by the next start). Elsewhere a hard link is made (it fails when the name is taken)
// and `from` removed.
int MoveIntoPlace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

constexpr std::string_view kUnfinished = ".unfinished";
constexpr std::string_view kMarked = ".handover";
constexpr std::string_view kTempSuffix = ".part";

bool EndsWith(const std::string& name, std::string_view tail) {
    return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// `firstName`: a hand-over name made already (by the rename that found the folders apart).
HandOverResult CopyAcross(const CaptureContext& ctx, const fs::path& workPath, fs::path firstName,
                          const CopyStop& stop) {
    HandOverResult r;
    r.workPath = workPath;
    std::error_code ec;
    const auto stopped = [&](CopyStep step) { return stop && stop(step); };
    std::string bytes;
    if (!qz::ReadFileBytes(workPath, bytes)) return Failed(ctx, r, "ファイルを読めません " + workPath.string());
    if (!EnsureFolder(ctx.jyusinDataPath, r.error)) return Failed(ctx, r, kHandOverFolder + r.error);
    // 1. The bytes, under a hidden name that the main program never reads.
    const fs::path temp = HandOverTempName(ctx.jyusinDataPath, workPath);
    fs::remove(temp, ec);
    if (const int err = WriteNewFile(temp, bytes))
        return Failed(ctx, r, "ファイルを書込めません " + temp.string() + ": " + std::strerror(err));
    if (stopped(CopyStep::TempWritten)) return r;
    // 2. The work file says that it is on its way.
    const fs::path marked = MarkedWorkName(workPath);
    if (::rename(workPath.c_str(), marked.c_str()) != 0) {
        const int err = errno;
        fs::remove(temp, ec);
        return Failed(ctx, r, "ファイル名を変更できません " + workPath.string() + ": " + std::strerror(err));
    }
    if (stopped(CopyStep::WorkMarked)) return r;
    // 3. The commit: the temporary file takes its hand-over name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        NameResult name;
        if (!firstName.empty()) {
            name.ok = true;
            name.path = std::move(firstName);
            firstName.clear();
        } else {
            name = ResultFileName(ctx, ctx.jyusinDataPath);
        }
        int err = 0;
        std::string error;
        if (!name.ok) {
            error = kHandOverFolder + name.error;
        } else if ((err = MoveIntoPlace(temp, name.path)) == EEXIST) {
            continue;
        } else if (err) {
            error = FileStepFailed(kStepMove, temp, std::strerror(err), name.path);
        }
        if (!error.empty()) {
            // Unmarked before the temporary goes: a marked work file without its temporary means
            // handed over.
            ::rename(marked.c_str(), workPath.c_str());
            fs::remove(temp, ec);
            return Failed(ctx, r, error);
        }
        // The new name is on disk before the work file's mark goes.
        HandOverFolderChanged(ctx, nullptr, r);
        if (!r.error.empty()) return r;
        if (stopped(CopyStep::Committed)) return r;
        // 4. Done.
        fs::remove(marked, ec);
        r.ok = true;
        r.target = name.path;
        LogMessage(ctx, "出力完了(Write) -- ");
        return r;
    }
    ::rename(marked.c_str(), workPath.c_str());
    fs::remove(temp, ec);
    return Failed(ctx, r, "引渡しファイル名に空きがありません");
}

} // namespace

std::string FileStepFailed(std::string_view step, const fs::path& file, const std::string& reason, const fs::path& to) {
    std::string text = "ファイルを" + std::string(step) + "できません " + file.string();
    if (!to.empty()) text += " 移動先=" + to.string();
    return text + ": " + reason;
}

NameResult ResultFileName(const CaptureContext& ctx, const fs::path& folder) { return SlotName(ctx, folder); }
NameResult NextResultFileName(const CaptureContext& ctx, const fs::path& folder, bool folderSeen) {
    return SlotName(ctx, folder, folderSeen ? Look::Nothing : Look::Folder);
}
NameResult ResultFileName2(const CaptureContext& ctx, const fs::path& folder) { return SlotName(ctx, folder); }

NameResult ResultFileName3(const CaptureContext& ctx, const fs::path& folder, std::string_view middle) {
    return MiddleName(ctx, folder, middle, "~QZB.csv");
}

NameResult ResultFileName4(const CaptureContext& ctx, const fs::path& folder, std::string_view a,
                           std::string_view b) {
    const std::string mid = SafeNamePart(a) + "-" + SafeNamePart(b);
    return MakeName(ctx, folder, [&](const std::string& stamp, const std::string& n) {
        return Mcd(ctx) + "-" + mid + "-" + stamp + n + "~QZB.csv";
    });
}

NameResult ResultAttachName(const CaptureContext& ctx, const fs::path& folder, std::string_view kind) {
    std::string ext;
    if (kind == "0") ext = "~QZB.pdf";
    else if (kind == "1") ext = "~QZB.jpg";
    else if (kind == "2") ext = "~QZB.ecg";
    else if (kind == "3") ext = ".pdf";
    if (ext.empty()) {
        // No name for other kinds, but the counter moves on as for every naming call.
        ++ctx.Process().fileCounter;
        NameResult r;
        r.ok = true;
        return r;
    }
    return NoSlotName(ctx, folder, ext);
}

NameResult ResultAttachName2(const CaptureContext& ctx, const fs::path& folder, std::string_view kind) {
    return NoSlotName(ctx, folder, kind == "1" ? "~QZB.jpg" : "~QZB.pdf");
}

NameResult ResultAttachName3(const CaptureContext& ctx, const fs::path& folder, std::string_view kind,
                             std::string& middle, bool readableMiddle) {
    if (middle.empty()) middle = "Z";
    const std::string ext = kind == "1" ? "~QZB.jpg" : kind == "2" ? "~QZB.PNG" : "~QZB.pdf";
    return MiddleName(ctx, folder, middle, ext, readableMiddle);
}

std::string ResultFileBytes(const std::vector<std::string>& lines) {
    // Room for all of them at once: a CP932 line is never longer than its UTF-8 form. Grown by
    // appends, the text would at its largest stand twice in memory (while it moves to more room),
    // beside the lines it is made of.
    std::size_t most = 0;
    for (const std::string& l : lines) most += l.size() + 2;
    std::string out;
    out.reserve(most);
    for (const std::string& l : lines) {
        qz::AppendCp932(out, l);
        out += "\r\n";
    }
    // An import holds every result file of a large input until the hand-over: room left over
    // (Japanese text is shorter in CP932) is given back where it is worth a copy.
    if (out.capacity() - out.size() > out.size() / 8) out.shrink_to_fit();
    return out;
}

HandOverResult WriteWorkFile(const CaptureContext& ctx, const std::vector<std::string>& lines,
                             const fs::path& named) {
    return WriteWorkFileBytes(ctx, ResultFileBytes(lines), named);
}

HandOverResult WriteWorkFileBytes(const CaptureContext& ctx, const std::string& bytes, const fs::path& named,
                                  qz::SyncTogether* together) {
    return WriteWorkFileWith(ctx, [&bytes](int fd) { return qz::WriteWhole(fd, bytes); }, named, together);
}


HandOverResult WriteWorkFileWith(const CaptureContext& ctx, const WorkFileWriter& bytes, const fs::path& named,
                                 qz::SyncTogether* together) {
    HandOverResult r;
    if (!named.empty()) {
        int err = WriteNewFile(named, bytes, together);
        // Named without a look at its folder (NextResultFileName), which went meanwhile: made again,
        // the file keeps its name.
        std::string folderError;
        if (err == ENOENT && EnsureFolder(named.parent_path(), folderError))
            err = WriteNewFile(named, bytes, together);
        if (!err) {
            r.ok = true;
            r.workPath = named;
            return r;
        }
        if (err != EEXIST)
            return Failed(ctx, r, "ファイルを書込めません " + named.string() + ": " + std::strerror(err));
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        NameResult name = ResultFileName(ctx, ctx.jyusinWKPath);
        if (!name.ok) return Failed(ctx, r, kWorkFolder + name.error);
        const int err = WriteNewFile(name.path, bytes, together);
        if (err == EEXIST) continue;  // another program took the name in the meantime
        if (err) return Failed(ctx, r, "ファイルを書込めません " + name.path.string() + ": " + std::strerror(err));
        r.ok = true;
        r.workPath = name.path;
        return r;
    }
    return Failed(ctx, r, "作業ファイル名に空きがありません");
}

namespace {

// A result file went over: the log lines the flood budget held back for it are its reception's
// (an error file is no result: it writes none of them).
void WentOver(const CaptureContext& ctx, const fs::path& target, std::optional<bool> errorFile = std::nullopt) {
    if (errorFile) {
        if (!*errorFile) ResultWentOver(ctx);
        return;
    }
    char head[6] = {};
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (n == static_cast<ssize_t>(sizeof head) && std::string_view(head, sizeof head) == "ERROR:") return;
    ResultWentOver(ctx);
}

} // namespace

HandOverResult MoveToHandOver(const CaptureContext& ctx, const fs::path& workPath, EmptyRule rule, bool logWritten,
                              bool logEmpty, qz::SyncTogether* together, std::optional<bool> errorFile) {
    HandOverResult r;
    r.workPath = workPath;
    std::error_code ec;
    // An empty file goes over as any other under the rule HandOver: its size is not needed then.
    const auto size = rule == EmptyRule::HandOver ? 0 : fs::file_size(workPath, ec);
    if (ec) return Failed(ctx, r, "ファイルを読めません " + workPath.string() + ": " + ec.message());
    if (size == 0 && rule != EmptyRule::HandOver) {
        if (rule == EmptyRule::Skip) fs::remove(workPath, ec);
        r.ok = true;
        r.empty = true;
        if (logEmpty) LogMessage(ctx, "Size=0のため出力なし -- ");
        return r;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The move never replaces a file: a name taken meanwhile is met by asking for the next.
        NameResult name = SlotName(ctx, ctx.jyusinDataPath, Look::Nothing);
        if (!name.ok) return Failed(ctx, r, kHandOverFolder + name.error);
        int err = MoveIntoPlace(workPath, name.path);
        if (err == ENOENT) {
            // The name was made without looking at the folder: a hand-over folder not there yet is
            // made now.
            std::string error;
            if (!EnsureFolder(ctx.jyusinDataPath, error)) return Failed(ctx, r, kHandOverFolder + error);
            err = MoveIntoPlace(workPath, name.path);
        }
        if (err == EXDEV || err == EPERM || err == ENOTSUP) {
            HandOverResult copied = CopyAcross(ctx, workPath, name.path, {});
            if (copied.ok) WentOver(ctx, copied.target);
            return copied;
        }
        if (err == EEXIST) continue;
        if (err) return Failed(ctx, r, FileStepFailed(kStepMove, workPath, std::strerror(err), name.path));
        r.ok = true;
        r.target = name.path;
        HandOverFolderChanged(ctx, together, r);
        if (!r.ok) return r;
        WentOver(ctx, r.target, errorFile);
        if (logWritten) LogMessage(ctx, "出力完了(Write) -- ");
        return r;
    }
    return Failed(ctx, r, "引渡しファイル名に空きがありません");
}

fs::path HandOverTempName(const fs::path& handOverFolder, const fs::path& workPath) {
    return handOverFolder / ("." + workPath.filename().string() + std::string(kTempSuffix));
}

fs::path MarkedWorkName(const fs::path& workPath) { return workPath.string() + std::string(kMarked); }

bool IsMarkedWorkFile(const fs::path& path) { return EndsWith(path.filename().string(), kMarked); }

bool IsHandOverTempFile(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.size() > 1 && name[0] == '.' && EndsWith(name, kTempSuffix);
}

HandOverResult CopyToHandOver(const CaptureContext& ctx, const fs::path& workPath, const CopyStop& stop) {
    return CopyAcross(ctx, workPath, {}, stop);
}

HandOverResult WriteUnfinishedWorkFile(const CaptureContext& ctx, const std::vector<std::string>& lines,
                                       const fs::path& named) {
    HandOverResult r;
    fs::path name = named;
    if (name.empty()) {
        NameResult made = ResultFileName(ctx, ctx.jyusinWKPath);
        if (!made.ok) return Failed(ctx, r, kWorkFolder + made.error);
        name = made.path;
    }
    // The name is marked before a byte is written: no moment shows the lines as a result file.
    const fs::path path = name.string() + std::string(kUnfinished);
    const int err = WriteNewFile(path, ResultFileBytes(lines));
    if (err) return Failed(ctx, r, "ファイルを書込めません " + path.string() + ": " + std::strerror(err));
    r.ok = true;
    r.workPath = path;
    return r;
}

bool IsUnfinishedWorkFile(const fs::path& path) { return EndsWith(path.filename().string(), kUnfinished); }

void WithdrawWorkFile(const fs::path& workPath) {
    std::error_code ec;
    if (!workPath.empty() && !IsUnfinishedWorkFile(workPath))
        fs::rename(workPath, workPath.string() + std::string(kUnfinished), ec);
}

void ResultFile::Add(const ResultRecord& record) { lines_.push_back(FormatResultRecord(ctx_, record)); }

HandOverResult ResultFile::HandOver(EmptyRule rule) {
    HandOverResult w = WriteWorkFile(ctx_, lines_);
    if (!w.ok) return w;
    return MoveToHandOver(ctx_, w.workPath, rule);
}

} // namespace qz::capture
