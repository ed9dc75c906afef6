/*
 * Keeps the T_IMPORTEDFILE rows that tell an import whether a file was stored before. Look-ups and
 * single deletions match name, size and hash together, so the same name with other content counts
 * as another file. The functions for one identity open no transaction and join the caller's, while
 * ForgetImportedResultsNotIn opens its own.
 */
#include "base/database/ImportedFiles.h"

#include "base/foundation/Sha256.h"
#include "base/foundation/Sqlite.h"

#include <vector>

namespace qz::db {

FileIdentity FileIdentity::Of(std::string_view name, std::string_view bytes)
{
    return {std::string(name), static_cast<std::int64_t>(bytes.size()), qz::Sha256Hex(bytes)};
}


bool IsImported(qz::sql::Database& db, const FileIdentity& id)
{
    auto stLease = db.cached("SELECT 1 FROM T_IMPORTEDFILE WHERE FILENAME = ?1 AND FILESIZE = ?2 AND HASH = ?3");
    qz::sql::Statement& st = *stLease;
    st.bindAll(id.name, id.size, id.hash);
    return st.step();
}

namespace {

// One identity row by `insert` (which names the four columns in their order); the rows it changed.
int InsertIdentity(qz::sql::Database& db, const char* insert, const FileIdentity& id, std::string_view stamp)
{
    auto stLease = db.cached(insert);
    qz::sql::Statement& st = *stLease;
    st.bindAll(id.name, id.size, id.hash, stamp);
    st.run();
    return db.changes();
}

} // namespace

void MarkImported(qz::sql::Database& db, const FileIdentity& id, std::string_view stamp)
{
    // Where the row conflicts with a recorded one, OR REPLACE stores the new stamp, so its age for
    // ForgetImportedBefore starts again.
    InsertIdentity(db, "INSERT OR REPLACE INTO T_IMPORTEDFILE (FILENAME, FILESIZE, HASH, TOROKUYMD) VALUES (?1, ?2, ?3, ?4)",
                   id, stamp);
}

bool MarkImportedIfNew(qz::sql::Database& db, const FileIdentity& id, std::string_view stamp)
{
    // OR IGNORE changes no row on a conflict, so a count of 0 means the identity was there
    // already.
    return InsertIdentity(db, "INSERT OR IGNORE INTO T_IMPORTEDFILE (FILENAME, FILESIZE, HASH, TOROKUYMD) VALUES (?1, ?2, ?3, ?4)",
                          id, stamp) > 0;
}

void ForgetImported(qz::sql::Database& db, const FileIdentity& id)
{
    auto stLease = db.cached("DELETE FROM T_IMPORTEDFILE WHERE FILENAME = ?1 AND FILESIZE = ?2 AND HASH = ?3");
    qz::sql::Statement& st = *stLease;
    st.bindAll(id.name, id.size, id.hash);
    st.run();
}

void ForgetImportedResultsNotIn(qz::sql::Database& db, const std::function<bool(const std::string&)>& present)
{
    // Collected first and deleted afterwards: the select is finished before its table changes, and
    // `present` runs before the write transaction starts.
    std::vector<FileIdentity> gone;
    {
        qz::sql::Statement st(db, "SELECT FILENAME, FILESIZE, HASH FROM T_IMPORTEDFILE WHERE instr(FILENAME, '|') = 0");
        while (st.step())
            if (std::string name = st.text(0); !present(name))
                gone.push_back({std::move(name), st.int64(1), st.text(2)});
    }
    if (gone.empty()) return;
    qz::sql::Transaction tx(db);
    for (const FileIdentity& id : gone) ForgetImported(db, id);
    tx.commit();
}

void ForgetImportedBefore(qz::sql::Database& db, std::string_view stamp)
{
    // Stamps of equal length sort as text in time order; a row with exactly `stamp` stays.
    qz::sql::Statement st(db, "DELETE FROM T_IMPORTEDFILE WHERE TOROKUYMD < ?1");
    st.bind(1, stamp);
    st.run();
}

} // namespace qz::db
