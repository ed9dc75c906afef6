/*
 * Runs the searches for patients, orders and instruments, deletes orders and builds the path of an
 * instrument's PDF. A search collects its conditions in a vector; Query turns them into one SELECT
 * with bound values and passes each row to a reader that fills the result. The readers watch the
 * row limit themselves and throw TooManyRows beyond it, so a caller gets the complete result or an
 * exception, not a shortened list.
 */
#include "main/masterviews/BrowseQueries.h"

#include "main/foundation/CodeNames.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"

namespace qz::masterviews {

namespace {

// Only the pointer to the SQL text is kept, so it must outlive the query; string literals do. One
// placeholder per condition is required because Query binds one value for each.
struct Condition {
    const char* sql;  // one "?"
    std::string value;
};

void Add(std::vector<Condition>& where, const char* sql, const std::optional<std::string>& value)
{
    if (value) where.push_back({sql, *value});
}

// Runs `select` with the conditions joined by AND, then `orderBy`; `read` is called per row.
template <typename Read>
void Query(qz::sql::Database& db, std::string select, const std::vector<Condition>& where, std::string_view orderBy,
           Read read)
{
    // Conditions "A = ?" and "B = ?" become " WHERE A = ? AND B = ?". The values are bound below
    // in the same order, SQL parameters counting from 1, so where[0] fills parameter 1.
    for (size_t i = 0; i < where.size(); ++i) select += (i == 0 ? " WHERE " : " AND ") + std::string(where[i].sql);
    select += " ORDER BY ";
    select += orderBy;
    qz::sql::Statement st(db, select);
    for (size_t i = 0; i < where.size(); ++i) st.bind(static_cast<int>(i) + 1, where[i].value);
    while (st.step()) read(st);
}

std::string TooMany(int limit) { return "抽出件数が" + std::to_string(limit) + "件を超えました。条件を指定してください。"; }

// Anything but 8 characters after trimming shows as blank; 8 characters for which DateEdit returns
// a negative result show as stored.
std::string BirthText(const std::string& stored)
{
    std::string shown;
    if (qz::Len(qz::Trim(stored)) != 8) return shown;   // characters, not bytes
    return qz::DateEdit(qz::Trim(stored), shown, "1") < 0 ? stored : shown;
}

} // namespace

// An empty box means no condition. Otherwise the caller's box is itself trimmed, and even if
// nothing remains the result holds a value, so the search still gets its condition.
std::optional<std::string> TakeBox(std::string& box)
{
    if (box.empty()) return std::nullopt;
    box = qz::Trim(box);
    return box;
}

std::string Anywhere(std::string_view text) { return "%" + std::string(text) + "%"; }

std::vector<HeldRow> SearchPatients(qz::sql::Database& db, const PatientSearch& s)
{
    std::vector<Condition> where;
    Add(where, "KANJYAID = ?", s.id);
    if (s.name) where.push_back({"SHIMEI LIKE ?", Anywhere(*s.name)});
    if (s.kana) where.push_back({"SHIMEIKANA LIKE ?", Anywhere(*s.kana)});
    std::vector<HeldRow> rows;
    Query(db, "SELECT KANJYAID, SHIMEI, SHIMEIKANA, BIRTHYMD, SEX FROM T_KANJYA", where, "KANJYAID",
          [&](const qz::sql::Statement& st) {
              // Tested before the row is added: exactly kHeldRowsMax rows pass, one more throws.
              if (static_cast<int>(rows.size()) == kHeldRowsMax) throw TooManyRows(TooMany(kHeldRowsMax));
              HeldRow& row = rows.emplace_back();
              row[0] = st.text(0);
              row[1] = st.text(1);
              row[2] = st.text(2);
              row[3] = BirthText(st.text(3));
              qz::NameEdit(st.text(4), row[4], "16");
          });
    return rows;
}

std::vector<HeldRow> SearchOrders(qz::sql::Database& db, const OrderSearch& s)
{
    std::vector<Condition> where;
    Add(where, "KANJYAID = ?", s.id);
    Add(where, "ORDERCD = ?", s.orderId);
    if (s.dates) {
        where.push_back({"KENSAYMD >= ?", s.dates->first});
        where.push_back({"KENSAYMD <= ?", s.dates->second});
    }
    if (s.kana) where.push_back({"KANJYAKANA LIKE ?", Anywhere(*s.kana)});
    std::vector<HeldRow> rows;
    Query(db, "SELECT KENSAYMD, ORDERCD, KENSAKIKICD, KANJYAID, KANJYANM FROM T_ORDER", where, "KENSAYMD, ORDERCD",
          [&](const qz::sql::Statement& st) {
              if (static_cast<int>(rows.size()) == kHeldRowsMax) throw TooManyRows(TooMany(kHeldRowsMax));
              HeldRow& row = rows.emplace_back();
              for (int c = 0; c < 5; ++c) row[static_cast<size_t>(c)] = st.text(c);
          });
    return rows;
}

// The argument order differs from a SearchOrders row, which holds date, order code, instrument
// code: pass row[0], row[2], row[1]. All three must match; otherwise nothing is deleted.
void DeleteOrder(qz::sql::Database& db, std::string_view ymd, std::string_view kikiCd, std::string_view orderCd)
{
    qz::sql::Statement st(db, "DELETE FROM T_ORDER WHERE KENSAYMD = ? AND KENSAKIKICD = ? AND ORDERCD = ?");
    st.bindAll(ymd, kikiCd, orderCd).run();
}

std::vector<InstrumentRow> SearchInstruments(qz::sql::Database& db, const std::optional<std::string>& name)
{
    // Present in every search, so a name condition comes second and is joined by AND.
    std::vector<Condition> where{{"KENSAKIKICD <> ?", ""}};
    if (name) where.push_back({"KENSAKIKINAME LIKE ?", Anywhere(*name)});
    std::vector<InstrumentRow> rows;
    Query(db, "SELECT KENSAKIKICD, KENSAKIKINAME, BAUDRATE, DATABITS, STOPBITS, PARITY, FLOW FROM T_KENSAINIT", where,
          "KENSAKIKICD", [&](const qz::sql::Statement& st) {
              if (static_cast<int>(rows.size()) == kInstrumentRowsMax) throw TooManyRows(TooMany(kInstrumentRowsMax));
              InstrumentRow& row = rows.emplace_back();
              row.code = st.text(0);
              row.name = st.text(1);
              // Columns 2 to 6 joined by hyphens: 9600, 8, 1, N, 0 give "9600-8-1-N-0".
              for (int c = 2; c <= 6; ++c) row.line += (c == 2 ? "" : "-") + st.text(c);
          });
    return rows;
}

std::optional<std::filesystem::path> ManualPath(const std::filesystem::path& pdfFolder, std::string_view code)
{
    if (code.size() != 4) return std::nullopt;
    // Digits only, so the code cannot bring a separator or dots into the path; "2360" gives
    // "2360.pdf" in pdfFolder. Whether that file exists is not checked.
    for (char c : code)
        if (c < '0' || c > '9') return std::nullopt;
    return pdfFolder / (std::string(code) + ".pdf");
}

} // namespace qz::masterviews
