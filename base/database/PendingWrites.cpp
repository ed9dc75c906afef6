#include "base/database/PendingWrites.h"

#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/SyncTogether.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace qz::db {

namespace {

struct Row {
    std::int64_t id;
    PendingWrite write;
    std::optional<std::uintmax_t> at;  // an append: where the file ended when it was planned
};

std::vector<Row> Rows(qz::sql::Database& db)
{
    std::vector<Row> rows;
    qz::sql::Statement st(db, "SELECT ID, PATH, BYTES, APPEND, MKDIR, APPENDAT FROM T_PENDINGWRITE ORDER BY ID");
    while (st.step()) {
        Row r{st.int64(0), {st.text(1), st.text(2), st.int64(3) != 0, st.int64(4) != 0}, std::nullopt};
        if (!st.isNull(5)) r.at = static_cast<std::uintmax_t>(st.int64(5));
        rows.push_back(std::move(r));
    }
    return rows;
}

// An append that a crash cut off from the removal of its row: its bytes stand where it was planned.
bool Made(const Row& r) { return r.write.append && r.at && qz::StillToAppend(r.write.path, r.write.bytes, *r.at).empty(); }

// One write, left for `together` to flush; the reason when it failed.
std::string Make(const Row& r, qz::SyncTogether& together)
{
    const PendingWrite& w = r.write;
    std::error_code ec;
    if (w.makeFolder) fs::create_directories(w.path.parent_path(), ec);
    if (!fs::is_directory(w.path.parent_path(), ec)) return "no folder " + w.path.parent_path().string();
    std::string error;
    if (w.append) {
        // In place, and only where it was planned: there a retry finds it. A file that changed
        // meanwhile is planned again at the next flush.
        if (!r.at) return w.path.string() + " changed while the write waited";
        qz::AppendOptions at;
        at.at = r.at;
        at.together = &together;
        if (!qz::AppendToFile(w.path, w.bytes, &error, at))
            return errno == ESTALE ? w.path.string() + " changed while the write waited" : error;
        return {};
    }
    if (!qz::WriteFileAtomic(w.path, w.bytes, &error, qz::FileSync::ReaderSafeOnly))
        return error.empty() ? "cannot write " + w.path.string() : error;
    together.File(w.path);
    return {};
}

// Where each append that is not made yet will begin: the file's length, after the appends to it
// before this one. Committed before any of them is made, so that a crash between an append and
// the removal of its row leaves the row saying where to look.
void PlanAppends(qz::sql::Database& db)
{
    qz::sql::Transaction tx(db);
    std::map<std::string, std::uintmax_t> ends;
    for (const Row& r : Rows(db)) {
        if (!r.write.append || Made(r)) continue;
        const std::string key = r.write.path.string();
        auto end = ends.find(key);
        if (end == ends.end()) end = ends.emplace(key, qz::AppendPlace(r.write.path).value_or(0)).first;
        if (r.at != end->second) {
            qz::sql::Statement up(db, "UPDATE T_PENDINGWRITE SET APPENDAT = ?1 WHERE ID = ?2");
            up.bind(1, static_cast<std::int64_t>(end->second));
            up.bind(2, r.id);
            up.run();
        }
        end->second += r.write.bytes.size();
    }
    tx.commit();
}

} // namespace

void AddPendingWrite(qz::sql::Database& db, const PendingWrite& write)
{
    auto st = db.cached("INSERT INTO T_PENDINGWRITE (PATH, BYTES, APPEND, MKDIR) VALUES (?1, ?2, ?3, ?4)");
    st->bindAll(write.path.string(), write.bytes, write.append ? 1 : 0, write.makeFolder ? 1 : 0);
    st->run();
}

std::vector<FailedWrite> FlushPendingWrites(qz::sql::Database& db)
{
    std::vector<FailedWrite> failed;
    {
        qz::sql::Statement st(db, "SELECT 1 FROM T_PENDINGWRITE LIMIT 1");
        if (!st.step()) return failed;  // the usual case: no write lock taken
    }
    PlanAppends(db);
    qz::sql::Transaction tx(db);
    // The writes are made, then flushed together, and only then forgotten.
    qz::SyncTogether together;
    std::vector<PendingWrite> made;
    for (const Row& r : Rows(db)) {
        // The writes to one file keep their order: after one that failed, the later ones wait.
        bool after = false;
        for (const FailedWrite& f : failed) after = after || f.write.path == r.write.path;
        if (after) continue;
        if (!Made(r)) {
            if (std::string why = Make(r, together); !why.empty()) {
                failed.push_back({r.write, why});
                continue;
            }
            made.push_back(r.write);
            qz::KillPointForTests("pending-written");
        }
        qz::sql::Statement del(db, "DELETE FROM T_PENDINGWRITE WHERE ID = ?1");
        del.bind(1, r.id);
        del.run();
    }
    if (std::string why; !together.Sync(&why)) {
        // Not known to be on disk: they stay recorded (the transaction is not committed) and are
        // made again at the next flush, where an append finds its bytes at their place.
        for (PendingWrite& w : made)
            failed.push_back({std::move(w), why});
        return failed;
    }
    tx.commit();
    return failed;
}

} // namespace qz::db
