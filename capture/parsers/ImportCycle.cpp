#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/NotedHandOver.h"

#include <utility>

#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ProcessNames.h"
#include "capture/common/HandOverNote.h"
#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/ClaimedFiles.h"
#include "base/foundation/Files.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

namespace qz::parsers {

namespace fs = std::filesystem;

namespace {

// The reasons an input that gave no result line goes aside: it had lines, or it had no bytes at all.
constexpr const char* kNothingTaken = "取り込める結果がありません";
constexpr const char* kNoBytes = "Size=0";
// The log line for an input of no bytes, as for an empty result file.
constexpr const char* kNoBytesLine = "Size=0のため出力なし -- ";

// How long an input that could be neither taken nor set aside is left before it is tried again.
constexpr std::int64_t kRetrySeconds = 60;
// Inputs one tick holds at most: each is an open descriptor until it is let go. The others wait
// for the next tick.
constexpr std::size_t kClaimsPerTick = 256;
// How long a claim of another owner waits with no live holder before it is taken back: its lock
// free (its owner gone), or no lock to be had on the share (a slow reader would still be reading).
constexpr std::int64_t kFreeClaimSeconds = 60;
constexpr std::int64_t kUnlockedClaimSeconds = 600;
// Other inputs are looked through for a name up to this size.
constexpr std::uintmax_t kNamedLimit = 4 * 1024 * 1024;
// The deepest level of subfolders a recursive walk reads (the link folder is level 0).
constexpr int kDeepestFolder = 16;

} // namespace

std::optional<std::string> NotItsFormat(const fs::path& file)
{
    if (qz::AsciiLower(file.extension().string()) != ".pdf" && !qz::IsClaimedName(file.filename().string()))
        return std::nullopt;
    const fs::path named = qz::IsClaimedName(file.filename().string()) ? qz::ClaimedFileOf(file) : file;
    if (qz::AsciiLower(named.extension().string()) != ".pdf")
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    char head[5] = {};
    const std::streamsize got = in.read(head, sizeof head) ? sizeof head : in.gcount();
    if (got == 0 || std::string_view(head, static_cast<std::size_t>(got)) == std::string_view("%PDF-", 5))
        return std::nullopt;
    return std::string("PDFではありません");
}

namespace {

bool FileNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// `text` holds `name` as a name of its own (not inside a longer file name), letter case not counted.
bool NamesFile(const std::string& text, const std::string& name)
{
    if (name.empty())
        return false;
    const std::string lower = qz::AsciiLower(text), want = qz::AsciiLower(name);
    for (std::size_t at = lower.find(want); at != std::string::npos; at = lower.find(want, at + 1)) {
        const std::size_t end = at + want.size();
        if ((at == 0 || !FileNameChar(lower[at - 1])) && (end == lower.size() || !FileNameChar(lower[end])))
            return true;
    }
    return false;
}

bool Within(const fs::path& path, const fs::path& root)
{
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *p != *r)
            return false;
    return true;
}

// A link folder that holds the program's own folders (the data, work, hand-over or side folder, or
// the file system's root), or lies in the quarantine, would hand the import files that are not its
// input: such a folder is refused.
bool HoldsOwnFolders(const capture::CaptureContext& ctx, const fs::path& root)
{
    std::error_code ec;
    for (const std::string& own : {ctx.baseFolder, ctx.jyusinWKPath, ctx.jyusinDataPath, ctx.jyusinDataPath2}) {
        if (own.empty())
            continue;
        const fs::path folder = fs::weakly_canonical(own, ec);
        if (!ec && Within(folder, root))
            return true;
    }
    if (ctx.baseFolder.empty())
        return false;
    const fs::path quarantine = fs::weakly_canonical(fs::path(ctx.baseFolder) / "Quarantine", ec);
    return !ec && Within(root, quarantine);
}

// Without its note no file goes over: the input stays, as for a result file not written.
void NoteFailed(ParseRun& run, const fs::path& notePath, const std::string& error)
{
    const std::string text = "引渡しメモを書込めません " + notePath.string() + ": " + error;
    ImportError(run, text);
    run.Fail(text);
}

} // namespace

// The one `Like` of the foundation on both sides lower-cased; "*.*" takes only names that hold a
// "." (the folder search's rule), as any pattern's literal "." does.
bool NameLike(std::string_view name, std::string_view pattern) { return qz::Like(qz::AsciiLower(name), qz::AsciiLower(pattern)); }

bool ImportMemory::FirstSaying(const fs::path& file, Saying what, const fs::path& lookAt)
{
    // Only a failure looks at the file: the others hold as long as the file or note is there. Its
    // bytes count, not its status: a reader's claim moves it away and back.
    const std::optional<qz::FileMark> now =
        what == Saying::Failure ? qz::FileMarkOf(lookAt.empty() ? file : lookAt) : std::nullopt;
    const auto [it, first] = said_.try_emplace({what, file.string()}, now);
    if (first)
        return true;
    if ((!it->second && !now) || SameFile(it->second, now))
        return false;
    it->second = now;
    return true;
}

