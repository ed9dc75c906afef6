// Blood gas, electrolyte and breath CO2 analysers: record layouts, item and flag tables, several
// samples per reception and the link-folder imports.
#include "tests/capture/parsers/HandOverScan.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/PaneClosing.h"
#include "tests/capture/parsers/ResultColumns.h"

#include "capture/common/OptionFiles.h"
#include "capture/common/StartTables.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>

namespace qz::parsers::test {
namespace {


// A block as the receive stage leaves it: the previous frame's checksum, STX, frame number, record.
std::string Frame(int n, const std::string& record) { return "A7\x02" + std::to_string(n % 8) + record; }

TEST(ABL800, ResultRecordsSamplesAndFlags)
{
    Harness h("1240");
    h.RunBlocks({"\x05",
                 Frame(1, "H|\\^&|||ABL800"),
                 Frame(2, "P|1||000123"),
                 Frame(3, "O|1|123|||||20240105134512"),
                 Frame(4, "R|1|^^^pO2(A),T|?7.40|kPa||HH|||||20240105135030"),
                 Frame(5, "R|2|^^^ph|<0.01|||N"),
                 "",  // a block missing in the middle
                 Frame(7, "R|3|^^^abc||mmol/L||<"),
                 Frame(0, "R|4|^^"),
                 Frame(1, "P|2||A-9"),
                 Frame(2, "O|1|A-12|||||20240105140000"),
                 Frame(3, "R|1|^^^K+|4.1|mmol/L"),
                 Frame(4, "L|1|N"),
                 "\x04"},
                13);
    // One file per sample; the result record without a test name is refused in a file of its own.
    auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:受信データ異常。,1240,Analyser"});
    files.erase(files.begin());
    EXPECT_EQ(Column(files[0], 8), (std::vector<std::string>{"pO2(A).T", "ph", "abc"}));
    EXPECT_EQ(Column(files[0], 7), (std::vector<std::string>{"1240260", "1240020", "ABC"}));
    EXPECT_EQ(Column(files[0], 13), (std::vector<std::string>{"7.40", "＜0.01", ""}));
    EXPECT_EQ(Column(files[0], 9), (std::vector<std::string>{"H", "", "L"}));
    EXPECT_EQ(Column(files[0], 18), (std::vector<std::string>{"危険範囲上限値以上", "", "測定範囲以下"}));
    EXPECT_EQ(Column(files[0], 1), (std::vector<std::string>{"135000", "135000", "135000"}));
    EXPECT_EQ(Column(files[0], 3), (std::vector<std::string>{"000123", "000123", "000123"}));
    EXPECT_EQ(Column(files[0], 6), (std::vector<std::string>{"000123", "000123", "000123"}));
    EXPECT_EQ(files[1], std::vector<std::string>{
                            "20240105,140000,,A-9,1240,Analyser,A-12,1240530,K+,,,,,4.1,mmol/L,HVM,,,"});
    // One closing line for the reception, naming the last result's patient.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].rfind("出力完了(Write) -- 1240-A-9-", 0), 0u);
}

TEST(ABL800, RecordOverTwoFramesCommandLinePatientAndEmptyReception)
{
    Harness h("1240");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "777";
    // Results before any patient record keep an empty patient, also with IDEntry "2".
    h.RunBlocks({"", "\x02" "1R|1|^^^Na+|14\x17" "3C", "\x02" "20|mmol/L", ""}, 3);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{",,,,1240,Analyser,,1240540,Na+,,,,,140,mmol/L,HVM,,,"});
    h.RunBlocks({"", "\x02" "1P|1||000123", "\x02" "2R|1|^^^Na+|140|mmol/L", ""}, 3);
    EXPECT_EQ(Column(h, 3), std::vector<std::string>{"777"});

    auto r = h.RunBlocks({"", ""}, 1);
    EXPECT_TRUE(r.handedOver.empty()); // no line: no empty result goes over
}

// A later order record cut before its specimen ID would leave its results the sample number of the
// order before: it is refused with them. The first order of a reception cut so has nothing before
// it to take and goes over with an empty sample number.
TEST(ABL800, AnOrderCutBeforeItsSpecimenTakesNoNumberOfTheOrderBefore)
{
    Harness h("1240");
    h.RunBlocks({"\x05", Frame(1, "H|\\^&|||ABL800"), Frame(2, "P|1||111"), Frame(3, "O|1|12"),
                 Frame(4, "R|1|^^^K+|4.1|mmol/L"), Frame(5, "P|2||222"), Frame(6, "O|1"), Frame(7, "R|1|^^^K+|7.7|mmol/L"),
                 Frame(0, "L|1|N"), "\x04"},
                9);
    EXPECT_EQ(h.Files(), (std::vector<std::vector<std::string>>{
                             {"ERROR:受信データ異常。,1240,Analyser"},
                             {",,,111,1240,Analyser,000012,1240530,K+,,,,,4.1,mmol/L,HVM,,,"}}));

    h.RunBlocks({"\x05", Frame(1, "P|1||111"), Frame(2, "O|1"), Frame(3, "R|1|^^^K+|4.1|mmol/L"), "\x04"}, 4);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{",,,111,1240,Analyser,,1240530,K+,,,,,4.1,mmol/L,HVM,,,"});
}

Record GastatMini(const std::string& card)
{
    Record r(128);
    r.At(10, "00012").At(15, "261215").At(21, "0930").At(25, "0012345 ").At(33, card);
    for (std::size_t col = 34; col < 128; col += 5)
        r.At(col, " 12.3");
    return r;
}

