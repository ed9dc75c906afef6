#pragma once
// Identities of the files a folder import has stored: name, size and content hash. An import
// records a file's identity in the same transaction as the rows made from it, so a file found
// again after a crash between the commit and its deletion is recognised and removed instead of
// being stored a second time. A result file is known by its content alone (`OfContent`): the same
// result handed over again under another name, as an instrument's resend gives it, is the same
// file. Works on any database of the system (results, orders); the table is made by Schema.h.
#include <cstdint>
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
    // Size and hash only (an empty name).
    static FileIdentity OfContent(std::string_view bytes);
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
// Forgets identities recorded before `stamp` (files that old are long gone from their folder).
void ForgetImportedBefore(qz::sql::Database& db, std::string_view stamp);

} // namespace qz::db
