// The visual acuity testers NV-350 / NV-300 and the FM-600 flare meter: their result lines, the
// acuity and rounding rules, and the FM-600 graph file beside the lines.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/Text.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

std::string Etb(std::vector<std::string> fields)
{
    std::string t;
    for (std::size_t i = 0; i < fields.size(); ++i)
        t += (i ? "\x17" : "") + fields[i];
    return t;
}

using Row = std::vector<std::string>;

// ---- NV-350 / NV-300 ---------------------------------------------------------------------------

TEST(Nv350, TransmissionGivesOneLinePerItemField)
{
    Harness h("2540");
    h.ctx.entryKey = "E9";
    h.Run({Etb({"AANV-350", "\"AB0012\"", " AC2016/04/05 10:30 ", "AD12", "BF40"})});
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(Cells(h.Fields(0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16}),
              (Row{"20160405", "103000", "E9", "12", "2540", "Analyser", "000000", "2540040", "裸眼・遠用(右眼)", "1.2",
                   "", "HVM"}));
    EXPECT_EQ(Cells(h.Fields(1), {8, 9, 14, 15}), (Row{"2540320", "近用距離", "40", "cm"}));
    EXPECT_EQ(h.pane.back().rfind("出力完了(Write) -- 2540-12-E9:", 0), 0u);
}

TEST(Nv350, ValuesAsTheyAreSentUnlessTwoDigitsOfAcuity)
{
    const struct {
        std::string field, value;
    } cases[] = {
        {"AD12", "1.2"},  {"AD08", "0.8"},    {"AD10", "1.0"}, {"AD5", "5"},   {"AD1.25", "1.25"},
        {"AD0.05", "0.05"}, {"AV0", "0"},     {"AV05", "5"},   {"BE<A", "＜A"}, {"BF 30>", "30＞"},
    };
    for (const auto& c : cases) {
        Harness h("2540");
        h.Run({Etb({"AB1", c.field})});
        ASSERT_EQ(h.Lines().size(), 1u) << c.field;
        EXPECT_EQ(h.Fields(0).at(13), c.value) << c.field;
    }
}

TEST(Nv350, DateTimeAndPatientActOnTheFieldsAfterThem)
{
    Harness h("2540");
    h.Run({Etb({"AD12", "AB000123", "AC2016/04/05", "AE10", "AC2017/01/02 08:05", "AB", "AF09"})});
    // Each patient and date in a file of its own: the main program files a file under one of each.
    EXPECT_EQ(h.Files().size(), 3u);
    ASSERT_EQ(h.AllLines().size(), 3u);
    EXPECT_EQ(Cells(h.AllFields(0), {1, 2, 4}), (Row{"00000000", "000000", "0"}));
    // A field without a clock time keeps the time as it was.
    EXPECT_EQ(Cells(h.AllFields(1), {1, 2, 4}), (Row{"20160405", "000000", "123"}));
    EXPECT_EQ(Cells(h.AllFields(2), {1, 2, 4}), (Row{"20170102", "080500", "0"}));
}

TEST(Nv350, CommandLinePatientAppliesWithOrWithoutTheDataNumber)
{
    const struct {
        std::string idEntry, patientId;
        Row fields;
        std::string kanjya;
    } cases[] = {
        {"0", "P77", {"AD12"}, "P77"},          // no "AB" field at all
        {"0", "P77", {"AB12", "AD12"}, "P77"},
        {"2", "", {"AB12", "AD12"}, ""},        // mode "2": the operator's ID even when empty
        {"0", "", {"AD12"}, "0"},
    };
    for (const auto& c : cases) {
        Harness h("2540");
        h.ctx.settings.idEntry = c.idEntry;
        h.ctx.patientId = c.patientId;
        h.Run({Etb(c.fields)});
        EXPECT_EQ(h.Fields(0).at(3), c.kanjya) << c.idEntry << "/" << c.patientId;
    }
}

// An empty transmission gets its no-data line; one without items gives no line and hands over no
// empty result.
TEST(Nv350, EmptyTransmissionGetsItsLineAndOneWithoutItemsNoEmptyResult)
{
    Harness h("2540");
    h.Run({""});
    EXPECT_EQ(h.Lines(), (Row{"ERROR:受信データなし。,2540,Analyser"}));
    h.Run({Etb({"AANV-350", "AB1", "AC2016/04/05 10:30", "ZZ9", "A"})});
    EXPECT_TRUE(h.Files().empty());
    EXPECT_EQ(h.FilesIn(h.HandOverFolder()), 0u);
}

