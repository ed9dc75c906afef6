#pragma once
// The main program's end of a road test: the results database beside the data folder and the
// import of the hand-over folder for the instrument code of slot 1.
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"
#include "main/mainwindow/ResultImport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

// Imports `out` for `code` into the results database of `data` and returns every stored item as
// its `columns` (of T_KENSAHEAD joined with T_KENSABODY) joined with ":", sorted.
inline std::vector<std::string> ImportedItems(const std::filesystem::path& data, const std::filesystem::path& out,
                                              const std::string& code, const std::vector<std::string>& columns)
{
    qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    ImportHandOver(db, data, out, code);
    std::string select;
    for (const std::string& c : columns)
        select += (select.empty() ? "" : ", ") + c;
    qz::sql::Statement items(db, "SELECT " + select + " FROM T_KENSAHEAD JOIN T_KENSABODY ON T_KENSABODY.KEYNO = "
                                 "T_KENSAHEAD.KEYNO");
    std::vector<std::string> rows;
    while (items.step()) {
        std::string row;
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            row += (i ? ":" : "") + items.text(i);
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace qz::test
