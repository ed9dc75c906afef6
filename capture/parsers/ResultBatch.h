#pragma once
// The result files of one parse run, from their first line until they are over: the open file's
// lines as they are converted, the files finished before it, the error files that follow it, and
// their hand-over (every file written into the work folder, all made durable together, each moved
// into the hand-over folder, that folder made durable once). A run that holds many megabytes puts
// them on a spill in the work folder meanwhile, so a large input costs little memory beyond its
// reading.
#include "capture/common/CaptureContext.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/ParseReport.h"
#include "base/foundation/BackgroundFiles.h"
#include "base/foundation/SpillFile.h"
#include "base/foundation/SyncTogether.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::parsers {

// A result file started and not yet handed over: its name in the work folder and its lines.
struct PendingFile {
    std::filesystem::path workName;
    std::vector<std::string> lines;
};

// Given the work paths of a batch's files, all durable, before any of them goes over; false keeps
// them from going (they are removed again). It may swap the list away for the call and gives it
// back as it was. Paths as text: a large input has thousands, and nothing here takes them apart.
using BeforeMove = std::function<bool(std::vector<std::string>& written)>;

// What the batch tells the run it belongs to.
class BatchOwner {
public:
    // A file could not be written, made durable or handed over: the results are not kept.
    virtual void ResultsNotKept(std::string failure) = 0;
    // A whole hand-over did not go: its input stays.
    virtual void Fail() = 0;
    virtual void EmptyNotHandedOver() = 0;
    // The program is ending: a whole hand-over writes no more files.
    virtual bool Stopping() const = 0;
    // Error files past the hour's bound are dropped: the reception is kept raw as their trace.
    virtual void KeepReception() = 0;
    // The log lines said next name this patient and entry key.
    virtual void LogFieldsOf(const std::string& kanjyaId, const std::string& entryKey) = 0;

protected:
    ~BatchOwner() = default;
};

class ResultBatch {
public:
    ResultBatch(capture::CaptureContext& ctx, ParseReport& report, BatchOwner& owner)
        : ctx_(ctx), report_(report), owner_(owner)
    {
    }
    ~ResultBatch();
    ResultBatch(const ResultBatch&) = delete;
    ResultBatch& operator=(const ResultBatch&) = delete;

    // The open file: a line (UTF-8, no line end) added, how many it holds, its work name.
    void AddLine(std::string_view text);
    std::size_t OpenLines() const { return openLines_; }
    // The open file named by the next work-file name (NextResultFileName; the work folder looked at
    // until the run's first name was made). A folder that cannot be made leaves it unnamed: the
    // hand-over names it again and reports the failure then.
    void NameOpenNext();
    // The open file finished, its log line naming this patient and entry key (none open afterwards).
    void FinishOpen(std::string kanjyaId, std::string entryKey);
    // An error line in a file of its own, to follow the open file (TakeHeldErrors).
    void HoldError(std::string text, std::string kanjyaId, std::string entryKey, std::filesystem::path workName);
    void TakeHeldErrors();

    // The files a hand-over takes next, in the order they were started (with the open one when
    // `open`); their work names only; whether any holds a line.
    std::vector<PendingFile> Pending(bool open) const;
    std::vector<std::string> PendingNames(bool open) const;
    bool AnyLine() const;

