#pragma once
// Result-file names and the hand-over of result files to the main program.
//
// Usage (the usual parser ending):
//   ResultFile file(ctx);
//   file.Add(record);                       // or file.AddLine(ErrorLine(ctx, "受信データなし。"))
//   HandOverResult r = file.HandOver(EmptyRule::Skip);   // write in JyusinWKPath, move to JyusinDataPath
//   if (!r.ok) ReportFailure(ctx, r.error);
// Importers that move several files at the end: WriteWorkFile(...) each, then MoveToHandOver(...).
// Side files: NameResult(ctx, ctx.jyusinDataPath2, NameKind::Result3, "T") and friends.
//
// Names: <folder>/<Mcd>-<Slot>-<YYYYMMDDHHMMSS><counter 00000>~QZB.csv and the variants below.
// A name never replaces an existing file: while the name is taken the counter moves on.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/common/CaptureContext.h"
#include "capture/common/ResultRecord.h"

namespace qz::capture {

// The steps by which a file goes, as a failure line names them.
inline constexpr std::string_view kStepRemove = "削除";
inline constexpr std::string_view kStepMove = "移動";
inline constexpr std::string_view kStepReplace = "置換え";
inline constexpr std::string_view kStepCopy = "コピー";
// The line of a file that could not go by `step`: the file, where it was to go when given, and the
// reason the system gave.
std::string FileStepFailed(std::string_view step, const std::filesystem::path& file, const std::string& reason,
                           const std::filesystem::path& to = {});

// A made name, or the reason none could be made (the folder could not be created).
struct NameResult {
    bool ok = false;
    std::filesystem::path path;  // empty for an attachment kind that makes no name
    std::string error;
    // The name that the input's text makes is longer than a file name can be: no later try makes
    // it, so the caller refuses what it was for rather than try again.
    bool tooLong = false;
};

// Each raises the process's counter, creates the folder's last level when missing, and returns a
// name that is not taken.
NameResult ResultFileName(const CaptureContext& ctx, const std::filesystem::path& folder);
// The same name by the counter without looking whether it is taken, for a caller that creates it
// exclusively (O_EXCL, a rename that never replaces) and asks again when it is. `folderSeen`: the
// caller looked at the folder for an earlier name already, and the folder is not looked at again
// (a large input names many thousands); the work-file writer makes it should it meet it missing.
NameResult NextResultFileName(const CaptureContext& ctx, const std::filesystem::path& folder,
                              bool folderSeen = false);
NameResult ResultFileName2(const CaptureContext& ctx, const std::filesystem::path& folder);

// NextResultFileName's names one after another in one folder, as text: a large input names many
// thousands, so the folder and the process's part of the name are joined once and the stamp is
// written again only when the clock has moved on. Each name is the one NextResultFileName gives
// at that moment, by the same counter.
class ResultNames {
public:
    // `folderSeen`: the folder is not looked at (NextResultFileName's); else it is looked at (made
    // when missing) until a name was made.
    ResultNames(const CaptureContext& ctx, const std::filesystem::path& folder, bool folderSeen = false);
    // Raises the counter and puts the next name's path into `path`; false (`path` untouched) when
    // the folder is unset or cannot be made, or the name is too long, with `failure` saying so.
    bool Next(std::string& path, NameResult* failure = nullptr);
    const std::string& Folder() const { return folder_; }
    // Where the file name begins in a path that Next gave.
    std::size_t NameAt() const { return nameAt_; }

private:
    const CaptureContext& ctx_;
    std::string folder_;
    bool folderSeen_;
    std::string head_; // "<folder>/<Mcd>-<Slot>-"
    std::size_t nameAt_ = 0; // where the file name begins in head_
    std::optional<LocalTime> stampedAt_;
    std::string stamp_;
};
// <Mcd>-<middle>-<stamp><n>~QZB.csv
NameResult ResultFileName3(const CaptureContext& ctx, const std::filesystem::path& folder,
                           std::string_view middle);
// <Mcd>-<a>-<b>-<stamp><n>~QZB.csv
NameResult ResultFileName4(const CaptureContext& ctx, const std::filesystem::path& folder,
                           std::string_view a, std::string_view b);
// <Mcd>-<stamp><n> + kind "0" "~QZB.pdf", "1" "~QZB.jpg", "2" "~QZB.ecg", "3" ".pdf";
// another kind: ok with an empty path (the counter is still raised).
NameResult ResultAttachName(const CaptureContext& ctx, const std::filesystem::path& folder,
                            std::string_view kind);
// kind "1" "~QZB.jpg", else "~QZB.pdf"
NameResult ResultAttachName2(const CaptureContext& ctx, const std::filesystem::path& folder,
                             std::string_view kind);
// <Mcd>-<middle>-<stamp><n>; empty middle -> "Z" (also written back); kind "1" jpg, "2" "~QZB.PNG",
// else pdf. The middle is reduced by SafeNamePart, or with `readableMiddle` by SafeNameText (a
// person's name stays readable).
NameResult ResultAttachName3(const CaptureContext& ctx, const std::filesystem::path& folder,
                             std::string_view kind, std::string& middle, bool readableMiddle = false);

enum class EmptyRule {
    HandOver,  // an empty file is handed over like any other
    Skip,      // an empty file is deleted: "Size=0のため出力なし -- "
    Keep       // an empty file stays in the work folder: "Size=0のため出力なし -- "
};

struct HandOverResult {
    bool ok = false;
    bool empty = false;              // nothing handed over because the file was empty
    std::filesystem::path workPath;  // where the file was written (kept there on failure)
    std::filesystem::path target;    // its name in the hand-over folder
    std::string error;
};

// Writes `lines` (UTF-8, each ended by CR LF, in CP932) as a new file named by ResultFileName in
// ctx.jyusinWKPath. An unset work folder is an error. A writer that named its work file when it
// started (so that side files named later carry later numbers) passes that name as `named`; a
// new name is made only when that one has been taken meanwhile.
HandOverResult WriteWorkFile(const CaptureContext& ctx, const std::vector<std::string>& lines,
                             const std::filesystem::path& named = {});
// The same for the file's bytes as ResultFileBytes gives them.
// With `together` the file is not flushed: it is given to `together`, which makes it durable with
// the other files of its input.
HandOverResult WriteWorkFileBytes(const CaptureContext& ctx, const std::string& bytes,
                                  const std::filesystem::path& named = {}, qz::SyncTogether* together = nullptr);
// The same for bytes that `write` puts into the new file's descriptor (a large file copied from
// where it waited, never held whole); false with errno set when it could not.
using WorkFileWriter = std::function<bool(int fd)>;
HandOverResult WriteWorkFileWith(const CaptureContext& ctx, const WorkFileWriter& write,
                                 const std::filesystem::path& named = {}, qz::SyncTogether* together = nullptr);

// The lines of a result file whose parse failed part-way, kept in the work folder under its work
// name (made anew when `named` is empty) + ".unfinished": never handed over, and moved aside by the
// start-up recovery.
HandOverResult WriteUnfinishedWorkFile(const CaptureContext& ctx, const std::vector<std::string>& lines,
                                       const std::filesystem::path& named = {});
bool IsUnfinishedWorkFile(const std::filesystem::path& path);
// A written work file of a reception that was refused (the instrument sends it again): marked
// unfinished, so that it is never handed over and the start-up recovery sets it aside.
void WithdrawWorkFile(const std::filesystem::path& workPath);

// Moves a written work file into ctx.jyusinDataPath under a new ResultFileName name (one rename
// that never replaces a file, when the folders share a file system; else CopyToHandOver) and logs "出力完了(Write) -- "; with EmptyRule::Skip an
// empty file is deleted and "Size=0のため出力なし -- " logged instead. On failure the file stays in
// the work folder and the error is returned (and logged). With `logWritten` false the
// "出力完了(Write) -- " line is left to the caller (importers that close a whole pass with one line),
// with `logEmpty` false the "Size=0のため出力なし -- " line as well.
// The hand-over folder is flushed before it returns; with `together` it is given to `together`
// instead, for one flush after the input's last file.
// `errorFile`, when the caller knows it, says whether the file is an error file (else its first
// bytes are read to tell).
HandOverResult MoveToHandOver(const CaptureContext& ctx, const std::filesystem::path& workPath,
                              EmptyRule rule, bool logWritten = true, bool logEmpty = true,
                              qz::SyncTogether* together = nullptr, std::optional<bool> errorFile = std::nullopt);

// Work files moved into the hand-over folder one after another, each as MoveToHandOver moves it:
// the folders are opened once and each file is renamed by its name in them, its hand-over name made
// by ResultNames. Not for use by two threads at once.
class HandOverMoves {
public:
    HandOverMoves(const CaptureContext& ctx, qz::SyncTogether* together);
    ~HandOverMoves();
    HandOverMoves(const HandOverMoves&) = delete;
    HandOverMoves& operator=(const HandOverMoves&) = delete;

