#include "base/database/ImportedFiles.h"

#include "base/foundation/Sha256.h"
#include "base/foundation/Sqlite.h"

namespace qz::db {

FileIdentity FileIdentity::Of(std::string_view name, std::string_view bytes)
{
    return {std::string(name), static_cast<std::int64_t>(bytes.size()), qz::Sha256Hex(bytes)};
}

void CreateImportedFilesTable(qz::sql::Database& db)
{
    db.exec("CREATE TABLE IF NOT EXISTS T_IMPORTEDFILE (FILENAME TEXT NOT NULL, FILESIZE INTEGER NOT NULL, "
            "HASH TEXT NOT NULL, TOROKUYMD TEXT NOT NULL, PRIMARY KEY (FILENAME, FILESIZE, HASH));"
            "CREATE INDEX IF NOT EXISTS IX_IMPORTEDFILE_TOROKU ON T_IMPORTEDFILE(TOROKUYMD);");
}

bool IsImported(qz::sql::Database& db, const FileIdentity& id)
{
    auto stLease = db.cached("SELECT 1 FROM T_IMPORTEDFILE WHERE FILENAME = ?1 AND FILESIZE = ?2 AND HASH = ?3");
    qz::sql::Statement& st = *stLease;
    st.bindAll(id.name, id.size, id.hash);
    return st.step();
}

void MarkImported(qz::sql::Database& db, const FileIdentity& id, std::string_view stamp)
{
    auto stLease = db.cached("INSERT OR REPLACE INTO T_IMPORTEDFILE (FILENAME, FILESIZE, HASH, TOROKUYMD) "
                             "VALUES (?1, ?2, ?3, ?4)");
    qz::sql::Statement& st = *stLease;
    st.bindAll(id.name, id.size, id.hash, stamp);
    st.run();
}

void ForgetImportedBefore(qz::sql::Database& db, std::string_view stamp)
{
    qz::sql::Statement st(db, "DELETE FROM T_IMPORTEDFILE WHERE TOROKUYMD < ?1");
    st.bind(1, stamp);
    st.run();
}

} // namespace qz::db
