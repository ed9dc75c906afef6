// Rapid-test readers and small analysers that send one record or a few lines: GA09, SmartGene,
// Eurolyser CUBE and the rapid-test reader.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <array>

namespace qz::parsers::test {
namespace {

using Lines = std::vector<std::string>;

TEST(EurolyserCube, KeyLinesGiveOneCrpLine)
{
    Harness h("2900");
    h.Run({"Name:Taro", "ID: 000123", "Date: 12-15-2026", "Time: 10:15", "Range:0.0 - 0.5", "CRP: 0.5 mg/dl",
           "garbage", "Sex:M"});
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "101500");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000000");
    EXPECT_EQ(f[7], "2900010");
    EXPECT_EQ(f[10], "0.0");
    EXPECT_EQ(f[11], "0.5");
    EXPECT_EQ(f[13], "0.50"); // the blank behind the value counts as a decimal place
    EXPECT_EQ(f[14], "mg/dL");

    // Without a date: the day of the reception, no time. (A date that is no date refuses the
    // reception: MalformedInput_test.)
    h.ctx.settings.idEntry = "2";
    h.Run({"Time: 10:15", "CRP:<0.3mg/dl", "Range:none"});
    f = h.Fields(0);
    EXPECT_EQ(f[0], "20261216");
    EXPECT_EQ(f[1], "000000");
    EXPECT_EQ(f[3], "0"); // no ID line: the command line's patient is not taken
    EXPECT_EQ(f[10], "");
    EXPECT_EQ(f[13], "＜0.3");

    // A value part of blanks only is a value: the line goes over with an empty result. No value
    // part at all writes nothing.
    h.Run({"ID:1", "CRP: mg/dl"});
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Fields(0)[13], "");
    ParseReport r = h.Run({"ID:1", "CRP:mg/dl"});
    EXPECT_TRUE(r.deletedEmpty);
}

// Two results within the quiet time that ends a reception: the second begins at its "ID" line and
// neither is lost or takes the other's patient, date or range; without an "ID" line between them
// the later lines replace the earlier ones, as in a reception of one result.
TEST(EurolyserCube, ResultsOfOneReceptionEachGoOverOnTheirOwn)
{
    Harness h("2900");
    h.Run({"Name:x", "ID:000123", "Date:12-16-2026", "Time:10:30", "Range:0.0 - 0.5", "CRP:0.3mg/dl", "Sex:M",
           "Name:y", "ID:000456", "Date:12-17-2026", "Time:11:15", "CRP:1.2mg/dl"});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 1u);
    ASSERT_EQ(files[1].size(), 1u);
    auto f = qz::Split(files[0][0], ',');
    EXPECT_EQ((Lines{f[0], f[1], f[3], f[10], f[11], f[13]}), (Lines{"20261216", "103000", "123", "0.0", "0.5", "0.3"}));
    f = qz::Split(files[1][0], ',');
    EXPECT_EQ((Lines{f[0], f[1], f[3], f[10], f[11], f[13]}), (Lines{"20261217", "111500", "456", "", "", "1.2"}));

    // The same patient and day twice: still two results, each in its own file.
    h.Run({"ID:000123", "Date:12-16-2026", "Time:10:30", "CRP:0.3mg/dl", "ID:000123", "Date:12-16-2026",
           "Time:10:40", "CRP:0.4mg/dl"});
    ASSERT_EQ(h.Files().size(), 2u);

    h.Run({"ID:000123", "Date:12-16-2026", "CRP:0.3mg/dl", "Date:12-17-2026", "CRP:0.4mg/dl"});
    f = h.Fields(0);
    EXPECT_EQ((Lines{f[0], f[3], f[13]}), (Lines{"20261217", "123", "0.4"}));

    // A reception of one result whose "ID" line comes after its "CRP" line is that one result.
    h.Run({"Date:12-16-2026", "Time:10:30", "CRP:0.3mg/dl", "ID:000123"});
    ASSERT_EQ(h.Files().size(), 1u);
    f = h.Fields(0);
    EXPECT_EQ((Lines{f[0], f[1], f[3], f[13]}), (Lines{"20261216", "103000", "123", "0.3"}));
}

