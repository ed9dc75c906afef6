#include "capture/parsers/ResultBatch.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/HandOverNote.h"
#include "capture/common/ResultFile.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace qz::parsers {

namespace {

// Put in front of the failure of a result file that could not be written or handed over.
constexpr std::string_view kNotKeptText = "結果ファイルを保存できません: ";

// Room in `names` for `more` at once: grown name by name, a large input's thousands would be moved
// along again and again (and a run of many hand-overs still grows it by doubling).
template <typename Name>
void ReserveFor(std::vector<Name>& names, std::size_t more)
{
    if (const std::size_t need = names.size() + more; need > names.capacity())
        names.reserve(std::max(need, 2 * names.capacity()));
}

// The lines of a finished file's bytes again (the lines themselves hold no line end).
std::vector<std::string> FileLines(const std::string& bytes)
{
    std::vector<std::string> lines = Split(FromCp932(bytes), '\n');
    lines.pop_back(); // behind the last line end
    for (std::string& l : lines)
        l.pop_back(); // its CR
    return lines;
}

} // namespace

ResultBatch::Finished ResultBatch::Finish(const std::vector<std::string>& lines, std::string kanjyaId,
                                          std::string entryKey, std::filesystem::path workName)
{
    Finished file{capture::ResultFileBytes(lines), lines.empty(), std::move(kanjyaId), std::move(entryKey),
                  workName.string()};
    file.error = file.bytes.rfind("ERROR:", 0) == 0;
    return file;
}

bool ResultBatch::Spilling()
{
    // A run that holds little keeps it in memory; past the bound (a large input's results) it puts
    // what it holds on disk, and without a place there it keeps holding it.
    if (!spill_ && !spillTried_ && heldBytes_ + openSpilled_.size + openBytes_.size() > kSpillAfter) {
        spillTried_ = true;
        spill_ = qz::SpillFile::In(ctx_.jyusinWKPath);
    }
    return spill_.has_value();
}

void ResultBatch::SpillOpen()
{
    // The open file's bytes lie in one piece on the spill: nothing else is put there while it is
    // open (the files finished meanwhile are its own, error files stay in memory).
    if (openBytes_.empty() || !Spilling())
        return;
    const std::optional<qz::SpillFile::Span> put = spill_->Append(openBytes_);
    if (!put || (openSpilled_.size > 0 && put->at != openSpilled_.End()))
        return; // kept in memory; a failed append is written over by the next
    if (openSpilled_.size == 0)
        openSpilled_.at = put->at;
    openSpilled_.size += put->size;
    openBytes_.clear();
}

std::optional<std::string> ResultBatch::BytesOf(const Finished& file) const
{
    if (file.staged) {
        if (stager_)
            stager_->WaitWritten();
        std::string bytes;
        if (!ReadFileBytes(file.workName, bytes))
            return std::nullopt;
        return bytes;
    }
    if (!file.spilled)
        return file.bytes;
    return spill_->Read(*file.spilled);
}

std::string ResultBatch::OpenBytes() const
{
    if (openSpilled_.size == 0)
        return openBytes_;
    std::optional<std::string> bytes = spill_->Read(openSpilled_);
    if (!bytes)
        throw std::runtime_error("結果ファイルの一時データを読めません");
    return *bytes + openBytes_;
}

