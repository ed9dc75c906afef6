// ESR comma records, Pentra 60 fixed record and ABX lines, LT-128 groups, PCE-210 record.
#include "tests/capture/parsers/HandOverScan.h"
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

std::string Esr(const std::string& code, const std::string& values, const std::string& date = "2024/01/05")
{
    // fields 1..15: code, ID, 3-8 unused, 9-12 values, 13 unused, 14 date, 15 time
    return code + ",00012345,a,b,c,d,e,f," + values + ",x," + date + ",10:23:45xyz";
}

TEST(EsrRecords, QuickEye8CommentsAndEmptyFile)
{
    Harness h("1470");
    h.Run({Esr("21", "12,25,40,99")});
    ASSERT_EQ(h.Lines().size(), 3u);
    auto f = h.Fields(2);
    EXPECT_EQ(f[0], "20240105");
    EXPECT_EQ(f[1], "102345");
    EXPECT_EQ(f[3], "12345");
    EXPECT_EQ(f[13], "40");
    EXPECT_EQ(f[14], "mm");
    EXPECT_EQ(f[18], "過量検体");
    h.Run({Esr("99", "0,0.0, ,")});
    ASSERT_EQ(h.Lines().size(), 2u); // a measured 0 is written; a blank value is not
    EXPECT_EQ(h.Fields(0)[13], "0");
    EXPECT_EQ(h.Fields(1)[13], "0.0");
    EXPECT_EQ(h.Fields(0)[18], "");
    ParseReport r = h.Run({Esr("00", ",,,")});
    EXPECT_TRUE(r.deletedEmpty);
}

TEST(EsrRecords, QuickEyeFourItemsClockDateAndShortRecords)
{
    Harness h("0840");
    h.Run({Esr("", "12,25,40,30", " ")});
    ASSERT_EQ(h.Lines().size(), 4u);
    EXPECT_EQ(h.Fields(3)[8], "血沈");
    EXPECT_EQ(h.Fields(3)[7], "0840040");
    EXPECT_EQ(h.Fields(3)[0], "20261216"); // the clock's date for a blank date
    EXPECT_EQ(h.Fields(0)[14], "");

    ParseReport r = h.Run({Esr("", ",,,")});
    EXPECT_TRUE(r.handedOver.empty()); // no empty result goes over
    EXPECT_TRUE(h.Files().empty());

    h.ctx.settings.log = "0";
    r = h.Run({"1,2,3,4,5,6,7,8,9,10,11,12,13,14"});
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,0840,Analyser"});
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(h.ctx.baseFolder) / "Slog")); // raw kept
    ASSERT_GE(h.pane.size(), 2u);
    EXPECT_EQ(h.pane[h.pane.size() - 2].rfind("処理エラー -- 【 ESRレコードの項目数不正(14項目) 】0840-0-0:", 0), 0u);
}

