#pragma once
// One polling tick of a folder importer: the files an instrument left in the slot's link folder
// (InData) that are ready to be read, one result file per input, and each input removed only once
// its results lie in the hand-over folder.
//
// A file is taken whole, once, by one reader. It is ready when its writer is done (qz::ReadyFiles:
// unchanged for the slot's quiet time, held open for writing by no process, its format's end
// there) and the cycle could claim it for itself (qz::FileClaim): a writer that locks its file keeps
// it off; the cycle then moves it to a hidden name of its own before it reads it, so that another
// reader of the same folder (a second slot, a second installation on one share) never takes it too,
// even where the share's locks fail or do nothing. An input not taken goes back under its name when
// the cycle ends; one a killed run left under its name goes back at the next tick. Importers name
// an input by its own name and read its bytes through the cycle (Read, OnDisk). A file of no bytes is no
// examination until it has stayed empty for a while (an instrument may create its file first and
// fill it later); then it is set aside. An input is removed only while it is still the file that
// was read: one put under its name meanwhile waits for the next tick. A file that goes with an input
// (its image, its report) is whole on the same terms, or the input waits. Links, FIFOs and devices
// are left where they are, wherever they point. Usage in an importer routine:
//   ImportCycle cycle(run, "*.xml", ImportCycle::Walk::Recursive, ImportCycle::kCreate);
//   for (const auto& file : cycle.Ready()) {
//       const std::optional<std::string> bytes = cycle.Read(file);
//       if (!bytes)
//           continue;                    // unreadable: logged, kept, read at a later tick
//       run.OpenResultFile();
//       ... lines for the file ...
//       cycle.HandOverAndRemove(file);   // input deleted only when its result file went over
//   }
#include "capture/common/HandOverNote.h"
#include "capture/parsers/InputScope.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/UntakenRecords.h"
#include "base/foundation/Files.h"
#include "base/foundation/ReadyFiles.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace qz::parsers {

// What the ticks of one importer remember of its link folder: each file's size and time as last
// seen, and the inputs handed over that could not be removed (never read twice while they stay as
// they are). The caller keeps one for the life of the program and passes it in ParseInput.
struct ImportMemory {
    qz::ReadyFiles files;
    bool folderReported = false; // the unusable link folder was reported already
    // A run-once import has no next tick: a file no writer holds is taken at its first sight.
    bool takeAtOnce = false;
    // Inputs that waited for a file that goes with them (still being written): claimed after the
    // others, so that however many wait, a whole input is never kept behind them.
    std::set<std::string> waitedOnCompanions;
    // Inputs that could be neither taken nor set aside, since when: tried again now and then, as
    // what kept them (a folder's permissions, say) may have been put right.
    std::map<std::string, std::int64_t> takenAt;
    // Inputs held under their claimed names after their hand-over, by note: as last seen there,
    // since when. A writer on another machine is invisible, so a quiet time may end inside its copy;
    // an input is let go only once it stayed as it was read for the quiet time, and what was added
    // after its read is read on its own.
    struct Held {
        qz::FileMark mark;
        std::int64_t since = 0;
        bool over = false; // its work files are all over (known since its hand-over)
        // Its bytes as read, by their start and the end of what was read: a file written over in
        // place is another whole, not one with bytes added (nothing: not known, after a restart).
        std::optional<std::uint64_t> print;
    };
    std::map<std::string, Held> held;
    // Claims of other owners seen with no live holder, since when (this program's clock: another
    // machine's times say nothing here): taken back once their owner has been gone long enough.
    std::map<std::string, std::int64_t> othersClaimsFree;
    // What is said once of a file. A failure is said again once the file changed; a ready file an
    // importer's gate leaves for later and an input that could not be read are said once while they
    // are seen in the folder, a hand-over that could not be finished once while its note stays.
    // A folder whose files cannot be locked is said once while the program runs, and so is a
    // folder below the deepest level a walk goes to.
    // That a claim of another owner waits is said once for each owner while the program runs.
    enum class Saying { Failure, HeldBack, Unreadable, Unsettled, NoLock, OtherClaim, TooDeep };
    // Whether `what` about `file` is to be said now (the first time, as above).
    // A failure looks at the file where it lies (`lookAt`, when it is held under another name).
    bool FirstSaying(const std::filesystem::path& file, Saying what = Saying::Failure,
                     const std::filesystem::path& lookAt = {});
    // Forgets what was said of the files no longer seen in the folder (not the hand-over notes).
    void ForgetUnseen();
    // Forgets the unsettled hand-overs whose notes are gone.
    void ForgetSettled();

private:
    // Each saying with the file as it was when it was said (a failure's), as its key.
    std::map<std::pair<Saying, std::string>, std::optional<qz::FileMark>> said_;
};