    struct Moved {
        bool ok = false;
        bool empty = false;
        std::string target; // its name in the hand-over folder
        std::string error;
    };
    // MoveToHandOver's arguments, the work file given as its path's text.
    Moved Move(const std::string& workPath, EmptyRule rule, bool logWritten = true, bool logEmpty = true,
               std::optional<bool> errorFile = std::nullopt);

private:
    struct Folder {
        std::string path;
        int fd = -1;
    };
    int FolderFd(Folder& folder);
    void Close(Folder& folder);
    int Rename(const std::string& from, const std::string& to);

    const CaptureContext& ctx_;
    qz::SyncTogether* together_;
    ResultNames names_;
    Folder handOver_;
    Folder work_; // the folder of the last work file moved
};

// Across file systems no single step moves a file. The copy is then committed by a rename inside
// the hand-over folder while the work file carries a mark, so that a kill at any point leaves a state
// from which the start-up recovery hands the file over exactly once:
//   1. the bytes go to HandOverTempName (hidden, in the hand-over folder);
//   2. the work file is renamed to MarkedWorkName;
//   3. the temporary file is renamed to a new hand-over name (the commit);
//   4. the marked work file is removed.
// A marked work file whose temporary file is gone was handed over; one whose temporary file is still
// there was not. MoveToHandOver takes this road by itself when the rename crosses file systems;
// `stop` (tests) ends the steps early after the given one, as a kill would.
enum class CopyStep { TempWritten, WorkMarked, Committed };
using CopyStop = std::function<bool(CopyStep)>;
HandOverResult CopyToHandOver(const CaptureContext& ctx, const std::filesystem::path& workPath,
                              const CopyStop& stop = {});
std::filesystem::path HandOverTempName(const std::filesystem::path& handOverFolder,
                                       const std::filesystem::path& workPath);
std::filesystem::path MarkedWorkName(const std::filesystem::path& workPath);
bool IsMarkedWorkFile(const std::filesystem::path& path);
bool IsHandOverTempFile(const std::filesystem::path& path);

// The lines of one result file, collected in memory and handed over at the end.
class ResultFile {
public:
    explicit ResultFile(CaptureContext& ctx) : ctx_(ctx) {}
    // Formats the record (see FormatResultRecord) and keeps the line.
    void Add(const ResultRecord& record);
    // A ready line, e.g. ErrorLine(...).
    void AddLine(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Empty() const { return lines_.empty(); }
    // WriteWorkFile + MoveToHandOver. With EmptyRule::Skip and no lines, no file is handed over.
    HandOverResult HandOver(EmptyRule rule);

private:
    CaptureContext& ctx_;
    std::vector<std::string> lines_;
};

// Joins lines as the result file holds them: CP932, each ended by CR LF.
std::string ResultFileBytes(const std::vector<std::string>& lines);

} // namespace qz::capture
