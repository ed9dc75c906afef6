#pragma once
// Small pieces shared by the routines of the results database (not part of its interface).
#include "base/foundation/Sqlite.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::db::detail {

// Makes one routine's writes atomic. Outside a transaction it begins one (IMMEDIATE, so the lock
// is taken up front); inside the caller's transaction it sets a savepoint, so a routine that fails
// undoes only its own work and the caller decides about the rest.
class WriteScope {
public:
    explicit WriteScope(qz::sql::Database& db);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    void commit();
private:
    qz::sql::Database& db_;
    bool nested_ = false;
    bool done_ = false;
};

// "00000042" from 42; keys have eight digits.
std::string Key8(std::int64_t n);
// "0007" from 7; item positions have four digits.
std::string Renban4(std::int64_t n);
// Value of a text of digits only; -1 for anything else or more than 18 digits.
std::int64_t DigitsValue(std::string_view s);
// Leading and trailing spaces removed (the trim of the stored values: half-width spaces only).
std::string Trim(std::string_view s);

// Column names (constants of this program, never outside text) with the values to store.
using ColumnValues = std::vector<std::pair<std::string_view, std::string>>;

void InsertRow(qz::sql::Database& db, std::string_view table, const ColumnValues& cols);
// UPDATE table SET cols WHERE <whereSql>; the where arguments bind after the column values
// (write them as plain "?" in whereSql). Returns the number of rows changed.
int UpdateWhere(qz::sql::Database& db, std::string_view table, const ColumnValues& cols, std::string_view whereSql,
                std::initializer_list<std::string_view> whereArgs);

} // namespace qz::db::detail
