#pragma once
// Files an import writes besides its rows (a line appended to a hand-over file, a copy for another
// system, an archive copy). They are recorded in the same transaction as the rows and made once it
// has committed: a file whose transaction rolls back, read again at a later tick, records them again
// and they are made once, never twice. A write that fails stays recorded and is tried again at the
// next flush, also after a restart. An append is first given the place where the file ends (kept in
// its row) and made only there, so that a crash between the append and the removal of its row
// finds it made and does not append it again. Works on any database of the system (results, orders).
#include <filesystem>
#include <string>
#include <vector>

#include "base/database/Schema.h"  // CreatePendingWritesTable

namespace qz::sql { class Database; }

namespace qz::db {

struct PendingWrite {
    std::filesystem::path path;
    std::string bytes;
    bool append = false;      // added at the end of the file (made when missing); else the file is replaced
    bool makeFolder = false;  // the file's folder is made when missing; else a missing folder fails the write
};

// Records a write; joins the caller's transaction. Throws qz::sql::SqliteError.
void AddPendingWrite(qz::sql::Database& db, const PendingWrite& write);

struct FailedWrite {
    PendingWrite write;
    std::string why;
};
// Makes the recorded writes, oldest first, each forgotten once made, under the database's write
// lock so that two programs never make the same one. Returns those that failed (they stay).
// Throws qz::sql::SqliteError (busy: the writes wait for the next flush).
std::vector<FailedWrite> FlushPendingWrites(qz::sql::Database& db);

} // namespace qz::db