TEST(GASTATMini, CardLayoutsAsterisksAndErrors)
{
    Harness h("0830");
    h.Run({GastatMini("1")});
    EXPECT_EQ(Column(h, 8), (std::vector<std::string>{"pH", "PCO2", "PO2", "HCO3", "O2SAT", "BE", "TCO2", "O2CT", "BB",
                                                      "SBE", "SBC", "AaDO2", "RI"}));
    EXPECT_EQ(Column(h, 7)[3], "0830120");
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "093000");
    EXPECT_EQ(f[3], "12345");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[13], "12.3");

    h.Run({GastatMini("2").At(44, "*****").At(49, "  7.4").At(84, "    0").At(89, "<10.")});
    EXPECT_EQ(h.Lines().size(), 16u); // no PO2
    EXPECT_EQ(Column(h, 8)[2], "HCT");
    EXPECT_EQ(Column(h, 13)[2], "7.4");
    EXPECT_EQ(Column(h, 13)[8], "0");   // BE: a measured zero
    EXPECT_EQ(Column(h, 13)[9], "＜10.");

    h.Run({GastatMini("4").At(39, "  *  ")});
    EXPECT_EQ(Column(h, 8), (std::vector<std::string>{"pH", "K", "BUN", "GLC"}));

    h.ctx.settings.idEntry = "2";
    h.Run({GastatMini("5")});
    EXPECT_EQ(h.Fields(0)[3], "");
    h.Run({GastatMini("6")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:センサーカードタイプエラー。,0830,Analyser"});
}

TEST(GASTATNavi, SignedFieldsShiftTheWalkAndTheFlagBlock)
{
    Harness h("1110");
    Record r(157);
    r.At(9, "0012").At(13, "261215").At(19, "0930").At(23, "  000456").At(31, "B");
    std::size_t col = 32;
    const std::size_t widths[] = {5, 5, 5, 5, 4, 5, 4, 3, 4, 4, 4, 4, 5, 4, 4, 4, 5, 4, 4, 5, 4};
    for (std::size_t i = 0; i < 21; ++i) {
        std::string v = i == 1 ? "-12.3" : i == 8 ? "37.0" : i == 12 ? "     " : std::string(widths[i] - 1, ' ') + "1";
        if (i == 1)
            v = "-12.30"; // six columns: every later field moves one on
        r.At(col, v);
        col += v.size();
    }
    r.At(col, "ERROR").At(col + 5, "H    ").At(col + 10, "<    ").At(col + 15, ">    ");
    h.Run({r});
    const auto names = Column(h, 8);
    EXPECT_EQ(names.size(), 20u); // BE blank: no line
    EXPECT_EQ(std::find(names.begin(), names.end(), "BE"), names.end());
    EXPECT_EQ(Column(h, 13)[1], "-12.30");
    EXPECT_EQ(Column(h, 9), (std::vector<std::string>{"", "H", "H", "L", "", "", "", "", "", "", "", "", "", "", "",
                                                      "", "", "", "", ""}));
    EXPECT_EQ(Column(h, 18)[2], "測定範囲上限");
    EXPECT_EQ(Column(h, 18)[3], "測定範囲下限");
    EXPECT_EQ(h.Fields(8)[8], "体温");
    EXPECT_EQ(h.Fields(8)[13], "37.0");
    EXPECT_EQ(h.Fields(8)[14], "℃");
    EXPECT_EQ(h.Fields(0)[3], "456");
    h.Run({Record(40).At(31, "D")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:センサーカードタイプエラー。,1110,Analyser"});
}

TEST(STAX3, StatusCodes)
{
    Harness h("2560");
    h.Run({Record(57).At(2, "0123").At(6, "261215").At(12, "0930").At(16, "     012345").At(30, "140.0").At(35, "  4.05")
               .At(41, "  102").At(46, "    ").At(50, "13.5").At(54, "2E4")});
    EXPECT_EQ(Column(h, 7), (std::vector<std::string>{"2560010", "2560020", "2560030", "2560040", "2560050"}));
    EXPECT_EQ(Column(h, 13), (std::vector<std::string>{"140.0", "4.05", "102", "", "13.5"}));
    EXPECT_EQ(Column(h, 9), (std::vector<std::string>{"", "", "H", "", ""}));
    EXPECT_EQ(Column(h, 18), (std::vector<std::string>{"サンプル不足測定", "E", "", "", ""}));
    EXPECT_EQ(h.Fields(0)[6], "000123");
    EXPECT_EQ(h.Fields(0)[3], "12345");
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,2560,Analyser"});
}

TEST(GASTAT1800And700, ItemTablesStatusesAndFilesPerRecord)
{
    Harness h("1770");
    h.Run({Record(640).At(2, "2026/12/15").At(12, "09:30").At(17, "    000123").At(47, "000456").At(271, "7.401")
               .At(281, "   80").At(286, "    0").At(617, "6 4")});
    EXPECT_EQ(Column(h, 8), (std::vector<std::string>{"pH", "pO2", "Na"}));
    EXPECT_EQ(Column(h, 13), (std::vector<std::string>{"7.401", "80", "0"}));
    EXPECT_EQ(Column(h, 9), (std::vector<std::string>{"H", "", ""}));
    EXPECT_EQ(Column(h, 18), (std::vector<std::string>{"", "仕様範囲上限以上", ""}));
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "093000");
    EXPECT_EQ(f[6], "000123");
    EXPECT_EQ(f[3], "456");
    h.Run({Record(640).At(2, "2026/12/15").At(17, "12").At(291, "  4.1")});
    EXPECT_EQ(h.Fields(0)[6], "12"); // the sample number as sent

    Harness g("2870");
    auto rec = [](const std::string& sample, const std::string& id) {
        // A double-byte character in the head: the values stand at Shift_JIS byte columns, one
        // less than the UTF-8 byte a test record places them at.
        return Record(740).At(2, "2026/12/15").At(12, "14:03:27").At(20, sample).At(52, id).At(72, "血").At(277, "7.40")
            .At(292, "140.0").At(357, "13.5").At(367, "37.0").At(371, "21.0").At(720, "4");
    };
    g.ctx.entryKey = "3";
    g.Run({"short", rec("12", "1"), "x", rec("A-12", "2")});
    const auto files = g.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Column(files[0], 8), (std::vector<std::string>{"pH", "Na", "tHb", "Temp", "FiO2"}));
    EXPECT_EQ(Column(files[0], 13), (std::vector<std::string>{"7.40", "140.0", "13.5", "37.0", "21.0"}));
    EXPECT_EQ(Column(files[0], 9)[1], "H");
    EXPECT_EQ(Column(files[0], 18)[1], "仕様範囲上限以上");
    EXPECT_EQ(Column(files[0], 1)[0], "140327");
    EXPECT_EQ(Column(files[0], 6)[0], "000012");
    EXPECT_EQ(Column(files[1], 6)[0], "A-12");
    EXPECT_EQ(Column(files[1], 3)[0], "2");
    // Each record's file goes over before the next is read: its closing line names its own patient.
    EXPECT_EQ(ClosingLinesOf(g.pane), (std::vector<std::string>{"出力完了(Write) -- 2870-1-3", "出力完了(Write) -- 2870-2-3"}));
    // A numeric sample number of more than six characters stays as sent on every line.
    g.Run({rec("0012345", "3")});
    EXPECT_EQ(Column(g, 6), (std::vector<std::string>(5, "0012345")));
}

TEST(BloodGas348, NamedRowsKeywordsAndFlags)
{
    Harness h("0650");
    const std::string RS = "\x1e", FS = "\x1c", GS = "\x1d";
    auto row = [&](const std::string& k, const std::string& v, const std::string& u = "", const std::string& f = "") {
        return FS + k + GS + v + GS + u + GS + f + GS;
    };
    const std::string report = "x" + RS + "iIID" + GS + "348" + GS + "mK+" + GS + "9" + GS + row("rDATE", "15feb26") +
                               row("rTIME", "09:30") + row("rSEQ", "15") + row("iPID", "000777") +
                               row("mpH", "7.401", "", "H") + row("MPH", "7.40") + row("mHct", "45", "%", "UNCOR") +
                               row("mCl-", "<80", "mmol/L", "<") + row("xNEW", "1") + FS + "mNa+" + GS + "140" + FS +
                               RS + row("mK+", "4.0");
    h.Run({report});
    EXPECT_EQ(Column(h, 8), (std::vector<std::string>{"mpH", "MPH", "mHct", "mCl-", "xNEW"}));
    EXPECT_EQ(Column(h, 7), (std::vector<std::string>{"0650720", "0650720", "0650680", "0650670", "xNEW"}));
    EXPECT_EQ(Column(h, 9)[0], "H");
    EXPECT_EQ(Column(h, 18)[2], "不正確な測定値(Hctだけ対象)");
    EXPECT_EQ(Column(h, 18)[3], "レポーティングレンジより低い");
    EXPECT_EQ(Column(h, 13)[3], "＜80");
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20260215"); // the month in any case
    EXPECT_EQ(f[1], "093000");
    EXPECT_EQ(f[3], "777");
    EXPECT_EQ(f[6], "000015");

    auto r = h.Run({"xCAL_ more than ten"});
    EXPECT_TRUE(h.Files().empty());
    EXPECT_FALSE(r.deletedEmpty);
    h.Run({"no separator at all"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,0650,Analyser"});

    // A sample number that is not a number stays as sent; a report of named rows only leaves an
    // empty file, which is deleted and said so.
    h.Run({"x" + RS + row("rSEQ", "A15") + row("mK+", "4.0") + FS});
    EXPECT_EQ(h.Fields(0)[6], "A15");
    h.pane.clear();
    r = h.Run({"x" + RS + row("rSEQ", "15") + row("iPID", "1") + FS});
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(r.deletedEmpty);
    ASSERT_FALSE(h.pane.empty());
    EXPECT_EQ(h.pane.back().rfind("Size=0のため出力なし -- 0650", 0), 0u);
}

TEST(POConeAndSE1520, SmallRecords)
{
    Harness h("1420");
    h.Run({Record(41).At(1, "D0012").At(6, "2026-12-15").At(16, "09:30").At(21, "000456").At(36, "  4.5").At(41, "0")});
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "20261215,093000,,456,1420,Analyser,000012,1420010,Co2,,,,,4.5,%,HVM,,,",
                             "20261215,093000,,456,1420,Analyser,000012,1420020,Co2(判定),,,,,0,,HVM,,,"}));
    h.Run({"X123"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います。X,1420,Analyser"});
    // A data record that ends before the CO2 value still writes both lines, with empty values;
    // with IDEntry "2" the command line's patient stands whatever the record holds.
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "55";
    h.Run({Record(35).At(1, "D0012").At(21, "000456").str()});
    EXPECT_EQ(Column(h, 7), (std::vector<std::string>{"1420010", "1420020"}));
    EXPECT_EQ(Column(h, 13), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Column(h, 3), (std::vector<std::string>{"55", "55"}));

    Harness s("0660");
    auto se = [](const std::string& k) {
        return Record(105).At(1, "26/12/15").At(10, "09:30").At(20, "  000123").At(43, "Na").At(50, "  141").At(57,
                                                                                                          "mmol/L")
            .At(64, "K").At(71, k).At(78, "mmol/L").At(85, "LI").At(92, "  0.5").At(99, "mmol/L");
    };
    s.Run({"\x02" + se("  4.2").str()});
    EXPECT_EQ(Column(s, 7), (std::vector<std::string>{"0660010", "0660020", "LI", "0660040"}));
    EXPECT_EQ(Column(s, 13), (std::vector<std::string>{"141", "4.2", "0.5", "33.6"}));
    EXPECT_EQ(Column(s, 14)[3], "%");
    EXPECT_EQ(s.Fields(0)[0], "20261215");
    EXPECT_EQ(s.Fields(0)[3], "123");
    s.Run({se("  4.0").At(50, "  140")});
    EXPECT_EQ(Column(s, 13).back(), "35");
    s.Run({se("    0")}); // no ratio without a potassium to divide by
    EXPECT_EQ(Column(s, 8).back(), "LI");
    // A record that ends before the first block still writes the three block lines, empty.
    s.Run({"26/12/15 09:30"});
    ASSERT_EQ(s.Lines().size(), 3u);
    for (int column : {7, 8, 13, 14})
        EXPECT_EQ(Column(s, column), (std::vector<std::string>(3, ""))) << column;
}


TEST(ABL5, QualityControlSkippedFlagAsCommentAndDates)
{
    Harness h("2510");
    h.Run({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||000123"), Whole(3, "O|1|12|QC1"),
           Whole(4, "R|1|^^^pH|7.400|||H|||||20240105134512"), Whole(5, "O|1|12|qc1"),
           Whole(6, "R|1|^^^pO2(A),T|7.400|kPa|||"), Whole(7, "R|2|^^^xy,z|<7.0|||H"), Whole(0, "R|3|^^^K+|.....||"),
           Whole(1, "R|4|^^^Na+|||"), Whole(2, "O|1|13|Cal2"), Whole(3, "R|1|^^^pH|7.1||"), Whole(4, "P|2"),
           Whole(5, "O|1|14|"), Whole(6, "R|1|^^^pH|7.2||||||||20240105140000"), "\x04"});
    // Each patient's results in a file of their own.
    EXPECT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(Column(h.AllLines(), 8), (std::vector<std::string>{"pO2(A).T", "xy.z", "pH"}));
    EXPECT_EQ(Column(h.AllLines(), 7), (std::vector<std::string>{"2510250", "XY.Z", "2510200"}));
    EXPECT_EQ(Column(h.AllLines(), 13), (std::vector<std::string>{"7.400", "＜7.0", "7.2"}));
    EXPECT_EQ(Column(h.AllLines(), 18), (std::vector<std::string>{"", "H", ""}));
    EXPECT_EQ(Column(h.AllLines(), 9), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Column(h.AllLines(), 0), (std::vector<std::string>{"20240105", "20240105", "20240105"}));
    EXPECT_EQ(Column(h.AllLines(), 1), (std::vector<std::string>{"134512", "134512", "140000"}));
    EXPECT_EQ(Column(h.AllLines(), 3), (std::vector<std::string>{"123", "123", "0"}));
    EXPECT_EQ(Column(h.AllLines(), 6), (std::vector<std::string>{"000012", "000012", "000014"}));

    // Only calibration runs: nothing to hand over.
    auto r = h.Run({Whole(1, "O|1|1|Cal"), Whole(2, "R|1|^^^pH|7.1||")});
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(r.deletedEmpty);
}

// The command line's patient replaces the patient of a patient record; results sent before any
// patient record carry none.
TEST(ABL5, ResultsBeforeThePatientRecordHaveNoPatient)
{
    for (const char* idEntry : {"1", "2"}) {
        Harness h("2510");
        h.ctx.settings.idEntry = idEntry;
        h.ctx.patientId = "55";
        h.Run({"\x05", Whole(1, "H|\\^&"), Whole(2, "O|1|12|"), Whole(3, "R|1|^^^pH|7.400||"),
               Whole(4, "P|1||000123"), Whole(5, "R|2|^^^pO2|9.1||"), "\x04"});
        EXPECT_EQ(h.Files().size(), 2u) << idEntry; // each patient's results in a file of their own
        EXPECT_EQ(Column(h.AllLines(), 3), (std::vector<std::string>{"", "55"})) << idEntry;
    }
}

// A result of a patient record without an order of its own is refused only when it would give a
// line: one without a value ("....." or empty) gives none under any sample, and nothing is refused.
TEST(ABL5, AResultWithoutAValueOfAPatientWithoutAnOrderIsNotRefused)
{
    Harness h("2510");
    h.Run({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|12|"),
           Whole(4, "R|1|^^^pH|7.40|||N|||||20240105134512"), Whole(5, "P|2||222"), Whole(6, "R|1|^^^K+|.....||"),
           Whole(7, "R|2|^^^Na+|||"), "\x04"});
    EXPECT_EQ(qz::test::ScanHandOver(h.HandOverFolder()).errorFiles, 0);
    EXPECT_EQ(qz::test::HandedOverCells(h.HandOverFolder(), {3, 13}), (std::vector<std::string>{"111:7.40"}));
    EXPECT_TRUE(h.RawCopyNames().empty());
}

// A result record cut before its flag, and an order record without its specimen fields, cannot be
// read: each is refused alone with an error file of its own, the order with its results, and the
// samples beside them go over.
TEST(ABL5, ShortResultAndOrderRecordsAreRefused)
{
    Harness h("2510");
    h.Run({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|12|"),
           Whole(4, "R|1|^^^pH|7.40||"), Whole(5, "R|2|^^^pO2|9.1|kPa"), Whole(6, "R|3|^^^K+|4.1|mmol/L||"),
           Whole(7, "P|2||222"), Whole(0, "O|1"), Whole(1, "R|1|^^^pH|7.35||"), Whole(2, "C|1|x"),
           Whole(3, "P|3||333"), Whole(4, "O|1|14|"), Whole(5, "R|1|^^^Na+|140|mmol/L||"), "\x04"});
    EXPECT_EQ(qz::test::ScanHandOver(h.HandOverFolder()).errorFiles, 2);
    EXPECT_EQ(qz::test::HandedOverCells(h.HandOverFolder(), {3, 13}),
              (std::vector<std::string>{"111:4.1", "111:7.40", "333:140"}));
    EXPECT_EQ(h.RawCopyNames().empty(), false); // the reception is kept raw
}

TEST(IRMA, FilePerSampleQualityControlAndStableCodes)
{
    Harness h("1200");
    h.RunBlocks({"", "\x05", Frame(1, "H|\\^&|||IRMA^A1234"), Frame(2, "P|1||000777"), Frame(3, "O|1||101"),
                 Frame(4, "R|1|^^^hco3|24.1|mmol/L||<"), Frame(5, "R|2|^^^Glu|5.5?|mmol/L||LL"), Frame(6, "P|2||Q.C. Test"),
                 Frame(7, "R|1|^^^pH|7.0"), Frame(0, "P|3||888"), Frame(1, "O|1||101"), Frame(2, "R|1|^^^Glu|6.0"),
                 Frame(3, "O|1||012"), Frame(4, "R|1|^^^Lac|1.0"), Frame(5, "O|1||12"), Frame(6, "R|1|^^^|1.0"), "\x04"},
                16);
    // A file per sample, and per patient within it: the main program files a file under one patient.
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(Column(files[0], 7), (std::vector<std::string>{"1200060", "GLU"}));
    EXPECT_EQ(Column(files[0], 3), (std::vector<std::string>{"000777", "000777"}));
    EXPECT_EQ(Column(files[0], 9), (std::vector<std::string>{"L", ""}));
    EXPECT_EQ(Column(files[0], 18), (std::vector<std::string>{"測定範囲下限", ""}));
    EXPECT_EQ(Column(files[0], 13), (std::vector<std::string>{"24.1", "5.5?"}));
    EXPECT_EQ(Column(files[0], 17), (std::vector<std::string>{"A1234", "A1234"}));
    EXPECT_EQ(Column(files[1], 3), (std::vector<std::string>{"888"}));
    EXPECT_EQ(Column(files[1], 13), (std::vector<std::string>{"6.0"}));
    EXPECT_EQ(Column(files[2], 7), (std::vector<std::string>{"LAC"}));
    EXPECT_EQ(Column(files[3], 7), (std::vector<std::string>{""}));
    EXPECT_EQ(Column(files[3], 6), (std::vector<std::string>{"000012"}));
}

// A quality-control run gives no line, so its order record cut before the date takes nothing of the
// sample before it: it is passed over as the run is, with no error file, and the samples beside it
// go over.
TEST(IRMA, AQualityControlOrderWithoutItsDateIsPassedOverUnrefused)
{
    Harness h("1200");
    h.RunBlocks({"", "\x05", Frame(1, "H|\\^&|||IRMA^A1234"), Frame(2, "P|1||777"),
                 Frame(3, "O|1||101||||20261215093000"), Frame(4, "R|1|^^^Glu|5.5|mmol/L"), Frame(5, "P|2||Q.C. Test"),
                 Frame(6, "O|1||QC1"), Frame(7, "R|1|^^^pH|7.0"), Frame(0, "P|3||888"),
                 Frame(1, "O|1||102||||20261215100000"), Frame(2, "R|1|^^^Glu|6.0|mmol/L"), "\x04"},
                13);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Column(files[0], 3), (std::vector<std::string>{"777"}));
    EXPECT_EQ(Column(files[0], 13), (std::vector<std::string>{"5.5"}));
    EXPECT_EQ(Column(files[1], 3), (std::vector<std::string>{"888"}));
    EXPECT_EQ(Column(files[1], 1), (std::vector<std::string>{"100000"}));
}

TEST(ISTAT, SerialResults)
{
    Harness h("2350");
    h.RunBlocks({"", Frame(1, "H|\\^&"), Frame(2, "P|1|00123"), Frame(3, "O|1||||||20261215093000"),
                 Frame(4, "R|1|^^^Glu2|7.40?|mmol/L||<"), Frame(5, "R|2|^^^pH|<0.02|||"), Frame(6, "R|3|pH|1"),
                 "", Frame(0, "P|2|ABC"), Frame(1, "O|1||||||20261215100000"), Frame(2, "R|1|^^^BUNCREA|15|||HH"), "\x04"},
                11);
    // Each patient's results in a file of their own; the result record without a test name is
    // refused in a file of its own.
    auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:受信データ異常。,2350,Analyser"});
    std::vector<std::string> lines;
    for (std::size_t n = 1; n < files.size(); ++n)
        lines.insert(lines.end(), files[n].begin(), files[n].end());
    EXPECT_EQ(Column(lines, 7), (std::vector<std::string>{"GLU2", "2350010", "2350260"}));
    EXPECT_EQ(Column(lines, 8), (std::vector<std::string>{"Glu2", "pH", "BUNCREA"}));
    EXPECT_EQ(Column(lines, 13), (std::vector<std::string>{"7.40", "＜0.02", "15"}));
    EXPECT_EQ(Column(lines, 9), (std::vector<std::string>{"L", "", "H"}));
    EXPECT_EQ(Column(lines, 3), (std::vector<std::string>{"00123", "00123", "ABC"}));
    EXPECT_EQ(Column(lines, 1), (std::vector<std::string>{"093000", "093000", "100000"}));

    // A value with blanks behind it keeps its own decimals.
    h.RunBlocks({"", Frame(1, "H|\\^&"), Frame(2, "P|1|00123"), Frame(3, "O|1||||||20261215093000"),
                 Frame(4, "R|1|^^^pH|4.1  |||"), "\x04"},
                5);
    EXPECT_EQ(h.Fields(0)[13], "4.1");
}

TEST(ISTAT, CdsFilesOneResultFileEachNothingCarriedOver)
{
    Harness h("2351");
    const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
    std::filesystem::create_directories(in / "sub");
    h.ctx.settings.inData = in.string();
    const std::string US = "\x1f";
    WriteFileAtomic(in / "a.CDS", "TestDateTime=12/25/2023 09:05:30" + US + "PatientID=00123" + US + "PH=7.401^" + US +
                                      "PCO2=35.2^mmHg\r\nBUNCREA=15^" + US + "Other=1\r\n");
    WriteFileAtomic(in / "b.cds", "PH=<6.5^\r\n");
    WriteFileAtomic(in / "c.txt", "PH=7^");
    WriteFileAtomic(in / "sub" / "d.cds", "PH=7^");
    WriteFileAtomic(in / "e.cds", "Other=1\r\n");
    h.Tick();
    h.pane.clear();
    h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (std::vector<std::string>{
                           "20231225,090530,,123,2351,Analyser,000000,2350010,PH,,,,,7.401,,HVM,,,",
                           "20231225,090530,,123,2351,Analyser,000000,2350020,PCO2,,,,,35.2,mmHg,HVM,,,",
                           "20231225,090530,,123,2351,Analyser,000000,2350260,BUNCREA,,,,,15,,HVM,,,"}));
    EXPECT_EQ(files[1], (std::vector<std::string>{",,,0,2351,Analyser,000000,2350010,PH,,,,,＜6.5,,HVM,,,"}));
    EXPECT_FALSE(std::filesystem::exists(in / "a.CDS"));
    EXPECT_FALSE(std::filesystem::exists(in / "e.cds")); // read, nothing to hand over
    EXPECT_TRUE(std::filesystem::exists(in / "c.txt"));
    EXPECT_TRUE(std::filesystem::exists(in / "sub" / "d.cds"));
    ASSERT_GE(h.pane.size(), 2u);
    EXPECT_EQ(h.pane[0].rfind("登録完了(QZ_Base) -- 2351:", 0), 0u);
}

