// Tympanometers: curves, the two-ear merge, the one-ear files and the reflex tables.
#include "tests/capture/parsers/HearingSupport.h"

#include "capture/parsers/hearing/HearingParsers.h"
#include "capture/parsers/hearing/Tympanogram.h"

#include <algorithm>

namespace qz::parsers::test {
namespace {

using hearing::kRS33;
using hearing::MergeEars;

// An RS-33 or RS-41 record: head with sweep, step, ear and PVT, then S.C., peak and samples.
std::string Rs33(const std::string& ear, const std::string& samples, const std::string& date = "261215",
                 const std::string& sweep = "271", const std::string& type = "J")
{
    Record head(41);
    head.At(1, "  " + type).At(8, date).At(17, sweep).At(20, "0150").At(24, ear).At(38, "1200");
    return head.str() + ",0.55,-10," + samples;
}

std::string RsM1(const std::string& ear, const std::string& id, const std::string& samples,
                 const std::string& date = "261215")
{
    Record head(71);
    head.At(1, "  J").At(5, id).At(18, date).At(27, "271").At(30, "0150").At(34, ear).At(68, "1200");
    return head.str() + ",550,-10,35," + samples;
}

TEST(Tympanogram, Rs33CurveMergeAndGoldenSide)
{
    Harness h("0070");
    h.ctx.entryKey = "K1";
    h.Run({Rs33("R", "1700,1750,/,1800"), Rs33("L", "1700,1750,/,1800")});
    ASSERT_EQ(h.Lines().size(), 1u);
    const auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[3], "0");
    EXPECT_NE(f[16].find("0070-T-"), std::string::npos);
    ExpectGoldenSide(h, "rs33_tympanogram.csv");
    const std::vector<std::string> expected = {
        "RS-33,0.00,,", "TYMPANOMETRY,,,", ", RIGHT, LEFT ,", "PVT.,1200,1200,[mL]", "S.C.,0.55,0.55,[mL]",
        "PEAK.,-10,-10,[daPa]", ",,,", "PRES ,COMPLIANCE[ml],,", "[daPa], RIGHT , LEFT  ,", "-200,0.6,0.6,",
        "197,0.6,0.6,", "198.5,0.55,0.55,", "200,0.5,0.5,", "200,0.5,0.5,"};
    EXPECT_EQ(SideLines(h), expected);
    // No curve file is left in the data folder: the ears are merged in memory.
    for (const auto& e : std::filesystem::recursive_directory_iterator(h.ctx.baseFolder))
        EXPECT_NE(e.path().extension(), ".csv") << e.path();
}

TEST(Tympanogram, MergeFillsCellsOnceJoinedAndFloorsCompliance)
{
    const std::vector<std::string> head(9, "h,x,y,");
    auto curve = [&](std::vector<std::string> points) {
        std::vector<std::string> lines = head;
        lines.insert(lines.end(), points.begin(), points.end());
        return lines;
    };
    const auto merged = MergeEars(curve({"-3,0.2,", "0,0.3,", "3,-0.25,"}), curve({"-4.5,0.1,", "0,0.4,", "3,0.5,"}),
                                  false);
    const std::vector<std::string> points(merged.begin() + 9, merged.end());
    const std::vector<std::string> expected = {"-4.5,,0.1,", "-3,0.2,,", "0,0.3,0.4,", "3,-0.1,0.5,", "200,-0.1,0.5,"};
    EXPECT_EQ(points, expected);
}

TEST(Tympanogram, Rs33RefusalsEndPointsAndOneEar)
{
    Harness h("0070");
    const struct {
        std::vector<std::string> records;
        const char* line;
    } refused[] = {
        {{""}, "ERROR:受信データなし。,0070,Analyser"},
        {{Rs33("R", "1700", "261215", "271", "X"), Rs33("L", "1700")}, "ERROR:検査名が違います。 X,0070,Analyser"},
        {{Rs33("R", "1700", "261215"), Rs33("L", "1700", "261216")},
         "ERROR:検査日が左右で違います。　261215-261216,0070,Analyser"},
        {{Rs33("R", "1700"), Rs33("R", "1700")}, "ERROR:検査データ左右なし（システム障害）,0070,Analyser"},
    };
    for (const auto& c : refused) {
        h.Run(c.records);
        EXPECT_EQ(h.Lines(), std::vector<std::string>{c.line});
    }
    EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), 0u);
    // The curves are made before the pair is checked: a point above 6 of two ears that are no pair
    // is logged as left out all the same.
    h.Run({Rs33("R", "7700,1700"), Rs33("R", "1700")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査データ左右なし（システム障害）,0070,Analyser"});
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
        return l.rfind("異常値データ検出(skip) 200:6.5 -- ", 0) == 0;
    }));

    // A compliance above 6 is left out of the two-ear curve and logged; the one-ear file keeps it.
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "000123";
    h.Run({Rs33("R", "7700,1700", "261215", "300"), Rs33("L", "1700,1700", "261215", "300")});
    auto side = SideLines(h);
    EXPECT_EQ(h.Fields(0)[3], "123");
    EXPECT_EQ(side[9], "198.5,0.5,0.5,");
    EXPECT_EQ(side[10], "200,0.5,0.5,");
    EXPECT_TRUE(std::none_of(side.begin(), side.end(), [](const std::string& l) { return l.find("6.5") != l.npos; }));
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
        return l.rfind("異常値データ検出(skip) 200:6.5 -- 0070-123-", 0) == 0;
    }));

    h.Run(hearing::RS33_2Edit, {Rs33("L", "7700,50,/", "261215", "402")});
    side = SideLines(h);
    const std::vector<std::string> oneEar = {"RS-33,0.00,", "TYMPANOMETRY,,", ",,LEFT", "PVT.,,1200,[mL]",
                                             "S.C.,,0.55,[mL]", "PEAK.,,-10,[daPa]", ",,", "PRES ,COMPLIANCE[ml],,",
                                             "[daPa],,LEFT,", "-400,,-1.15,", "198.5,,-1.15,", "200,,6.5,"};
    EXPECT_EQ(side, oneEar);

    // More samples than a curve holds: the reception is refused and kept.
    std::string many;
    for (int i = 0; i < 502; ++i)
        many += "1700,";
    h.Run(hearing::RS33_2Edit, {Rs33("L", many)});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,0070,Analyser"});
}

