// The in-house laboratory CSV import (9000): one result file per sample line, the built-in item
// vocabulary, the value and comment maps and the round markers.
#include "tests/capture/parsers/LinkFolderFixture.h"

#include "capture/common/StartTables.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct InnaiCsv : LinkFolderImport {
    void SetUp() override
    {
        Use("9000");
        const fs::path base = h.ctx.baseFolder;
        Drop(base / "QZ_OPTION9000.DAT", "1+,(1+)\r\n5,FIVE\r\n");
        Drop(base / "QZ_OPTION9000_2.DAT", "2,C3,<注\r\n3,ERCP 2h後,2時間後\r\n1,X,Y\r\n");
        *h.ctx.Process().tables = capture::LoadStartTables(h.ctx);
    }
    // A sample line: date, sample, patient, remark, the comment columns 9 to 11, then the items.
    static std::string Sample(const std::string& head, const std::string& c9, const std::string& c10,
                              const std::string& c11, const std::string& items)
    {
        return head + ",,,,," + c9 + "," + c10 + "," + c11 + (items.empty() ? "" : "," + items) + "\r\n";
    }
    static constexpr const char* kHeader = "日付,検体,区分,ID,備考,a,b,c,d,コ3,コ2,コ1,項目,値\r\n";
};

TEST_F(InnaiCsv, SampleLinesWithCommentsItemsAndRounds)
{
    h.ctx.entryKey = "E1";
    Drop("lab.csv", std::string(kHeader) +
                        Sample("20261216,12,x,000123, a　b c ", "C3", "Z", "0.23",
                               "ph,1+,ALB,04.50,XYZ,5,CRP,999999.0,D-D,4.10,GOT,,TP,0,GLU,\"<50\",") +
                        Sample("20261217,13,x,77,", "", "ERCP 2h後", "", "TP,7.0") + "20261218,7\r\n\r\n");
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 2u);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 9u);
    // The mapped comment of column 9 first, written before column 11 marks the third round.
    const auto comment = F(files[0][0]);
    ASSERT_EQ(comment.size(), 20u);
    EXPECT_EQ(comment, (std::vector<std::string>{"20261216", "000000", "E1", "123", "9000", "Analyser", "000012",
                                                 "9000700", "コメント３", "", "", "", "", "＜注", "", "HVM", "", "", "",
                                                 "abc"}));
    EXPECT_EQ(Cells(F(files[0][1]), {2, 8, 9, 14, 20}),
              (std::vector<std::string>{"030001", "000000000014", "院内", "(院内3)", "abc"}));
    struct Want {
        std::vector<std::string> fields; // 2, 8, 9, 14, 15
    } items[] = {
        {{"030001", "9000040", "PH", "(1+)", ""}},     // qualitative: through the value map
        {{"030001", "9000270", "ALB", "4.50", "%"}},   // decimals kept, leading zero gone
        {{"030001", "0", "XYZ", "5", ""}},             // unknown: code "0", never mapped
        {{"030001", "9000600", "CRP", "32以上", "mg/dL"}},
        {{"030001", "9000500", "D-D", "4以上", "μg/mL"}},
        {{"030001", "9000260", "TP", "0", "g/dL"}},    // a measured zero stays
        {{"030001", "9000470", "GLU", "＜50", "mg/dL"}},
    };
    for (std::size_t i = 0; i < std::size(items); ++i)
        EXPECT_EQ(Cells(F(files[0][i + 2]), {2, 8, 9, 14, 15}), items[i].fields) << i;

    // "ERCP 2h後" anywhere in the line sets the time, also of its own comment line.
    ASSERT_EQ(files[1].size(), 3u);
    EXPECT_EQ(Cells(F(files[1][0]), {2, 4, 8, 14}), (std::vector<std::string>{"020000", "77", "9000690", "2時間後"}));
    EXPECT_EQ(Cells(F(files[1][1]), {2, 14}), (std::vector<std::string>{"020000", "(院内)"}));
    // A short line takes nothing of the line before: its own sample, patient "0", no remark. It
    // gives no item, and is passed over: kept raw and said, without going over empty and without
    // an error file.
    EXPECT_TRUE(h.RawCopiesHold("20261218,7"));
    EXPECT_TRUE(PaneHas("取り込める結果がありません"));
    EXPECT_FALSE(Exists("lab.csv"));
    EXPECT_TRUE(PaneHas("出力開始(Write) -- 9000-0-0:"));
}

// A line without items, beside a sample that goes over: its log line names its own patient, not
// the one of the sample read after it.
TEST_F(InnaiCsv, ALineWithoutItemsIsLoggedUnderItsOwnPatient)
{
    h.ctx.entryKey = "K1";
    Drop("lab.csv", std::string(kHeader) + Sample("20261217,13,x,11,", "", "", "", "") +
                        Sample("20261217,14,x,88,", "", "", "", "TP,7.0"));
    ASSERT_EQ(TwoTicks().handedOver.size(), 1u);
    EXPECT_TRUE(PaneHas("処理エラー -- 【 取り込める結果がありません 】9000-11-"));
    EXPECT_FALSE(PaneHas("処理エラー -- 【 取り込める結果がありません 】9000-88-"));
    EXPECT_TRUE(PaneHas("出力完了(Write) -- 9000-88-K1:")) << "the pass's closing line names its last sample";
}

