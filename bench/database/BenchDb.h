#pragma once
// A results database in a fresh temporary folder for one benchmark run.
#include "main/database/Schema.h"
#include "main/foundation/Sqlite.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace qz::bench {

class BenchDb {
public:
    BenchDb()
    {
        char tmpl[] = "/tmp/qz_bench_db_XXXXXX";
        folder_ = mkdtemp(tmpl);
        db = qz::sql::Database(folder_ / "QZ_Varnet.hvm");
        qz::db::CreateResultsSchema(db);
    }
    ~BenchDb()
    {
        db.close();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    qz::sql::Database db;

private:
    std::filesystem::path folder_;
};

inline std::string Key8(long long n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08lld", n);
    return buf;
}

} // namespace qz::bench