TEST(OPTICCA, RangesFlagsAndTheTwentiethField)
{
    Harness h("0860");
    h.RunBlocks({"", Frame(1, "H|\\^&|||OPTI^CCA-1"), Frame(2, "P|1||000456"),
                 Frame(3, "R|1|^^^pH^^^|7.401||7.350 to 7.450|H||||||20261215093000"),
                 Frame(4, "R|2|^^^o2 mode^^^|Nasal|||D||||||"), Frame(5, "R|3|^^^Xyz|<1.0|||<||||||"),
                 Frame(6, "R|4|^^^K||mmol/L||||||||"), Frame(7, "R|5|^^^Na|140|mmol/L|135 to|Q||||||20261216101010"),
                 "\x04"},
                8);
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "20261215,093000,,456,0860,Analyser,000000,0860010,pH,H,7.350,7.450,,7.401,,HVM,,CCA-1,,",
                             "20261215,093000,,456,0860,Analyser,000000,0860480,o2 mode,,,,,,,HVM,,CCA-1,ドラフトによるSRC測定エラー,",
                             "20261215,093000,,456,0860,Analyser,000000,Xyz,Xyz,L,,,,＜1.0,,HVM,,CCA-1,測定範囲下限,",
                             "20261215,093000,,456,0860,Analyser,000000,0860060,Na,,135,,,140,mmol/L,HVM,,CCA-1,,"}));
    // No date from the analyser: today's date and no time; no patient record: no patient.
    h.RunBlocks({"", Frame(1, "R|1|^^^pH|7.4||||||||||"), "\x04"}, 2);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"20261216,,,,0860,Analyser,000000,0860010,pH,,,,,7.4,,HVM,,,,"});
}

