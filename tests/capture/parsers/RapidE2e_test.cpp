// Rapid tests on the road, sharing one data folder and results database: the simulated SL-4720
// sends a measurement message (ENQ, frames each answered ACK, one record over two frames, EOT) to an
// Ostrel that ends after it, then a StatStrip CT3 export is dropped in the link folder of a hidden
// Ostrel. The main program's import stores both.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/parsers/ResultsRoad.h"
#include "tests/capture/serialkit/SerialSim.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;

// Runs two devices one after the other against the same folders and database. The second half
// relies on the first: the SL-4720's result file must have been imported before the StatStrip's
// files are counted, and its stored rows must survive the second import.
TEST(RapidRoad, Sl4720MessageAndStatStripExportReachOneResultsDatabase)
{
    qz::test::ResultsRoad road;
    {
        // Frame numbers run from 1 to 7 and go on with 0, then 1. "frame+ 0" ends inside the word
        // ITEM_NAME and the next frame carries the rest, so the item is recognised only if both
        // texts are joined without a break. Every frame waits for its ACK before the next is sent.
        const std::string script = "open\ngo\n"
                                   "ask <ENQ><CR><LF> | <ACK>\n"
                                   "frame 1 H|\\^&|||SL-4720^1.00|\nexpect <ACK>\n"
                                   "frame 2 X|1|INTERNAL_INFO|\nexpect <ACK>\n"
                                   "frame 3 Y|1|MEAS_INFO|\nexpect <ACK>\n"
                                   "frame 4 Z|1|S_DATE^2026-12-15|\nexpect <ACK>\n"
                                   "frame 5 Z|2|S_TIME^09:41|\nexpect <ACK>\n"
                                   "frame 6 Z|3|ID^000123|\nexpect <ACK>\n"
                                   "frame 7 Y|2|ITEM_INFO|\nexpect <ACK>\n"
                                   "frame+ 0 Z|1|ITEM_NA\nexpect <ACK>\n"
                                   "frame 1 ME^ITEM01-A|\nexpect <ACK>\n"
                                   "frame 2 Z|2|RSLT^<0.3|\nexpect <ACK>\n"
                                   "frame 3 Z|3|MARK^<|\nexpect <ACK>\n"
                                   "frame 4 Y|3|ITEM_INFO|\nexpect <ACK>\n"
                                   "frame 5 Z|1|ITEM_NAME^ITEM02-B|\nexpect <ACK>\n"
                                   "frame 6 Z|2|RSLT^+|\nexpect <ACK>\n"
                                   "send <EOT><CR><LF>\n"
                                   "closed 60000\n";
        qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
        qz::test::WriteOneReceptionIni(road.data, road.out, road.work, "SL-4720", sim.Device(), road.side);
        const std::string logText = qz::test::PlayOneReception(sim, road.data, "1180", "K01");
        const auto results = FilesIn(road.out);
        ASSERT_EQ(results.size(), 1u) << logText;
        // The comparison is byte for byte in CP932, so it also fixes line ends and empty columns.
        // The time 09:41 gains its seconds, K01 comes from the command line, and "<0.3" is written
        // with a full-width sign.
        EXPECT_EQ(ReadBytes(results.front()),
                  qz::ToCp932("20261215,094100,K01,000123,1180,SL-4720,000000,1180010,CRP,H,,,,＜0.3,,HVM,,,"
                              "測定範囲上限\r\n"
                              "20261215,094100,K01,000123,1180,SL-4720,000000,1180030,FluB,,,,,+,,HVM,,,\r\n"));
    }
    // The count follows the result files, not the tests in them: this one file holds two.
    EXPECT_EQ(road.Import("1180"), 1);
    EXPECT_EQ(road.Stored("1180"), (std::vector<std::string>{"1180010=＜0.3", "1180030=+"}));

    const fs::path in = road.data / "link";
    fs::create_directories(in);
    road.WriteIni("Name=StatStrip\r\nInData=" + in.string() + "\r\nInterval=1\r\n");
    // "TEST" in the name matters, since this import leaves other exports waiting until such a file
    // is there. The two readings belong to different patients and become two result files.
    qz::WriteFileAtomic(in / "TEST01.csv", "000045,20261215101530,x,x,001,123,,01,1,HI\r\n"
                                           "000046,20261215103000,x,x,008,0.4,,x,1,N\r\n");
    std::string log;
    // Waiting for both conditions keeps the poll from ending while only one result is out or the
    // export is still being dealt with. The count of two also requires that the SL-4720's file has
    // left the output folder with the import above.
    ASSERT_TRUE(qz::test::PollUntil(
        road.data, "2300", "K02", [&] { return FilesIn(in).empty() && FilesIn(road.out).size() == 2; }, &log))
        << log;
    EXPECT_EQ(road.Import("2300"), 2);
    EXPECT_EQ(road.Stored("2300"), (std::vector<std::string>{"2300020=123", "2300110=0.4"}));
    EXPECT_EQ(road.Stored("1180").size(), 2u) << "the SL-4720's results stay";
}

