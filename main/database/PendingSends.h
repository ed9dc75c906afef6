#pragma once
// Records the import stored for an automatic send that has not been made yet. The mark is
// written in the record's own transaction and removed with the send's status, so a program that
// ended (or was killed) between the two finds the record at its next start and sends it then:
// the record's state is kept in the database, not in the result file that is gone by then.
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::db {

// Creates the table when missing (safe at every start).
void CreatePendingSendsTable(qz::sql::Database& db);
// Joins the caller's transaction. Throws qz::sql::SqliteError.
void MarkSendPending(qz::sql::Database& db, std::string_view keyNo);
// The keys waiting for their send, in key order.
std::vector<std::string> PendingSends(qz::sql::Database& db);
void ClearSendPending(qz::sql::Database& db, std::string_view keyNo);

} // namespace qz::db
