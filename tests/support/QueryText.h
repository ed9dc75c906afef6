#pragma once
// The first column of the first row of a query on a database that another process writes, for
// end-to-end tests that wait for a row: "" while the database or the row is not there yet.
#include <filesystem>
#include <string>

#include "base/foundation/Sqlite.h"

namespace qz::test {

inline std::string QueryText(const std::filesystem::path& db, const std::string& sql)
{
    try {
        qz::sql::Database conn(db, qz::sql::OpenMode::ReadOnly);
        qz::sql::Statement st(conn, sql);
        return st.step() ? st.text(0) : "";
    } catch (const std::exception&) {
        return "";
    }
}

} // namespace qz::test