TEST(GA09, LayoutsFlagsAndTheSampleFilter)
{
    // Layouts "2" and "3": date at 3, time at 12, ID at 18, sample at 35, flag at 39, value at 40.
    auto dated = [](const std::string& id, const std::string& sample, const std::string& value, const std::string& mark = " ",
                    const std::string& flag = " ") {
        return Record(43).At(3, "26-12-15").At(12, "10:15").At(18, id).At(34, mark).At(35, sample).At(39, flag).At(40, value).str();
    };
    struct Case {
        std::string protocol, record;
        const char *ymd, *hm, *id, *sample, *value, *flag, *comment;
    } cases[] = {
        {"", dated("0012-34", "0012", "0098"), "20261215", "101500", "1234", "000012", "98", "", ""},
        {"2", dated("A1", "0012", "----"), "20261215", "101500", "A1", "000012", "----", "", "測定不可"},
        {"2", dated("A1", "0012", "OVER"), "20261215", "101500", "A1", "000012", "OVER", "", "リニアレンジ以上"},
        {"3", dated("77", "0002", "----", " ", "6"), "20261215", "101500", "77", "000002", "----", "",
         "検体量不足：測定不可"},
        {"3", dated("77", "0002", "0250", " ", "2"), "20261215", "101500", "77", "000002", "250", "H", ""},
        {"9", Record(37).At(3, "000045").At(22, "0003").At(27, "<20").At(35, "OL").str(), "20261216", "000000", "45",
         "000003", "＜20", "", "測定値がリニアレンジ以上：測定不可"},
        {"1", "x,x,x,x,D26-12-15,T10:15,N0005,x,x,x,B0099,x,0123      1", "20261215", "101500", "99", "000005", "123",
         "L", ""},
    };
    for (const Case& c : cases) {
        Harness h("2050");
        h.ctx.settings.protocol = c.protocol;
        h.Run({c.record});
        auto f = h.Fields(0);
        EXPECT_EQ((std::vector<std::string>{f[0], f[1], f[3], f[6], f[13], f[9], f[18]}),
                  (std::vector<std::string>{c.ymd, c.hm, c.id, c.sample, c.value, c.flag, c.comment}))
            << c.protocol;
    }

    Harness h("2050");
    h.ctx.settings.protocol = "2";
    ParseReport r = h.Run({dated("1", "A12", "0098")}); // a control sample
    EXPECT_TRUE(r.deletedEmpty);
    h.ctx.settings.protocol = "1";
    r = h.Run({"x,x,x,x,D26-12-15,T10:15,N123456,x,x,x,B0099,x,0123      1"}); // six digits already
    EXPECT_TRUE(r.deletedEmpty);
    EXPECT_TRUE(r.handedOver.empty());
    // Said only as the empty file it leaves; the record is not read on to its patient.
    ASSERT_FALSE(h.pane.empty());
    EXPECT_EQ(h.pane.back().rfind("Size=0のため出力なし -- 2050-0-0:", 0), 0u) << h.pane.back();
    h.ctx.settings.protocol = "2";
    for (const std::string& line : h.pane)
        EXPECT_EQ(line.find("対象外"), std::string::npos) << line;
    h.ctx.settings.protocol = "3";
    r = h.Run({dated("1", "0012", "0098", "I")});
    EXPECT_TRUE(r.deletedEmpty);
    h.ctx.settings.idEntry = "2";
    h.ctx.settings.protocol = "2";
    h.Run({dated("55", "0012", "0098")});
    EXPECT_EQ(h.Fields(0)[3], "0");
    h.Run({""});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:受信データなし。,2050,Analyser"});
    // A comma-separated record that ends before the fields it is read by is refused: its raw copy,
    // a log line and an error line, though Log is off.
    h.ctx.settings.protocol = "1";
    h.pane.clear();
    h.Run({"x,x,x,x,D26-12-15,T10:15,N0005"});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:受信データ異常。,2050,Analyser"});
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(h.ctx.baseFolder) / "Slog"));
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.find("フィールド数が不足しています: 7") != std::string::npos; }));
}

TEST(SmartGene, JudgementCodes)
{
    struct Case {
        const char *code, *value;
    } cases[] = {{"2", "陽性"}, {"\"3\"", "判定不能"}, {"5", "5"}, {"1", "陰性"}};
    for (const Case& c : cases) {
        Harness h("2660");
        h.Run({"x,\"2026/12/15\",09:30,x,x,x,x,x,x,x,x," + std::string(c.code) + ",x"});
        auto f = h.Fields(0);
        EXPECT_EQ(f[0], "20261215");
        EXPECT_EQ(f[1], "0930");
        EXPECT_EQ(f[3], "0");
        EXPECT_EQ(f[7], "2660010");
        EXPECT_EQ(f[13], c.value);
    }
    Harness h("2660");
    h.ctx.patientId = "0045";
    h.Run({"x,2026/12/15,09:30,x,x,x,x,x,x,x,x,1"});
    EXPECT_EQ(h.Fields(0)[3], "0045");
    h.Run({""});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:受信データなし。,2660,Analyser"});
}

TEST(SmartGene, ARecordCutShortGivesNoLineAndIsKeptRaw)
{
    // Log off. A record of fewer than twelve fields yields no line, as one without a judgement: the
    // empty file is deleted, no error file goes over, and the record is kept raw with a log line.
    Harness h("2660");
    ParseReport r = h.Run({"x,2026/12/15,09:30"});
    EXPECT_TRUE(r.deletedEmpty);
    EXPECT_FALSE(r.errorLine);
    EXPECT_EQ(h.FilesIn(h.HandOverFolder()), 0u);
    EXPECT_FALSE(h.RawCopyNames().empty());
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.find("Size=0のため出力なし -- ") == 0; }));
    h.Run({"x,2026/12/15,09:30,x,x,x,x,x,x,x,x,2"});
    EXPECT_EQ(h.Fields(0)[13], "陽性");
    // Twelve fields without a judgement give no line, as the analyser's own record says nothing
    // (the receive loop keeps such a reception raw).
    Harness empty("2660");
    EXPECT_TRUE(empty.Run({"x,2026/12/15,09:30,x,x,x,x,x,x,x,x,"}).deletedEmpty);
}

