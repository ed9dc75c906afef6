#pragma once
// Records the import stored for an automatic send that has not been made yet. The mark is
// written in the record's own transaction and removed with the send's status, so a program that
// ended (or was killed) between the two finds the record at its next start and sends it then:
// the record's state is kept in the database, not in the result file that is gone by then.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::db {

// Creates the table when missing (safe at every start).
void CreatePendingSendsTable(qz::sql::Database& db);
// Joins the caller's transaction. Throws qz::sql::SqliteError.
void MarkSendPending(qz::sql::Database& db, std::string_view keyNo);
// Whether the key waits for its send.
bool SendPending(qz::sql::Database& db, std::string_view keyNo);
// The keys waiting for their send, in key order.
std::vector<std::string> PendingSends(qz::sql::Database& db);
// Also forgets the file steps planned for the key, and the targets recorded for it when
// `everyTargetTookIt`; after a send that failed at a target they stay, so that the send made again
// (by hand) gives the targets that took the record nothing twice.
void ClearSendPending(qz::sql::Database& db, std::string_view keyNo, bool everyTargetTookIt);

// The targets of a send are recorded one by one as each takes the record, so a send cut short
// between two targets and made again at the next start, or a send that failed at one target and
// is made again by hand, gives no target the record twice. Also forgets the file steps planned for
// the target.
void MarkTargetDelivered(qz::sql::Database& db, std::string_view keyNo, std::string_view writer);
bool TargetDelivered(qz::sql::Database& db, std::string_view keyNo, std::string_view writer);
// Forgets the targets recorded for the key: every target took the record, and a send of it made
// later gives it to every target again, as a send of a record that was sent does.
void ForgetTargetsDelivered(qz::sql::Database& db, std::string_view keyNo);

// One file step of a target in a pending send, kept before it is made, so that a send cut short
// inside a target and made again at the next start finishes that step instead of making it anew.
struct PlannedStep {
    int step = 0;            // 0 for the target's first file step, then one up
    int kind = 0;            // what the step does (the send's own numbering)
    std::string path;        // the file written, or the file moved
    std::string other;       // the file's final name (a temporary file renamed, a file moved)
    std::string bytes;       // the bytes appended
    std::optional<std::uintmax_t> at;   // an append: where the file ended when it was planned
};
// Records or replaces the step. Recorded only while the key is pending.
void PlanStep(qz::sql::Database& db, std::string_view keyNo, std::string_view writer, const PlannedStep& step);
// The steps planned for the target, in order.
std::vector<PlannedStep> PlannedSteps(qz::sql::Database& db, std::string_view keyNo, std::string_view writer);

} // namespace qz::db