    // A file made for the results outside them: durable with them at the next hand-over.
    void SyncWith(const std::filesystem::path& file) { alsoDurable_.push_back(file); }
    // A step made for the files outside them, taken back should they not go over.
    void UndoIfDropped(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
    void ForgetUndo() { undo_.clear(); }

    // A run that reads a link folder's inputs: past kStageAfter finished files of an input, they are
    // written as they finish, under their staged names (capture::StagedName), on a thread of their
    // own while the reading goes on; the hand-over then only waits for them and makes them durable.
    // Nothing under a staged name goes over but by a hand-over (a note that says "written" names
    // it), so a kill while the input is read leaves no result behind it: the input is read again.
    void StageWhileReading() { staging_ = true; }
    static constexpr std::size_t kStageAfter = 64;

    // How the files go over (ParseRun's CloseFilesQuietly, NameClosingLinesAtEnd, KeepFilesInWork).
    void Quietly() { quiet_ = true; }
    void NamesAtEnd() { namesAtEnd_ = true; }
    void InWork() { inWork_ = true; }
    // Closing texts of files handed over whose lines are said at the run's end.
    std::vector<std::string> TakeHeldClosing() { return std::exchange(heldClosing_, {}); }

    // Hands every file over (with the open one when `open`, its log line naming `kanjyaId` and
    // `entryKey`); with `beforeMove` whole or not at all (ParseRun::HandOver).
    void HandOver(EmptyFile empty, const BeforeMove& beforeMove, bool open, std::string kanjyaId,
                  std::string entryKey);
    // The files dropped unwritten and the steps made for them taken back.
    void Discard(bool open);
    // The names of the files gone over since the report last had them, added to its handedOver
    // (ParseRun::Report does it before the report is looked at): a large input's thousands become
    // paths once its input has gone, not between their hand-over and its let-go. Whether any file
    // went over in all.
    void ReportHandedOver();
    bool AnyHandedOver() const { return !handedOver_.empty() || !report_.handedOver.empty(); }
    // After a failure inside the parser: the finished files go over, the open one's lines stay in
    // the work folder marked unfinished.
    void KeepUnfinished(bool open, EmptyFile empty);

private:
    // A finished file waiting for the hand-over, with the patient ID and entry key of its log line.
    // Its lines are kept as the file's bytes (CP932, each line ended by CR LF): an import of a large
    // input holds every result file until the hand-over, and one string a file costs a fraction of
    // one string a line.
    struct Finished {
        std::string bytes;
        bool empty = true; // no line at all
        std::string kanjyaId, entryKey;
        // Named when the file was started; empty: name it now. Kept as its text: a large input holds
        // many thousands until the hand-over, and a path costs several times its text.
        std::string workName;
        bool error = false;             // its line is an error line
        // Its bytes wait on the run's spill instead of in `bytes`.
        std::optional<qz::SpillFile::Span> spilled;
        // Written already, under its staged name `workName` (Stage).
        bool staged = false;
    };
    // A run that holds more than kSpillAfter bytes of result files puts them on a spill in the work
    // folder (an unnamed file, gone with the program) until the hand-over, and the open file in
    // pieces of kSpillPiece: a large input costs little memory beyond its reading, however many
    // samples or lines it has. A reception of a port never holds as much.
    static constexpr std::size_t kSpillAfter = 4u << 20;
    static constexpr std::size_t kSpillPiece = 1u << 20;
    bool Spilling();
    void SpillOpen();
    std::optional<std::string> BytesOf(const Finished& file) const;
    // The open file's bytes whole (what waits on the spill, then what is in memory).
    std::string OpenBytes() const;
    static Finished Finish(const std::vector<std::string>& lines, std::string kanjyaId, std::string entryKey,
                           std::filesystem::path workName);
    Finished FinishedOpen(std::string kanjyaId, std::string entryKey);
    // `file` handed to the staging writer when the run stages (its bytes leave memory); the writer
    // starts with the files finished before it.
    void Stage(Finished& file);
    bool Stageable(const Finished& file) const;
    // The staging writer's files on disk and durable; false (reported as not kept) when not.
    bool StagedDurable();
    // Removes the staged files among `files` (they do not go over).
    static void RemoveStaged(const std::vector<Finished>& files);
    std::vector<Finished> Take(bool open, std::string kanjyaId, std::string entryKey);
    // Writes one finished file into the work folder: its work path, empty for a file that is not
    // written at all (empty, and deleted as written); false when it could not be written (reported).
    // Given to `together`, which makes it durable with the run's other files.
    bool WriteOne(const Finished& file, EmptyFile empty, std::string& work, qz::SyncTogether& together);
    void MoveOne(const Finished& file, const std::string& work, EmptyFile empty, capture::HandOverMoves& moves);
    // Writes, makes durable and hands over the files; what failed is reported. With `beforeMove`
    // (the two steps of HandOver) the files go whole or not at all; without it each file that could
    // be written goes. Both count their error files toward the slot's flood budget.
    void HandOverFiles(std::vector<Finished> files, EmptyFile empty, const BeforeMove& beforeMove);
    // Error files past the hour's bound are dropped, the reception kept raw as their trace.
    void DropErrorFilesPastBudget(std::vector<Finished>& files);
    // Flushes what `together` holds; false (reported as not kept) when that failed.
    bool MadeDurable(qz::SyncTogether& together);
    void NotDurable(const std::string& error);
    // Gives `together` the files made beside the run's result files (SyncWith).
    void SyncWithFiles(qz::SyncTogether& together);
    void Undo();
    void LogFieldsOf(const Finished& file) { owner_.LogFieldsOf(file.kanjyaId, file.entryKey); }

    capture::CaptureContext& ctx_;
    ParseReport& report_;
    BatchOwner& owner_;
    // The open file's lines as they go over (CP932, each with its CR LF) and how many: a sample of
    // millions of lines is held once, in its final form, not as a string per line.
    std::string openBytes_;
    std::size_t openLines_ = 0;
    std::string workName_; // the open file's name in the work folder
    std::optional<capture::ResultNames> workNames_; // the names of the run's work files
    mutable std::optional<qz::SpillFile> spill_; // reading it back moves its read buffer
    bool spillTried_ = false;
    std::size_t heldBytes_ = 0;        // bytes of finished files held in memory
    qz::SpillFile::Span openSpilled_;  // the open file's bytes on the spill
    bool openError_ = false;           // the open file's first line is an error line
    std::vector<Finished> finished_;
    // Error files of lines met while the open file held results: they follow it.
    std::vector<Finished> heldErrors_;
    std::vector<std::filesystem::path> alsoDurable_;
    std::vector<std::function<void()>> undo_; // newest last
    bool quiet_ = false;
    bool namesAtEnd_ = false;
    bool inWork_ = false;
    std::vector<std::string> heldClosing_; // closing texts of files handed over, said at the run's end
    std::vector<std::string> handedOver_;  // hand-over names the report does not have yet
    bool staging_ = false;
    mutable std::unique_ptr<qz::BackgroundFiles> stager_; // while the run stages an input's files
};

} // namespace qz::parsers
