/*
 * Opens a second SQLite file once the base fixture has set up its folder, and lets order tests
 * read it back as text rows or build settings tables in memory.
 */
#pragma once
// The results database of DbTest plus an order database beside it.
#include "base/database/Schema.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Sqlite.h"
#include "tests/base/database/DbFixture.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace qz::test {

class OrderTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        orderPath = dir.dataFolder() / "QZ_Varnet2.hvm";
        orders = qz::sql::Database(orderPath);
        // Skips waiting for disk syncs, as test data need not survive a power loss.
        orders.exec("PRAGMA synchronous=OFF");
        qz::db::CreateOrderSchema(orders);
    }

    // Binds args to the placeholders from 1 up and joins columns with a bar, so 0001 and I1 give
    // "0001|I1"; no match gives an empty vector.
    std::vector<std::string> orderRows(const std::string& sql, std::initializer_list<std::string> args = {})
    {
        qz::sql::Statement st(orders, sql);
        int i = 1;
        for (const auto& a : args) st.bind(i++, a);
        std::vector<std::string> out;
        while (st.step()) {
            std::string r;
            for (int c = 0; c < st.columnCount(); ++c) r += (c ? "|" : "") + st.text(c);
            out.push_back(r);
        }
        return out;
    }

    std::filesystem::path orderPath;
    qz::sql::Database orders;
};

// A settings table from rows of cells (row 1 first).
inline qz::SettingsTable Table(std::initializer_list<std::vector<std::string>> rows)
{
    qz::SettingsTable t;
    int r = 0;
    for (const auto& row : rows) {
        // Rows count from 1 but columns from 0; an empty row still takes a number.
        ++r;
        for (std::size_t c = 0; c < row.size(); ++c) t.SetCell(r, static_cast<int>(c), row[c]);
    }
    t.SetCount(r);
    return t;
}

} // namespace qz::test