void ImportMemory::ForgetUnseen()
{
    std::erase_if(said_, [&](const auto& s) {
        return s.first.first != Saying::Unsettled && s.first.first != Saying::NoLock &&
               s.first.first != Saying::OtherClaim && s.first.first != Saying::TooDeep &&
               !files.Seen(s.first.second);
    });
}

void ImportMemory::ForgetSettled()
{
    std::erase_if(said_, [](const auto& s) {
        std::error_code ec;
        return s.first.first == Saying::Unsettled && !fs::exists(s.first.second, ec);
    });
}

bool FirstSaying(ParseRun& run, const fs::path& file)
{
    ImportMemory* memory = run.Input().importMemory;
    return !memory || memory->FirstSaying(file, ImportMemory::Saying::Failure,
                                          run.Cycle() ? run.Cycle()->OnDisk(file) : file);
}

ImportCycle::ImportCycle(ParseRun& run, std::string pattern, Walk walk, Missing missing, EmptyInput empty)
    : run_(run), pattern_(std::move(pattern)), walk_(walk), empty_(empty)
{
    outer_ = run.SwapCycle(this, this);
    Start(run.Ctx().settings.inData, missing);
}

ImportCycle::ImportCycle(ParseRun& run, const fs::path& folder, std::string pattern, Walk walk, Missing missing,
                         std::vector<fs::path> companionFolders, EmptyInput empty)
    : run_(run), pattern_(std::move(pattern)), walk_(walk), companionFolders_(std::move(companionFolders)),
      empty_(empty)
{
    outer_ = run.SwapCycle(this, this);
    Start(folder, missing);
}

bool ImportCycle::FirstSaying(const fs::path& file)
{
    return !memory_ || memory_->FirstSaying(file, ImportMemory::Saying::Failure, OnDisk(file));
}

void ImportCycle::LetGoReplaced(const fs::path& input)
{
    if (FirstSaying(input))
        Error("読込後に置き換えられたため次回に取り込みます " + input.string());
    claims_.erase(input.string());
    if (memory_)
        memory_->files.Forget(input);
}

void ImportCycle::TestStep(const char* step, const fs::path& input) const
{
    if (const auto& hook = run_.Ctx().Process().importStepForTests)
        hook(step, input);
}

ImportCycle::~ImportCycle() { run_.SwapCycle(outer_, outer_); }

void ImportCycle::NextInput()
{
    input_.emplace(run_.InputSlot(), run_.Report().resultLines);
    with_.clear();
    whenHandedOver_.clear();
    run_.TakeLeavingWith();
}

// Before the first input (a folder that could not be listed) the run's own state stands for it.
bool ImportCycle::InputFailed() const { return input_ ? input_->Failed() : run_.InputFailed(); }

bool ImportCycle::WroteResults() const
{
    const int lines = run_.Report().resultLines;
    return input_ ? input_->WroteResults(lines) : lines != 0;
}

void ImportError(ParseRun& run, const std::string& text) { run.LogLine("取込エラー【 " + text + " 】 -- "); }

void ImportCycle::Error(const std::string& text) const { ImportError(run_, text); }

void ImportCycle::Start(const fs::path& folder, Missing create)
{
    ParseRun& run = run_;
    ImportMemory local;
    ImportMemory& memory = run.Input().importMemory ? *run.Input().importMemory : local;
    const std::string inData = folder.string();
    std::error_code ec;
    if (!inData.empty() && create.create && !fs::exists(inData, ec))
        fs::create_directories(inData, ec); // a failure shows as the unusable folder below
    ec.clear();
    if (!inData.empty())
        root_ = fs::canonical(inData, ec);
    const bool missing = inData.empty() || ec || !fs::is_directory(root_, ec);
    if (missing || HoldsOwnFolders(run.Ctx(), root_)) {
        // Said once while the folder stays unusable, not at every tick. The import goes on polling.
        if (missing && create.silent)
            return;
        if (!memory.folderReported && missing && !create.routine.empty())
            run.LogLine("対象となるフォルダが指定されていません(" + std::string(create.routine) + ") -- Error=0:");
        else if (!memory.folderReported)
            Error(!missing        ? std::string(kFolderRefused) + inData
                  : inData.empty() ? std::string("対象となるフォルダが指定されていません(InData)")
                                   : "対象フォルダが存在していません Folder=" + inData);
        memory.folderReported = true;
        return;
    }
    memory.folderReported = false;
    usable_ = true;
    owner_ = capture::ClaimOwner(run.Ctx());
    memory_ = &memory == &local ? nullptr : &memory;
    std::vector<fs::path> found, all;
    Scan(root_, found, all, 0);
    // The plain files of the folders that hold an input's companions are watched as well.
    for (const fs::path& folder : companionFolders_)
        for (auto it = fs::directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::directory_iterator(); it.increment(ec))
            if (WalkEntryOf(*it) == WalkEntry::File)
                all.push_back(it->path());
    ec.clear();
    now_ = run.Ctx().Now().Seconds();
    FinishNotes(found);

    // An input that could be neither taken nor set aside is tried again after a while.
    for (auto it = memory.takenAt.begin(); it != memory.takenAt.end();) {
        if (now_ - it->second < kRetrySeconds && now_ >= it->second) {
            ++it;
            continue;
        }
        memory.files.Retry(it->first);
        it = memory.takenAt.erase(it);
    }
    // Every plain file of the folder is watched, so that a file that comes with an input (its
    // image, say) is known to be whole as well.
    ReadyFiles::Rules rules = ReadyFiles::Sound();
    rules.quietSeconds = std::max(0, run.Ctx().settings.quietSeconds);
    memory.files.SetRules(rules);
    memory.files.Ready(all, now_, memory.takeAtOnce);
    ClaimReady(memory, found);
    found_ = std::move(found);
    memory.ForgetUnseen();
    if (&memory == &local)
        memory_ = nullptr;
    // Failures before the first input belong to none of them.
    NextInput();
}