// The same for an importer's unit that has the run but not the cycle (an attachment copy).
bool FirstSaying(ParseRun& run, const std::filesystem::path& file);

// Why a file whose name promises a PDF cannot be taken as one (its bytes do not begin as one: the
// rest of an update appended after a copy's first part went, say; a claimed name stands for the
// file it claims); nothing when it can. Such a file has no end to wait for: it waits the longest
// wait, then goes aside with this reason, never as a patient's report.
std::optional<std::string> NotItsFormat(const std::filesystem::path& file);

// The file-name patterns of the importers, compared in lower case by qz::Like: "*" any run, "?"
// any one character, "#" one digit, "[list]" one of the list ("a-z" ranges), "[!list]" none of it;
// "*.*" takes only a name that holds a ".".
bool NameLike(std::string_view name, std::string_view pattern);

// A condition a folder import survives (a file that could not be moved, a folder it cannot use):
// "取込エラー【 <text> 】 -- " with the run's tail, to the pane and the capture log. Never the
// abnormal-end line: the program goes on polling.
void ImportError(ParseRun& run, const std::string& text);
// A link folder that holds the program's own folders (or is a root) is never read: said with the
// folder behind it.
inline constexpr std::string_view kFolderRefused = "対象フォルダにプログラムのフォルダがあるため使用できません Folder=";

// Moving a file aside and finding a free name for it are shared with the main program's importers.
using qz::FreeNameIn;
using qz::MoveFileTo;

// What a missing link folder does: it is reported once while it stays missing, by the importer's own
// line "対象となるフォルダが指定されていません(<routine>) -- Error=0:" where it has one; or it is made
// and then listed; or, for an importer that says nothing of it, the tick just ends. Either way the
// import goes on polling.
struct MissingLinkFolder {
    bool create = false;
    std::string_view routine;
    bool silent = false;
};

class ImportCycle final : public HeldInputs {
public:
    enum class Walk { FolderOnly, Recursive };
    // What an input of no bytes is: no examination (it waits for its bytes, then goes aside), or,
    // taken as it is, a marker the instrument writes empty by design (a control or index file
    // beside its data), or a file that stays in the folder and grows (a meter's own file: it is
    // read where it lies and never moved, not even to claim it, since the meter appends to it by
    // its name; only the lock claims it).
    enum class EmptyInput { NoExamination, Marker, Growing };
    using Missing = MissingLinkFolder;
    static constexpr Missing kReport{};
    static constexpr Missing kCreate{true, {}};
    static constexpr Missing kSilent{false, {}, true};
    static constexpr Missing Named(std::string_view routine) { return {false, routine}; }

    // The link folder is the slot's InData.
    ImportCycle(ParseRun& run, std::string pattern, Walk walk, Missing missing = kReport,
                EmptyInput empty = EmptyInput::NoExamination);
    // The link folder is `folder` (an exchange folder below InData, say). The files of
    // `companionFolders` are watched too, for CompanionReady.
    ImportCycle(ParseRun& run, const std::filesystem::path& folder, std::string pattern, Walk walk,
                Missing missing = kReport, std::vector<std::filesystem::path> companionFolders = {},
                EmptyInput empty = EmptyInput::NoExamination);
    ~ImportCycle();
    ImportCycle(const ImportCycle&) = delete;
    ImportCycle& operator=(const ImportCycle&) = delete;