ResultBatch::Finished ResultBatch::FinishedOpen(std::string kanjyaId, std::string entryKey)
{
    // An import holds every result file of a large input until the hand-over: a small file gives
    // back the room its appends left over. A large one's room was never written to, so it takes
    // no memory, and giving it back would hold the bytes twice for a moment.
    // A large input's result files wait on disk instead (Spilling).
    if (openSpilled_.size > 0 || Spilling())
        SpillOpen();
    Finished file;
    file.empty = openLines_ == 0;
    file.kanjyaId = std::move(kanjyaId);
    file.entryKey = std::move(entryKey);
    file.workName = std::move(workName_);
    workName_.clear();
    if (openSpilled_.size > 0 && openBytes_.empty()) {
        file.spilled = openSpilled_;
        file.error = openError_;
    } else {
        if (openSpilled_.size > 0)
            openBytes_ = OpenBytes(); // the spill failed part-way: the file is held whole again
        if (openBytes_.size() < (1u << 20) && openBytes_.capacity() - openBytes_.size() > openBytes_.size() / 8)
            openBytes_.shrink_to_fit();
        file.bytes = std::move(openBytes_);
        file.error = file.bytes.rfind("ERROR:", 0) == 0;
        heldBytes_ += file.bytes.size();
    }
    openBytes_.clear();
    openSpilled_ = {};
    openError_ = false;
    openLines_ = 0;
    return file;
}

void ResultBatch::NameOpenNext()
{
    if (!workNames_ || workNames_->Folder() != ctx_.jyusinWKPath)
        workNames_.emplace(ctx_, ctx_.jyusinWKPath);
    if (!workNames_->Next(workName_))
        workName_.clear();
}

void ResultBatch::AddLine(std::string_view text)
{
    if (openLines_ == 0 && openSpilled_.size == 0)
        openError_ = text.rfind("ERROR:", 0) == 0;
    AppendCp932(openBytes_, text);
    openBytes_ += "\r\n";
    ++openLines_;
    // One sample of millions of lines goes to disk piece by piece, never held whole.
    if (openBytes_.size() >= kSpillPiece && Spilling())
        SpillOpen();
}


std::vector<PendingFile> ResultBatch::Pending(bool open) const
{
    std::vector<PendingFile> files;
    for (const Finished& file : finished_)
        files.push_back({file.workName, file.empty ? std::vector<std::string>() : FileLines(BytesOf(file).value_or(""))});
    if (open)
        files.push_back({workName_, openLines_ > 0 ? FileLines(OpenBytes()) : std::vector<std::string>()});
    for (const Finished& file : heldErrors_)
        files.push_back({file.workName, FileLines(file.bytes)});
    return files;
}

std::vector<std::string> ResultBatch::PendingNames(bool open) const
{
    std::vector<std::string> names;
    names.reserve(finished_.size() + 1);
    for (const Finished& file : finished_)
        names.push_back(file.workName);
    if (open)
        names.push_back(workName_);
    for (const Finished& file : heldErrors_)
        names.push_back(file.workName);
    return names;
}

bool ResultBatch::AnyLine() const
{
    // Error files held back always hold their line.
    return openLines_ > 0 || !heldErrors_.empty() ||
           std::any_of(finished_.begin(), finished_.end(), [](const Finished& file) { return !file.empty; });
}


bool ResultBatch::WriteOne(const Finished& file, EmptyFile empty, std::string& work, qz::SyncTogether& together)
{
    LogFieldsOf(file);
    work.clear();
    // A file without a line never goes over, also where the rule hands files over as they are: no
    // input gives an empty result (the reception is kept raw with its own line instead).
    if (file.empty && (empty == EmptyFile::DeleteLoggedAsWritten || empty == EmptyFile::HandOver))
        return true; // nothing to write: no file is made
    capture::HandOverResult written;
    if (!file.spilled) {
        written = capture::WriteWorkFileBytes(ctx_, file.bytes, file.workName, &together);
    } else if (file.spilled->size <= qz::SpillFile::kBuffer) {
        // The files of many samples are read back in the order they went, a buffer at a time.
        const std::optional<std::string> bytes = spill_->Read(*file.spilled);
        written = bytes ? capture::WriteWorkFileBytes(ctx_, *bytes, file.workName, &together)
                        : capture::WriteWorkFileWith(ctx_, [](int) { errno = EIO; return false; }, file.workName, &together);
    } else {
        written = capture::WriteWorkFileWith(
            ctx_, [&](int fd) { return spill_->CopyTo(fd, *file.spilled); }, file.workName, &together);
    }
    if (!written.ok) {
        // WriteWorkFile logged the reason.
        owner_.ResultsNotKept(std::string(kNotKeptText) + written.error);
        return false;
    }
    work = written.workPath.native();
    return true;
}