void ImportCycle::ClaimReady(ImportMemory& memory, const std::vector<fs::path>& listed)
{
    // The inputs that waited for their companions at an earlier tick come last: a tick holds only
    // so many, and those may wait again.
    std::erase_if(memory.waitedOnCompanions, [&](const std::string& f) { return !memory.files.Seen(f); });
    std::vector<fs::path> found = listed;
    std::stable_partition(found.begin(), found.end(),
                          [&](const fs::path& f) { return !memory.waitedOnCompanions.count(f.string()); });
    for (const fs::path& file : found) {
        const std::string key = file.string();
        // A marker written empty by design is taken as it is; a file that goes with it still waits
        // for its bytes.
        const ReadyFiles::State state = memory.files.StateOf(file);
        if (state != ReadyFiles::State::Whole && (state != ReadyFiles::State::Empty || empty_ == EmptyInput::NoExamination))
            continue;
        if (claims_.size() >= kClaimsPerTick) {
            // The rest at the next tick; a run-once import has none, and takes them as it finds them.
            if (!memory.takeAtOnce)
                break;
            ready_.push_back(file);
            continue;
        }
        const std::optional<qz::FileMark> seen = memory.files.Seen(file);
        qz::FileClaim claim(run_.Ctx().Process().fileLock);
        const qz::FileClaim::Outcome outcome =
            empty_ == EmptyInput::Growing ? claim.Take(file)
                                          : claim.Take(file, qz::ClaimedName(file, seen ? seen->inode : 0, owner_));
        switch (outcome) {
        case qz::FileClaim::Held: // its writer, or another reader of the folder, has it
            // Or the share cannot lock it and its name leaves no room for a claimed one: nothing
            // would keep a second reader off, so it waits, said once while it is there.
            if (claim.LockError() != 0 && memory.FirstSaying(file, ImportMemory::Saying::Unreadable))
                Error("ロックも名前の変更もできないため取り込めません " + file.string() + ": " +
                      std::error_code(claim.LockError(), std::generic_category()).message());
            continue;
        case qz::FileClaim::Gone: // or another reader took it first
            continue;
        case qz::FileClaim::Claimed:
            if (claim.LockError() != 0)
                SayNoLock(file, claim.LockError(), claim.Renamed());
            if (!SameFile(claim.Identity(), seen))
                continue; // changed since the listing: not still (back under its name)
            claims_.emplace(key, std::move(claim));
            KillPointForTests("input-claimed");
            break;
        case qz::FileClaim::NoOpen:
            break; // its read says why it cannot be taken
        }
        if (const std::optional<std::string> why = NotItsFormat(OnDisk(file))) {
            // Taken after its longest wait (it has no end it could show): never a patient's report.
            Quarantine(file, *why);
            continue;
        }
        ready_.push_back(file);
        // A stop ends the taking after the input just taken, which is still imported whole. After
        // the stop button the flag stays set, so each tick takes the first input that is ready; one
        // still being written never holds up the others.
        if (run_.Ctx().Process().stopFlag.load())
            break;
    }
    // Read in name order all the same.
    std::map<std::string, std::size_t> at;
    for (std::size_t n = 0; n < listed.size(); ++n)
        at.emplace(listed[n].string(), n);
    std::sort(ready_.begin(), ready_.end(),
              [&](const fs::path& a, const fs::path& b) { return at[a.string()] < at[b.string()]; });
}