    // False (and logged) when the link folder is not set or cannot be listed.
    bool FolderUsable() const { return usable_; }
    // The files to read at this tick, in name order (subfolders after the folder's own files).
    const std::vector<std::filesystem::path>& Ready() const { return ready_; }
    // Whether the link folder holds any file of the pattern, ready or still being written.
    bool AnyFound() const { return !found_.empty(); }
    // A file of the link folder (or of a companion folder) that goes with an input (its image, its
    // report) is ready on the same terms: no writer holds it, it has not changed since the last
    // tick, and it is not a file of no bytes still waiting for them. An input the cycle holds is.
    bool CompanionReady(const std::filesystem::path& file) const;
    // Another input of the link folder (ready or not) than `input` whose bytes name the file `name`
    // (a report or image that two inputs list); nothing when none does.
    std::optional<std::filesystem::path> AlsoNamedBy(const std::filesystem::path& input, const std::string& name);
    // Whether a failure about `file` is to be said now (ImportMemory::FirstSaying).
    bool FirstSaying(const std::filesystem::path& file);
    // Where the bytes of `file` lie now: an input the cycle (or the run's cycle around it) holds
    // lies under its claimed name until it is let go or put back; any other file under its own.
    // The importer names an input by its own name; what reads or copies its bytes reads them here.
    std::filesystem::path OnDisk(const std::filesystem::path& file) const override;
    // Whether a file of that name is an input of this cycle (its pattern), there or not yet: a
    // name an input gives for a file that goes with it (its report, its attachment) never takes
    // another input, nor the input itself.
    bool IsInput(const std::filesystem::path& file) const;

    // Hands the run's open result file(s) over; the input is deleted only when that worked, and
    // is otherwise kept for the next tick. Returns true when the input was removed. A result file
    // without a line never goes over (`empty` HandOver is taken as Delete). An input that gave no
    // result line is not removed: it goes to Quarantine, said with its name (one of no bytes said
    // "Size=0のため出力なし" as well); its error lines go over, its empty result files do not. When something
    // the input gave could not be kept before (the run reported a failure since the input began:
    // a side file, an attachment), nothing of it goes over and the input stays. A note in the work
    // folder covers the steps from the first file going over to the input's removal, so that a
    // program killed in between never hands the same input over twice.
    bool HandOverAndRemove(const std::filesystem::path& input, EmptyFile empty = EmptyFile::HandOver);
    // The same, but the input is kept in `done` under its own name once its results went over. A
    // file of that name in `done` is replaced, or with `keepOld` kept (the input is removed then).
    bool HandOverAndMove(const std::filesystem::path& input, const std::filesystem::path& done, bool keepOld,
                         EmptyFile empty = EmptyFile::HandOver);

    // The same for an input that stays where it is: what the importer records of it (a history
    // line) is added to its file once the results are over, once also across a kill. True when
    // both are done; otherwise what is left is finished at a later tick, before the input is read
    // again, and the importer reads no more of it now.
    bool HandOverAndRecord(const std::filesystem::path& input, const capture::HandOverNote::Append& record,
                           EmptyFile empty = EmptyFile::HandOver);
    // Whether one of the hand-overs above has returned true in this cycle: an input's results
    // went over and the input was let go (for an importer's one closing line of the pass).
    bool AnyHandedOver() const { return anyHandedOver_; }

    // A file that leaves the link folder with the next input handed over (its picture, its data
    // file): removed after it, by the same step a restart finishes.
    void RemoveWith(const std::filesystem::path& file) { with_.push_back({file, {}, {}, {}}); }
    // The same for a file kept in `done` under its own name (an older one there is replaced).
    void MoveWith(const std::filesystem::path& file, const std::filesystem::path& done)
    {
        with_.push_back({file, done, {}, {}});
    }
    // What the importer says of the input at hand once its results are bound to go over (a
    // registration line): said at the next hand-over, after its files are on disk and noted and
    // before their closing lines, and never when the hand-over fails or nothing goes over.
    void SayWhenHandedOver(std::function<void()> say) { whenHandedOver_.push_back(std::move(say)); }

    // For an importer that takes an input as it is (an attachment behind a carrier line): an input
    // of no bytes is no examination. It is said "Size=0のため出力なし" and set aside; true when it
    // had no bytes.
    bool SetAsideIfNoBytes(const std::filesystem::path& input);