// A record without the fields the parser reads is refused with what hangs on it, each refusal with
// an error file of its own: a header whose sender has no second part takes its message, a patient
// record of fewer than four fields its results, and a result record of fewer than 13 fields or with
// a range that has no "to" goes alone. The results beside them go over.
TEST(OPTICCA, RecordsWithoutTheirFieldsAreRefused)
{
    auto result = [](const std::string& test, const std::string& value, const std::string& range = "") {
        return "R|1|^^^" + test + "|" + value + "||" + range + "|||||||20261215093000";
    };
    Harness h("0860");
    h.RunBlocks({"", Frame(1, "H|\\^&|||OPTI^CCA-1"), Frame(2, "P|1||111"), Frame(3, result("pH", "7.40")),
                 Frame(4, "R|2|^^^PCO2|40.1||||||||"), Frame(5, result("PO2", "90", "80-100")),
                 Frame(6, result("Na", "140", "135 to 145")), Frame(7, "P|2|"), Frame(0, result("K", "4.1")),
                 Frame(1, "P|3||333"), Frame(2, result("Cl", "101")), Frame(3, "L|1"), Frame(4, "H|\\^&|||OPTI"),
                 Frame(5, "P|1||444"), Frame(6, result("Ca", "1.2")), "\x04"},
                16);
    EXPECT_EQ(qz::test::ScanHandOver(h.HandOverFolder()).errorFiles, 4);
    EXPECT_EQ(qz::test::HandedOverCells(h.HandOverFolder(), {3, 8, 13}),
              (std::vector<std::string>{"111:Na:140", "111:pH:7.40", "333:Cl:101"}));
}

