#include "main/send/core/TargetPlan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"

namespace fs = std::filesystem;

namespace qz::send {

namespace {

bool Exists(const fs::path& p)
{
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

void SyncFolder(const fs::path& file)
{
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The temporary name of a whole file, of the form the atomic writes use (".<name>.XXXXXX"): one
// name for each file, so the writer that runs again after a kill writes over a temporary file it
// left before the plan was kept.
fs::path TemporaryOf(const fs::path& file)
{
    return file.parent_path() / ("." + file.filename().string() + ".qzsend");
}

// Writes `bytes` whole to `file`, the temporary name of `target`, and flushes them; 0 or the errno
// (nothing is left behind then). A target that is there keeps its permissions, as with the atomic
// writes.
int WriteDurable(const fs::path& file, std::string_view bytes, const fs::path& target)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return errno;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    const bool ok = qz::WriteWhole(fd, bytes) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (ok) return 0;
    ::unlink(file.c_str());
    return err;
}

// Makes the missing `file` with `bytes` under its one temporary name, then gives it its name, never
// over a file that appeared meanwhile (EEXIST, nothing left behind). A writer run again after a kill
// between the two writes over the temporary file it left, so no second copy of the lines stays in
// the receiver's folder.
int MakeMissing(const fs::path& file, std::string_view bytes)
{
    const fs::path temp = TemporaryOf(file);
    if (const int rc = WriteDurable(temp, bytes, file)) return rc;
    if (const int rc = qz::RenameNoReplace(temp, file)) {
        ::unlink(temp.c_str());
        return rc;
    }
    SyncFolder(file);
    return 0;
}

} // namespace

int MoveKeepingNow(const fs::path& from, const fs::path& to)
{
    const int moved = qz::RenameNoReplace(from, to);
    if (moved == 0) return 0;
    // A file waiting there, or a folder on another file system: the bytes are added to (or make)
    // the file there, and only then leave their old place.
    if (moved != EEXIST && moved != EXDEV) return moved;
    std::string fresh;
    if (!qz::ReadFileBytes(from, fresh)) return errno ? errno : EIO;
    if (!qz::AppendToFile(to, fresh)) return errno;
    std::error_code ec;
    fs::remove(from, ec);
    return 0;
}

TargetPlan::TargetPlan(qz::sql::Database& db, std::string keyNo, std::string writer, const SendStepSeam* seam)
    : db_(db), keyNo_(std::move(keyNo)), writer_(std::move(writer)), seam_(seam)
{
    try {
        earlier_ = qz::db::PlannedSteps(db_, keyNo_, writer_);
    } catch (const qz::sql::SqliteError&) {
        // Nothing can be kept either: the send is made as it was without plans.
        planning_ = false;
    }
}

fs::path TargetPlan::Planned(const fs::path& file) const
{
    auto it = names_.find(file);
    return it == names_.end() ? file : it->second;
}

const qz::db::PlannedStep* TargetPlan::Earlier(int kind, const fs::path& path, const fs::path& other)
{
    if (next_ >= earlier_.size()) return nullptr;
    const qz::db::PlannedStep& step = earlier_[next_];
    if (step.kind != kind) {
        // The writer takes another road than before: the steps from here on are planned anew.
        earlier_.resize(next_);
        return nullptr;
    }
    ++next_;
    resumed_ = true;
    switch (kind) {
    case kReplace: names_[path] = step.other; break;
    case kRename:
    case kMoveKeeping:
        names_[path] = step.path;
        names_[other] = step.other;
        break;
    default: names_[path] = step.path; break;
    }
    return &step;
}

bool TargetPlan::Keep(const qz::db::PlannedStep& step)
{
    if (!planning_) return false;
    try {
        qz::db::PlanStep(db_, keyNo_, writer_, step);
        return true;
    } catch (const qz::sql::SqliteError&) {
        // The database cannot keep the plan: the steps are made as without one.
        planning_ = false;
        return false;
    }
}

void ReachedSendStep(const SendStepSeam* seam, SendStep step, std::string_view writer)
{
    if (seam && *seam) (*seam)(step, writer);
    qz::KillPointForTests(step == SendStep::Planned ? "send-planned" : step == SendStep::Made ? "send-made"
                                                                                             : "send-delivered");
}

void TargetPlan::At(SendStep step) const
{
    ReachedSendStep(seam_, step, writer_);
}

int TargetPlan::Make(const qz::db::PlannedStep& step, const qz::AppendSeam* appendSeam)
{
    Keep(step);
    At(SendStep::Planned);
    const int rc = Finish(step, false, appendSeam);
    if (rc == 0) At(SendStep::Made);
    return rc;
}

int TargetPlan::FinishAppend(qz::db::PlannedStep& step, const fs::path& file, std::string_view bytes,
                             const qz::AppendSeam* appendSeam)
{
    for (int round = 0; round < 8; ++round) {
        const std::uintmax_t at = step.at.value_or(0);
        const std::string rest = qz::StillToAppend(file, bytes, at);
        if (rest.empty()) return 0;
        qz::AppendOptions options;
        options.at = at + (bytes.size() - rest.size());
        options.seam = appendSeam;
        if (*options.at == 0 && !Exists(file)) {
            if (appendSeam && *appendSeam) (*appendSeam)(qz::AppendStep::Missing);
            const int made = MakeMissing(file, rest);
            if (made != EEXIST) return made;
        } else if (qz::AppendToFile(file, rest, nullptr, options)) {
            return 0;
        } else if (errno != ESTALE) {
            return errno;
        }
        // The file changed since the plan (taken away, made anew, added to by another program):
        // the bytes are planned again where it ends now.
        const std::optional<std::uintmax_t> place = qz::AppendPlace(file);
        if (!place) return EISDIR;
        step.at = *place;
        Keep(step);
    }
    return EAGAIN;
}

int TargetPlan::Finish(qz::db::PlannedStep step, bool again, const qz::AppendSeam* appendSeam)
{
    switch (step.kind) {
    case kAppend: return FinishAppend(step, step.path, step.bytes, appendSeam);
    case kReplace: {
        // No temporary file left: it took its name before the program ended.
        if (again && !Exists(step.path)) return 0;
        if (::rename(step.path.c_str(), step.other.c_str()) != 0) {
            const int err = errno;
            ::unlink(step.path.c_str());
            return err;
        }
        SyncFolder(step.other);
        return 0;
    }
    case kRename:
        if (again && !Exists(step.path)) return 0;
        return qz::RenameNoReplace(step.path, step.other);
    case kMoveKeeping: {
        if (again && !Exists(step.path)) return 0;
        const int moved = qz::RenameNoReplace(step.path, step.other);
        if (moved == 0) return 0;
        if (moved != EEXIST && moved != EXDEV) return moved;
        std::string fresh;
        if (!qz::ReadFileBytes(step.path, fresh)) return errno ? errno : EIO;
        // Added where the file ended when the move was planned: a move finished after a kill
        // finds its bytes there and only lets the old file go.
        if (const int rc = FinishAppend(step, step.other, fresh, nullptr)) return rc;
        std::error_code ec;
        fs::remove(step.path, ec);
        return 0;
    }
    case kRows: return 0;   // the caller adds them
    case kRemove: {
        std::error_code ec;
        fs::remove(step.path, ec);
        return ec ? ec.value() : 0;
    }
    }
    return EINVAL;
}

int TargetPlan::Append(const fs::path& file, std::string_view bytes, const qz::AppendSeam* appendSeam)
{
    const int index = static_cast<int>(next_);
    if (const qz::db::PlannedStep* earlier = Earlier(kAppend, file))
        return LastPlanned() ? Finish(*earlier, true, appendSeam) : 0;
    const fs::path target = Planned(file);
    const std::optional<std::uintmax_t> place = qz::AppendPlace(target);
    if (!planning_ || !place) {
        qz::AppendOptions options;
        options.seam = appendSeam;
        return qz::AppendToFile(target, bytes, nullptr, options) ? 0 : errno;
    }
    ++next_;
    return Make({index, kAppend, target.string(), {}, std::string(bytes), place}, appendSeam);
}

int TargetPlan::Replace(const fs::path& file, std::string_view bytes)
{
    const int index = static_cast<int>(next_);
    if (const qz::db::PlannedStep* earlier = Earlier(kReplace, file))
        return LastPlanned() ? Finish(*earlier, true, nullptr) : 0;
    const fs::path target = Planned(file);
    if (!planning_) return qz::WriteFileAtomic(target, bytes) ? 0 : errno;
    // Written whole under the temporary name first: the plan names a file that holds every byte.
    const fs::path temp = TemporaryOf(target);
    if (const int rc = WriteDurable(temp, bytes, target)) return rc;
    ++next_;
    return Make({index, kReplace, temp.string(), target.string(), {}, std::nullopt});
}

int TargetPlan::Rename(const fs::path& from, const fs::path& to)
{
    const int index = static_cast<int>(next_);
    if (const qz::db::PlannedStep* earlier = Earlier(kRename, from, to))
        return LastPlanned() ? Finish(*earlier, true, nullptr) : 0;
    if (!planning_) return qz::RenameNoReplace(Planned(from), Planned(to));
    ++next_;
    return Make({index, kRename, Planned(from).string(), Planned(to).string(), {}, std::nullopt});
}

int TargetPlan::MoveKeeping(const fs::path& from, const fs::path& to)
{
    const int index = static_cast<int>(next_);
    if (const qz::db::PlannedStep* earlier = Earlier(kMoveKeeping, from, to))
        return LastPlanned() ? Finish(*earlier, true, nullptr) : 0;
    const fs::path target = Planned(to);
    const std::optional<std::uintmax_t> place = qz::AppendPlace(target);
    if (!planning_ || !place) return MoveKeepingNow(Planned(from), target);
    ++next_;
    return Make({index, kMoveKeeping, Planned(from).string(), target.string(), {}, place});
}

long TargetPlan::RowsPlace(std::string_view table, long now, bool& again)
{
    const int index = static_cast<int>(next_);
    if (const qz::db::PlannedStep* earlier = Earlier(kRows, fs::path(std::string(table)))) {
        again = true;
        return static_cast<long>(earlier->at.value_or(static_cast<std::uintmax_t>(now)));
    }
    again = false;
    if (!planning_) return now;
    ++next_;
    Keep({index, kRows, std::string(table), {}, {}, static_cast<std::uintmax_t>(now)});
    At(SendStep::Planned);
    return now;
}

int TargetPlan::Remove(const fs::path& file)
{
    const int index = static_cast<int>(next_);
    if (const qz::db::PlannedStep* earlier = Earlier(kRemove, file))
        return LastPlanned() ? Finish(*earlier, true, nullptr) : 0;
    const fs::path target = Planned(file);
    if (!planning_) {
        std::error_code ec;
        fs::remove(target, ec);
        return ec ? ec.value() : 0;
    }
    ++next_;
    return Make({index, kRemove, target.string(), {}, {}, std::nullopt});
}

} // namespace qz::send