    // An input that cannot be read as the instrument's format: moved out of the link folder into
    // <BaseFolder>/Quarantine/<code>/ under its own name (a number added when taken), the move
    // logged with `reason`, so it is neither lost nor read at every tick. When it cannot be moved it
    // stays, reported, and is not read again while it stays as it is. True when it was moved.
    bool Quarantine(const std::filesystem::path& input, const std::string& reason);

    // Reads an input whole. One that cannot be read is never taken for an empty file: nullopt, the
    // line "ファイル読込不可(<name>) -- " logged (once while the file stays), and the file stays in
    // the link folder untouched, to be read at a later tick. The importer goes on with the next one.
    std::optional<std::string> Read(const std::filesystem::path& input);
    // The same decoded from Shift_JIS, every byte checked: an input holding a byte that is not
    // Shift_JIS is set aside to Quarantine with that reason (never read with the byte guessed).
    std::optional<std::string> ReadCp932(const std::filesystem::path& input);
    // The same report for an input an importer could not read by its own means.
    void Unreadable(const std::filesystem::path& input);

    // The list of the files found at this tick (ready or still being written), kept in the data
    // folder as `name` ("WkData1720.txt"): one path a line, each ended by CR LF, and one more CR LF
    // at the end unless `emptyLineAtEnd` is false. Replaced at every tick that finds files; a tick
    // without files leaves the last list as it is.
    void KeepList(const std::string& name, bool emptyLineAtEnd = true) const;

    // A ready input the importer leaves for a later tick (its gate is shut): `reason` and the file
    // name go to the log once while the file stays.
    void HoldBack(const std::filesystem::path& input, const std::string& reason);