TEST(RapidTester, FluLinesCommentsAndControlRecords)
{
    Harness h("2930");
    h.Run({"PAT,12,x,000123,25/12/2024,10:15:30 PM,x,x,x,x,+,-,x,2"});
    ASSERT_EQ(h.Lines().size(), 2u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20241225");
    EXPECT_EQ(f[1], "101530");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[7], "2930010");
    EXPECT_EQ(f[13], "+");
    EXPECT_EQ(f[18], "OPTICSエラー");
    EXPECT_EQ(h.Fields(1)[8], "FluB");

    h.ctx.patientId = "0045";
    h.Run({"PAT,1,x,7,25/12/2024,10:15:30,x,x,x,x,-,,x,12"});
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Fields(0)[3], "0045");
    EXPECT_EQ(h.Fields(0)[18], "12");

    for (const std::string kind : {"CAL", "QCS"}) {
        h.pane.clear();
        ParseReport r = h.Run({kind + ",1,x,7,25/12/2024,10:15:30,x,x,x,x,-,-"});
        EXPECT_TRUE(r.deletedEmpty);
        EXPECT_EQ(h.pane.front().rfind(kind + "（", 0), 0u);
    }
    h.Run({"cal,1,x,7,25/12/2024,10:15:30,x,x,x,x,-,-"});
    EXPECT_EQ(h.Lines().size(), 2u); // lower case is no calibration
    EXPECT_TRUE(h.Run({"PAT,1,x,7"}).deletedEmpty);
}

} // namespace
} // namespace qz::parsers::test

namespace qz::parsers::test {
namespace {

TEST(ImmunoReader, TestsByNameErrorsAndModels)
{
    using Row = std::array<std::string, 3>;
    auto rows = [](const Harness& h) {
        std::vector<Row> out;
        for (std::size_t n = 0; n < h.Lines().size(); ++n) {
            auto f = h.Fields(n);
            out.push_back({f[7], f[8], f[13]});
        }
        return out;
    };
    Harness h("2940");
    h.ctx.patientId = "0045";
    h.Run({"x,2026/12/15,10:15,x,x,x,x,x,x,x,000,2,Flu_A,1,FluB"});
    EXPECT_EQ(rows(h), (std::vector<Row>{{"2940010", "FLUA", "陽性"}, {"2940020", "FLUB", "陰性"}}));
    EXPECT_EQ(h.Fields(0)[0], "20261215");
    EXPECT_EQ(h.Fields(0)[1], "1015");
    EXPECT_EQ(h.Fields(0)[3], "0045");

    Harness ag1("3090");
    ag1.Run({"x,2026-12-15,10:15,x,x,x,x,x,x,x,000,,STREP A,2,HMPV"});
    EXPECT_EQ(rows(ag1), (std::vector<Row>{{"3090060", "STREPA", ""}, {"HMPV", "HMPV", "陽性"}}));
    EXPECT_EQ(ag1.Fields(0)[3], "0");

    struct Case {
        const char *code, *result, *line;
    } cases[] = {{"3090", "004", "ERROR:(004)確認ライン位置異常。004,3090,Analyser"},
                 {"3090", "040", "ERROR:(040)増感処理中に機構が正常に動いていない｡ 040,3090,Analyser"},
                 {"3090", "099", "ERROR:判定エラー。099,3090,Analyser"},
                 {"2950", "004", "ERROR:判定エラー。004,2950,Analyser"}};
    for (const Case& c : cases) {
        Harness e(c.code);
        e.Run({"x,2026/12/15,10:15,x,x,x,x,x,x,x," + std::string(c.result) + ",2,FLUA"});
        EXPECT_EQ(e.Lines(), std::vector<std::string>{c.line});
    }
    EXPECT_TRUE(h.Run({"x,2026/12/15,10:15,x,x,x,x,x,x,x,000"}).deletedEmpty);

    // The second generation: the reader's patient, other columns, one error text.
    Harness two("2960");
    two.Run({"x,2026/12/15,10:15,x,00_123,x,x,x,x,4,x,x,000,2,ADENO,,"});
    EXPECT_EQ(rows(two), (std::vector<Row>{{"2960030", "ADENO", "陽性"}}));
    EXPECT_EQ(two.Fields(0)[3], "123");
    Harness ag2("3100");
    ag2.Run({"x,2026/12/15,10:15,x,7,x,x,x,x,4,x,x,004,2,ADENO"});
    EXPECT_EQ(ag2.Lines(), std::vector<std::string>{"ERROR:判定エラー。004,3100,Analyser"});
}

} // namespace
} // namespace qz::parsers::test
