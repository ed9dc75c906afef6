#include "main/database/PendingSends.h"

#include "base/database/Kanjya.h"
#include "base/foundation/Sqlite.h"

#include <algorithm>
#include <array>

namespace qz::db {

namespace {

// A statement of the key that returns no rows.
void RunForKey(qz::sql::Database& db, std::string_view sql, std::string_view keyNo)
{
    auto stLease = db.cached(sql);
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    st.run();
}

void ForgetPlannedSteps(qz::sql::Database& db, std::string_view keyNo)
{
    RunForKey(db, "DELETE FROM T_SENDPLANNED WHERE KEYNO = ?1", keyNo);
}

// Whether a send left marks or plans for the key (a database without the send's tables has none).
bool SendProgressKept(qz::sql::Database& db, std::string_view keyNo)
{
    if (!db.tableExists("T_SENDDELIVERED")) return false;
    auto stLease = db.cached("SELECT 1 WHERE EXISTS (SELECT 1 FROM T_SENDDELIVERED WHERE KEYNO = ?1) "
                             "OR EXISTS (SELECT 1 FROM T_SENDPLANNED WHERE KEYNO = ?1)");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    return st.step();
}

// Columns that say how the record stands, not what it holds.
bool BookkeepingColumn(const std::string& column)
{
    static const std::array<std::string_view, 6> names{"STATUS", "SENDMSG", "TOROKUYMD", "HENKOYMD", "KOSINYMD",
                                                       "DELETEFLG"};
    return std::find(names.begin(), names.end(), column) != names.end();
}

// Every row of the query as one text, column by column (a NULL reads as the empty text it is
// sent as).
void AddRows(qz::sql::Database& db, std::string_view sql, std::string_view keyNo, std::vector<std::string>& rows)
{
    auto stLease = db.cached(sql);
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    while (st.step()) {
        std::string row;
        for (int c = 0; c < st.columnCount(); ++c) {
            if (BookkeepingColumn(st.columnName(c))) continue;
            row += st.text(c);
            row += '\x1f';
        }
        rows.push_back(std::move(row));
    }
}

// What the sends read of the patient of the record's header (the writers send the birth date and
// the kana name from it), one text; empty when there is no header or no patient row.
std::string PatientValues(qz::sql::Database& db, std::string_view keyNo)
{
    auto stLease = db.cached("SELECT KANJYAID FROM T_KENSAHEAD WHERE KEYNO = ?1");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    if (!st.step()) return {};
    const std::string id = st.text(0);
    st.reset();
    return KanjyaSentText(db, id);
}

// The header and item values of the record, and what the sends read of its patient; the items in
// no order of their own, so that items stored again as they were (a writer that replaces them all)
// read the same.
std::vector<std::string> RecordValues(qz::sql::Database& db, std::string_view keyNo)
{
    std::vector<std::string> values;
    AddRows(db, "SELECT * FROM T_KENSAHEAD WHERE KEYNO = ?1", keyNo, values);
    values.emplace_back();
    values.push_back(PatientValues(db, keyNo));
    values.emplace_back();
    const auto items = values.size();
    AddRows(db, "SELECT * FROM T_KENSABODY WHERE KEYNO = ?1", keyNo, values);
    std::sort(values.begin() + static_cast<std::ptrdiff_t>(items), values.end());
    return values;
}

} // namespace

void MarkSendPending(qz::sql::Database& db, std::string_view keyNo)
{
    RunForKey(db, "INSERT OR IGNORE INTO T_SENDPENDING (KEYNO) VALUES (?1)", keyNo);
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
    RunForKey(db, "DELETE FROM T_SENDPENDING WHERE KEYNO = ?1", keyNo);
    if (everyTargetTookIt) ForgetTargetsDelivered(db, keyNo);
    ForgetPlannedSteps(db, keyNo);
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
    RunForKey(db, "DELETE FROM T_SENDDELIVERED WHERE KEYNO = ?1", keyNo);
}

RecordValuesWatch::RecordValuesWatch(qz::sql::Database& db, std::string_view keyNo) : db_(db), keyNo_(keyNo)
{
    if (SendProgressKept(db_, keyNo_)) before_ = RecordValues(db_, keyNo_);
}

void RecordValuesWatch::Settle()
{
    if (!before_ || RecordValues(db_, keyNo_) == *before_) return;
    ForgetTargetsDelivered(db_, keyNo_);
    ForgetPlannedSteps(db_, keyNo_);
    before_.reset();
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
