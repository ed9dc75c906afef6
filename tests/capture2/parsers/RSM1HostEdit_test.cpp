#include "capture2/parsers/Capture2Parsers.h"
#include "base/foundation/Text.h"
#include "tests/capture/parsers/HearingSupport.h"

namespace {

using qz::parsers::test::Harness;
using qz::parsers::test::Record;
using qz::parsers::test::SideLines;

// An RS-M1 tympanogram record as the receive timer builds it: closed by its ETX.
std::string Tympanogram(const std::string& ear, const std::string& id, const std::string& samples)
{
    Record head(71);
    head.At(1, "  J").At(5, id).At(18, "261215").At(27, "270").At(30, "0150").At(34, ear).At(68, "1200");
    return head.str() + ",550,-10,35," + samples + "\x03";
}

TEST(RSM1HostEdit, TheEtxIsCutBeforeTheSamplesAreRead)
{
    Harness h("1671");
    auto report = h.Run(qz::capture2::RSM1HostEdit,
                        {Tympanogram("R", "0000000123", "1700,1750"), Tympanogram("L", "0000000123", "1700,1800")});
    ASSERT_FALSE(report.failed) << report.failure;
    EXPECT_EQ(h.Fields(0)[3], "123");
    EXPECT_EQ(h.Fields(0)[0], "20261215");
    auto side = SideLines(h);
    EXPECT_EQ(side[0], "RS-M1,0.00,,");
    EXPECT_EQ(side[10], "198.5,0.55,0.6,");

    h.Run(qz::capture2::RSM1HostEdit, {Tympanogram("R", "../../x/1", "1700,1750")});
    side = SideLines(h);
    EXPECT_EQ(side[2], ",RIGHT,");
    EXPECT_EQ(side.back(), "200,0.5,,");
    // No curve file named by the patient ID is written: the ears are read in memory.
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder).parent_path()))
        EXPECT_EQ(e.path().string().find("/x/"), std::string::npos) << e.path();
    for (const auto& e : std::filesystem::recursive_directory_iterator(h.ctx.baseFolder))
        EXPECT_NE(e.path().extension(), ".csv") << e.path();
}

TEST(RSM1HostEdit, OneEarHoldsTheFullCurve)
{
    // One ear alone takes as many points as each ear of a pair: 1001, the end point included.
    std::string samples = "1700";
    for (int i = 1; i < 1001; ++i)
        samples += ",1700";
    Harness h("1671");
    auto report = h.Run(qz::capture2::RSM1HostEdit, {Tympanogram("R", "1", samples)});
    EXPECT_FALSE(report.errorLine);
    auto side = SideLines(h);
    EXPECT_EQ(side.size(), 9u + 1001u);
    EXPECT_EQ(side[9], "-1300,0.5,,");

    samples += ",1700";
    report = h.Run(qz::capture2::RSM1HostEdit, {Tympanogram("R", "1", samples)});
    EXPECT_TRUE(report.errorLine);
}

