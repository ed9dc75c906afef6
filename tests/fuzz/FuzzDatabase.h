#pragma once
// A fresh results database in a fresh folder, for the targets that store what they read.
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"
#include "tests/fuzz/FuzzFolder.h"

#include <filesystem>

namespace qz::fuzz {

struct FuzzDatabase {
    std::filesystem::path root = FreshFolder();
    qz::sql::Database db{root / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50};
    FuzzDatabase()
    {
        qz::db::CreateResultsSchema(db);
        db.exec("PRAGMA synchronous=OFF");  // speed only: a crash of the fuzzer loses nothing
    }
};

} // namespace qz::fuzz