void ImportCycle::FinishNotes(std::vector<fs::path>& found)
{
    std::set<std::string> stays, notes;
    const std::vector<fs::path> notePaths = capture::HandOverNotes(run_.Ctx());
    // The held inputs, and one look through the open descriptors for all of them.
    std::map<std::string, capture::HandOverNote> held;
    std::vector<qz::FileMark> marks;
    for (const fs::path& notePath : notePaths)
        if (std::optional<capture::HandOverNote> note = capture::ReadHandOverNote(notePath); note && note->hold && note->written) {
            if (const std::optional<qz::FileMark> mark = qz::FileMarkOf(note->claimed.empty() ? note->input : note->claimed))
                marks.push_back(*mark);
            held.emplace(notePath.string(), std::move(*note));
        }
    std::set<std::pair<std::uint64_t, std::uint64_t>> written;
    for (const qz::FileMark& m : qz::OpenForWriting(marks))
        written.emplace(m.device, m.inode);
    for (const fs::path& notePath : notePaths) {
        notes.insert(notePath.string());
        std::string error;
        const auto h = held.find(notePath.string());
        const bool holds = h != held.end() && !HoldEnds(notePath, h->second, written);
        if (holds && memory_ && memory_->held[notePath.string()].over) {
            // Its files went over when it was taken: it only waits.
            stays.insert(h->second.input.string());
            stays.insert(h->second.claimed.string());
            continue;
        }
        if (capture::FinishHandOver(run_.Ctx(), notePath, error, &run_.Report().handedOver))
            continue;
        if (holds && error.empty() && memory_)
            memory_->held[notePath.string()].over = true; // what a kill left of its files is over now
        const std::optional<capture::HandOverNote> note = capture::ReadHandOverNote(notePath);
        const std::string input = note ? note->input.string() : std::string();
        stays.insert(input);
        if (note) {
            stays.insert(note->claimed.string());
            for (const capture::HandOverNote::Companion& w : note->with) {
                stays.insert(w.file.string());
                stays.insert(w.claimed.string());
            }
        }
        if (holds && error.empty())
            continue; // held on purpose: not read again meanwhile
        if (!memory_ || memory_->FirstSaying(notePath, ImportMemory::Saying::Unsettled))
            Error("引渡しを完了できません " + (input.empty() ? notePath.string() : input) + ": " + error);
    }
    if (memory_) {
        memory_->ForgetSettled();
        std::erase_if(memory_->held, [&](const auto& h) { return !notes.count(h.first); });
    }
    // An input whose hand-over is not finished is not read again meanwhile.
    std::erase_if(found, [&](const fs::path& file) { return stays.count(file.string()) > 0; });
    // A file left under its hidden name is another than the one let go (or one a kill left with no
    // note to finish it): back under its name, it is read at a later tick.
    for (const fs::path& hidden : std::exchange(lettingGo_, {})) {
        if (!stays.count(capture::LetGoFileOf(hidden).string()))
            capture::PutBackLettingGo(hidden);
    }
    // A file under this program's claimed name that no cycle holds and no note names was held by a
    // run that a kill ended (or its name was taken when it was put back): back under its name, it
    // is read at a later tick.
    for (const fs::path& hidden : std::exchange(ownClaimed_, {})) {
        if (!stays.count(hidden.string()) && !HeldAround(hidden))
            qz::PutBackClaimed(hidden, run_.Ctx().Process().fileLock);
    }
    TakeBackOrphanedClaims();
}

void ImportCycle::TakeBackOrphanedClaims()
{
    std::map<std::string, std::int64_t> local;
    std::map<std::string, std::int64_t>& since = memory_ ? memory_->othersClaimsFree : local;
    std::set<std::string> seen;
    for (const fs::path& hidden : std::exchange(othersClaimed_, {})) {
        const std::string owner = qz::ClaimOwnerOf(hidden);
        if (!memory_ || memory_->FirstSaying(owner, ImportMemory::Saying::OtherClaim))
            run_.LogLine("他の取込(" + owner + ")が取込中のファイルがあるため、その取込を待ちます " +
                         qz::ClaimedFileOf(hidden).string() + " -- ");
        const qz::ClaimState state = qz::LookAtClaim(hidden, run_.Ctx().Process().fileLock);
        // A live holder keeps its lock: its claim is waited for however long it takes.
        if (state == qz::ClaimState::Held || state == qz::ClaimState::Gone)
            continue;
        seen.insert(hidden.string());
        const std::int64_t from = since.try_emplace(hidden.string(), now_).first->second;
        // Where no lock can be had nothing tells a slow reader from a gone one: only a claim far
        // older than any read is taken back.
        const std::int64_t wait = state == qz::ClaimState::Free ? kFreeClaimSeconds : kUnlockedClaimSeconds;
        if (now_ - from < wait && now_ >= from)
            continue;
        if (qz::TakeBackClaim(hidden) != 0)
            continue; // its name is taken again: tried at a later tick
        since.erase(hidden.string());
        seen.erase(hidden.string());
        run_.LogLine("取込中のまま残されたファイルを戻して取り込みます(" + owner + ") " +
                     qz::ClaimedFileOf(hidden).string() + " -- ");
    }
    std::erase_if(since, [&](const auto& s) { return !seen.count(s.first); });
}

bool ImportCycle::HoldsAfterRead() const
{
    return memory_ && !memory_->takeAtOnce && run_.Ctx().settings.quietSeconds > 0 && empty_ != EmptyInput::Growing;
}

bool ImportCycle::HoldEnds(const fs::path& notePath, capture::HandOverNote& note,
                           const std::set<std::pair<std::uint64_t, std::uint64_t>>& written)
{
    const fs::path onDisk = note.claimed.empty() ? note.input : note.claimed;
    const std::optional<qz::FileMark> now = qz::FileMarkOf(onDisk);
    const qz::FileMark& read = note.read;
    if (now && memory_) {
        auto [it, first] = memory_->held.try_emplace(notePath.string(), ImportMemory::Held{*now, now_});
        if (!SameFile(it->second.mark, *now) || it->second.since > now_)
            it->second = {*now, now_, it->second.over, it->second.print};
        const std::int64_t quiet = std::max(0, run_.Ctx().settings.quietSeconds);
        if (now_ - it->second.since < quiet || written.count({now->device, now->inode}))
            return false;
        if (!SameFile(*now, read)) {
            SplitOffAdded(notePath, note, *now);
            return false;
        }
    }
    // Unchanged since its read for the quiet time (or gone): the hand-over finishes as any other.
    note.hold = false;
    std::string error;
    if (!capture::WriteHandOverNote(notePath, note, &error)) {
        if (FirstSaying(note.input))
            Error("引渡しメモを書込めません " + notePath.string() + ": " + error);
        return false;
    }
    if (memory_)
        memory_->held.erase(notePath.string());
    return true;
}

