// A urine strip reader on the road: Ostrel on a slot that ends after one reception, the simulated
// Clinitek 500 sending two samples with one damaged frame (answered NAK and sent again), both
// handed-over files compared byte for byte, and the main program's import storing them.
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/ResultImport.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/serialkit/SerialSim.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;

TEST(UrineEndToEnd, TwoSamplesWithADamagedFrameReachTheResultsDatabase)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    const fs::path out = data / "handover", work = data / "work";
    // The damaged frame and its repeat both carry number 2 and the same text, and numbering goes
    // on at 3 only after the ACK. The first sample's header therefore crosses the line twice but
    // must open one result file, not two.
    const std::string script = "open\ngo\n"
                               "ask <ENQ><CR><LF> | <ACK>\n"
                               "frame 1 H|\\^&||PSWD|SIEMENS CLINITEK 500\nexpect <ACK>\n"
                               "badframe 2 P|1|12|20261215101500|000045\nexpect <NAK>\n"
                               "frame 2 P|1|12|20261215101500|000045\nexpect <ACK>\n"
                               "frame 3 R|1|x|GLU|x|100\nexpect <ACK>\n"
                               "frame 4 R|2|x|URO|x|4.0^E.U./dL\nexpect <ACK>\n"
                               "frame 5 P|1|13|20261215103000|000046\nexpect <ACK>\n"
                               "frame 6 R|1|x|pH|x|6.5\nexpect <ACK>\n"
                               "frame 7 L|1\nexpect <ACK>\n"
                               "send <EOT><CR><LF>\n"
                               "closed 60000\n";
    // The simulator has to exist before the ini is written, because the ini names the device it
    // provides.
    qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
    qz::test::WriteOneReceptionIni(data, out, work, "Clinitek", sim.Device());
    const std::string logText = qz::test::PlayOneReception(sim, data, "0320", "K01");

    // Directory listing order is not guaranteed, so the files are sorted before they are compared
    // by index.
    auto results = FilesIn(out);
    std::sort(results.begin(), results.end()); // names count up in hand-over order
    ASSERT_EQ(results.size(), 2u) << logText;
    // From the first P record, 20261215101500 splits into date and time, 000045 loses its leading
    // zeros and 12 is padded to 000012. The urobilinogen reading 4.0^E.U./dL goes over as grade
    // 2+, without its unit, while glucose keeps its 100.
    EXPECT_EQ(ReadBytes(results[0]),
              qz::ToCp932("20261215,101500,K01,45,0320,Clinitek,000012,0320020,GLU,,,,,100,,HVM,,,\r\n"
                          "20261215,101500,K01,45,0320,Clinitek,000012,0320090,URO,,,,,2+,,HVM,,,\r\n"));
    EXPECT_EQ(ReadBytes(results[1]),
              qz::ToCp932("20261215,103000,K01,46,0320,Clinitek,000013,0320070,pH,,,,,6.5,,HVM,,,\r\n"));

    // The tables must be in place before the importer runs, since it stores into this same
    // connection.
    qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    qz::db::CreateResultsSchema(db);
    qz::mainwindow::ImportConfig config;
    config.handOver = out;
    config.asideFolder = data / "aside";
    config.slotTable[1] = {"0320", "0", "3", "0", "0"};
    qz::mainwindow::ResultImporter importer(db, {});
    importer.Run(config);  // the first scan sees the files, the next takes them
    // The count is of files, not items: two files give 2, although they hold three item lines.
    EXPECT_EQ(importer.Run(config).stored, 2);
    qz::sql::Statement head(db, "SELECT KANJYAID, KENSAHM FROM T_KENSAHEAD ORDER BY KANJYAID");
    ASSERT_TRUE(head.step());
    EXPECT_EQ(head.text(0), "45");
    ASSERT_TRUE(head.step());
    EXPECT_EQ(head.text(0), "46");
    EXPECT_FALSE(head.step());
    // Sorting by item code interleaves the samples: the second sample's 0320070 falls between the
    // first one's 0320020 and 0320090.
    qz::sql::Statement items(db, "SELECT KENSACD, KENSADT FROM T_KENSABODY ORDER BY KENSACD");
    std::vector<std::string> stored;
    while (items.step())
        stored.push_back(items.text(0) + "=" + items.text(1));
    EXPECT_EQ(stored, (std::vector<std::string>{"0320020=100", "0320070=6.5", "0320090=2+"}));
}

} // namespace
