// Coagulation analysers and INR meters: record layouts, value rules, error lines and the meter's
// link-folder import.
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/ResultColumns.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

std::string FiveValues(const std::string& v1, const std::string& v3, std::size_t length = 52)
{
    return Record(length).At(6, "  12  ").At(14, "0001234").At(25, v1).At(33, "  100").At(39, v3).At(44, "1.05").At(49,
                                                                                                                  " 0.5");
}


TEST(FiveValueCoagulation, Coag2SkipsBlanksAndChecksLength)
{
    Harness h("0100");
    h.Run({FiveValues(" 12.3", "    ")});
    EXPECT_EQ(Column(h, 7), (std::vector<std::string>{"0100010", "0100020", "0100040", "0100050"}));
    EXPECT_EQ(Column(h, 13), (std::vector<std::string>{"12.3", "100", "1.05", "0.5"}));
    auto f = h.Fields(0);
    EXPECT_EQ(f[1], "000000");
    EXPECT_EQ(f[3], "1234");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[8], "時間");
    EXPECT_EQ(f[14], "");

    // A measured zero is a result: it is written.
    h.Run({FiveValues("    0", "    ")});
    EXPECT_EQ(Column(h, 13).front(), "0");

    h.Run({FiveValues(" 12.3", "1.00", 53)});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信レコード長エラー:53バイト,0100,Analyser"});
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,0100,Analyser"});
}

TEST(FiveValueCoagulation, Cgo2WritesEveryItemAndKeepsTheValuesOwnDecimals)
{
    Harness h("0270");
    h.Run({FiveValues("1.5  ", "    ").substr(0, 40)});
    EXPECT_EQ(Column(h, 13), (std::vector<std::string>{"1.5", "100", "", "", ""}));
    EXPECT_EQ(Column(h, 14), (std::vector<std::string>{"秒", "%", "", "", ""}));
    EXPECT_EQ(h.Fields(0)[1], "102030"); // the reception's time
    h.Run({FiveValues("  1.5", "A12 ")});
    EXPECT_EQ(Column(h, 13)[0], "1.5");
    EXPECT_EQ(Column(h, 13)[2], "A12");
}

