// A blood gas analyser on the road: Ostrel on a slot that ends after one reception, the simulated
// ABL800 sending a reception cut at ETX with one damaged frame (answered NAK and sent again), the
// handed-over file compared byte for byte, and the main program's import storing it.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/ImportRoad.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/serialkit/SerialSim.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;

TEST(BloodGasEndToEnd, Abl800DamagedFrameIsRepeatedAndTheReceptionReachesTheResultsDatabase)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    const fs::path out = data / "handover", work = data / "work";
    // Frame 2 goes out twice with the same number and record: the damaged copy must draw a NAK,
    // the good one an ACK. The patient A-9 comes only from this frame, so losing the repeat would
    // leave both results without their patient.
    const std::string script = "open\ngo\n"
                               "ask <ENQ> | <ACK>\n"
                               "frame 1 H|\\^&|||ABL800\nexpect <ACK>\n"
                               "badframe 2 P|1||A-9\nexpect <NAK>\n"
                               "frame 2 P|1||A-9\nexpect <ACK>\n"
                               "frame 3 O|1|A-12|||||20261215140000\nexpect <ACK>\n"
                               "frame 4 R|1|^^^ph|7.40|||N\nexpect <ACK>\n"
                               "frame 5 R|2|^^^K+|4.1|mmol/L||H\nexpect <ACK>\n"
                               "frame 6 L|1|N\nexpect <ACK>\n"
                               "send <EOT>\n"
                               "closed 60000\n";
    qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
    // The simulator has to exist by now, because the slot's port is the device name it supplies.
    qz::test::WriteOneReceptionIni(data, out, work, "ABL800", sim.Device());
    const std::string logText = qz::test::PlayOneReception(sim, data, "1240", "K03");

    const auto results = FilesIn(out);
    ASSERT_EQ(results.size(), 1u) << logText;
    // The order's 20261215140000 splits into date and time on both lines, and its non-numeric
    // sample number A-12 stays as sent. Flag N becomes an empty column, while H is kept.
    EXPECT_EQ(ReadBytes(results.front()),
              qz::ToCp932("20261215,140000,K03,A-9,1240,ABL800,A-12,1240020,ph,,,,,7.40,,HVM,,,\r\n"
                          "20261215,140000,K03,A-9,1240,ABL800,A-12,1240530,K+,H,,,,4.1,mmol/L,HVM,,,\r\n"));
    // The repeated frame carries the same record, so the result file alone cannot show that a NAK
    // was sent; the log does.
    EXPECT_NE(logText.find("チェックサム不一致のためNAKを送信しました"), std::string::npos) << logText;

    qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    // The count is 1 although two results went over, since both lie in one file.
    EXPECT_EQ(qz::test::ImportHandOver(db, data, out, "1240"), 1);
    qz::sql::Statement head(db, "SELECT KANJYAID, KEYNO FROM T_KENSAHEAD");
    ASSERT_TRUE(head.step());
    EXPECT_EQ(head.text(0), "A-9");
    // RENBAN fixes the row order; without it SQLite promises none, and the checks below expect ph
    // before K+.
    qz::sql::Statement items(db, "SELECT KENSACD, KENSADT, IJYOFLG FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN");
    items.bind(1, head.text(1));
    ASSERT_TRUE(items.step());
    EXPECT_EQ(items.text(0), "1240020");
    EXPECT_EQ(items.text(1), "7.40");
    ASSERT_TRUE(items.step());
    EXPECT_EQ(items.text(0), "1240530");
    EXPECT_EQ(items.text(1), "4.1");
    EXPECT_EQ(items.text(2), "H");
    // A third row would mean that a result was stored twice.
    EXPECT_FALSE(items.step());
}

} // namespace
