// The regional specific health-check CSV import (9090): results found by their header names, one
// result file per examinee.
#include "tests/capture/parsers/LinkFolderFixture.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct TokuteiCsv : LinkFolderImport {
    void SetUp() override { Use("9090"); }
    // A line of 70 columns: date in 4, sample in 6, patient in 12, `results` from column 41 on.
    static std::string Row(const std::string& date, const std::string& sample, const std::string& patient,
                           const std::vector<std::string>& results)
    {
        std::vector<std::string> cols(70);
        cols[3] = date;
        cols[5] = sample;
        cols[11] = patient;
        for (std::size_t i = 0; i < results.size(); ++i)
            cols[40 + i] = results[i];
        std::string line;
        for (std::size_t i = 0; i < cols.size(); ++i)
            line += (i ? "," : "") + cols[i];
        return line + "\r\n";
    }
    static std::string Header()
    {
        return Row("日付", "検体", "ID", {"血糖", "蛋白定性", "血糖 ", "\"ＨＤＬコレステロール\"", "ＡＳＴ(ＧＯＴ)"});
    }
};

TEST_F(TokuteiCsv, ExamineesBecomeFilesByHeaderNames)
{
    h.ctx.entryKey = "E1";
    Drop("DATA.CSV", Header() + Row("2024/3/5", "12", "00123", {"095.0", "(+)", "5", "6", "<5"}) + "\r\n" +
                         Row("20240306", "A12", "", {"", "", "", "", "0"}) + Row("2024/03/07", "1", "2", {}));
    Drop("head.csv", Header());
    Drop("data.txt", "x\r\n");
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 2u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 3u);
    const auto first = F(files[0][0]);
    EXPECT_EQ(first, (std::vector<std::string>{"20240305", "", "E1", "123", "9090", "Analyser", "000012", "9090080",
                                               "血糖", "", "", "", "", "95.0", "", "HVE", "", "", ""}));
    EXPECT_EQ(Cells(F(files[0][1]), {8, 14}), (std::vector<std::string>{"9090240", "(+)"}));
    // Names with a trailing blank or in quotes match no item.
    EXPECT_EQ(Cells(F(files[0][2]), {8, 14}), (std::vector<std::string>{"9090010", "＜5"}));
    // No "/" in the date: the day of the import; a value 0 stays 0; the text sample number as sent.
    EXPECT_EQ(Cells(F(files[1][0]), {1, 4, 7, 14}), (std::vector<std::string>{"20261216", "0", "A12", "0"}));
    // One closing line per result file, each naming the patient and entry key the reading ended with.
    const std::vector<std::string> closing = {"出力完了(Write) -- 9090-2-E1:2026-12-16 10:20:30",
                                              "出力完了(Write) -- 9090-2-E1:2026-12-16 10:20:30",
                                              "Size=0のため出力なし -- 9090-2-E1:2026-12-16 10:20:30"};
    // The header-only file gave no line: it is set aside, said by name, not deleted. The examinee
    // of no value leaves with its input: it is kept raw and said.
    ASSERT_EQ(h.pane.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(h.pane.begin() + 2, h.pane.end()), closing);
    EXPECT_TRUE(PaneHas("5行目: 取り込める結果がありません"));
    EXPECT_TRUE(PaneHas("head.csv(取り込める結果がありません)"));
    EXPECT_FALSE(h.RawCopyNames().empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9090_1" / "head.csv"));
    EXPECT_FALSE(Exists("DATA.CSV"));
    EXPECT_FALSE(Exists("head.csv"));
    EXPECT_TRUE(Exists("data.txt"));
}

TEST_F(TokuteiCsv, CommandLinePatientAndMissingFolder)
{
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "";
    Drop("a.csv", Header() + Row("24/3/5", "1", "00123", {"5"}));
    TwoTicks();
    EXPECT_EQ(h.Fields(0).at(3), "");
    // Each part of the date filled to its width: the year too.
    EXPECT_EQ(h.Fields(0).at(0), "00240305");
    h.pane.clear();
    h.ctx.settings.inData = (in / "gone").string();
    TwoTicks();
    // Said at every tick while the folder is missing.
    ASSERT_EQ(h.pane.size(), 2u);
    for (const std::string& line : h.pane)
        EXPECT_EQ(line.rfind("連携フォルダなし -- " + (in / "gone").string() + " 9090-", 0), 0u);
    // A link folder not set at all is a missing one too.
    h.pane.clear();
    h.ctx.settings.inData.clear();
    TwoTicks();
    ASSERT_EQ(h.pane.size(), 2u);
    for (const std::string& line : h.pane)
        EXPECT_EQ(line.rfind("連携フォルダなし --  9090-", 0), 0u);
}

} // namespace
} // namespace qz::parsers::test
