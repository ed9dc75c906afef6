// A forearm densitometer and a refractometer on the road, sharing one data folder and results
// database: the simulated DCS-600 sends one record to an Ostrel that ends after it, then a KR-1 XML
// file is dropped in the link folder of a hidden Ostrel. The main program's import stores both, and
// each result head names its side file, which lies in the side-file folder.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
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

// One DCS-600 record of three forearm sites, CP932 bytes in their fixed columns.
std::string Dcs600Record()
{
    std::string r(314, ' ');
    auto at = [&](std::size_t col, const std::string& text) { r.replace(col - 1, text.size(), text); };
    at(1, "@");
    at(2, "00123");
    at(42, qz::ToCp932("女性"));
    at(48, "065");
    at(51, "  15.20");
    at(58, "2021/03/04");
    at(72, "10:30:15");
    at(203, "03");
    const char* sites[] = {"R3 ", "R6 ", "R10"};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t b = 203 + 28 * k;
        at(b + 2, sites[k]);
        at(b + 5, "0.712");
        at(b + 10, "-01.20");
        at(b + 16, "098");
        at(b + 19, "+00.00");
        at(b + 25, "085");
    }
    return r;
}

const char* const kKr1Xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Ophthalmology xmlns:nsCommon="urn:c" xmlns:nsREF="urn:r">
 <nsCommon:Common>
  <nsCommon:ModelName>KR-1</nsCommon:ModelName>
  <nsCommon:Date>2026-12-15</nsCommon:Date>
  <nsCommon:Time>09:05:00</nsCommon:Time>
  <nsCommon:Patient><nsCommon:ID>000456</nsCommon:ID></nsCommon:Patient>
 </nsCommon:Common>
 <nsREF:Measure type="REF">
  <nsREF:VD unit="mm">12.00</nsREF:VD>
  <nsREF:R>
   <nsREF:List No="01"><nsREF:Sphere unit="D">-1.00</nsREF:Sphere></nsREF:List>
   <nsREF:Median><nsREF:Sphere unit="D">-1.25</nsREF:Sphere><nsREF:Cylinder unit="D">-0.50</nsREF:Cylinder>
    <nsREF:Axis unit="deg">180</nsREF:Axis></nsREF:Median>
  </nsREF:R>
  <nsREF:L>
   <nsREF:Median><nsREF:Sphere unit="D">-2.00</nsREF:Sphere></nsREF:Median>
  </nsREF:L>
  <nsREF:PD><nsREF:Distance unit="mm">62</nsREF:Distance></nsREF:PD>
 </nsREF:Measure>
</Ophthalmology>
)";

// The side file named by the stored head of `code`, which lies in the side-file folder, read;
// empty when it is not there.
std::string SideFileOf(qz::test::ResultsRoad& road, const std::string& code)
{
    qz::sql::Statement head(road.db, "SELECT GAZOUFILE FROM T_KENSAHEAD WHERE KENSAKIKICD = '" + code + "'");
    if (!head.step())
        return {};
    EXPECT_EQ(fs::path(head.text(0)).parent_path(), road.side) << code;
    return head.text(0).empty() ? std::string() : ReadBytes(head.text(0));
}

TEST(BoneEyeRoad, Dcs600RecordAndKr1FileReachOneResultsDatabase)
{
    qz::test::ResultsRoad road;
    {
        qz::serial::test::SerialSim sim(qz::test::BinDir(),
                                        "open\ngo\nsend " + Dcs600Record() + "<CR><LF>\nclosed 60000\n");
        qz::test::WriteOneReceptionIni(road.data, road.out, road.work, "DCS-600", sim.Device(), road.side);
        const std::string logText = qz::test::PlayOneReception(sim, road.data, "0540", "K01");
        ASSERT_EQ(FilesIn(road.out).size(), 1u) << logText;
    }
    EXPECT_EQ(road.Import("0540"), 1);
    const std::vector<std::string> bone = road.Stored("0540");
    ASSERT_EQ(bone.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(bone.begin(), bone.begin() + 6),
              (std::vector<std::string>{"0540000=15.2", "0540010=0.712", "0540040=-1.20", "0540070=98",
                                        "0540100=0.00", "0540130=85"}));
    EXPECT_EQ(bone.back(), "0540150=85");
    const std::string report = qz::FromCp932(SideFileOf(road, "0540"));
    EXPECT_EQ(report.rfind("MACHINE,DCS-600,\r\nID,123,\r\n性別,女性,\r\n", 0), 0u) << report;

    const fs::path in = road.data / "link";
    fs::create_directories(in);
    road.WriteIni("Name=KR-1\r\nInData=" + in.string() + "\r\nInterval=1\r\n");
    qz::WriteFileAtomic(in / "kr1.xml", kKr1Xml);
    const pid_t pid = qz::test::StartOstrel({"1820", "0", "1", road.data.string(), "", "0", "K02"});
    ASSERT_NE(pid, -1);
    const bool taken = qz::test::WaitFor([&] { return FilesIn(in).empty() && FilesIn(road.out).size() == 1; });
    kill(pid, SIGTERM);
    if (!qz::test::WaitForEnd(pid))
        ADD_FAILURE() << "Ostrel did not end on SIGTERM";
    ASSERT_TRUE(taken) << qz::FromCp932(ReadBytes(road.data / "OstrelAPP1820.log"));
    EXPECT_EQ(road.Import("1820"), 1);
    EXPECT_EQ(road.Stored("1820"), (std::vector<std::string>{"1820170=-1.25", "1820180=-0.50", "1820190=180",
                                                             "1820210=-2.00", "1820250=62"}));
    EXPECT_EQ(road.Stored("0540").size(), 16u) << "the densitometer's results stay";
    // The eye chart: 355 fields, the examination date first, the vertex distance last.
    const std::string chart = SideFileOf(road, "1820");
    ASSERT_GE(chart.size(), 2u);
    EXPECT_EQ(chart.substr(chart.size() - 2), "\r\n");
    const std::vector<std::string> fields = qz::Split(chart.substr(0, chart.size() - 2), ',');
    ASSERT_EQ(fields.size(), 355u);
    EXPECT_EQ(fields.front(), "2026/12/15");
    EXPECT_EQ(fields.back(), "12.00");
}

} // namespace
