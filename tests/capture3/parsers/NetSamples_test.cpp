// Network parsers whose message may carry several samples, through the main program's import: each
// sample goes over in a result file of its own and is stored under its own patient.
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "main/mainwindow/ResultImport.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace qz::capture3;
using qz::parsers::test::Harness;

struct TwoSamples {
    const char* code;
    qz::parsers::ParserRoutine routine;
    std::vector<std::string> records;
    std::vector<std::string> patients;  // stored, in ID order
};

const std::vector<TwoSamples>& Rows()
{
    static const std::vector<TwoSamples> rows{
        {"2490", &UF3000Edit,
         {"\x02" "1H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000\r\n"
          "\x02" "2P|1||| 12-34 \r\n\x02" "3O|1||^^0012^B||||||||N\r\n"
          "\x02" "4R|1|^^^^RBC^1|10|/uL||N\r\n"
          "\x02" "5P|2||| 56-78 \r\n\x02" "6O|1||^^0013^B||||||||N\r\n"
          "\x02" "7R|1|^^^^RBC^1|20|/uL||N\r\n\x02" "0L|1|N\r\n"},
         {"1234", "5678"}},
        {"1762", &LC767CRP_TCPEdit,
         {"H|\\^&|||LC-767|||||||P|E1394-97|20261216101500\r", "O|1|000123^S77\r", "R|1|^^^wbc|6.4|10^3/uL||H||N\r",
          "O|2|000456^S78\r", "R|1|^^^wbc|7.1|10^3/uL||||N\r", "L|1|N\r"},
         {"123", "456"}},
        {"2600", &MEK9100_ASTMEdit,
         {"H|\\^&|||MEK-9100|||||||P|1\r", "P|1|||00456\r",
          "O|1||12|^^^WBC" + std::string(18, '|') + "20261216131500\r", "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*\r",
          "P|2|||00789\r", "O|2||13|^^^WBC" + std::string(18, '|') + "20261216131600\r",
          "R|1|^^^WBC|5.0|10*3/uL^x|3.5-9.0|\r", "L|1|N\r"},
         {"456", "789"}},
    };
    return rows;
}

// Imports what the parser handed over into a fresh results database; the stored patients.
std::vector<std::string> StoredPatients(Harness& h, const std::string& code)
{
    const std::filesystem::path data = h.ctx.baseFolder;
    qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    qz::db::CreateResultsSchema(db);
    qz::mainwindow::ImportConfig config;
    config.handOver = h.HandOverFolder();
    config.asideFolder = data / "aside";
    config.slotTable[1] = {code, "0", "3", "0", "0"};
    qz::mainwindow::ResultImporter importer(db, {});
    importer.Run(config);  // the first scan sees the files, the next takes them
    importer.Run(config);
    std::vector<std::string> patients;
    qz::sql::Statement head(db, "SELECT KANJYAID FROM T_KENSAHEAD ORDER BY KANJYAID");
    while (head.step()) patients.push_back(head.text(0));
    return patients;
}

} // namespace

TEST(NetSamples, EverySampleOfAMessageIsStoredUnderItsOwnPatient)
{
    for (const TwoSamples& row : Rows()) {
        Harness h(row.code);
        const qz::parsers::ParseReport r = h.Run(row.routine, row.records);
        EXPECT_EQ(r.handedOver.size(), row.patients.size()) << row.code;
        EXPECT_EQ(StoredPatients(h, row.code), row.patients) << row.code;
    }
}