TEST(DCV2006, EpocResults)
{
    Harness h("2500");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "999";
    h.Run({"\x05", Whole(1, "H|\\^&"), Whole(2, "R|1|^^^pH|7.1|||Crt Hi||||||20261215093000"), Whole(3, "P|1||00077^X"),
           Whole(4, "R|2|^^^TEMP|37.0|C||N"), Whole(5, "R|3|^^^AaDO2|0|||Low"), Whole(6, "R|4|pH|7.0"), "\x04"});
    // The result record without a test name is refused in a file of its own.
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:受信データ異常。,2500,Analyser"});
    const std::vector<std::string>& lines = files[1];
    EXPECT_EQ(Column(lines, 7), (std::vector<std::string>{"2500010", "2500170", "AADO2"}));
    EXPECT_EQ(Column(lines, 3), (std::vector<std::string>{"999", "999", "999"})); // before the patient record too
    EXPECT_EQ(Column(lines, 9), (std::vector<std::string>{"H", "", "L"}));
    EXPECT_EQ(Column(lines, 13), (std::vector<std::string>{"7.1", "37.0", "0"}));
    EXPECT_EQ(Column(lines, 1), (std::vector<std::string>{"093000", "093000", "093000"}));

    h.ctx.settings.idEntry = "0";
    h.ctx.patientId.clear();
    h.Run({Whole(1, "P|1||00077^X"), Whole(2, "R|1|^^^ph|7.386|||||||||20261215093000")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{
                             "20261215,093000,,77,2500,Analyser,000000,2500010,ph,,,,,7.386,,HVM,,,"});
}

TEST(DCV2006, ReceptionWithADamagedFrameIsKeptRawWithAnErrorLine)
{
    // The receive routine never answers the converter, so it cannot ask for a damaged frame again:
    // it marks the reception, and nothing of it is read as results.
    Harness h("2500");
    ParseInput input;
    input.records = {Whole(1, "P|1||00077"), Whole(2, "R|1|^^^pH|7.1"), Whole(3, "R|2|^^^Na+|140")};
    input.frameFault = "チェックサム不一致";
    const ParseReport report = h.RunInput(FindParser("2500")->run, input);
    EXPECT_TRUE(report.errorLine);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,2500,Analyser"});
    std::string raw;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog"))
        if (e.is_regular_file())
            ReadFileBytes(e.path(), raw);
    EXPECT_NE(raw.find("R|2|^^^Na+|140"), std::string::npos);
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.find("チェックサム不一致") != std::string::npos; }));
}

