// Network parsers whose message may carry several samples, through the main program's import: each
// sample goes over in a result file of its own and is stored under its own patient.
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "main/mainwindow/ResultImport.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qz::capture3;
using qz::parsers::test::Harness;

struct Row {
    const char* code;
    const char* what;
    qz::parsers::ParserRoutine routine;
    std::vector<std::string> records;
    std::vector<std::string> stored;  // "patient:value" of every stored item, sorted
    std::size_t heads = 0;            // the records stored, where the row counts them
    const char* blockFolder = nullptr; // a block-file parser: the records are its block files
};

const std::string kWide(300, '9');  // wider than any field the database holds

// A Yumizen H630 message in block files: two patient records, each with one result.
std::vector<std::string> H630(const std::string& first, const std::string& second)
{
    return {"\x05",
            "\x02" "1H|\\^&|||H630|||||||P|LIS2-A2|20261216",
            "\x02" "2P|1||" + first,
            "\x02" "3R|1|^^^WBC|6.4|10&S&3/uL|3.5-9.0|||||||20261216101010",
            "\x02" "4P|2||" + second,
            "\x02" "5R|1|^^^WBC|7.0|10&S&3/uL|3.5-9.0|||||||20261216101010",
            "\x02" "6L|1|N",
            "\x04"};
}

std::string Uf3000(const std::string& secondValue)
{
    return "\x02" "1H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000\r\n"
           "\x02" "2P|1||| 12-34 \r\n\x02" "3O|1||^^0012^B||||||||N\r\n"
           "\x02" "4R|1|^^^^EC^1|10|/uL||N\r\n"
           "\x02" "5P|2||| 56-78 \r\n\x02" "6O|1||^^0013^B||||||||N\r\n"
           "\x02" "7R|1|^^^^EC^1|" + secondValue + "|/uL||N\r\n\x02" "0L|1|N\r\n";
}

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows{
                // EC goes over with its count per high-power field too.
        {"2490", "two samples", &UF3000Edit, {Uf3000("20")}, {"1234:1.8", "1234:10", "5678:20", "5678:3.6"}},
        {"2490", "a good sample and one with a value too wide", &UF3000Edit, {Uf3000(kWide)}, {"1234:1.8", "1234:10"}},
        {"1762", "two samples", &LC767CRP_TCPEdit,
         {"H|\\^&|||LC-767|||||||P|E1394-97|20261216101500\r", "O|1|000123^S77\r", "R|1|^^^wbc|6.4|10^3/uL||H||N\r",
          "O|2|000456^S78\r", "R|1|^^^wbc|7.1|10^3/uL||||N\r", "L|1|N\r"},
         {"123:6.4", "456:7.1"}},
        {"1762", "two samples of one patient", &LC767CRP_TCPEdit,
         {"H|\\^&|||LC-767|||||||P|E1394-97|20261216101500\r", "O|1|000123^S77\r", "R|1|^^^wbc|6.4|10^3/uL||H||N\r",
          "O|2|000123^S78\r", "R|1|^^^wbc|7.1|10^3/uL||||N\r", "L|1|N\r"},
         {"123:6.4", "123:7.1"}, 2},
        {"2600", "two orders of one patient", &MEK9100_ASTMEdit,
         {"H|\\^&|||MEK-9100|||||||P|1\r", "P|1|||00456\r",
          "O|1||12|^^^WBC" + std::string(18, '|') + "20261216131500\r", "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*\r",
          "O|2||13|^^^WBC" + std::string(18, '|') + "20261216131500\r",
          "R|1|^^^WBC|5.0|10*3/uL^x|3.5-9.0|\r", "L|1|N\r"},
         {"456:5.0", "456:6.4"}, 2},
        {"1091", "two specimens of one patient", &AE4020_TCPEdit,
         {"\x05", "H|\\^&|||AE-4020\r", "O|1|00-123\r", "R|1|^^^PH|6.5|pH|||||||20261216141523\r",
          "O|2|00-123\r", "R|1|^^^PH|7.0|pH|||||||20261216141523\r", "L|1|N\r", "\x04"},
         {"123:6.5", "123:7.0"}, 2},
        {"1762", "a good sample and one whose patient is too wide", &LC767CRP_TCPEdit,
         {"H|\\^&|||LC-767|||||||P|E1394-97|20261216101500\r", "O|1|000123^S77\r", "R|1|^^^wbc|6.4|10^3/uL||H||N\r",
          "O|2|" + kWide + "^S78\r", "R|1|^^^wbc|7.1|10^3/uL||||N\r", "L|1|N\r"},
         {"123:6.4"}},
        {"2600", "two patients", &MEK9100_ASTMEdit,
         {"H|\\^&|||MEK-9100|||||||P|1\r", "P|1|||00456\r",
          "O|1||12|^^^WBC" + std::string(18, '|') + "20261216131500\r", "R|1|^^^WBC|6.4|10*3/uL^x|3.5-9.0|H^*\r",
          "P|2|||00789\r", "O|2||13|^^^WBC" + std::string(18, '|') + "20261216131600\r",
          "R|1|^^^WBC|5.0|10*3/uL^x|3.5-9.0|\r", "L|1|N\r"},
         {"456:6.4", "789:5.0"}},
        {"1091", "two specimens in one message", &AE4020_TCPEdit,
         {"\x05", "H|\\^&|||AE-4020\r", "O|1|00-123\r", "R|1|^^^PH|6.5|pH|||||||20261216141523\r",
          "O|2|00-456\r", "R|1|^^^PH|7.0|pH|||||||20261216141623\r", "L|1|N\r", "\x04"},
         {"123:6.5", "456:7.0"}},
        {"2321", "a result without its test name beside good ones", &AQT90_TCPEdit,
         {"H|\\^&|||AQT90\r", "P|1||00123\r", "O|1||^S-0042||||20261216093000\r", "R|1|^^^crp|12.5|mg/L||H\r",
          "R|2|^^TnI|0.5|ng/L||\r", "R|3|^^^PCT|0.2|ng/mL||\r", "L|1|N\r"},
         {"123:0.2", "123:12.5"}},
        {"2450", "two samples of one patient", &YumizenH630Edit, H630("00-12-3", "00-12-3"), {"123:6.4", "123:7.0"}, 2,
         "c2450"},
        {"2450", "two patients", &YumizenH630Edit, H630("00-12-3", "00-45-6"), {"123:6.4", "456:7.0"}, 2, "c2450"},
    };
    return rows;
}

