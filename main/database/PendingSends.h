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

#include "base/database/Schema.h"  // CreatePendingSendsTable

namespace qz::sql { class Database; }

namespace qz::db {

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

// A stored record whose values change (a correction by the staff, a result stored again under its
// key, its patient's birth date corrected with it) is a record its targets have not had: a target that took the old values must get the new
// ones at the next send. Made before the change, and `Settle`d after it inside the same
// transaction: when the header or item values differ then, the key's delivered marks and planned
// steps go (a pending send made again writes the new values, not the old bytes it planned). A
// record whose values stayed as they were (its status, send message and stamps aside) keeps them.
// Throws qz::sql::SqliteError.
class RecordValuesWatch {
public:
    RecordValuesWatch(qz::sql::Database& db, std::string_view keyNo);
    void Settle();

private:
    qz::sql::Database& db_;
    std::string keyNo_;
    std::optional<std::vector<std::string>> before_;  // none when the key has nothing to forget
};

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
