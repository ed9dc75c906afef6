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

// Counter5's text appended (without a format call: a large input names many thousands).
void AppendCounter5(std::string& out, std::int32_t n) {
    if (n < 0) {
        out += Counter5(n);
        return;
    }
    char digits[12];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int pad = len; pad < 5; ++pad) out += '0';
    while (len > 0) out += digits[--len];
}

bool SameSecond(const LocalTime& a, const LocalTime& b) {
    return a.second == b.second && a.minute == b.minute && a.hour == b.hour && a.day == b.day &&
           a.month == b.month && a.year == b.year;
}

constexpr std::string_view kResultExt = "~QZB.csv";

std::string TooLongText(std::size_t bytes, std::string_view name) {
    return "ファイル名が長すぎます(" + std::to_string(bytes) + "バイト) " + std::string(name);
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

// Raises the counter once and returns the name, or the first free one after it; the folder made
// when it is not there. (A caller that creates the name exclusively and asks again when it is taken
// names by ResultNames, which does not look for the name.)
NameResult MakeName(const CaptureContext& ctx, const fs::path& folder, const BuildName& build) {
    NameResult r;
    if (!EnsureFolder(folder, r.error)) {
        ++ctx.Process().fileCounter;
        return r;
    }
    const std::string stamp = ctx.Now().Stamp();
    for (int i = 0; i < kMaxNameTries; ++i) {
        const fs::path p = folder / build(stamp, Counter5(++ctx.Process().fileCounter));
        if (p.filename().native().size() > kMaxNameBytes) {
            r.tooLong = true;
            r.error = TooLongText(p.filename().native().size(), p.filename().native());
            return r;
        }
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(p, ec))) {
            r.ok = true;
            r.path = p;
            return r;
        }
    }
    r.error = "結果ファイル名に空きがありません " + folder.string();
    return r;
}

std::string Mcd(const CaptureContext& ctx) { return SafeNamePart(ctx.mcd); }