void ResultBatch::MoveOne(const Finished& file, const std::string& work, EmptyFile empty, capture::HandOverMoves& moves)
{
    LogFieldsOf(file);
    if (work.empty()) {
        owner_.EmptyNotHandedOver();
        // A routine that deletes its empty file says it as written, as its instrument's text has
        // it, and a quiet one leaves it to its own closing line. One whose empty file would go
        // over goes over with nothing (no input gives an empty result): it says so, never that it
        // wrote.
        const bool asWritten = empty == EmptyFile::DeleteLoggedAsWritten || quiet_;
        const char* text = asWritten ? "出力完了(Write) -- " : "Size=0のため出力なし -- ";
        if (namesAtEnd_)
            heldClosing_.push_back(text);
        else if (!quiet_)
            capture::LogMessage(ctx_, text);
        return;
    }
    // A file of lines has bytes: what becomes of an empty one need not be asked of the disk (a
    // large input's thousands of files would each be looked at once more).
    const capture::EmptyRule rule = empty == EmptyFile::HandOver || !file.empty ? capture::EmptyRule::HandOver
                                    : empty == EmptyFile::KeepInWork           ? capture::EmptyRule::Keep
                                                                               : capture::EmptyRule::Skip;
    capture::HandOverMoves::Moved moved =
        moves.Move(work, rule, !quiet_ && !namesAtEnd_, !namesAtEnd_, file.error);
    if (!moved.ok) {
        report_.leftInWork.push_back(work);
        owner_.ResultsNotKept(std::string(kNotKeptText) + moved.error);
        return;
    }
    if (moved.empty)
        owner_.EmptyNotHandedOver();
    else
        handedOver_.push_back(std::move(moved.target));
    if (namesAtEnd_ && (moved.empty || !quiet_))
        heldClosing_.push_back(moved.empty ? "Size=0のため出力なし -- " : "出力完了(Write) -- ");
}


bool ResultBatch::MadeDurable(qz::SyncTogether& together)
{
    std::string error;
    if (together.Sync(&error))
        return true;
    NotDurable(error);
    return false;
}

void ResultBatch::NotDurable(const std::string& error)
{
    // Said whatever the flood budget holds back, as every result that could not be kept is.
    capture::LogMessage(ctx_, "結果ファイル出力エラー：" + error + " -- ", capture::PaneSpacing::Normal,
                        capture::LineCause::Program);
    owner_.ResultsNotKept(std::string(kNotKeptText) + error);
}

void ResultBatch::SyncWithFiles(qz::SyncTogether& together)
{
    // One taken back meanwhile (the input that gave it gave no result) has nothing to keep.
    std::error_code ec;
    for (const std::filesystem::path& file : alsoDurable_)
        if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
            together.File(file);
    alsoDurable_.clear();
}

void ResultBatch::DropErrorFilesPastBudget(std::vector<Finished>& files)
{
    // An error file comes once per refused message, and only so many in the slot's hour: past the
    // flood budget's bound a refusal keeps its raw copy and its lines, not a file (the copy is its
    // trace then, also where the error line alone would have been it).
    bool errorFileDropped = false;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const Finished& file) {
                                   const bool dropped = !file.empty && file.error && !capture::TakeErrorFile(ctx_);
                                   errorFileDropped = errorFileDropped || dropped;
                                   return dropped;
                               }),
                files.end());
    if (errorFileDropped)
        owner_.KeepReception();
}