void ImportCycle::SplitOffAdded(const fs::path& notePath, capture::HandOverNote& note, const qz::FileMark& now)
{
    const fs::path onDisk = note.claimed.empty() ? note.input : note.claimed;
    std::optional<std::uint64_t> print;
    if (memory_)
        print = memory_->held[notePath.string()].print;
    std::string error;
    const std::optional<qz::AddedPart> added = qz::SplitOffAdded(note.input, onDisk, note.read, now, print, owner_, error);
    if (!added) {
        if (!FirstSaying(note.input))
            return;
        if (error.empty())
            Unreadable(note.input);
        else
            Error("ファイルを書込めません " + error);
        return;
    }
    // The part lies under a claimed name of this program's until its input's name is free: then it
    // goes back under that name and is read as a file of its own (a kill meanwhile leaves it so too).
    if (added->bytes > 0)
        run_.LogLine(qz::AddedPartText(note.input, added->bytes) + " -- ");
    // The input is held again as it is now, until it stays so for the quiet time.
    note.read = now;
    if (!capture::WriteHandOverNote(notePath, note, &error) && FirstSaying(note.input))
        Error("引渡しメモを書込めません " + notePath.string() + ": " + error);
    if (memory_)
        memory_->held[notePath.string()] = {now, now_, memory_->held[notePath.string()].over,
                                            qz::BytesPrint(onDisk, now.size)};
}

bool ImportCycle::HeldAround(const fs::path& claimed) const
{
    for (const ImportCycle* cycle = outer_; cycle; cycle = cycle->outer_)
        for (const auto& [name, claim] : cycle->claims_)
            if (claim.Path() == claimed)
                return true;
    return false;
}

fs::path ImportCycle::OnDisk(const fs::path& file) const
{
    for (const ImportCycle* cycle = this; cycle; cycle = cycle->outer_)
        if (const auto claim = cycle->claims_.find(file.string()); claim != cycle->claims_.end())
            return claim->second.Path();
    return file;
}

void ImportCycle::SayNoLock(const fs::path& file, int error, bool renamed)
{
    const fs::path folder = file.parent_path();
    if (memory_ && !memory_->FirstSaying(folder, ImportMemory::Saying::NoLock))
        return;
    // A file its writer keeps appending to is never moved: without the lock nothing holds it.
    run_.LogLine(std::string(renamed ? "ファイルをロックできないため名前を変えて取り込みます"
                                     : "ファイルをロックできないためロックなしで取り込みます") +
                 " Folder=" + folder.string() + ": " + std::error_code(error, std::generic_category()).message() +
                 " -- ");
}

void ImportCycle::KeepClaimed(const capture::HandOverNote& note)
{
    std::vector<fs::path> files{note.input};
    for (const capture::HandOverNote::Companion& w : note.with)
        files.push_back(w.file);
    for (const fs::path& file : files)
        if (const auto claim = claims_.find(file.string()); claim != claims_.end())
            claim->second.Pin();
}

std::optional<std::string> ImportCycle::Read(const fs::path& input)
{
    std::string bytes;
    // What is read is the file the cycle holds, whatever lies under its name by now.
    const auto claim = claims_.find(input.string());
    if (claim != claims_.end() ? claim->second.Read(bytes) : ReadFileBytes(input, bytes))
        return bytes;
    Unreadable(input);
    return std::nullopt;
}

std::optional<std::string> ImportCycle::ReadCp932(const fs::path& input)
{
    const std::optional<std::string> bytes = Read(input);
    if (!bytes)
        return std::nullopt;
    CheckedText text = DecodeCp932(*bytes);
    if (text.ok())
        return std::move(text.text);
    Quarantine(input, text.error);
    return std::nullopt;
}

void ImportCycle::Unreadable(const fs::path& input)
{
    NextInput();
    if (memory_ && !memory_->FirstSaying(input, ImportMemory::Saying::Unreadable))
        return;
    run_.LogLine("ファイル読込不可(" + input.filename().string() + ") -- ");
}

void ImportCycle::KeepList(const std::string& name, bool emptyLineAtEnd) const
{
    const std::string& data = run_.Ctx().baseFolder;
    if (data.empty() || found_.empty())
        return;
    std::string text;
    for (const fs::path& file : found_)
        text += file.string() + "\r\n";
    if (emptyLineAtEnd)
        text += "\r\n";
    // Each slot's process lists its own inputs: two slots of one code poll side by side.
    const std::string own = capture::ProcessName(run_.Ctx(), capture::Kept::WorkFile, name);
    std::string error;
    if (!WriteFileAtomic(fs::path(data) / own, ToCp932(text), &error))
        Error("ファイルを書込めません " + own + ": " + error);
}