    // The lines of an input of independent samples, each with why it cannot be taken ("" when it
    // can). An input none of whose lines can be taken is no export of the instrument: it goes to
    // Quarantine with the first reason, and false is returned. Otherwise each refused line is kept
    // raw with its log line and an error file of its own, and `take` is given the others in order.
    bool TakeEachAlone(const std::filesystem::path& input, const std::vector<std::string>& lines,
                       const std::vector<std::string>& refused, const std::function<void(const std::string&)>& take);
    // The same, `take` given the index of each line it takes.
    bool TakeEachAloneAt(const std::filesystem::path& input, const std::vector<std::string>& lines,
                         const std::vector<std::string>& refused, const std::function<void(std::size_t)>& take);

private:
    void Start(const std::filesystem::path& folder, Missing missing);
    // Takes the steady files of the pattern for this reader: the ready ones.
    void ClaimReady(ImportMemory& memory, const std::vector<std::filesystem::path>& found);
    // The file (an input the cycle holds: as it was read) has no bytes.
    bool HasNoBytes(const std::filesystem::path& file) const;
    // A file that goes with the input at hand is whole: steady and unchanged since the listing.
    bool CompanionWhole(const std::filesystem::path& file) const;
    // The file lies in a folder the cycle watches.
    bool Watched(const std::filesystem::path& file) const;
    // The input the cycle read was replaced under its name: said once, let go of, and the file
    // now there is a new one for the next tick.
    void LetGoReplaced(const std::filesystem::path& input);
    void TestStep(const char* step, const std::filesystem::path& input) const;
    // A condition the import survives: a plain error line with the run's tail, never the abnormal end.
    void Error(const std::string& text) const;
    // What becomes of an input once its results are over.
    struct LetGo {
        std::filesystem::path done; // empty: removed
        bool keepOld = false;
        bool keep = false; // it stays where it is
        std::optional<capture::HandOverNote::Append> record;
    };
    bool Take(const std::filesystem::path& input, const LetGo& letGo, EmptyFile empty);
    // The size of an input that gave no result line (an error line at most), which would leave the
    // link folder with nothing kept of it; nothing when it gave results or stays where it is kept.
    std::optional<std::uintmax_t> GaveNothing(const std::filesystem::path& input, const LetGo& letGo) const;
    // Hands the run's files over and lets the input go (removed, or moved into `done`); false when
    // the input stays.
    bool HandOverAndLetGo(const std::filesystem::path& input, const LetGo& letGo, EmptyFile empty);
    // Runs `handOver`; for an input of no bytes that gave nothing, the line "Size=0のため出力なし"
    // follows unless an empty result file of it was said so already.
    void SayIfNoBytes(bool noBytes, const std::function<void()>& handOver);
    // The input at hand is dealt with: its scope closes and the next input's opens, so that what
    // failed or was written so far belongs to it (or to one before it), not to the next one.
    void NextInput();
    // Whether the input at hand failed, or wrote result lines, since it began.
    bool InputFailed() const;
    bool WroteResults() const;
    // Notes of hand-overs that did not finish: settled where they can be; the inputs of the others
    // are left out of this tick.
    void FinishNotes(std::vector<std::filesystem::path>& found);
    // Whether the input a held note names may be let go now (its note rewritten without the hold):
    // it stayed as it was read for the quiet time. What was added to it after its read, once quiet,
    // is split off beside it under a claimed name of this program's, which goes back under the
    // input's name as an input of its own; the input is then held again.
    // `written`: the files (device, inode) a process of this machine holds open for writing.
    bool HoldEnds(const std::filesystem::path& notePath, capture::HandOverNote& note,
                  const std::set<std::pair<std::uint64_t, std::uint64_t>>& written);
    void SplitOffAdded(const std::filesystem::path& notePath, capture::HandOverNote& note, const qz::FileMark& now);
    // Whether an input removed after its hand-over is held first (a link folder polled with a quiet time).
    bool HoldsAfterRead() const;
    // Claims of other owners in the folder: said once for each owner, and one whose owner is gone
    // (no live lock on it, for long enough) taken back under its name with a log line.
    void TakeBackOrphanedClaims();
    // The input left the link folder (ec empty) or could not (reported, not read again).
    bool Settle(const std::filesystem::path& input, const std::error_code& ec, const char* what);
    void RememberTaken(const std::filesystem::path& input);
    // The claimed input (and the claimed files that go with it) stay under their claimed names when
    // the cycle ends: the note names them there.
    void KeepClaimed(const capture::HandOverNote& note);
    // Whether the run's cycle around this one holds the file under that claimed name.
    bool HeldAround(const std::filesystem::path& claimed) const;
    // The files whose lock could not be had: said once per folder, the claim by name holds them.
    void SayNoLock(const std::filesystem::path& file, int error, bool renamed);
    // `found`: the files of the pattern, in name order; `all`: every plain file. A folder below the
    // deepest level is not walked, said once.
    void Scan(const std::filesystem::path& folder, std::vector<std::filesystem::path>& found,
              std::vector<std::filesystem::path>& all, int depth);

    ParseRun& run_;
    std::string pattern_;
    Walk walk_;
    std::int64_t now_ = 0; // the program's clock at the tick, in seconds
    std::map<std::string, qz::FileClaim> claims_; // the inputs this reader holds
    std::map<std::string, std::string> named_;    // the bytes of other inputs, read for AlsoNamedBy
    std::vector<std::filesystem::path> companionFolders_;
    EmptyInput empty_ = EmptyInput::NoExamination;
    std::filesystem::path root_;
    ImportMemory* memory_ = nullptr;
    ImportCycle* outer_ = nullptr; // the run's cycle before this one
    bool usable_ = false;
    std::vector<std::filesystem::path> ready_;
    std::vector<std::filesystem::path> found_; // every file of the pattern, ready or not
    std::vector<std::filesystem::path> lettingGo_; // files of the listing under a hidden name
    std::vector<std::filesystem::path> ownClaimed_; // files of the listing under this program's claimed names
    std::vector<std::filesystem::path> othersClaimed_; // and under another owner's
    std::string owner_; // whose claimed names this program's are
    std::optional<InputScope> input_; // the input at hand, opened once the folder was listed
    std::vector<capture::HandOverNote::Companion> with_; // files that go with the input at hand
    std::vector<std::function<void()>> whenHandedOver_;   // said once the input's results are bound to go
    bool anyHandedOver_ = false; // an input was handed over and let go
};

} // namespace qz::parsers
