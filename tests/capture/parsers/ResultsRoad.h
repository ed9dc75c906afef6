#pragma once
// A data folder for road tests that store what Ostrel hands over: the hand-over, work and side-file
// folders and the results database the main program's import stores into, shared by every
// reception of one test.
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/ImportRoad.h"
#include "tests/support/TempDataDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::test {

struct ResultsRoad {
    TempDataDir dir;
    std::filesystem::path data = dir.dataFolder();
    std::filesystem::path out = data / "handover", work = data / "work", side = data / "side";
    qz::sql::Database db{(std::filesystem::create_directories(data), data / "QZ_Varnet.hvm"),
                         qz::sql::OpenMode::ReadWriteCreate, 50};
    ResultsRoad() { qz::db::CreateResultsSchema(db); }

    // QZ_Varnet.ini naming these folders, with `slot` as the settings of slot 1. A link folder is
    // read after a second's quiet: these roads are about where the results go, and the quiet time
    // has tests of its own.
    void WriteIni(const std::string& slot) const
    {
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" +
                                        work.string() + "\r\nJyusinDataPath2=" + side.string() +
                                        "\r\n[MC1]\r\nFileQuiet=1\r\n" + slot));
    }

    // The handed-over files of `code` on slot 1 stored; how many were.
    int Import(const std::string& code) { return ImportHandOver(db, data, out, code); }

    // "item code=value" of the stored items whose code starts with `code`, in storing order.
    std::vector<std::string> Stored(const std::string& code)
    {
        qz::sql::Statement items(db, "SELECT KENSACD, KENSADT FROM T_KENSABODY ORDER BY KEYNO, RENBAN");
        std::vector<std::string> rows;
        while (items.step())
            if (items.text(0).rfind(code, 0) == 0)
                rows.push_back(items.text(0) + "=" + items.text(1));
        return rows;
    }
};

} // namespace qz::test