// An SF-5510 reception whose second message holds a datum cut short (a result without its "^"):
// that test is refused with its raw copy and an error file, and the good tests of both messages
// are stored under their own patients.
TEST(RapidRoad, Sf5510DatumCutShortIsRefusedAndTheGoodTestsAreStored)
{
    qz::test::ResultsRoad road;
    // The script sends on a timer and expects no answers. In the second message FluB's result
    // reads "Z|5|+" where the others have "R^" before the value, and the FluA after it is well
    // formed, so reading must go on past the refused test. The first patient, 0012-34, is stored
    // as 1234.
    const std::string script =
        "open\ngo\n"
        "send <ENQ>\npause 300\nsend <STX>1H|\\^&|||SF-5510|<CR><LF>Y|1|<CR><LF>Z|1|S_DATE^ 2026-12-15<CR><LF>"
        "Z|2|S_TIME^09:05<CR><LF>Z|6|PID^0012-34^x<CR><LF>Y|4|<CR><LF>Z|3|N^FluA<CR><LF>Z|5|R^-<CR><LF>\n"
        "pause 300\nsend <EOT><CR><LF>\npause 300\nsend <ENQ>\npause 300\n"
        "send <STX>1H|\\^&|||SF-5510|<CR><LF>Y|1|<CR><LF>Z|6|PID^5678^x<CR><LF>Y|4|<CR><LF>Z|3|N^FluB<CR><LF>"
        "Z|5|+<CR><LF>Y|5|<CR><LF>Z|3|N^FluA<CR><LF>Z|5|R^+<CR><LF>\npause 300\nsend <EOT><CR><LF>\n"
        "closed 60000\n";
    qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
    road.WriteIni("Name=SF-5510\r\nPort=" + sim.Device() +
                  "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=2\r\nIDEntry=3\r\n"
                  "TimeOut=100\r\n");
    const std::string logText = qz::test::PlayOneReception(sim, road.data, "2410", "K01");
    int errorFiles = 0;
    // Each comparison adds 0 or 1. The prefix is looked for at position 0 only, so the word
    // elsewhere in a result file does not count.
    for (const fs::path& file : FilesIn(road.out))
        errorFiles += qz::FromCp932(ReadBytes(file)).rfind("ERROR:", 0) == 0;
    EXPECT_EQ(errorFiles, 1) << logText;
    // The refused reception is kept raw whatever the slot's Log says.
    bool raw = false;
    std::error_code ec;
    // With the error code given, a missing Slog folder yields an empty walk instead of an
    // exception, and the check below then fails with the log attached.
    for (const auto& e : fs::recursive_directory_iterator(road.data / "Slog", ec))
        raw = raw || (e.is_regular_file() && ReadBytes(e.path()).find("Z|5|+") != std::string::npos);
    EXPECT_TRUE(raw) << logText;
    road.Import("2410");
    // The query joins each result to its patient, which Stored does not show. Ordering by KEYNO
    // and RENBAN makes the comparison independent of the order in which the database returns rows.
    qz::sql::Statement items(road.db, "SELECT T_KENSAHEAD.KANJYAID, T_KENSABODY.KENSACD, T_KENSABODY.KENSADT "
                                      "FROM T_KENSABODY JOIN T_KENSAHEAD ON T_KENSAHEAD.KEYNO = T_KENSABODY.KEYNO "
                                      "ORDER BY T_KENSABODY.KEYNO, T_KENSABODY.RENBAN");
    std::vector<std::string> stored;
    while (items.step())
        stored.push_back(items.text(0) + ":" + items.text(1) + "=" + items.text(2));
    // FluB, 2410020 or otherwise, must be absent: one good test for each patient is the whole
    // content of the tables.
    EXPECT_EQ(stored, (std::vector<std::string>{"1234:2410010=-", "5678:2410010=+"})) << logText;
}

// Follows dated results from the link folder to the database. Both carry the same time stamp in
// OBX-14, so they go over in one file, and the import counts one although two results are stored.
TEST(RapidRoad, ImmunoAg1ResultsDatedByAnHl7TimeStampAreStored)
{
    qz::test::ResultsRoad road;
    const fs::path in = road.data / "link";
    fs::create_directories(in);
    road.WriteIni("Name=AG1\r\nInData=" + in.string() + "\r\nInterval=1\r\n");
    // The value is a code that becomes a word: 1 is stored as 陰性 and 2 as 陽性. The nine separators
    // after it put the time stamp in the fourteenth field; one more or fewer would leave the
    // results undated.
    qz::WriteFileAtomic(in / "r1.dat", "MSH|^~\\&|AG1\r\nPID|1||000123|\r\n"
                                       "OBX|1|ST|FLUA^Flu A||1|||||||||20261215093000\r\n"
                                       "OBX|2|ST|FLUB^Flu B||2|||||||||20261215093000\r\n");
    std::string log;
    // The input must be gone as well as the result written, so that the import starts after the
    // reception has finished with its file.
    ASSERT_TRUE(qz::test::PollUntil(
        road.data, "2370", "K03", [&] { return FilesIn(in).empty() && FilesIn(road.out).size() == 1; }, &log))
        << log;
    EXPECT_EQ(road.Import("2370"), 1);
    EXPECT_EQ(road.Stored("2370"), (std::vector<std::string>{"2370010=陰性", "2370020=陽性"}));
}

} // namespace