TEST(Tympanogram, Rs41AndRsM1)
{
    Harness rs41("1310");
    rs41.Run({Rs33("L", "2050,1700"), Rs33("R", "1700,1750")});
    ASSERT_EQ(rs41.Lines().size(), 1u);
    EXPECT_EQ(rs41.Fields(0)[0], "20261216"); // dated by the clock
    auto side = SideLines(rs41);
    EXPECT_EQ(side[0], "RS-41,0.00,,");
    EXPECT_EQ(side[3], "PVT.,1.2,1.2,[mL]");
    EXPECT_EQ(side[4], "S.C.,0,0,[mL]");
    EXPECT_EQ(side[10], "198.5,0.55,0.5,");
    EXPECT_EQ(side.back(), "200,0.5,0.85,");
    // An ear without samples ends at -200 with its own compliance 0, never the other ear's.
    std::string noSamples = Rs33("L", "");
    noSamples.pop_back();  // the record ends after its peak
    rs41.Run({Rs33("R", "1700,1750"), noSamples});
    side = SideLines(rs41);
    ASSERT_GT(side.size(), 9u);
    EXPECT_EQ(side[9], "-200,0.55,0,");

    Harness m1("1670");
    m1.Run({RsM1("R", "   0000123", "1700,1750"), RsM1("L", "   0000123", "1700,/,1800")});
    EXPECT_EQ(m1.Fields(0)[3], "123");
    EXPECT_EQ(m1.Fields(0)[0], "20261215");
    EXPECT_NE(m1.Fields(0)[16].find("1670-T-"), std::string::npos);
    side = SideLines(m1);
    EXPECT_EQ(side[0], "RS-M1,0.00,,");
    EXPECT_EQ(side[4], "S.C.,0.55,0.55,[mL]");
    EXPECT_EQ(side[6], "GRAD.,35,35,[daPa]");
    EXPECT_EQ(side[10], "198.5,0.55,0.6,");

    m1.Run(hearing::RSM1_2Edit, {RsM1("L", "          ", "1700")});
    EXPECT_EQ(m1.Fields(0)[3], "0");
    side = SideLines(m1);
    EXPECT_EQ(side[2], ",,LEFT");
    EXPECT_EQ(side[7], "PRES ,,");
    EXPECT_EQ(side[8], "[daPa], LEFT  ,");
}