NameResult SlotName(const CaptureContext& ctx, const fs::path& folder) {
    return MakeName(ctx, folder, [&](const std::string& stamp, const std::string& n) {
        return ProcessName(ctx, Kept::ResultFile, stamp + n + std::string(kResultExt));
    });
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

template <typename Result>
Result Failed(const CaptureContext& ctx, Result r, std::string error) {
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
template <typename Result>
void HandOverFolderChanged(const CaptureContext& ctx, qz::SyncTogether* together, Result& r) {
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
// The names are taken relative to their folders' descriptors (AT_FDCWD: as they stand).
int MoveIntoPlace(int fromFolder, const char* from, int toFolder, const char* to) {
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (::linkat(fromFolder, from, toFolder, to, 0) != 0) return errno;
    ::unlinkat(fromFolder, from, 0);
    return 0;
}

int MoveIntoPlace(const fs::path& from, const fs::path& to) {
    return MoveIntoPlace(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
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
    NameResult r;
    std::string path;
    if (!ResultNames(ctx, folder, folderSeen).Next(path, &r)) return r;
    r.ok = true;
    r.path = std::move(path);
    return r;
}

ResultNames::ResultNames(const CaptureContext& ctx, const fs::path& folder, bool folderSeen)
    : ctx_(ctx), folder_(folder.native()), folderSeen_(folderSeen) {
    // The folder joined as a path joins it: one separator between it and the name.
    head_ = folder_;
    if (!head_.empty() && head_.back() != '/') head_ += '/';
    nameAt_ = head_.size();
    head_ += ProcessName(ctx, Kept::ResultFile, "");
}

bool ResultNames::Next(std::string& path, NameResult* failure) {
    NameResult r;
    const bool usable = folderSeen_ ? !folder_.empty() : EnsureFolder(folder_, r.error);
    if (!usable) {
        if (r.error.empty()) r.error = kNoOutputFolder;
        ++ctx_.Process().fileCounter;
        if (failure) *failure = std::move(r);
        return false;
    }
    // The clock is read for every name, as each name carries the moment it was made.
    const LocalTime now = ctx_.Now();
    if (!stampedAt_ || !SameSecond(*stampedAt_, now)) {
        stamp_ = now.Stamp();
        stampedAt_ = now;
    }
    const std::int32_t counter = ++ctx_.Process().fileCounter;
    // Made in one piece (the counter takes at most 11 bytes): a large input holds every work name
    // until its hand-over.
    std::string made;
    made.reserve(head_.size() + stamp_.size() + 11 + kResultExt.size());
    made.append(head_).append(stamp_);
    AppendCounter5(made, counter);
    made.append(kResultExt);
    const std::size_t nameBytes = made.size() - nameAt_;
    if (nameBytes > kMaxNameBytes) {
        r.tooLong = true;
        r.error = TooLongText(nameBytes, std::string_view(made).substr(nameAt_));
        if (failure) *failure = std::move(r);
        return false;
    }
    folderSeen_ = true;
    path = std::move(made);
    return true;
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
void WentOver(const CaptureContext& ctx, const std::string& target, std::optional<bool> errorFile = std::nullopt) {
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
    HandOverMoves moves(ctx, together);
    HandOverMoves::Moved moved = moves.Move(workPath.native(), rule, logWritten, logEmpty, errorFile);
    HandOverResult r;
    r.ok = moved.ok;
    r.empty = moved.empty;
    r.workPath = workPath;
    if (!moved.target.empty()) r.target = std::move(moved.target);
    r.error = std::move(moved.error);
    return r;
}

HandOverMoves::HandOverMoves(const CaptureContext& ctx, qz::SyncTogether* together)
    : ctx_(ctx), together_(together), names_(ctx, ctx.jyusinDataPath, true) {
    handOver_.path = names_.Folder();
}

HandOverMoves::~HandOverMoves() {
    Close(handOver_);
    Close(work_);
}

void HandOverMoves::Close(Folder& folder) {
    if (folder.fd >= 0) ::close(folder.fd);
    folder.fd = -1;
}

int HandOverMoves::FolderFd(Folder& folder) {
    if (folder.fd < 0 && !folder.path.empty())
        folder.fd = ::open(folder.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return folder.fd;
}

int HandOverMoves::Rename(const std::string& from, const std::string& to) {
    // Each name relative to its folder's descriptor: no path is walked again for every file. A
    // folder that cannot be opened is left to the whole path, which says why.
    int fromFolder = AT_FDCWD;
    const char* fromName = from.c_str();
    const std::size_t slash = from.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (work_.path.size() != slash || from.compare(0, slash, work_.path) != 0) {
            Close(work_);
            work_.path.assign(from, 0, slash);
        }
        if (const int fd = FolderFd(work_); fd >= 0) {
            fromFolder = fd;
            fromName += slash + 1;
        }
    }
    int toFolder = AT_FDCWD;
    const char* toName = to.c_str();
    if (const int fd = FolderFd(handOver_); fd >= 0) {
        toFolder = fd;
        toName += names_.NameAt();
    }
    return MoveIntoPlace(fromFolder, fromName, toFolder, toName);
}

HandOverMoves::Moved HandOverMoves::Move(const std::string& workPath, EmptyRule rule, bool logWritten, bool logEmpty,
                                         std::optional<bool> errorFile) {
    Moved r;
    // An empty file goes over as any other under the rule HandOver: its size is not needed then.
    if (rule != EmptyRule::HandOver) {
        std::error_code ec;
        const auto size = fs::file_size(workPath, ec);
        if (ec) return Failed(ctx_, r, "ファイルを読めません " + workPath + ": " + ec.message());
        if (size == 0) {
            if (rule == EmptyRule::Skip) fs::remove(workPath, ec);
            r.ok = true;
            r.empty = true;
            if (logEmpty) LogMessage(ctx_, "Size=0のため出力なし -- ");
            return r;
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The move never replaces a file: a name taken meanwhile is met by asking for the next.
        std::string target;
        NameResult failure;
        if (!names_.Next(target, &failure)) return Failed(ctx_, r, kHandOverFolder + failure.error);
        int err = Rename(workPath, target);
        if (err == ENOENT) {
            // The name was made without looking at the folder: a hand-over folder not there yet is
            // made now (and opened anew: one made again is another folder).
            std::string error;
            if (!EnsureFolder(ctx_.jyusinDataPath, error)) return Failed(ctx_, r, kHandOverFolder + error);
            Close(handOver_);
            err = Rename(workPath, target);
        }
        if (err == EXDEV || err == EPERM || err == ENOTSUP) {
            HandOverResult copied = CopyAcross(ctx_, workPath, target, {});
            if (copied.ok) WentOver(ctx_, copied.target.native());
            r.ok = copied.ok;
            r.target = copied.target.native();
            r.error = std::move(copied.error);
            return r;
        }
        if (err == EEXIST) continue;
        if (err) return Failed(ctx_, r, FileStepFailed(kStepMove, workPath, std::strerror(err), target));
        r.ok = true;
        r.target = std::move(target);
        HandOverFolderChanged(ctx_, together_, r);
        if (!r.ok) return r;
        WentOver(ctx_, r.target, errorFile);
        if (logWritten) LogMessage(ctx_, "出力完了(Write) -- ");
        return r;
    }
    return Failed(ctx_, r, "引渡しファイル名に空きがありません");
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
