#include "main/database/PendingSends.h"

#include "base/foundation/Sqlite.h"

namespace qz::db {

void CreatePendingSendsTable(qz::sql::Database& db)
{
    db.exec("CREATE TABLE IF NOT EXISTS T_SENDPENDING (KEYNO TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID");
    db.exec("CREATE TABLE IF NOT EXISTS T_SENDDELIVERED (KEYNO TEXT NOT NULL, WRITER TEXT NOT NULL, "
            "PRIMARY KEY (KEYNO, WRITER)) WITHOUT ROWID");
}

void MarkSendPending(qz::sql::Database& db, std::string_view keyNo)
{
    auto stLease = db.cached("INSERT OR IGNORE INTO T_SENDPENDING (KEYNO) VALUES (?1)");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    st.run();
}

std::vector<std::string> PendingSends(qz::sql::Database& db)
{
    std::vector<std::string> keys;
    qz::sql::Statement st(db, "SELECT KEYNO FROM T_SENDPENDING ORDER BY KEYNO");
    while (st.step()) keys.push_back(st.text(0));
    return keys;
}

void ClearSendPending(qz::sql::Database& db, std::string_view keyNo)
{
    auto stLease = db.cached("DELETE FROM T_SENDPENDING WHERE KEYNO = ?1");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    st.run();
    auto doneLease = db.cached("DELETE FROM T_SENDDELIVERED WHERE KEYNO = ?1");
    qz::sql::Statement& done = *doneLease;
    done.bind(1, keyNo);
    done.run();
}

void MarkTargetDelivered(qz::sql::Database& db, std::string_view keyNo, std::string_view writer)
{
    auto stLease = db.cached("INSERT OR IGNORE INTO T_SENDDELIVERED (KEYNO, WRITER) SELECT ?1, ?2 "
                             "WHERE EXISTS (SELECT 1 FROM T_SENDPENDING WHERE KEYNO = ?1)");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    st.bind(2, writer);
    st.run();
}

bool TargetDelivered(qz::sql::Database& db, std::string_view keyNo, std::string_view writer)
{
    auto stLease = db.cached("SELECT 1 FROM T_SENDDELIVERED WHERE KEYNO = ?1 AND WRITER = ?2");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    st.bind(2, writer);
    return st.step();
}

} // namespace qz::db
