#pragma once
// A results database in a fresh temporary folder for one benchmark run (under `parent`: /tmp by
// default, /dev/shm to take the disk's flushes out of a comparison).
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace qz::bench {

class BenchDb {
public:
    explicit BenchDb(const std::string& parent = "/tmp")
    {
        std::string tmpl = parent + "/qz_bench_db_XXXXXX";
        folder_ = mkdtemp(tmpl.data());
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