void ImportCycle::HoldBack(const fs::path& input, const std::string& reason)
{
    NextInput();
    if (memory_ && !memory_->FirstSaying(input, ImportMemory::Saying::HeldBack))
        return;
    const std::string text = reason + input.filename().string();
    run_.LogTexts(text, text);
}

bool ImportCycle::TakeEachAlone(const fs::path& input, const std::vector<std::string>& lines,
                                const std::vector<std::string>& refused, const std::function<void(const std::string&)>& take)
{
    return TakeEachAloneAt(input, lines, refused, [&](std::size_t n) { take(lines[n]); });
}

bool ImportCycle::TakeEachAloneAt(const fs::path& input, const std::vector<std::string>& lines,
                                  const std::vector<std::string>& refused, const std::function<void(std::size_t)>& take)
{
    if (!lines.empty() && std::none_of(refused.begin(), refused.end(), [](const std::string& r) { return r.empty(); })) {
        Quarantine(input, refused.front());
        return false;
    }
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (!refused[n].empty())
            run_.RefusedLine(lines[n], refused[n]);
        else
            take(n);
    }
    return true;
}

bool ImportCycle::CompanionReady(const fs::path& file) const
{
    const std::string key = file.string();
    if (claims_.count(key))
        return true;
    // A writer that locks its file keeps it as a reader's claim would (the Windows share mode).
    return memory_ && memory_->files.StateOf(file) == ReadyFiles::State::Whole &&
           qz::FileClaim().Take(file) != qz::FileClaim::Held;
}

bool ImportCycle::HasNoBytes(const fs::path& file) const
{
    const auto claim = claims_.find(file.string());
    if (claim != claims_.end())
        return claim->second.Identity().size == 0;
    std::error_code ec;
    return IsPlainFile(file) && fs::file_size(file, ec) == 0 && !ec;
}

bool ImportCycle::Watched(const fs::path& file) const
{
    const fs::path folder = file.parent_path();
    if (folder == root_ || (walk_ == Walk::Recursive && Within(folder, root_)))
        return true;
    return std::find(companionFolders_.begin(), companionFolders_.end(), folder) != companionFolders_.end();
}

bool ImportCycle::CompanionWhole(const fs::path& file) const
{
    // One gone already has nothing of it to be copied in part; one in a folder the cycle does not
    // watch is taken as its importer finds it.
    if (!IsPlainFile(file) || claims_.count(file.string()) || !Watched(file))
        return true;
    if (!CompanionReady(file))
        return false;
    const std::optional<qz::FileMark> seen = memory_ ? memory_->files.Seen(file) : std::nullopt;
    return !memory_ || SameFile(seen, qz::FileMarkOf(file));
}

std::optional<fs::path> ImportCycle::AlsoNamedBy(const fs::path& input, const std::string& name)
{
    for (const fs::path& other : found_) {
        if (other == input)
            continue;
        auto it = named_.find(other.string());
        if (it == named_.end()) {
            std::string bytes;
            std::error_code ec;
            const fs::path onDisk = OnDisk(other);
            if (fs::file_size(onDisk, ec) > kNamedLimit || ec || !ReadFileBytes(onDisk, bytes))
                bytes.clear();
            it = named_.emplace(other.string(), std::move(bytes)).first;
        }
        if (NamesFile(it->second, name))
            return other;
    }
    return std::nullopt;
}

bool ImportCycle::IsInput(const fs::path& file) const
{
    return NameLike(file.filename().string(), pattern_);
}