void ResultBatch::HandOverFiles(std::vector<Finished> files, EmptyFile empty, const BeforeMove& beforeMove)
{
    DropErrorFilesPastBudget(files);
    // A hand-over in two steps goes whole or not at all: its caller lets the input go between them.
    // So do files that stay in the work folder: their caller acknowledges them all or none.
    const bool whole = static_cast<bool>(beforeMove) || inWork_;
    // Every file is written, then all are made durable together, then each goes over and the
    // hand-over folder is made durable once.
    qz::SyncTogether together(&ctx_.Process().synced);
    std::vector<std::string> work(files.size());
    std::vector<char> written(files.size(), 0), hasWork(files.size(), 0);
    bool all = true;
    // What was written as it finished only has to be on disk by now.
    const bool stagedOk = StagedDurable();
    if (!stagedOk)
        RemoveStaged(files);
    for (std::size_t n = 0; n < files.size() && (all || !whole); ++n) {
        if (files[n].staged) {
            written[n] = stagedOk;
            if (stagedOk)
                work[n] = std::move(files[n].workName);
        } else {
            written[n] = !(whole && owner_.Stopping()) && WriteOne(files[n], empty, work[n], together);
        }
        hasWork[n] = written[n] && !work[n].empty();
        all = all && written[n];
        // Once on disk a file's bytes and first name are not needed again: a large input's files
        // are let go as they are written, not all at the end.
        heldBytes_ -= std::min(heldBytes_, files[n].bytes.size());
        std::string().swap(files[n].bytes);
        std::string().swap(files[n].workName);
    }
    // What waited on disk is on disk under its own names now (or is given again by its input).
    if (spill_ && finished_.empty() && openSpilled_.size == 0)
        spill_->Clear();
    // All on disk, and what the run made beside them, before any goes over (or `beforeMove` lets
    // their input go).
    SyncWithFiles(together);
    // The work names of the files on disk, in their order (each name once: a large input has many).
    std::vector<std::string> onDisk;
    for (std::size_t n = 0; n < files.size(); ++n)
        if (written[n] && !work[n].empty())
            onDisk.push_back(std::move(work[n]));
    std::vector<std::string>().swap(work);
    if (whole) {
        if (!all || !MadeDurable(together) || (beforeMove && !beforeMove(onDisk))) {
            std::error_code ec;
            for (const std::string& w : onDisk)
                std::filesystem::remove(w, ec);
            RemoveStaged(files); // those the writing did not reach
            owner_.Fail();
            Undo();
            return;
        }
        undo_.clear();
        if (inWork_) {
            for (std::size_t n = 0; n < files.size(); ++n)
                if (written[n] && hasWork[n]) {
                    LogFieldsOf(files[n]); // the names as its log lines give them
                    report_.inWorkNames.emplace_back(ctx_.curKanjyaId, ctx_.curEntryKey);
                }
            for (std::string& w : onDisk)
                report_.inWork.emplace_back(std::move(w));
            return;
        }
    } else if (!MadeDurable(together)) {
        for (std::string& w : onDisk)
            report_.leftInWork.emplace_back(std::move(w));
        return;
    }
    const std::string none;
    capture::HandOverMoves moves(ctx_, &together);
    ReserveFor(handedOver_, onDisk.size());
    for (std::size_t n = 0, k = 0; n < files.size(); ++n) {
        if (!written[n])
            continue;
        MoveOne(files[n], hasWork[n] ? onDisk[k] : none, empty, moves);
        // Its name in the hand-over folder stands for it now.
        if (hasWork[n])
            std::string().swap(onDisk[k++]);
    }
    MadeDurable(together);
}


ResultBatch::~ResultBatch()
{
    // Files a routine never handed over are dropped, as their bytes in memory are.
    stager_.reset();
    RemoveStaged(finished_);
}

