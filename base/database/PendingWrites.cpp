#include "base/database/PendingWrites.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"

#include <cstdint>

namespace fs = std::filesystem;

namespace qz::db {

namespace {

// One write; the reason when it failed.
std::string Make(const PendingWrite& w)
{
    std::error_code ec;
    if (w.makeFolder) fs::create_directories(w.path.parent_path(), ec);
    if (!fs::is_directory(w.path.parent_path(), ec)) return "no folder " + w.path.parent_path().string();
    std::string bytes;
    // Appending rewrites the whole file, so that a reader never sees a line half written.
    if (w.append && fs::exists(w.path, ec) && !qz::ReadFileBytes(w.path, bytes)) return "cannot read " + w.path.string();
    bytes += w.bytes;
    std::string error;
    if (!qz::WriteFileAtomic(w.path, bytes, &error)) return error.empty() ? "cannot write " + w.path.string() : error;
    return {};
}

} // namespace

void CreatePendingWritesTable(qz::sql::Database& db)
{
    db.exec("CREATE TABLE IF NOT EXISTS T_PENDINGWRITE (ID INTEGER PRIMARY KEY AUTOINCREMENT, PATH TEXT NOT NULL, "
            "BYTES TEXT NOT NULL, APPEND INTEGER NOT NULL, MKDIR INTEGER NOT NULL)");
}

void AddPendingWrite(qz::sql::Database& db, const PendingWrite& write)
{
    auto st = db.cached("INSERT INTO T_PENDINGWRITE (PATH, BYTES, APPEND, MKDIR) VALUES (?1, ?2, ?3, ?4)");
    st->bindAll(write.path.string(), write.bytes, write.append ? 1 : 0, write.makeFolder ? 1 : 0);
    st->run();
}

std::vector<FailedWrite> FlushPendingWrites(qz::sql::Database& db)
{
    std::vector<FailedWrite> failed;
    struct Row {
        std::int64_t id;
        PendingWrite write;
    };
    std::vector<Row> rows;
    {
        qz::sql::Statement st(db, "SELECT 1 FROM T_PENDINGWRITE LIMIT 1");
        if (!st.step()) return failed;  // the usual case: no write lock taken
    }
    qz::sql::Transaction tx(db);
    {
        qz::sql::Statement st(db, "SELECT ID, PATH, BYTES, APPEND, MKDIR FROM T_PENDINGWRITE ORDER BY ID");
        while (st.step())
            rows.push_back({st.int64(0), {st.text(1), st.text(2), st.int64(3) != 0, st.int64(4) != 0}});
    }
    for (const Row& r : rows) {
        // The writes to one file keep their order: after one that failed, the later ones wait.
        bool after = false;
        for (const FailedWrite& f : failed) after = after || f.write.path == r.write.path;
        if (after) continue;
        if (std::string why = Make(r.write); !why.empty()) {
            failed.push_back({r.write, why});
            continue;
        }
        qz::sql::Statement del(db, "DELETE FROM T_PENDINGWRITE WHERE ID = ?1");
        del.bind(1, r.id);
        del.run();
    }
    tx.commit();
    return failed;
}

} // namespace qz::db