// RS-33 and RS-M1 send an empty field where a sample did not come: it is passed over without a
// pressure step, as a field beginning with "/" is.
TEST(Tympanogram, EmptySampleFieldsOfRs33AndRsM1TakeNoStep)
{
    const struct {
        const char* code;
        ParserRoutine routine;
        std::string record;
        const char* row; // the point at 198.5 daPa
    } cases[] = {
        {"0070", hearing::RS33_2Edit, Rs33("R", "1700,,1750,/,1800"), "198.5,0.55,,"},
        {"1670", hearing::RSM1_2Edit, RsM1("R", "0000000123", "1700,,1750,,1800"), "198.5,0.55,,"},
    };
    for (const auto& c : cases) {
        Harness h(c.code);
        const ParseReport report = h.Run(c.routine, {c.record});
        EXPECT_FALSE(report.errorLine) << c.record;
        const auto side = SideLines(h);
        ASSERT_EQ(side.size(), 13u) << c.record;
        EXPECT_EQ(side[10], "197,0.6,,") << c.record;
        EXPECT_EQ(side[11], c.row) << c.record;
        EXPECT_EQ(side[12], "200,0.5,,") << c.record;
    }
    Harness m1("1670");
    m1.Run({RsM1("R", "0000000123", "1700,,1750"), RsM1("L", "0000000123", "1700,/,1800")});
    const auto side = SideLines(m1);
    ASSERT_GT(side.size(), 10u);
    EXPECT_EQ(side[10], "198.5,0.55,0.6,");
}

// A sweep code, peak or gradient that is no number: the reception is refused with its raw data.
TEST(Tympanogram, HeaderValueThatIsNoNumberRefusesTheReception)
{
    Record m1(71);
    m1.At(1, "  J").At(5, "0000000123").At(18, "261215").At(27, "27x").At(30, "0150").At(34, "R").At(68, "1200");
    Record rs41(41);
    rs41.At(1, "  J").At(8, "261215").At(17, "   ").At(20, "0150").At(24, "R").At(38, "1200");
    const struct {
        const char* code;
        ParserRoutine routine;
        std::vector<std::string> records;
        const char* said;
    } cases[] = {
        {"1670", hearing::RSM1_2Edit, {m1.str() + ",550,-10,35,1700"}, "数値でない掃引"},
        {"1670", hearing::RSM1_2Edit, {RsM1("R", "0000000123", "1700").replace(71, 11, ",550,-1x,35")}, "数値でないPEAK"},
        {"1670", hearing::RSM1Edit, {RsM1("R", "1", "1700"), RsM1("L", "1", "1700").replace(71, 11, ",550,-10,")}, "数値でないGRAD"},
        {"1310", hearing::RS41_2Edit, {rs41.str() + ",0.55,-10,1700"}, "数値でない掃引"},
        {"0070", hearing::RS33_2Edit, {Rs33("R", "1700").replace(41, 9, ",0.55,")}, "数値でないPEAK"},
    };
    for (const auto& c : cases) {
        Harness h(c.code);
        const ParseReport report = h.Run(c.routine, c.records);
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。," + std::string(c.code) + ",Analyser"})
            << c.records.back();
        EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), 0u);
        EXPECT_TRUE(report.errorLine);
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                                [&](const std::string& l) { return l.find(c.said) != l.npos; }))
            << c.records.back();
    }
}

