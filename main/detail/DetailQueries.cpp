#include "main/detail/DetailQueries.h"

#include "base/foundation/Sqlite.h"

namespace qz::detail {
namespace {

const char* DeletedFilter(bool showDeleted) { return showDeleted ? "" : " AND STATUS <> '98'"; }

Row ReadRow(const qz::sql::Statement& st)
{
    Row r;
    for (int c = 0; c < st.columnCount(); ++c) r.set(st.columnName(c), st.text(c));
    return r;
}

std::vector<Row> ReadRows(qz::sql::Statement& st)
{
    std::vector<Row> rows;
    while (st.step()) rows.push_back(ReadRow(st));
    return rows;
}

} // namespace

std::optional<Row> ReadHeader(Database& db, std::string_view keyNo, bool showDeleted)
{
    qz::sql::Statement st(db, std::string("SELECT * FROM T_KENSAHEAD WHERE KEYNO = ?1") + DeletedFilter(showDeleted));
    st.bind(1, keyNo);
    if (!st.step()) return std::nullopt;
    return ReadRow(st);
}

std::optional<Row> NeighbourHeader(Database& db, std::string_view kanjyaId, std::string_view positionKey,
                                   std::string_view keyNo, Direction dir, bool showDeleted)
{
    const bool prev = dir == Direction::Previous;
    std::string sql = "SELECT * FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND ("
                      "IFNULL(KENSAYMD,'') || IFNULL(KENSAHM,'') ";
    sql += prev ? "< ?2" : "> ?2";
    sql += " OR (IFNULL(KENSAYMD,'') || IFNULL(KENSAHM,'') = ?2 AND KEYNO ";
    sql += prev ? "< ?3" : "> ?3";
    sql += "))";
    sql += DeletedFilter(showDeleted);
    sql += prev ? " ORDER BY KENSAYMD DESC, KENSAHM DESC, KEYNO DESC" : " ORDER BY KENSAYMD, KENSAHM, KEYNO";
    sql += " LIMIT 1";
    qz::sql::Statement st(db, sql);
    st.bindAll(kanjyaId, positionKey, keyNo);
    if (!st.step()) return std::nullopt;
    return ReadRow(st);
}

std::vector<ItemRow> ReadItems(Database& db, std::string_view keyNo)
{
    qz::sql::Statement st(db, "SELECT KEYNO, RENBAN, KENSACD, KENSANAME, IJYOFLG, KIJYUNFROM, KIJYUNTO, "
                              "KENSADT, TANI, KOMOKU01 FROM T_KENSABODY WHERE KEYNO = ?1 ORDER BY RENBAN");
    st.bind(1, keyNo);
    std::vector<ItemRow> items;
    while (st.step()) {
        items.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6),
                         st.text(7), st.text(8), st.text(9)});
    }
    return items;
}

std::vector<Row> DayHeaders(Database& db, std::string_view kanjyaId, std::string_view ymd, bool showDeleted)
{
    qz::sql::Statement st(db, std::string("SELECT * FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAYMD = ?2") +
                                  DeletedFilter(showDeleted) + " ORDER BY KENSAHM, KEYNO");
    st.bindAll(kanjyaId, ymd);
    return ReadRows(st);
}

std::vector<Row> NeighbourDayHeaders(Database& db, std::string_view kanjyaId, std::string_view ymd,
                                     Direction dir, bool showDeleted)
{
    const bool prev = dir == Direction::Previous;
    // The nearest day first, then every record of that day, latest first.
    std::string day = std::string("SELECT ") + (prev ? "MAX" : "MIN") +
                      "(KENSAYMD) FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAYMD " + (prev ? "<" : ">") +
                      " ?2" + DeletedFilter(showDeleted);
    qz::sql::Statement st(db, "SELECT * FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAYMD = (" + day + ")" +
                                  DeletedFilter(showDeleted) + " ORDER BY KENSAHM DESC, KEYNO DESC");
    st.bindAll(kanjyaId, ymd);
    return ReadRows(st);
}

std::vector<Row> SeriesHeaders(Database& db, std::string_view kanjyaId, std::string_view kikiCd,
                               std::string_view untilYmdHm, bool showDeleted, int limit)
{
    qz::sql::Statement st(db, std::string("SELECT * FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAKIKICD = ?2 AND "
                                          "KENSAYMD || KENSAHM <= ?3") +
                                  DeletedFilter(showDeleted) + " ORDER BY KENSAYMD DESC, KENSAHM DESC, KEYNO DESC LIMIT ?4");
    st.bindAll(kanjyaId, kikiCd, untilYmdHm, limit);
    return ReadRows(st);
}

std::optional<ItemRow> ReadItem(Database& db, std::string_view keyNo, std::string_view renban)
{
    for (ItemRow& item : ReadItems(db, keyNo))
        if (item.renban == renban) return std::move(item);
    return std::nullopt;
}

} // namespace qz::detail