// A line holding bytes that are not CP932 text is refused alone: kept raw with an error line of its
// own, while the measurements beside it go over; the meter's file stays where it is. A refused line
// whose first four fields are text is recorded as taken like any other; one whose key is no text is
// refused once while the program runs.
TEST(Fingraph, AnUndecodableLineIsRefusedAloneAndTheFileStays)
{
    Harness h("1570");
    const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
    std::filesystem::create_directories(in);
    h.ctx.settings.inData = in.string();
    h.ctx.Tables().history1570 = capture::OptionLoad1570(h.ctx.baseFolder);
    WriteFileAtomic(in / "m.csv", "Date,Time,No,ID,x,Na,unit,flag,K,unit,flag\r\n"
                                  "2026/12/15,9:05,12,00123,x,14\x82\xFF,mmol/L,,4.1,mmol/L,\r\n"
                                  "2026/12/15,9:10,13,00124,x,139,mmol/L,,4.0,mmol/L,\r\n"
                                  "2026/12/15,9:20,14,001\x82\xFF,x,138,mmol/L,,4.2,mmol/L,\r\n");
    h.Tick();
    h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:受信データ異常。,1570,Analyser"});
    EXPECT_EQ(Column(files[1], 3), (std::vector<std::string>{"124", "124"}));
    EXPECT_EQ(files[2], std::vector<std::string>{"ERROR:受信データ異常。,1570,Analyser"});
    EXPECT_TRUE(std::filesystem::exists(in / "m.csv"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(h.ctx.baseFolder) / "Quarantine"));
    std::string raw;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog"))
        if (e.is_regular_file() && ReadFileBytes(e.path(), raw) && raw.find("14\x82\xFF") != std::string::npos)
            break;
    EXPECT_NE(raw.find("14\x82\xFF"), std::string::npos);
    std::string history;
    ReadFileBytes(std::filesystem::path(h.ctx.baseFolder) / "QZ_OPTION1570.DAT", history);
    EXPECT_EQ(history, "2026/12/15,9:05,12,00123,\r\n2026/12/15,9:10,13,00124,\r\n");
    h.Tick();
    EXPECT_TRUE(h.Files().empty());
}