TEST(Nv300, SingleLetterKeysSampleNumberAndNoValueMark)
{
    Harness h("3050");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P1";
    h.Run({Etb({"ANV-300", "D12", "B12", "C2016/04/05 10:30", "F12", "H1", "HFF", "IFF", "JFF", "FFF", "DFF", "G1.25",
                "M5", "d12", "B", "K08"})});
    EXPECT_EQ(h.Files().size(), 2u); // the line before the date in a file of its own
    const auto lines = h.AllLines();
    ASSERT_EQ(lines.size(), 7u);
    // The NV-300 sends no patient: in mode "2" every line carries the operator's.
    EXPECT_EQ(Cells(h.AllFields(0), {1, 2, 4, 7, 8, 9, 14}),
              (Row{"00000000", "000000", "P1", "000000", "3050010", "遠用(右眼)", "1.2"}));
    EXPECT_EQ(Cells(h.AllFields(1), {1, 2, 4, 7, 8, 9, 14}),
              (Row{"20160405", "103000", "P1", "000012", "3050030", "遠用(両眼)", "1.2"}));
    EXPECT_EQ(Cells(h.AllFields(2), {8, 9, 14}), (Row{"3050050", "評価区分", "1"}));
    // "FF" is no value for H, I and J only: the acuity keys write what they got.
    EXPECT_EQ(Cells(h.AllFields(3), {8, 14}), (Row{"3050030", "FF"}));
    EXPECT_EQ(Cells(h.AllFields(4), {8, 14}), (Row{"3050010", "FF"}));
    EXPECT_EQ(Cells(h.AllFields(5), {8, 9, 14}), (Row{"3050040", "近用(右眼)", "1.25"}));
    EXPECT_EQ(Cells(h.AllFields(6), {7, 8, 9, 14, 16}), (Row{"", "3050080", "近用(右眼)", "0.8", "HVM"}));
}

// ---- FM-600 ---------------------------------------------------------------------------------------

// A summary transmission: the start line with the data kind in its ninth field.
std::vector<std::string> Summary(const std::string& eye, const std::string& mean, const std::string& sd)
{
    return {"noise", ":LSS50,:LSS50,00123,a,b,c,d,e,1", "24/01/15 10:30,", eye, "x", mean, sd, ":END,"};
}

TEST(Fm600, SummaryOfOneEyeRoundedToOneDecimal)
{
    Harness h("2440");
    h.Run(Summary("1", " 12.34 ,", "1.06"));
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(Cells(h.Fields(0), {1, 2, 4, 5, 7, 8, 9, 14, 15, 16, 17}),
              (Row{"20240115", "103000", "123", "2440", "000000", "2440010", "R_平均値", "12.3", "", "HVM", ""}));
    EXPECT_EQ(Cells(h.Fields(1), {8, 9, 14}), (Row{"2440020", "R_SD", "1.1"}));

    const struct {
        std::string sent, written;
    } cases[] = {{"12.0", "12"}, {"-0.44", "-0.4"}, {"0.05", "0.1"}, {"-0.05", "-0.1"}, {"-0.04", "0"},
                 {"12.25", "12.3"}, {"abc", "abc"}, {"7", "7"}};
    for (const auto& c : cases) {
        Harness one("2440");
        one.Run(Summary("0", c.sent, "1"));
        ASSERT_EQ(one.Lines().size(), 2u) << c.sent;
        EXPECT_EQ(Cells(one.Fields(0), {8, 14}), (Row{"2440030", c.written})) << c.sent;
    }
}

TEST(Fm600, NoEyeNoKindAndTheOperatorsPatient)
{
    Harness h("2440");
    h.Run(Summary("2", "1", "1"));
    EXPECT_EQ(h.FilesIn(h.HandOverFolder()), 0u);
    EXPECT_EQ(h.pane.back().rfind("Size=0のため出力なし -- 2440-123-", 0), 0u);

    // A short ":LSS50,:LSS50" start line has no kind, whatever line 8 holds.
    h.Run({":LSS50,:LSS50,1,2", "1", "2", "3", "4", "5", "6", "7", "1", ":END,"});
    EXPECT_EQ(h.FilesIn(h.HandOverFolder()), 0u);
    EXPECT_EQ(h.pane.back(), "グラフ、集計データ以外のため出力なし -- 2440-0-0:2026-12-16 10:20:30");
    h.Run({"no block", ":END,"});
    EXPECT_EQ(h.FilesIn(h.HandOverFolder()), 0u);

    h.ctx.settings.idEntry = "2";
    h.Run(Summary("1", "1", "1"));
    EXPECT_EQ(h.Fields(0).at(3), "");
}

