#include "tests/capture2/parsers/Ostrel2Blocks.h"
#include "base/foundation/Text.h"

namespace {

using qz::capture2::AIA900HostEdit;
using qz::capture2::test::AstmFrame;
using qz::capture2::test::Transmit;
using qz::capture2::test::TransmitRecords;
using qz::parsers::test::Harness;

const std::string kHeader = "H|\\^&|||AIA-900";

TEST(AIA900HostEdit, OneResultWithItsRangeAndDate)
{
    Harness h("1160");
    h.ctx.entryKey = "E1";
    TransmitRecords(h, AIA900HostEdit,
                    {kHeader, "P|1", "O|1|12-345", "R|1|^^^021|3.25|ng/mL|0.00to4.00|N||||||20240501101509", "L|1|N"});
    EXPECT_EQ(h.Lines(),
              std::vector<std::string>{"20240501,101509,E1,12345,1160,Analyser,,0210,021,,0.00,4.00,,3.25,ng/mL,HVM,,,"});
}

TEST(AIA900HostEdit, FlagsAndTheSecondResultOfATest)
{
    Harness h("1160");
    TransmitRecords(h, AIA900HostEdit,
                    {kHeader, "P|1", "O|1|7", "R|1|^^^021|3.25|ng/mL||HH||||||20240501101509", "R|2|^^^021|0.50|ng/mL||>",
                     "R|3|^^^033|<0.1|U/mL||<", "R|4|^^^044|5|U/mL||N", "L|1|N"});
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::vector<std::string>> expected = {
        {"0210", "021", "H", "3.25", ""},
        {"0211", "021021", "H", "0.50", "測定レンジ外"},
        {"0330", "033", "L", "＜0.1", "測定レンジ外"},
        {"0440", "044", "", "5", ""},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto f = h.Fields(i);
        EXPECT_EQ((std::vector<std::string>{f[7], f[8], f[9], f[13], f[18]}), expected[i]) << i;
        EXPECT_EQ(f[0] + f[1], "20240501101509");
    }
}

TEST(AIA900HostEdit, ARecordCutByTheFramingIsJoined)
{
    Harness h("1160");
    Transmit(h, AIA900HostEdit,
             {"\x05", AstmFrame(1, kHeader), AstmFrame(2, "O|1|7"), AstmFrame(3, "R|1|^^^021|3.2"),
              AstmFrame(4, "5|ng/mL|0.00to4.00|N||||||20240501101509"), AstmFrame(5, "L|1|N")});
    EXPECT_EQ(h.Fields(0)[13], "3.25");
    EXPECT_EQ(h.Fields(0)[11], "4.00");
}

// With the slot's Log the raw copies are the complete record texts, each under the number of the
// block that completed it: a cut result is saved once, joined with its continuation.
TEST(AIA900HostEdit, RawCopiesAreTheCompleteRecordsUnderTheirBlockNumbers)
{
    Harness h("1160");
    h.ctx.settings.log = "1";
    Transmit(h, AIA900HostEdit,
             {"\x05", AstmFrame(1, kHeader), AstmFrame(2, "O|1|7"), AstmFrame(3, "R|1|^^^021|3.2"),
              AstmFrame(4, "5|ng/mL|0.00to4.00|N||||||20240501101509"), AstmFrame(5, "L|1|N")});
    const std::vector<std::string> names = h.RawCopyNames();
    ASSERT_EQ(names.size(), 5u) << ::testing::PrintToString(names);
    const char* const numbers[] = {"_0001.txt", "_0002.txt", "_0003.txt", "_0005.txt", "_0006.txt"};
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(names[i].ends_with(numbers[i])) << names[i];
    std::string joined;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog"))
        if (e.path().filename().string().ends_with("_0005.txt"))
            ASSERT_TRUE(qz::ReadFileBytes(e.path(), joined));
    EXPECT_NE(joined.find("R|1|^^^021|3.2"), std::string::npos) << joined;
    EXPECT_NE(joined.find("5|ng/mL|0.00to4.00"), std::string::npos) << joined;
    EXPECT_EQ(joined.find("\r\n"), joined.size() - 2) << "one text, one line";
}

TEST(AIA900HostEdit, AnotherSenderGivesTheErrorLineOnly)
{
    Harness h("1160");
    auto report = TransmitRecords(h, AIA900HostEdit, {"H|\\^&|||XYZ-100^x", "O|1|7", "R|1|^^^021|3.25", "L|1|N"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器エラー。str=XYZ-100,1160,Analyser"});
    EXPECT_EQ(h.pane.back().rfind("出力完了(Write) -- 1160-", 0), 0u);
    EXPECT_EQ(report.handedOver.size(), 1u);
}

TEST(AIA900HostEdit, AQueryReturnsItsKeyAndLeavesNoFile)
{
    Harness h("1160");
    auto report = TransmitRecords(h, AIA900HostEdit, {kHeader, "Q|1|^12-345^||", "L|1|N"});
    EXPECT_TRUE(report.query.asked);
    EXPECT_EQ(report.query.key, "12-345");
    EXPECT_EQ(h.FilesIn(h.WorkFolder()) + h.FilesIn(h.HandOverFolder()), 0u);
    EXPECT_TRUE(h.pane.empty());
}

TEST(AIA900HostEdit, TheHighLimitIsAllAfterTheFirstToAndOnlyAnExactOneDates)
{
    Harness h("1160");
    TransmitRecords(h, AIA900HostEdit,
                    {kHeader, "O|1|7", "R| 1|^^^021|3.25|ng/mL|0.5to4.0to9|N||||||20240501101509",
                     "R|1|^^^033|1.0|U/mL|1to2|N||||||20230102030405", "L|1|N"});
    // " 1" is no sequence "1": only the second record sets the date and time, so the first result
    // carries the clock's and goes over in a file of its own.
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    const std::vector<std::string> first = qz::Split(files[0].at(0), ','), second = qz::Split(files[1].at(0), ',');
    EXPECT_EQ(first[10], "0.5");
    EXPECT_EQ(first[11], "4.0to9");
    EXPECT_EQ(first[0] + first[1], "20261216102030");
    EXPECT_EQ(second[0] + second[1], "20230102030405");
}

// The second order of a transmission has no result of sequence "1": it is dated by the clock,
// never by the first order's result.
TEST(AIA900HostEdit, AnOrderWithoutItsOwnDateTakesNotThatOfTheOrderBefore)
{
    Harness h("1160");
    TransmitRecords(h, AIA900HostEdit,
                    {kHeader, "O|1|7", "R|1|^^^021|3.25|ng/mL||N||||||20240501101509", "O|2|8",
                     "R|2|^^^033|1.0|U/mL||N", "L|1|N"});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    const std::vector<std::string> first = qz::Split(files[0].at(0), ','), second = qz::Split(files[1].at(0), ',');
    EXPECT_EQ(first[0] + first[1] + " " + first[3], "20240501101509 7");
    EXPECT_EQ(second[0] + second[1] + " " + second[3], "20261216102030 8");
}

TEST(AIA900HostEdit, AMissingBlockEndsTheReading)
{
    Harness h("1160");
    const std::filesystem::path folder = std::filesystem::path(h.ctx.baseFolder) / "c1160_1";  // slot 1's folder
    std::filesystem::create_directories(folder);
    const std::vector<std::string> records{kHeader, "O|1|7", "R|1|^^^021|3.25|ng/mL||N||||||20240501101509", "",
                                           "R|2|^^^021|0.50|ng/mL||N", "L|1|N"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].empty())
            continue; // block 4 is missing
        char name[32];
        std::snprintf(name, sizeof name, "c1160_%04zu.txt", i + 1);
        ASSERT_TRUE(qz::WriteFileAtomic(folder / name, AstmFrame(static_cast<int>(i + 1), records[i]) + "\r\n"));
    }
    qz::parsers::ParseInput in;
    in.blockCount = static_cast<int>(records.size()) + 1;
    h.RunInput(AIA900HostEdit, in);
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(h.Fields(0)[7], "0210");
}

} // namespace
