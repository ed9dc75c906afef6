/*
 * Gives the database routines an atomic write scope, fixed-width number text with its reverse, and
 * row writes built from column lists. A WriteScope left without commit() rolls back in its
 * destructor, so a routine commits as its last step and may throw before that. InsertRow and
 * UpdateWhere open no scope themselves; a caller that needs several writes to hold together opens
 * one around them.
 */
#include "base/database/DbDetail.h"

#include <sqlite3.h>

#include <cstdio>

namespace qz::db::detail {

WriteScope::WriteScope(qz::sql::Database& db) : db_(db)
{
    // SQLite reports autocommit 0 while a transaction is open.
    nested_ = sqlite3_get_autocommit(db.handle()) == 0;
    db_.cached(nested_ ? "SAVEPOINT qz_write" : "BEGIN IMMEDIATE")->run();
}

WriteScope::~WriteScope()
{
    if (done_)
        return;
    try {
        // ROLLBACK TO undoes the work but leaves the savepoint on the stack; RELEASE then removes
        // it.
        if (nested_)
            db_.exec("ROLLBACK TO qz_write; RELEASE qz_write");
        else
            db_.exec("ROLLBACK");
    } catch (...) {
        // The connection already rolled back on its own.
    }
}

void WriteScope::commit()
{
    db_.cached(nested_ ? "RELEASE qz_write" : "COMMIT")->run();
    // Set only after the statement succeeded: when COMMIT throws, the destructor still rolls back.
    done_ = true;
}

namespace {

// n in decimal with leading zeros up to `width` digits, as "%0*lld" gives it.
std::string ZeroPadded(std::int64_t n, std::size_t width)
{
    if (n < 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*lld", static_cast<int>(width), static_cast<long long>(n));
        return buf;
    }
    char digits[24];
    std::size_t len = 0;
    do {
        // Digits come out lowest first and are turned round below: 42 at width 8 gives '2', '4',
        // then six zeros and "42". A number longer than the width keeps all its digits.
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    std::string out(len < width ? width - len : 0, '0');
    while (len > 0)
        out += digits[--len];
    return out;
}

} // namespace

std::string Key8(std::int64_t n) { return ZeroPadded(n, 8); }

std::string Renban4(std::int64_t n) { return ZeroPadded(n, 4); }

std::int64_t DigitsValue(std::string_view s)
{
    // Eighteen digits always fit in 64 bits, so the sum below cannot overflow.
    if (s.empty() || s.size() > 18)
        return -1;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string Trim(std::string_view s)
{
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

void InsertRow(qz::sql::Database& db, std::string_view table, const ColumnValues& cols)
{
    std::string sql = "INSERT INTO " + std::string(table) + " (";
    std::string params;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        sql += (i ? "," : "") + qz::sql::QuoteIdent(cols[i].first);
        params += i ? ",?" : "?";
    }
    sql += ") VALUES (" + params + ")";
    auto stLease = db.cached(sql);
    qz::sql::Statement& st = *stLease;
    int i = 1;
    for (const auto& c : cols)
        st.bind(i++, c.second);
    st.run();
}

int UpdateWhere(qz::sql::Database& db, std::string_view table, const ColumnValues& cols, std::string_view whereSql,
                std::initializer_list<std::string_view> whereArgs)
{
    std::string sql = "UPDATE " + std::string(table) + " SET ";
    for (std::size_t i = 0; i < cols.size(); ++i)
        sql += (i ? "," : "") + qz::sql::QuoteIdent(cols[i].first) + "=?";
    sql += " WHERE " + std::string(whereSql);
    auto stLease = db.cached(sql);
    qz::sql::Statement& st = *stLease;
    int i = 1;
    for (const auto& c : cols)
        st.bind(i++, c.second);
    for (auto a : whereArgs)
        st.bind(i++, a);
    st.run();
    return db.changes();
}

} // namespace qz::db::detail