TEST(Fm600, SummaryStartLineWithoutAPatientFieldIsRefused)
{
    // The kind comes from block line 8 when the start line is a lone ":LSS50,"; its third
    // field, the patient ID, is missing.
    Harness h("2440");
    h.Run({":LSS50,", "24/01/15 10:30,", "1", "x", "12.3", "1.0", "6", "7", "1", ":END,"});
    EXPECT_EQ(h.Lines(), (Row{"ERROR:受信データ異常。,2440,Analyser"}));
    EXPECT_EQ(h.RawCopyNames().size(), 1u);
}

std::vector<std::string> Graph(const std::string& eye)
{
    return {":LSS50,G",       "x",  "007", "1", "0", "2", "0", "1", "0,", "24/01/15 10:30,", eye, " 3 ",
            "-1",             "0",  "1",   "0", "x", "1.06", "2", "abc", "12.34", "", "5", "-0.44",
            "10,",            "20", ":END,"};
}

TEST(Fm600, GraphBlockGivesTheGraphFileAndTheItemsOfItsEye)
{
    Harness h("2440");
    h.Run(Graph("0"));
    const auto files = h.SideFileTexts();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(qz::Split(files[0], '\n').size(), 29u);
    EXPECT_EQ(files[0], "*** グラフデータ ***,\r\n患者ID,7\r\n温度補正,OFF\r\n校正器補正,ON\r\nLDTTempチェック,\r\n"
                        "LDAlarmチェック,ON\r\nCalibration実施要求,OFF\r\nデータ種別,0\r\n検査日,2024/01/15\r\n"
                        "検査時間,10:30\r\n測定眼,左\r\n測定時BGランク,3\r\nWaring:S/N,NG\r\nWaring:BG,OK\r\n"
                        "Waring:CELL,\r\nWaring:D/F(データフォーム評価),OK\r\nWaring:ST(SG検定結果),\r\nDARK,1.1\r\n"
                        "BG1,2\r\nBG2,abc\r\nSIG,12.3\r\nFLARE,\r\nSens,5\r\nPMTTemp,-0.4\r\nGraph Start,\r\n1,10\r\n"
                        "2,20\r\nGraph End,\r\n");
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 6u); // the empty flare value gives no line
    const auto first = h.Fields(0);
    EXPECT_EQ(Cells(first, {1, 2, 4, 8, 9, 14}), (Row{"20240115", "103000", "7", "2440120", "L_DARK", "1.1"}));
    EXPECT_EQ(Cells(h.Fields(2), {8, 14}), (Row{"2440140", "abc"}));
    EXPECT_EQ(Cells(h.Fields(5), {8, 9, 14}), (Row{"2440180", "L_PMTTemp", "-0.4"}));
    const fs::path graph = first.at(16);
    EXPECT_EQ(graph.parent_path(), fs::path(h.ctx.jyusinDataPath2));
    EXPECT_EQ(graph.filename().string().rfind("2440-L--20261216102030", 0), 0u);
    for (std::size_t n = 0; n < lines.size(); ++n)
        EXPECT_EQ(h.Fields(n).at(16), first.at(16));
}

TEST(Fm600, GraphWithoutAnEyeKeepsItsFileAndHandsNothingOver)
{
    Harness h("2440");
    h.Run(Graph("9"));
    EXPECT_EQ(h.FilesIn(h.HandOverFolder()), 0u);
    ASSERT_EQ(h.SideFileTexts().size(), 1u);
    EXPECT_NE(h.SideFileTexts()[0].find("測定眼,\r\n"), std::string::npos);
    EXPECT_EQ(fs::directory_iterator(h.ctx.jyusinDataPath2)->path().filename().string().rfind("2440---", 0), 0u);
}

} // namespace
} // namespace qz::parsers::test