// A sample that is no number has no compliance and no place on the pressure scale: the reception is
// refused with its raw data kept, never handed over as a curve whose later points moved one step.
TEST(Tympanogram, SampleThatIsNoNumberRefusesTheReception)
{
    const struct {
        const char* code;
        ParserRoutine routine;
        std::vector<std::string> records;
    } cases[] = {
        {"1310", hearing::RS41Edit, {Rs33("R", "1700,***,1750,1800"), Rs33("L", "1700,1750,1800")}},
        {"1310", hearing::RS41Edit, {Rs33("R", "1700,,1750,1800"), Rs33("L", "1700,1750,1800")}},
        {"1670", hearing::RSM1_2Edit, {RsM1("R", "0000000123", "1700, ,1750")}},
        {"1310", hearing::RS41Edit, {Rs33("R", "1700,1750,1800"), Rs33("L", "1700,1750,x")}},
        {"1310", hearing::RS41_2Edit, {Rs33("L", "1700,***,1750,1800")}},
        {"0070", hearing::RS33Edit, {Rs33("R", "1700,1750"), Rs33("L", "1700,--,1750")}},
        {"1670", hearing::RSM1_2Edit, {RsM1("R", "0000000123", "1700,***,1750")}},
        {"0070", hearing::RS33Edit, {Rs33("R", "1700,1750"), Rs33("L", "1700, ,1750")}},
        // RS-41: an empty last sample field is no number either.
        {"1310", hearing::RS41_2Edit, {Rs33("R", "1700,1750,1800,")}},
    };
    for (const auto& c : cases) {
        Harness h(c.code);
        const ParseReport report = h.Run(c.routine, c.records);
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。," + std::string(c.code) + ",Analyser"})
            << c.records[0];
        EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), 0u);
        EXPECT_TRUE(report.errorLine);
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                                [](const std::string& l) { return l.find("数値でないサンプル") != l.npos; }));
    }
    // Without such a sample the same curve is read on the 1.5 daPa steps, its numbers in any
    // decimal form, an exponent too.
    for (const char* samples : {"1700,1750,1800", "1.7e3,1.75E3,1800"}) {
        Harness h("1310");
        h.Run(hearing::RS41_2Edit, {Rs33("R", samples)});
        const auto side = SideLines(h);
        ASSERT_EQ(side.size(), 13u) << samples;
        EXPECT_EQ(side[9], "-200,0.6,,") << samples; // the end point of the 270 sweep
        EXPECT_EQ(side[10], "197,0.6,,") << samples;
        EXPECT_EQ(side[11], "198.5,0.55,,") << samples;
    }
}

TEST(Reflex, Rs33AndRsM1ReflexFiles)
{
    Harness h("0070");
    Record head(44);
    head.At(1, "  M").At(8, "261215").At(20, "0010").At(24, "R").At(25, "-005").At(41, "1230");
    h.Run(hearing::RS33MEdit, {head.str() + ",a,b,3210123,321,12345678,6000000,last", head.str() + ",a,b,123456,4210100,x"});
    EXPECT_EQ(h.Fields(0)[5], "CrpUnit");
    EXPECT_NE(h.Fields(0)[16].find("0070-R-"), std::string::npos);
    ExpectGoldenSide(h, "rs33_reflex.csv");
    const auto side = SideLines(h);
    EXPECT_EQ(side[6], "等価容積,1.23,mL");
    EXPECT_EQ(side[8], "QZB-0500-R-START");
    EXPECT_EQ(side[9], "0003,3210123,3,2,1,0123,0.123,-1.107");
    EXPECT_EQ(side[10], "0006,6000000,6,0,0,0000,0,-1.23");
    // The record's last item is of type 6, which names no section: no end line.
    EXPECT_EQ(side[11], "0004,4210100,4,2,1,0100,0.1,-1.13");
    EXPECT_EQ(side[12], "QZB-1000-R-END");
    EXPECT_EQ(side.size(), 13u);

    // RS-33 data that is no number cannot be drawn: the reception is refused whole, no side file.
    const std::size_t sides = h.FilesIn(h.ctx.jyusinDataPath2);
    EXPECT_TRUE(h.Run(hearing::RS33MEdit, {head.str() + ",a,b,3210123,last", head.str() + ",a,b,321----,x"}).errorLine);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,0070,Analyser"});
    EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), sides);

    Harness m1("1670");
    Record m(74);
    m.At(1, "  M").At(5, "0000000042").At(18, "26_215").At(30, "0010").At(34, "L").At(35, "0000").At(71, "0850");
    m1.Run(hearing::RSM1MEdit, {m.str() + ",a,b,c,3220123,last", m.str() + ",a,b,c,d,6110100,e"});
    EXPECT_EQ(m1.Fields(0)[0], "2026215");
    EXPECT_EQ(m1.Fields(0)[3], "42");
    const auto lines = SideLines(m1);
    EXPECT_EQ(lines[0], "RS-M1,RION");
    EXPECT_EQ(lines[1], "Reflex,L,【左耳】");
    EXPECT_EQ(lines[3], "YMD,2026_215");
    EXPECT_EQ(lines[9], "0004,3220123,3,2,1,0123,0.123,-0.727");
    EXPECT_EQ(lines[11], "0005,6110100,6,1,2,0100,0.1,-0.75");
    EXPECT_EQ(lines[12], "QZB-4000-L-END");
}

} // namespace
} // namespace qz::parsers::test
