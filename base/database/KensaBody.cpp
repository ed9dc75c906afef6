/*
 * Writes, reads and removes the item rows of a record in T_KENSABODY, kept in order by the
 * four-digit text in RENBAN. The multi-line saves pull windows from a LineFeed until one has no
 * lines, number new rows through NextPosition and insert them through a RowInserter, all inside
 * one WriteScope. They differ in what becomes of the rows already there: replaced, kept, updated
 * by item code, or cleared of one code. KensaDelete only flags the header; KensaPurge removes
 * flagged headers with their items.
 */
#include "base/database/KensaBody.h"

#include "base/database/DbClock.h"
#include "base/database/DbDetail.h"
#include "base/database/KensaHead.h"
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"

namespace qz::db {
namespace {

using qz::sql::Statement;

// The detail window's free-entry items sit at these positions; received and entered items stay
// below them.
constexpr std::int64_t kFreeEntryFirst = 9998;

// Positions are four digits, so that the readers, which sort them as text, take the items in
// their order: a record that would need a position past the last one below the free entries is
// refused whole (its writer's transaction leaves the rows as they were) instead of one growing
// to five digits.
std::int64_t NextPosition(std::int64_t pos)
{
    ++pos;
    // The last position given out is 9997: 9996 moves on to it, while 9997 would become 9998 and
    // throws.
    if (pos >= kFreeEntryFirst)
        throw RecordFull("明細が" + std::to_string(kFreeEntryFirst - 1) + "件を超えるため登録できません");
    return pos;
}

// Highest position of the key's rows other than the free-entry positions (0 when none).
std::int64_t HighestPosition(Database& db, std::string_view keyNo)
{
    auto stLease = db.cached("SELECT MAX(CAST(RENBAN AS INTEGER)) FROM T_KENSABODY WHERE KEYNO = ?1"
                     " AND CAST(RENBAN AS INTEGER) NOT IN (9998, 9999)");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    // MAX over no rows still returns one row holding NULL, so the null test is what gives 0 for a
    // key without items.
    return st.step() && !st.isNull(0) ? st.int64(0) : 0;
}

// Item columns of a line, in the order the writers set them.
struct ColumnMap {
    const char* column;
    // Index into a JyusinData line, one less than the field's number in the result record.
    int field;
};
// KOMOKU07 must stay last: the shorter count leaves it out by cutting off the end of this table. A
// new entry changes both counts below.
constexpr ColumnMap kLineColumns[] = {
    {"KENSACD", 7},   {"KENSANAME", 8}, {"IJYOFLG", 9},   {"KIJYUNFROM", 10}, {"KIJYUNTO", 11},
    {"OPTION", 12},   {"KENSADT", 13},  {"TANI", 14},     {"KAISYA", 15},     {"KOMOKU01", 18},
    {"KOMOKU02", 20}, {"KOMOKU03", 21}, {"KOMOKU04", 22}, {"KOMOKU05", 23},   {"KOMOKU06", 24},
    {"KOMOKU07", 17},
};
constexpr int kColumnsWithExtra = 16;
constexpr int kColumnsWithoutExtra = 15;  // manual entry leaves KOMOKU07 out

// Writes lines as new rows through one prepared insert.
class RowInserter {
public:
    RowInserter(Database& db, bool withExtraValue)
        : count_(withExtraValue ? kColumnsWithExtra : kColumnsWithoutExtra), st_(db.cached(Sql(count_)))
    {
    }
    void insert(std::string_view keyNo, std::int64_t position, const JyusinData& data, int line)
    {
        // Every parameter is bound again below.
        st_->rewind();
        // Key and position take parameters 1 and 2, the columns start at 3 and the stamp follows
        // them: with 16 columns they fill 3 to 18 and the stamp is 19.
        st_->bind(1, keyNo).bind(2, detail::Renban4(position));
        for (int i = 0; i < count_; ++i)
            st_->bind(3 + i, data.at(line, kLineColumns[i].field));
        // Each row carries the time it was written.
        st_->bind(3 + count_, NowStamp());
        st_->run();
    }

private:
    static std::string Sql(int count)
    {
        std::string cols = "KEYNO,RENBAN", params = "?,?";
        for (int i = 0; i < count; ++i) {
            cols += "," + qz::sql::QuoteIdent(kLineColumns[i].column);
            params += ",?";
        }
        return "INSERT INTO T_KENSABODY (" + cols + ",TOROKUYMD) VALUES (" + params + ",?)";
    }
    // Must stay declared before st_: members are initialised in this order, and Sql(count_) reads
    // it.
    int count_;
    qz::sql::CachedStatement st_;
};

void DeleteRows(Database& db, std::string_view keyNo)
{
    auto stLease = db.cached("DELETE FROM T_KENSABODY WHERE KEYNO = ?1");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo).run();
}

// Replace all rows (or, appending, keep them) and write the fed lines in order.
void WriteLines(Database& db, std::string_view keyNo, const LineFeed& lines, bool append, bool withExtraValue)
{
    // The first window is checked before anything is deleted: without data, or with an empty
    // KENSACD (field 7) in its first line, the stored rows stay as they are.
    LineWindow w = lines();
    if (!w.data || w.data->at(0, 7).empty())
        return;
    detail::WriteScope scope(db);
    // A replaced record starts at 0001; appending after 0012 goes on with 0013. DeleteRows takes
    // the free-entry positions as well, whereas appending keeps them.
    std::int64_t pos = 0;
    if (append)
        pos = HighestPosition(db, keyNo);
    else
        DeleteRows(db, keyNo);
    RowInserter ins(db, withExtraValue);
    // The feed is called again inside the scope, so an exception from it, or RecordFull from
    // NextPosition, rolls back and the deleted rows return.
    for (; w.count > 0; w = lines()) {
        for (int i = 0; i < w.count; ++i) {
            pos = NextPosition(pos);
            ins.insert(keyNo, pos, *w.data, i);
        }
    }
    scope.commit();
}

} // namespace