// Imports what the parser handed over into a fresh results database; "patient:value" of every
// stored item, sorted.
std::vector<std::string> StoredItems(Harness& h, const std::string& code)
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
    std::vector<std::string> items;
    qz::sql::Statement rows(db, "SELECT T_KENSAHEAD.KANJYAID, T_KENSABODY.KENSADT FROM T_KENSAHEAD JOIN T_KENSABODY "
                                "ON T_KENSABODY.KEYNO = T_KENSAHEAD.KEYNO");
    while (rows.step()) items.push_back(rows.text(0) + ":" + rows.text(1));
    std::sort(items.begin(), items.end());
    return items;
}

} // namespace

TEST(NetSamples, EachSampleStoredUnderItsOwnPatientAndABadRecordCostsOnlyItself)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        Harness h(row.code);
        if (row.blockFolder) {
            const std::filesystem::path folder = std::filesystem::path(h.ctx.baseFolder) / row.blockFolder;
            std::filesystem::create_directories(folder);
            for (std::size_t n = 0; n < row.records.size(); ++n)
                ASSERT_TRUE(qz::WriteFileAtomic(folder / (std::string(row.blockFolder) + "_" + std::to_string(n) + ".txt"),
                                                qz::ToCp932(row.records[n] + "\r\n")));
            qz::parsers::ParseInput in;
            in.blockCount = static_cast<int>(row.records.size());
            in.folder = folder;
            h.RunInput(row.routine, in);
        } else {
            h.Run(row.routine, row.records);
        }
        EXPECT_EQ(StoredItems(h, row.code), row.stored);
        if (row.heads) {
            qz::sql::Database db(std::filesystem::path(h.ctx.baseFolder) / "QZ_Varnet.hvm",
                                 qz::sql::OpenMode::ReadWriteCreate, 50);
            qz::sql::Statement heads(db, "SELECT COUNT(*) FROM T_KENSAHEAD");
            ASSERT_TRUE(heads.step());
            EXPECT_EQ(static_cast<std::size_t>(heads.int64(0)), row.heads);
        }
    }
}