// The closing line names the patient the last sample read set, also when that sample gave nothing,
// and the entry key the items took: written once, it stays for the rest of the pass.
TEST_F(InnaiCsv, TheClosingLineNamesTheLastSampleRead)
{
    h.ctx.entryKey = "K1";
    Drop("lab.csv", std::string(kHeader) + Sample("20261217,14,x,88,", "", "", "", "TP,7.0") +
                        Sample("20261217,13,x,11,", "", "", "", ""));
    ASSERT_EQ(TwoTicks().handedOver.size(), 1u);
    EXPECT_TRUE(PaneHas("処理エラー -- 【 取り込める結果がありません 】9000-11-"));
    EXPECT_TRUE(PaneHas("出力完了(Write) -- 9000-11-K1:"));
    EXPECT_FALSE(PaneHas("出力完了(Write) -- 9000-0-"));
}

// The round marks are looked for in the line without its double quotes: a mark that quotes cut in
// two still sets the time; the same text without its blank does not.
TEST_F(InnaiCsv, RoundMarksAreFoundOnceTheQuotesAreRemoved)
{
    Drop("lab.csv", std::string(kHeader) + Sample("20261217,13,x,77,", "", "\"ERCP\"4h後", "", "TP,7.0") +
                        Sample("20261217,14,x,78,", "", "ERCP\" \"2h後", "", "TP,7.0") +
                        Sample("20261217,15,x,79,", "", "ERCP2h後", "", "TP,7.0"));
    ASSERT_EQ(TwoTicks().handedOver.size(), 3u);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    const char* const want[] = {"040000", "020000", "000000"};
    for (std::size_t n = 0; n < 3; ++n) {
        ASSERT_FALSE(files[n].empty()) << n;
        EXPECT_EQ(Cells(F(files[n].back()), {2, 9, 14}), (std::vector<std::string>{want[n], "TP", "7.0"})) << n;
    }
}

TEST_F(InnaiCsv, WhichFilesAndLinesMakeResultFiles)
{
    Drop("header.CSV", kHeader);
    Drop("sub/one.csv", std::string(kHeader) + Sample("20261216,1,x,5,", "", "", "", "TP,"));
    Drop("other.txt", "x\r\n");
    const ParseReport r = TwoTicks();
    // Neither a header alone nor a sample without any value gives a result: both files are set
    // aside, and no empty file goes over for them.
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_FALSE(Exists("header.CSV"));
    EXPECT_FALSE(Exists("sub/one.csv"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9000_1" / "header.CSV"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9000_1" / "one.csv"));
    EXPECT_TRUE(Exists("other.txt"));
    // ERCP without its blank is no round; a short line keeps none of the earlier patient.
    Drop("b.csv", std::string(kHeader) + Sample("20261216,1,x,5,", "", "ERCP2h後", "", "TP,6") + "20261217,2\r\n" +
                      "20261217,3,x" + std::string(10, ',') + "TP,6\r\n");
    TwoTicks();
    const auto files = h.Files();
    // The short line gave no item: it is passed over, kept raw and said, and no file comes of it.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Cells(F(files[0][1]), {2, 4}), (std::vector<std::string>{"000000", "5"}));
    ASSERT_EQ(files[1].size(), 2u);
    EXPECT_EQ(Cells(F(files[1][1]), {4, 7, 20}), (std::vector<std::string>{"0", "000003", ""}));
    EXPECT_TRUE(h.RawCopiesHold("20261217,2\r\n"));
}

// A sample whose item name has no value column is refused alone (kept raw, said, an error file of
// its own) and the sample beside it goes over; a file of nothing but such samples goes aside whole.
TEST_F(InnaiCsv, ANameWithoutItsValueColumnIsRefusedAlone)
{
    Drop("cut.csv", std::string(kHeader) + Sample("20261216,1,x,5,", "", "", "", "TP,7.0") +
                        Sample("20261216,2,x,6,", "", "", "", "TP,7.0,K"));
    EXPECT_EQ(TwoTicks().handedOver.size(), 2u);
    const auto files = h.Files();
    EXPECT_EQ(Cells(F(files.at(0).at(0)), {4}), (std::vector<std::string>{"5"}));
    EXPECT_EQ(files.at(1), (std::vector<std::string>{"ERROR:受信データ異常。,9000,Analyser"}));
    EXPECT_FALSE(Exists("cut.csv"));
    EXPECT_FALSE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Slog"));
    Drop("allcut.csv", std::string(kHeader) + Sample("20261216,2,x,6,", "", "", "", "TP,7.0,K"));
    EXPECT_TRUE(TwoTicks().handedOver.empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9000_1" / "allcut.csv"));
}

TEST_F(InnaiCsv, MissingLinkFolderIsMade)
{
    h.ctx.settings.inData = (in / "made").string();
    EXPECT_TRUE(TwoTicks().handedOver.empty());
    EXPECT_TRUE(fs::is_directory(in / "made"));
    EXPECT_TRUE(h.pane.empty());
}

} // namespace
} // namespace qz::parsers::test
