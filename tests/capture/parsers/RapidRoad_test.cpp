// Rapid tests on the road, sharing one data folder and results database: the simulated SL-4720
// sends a measurement message (ENQ, frames each answered ACK, one record over two frames, EOT) to an
// Ostrel that ends after it, then a StatStrip CT3 export is dropped in the link folder of a hidden
// Ostrel. The main program's import stores both.
#include "base/foundation/AtomicFile.h"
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

// The two halves must run in this order, because they share one results folder and one database.
// Each import clears or adds to what the next check counts.
TEST(RapidRoad, Sl4720MessageAndStatStripExportReachOneResultsDatabase)
{
    qz::test::ResultsRoad road;
    {
        // Frame numbers run 1 to 7 and wrap to 0. The record split over "frame+ 0" and "frame 1"
        // must be joined to read ITEM_NAME^ITEM01-A; taken apart, neither piece names an item.
        // Only the first item carries a MARK, so only its result line has the flag H and a closing
        // remark.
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
        // The ini takes the device path from the simulator, so the simulator has to exist first.
        qz::test::WriteOneReceptionIni(road.data, road.out, road.work, "SL-4720", sim.Device(), road.side);
        const std::string logText = qz::test::PlayOneReception(sim, road.data, "1180", "K01");
        const auto results = FilesIn(road.out);
        ASSERT_EQ(results.size(), 1u) << logText;
        // The whole file is compared as CP932 bytes, line ends included. The date loses its
        // dashes, 09:41 gains seconds as 094100, and the "<" of "<0.3" becomes full-width.
        EXPECT_EQ(ReadBytes(results.front()),
                  qz::ToCp932("20261215,094100,K01,000123,1180,SL-4720,000000,1180010,CRP,H,,,,＜0.3,,HVM,,,"
                              "測定範囲上限\r\n"
                              "20261215,094100,K01,000123,1180,SL-4720,000000,1180030,FluB,,,,,+,,HVM,,,\r\n"));
    }
    // The count is of result files, not of results: this one file holds two.
    EXPECT_EQ(road.Import("1180"), 1);
    EXPECT_EQ(road.Stored("1180"), (std::vector<std::string>{"1180010=＜0.3", "1180030=+"}));

    const fs::path in = road.data / "link";
    fs::create_directories(in);
    road.WriteIni("Name=StatStrip\r\nInData=" + in.string() + "\r\nInterval=1\r\n");
    // The two lines name different samples, 000045 and 000046, and give a result file each. Item
    // 001 is stored as 2300020 and item 008 as 2300110.
    qz::WriteFileAtomic(in / "TEST01.csv", "000045,20261215101530,x,x,001,123,,01,1,HI\r\n"
                                           "000046,20261215103000,x,x,008,0.4,,x,1,N\r\n");
    std::string log;
    // The count of two holds only because the import above has already taken the SL-4720 file out
    // of the same folder; otherwise there would be three.
    ASSERT_TRUE(qz::test::PollUntil(
        road.data, "2300", "K02", [&] { return FilesIn(in).empty() && FilesIn(road.out).size() == 2; }, &log))
        << log;
    EXPECT_EQ(road.Import("2300"), 2);
    EXPECT_EQ(road.Stored("2300"), (std::vector<std::string>{"2300020=123", "2300110=0.4"}));
    EXPECT_EQ(road.Stored("1180").size(), 2u) << "the SL-4720's results stay";
}

TEST(RapidRoad, ImmunoAg1ResultsDatedByAnHl7TimeStampAreStored)
{
    qz::test::ResultsRoad road;
    const fs::path in = road.data / "link";
    fs::create_directories(in);
    road.WriteIni("Name=AG1\r\nInData=" + in.string() + "\r\nInterval=1\r\n");
    // The time stamp stands in OBX-14, the observation time, as fourteen digits without
    // separators. Both OBX segments belong to one patient and share one result file, hence the
    // single file awaited below.
    qz::WriteFileAtomic(in / "r1.dat", "MSH|^~\\&|AG1\r\nPID|1||000123|\r\n"
                                       "OBX|1|ST|FLUA^Flu A||1|||||||||20261215093000\r\n"
                                       "OBX|2|ST|FLUB^Flu B||2|||||||||20261215093000\r\n");
    std::string log;
    ASSERT_TRUE(qz::test::PollUntil(
        road.data, "2370", "K03", [&] { return FilesIn(in).empty() && FilesIn(road.out).size() == 1; }, &log))
        << log;
    EXPECT_EQ(road.Import("2370"), 1);
    // The raw values 1 and 2 are stored as the words for negative and positive.
    EXPECT_EQ(road.Stored("2370"), (std::vector<std::string>{"2370010=陰性", "2370020=陽性"}));
}

} // namespace
