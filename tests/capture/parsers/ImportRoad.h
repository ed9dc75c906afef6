#pragma once
// The main program's end of a road test: the results database beside the data folder and the
// import of the hand-over folder for the instrument code of slot 1.
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"
#include "main/mainwindow/ResultImport.h"

#include <filesystem>
#include <string>

namespace qz::test {

// Creates the results schema in `db`, imports `out` for slot 1 of `code` and returns the number of
// files stored.
inline int ImportHandOver(qz::sql::Database& db, const std::filesystem::path& data, const std::filesystem::path& out,
                          const std::string& code)
{
    qz::db::CreateResultsSchema(db);
    qz::mainwindow::ImportConfig config;
    config.handOver = out;
    config.asideFolder = data / "aside";
    config.slotTable[1] = {code, "0", "3", "0", "0"};
    qz::mainwindow::ResultImporter importer(db, {});
    importer.Run(config);  // the first scan sees the files, the next takes them
    return importer.Run(config).stored;
}

} // namespace qz::test