TEST(Pentra60, FixedRecord)
{
    Harness h("0600");
    Record r(334);
    r.At(2, "R").At(3, "000123").At(21, "   000123    ").At(51, "15/07/31").At(60, "09h05mn42s");
    r.At(71, " 6.50").At(79, "--.--").At(87, " --.-");
    h.Run({r});
    ASSERT_EQ(h.Lines().size(), 32u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20150731");
    EXPECT_EQ(f[1], "090542");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000123");
    EXPECT_EQ(f[13], "6.50");
    EXPECT_EQ(h.Fields(1)[8], "LYM%");
    EXPECT_EQ(h.Fields(1)[13], "--.-");
    EXPECT_EQ(h.Fields(4)[8], "xxx");

    h.Run({Record(80).At(2, "Q").str()});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います。 Q,0600,Analyser"});
    Record none(334);
    none.At(2, "R");
    for (int k = 0; k < 33; ++k)
        none.At(static_cast<std::size_t>(71 + 8 * k), "--.--");
    EXPECT_TRUE(h.Run({none}).deletedEmpty);
}

TEST(Pentra60, AbxLinesKeepEachSamplesOwnHeader)
{
    Harness h("0601");
    h.ctx.settings.log = "1";
    std::vector<std::string> lines = {"q 15/07/31 09h05mn42s", "s 123", "u 0045", "!   6.5 H", "#  31.2R ",
                                      "& 99.9", "9 12.0", "p ignored",
                                      "q 15/08/01 10h00mn00s", "u 77", "3  14.1SO", "$   0.4 l"};
    ParseReport r = h.Run(lines);
    // The main program files a result file under its first line's patient: each sample goes over
    // in a file of its own.
    ASSERT_EQ(r.handedOver.size(), 2u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 2u);
    ASSERT_EQ(files[1].size(), 2u);
    EXPECT_EQ(files[0][0], "20150731,090542,,45,0601,Analyser,000123,0600010,WBC,H,,,,6.5,,HVM,,,");
    EXPECT_EQ(Split(files[0][1], ',')[18], "再現性フラグ");
    EXPECT_EQ(Split(files[0][1], ',')[7], "0600030");
    auto second = Split(files[1][0], ',');
    EXPECT_EQ(second[3], "77");
    EXPECT_EQ(second[0], "20150801");
    EXPECT_EQ(second[6], ""); // the second sample sent no sample number: it takes none
    EXPECT_EQ(second[18], "測定可能範囲を超えている");
    EXPECT_EQ(Split(files[1][1], ',')[9], "L");
    EXPECT_EQ(Split(files[1][1], ',')[3], "77");
    EXPECT_EQ(h.pane.front(), "登録完了(QZ_Base) -- 0601:2026-12-16 10:20:30");
    std::string raw;
    ASSERT_TRUE(ReadFileBytes(std::filesystem::path(h.ctx.baseFolder) / "Slog/202612/0601-01-20261216102030_0012.txt", raw));
    EXPECT_EQ(raw.substr(0, 23), "q 15/07/31 09h05mn42s\r\n");

    // The next reception has no header lines: it takes nothing from the previous one, and its
    // date, time, sample and patient stay as empty as before the first reception.
    h.Run({"!   7.0  ", "p x"});
    EXPECT_EQ(Cells(h.Fields(0), {1, 2, 4, 7}), (std::vector<std::string>{"", "", "", ""}));
    h.ctx.patientId = "P7"; // a patient given on the command line is not lost
    h.Run({"!   7.0  ", "p x"});
    EXPECT_EQ(h.Fields(0)[3], "P7");

    EXPECT_TRUE(h.Run({"!   7.0  "}).handedOver.empty()); // one line is no reception
    EXPECT_TRUE(h.Run({"q 15/07/31 09h05mn42s", "p x"}).handedOver.empty());
    std::vector<std::string> many(150, "!   1.0  ");
    EXPECT_EQ(h.Run(many).resultLines, 150);
}

// A "q", "s" or "u" line without its content cannot say whose results follow: it is refused with
// the results of its sample, and the sample before it goes over.
TEST(Pentra60, AbxHeaderLineWithoutContentTakesItsSample)
{
    Harness h("0601");
    h.Run({"q 15/07/31 09h05mn42s", "u 12", "!   6.5 H", "q", "u 77", "#  31.2R ", "p x"});
    const qz::test::HandedOver out = qz::test::ScanHandOver(h.HandOverFolder());
    EXPECT_EQ(out.errorFiles, 1);
    EXPECT_TRUE(qz::test::RefusedAndGone(h.HandOverFolder(), "31.2"));
    EXPECT_EQ(out.resultLines.size(), 1u);
    EXPECT_NE(out.resultLines.front().find(",12,0601,Analyser,"), std::string::npos) << out.resultLines.front();
}

TEST(LT128, OneFilePerCompleteGroup)
{
    Harness h("0350");
    ParseReport r = h.Run({"X,123,CRP,15,7,31,9,5,1.25,mg/dL,,H,124,CRP,15,7,31,9,6,--.-,mg/dL,,P,1,2,3"});
    ASSERT_EQ(r.handedOver.size(), 2u);
    auto files = h.Files();
    EXPECT_EQ(files[0], std::vector<std::string>{"20150731,090500,,0,0350,Analyser,000123,0350010,CRP,,,,,1.25,mg/dL,HVM,,,値オーバ"});
    EXPECT_NE(files[1][0].find(",--.-,mg/dL,HVM,,,プロゾーン"), std::string::npos) << files[1][0];
    // One line for the reception, with the command line's (empty) entry key.
    EXPECT_EQ(h.pane, std::vector<std::string>{"出力完了(Write) -- 0350-0-:2026-12-16 10:20:30"});

    h.pane.clear();
    EXPECT_TRUE(h.Run({""}).handedOver.empty());
    EXPECT_EQ(h.pane, std::vector<std::string>{"出力完了(Write) -- 0350-0-0:2026-12-16 10:20:30"});
}

TEST(PCE210, BackToBackValues)
{
    Harness h("0190");
    Record r(105);
    r.At(2, "00123150731").At(13, "0905").At(17, "  6.5").At(87, " 250").At(91, " 0.20");
    h.Run({r});
    ASSERT_EQ(h.Lines().size(), 18u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20150731");
    EXPECT_EQ(f[1], "090500");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[13], "6.5");
    EXPECT_EQ(h.Fields(14)[13], "250");
    EXPECT_EQ(h.Fields(15)[13], "0.20");
    EXPECT_EQ(h.Fields(17)[14], "fl");
}

} // namespace
} // namespace qz::parsers::test