void ResultBatch::FinishOpen(std::string kanjyaId, std::string entryKey)
{
    finished_.push_back(FinishedOpen(std::move(kanjyaId), std::move(entryKey)));
    if (!staging_ || inWork_)
        return;
    if (stager_) {
        if (Stageable(finished_.back()))
            Stage(finished_.back());
        return;
    }
    if (finished_.size() < kStageAfter)
        return;
    try {
        stager_ = std::make_unique<qz::BackgroundFiles>(ctx_.jyusinWKPath, &ctx_.Process().synced);
    } catch (const std::system_error&) {
        staging_ = false; // no thread to be had: the files are written at the hand-over
        return;
    }
    for (Finished& file : finished_)
        if (Stageable(file))
            Stage(file);
}

bool ResultBatch::Stageable(const Finished& file) const
{
    // Error files wait for the flood budget at the hand-over; a file without a name or a line, or
    // one on the spill, is written there as before.
    return !file.staged && !file.empty && !file.error && !file.spilled && !file.workName.empty();
}

void ResultBatch::Stage(Finished& file)
{
    std::string staged = capture::StagedName(file.workName);
    heldBytes_ -= std::min(heldBytes_, file.bytes.size());
    stager_->Put(staged, std::exchange(file.bytes, {}));
    file.workName = std::move(staged);
    file.staged = true;
}

bool ResultBatch::StagedDurable()
{
    if (!stager_)
        return true;
    std::string error;
    const bool ok = stager_->Finish(&error);
    stager_.reset();
    if (!ok)
        NotDurable(error);
    return ok;
}

void ResultBatch::RemoveStaged(const std::vector<Finished>& files)
{
    std::error_code ec;
    for (const Finished& file : files)
        if (file.staged && !file.workName.empty())
            std::filesystem::remove(file.workName, ec);
}

void ResultBatch::HoldError(std::string text, std::string kanjyaId, std::string entryKey, std::filesystem::path workName)
{
    heldErrors_.push_back(Finish({std::move(text)}, std::move(kanjyaId), std::move(entryKey), std::move(workName)));
}

void ResultBatch::TakeHeldErrors()
{
    for (Finished& file : heldErrors_)
        finished_.push_back(std::move(file));
    heldErrors_.clear();
}

std::vector<ResultBatch::Finished> ResultBatch::Take(bool open, std::string kanjyaId, std::string entryKey)
{
    if (open)
        finished_.push_back(FinishedOpen(std::move(kanjyaId), std::move(entryKey)));
    TakeHeldErrors();
    workName_.clear();
    std::vector<Finished> files = std::move(finished_);
    finished_.clear();
    return files;
}

void ResultBatch::HandOver(EmptyFile empty, const BeforeMove& beforeMove, bool open, std::string kanjyaId,
                           std::string entryKey)
{
    HandOverFiles(Take(open, std::move(kanjyaId), std::move(entryKey)), empty, beforeMove);
}

void ResultBatch::ReportHandedOver()
{
    if (handedOver_.empty())
        return;
    ReserveFor(report_.handedOver, handedOver_.size());
    for (std::string& name : handedOver_)
        report_.handedOver.emplace_back(std::move(name));
    std::vector<std::string>().swap(handedOver_);
}

void ResultBatch::Undo()
{
    std::vector<std::function<void()>> undo = std::move(undo_);
    undo_.clear();
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
        (*it)();
}

void ResultBatch::Discard(bool open)
{
    const std::vector<Finished> files = Take(open, {}, {});
    stager_.reset(); // once its thread has ended, nothing more is made
    RemoveStaged(files);
    heldBytes_ = 0;
    if (spill_)
        spill_->Clear();
    alsoDurable_.clear();
    Undo();
}

void ResultBatch::KeepUnfinished(bool open, EmptyFile empty)
{
    // Files finished before the failure are whole, and so are error lines held back: they go over
    // as usual.
    TakeHeldErrors();
    std::vector<Finished> files = std::move(finished_);
    finished_.clear();
    HandOverFiles(std::move(files), empty, {});
    if (!open)
        return;
    capture::WriteUnfinishedWorkFile(ctx_, openLines_ > 0 ? FileLines(OpenBytes()) : std::vector<std::string>(), workName_);
    workName_.clear();
}

} // namespace qz::parsers
