#include "main/database/PendingSends.h"

#include "base/foundation/Sqlite.h"

namespace qz::db {

void CreatePendingSendsTable(qz::sql::Database& db)
{
    db.exec("CREATE TABLE IF NOT EXISTS T_SENDPENDING (KEYNO TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID");
    db.exec("CREATE TABLE IF NOT EXISTS T_SENDDELIVERED (KEYNO TEXT NOT NULL, WRITER TEXT NOT NULL, "
            "PRIMARY KEY (KEYNO, WRITER)) WITHOUT ROWID");
    db.exec("CREATE TABLE IF NOT EXISTS T_SENDPLANNED (KEYNO TEXT NOT NULL, WRITER TEXT NOT NULL, STEP INTEGER NOT NULL, "
            "KIND INTEGER NOT NULL, PATH TEXT NOT NULL, OTHER TEXT NOT NULL, BYTES BLOB NOT NULL, APPENDAT INTEGER, "
            "PRIMARY KEY (KEYNO, WRITER, STEP)) WITHOUT ROWID");
}

void MarkSendPending(qz::sql::Database& db, std::string_view keyNo)
{
    auto stLease = db.cached("INSERT OR IGNORE INTO T_SENDPENDING (KEYNO) VALUES (?1)");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    st.run();
}

bool SendPending(qz::sql::Database& db, std::string_view keyNo)
{
    auto stLease = db.cached("SELECT 1 FROM T_SENDPENDING WHERE KEYNO = ?1");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    return st.step();
}

std::vector<std::string> PendingSends(qz::sql::Database& db)
{
    std::vector<std::string> keys;
    qz::sql::Statement st(db, "SELECT KEYNO FROM T_SENDPENDING ORDER BY KEYNO");
    while (st.step()) keys.push_back(st.text(0));
    return keys;
}

void ClearSendPending(qz::sql::Database& db, std::string_view keyNo, bool everyTargetTookIt)
{
    auto stLease = db.cached("DELETE FROM T_SENDPENDING WHERE KEYNO = ?1");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    st.run();
    if (everyTargetTookIt) ForgetTargetsDelivered(db, keyNo);
    auto plannedLease = db.cached("DELETE FROM T_SENDPLANNED WHERE KEYNO = ?1");
    qz::sql::Statement& planned = *plannedLease;
    planned.bind(1, keyNo);
    planned.run();
}

void MarkTargetDelivered(qz::sql::Database& db, std::string_view keyNo, std::string_view writer)
{
    qz::sql::Transaction tx(db);
    {
        auto plannedLease = db.cached("DELETE FROM T_SENDPLANNED WHERE KEYNO = ?1 AND WRITER = ?2");
        qz::sql::Statement& planned = *plannedLease;
        planned.bind(1, keyNo);
        planned.bind(2, writer);
        planned.run();
    }
    auto stLease = db.cached("INSERT OR IGNORE INTO T_SENDDELIVERED (KEYNO, WRITER) VALUES (?1, ?2)");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    st.bind(2, writer);
    st.run();
    tx.commit();
}

bool TargetDelivered(qz::sql::Database& db, std::string_view keyNo, std::string_view writer)
{
    auto stLease = db.cached("SELECT 1 FROM T_SENDDELIVERED WHERE KEYNO = ?1 AND WRITER = ?2");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    st.bind(2, writer);
    return st.step();
}

void ForgetTargetsDelivered(qz::sql::Database& db, std::string_view keyNo)
{
    auto doneLease = db.cached("DELETE FROM T_SENDDELIVERED WHERE KEYNO = ?1");
    qz::sql::Statement& done = *doneLease;
    done.bind(1, keyNo);
    done.run();
}

void PlanStep(qz::sql::Database& db, std::string_view keyNo, std::string_view writer, const PlannedStep& step)
{
    auto stLease = db.cached("INSERT OR REPLACE INTO T_SENDPLANNED (KEYNO, WRITER, STEP, KIND, PATH, OTHER, BYTES, "
                             "APPENDAT) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8 "
                             "WHERE EXISTS (SELECT 1 FROM T_SENDPENDING WHERE KEYNO = ?1)");
    qz::sql::Statement& st = *stLease;
    st.bindAll(keyNo, writer, step.step, step.kind, step.path, step.other, step.bytes);
    if (step.at) st.bind(8, static_cast<std::int64_t>(*step.at));
    else st.bindNull(8);
    st.run();
}

std::vector<PlannedStep> PlannedSteps(qz::sql::Database& db, std::string_view keyNo, std::string_view writer)
{
    std::vector<PlannedStep> steps;
    auto stLease = db.cached("SELECT STEP, KIND, PATH, OTHER, BYTES, APPENDAT FROM T_SENDPLANNED "
                             "WHERE KEYNO = ?1 AND WRITER = ?2 ORDER BY STEP");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    st.bind(2, writer);
    while (st.step()) {
        PlannedStep s{static_cast<int>(st.int64(0)), static_cast<int>(st.int64(1)), st.text(2), st.text(3), st.text(4),
                      std::nullopt};
        if (!st.isNull(5)) s.at = static_cast<std::uintmax_t>(st.int64(5));
        steps.push_back(std::move(s));
    }
    return steps;
}

} // namespace qz::db
