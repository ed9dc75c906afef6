#pragma once
// The file steps of one target in an automatic send, each kept with the send's pending mark before
// it is made. A program killed inside the target (after its bytes reached the file, before the
// target was marked as delivered) sends the record again at its next start; the writer then runs
// again, and each of its steps that was planned before the kill is finished as it was planned
// instead of being made anew:
// - an append was given its place: only what does not stand there yet is added;
// - a whole file was written under a temporary name, kept, then renamed: a temporary file still
//   there is renamed, and none there means the file was made (the receiver may have taken it);
// - a move or rename was kept before it was made: a file still at its old name is moved.
// A step planned after another was made whole: the later plan says so. The names the writer gives
// its files the second time (a new time, a new counter) are read as the names planned the first.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/foundation/AppendOnce.h"
#include "main/database/PendingSends.h"
#include "main/send/core/SendEnvironment.h"

namespace qz::sql { class Database; }

namespace qz::send {

// Moves `from` to `to` at once; a file there (or `to` on another file system) is added to instead,
// and `from` goes only then. 0 or the errno of the failure.
int MoveKeepingNow(const std::filesystem::path& from, const std::filesystem::path& to);

// Calls the test's seam at a step of a pending send; a test of the built program stops it there by
// QZ_TEST_KILL_AT=send-planned, send-made or send-delivered (with ":<n>" the nth time).
void ReachedSendStep(const SendStepSeam* seam, SendStep step, std::string_view writer);

class TargetPlan {
public:
    // Reads what was planned for the target before (empty for a send made the first time).
    TargetPlan(qz::sql::Database& db, std::string keyNo, std::string writer, const SendStepSeam* seam);

    // Each returns 0 or the errno of the failure.
    // Adds `bytes` to the end of `file` (made when missing), as qz::AppendToFile.
    int Append(const std::filesystem::path& file, std::string_view bytes, const qz::AppendSeam* appendSeam);
    // Makes `file` hold `bytes` whole (a file there is replaced).
    int Replace(const std::filesystem::path& file, std::string_view bytes);
    // Renames `from` to `to`, never over a file there (EEXIST).
    int Rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // Moves `from` to `to`; a file there (or `to` on another file system) is added to instead.
    int MoveKeeping(const std::filesystem::path& from, const std::filesystem::path& to);
    // Removes `file` (a missing file is no failure).
    int Remove(const std::filesystem::path& file);

    // The position (the next number of their order column) at which rows added to an outside
    // database's `table` begin: `now` kept with the plan, or the position planned before the
    // program ended (`again` true: rows of the send may stand there already).
    long RowsPlace(std::string_view table, long now, bool& again);
    // The rows planned by RowsPlace are added.
    void RowsAdded() const { At(SendStep::Made); }

    // The name planned before for the file this send calls `file` (`file` itself when none was).
    std::filesystem::path Planned(const std::filesystem::path& file) const;
    // Whether a step of this send was finished from an earlier plan rather than made now.
    bool Resumed() const { return resumed_; }

private:
    enum Kind { kAppend = 1, kReplace = 2, kRename = 3, kMoveKeeping = 4, kRemove = 5, kRows = 6 };
    // The step this call makes, when it was planned before: the earlier plan's, its file names
    // taken for the ones given now. nullptr for a step planned now.
    const qz::db::PlannedStep* Earlier(int kind, const std::filesystem::path& path,
                                       const std::filesystem::path& other = {});
    // Whether the step taken from an earlier plan is the last one planned: the only one that may
    // not be made whole (every step before it was made before the next was planned).
    bool LastPlanned() const { return next_ == earlier_.size(); }
    // Keeps the step; false when the database cannot (the steps from here on are not planned).
    bool Keep(const qz::db::PlannedStep& step);
    // Makes the step planned now, or finishes one planned before (`again`): safe to call again
    // for a step made whole or in part.
    int Finish(qz::db::PlannedStep step, bool again, const qz::AppendSeam* appendSeam);
    // Makes the step planned now between its seams.
    int Make(const qz::db::PlannedStep& step, const qz::AppendSeam* appendSeam = nullptr);
    int FinishAppend(qz::db::PlannedStep& step, const std::filesystem::path& file, std::string_view bytes,
                     const qz::AppendSeam* appendSeam);
    void At(SendStep step) const;

    qz::sql::Database& db_;
    std::string keyNo_, writer_;
    const SendStepSeam* seam_;
    std::vector<qz::db::PlannedStep> earlier_;
    std::size_t next_ = 0;
    bool planning_ = true;
    bool resumed_ = false;
    std::map<std::filesystem::path, std::filesystem::path> names_;
};

} // namespace qz::send