TEST(RSM1HostEdit, AMessageOfPairsSingleEarsAndAReflexRun)
{
    Harness h("1671");
    Record m(74);
    m.At(1, "  M").At(5, "0000000042").At(18, "261215").At(30, "0010").At(34, "R").At(35, "0000").At(71, "0850");
    const std::string record = m.str() + ",a,b,c,4110250,e\x03";
    // A pair, one ear alone, the reflex run; nothing follows the last record but an empty entry.
    auto report = h.Run(qz::capture2::RSM1HostEdit,
                        {Tympanogram("R", "1", "1700"), Tympanogram("L", "1", "1700"), Tympanogram("L", "2", "1700"),
                         "  X unknown\x03", record, ""});
    ASSERT_EQ(report.handedOver.size(), 3u);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    for (const auto& f : files) ASSERT_EQ(f.size(), 1u);
    EXPECT_NE(files[0][0].find("1671-T-"), std::string::npos);
    EXPECT_NE(files[1][0].find(",2,1671,"), std::string::npos);
    EXPECT_NE(files[2][0].find("1671-R-"), std::string::npos);
    // The reflex file: the run ends with its last record, no stray end line after it.
    std::string bytes;
    ASSERT_TRUE(qz::ReadFileBytes(qz::Split(files[2][0], ',').at(16), bytes));
    std::vector<std::string> lines;
    for (const std::string& l : qz::Split(qz::FromCp932(bytes), '\n'))
        if (!l.empty()) lines.push_back(l.substr(0, l.size() - 1));
    EXPECT_NE(files[2][0].find(",CrpUnit,"), std::string::npos);
    EXPECT_EQ(lines[8], "QZB-1000-R-START");
    EXPECT_EQ(lines[9], "0004,4110250,4,1,2,0250,0.25,-0.6");
    EXPECT_EQ(lines.back(), "QZB-1000-R-END");
    EXPECT_EQ(lines.size(), 11u);

    // With the slot's Log the reflex record is kept raw under its entry number in the message (5).
    Harness logged("1671");
    logged.ctx.settings.log = "1";
    logged.Run(qz::capture2::RSM1HostEdit, {Tympanogram("R", "1", "1700"), Tympanogram("L", "1", "1700"),
                                            Tympanogram("L", "2", "1700"), "  X unknown\x03", record, ""});
    bool reflexAsFive = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(logged.ctx.baseFolder) / "Slog")) {
        std::string kept;
        if (e.path().filename().string().ends_with("_0005.txt") && qz::ReadFileBytes(e.path(), kept))
            reflexAsFive = kept.find(",a,b,c,4110250,e") != std::string::npos;
    }
    EXPECT_TRUE(reflexAsFive);
}

// A reflex run opens an ear block at the first record of each ear, whatever its place in the run;
// a later record of the other ear keeps the volume of the block opened last.
TEST(RSM1HostEdit, AReflexRunOpensABlockPerEar)
{
    Harness h("1671");
    auto reflex = [](const std::string& ear, const std::string& volume, const std::string& item) {
        Record m(74);
        m.At(1, "  M").At(5, "0000000042").At(18, "261215").At(30, "0010").At(34, ear).At(35, "0000").At(71, volume);
        return m.str() + ",a,b,c," + item + ",e\x03";
    };
    auto report = h.Run(qz::capture2::RSM1HostEdit, {reflex("R", "0850", "4110250"), reflex("R", "0900", "511x250"),
                                                      reflex("L", "0500", "3210800"), reflex("R", "0100", "6111000")});
    ASSERT_FALSE(report.failed) << report.failure;
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 1u);
    std::string bytes;
    ASSERT_TRUE(qz::ReadFileBytes(qz::Split(files[0][0], ',').at(16), bytes));
    std::vector<std::string> lines;
    for (const std::string& l : qz::Split(qz::FromCp932(bytes), '\n'))
        if (!l.empty()) lines.push_back(l.substr(0, l.size() - 1));
    const std::vector<std::string> expected = {
        "RS-M1,RION", "Reflex,R,【右耳】", "ID,42", "YMD,20261215", "時間変化,0010", "圧力,0000,daPa", "等価容積,0.85,mL",
        "連番,元データ,刺激音種類,刺激音レベル,提示及び同期／反対側,データ,/1000,差", "QZB-1000-R-START",
        "0004,4110250,4,1,2,0250,0.25,-0.6", "QZB-1000-R-END",
        // the second right record opens no block; data that is no number is shown as it came
        "連番,元データ,刺激音種類,刺激音レベル,提示及び同期／反対側,データ,/1000,差", "QZB-2000-R-START",
        "0004,511x250,5,1,2,x250,x250,", "QZB-2000-R-END",
        "RS-M1,RION", "Reflex,L,【左耳】", "ID,42", "YMD,20261215", "時間変化,0010", "圧力,0000,daPa", "等価容積,0.5,mL",
        "連番,元データ,刺激音種類,刺激音レベル,提示及び同期／反対側,データ,/1000,差", "QZB-0500-L-START",
        "0004,3210800,3,2,2,0800,0.8,0.3", "QZB-0500-L-END",
        // right again: the left block's volume
        "連番,元データ,刺激音種類,刺激音レベル,提示及び同期／反対側,データ,/1000,差", "QZB-4000-R-START",
        "0004,6111000,6,1,2,1000,1,0.5", "QZB-4000-R-END"};
    EXPECT_EQ(lines, expected);
}

} // namespace