LineFeed WholeLines(const JyusinData& data, int lastLine)
{
    // The feed holds a reference, so `data` must outlive it. The second call returns the default
    // window, which ends the writers' loops.
    return [&data, lastLine, given = false]() mutable {
        if (given)
            return LineWindow{};
        given = true;
        // lastLine is an index and the window wants a count: 0 gives one line.
        return LineWindow{&data, lastLine + 1};
    };
}

void KensaBodySave(Database& db, std::string_view keyNo, const JyusinData& data, int lastLine,
                   std::string_view kikiCd)
{
    KensaBodySave(db, keyNo, WholeLines(data, lastLine), kikiCd);
}

// For other instruments a second save of the same key replaces the first; for 2360 its lines are
// added after those already stored.
void KensaBodySave(Database& db, std::string_view keyNo, const LineFeed& lines, std::string_view kikiCd)
{
    // Instrument 2360 gathers the items of all result files of one sample in one record.
    WriteLines(db, keyNo, lines, kikiCd == "2360", true);
}

void KensaBodySaveEntry(Database& db, std::string_view keyNo, const JyusinData& data, int lastLine)
{
    // Without the extra value KOMOKU07 is not named in the insert and takes the column's default.
    WriteLines(db, keyNo, WholeLines(data, lastLine), false, false);
}

void KensaBodySaveCD(Database& db, std::string_view keyNo, const JyusinData& data, int lastLine)
{
    KensaBodySaveCD(db, keyNo, WholeLines(data, lastLine));
}

