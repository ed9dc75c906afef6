#pragma once
// Identities of the files a folder import has stored: name, size and content hash. An import
// records a file's identity in the same transaction as the rows made from it, so a file found
// again after a crash between the commit and its deletion is recognised and removed instead of
// being stored a second time. The main program's import forgets a result file's identity once the
// file is gone: equal bytes under another name, or the same file put back later, are another
// arrival (two measurements of a control without a time are byte-equal). The order readers keep
// theirs (their names carry "|", the file's folder entry and time). Works on any database of the
// system (results, orders); the table is made by Schema.h.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/database/Schema.h"

namespace qz::sql { class Database; }

namespace qz::db {

struct FileIdentity {
    std::string name;      // file name without folder
    std::int64_t size = 0;
    std::string hash;      // SHA-256, hex

    static FileIdentity Of(std::string_view name, std::string_view bytes);
};
// True when the identity is recorded. Throws qz::sql::SqliteError.
bool IsImported(qz::sql::Database& db, const FileIdentity& id);
// Records the identity with the time of the import ("YYYYMMDDHHMMSS"); joins the caller's
// transaction. Throws qz::sql::SqliteError.
void MarkImported(qz::sql::Database& db, const FileIdentity& id, std::string_view stamp);
// Records the identity unless it is recorded already; false when it was (the file was stored
// before). Asked first in the caller's write transaction, it answers IsImported and records in
// one statement, under the write lock. Throws qz::sql::SqliteError.
bool MarkImportedIfNew(qz::sql::Database& db, const FileIdentity& id, std::string_view stamp);
// Forgets one identity (its file is gone). Throws qz::sql::SqliteError.
void ForgetImported(qz::sql::Database& db, const FileIdentity& id);
// Forgets the result files' identities (names without "|") whose name `present` does not hold:
// files that are gone, left by a run that ended between a file's removal and its forgetting, and
// those of builds that knew a result by its content alone (an empty name). Throws
// qz::sql::SqliteError.
void ForgetImportedResultsNotIn(qz::sql::Database& db, const std::function<bool(const std::string&)>& present);
// Forgets identities recorded before `stamp` (files that old are long gone from their folder).
void ForgetImportedBefore(qz::sql::Database& db, std::string_view stamp);

} // namespace qz::db