TEST(CA600, ParameterBlocksScaledByTable)
{
    Harness h("2780");
    const std::string head = Record(53).At(2, "D1").At(10, "U").At(11, "2612150930").At(27, "000777").str();
    h.Run({head + "04100123 " + "04300105+" + "99900050<" + "051     -" + "061*****X"});
    EXPECT_EQ(Column(h, 7), (std::vector<std::string>{"2780010", "2780030", "999", "2780050", "2780060"}));
    EXPECT_EQ(Column(h, 8), (std::vector<std::string>{"PT", "PT-R", "999", "APTT", "Fbg"}));
    EXPECT_EQ(Column(h, 13), (std::vector<std::string>{"12.3", "1.05", "50", "", "*****"}));
    EXPECT_EQ(Column(h, 9), (std::vector<std::string>{"", "H", "L", "L", ""}));
    EXPECT_EQ(Column(h, 18).back(), "X"); // an unknown flag kept
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "093000");
    EXPECT_EQ(f[3], "777");

    h.Run({Record(60).At(2, "D2").At(10, "E")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:テキスト区分エラー1。 2,2780,Analyser"});
    h.Run({Record(60).At(2, "Q1").At(10, "U")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:テキスト区分エラー2。 Q,2780,Analyser"});

    // A record the analyser does not report as a result: nothing handed over, but said and kept.
    h.pane.clear();
    auto r = h.Run({Record(60).At(2, "D1").At(10, "Q")});
    EXPECT_TRUE(h.Files().empty());
    ASSERT_EQ(h.pane.size(), 1u);
    EXPECT_NE(h.pane[0].find("は結果ではないため読込まない"), std::string::npos);
}

TEST(CG02N, TestTypePicksTheColumns)
{
    Harness h("1600");
    auto rec = [](const std::string& type) {
        return Record(66).At(2, type).At(12, "  7").At(16, "0001234").At(37, "  12.5").At(44, "  98.0").At(51,
                                                                                                       " 1.02")
            .At(57, " 1.05").At(63, " 250");
    };
    h.Run({rec("01")});
    EXPECT_EQ(Column(h, 8), (std::vector<std::string>{"APTT", "APTT-RATIO"}));
    EXPECT_EQ(h.Fields(0)[6], "000007");
    EXPECT_EQ(h.Fields(0)[3], "1234");
    h.Run({rec("02")});
    EXPECT_EQ(Column(h, 13), (std::vector<std::string>{"12.5", "250"}));
    EXPECT_EQ(Column(h, 14), (std::vector<std::string>{"秒", "mg/dL"}));
    h.Run({rec("00")});
    EXPECT_EQ(Column(h, 13), (std::vector<std::string>{"12.5", "98.0", "1.02", "1.05"}));

    // No value at all: the empty file is not handed over.
    auto r = h.Run({Record(66).At(2, "00")});
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(r.deletedEmpty);
    // A test type the analyser does not have: shown, not dropped.
    h.Run({rec("07")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1600,Analyser"});
}

std::string Printout(const std::string& id, const std::string& inr, bool withDate = true)
{
    auto label = [](const std::string& name, const std::string& value) {
        return name + std::string(17 - name.size(), ' ') + value;
    };
    std::string s = "Signature Elite  ";
    if (withDate)
        s += label("MM/DD/YY", "12/15/26") + label("Time", " 9:05:07");
    s += label("Patient ID", "xx") + label("Patient ID", id) + label("Assay", "PT") + label("INR", inr) +
         "WB Result";
    return s;
}

TEST(Hemochron, LabelledPrintout)
{
    Harness h("1550");
    h.Run({Printout("~00123~  ", "1.20 ")});
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "090507");
    EXPECT_EQ(f[3], "00123");
    EXPECT_EQ(f[7], "1550010");
    EXPECT_EQ(f[13], "1.20");

    h.Run({Printout("5", "1.1", false)});
    EXPECT_EQ(h.Fields(0)[0], "20261216");
    EXPECT_EQ(h.Fields(0)[1], "000000");

    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P-9";
    h.Run({Printout("5", "1.1")});
    EXPECT_EQ(h.Fields(0)[3], "P-9");
    h.ctx.settings.idEntry = "0";
    h.ctx.patientId.clear();

    h.Run({"Signatura xyz"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器不明　-Signatura,1550,Analyser"});

    // A zero INR gives no line; one that is no number is shown and kept.
    h.pane.clear();
    auto r = h.Run({Printout("5", "0.0")});
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(r.deletedEmpty);
    ASSERT_EQ(h.pane.size(), 1u);
    EXPECT_EQ(h.pane[0].rfind("出力完了(Write) -- ", 0), 0u);
    h.pane.clear();
    h.Run({Printout("5", "<0.8")});
    EXPECT_TRUE(h.Files().empty());
    EXPECT_NE(h.pane.front().find("<0.8"), std::string::npos);
}

TEST(Hemochron, ResendFormInTwoRecords)
{
    Harness h("1551");
    const std::string text = Printout("~00123~  ", "2.05");
    // The ID runs up to the date label, which here follows it: the second printout form.
    const std::string resend = "Signature Elite  Patient ID       ~00123~  MM/DD/YY         12/15/26INR              "
                               "2.05WB Result";
    h.Run({resend.substr(0, 30), resend.substr(30)});
    auto f = h.Fields(0);
    EXPECT_EQ(f[3], "00123  ");
    EXPECT_EQ(f[7], "1550010");
    EXPECT_EQ(f[13], "2.05");
}

TEST(XpreciaStride, OneResultFilePerMeasurementAndTheFileRemoved)
{
    Harness h("2280");
    const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
    h.ctx.settings.inData = in.string();
    h.Tick(); // the first tick makes the folder
    ASSERT_TRUE(std::filesystem::is_directory(in));
    WriteFileAtomic(in / "export.CSV", "\"Date\",\"x\",\"ID\",\"a\",\"b\",\"c\",\"INR\"\r\n"
                                       "\"2026/12/15 10:05\",,\"000456\",,,,\"1.20\"\r\n"
                                       "2026-12-15 9:05,,ABC,,,,<0.8\r\n"
                                       "2026-12-15 9:05,,ABC,,,,\r\n"
                                       "2026-12-15 9:05,,7,,,,0\r\n");
    h.Tick();
    auto r = h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], std::vector<std::string>{
                            "20261215,100500,,456,2280,Analyser,000000,2280010,INR,,,,,1.20,,HVM,,,"});
    EXPECT_EQ(Split(files[1][0], ',')[1], "090500");
    EXPECT_EQ(Split(files[1][0], ',')[13], "＜0.8");
    EXPECT_EQ(Split(files[2][0], ',')[13], "0");
    EXPECT_FALSE(std::filesystem::exists(in / "export.CSV"));
    EXPECT_EQ(r.handedOver.size(), 3u);

    // A file that is not CP932 text is set aside; the raw copy of the next one names its place in
    // the poll's list.
    h.ctx.settings.log = "1";
    WriteFileAtomic(in / "a.csv", "x\r\n2026-12-15 9:05,,\x82\xFF,,,,1.1\r\n");
    WriteFileAtomic(in / "b.csv", "x\r\n2026-12-15 9:05,,8,,,,1.3\r\n");
    h.Tick();
    h.Tick();
    EXPECT_EQ(h.AllLines().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(h.ctx.baseFolder) / "Quarantine" / "2280_1" / "a.csv"));
    std::vector<std::string> raw;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog"))
        if (e.is_regular_file())
            raw.push_back(e.path().filename().string());
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].substr(raw[0].size() - 13), "0002_0002.csv") << raw[0];
}

// A line whose first field holds no date and time of measurement is no measurement: it alone is
// refused (kept raw, said in the log, an error file of its own) and the lines beside it go over;
// the file goes once each line ended in one or the other. A file of nothing but such lines is no
// export of the meter and is set aside whole.
TEST(XpreciaStride, ALineWithoutADateIsRefusedAloneAndTheOthersGoOver)
{
    const struct {
        const char* what;
        const char* lines;
        int errors;
        const char* handed;
    } cases[] = {
        {"no date at all", "2026/12/15 10:05,,456,,,,1.20\r\ngarbage,,7,,,,1.1\r\n2026-12-16 9:05,,8,,,,2.0\r\n", 1,
         "20261215 456 INR|20261216 8 INR"},
        {"no calendar date, no time", "2026/13/45 10:05,,7,,,,1.1\r\n2026/12/15,,9,,,,1.3\r\n2026/12/15 10:05,,456,,,,1.20\r\n",
         2, "20261215 456 INR"},
        {"the date the meter writes when it has none", "0000/00/00 00:00,,5,,,,1.1\r\n", 0, "00000000 5 INR"},
    };
    for (const auto& c : cases) {
        Harness h("2280");
        const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
        h.ctx.settings.inData = in.string();
        h.Tick();
        WriteFileAtomic(in / "export.csv", std::string("\"Date\",\"x\",\"ID\",\"a\",\"b\",\"c\",\"INR\"\r\n") + c.lines);
        h.Tick();
        h.Tick();
        ExpectHandedBeside(h, c.errors, c.handed, "測定日時が読めません", c.what);
        EXPECT_FALSE(std::filesystem::exists(in / "export.csv")) << c.what;
    }

    Harness h("2280");
    const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
    h.ctx.settings.inData = in.string();
    h.Tick();
    WriteFileAtomic(in / "other.csv", "x\r\nnodate,,7,,,,1.1\r\n");
    h.Tick();
    h.Tick();
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(h.ctx.baseFolder) / "Quarantine" / "2280_1" / "other.csv"));
}

} // namespace
} // namespace qz::parsers::test