// The meter's file is read where it lies and never moved, not even while a tick holds it: the meter
// appends to it by its name, also in the middle of a tick (here once the first line's results are
// over), and what it appends lands in that one file, taken at a later tick.
TEST(Fingraph, TheMetersFileStaysUnderItsNameWhileATickReadsIt)
{
    Harness h("1570");
    const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
    std::filesystem::create_directories(in);
    h.ctx.settings.inData = in.string();
    h.ctx.Tables().history1570 = capture::OptionLoad1570(h.ctx.baseFolder);
    const std::filesystem::path meter = in / "m.csv";
    WriteFileAtomic(meter, "2026/12/15,9:05,12,1,x,140,mmol/L,,4.1,mmol/L,\r\n");
    h.Tick();
    bool there = false;
    h.ctx.Process().importStepForTests = [&](const std::string& step, const std::filesystem::path&) {
        if (step != "handed-over" || there)
            return;
        there = std::filesystem::exists(meter);
        std::ofstream(meter, std::ios::app | std::ios::binary) << "2026/12/15,9:10,13,2,x,139,mmol/L,,4.0,mmol/L,\r\n";
    };
    ASSERT_EQ(h.Tick().handedOver.size(), 1u);
    h.ctx.Process().importStepForTests = nullptr;
    EXPECT_TRUE(there);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(in))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"m.csv"});
    h.Tick();
    ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(Column(h.Files().at(0), 3), (std::vector<std::string>{"2", "2"}));
}

// The history file removed or cut short while the program runs changes nothing until the next
// start: no measurement goes over again.
TEST(Fingraph, AHistoryRemovedWhileRunningTakesNothingAgain)
{
    Harness h("1570");
    const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
    std::filesystem::create_directories(in);
    h.ctx.settings.inData = in.string();
    h.ctx.Tables().history1570 = capture::OptionLoad1570(h.ctx.baseFolder);
    const std::filesystem::path dat = std::filesystem::path(h.ctx.baseFolder) / "QZ_OPTION1570.DAT";
    WriteFileAtomic(in / "m.csv", "2026/12/15,9:05,12,1,x,140,mmol/L,,4.1,mmol/L,\r\n"
                                  "2026/12/15,9:10,13,2,x,139,mmol/L,,4.0,mmol/L,\r\n");
    h.Tick();
    h.Tick();
    ASSERT_EQ(h.Files().size(), 2u);
    WriteFileAtomic(dat, "2026/12/15,9:05,12,1,\r\n");
    h.Tick();
    EXPECT_TRUE(h.Files().empty());
    std::filesystem::remove(dat);
    h.Tick();
    EXPECT_TRUE(h.Files().empty());
    // A link folder that is not there: the poll ends without a word.
    const std::size_t said = h.pane.size();
    h.ctx.settings.inData = (in / "gone").string();
    h.Tick();
    EXPECT_EQ(h.pane.size(), said);
}