// Merges by item code: a stored item is overwritten and keeps its position, a new one goes after
// the highest. With A at 0001 and B at 0002, the lines B and C update 0002 and insert 0003.
void KensaBodySaveCD(Database& db, std::string_view keyNo, const LineFeed& lines)
{
    LineWindow w = lines();
    if (w.count <= 0)
        return;
    detail::WriteScope scope(db);
    std::int64_t pos = HighestPosition(db, keyNo);
    RowInserter ins(db, true);
    // When a code is stored more than once, the row with the lowest position is updated and the
    // others stay.
    auto findLease = db.cached("SELECT rowid FROM T_KENSABODY WHERE KEYNO = ?1 AND KENSACD = ?2 ORDER BY RENBAN LIMIT 1");
    qz::sql::Statement& find = *findLease;
    std::string updateSql = "UPDATE T_KENSABODY SET ";
    for (const auto& c : kLineColumns)
        updateSql += qz::sql::QuoteIdent(c.column) + "=?,";
    // The placeholders follow kLineColumns, then stamp and rowid: 1 to 16, 17 and 18. Every column
    // is set, so a field the line lacks overwrites the stored value with empty text.
    updateSql += "TOROKUYMD=? WHERE rowid=?";
    auto updateLease = db.cached(updateSql);
    qz::sql::Statement& update = *updateLease;
    for (; w.count > 0; w = lines()) {
        const JyusinData& data = *w.data;
        for (int i = 0; i < w.count; ++i) {
            // Searched afresh for each line, so a code repeated in the feed finds the row its
            // earlier line inserted, and the last line wins.
            find.reset();
            find.bindAll(keyNo, data.at(i, 7));
            if (find.step()) {
                std::int64_t rowid = find.int64(0);
                update.reset();
                int b = 1;
                for (const auto& c : kLineColumns)
                    update.bind(b++, data.at(i, c.field));
                update.bind(b++, NowStamp());
                update.bind(b, rowid);
                update.run();
            } else {
                pos = NextPosition(pos);
                ins.insert(keyNo, pos, data, i);
            }
        }
    }
    scope.commit();
}

void KensaBodySaveRenban(Database& db, std::string_view keyNo, const JyusinData& data, int lastLine)
{
    KensaBodySaveRenban(db, keyNo, WholeLines(data, lastLine));
}

// Removes the rows with the first line's item code, then adds all fed lines at the end. Other
// codes are not looked up, so later lines with a stored code stand beside the old row.
void KensaBodySaveRenban(Database& db, std::string_view keyNo, const LineFeed& lines)
{
    LineWindow w = lines();
    if (!w.data || w.data->at(0, 7).empty())
        return;
    detail::WriteScope scope(db);
    // Read before the delete, so that a freed position is not used again: if the removed item held
    // the highest one, 0005, the first new row still gets 0006.
    std::int64_t pos = HighestPosition(db, keyNo);
    {
        auto delLease = db.cached("DELETE FROM T_KENSABODY WHERE KEYNO = ?1 AND KENSACD = ?2");
        qz::sql::Statement& del = *delLease;
        del.bindAll(keyNo, w.data->at(0, 7)).run();
    }
    RowInserter ins(db, true);
    for (; w.count > 0; w = lines()) {
        for (int i = 0; i < w.count; ++i) {
            pos = NextPosition(pos);
            ins.insert(keyNo, pos, *w.data, i);
        }
    }
    scope.commit();
}

// Puts an item without a result at a given position, replacing the row that held it. The position
// does not pass through NextPosition, so 9998 and 9999 can be written here.
void KensaBodySaveOne(Database& db, std::string_view keyNo, int position, std::string_view itemCd,
                      std::string_view itemName)
{
    detail::WriteScope scope(db);
    std::string renban = detail::Renban4(position);
    {
        auto delLease = db.cached("DELETE FROM T_KENSABODY WHERE KEYNO = ?1 AND RENBAN = ?2");
        qz::sql::Statement& del = *delLease;
        del.bindAll(keyNo, renban).run();
    }
    detail::InsertRow(db, "T_KENSABODY",
                      {{"KEYNO", std::string(keyNo)}, {"RENBAN", renban}, {"KENSACD", std::string(itemCd)},
                       {"KENSANAME", std::string(itemName)}, {"IJYOFLG", ""}, {"KIJYUNFROM", ""},
                       {"KIJYUNTO", ""}, {"OPTION", ""}, {"KENSADT", ""}, {"TANI", ""}, {"KAISYA", ""},
                       {"KOMOKU01", ""}, {"KOMOKU02", ""}, {"KOMOKU03", ""}, {"KOMOKU04", ""},
                       {"KOMOKU05", ""}, {"KOMOKU06", ""}, {"TOROKUYMD", NowStamp()}});
    scope.commit();
}