void ImportCycle::Scan(const fs::path& folder, std::vector<fs::path>& found, std::vector<fs::path>& all, int depth)
{
    std::error_code ec;
    std::vector<fs::path> files, folders, others;
    for (auto it = fs::directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        fs::path path = it->path();
        switch (WalkEntryOf(*it)) {
        case WalkEntry::File:
            if (capture::IsLettingGoName(path.filename().string())) {
                lettingGo_.push_back(path); // an input on its way out, or one to be put back
            } else if (qz::IsClaimedName(path.filename().string())) {
                // A reader's input: this program's own may be a killed run's, to be put back;
                // another's may be left by a reader that is gone for good.
                if (qz::ClaimOwnerOf(path) == owner_)
                    ownClaimed_.push_back(path);
                else
                    othersClaimed_.push_back(path);
            } else if (NameLike(path.filename().string(), pattern_)) {
                files.push_back(path);
            } else {
                others.push_back(path);
            }
            break;
        case WalkEntry::Folder:
            if (walk_ == Walk::Recursive)
                folders.push_back(path);
            break;
        case WalkEntry::Leave:
            ReportLeftEntry(path);
            break;
        }
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    found.insert(found.end(), files.begin(), files.end());
    all.insert(all.end(), files.begin(), files.end());
    all.insert(all.end(), others.begin(), others.end());
    // No real export nests deeper: what lies below is not read, and the folder says so once.
    if (depth >= kDeepestFolder) {
        for (const fs::path& sub : folders)
            if (!memory_ || memory_->FirstSaying(sub, ImportMemory::Saying::TooDeep))
                run_.LogLine("フォルダの階層が深すぎるため取り込みません Folder=" + sub.string() + " -- ");
        return;
    }
    for (const fs::path& sub : folders)
        Scan(sub, found, all, depth + 1);
}

bool ImportCycle::Settle(const fs::path& input, const std::error_code& ec, const char* what)
{
    claims_.erase(input.string());
    if (ec) {
        if (FirstSaying(input))
            Error(capture::FileStepFailed(what, input, ec.message()));
        RememberTaken(input);
        return false;
    }
    if (memory_)
        memory_->files.Forget(input);
    return true;
}

bool ImportCycle::HandOverAndRemove(const fs::path& input, EmptyFile empty) { return Take(input, {}, empty); }

bool ImportCycle::HandOverAndMove(const fs::path& input, const fs::path& done, bool keepOld, EmptyFile empty)
{
    return Take(input, {done, keepOld, false, std::nullopt}, empty);
}

bool ImportCycle::HandOverAndRecord(const fs::path& input, const capture::HandOverNote::Append& record, EmptyFile empty)
{
    return Take(input, {{}, false, true, record}, empty);
}

bool ImportCycle::Take(const fs::path& input, const LetGo& letGo, EmptyFile empty)
{
    for (fs::path& file : run_.TakeLeavingWith())
        RemoveWith(file);
    // A file that goes with the input and is still being written: nothing of the input goes over
    // (what was copied of it is taken back), and the input is read again, whole, at a later tick.
    for (capture::HandOverNote::Companion& w : with_) {
        if (!CompanionWhole(w.file)) {
            run_.DiscardFiles();
            NextInput();
            if (memory_)
                memory_->waitedOnCompanions.insert(input.string());
            return false;
        }
        // Only this file leaves with the input: one put under its name later is another's.
        const auto claim = claims_.find(w.file.string());
        w.read = claim != claims_.end() ? claim->second.Identity() : qz::FileMarkOf(w.file).value_or(qz::FileMark{});
        if (claim != claims_.end() && claim->second.Renamed())
            w.claimed = claim->second.Path();
    }
    // A file of no bytes that stayed so is no examination: it never goes over as a patient's
    // report or image. It goes aside, and what else the input gave is read again without it.
    if (empty_ == EmptyInput::NoExamination && !letGo.keep && letGo.done.empty()) {
        std::vector<fs::path> noBytes;
        if (WroteResults() && HasNoBytes(input))
            noBytes.push_back(input);
        for (const capture::HandOverNote::Companion& w : with_)
            if (HasNoBytes(w.file))
                noBytes.push_back(w.file);
        if (!noBytes.empty()) {
            run_.DiscardFiles();
            for (const fs::path& file : noBytes) {
                run_.LogLine(kNoBytesLine);
                Quarantine(file, kNoBytes);
            }
            return false;
        }
    }
    // A result file without a line is no result: it never goes over, whatever else the input gave
    // (a blank first line that moved a reader's line count on, say). It is deleted, said
    // "Size=0のため出力なし".
    if (empty == EmptyFile::HandOver)
        empty = EmptyFile::Delete;
    bool taken = false;
    if (InputFailed()) {
        // Something the input gave could not be kept: none of its results go over, and it stays to
        // be read whole again at a later tick.
        run_.DiscardFiles();
    } else if (const std::optional<std::uintmax_t> size = GaveNothing(input, letGo)) {
        // Its bytes are all there is of it: they are set aside, not deleted with its result files,
        // and nothing of it goes over as an empty result. What it said of itself (an error line)
        // goes over.
        SayIfNoBytes(*size == 0, [&] { run_.HandOver(empty); });
        // What would have left with it (its control file, its picture) goes aside with it.
        const char* reason = *size == 0 ? kNoBytes : kNothingTaken;
        const std::vector<capture::HandOverNote::Companion> with = with_;
        Quarantine(input, reason);
        for (const capture::HandOverNote::Companion& w : with)
            Quarantine(w.file, reason);
        return false;
    } else {
        // One kept in a done folder is said all the same when it had no bytes and gave nothing.
        std::error_code ec;
        const bool noBytes = !letGo.done.empty() && !WroteResults() &&
                             fs::file_size(OnDisk(input), ec) == 0 && !ec;
        SayIfNoBytes(noBytes, [&] { taken = HandOverAndLetGo(input, letGo, empty); });
    }
    NextInput();
    anyHandedOver_ = anyHandedOver_ || taken;
    return taken;
}

bool ImportCycle::SetAsideIfNoBytes(const fs::path& input)
{
    std::error_code ec;
    if (fs::file_size(OnDisk(input), ec) != 0 || ec)
        return false;
    run_.LogLine(kNoBytesLine);
    Quarantine(input, kNoBytes);
    return true;
}

void ImportCycle::SayIfNoBytes(bool noBytes, const std::function<void()>& handOver)
{
    const int saidBefore = run_.EmptiesNotHandedOver();
    handOver();
    // An input of no bytes is said as an empty result is, even by a reader that opened no result
    // file for it.
    if (noBytes && run_.EmptiesNotHandedOver() == saidBefore)
        run_.LogLine(kNoBytesLine);
}

std::optional<std::uintmax_t> ImportCycle::GaveNothing(const fs::path& input, const LetGo& letGo) const
{
    if (letGo.keep || !letGo.done.empty() || WroteResults())
        return std::nullopt;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(OnDisk(input), ec);
    if (ec)
        return std::nullopt;
    return size;
}

bool ImportCycle::HandOverAndLetGo(const fs::path& input, const LetGo& letGo, EmptyFile empty)
{
    // The note names the file as it was read: only that file leaves the link folder.
    const auto claim = claims_.find(input.string());
    std::optional<capture::HandOverNote> note = claim != claims_.end()
                                                    ? capture::HandOverNote::Of(input, claim->second.Identity())
                                                    : capture::HandOverNote::For(input);
    if (!note) {
        // Gone meanwhile (a note naming no file on disk is settled without touching the input).
        note.emplace();
        note->input = input;
    }
    if (claim != claims_.end() && claim->second.Renamed())
        note->claimed = claim->second.Path();
    const fs::path notePath = capture::HandOverNotePath(run_.Ctx(), input);
    std::string error;
    std::error_code ec;
    note->done = letGo.done;
    note->keepOld = letGo.keepOld;
    note->keepInput = letGo.keep;
    note->append = letGo.record;
    note->with = with_;
    // Removed only once it stayed as it was read: a writer on another machine may still add to it.
    note->hold = !letGo.keep && letGo.done.empty() && claim != claims_.end() && claim->second.Renamed() &&
                 HoldsAfterRead();
    note->empty = empty == EmptyFile::HandOver     ? capture::EmptyRule::HandOver
                  : empty == EmptyFile::KeepInWork ? capture::EmptyRule::Keep
                                                   : capture::EmptyRule::Skip;
    const NotedOutcome outcome = HandOverUnderNote(
        run_, *note, notePath, empty, [&](const std::string& error) { NoteFailed(run_, notePath, error); },
        [&] {
            for (const std::function<void()>& say : std::exchange(whenHandedOver_, {}))
                say();
        });
    const bool anyPending = outcome != NotedOutcome::NothingPending;
    if (outcome == NotedOutcome::NotOver)
        return false;
    if (anyPending) {
        if (InputFailed()) {
            KeepClaimed(*note);
            return false; // a file could not go over: the note finishes the hand-over at a later tick
        }
        KillPointForTests("handed-over");
    }
    TestStep("handed-over", input);
    if (anyPending && note->hold) {
        // Its results are over; it stays under its claimed name, noted, until FinishNotes lets it go.
        // The files that went with it go now: no other input is to find them meanwhile.
        KeepClaimed(*note);
        for (const std::string& failure : capture::LetCompanionsGo(*note))
            Error(failure);
        note->with.clear();
        if (!capture::WriteHandOverNote(notePath, *note, &error)) // the note as it was finishes it
            Error("引渡しメモを書込めません " + notePath.string() + ": " + error);
        memory_->held[notePath.string()] = {claim->second.Identity(), now_, true,
                                            qz::BytesPrint(claim->second.Path(), claim->second.Identity().size)};
        claims_.erase(claim);
        memory_->files.Forget(input);
        return true;
    }
    const capture::LetGoSteps steps = capture::SettleNote(*note, [] { KillPointForTests("input-gone"); });
    if (!letGo.keep && !steps.input && steps.replaced) {
        // Another file was put under the input's name after it was read: that one was not read,
        // and waits for the next tick as a file of its own.
        LetGoReplaced(input);
    } else if (!letGo.keep && steps.input) {
        KeepClaimed(*note); // the note stays, naming it where it lies: the input is not read again
        Settle(input, steps.input, steps.what.c_str());
        return false;
    } else if (!letGo.keep) {
        Settle(input, steps.input, steps.what.c_str());
    }
    bool settled = steps.failures.empty();
    for (const std::string& failure : steps.failures)
        Error(failure);
    // What did not go stays noted: the next tick finishes it, and meanwhile the input is not read
    // again.
    if (settled)
        fs::remove(notePath, ec);
    else
        KeepClaimed(*note);
    return settled || !letGo.keep;
}

void ImportCycle::RememberTaken(const fs::path& input)
{
    // Back under its name first (unless its note keeps it claimed), and remembered as it lies then.
    claims_.erase(input.string());
    if (!memory_)
        return;
    memory_->files.Taken(input, qz::FileMarkOf(input));
    memory_->takenAt.emplace(input.string(), now_);
}

bool ImportCycle::Quarantine(const fs::path& input, const std::string& reason)
{
    NextInput();
    const auto claim = claims_.find(input.string());
    if (claim != claims_.end() && !claim->second.StillNamed()) {
        // Another file lies under its name now: that one is read at the next tick.
        LetGoReplaced(input);
        return false;
    }
    fs::path target;
    if (const std::error_code ec = capture::SetAsideInQuarantine(run_.Ctx(), OnDisk(input), target, input.filename())) {
        RememberTaken(input);
        if (FirstSaying(input))
            Error("取込できず退避もできません " + input.string() + "(" + reason + "): " + ec.message());
        return false;
    }
    claims_.erase(input.string());
    Error("取込できないため退避しました " + input.filename().string() + "(" + reason + ") 退避先=" + target.string());
    if (memory_)
        memory_->files.Forget(input);
    return true;
}

} // namespace qz::parsers