// The meter appends to its file, which is read only once it is stable: its last line without CR
// LF is a line like the others, and the line end that comes after it later makes no second result
// of it.
TEST(Fingraph, AStableFilesLastLineWithoutItsEndIsALine)
{
    Harness h("1570");
    const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
    std::filesystem::create_directories(in);
    h.ctx.settings.inData = in.string();
    h.ctx.Tables().history1570 = capture::OptionLoad1570(h.ctx.baseFolder);
    const std::string first = "2026/12/15,09:05,12,1,x,140,mmol/L,,4.1,mmol/L,\r\n";
    const std::string last = "2026/12/15,09:06,13,2,x,141,mmol/L,,4.2,mmol/L,";
    WriteFileAtomic(in / "m.csv", first + last);
    h.Tick();
    h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Column(files[0], 3), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(files[1], (std::vector<std::string>{
                            "20261215,090600,,2,1570,Analyser,000013,1570010,Na,,,,,141,mmol/L,HVM,,,",
                            "20261215,090600,,2,1570,Analyser,000013,1570020,K,,,,,4.2,mmol/L,HVM,,,"}));
    std::string history;
    ReadFileBytes(std::filesystem::path(h.ctx.baseFolder) / "QZ_OPTION1570.DAT", history);
    EXPECT_EQ(history, "2026/12/15,09:05,12,1,\r\n2026/12/15,09:06,13,2,\r\n");

    WriteFileAtomic(in / "m.csv", first + last + "\r\n");
    h.Tick();
    h.Tick();
    EXPECT_TRUE(h.Files().empty());
}

// A meter that pauses for 3 s in the middle of a line, longer than a poll but within the slot's
// quiet time: the cut line is never read, the whole one once.
TEST(Fingraph, ALinePausedInItsMiddleIsReadOnlyWhole)
{
    Harness h("1570");
    const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
    std::filesystem::create_directories(in);
    h.ctx.settings.inData = in.string();
    h.ctx.settings.quietSeconds = 5;
    h.ctx.Tables().history1570 = capture::OptionLoad1570(h.ctx.baseFolder);
    const std::string line = "2026/12/15,09:06,13,2,x,141,mmol/L,,4.2,mmol/L,\r\n";
    WriteFileAtomic(in / "m.csv", line.substr(0, 28)); // "...,141,mm": the value cut
    std::vector<std::string> lines;
    for (int tick = 0; tick < 4; ++tick) {
        for (const auto& file : h.Tick().handedOver.empty() ? std::vector<std::vector<std::string>>{} : h.Files())
            lines.insert(lines.end(), file.begin(), file.end());
        h.Later(1);
    }
    EXPECT_TRUE(lines.empty());
    WriteFileAtomic(in / "m.csv", line);
    for (int tick = 0; tick < 8; ++tick) {
        for (const auto& file : h.Tick().handedOver.empty() ? std::vector<std::vector<std::string>>{} : h.Files())
            lines.insert(lines.end(), file.begin(), file.end());
        h.Later(1);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "20261215,090600,,2,1570,Analyser,000013,1570010,Na,,,,,141,mmol/L,HVM,,,",
                         "20261215,090600,,2,1570,Analyser,000013,1570020,K,,,,,4.2,mmol/L,HVM,,,"}));
}

TEST(Fingraph, EachLineTakenOnceAcrossPollsRestartsAndFailedHandOvers)
{
    Harness h("1570");
    const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
    std::filesystem::create_directories(in);
    h.ctx.settings.inData = in.string();
    h.ctx.Tables().history1570 = capture::OptionLoad1570(h.ctx.baseFolder);
    const std::string header = "Date,Time,No,ID,x,Na,unit,flag,K,unit,flag\r\n";
    WriteFileAtomic(in / "m.csv", header + "2026/12/15,9:05,12,00123,x,140.5,mmol/L,[H],0,mmol/L,\r\n"
                                           "2026/12/15,10:30,A12,\"7\",x,141,mmol/L,L,,,\r\n"
                                           "pending,10:31,1,1,x,1,,,1,,\r\n");
    h.Tick();
    auto r = h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (std::vector<std::string>{
                           "20261215,090500,,123,1570,Analyser,000012,1570010,Na,H,,,,140.5,mmol/L,HVM,,,",
                           "20261215,090500,,123,1570,Analyser,000012,1570020,K,,,,,0,mmol/L,HVM,,,"}));
    EXPECT_EQ(files[1], (std::vector<std::string>{
                           "20261215,103000,,7,1570,Analyser,A12,1570010,Na,L,,,,141,mmol/L,HVM,,,"}));
    std::string history;
    ASSERT_TRUE(ReadFileBytes(std::filesystem::path(h.ctx.baseFolder) / "QZ_OPTION1570.DAT", history));
    EXPECT_EQ(history, "2026/12/15,9:05,12,00123,\r\n2026/12/15,10:30,A12,\"7\",\r\n");

    // The file stays and grows: only the new line is taken, also after a restart.
    EXPECT_TRUE(std::filesystem::exists(in / "m.csv"));
    WriteFileAtomic(in / "m.csv", header + "2026/12/15,9:05,12,00123,x,140.5,mmol/L,[H],0,mmol/L,\r\n"
                                           "2026/12/15,10:30,A12,\"7\",x,141,mmol/L,L,,,\r\n"
                                           "2026/12/15,11:00,13,8,x,139,mmol/L,,4.0,mmol/L,\r\n");
    h.ctx.Tables().history1570 = capture::OptionLoad1570(h.ctx.baseFolder);
    h.Tick();
    h.Tick();
    ASSERT_EQ(h.Files().size(), 1u);
    EXPECT_EQ(Column(h.Files()[0], 3), (std::vector<std::string>{"8", "8"}));

    // A result file that cannot be handed over leaves its line untaken: the next poll takes it.
    WriteFileAtomic(in / "n.csv", "2026/12/16,08:00,14,9,x,138,mmol/L,,,,\r\n");
    const std::string handOver = h.ctx.jyusinDataPath;
    WriteFileAtomic(std::filesystem::path(h.ctx.baseFolder) / "blocker", "");
    h.ctx.jyusinDataPath = (std::filesystem::path(h.ctx.baseFolder) / "blocker" / "out").string();
    h.Tick();
    r = h.Tick();
    EXPECT_TRUE(r.failed);
    h.ctx.jyusinDataPath = handOver;
    h.Tick();
    ASSERT_EQ(h.Files().size(), 1u);
    EXPECT_EQ(Column(h.Files()[0], 3), (std::vector<std::string>{"9"}));
    h.Tick();
    EXPECT_TRUE(h.Files().empty());
}

} // namespace
} // namespace qz::parsers::test