// Empty text is returned both for a missing item and for one stored without a value.
std::string KensaDtGet(Database& db, std::string_view keyNo, std::string_view itemCd)
{
    auto stLease = db.cached("SELECT KENSADT FROM T_KENSABODY WHERE KEYNO = ?1 AND KENSACD = ?2 ORDER BY RENBAN LIMIT 1");
    qz::sql::Statement& st = *stLease;
    st.bindAll(keyNo, itemCd);
    return st.step() ? st.text(0) : std::string();
}

// Looks only at the row with the lowest position: if that one is empty the answer is 0, even when
// later items have values.
int KensaDtCheck(Database& db, std::string_view keyNo)
{
    auto stLease = db.cached("SELECT KENSADT FROM T_KENSABODY WHERE KEYNO = ?1 ORDER BY RENBAN LIMIT 1");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    return st.step() && !st.text(0).empty() ? 1 : 0;
}

// The first-row answer of KensaDtCheck as a bool; the other rows are not read.
bool KensaDtGetAll(Database& db, std::string_view keyNo)
{
    return KensaDtCheck(db, keyNo) == 1;
}

std::string KensaRenbanGet(Database& db, std::string_view keyNo, std::string_view itemCd)
{
    auto stLease = db.cached("SELECT RENBAN FROM T_KENSABODY WHERE KEYNO = ?1 AND KENSACD = ?2 ORDER BY RENBAN LIMIT 1");
    qz::sql::Statement& st = *stLease;
    st.bindAll(keyNo, itemCd);
    return st.step() ? st.text(0) : std::string();
}

// The item rows stay in place until KensaPurge; an unknown key changes nothing.
void KensaDelete(Database& db, std::string_view keyNo)
{
    detail::WriteScope scope(db);
    detail::UpdateWhere(db, "T_KENSAHEAD",
                        {{"DELETEFLG", "1"}, {"STATUS", status::Deleted}, {"HENKOYMD", NowStamp()}}, "KEYNO = ?",
                        {keyNo});
    scope.commit();
}

int KensaPurge(Database& db)
{
    detail::WriteScope scope(db);
    // Remember the highest key before rows go, so that KeyNoNew never hands a purged key out again.
    std::string top = KeyNoNew(db);
    if (!db.tableExists("T_KEYNOLAST"))
        CreateResultsSchema(db);
    {
        auto stLease = db.cached("UPDATE T_KEYNOLAST SET KEYNO = ?1 WHERE ID = 1");
        qz::sql::Statement& st = *stLease;
        // KeyNoNew gives the next key, so one less is the highest used: "00000043" stores
        // "00000042".
        st.bind(1, detail::Key8(detail::DigitsValue(top) - 1)).run();
        // No row changed means the single row with ID 1 does not exist yet.
        if (db.changes() == 0) {
            auto insLease = db.cached("INSERT INTO T_KEYNOLAST(ID, KEYNO) VALUES (1, ?1)");
            qz::sql::Statement& ins = *insLease;
            ins.bind(1, detail::Key8(detail::DigitsValue(top) - 1)).run();
        }
    }
    // Items go first because they are found through their flagged headers, which the next
    // statement removes.
    db.exec("DELETE FROM T_KENSABODY WHERE KEYNO IN (SELECT KEYNO FROM T_KENSAHEAD WHERE DELETEFLG = '1')");
    db.exec("DELETE FROM T_KENSAHEAD WHERE DELETEFLG = '1'");
    // Read right after the header delete, so the result counts records, not item rows.
    int removed = db.changes();
    scope.commit();
    return removed;
}

} // namespace qz::db
