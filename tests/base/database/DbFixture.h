#pragma once
// A results database in a temporary data folder, created from the project's schema, with a fixed
// clock (2024-05-06 07:08:09 local time).
#include "base/database/DbClock.h"
#include "base/database/JyusinData.h"
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace qz::test {

inline std::time_t LocalTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir.dataFolder());
        path = dir.dataFolder() / "QZ_Varnet.hvm";
        db = qz::sql::Database(path);
        // Durability is not what these tests check; waiting for the disk would only slow them.
        db.exec("PRAGMA synchronous=OFF");
        qz::db::CreateResultsSchema(db);
        setNow(LocalTime(2024, 5, 6, 7, 8, 9));
    }
    void TearDown() override { qz::db::SetClockForTesting({}); }

    void setNow(std::time_t t) { qz::db::SetClockForTesting([t] { return t; }); }

    // One value of the first row the query gives ("<null>" for NULL, "<none>" without a row).
    std::string value(const std::string& sql, std::initializer_list<std::string> args = {})
    {
        qz::sql::Statement st(db, sql);
        int i = 1;
        for (const auto& a : args) st.bind(i++, a);
        if (!st.step()) return "<none>";
        return st.isNull(0) ? "<null>" : st.text(0);
    }
    // Every row of a query, columns joined by "|".
    std::vector<std::string> rows(const std::string& sql, std::initializer_list<std::string> args = {})
    {
        qz::sql::Statement st(db, sql);
        int i = 1;
        for (const auto& a : args) st.bind(i++, a);
        std::vector<std::string> out;
        while (st.step()) {
            std::string r;
            for (int c = 0; c < st.columnCount(); ++c)
                r += (c ? "|" : "") + (st.isNull(c) ? std::string("<null>") : st.text(c));
            out.push_back(r);
        }
        return out;
    }
    // A header row with the given columns, the rest empty.
    void header(const std::string& key, const std::string& pid, const std::string& ymd, const std::string& kiki,
                const std::string& status, const std::string& delflg = "0", const std::string& hm = "100000")
    {
        qz::sql::Statement st(db, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, KENSAKIKICD, STATUS,"
                                  " DELETEFLG, KENSAHM) VALUES (?,?,?,?,?,?,?)");
        st.bindAll(key, pid, ymd, kiki, status, delflg, hm);
        if (delflg == "<null>") st.bindNull(6);
        st.run();
    }

    TempDataDir dir;
    std::filesystem::path path;
    qz::sql::Database db;
};

// Item lines: item code (field 7), name (8) and value (13) per line.
struct ItemLine {
    std::string code, name, value;
};
inline qz::db::JyusinData Lines(std::initializer_list<ItemLine> items)
{
    qz::db::JyusinData d;
    int i = 0;
    for (const auto& it : items) {
        d.set(i, 7, it.code);
        d.set(i, 8, it.name);
        d.set(i, 13, it.value);
        d.set(i, 15, "HVM");
        ++i;
    }
    return d;
}

} // namespace qz::test
