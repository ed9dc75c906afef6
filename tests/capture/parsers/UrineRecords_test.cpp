// Urine strip readers that send one comma-separated record: Clinitek Status and both VisualReaders.
#include "tests/capture/parsers/ParserHarness.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <array>

namespace qz::parsers::test {
namespace {

using Lines = std::vector<std::string>;

// Code, name, flag, value and unit of each line of the only file.
std::vector<std::array<std::string, 5>> Items(const Harness& h)
{
    std::vector<std::array<std::string, 5>> out;
    for (std::size_t n = 0; n < h.Lines().size(); ++n) {
        auto f = h.Fields(n);
        out.push_back({f[7], f[8], f[9], f[13], f[14]});
    }
    return out;
}

std::string Clinitek(const std::string& time, const std::string& id, const std::string& strips,
                     const std::string& colour = "YELLOW", const std::string& clarity = "CLEAR")
{
    return "12,2026-12-15," + time + ",x," + id + ",x,x,x,x,Multistix," + colour + "," + clarity + "," + strips;
}

TEST(ClinitekStatus, HeaderStripsAndGrades)
{
    Harness h("0120");
    h.Run({Clinitek("2:30PM", "000045",
                    "GLU,100 mg/dL,*,WBC,LYSED,,URO,0.1 E.U./dL,*,XYZ,<0.5,,Visibly bloody,1,*,E58,2,*,pH,6.5")});
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "143000"); // the afternoon on the 24-hour clock
    EXPECT_EQ(f[3], "45");
    EXPECT_EQ(f[6], "000012");
    using Row = std::array<std::string, 5>;
    EXPECT_EQ(Items(h), (std::vector<Row>{{"0120010", "色調", "", "YELLOW", ""},
                                          {"0120020", "混濁", "", "CLEAR", ""},
                                          {"0120040", "GLU", "H", "100", ""},
                                          {"0120140", "LEU", "", "", ""},
                                          {"0120120", "URO", "", "+/-", ""},
                                          {"XYZ", "XYZ", "", "＜0.5", ""},
                                          {"0120110", "pH", "", "6.5", ""}}));

    struct Case {
        const char *time, *hosp, *uro, *flag, *grade, *ijyo;
    } cases[] = {
        {"10:15", "", "4.0 E.U./dL", "*", "2+", "H"}, {"12:05PM", "3394", "0.1 E.U./dL", "*", "-", "L"},
        {"12:05AM", "", "1.0 E.U./dL", "", "+/-", ""}, {"9:30", "", "3.2 umol/L", "*", "-", "L"},
        {"9:30", "", "0.2 E.U./dL", "", "-", ""}, {"9:30", "", "ERR", "*", "ERR", "H"},
        // Raised levels the table does not name are no negative grade.
        {"9:30", "", "8.0 E.U./dL", "*", "8.0 E.U./dL", "H"}, {"9:30", "3394", "66 umol/L", "*", "66 umol/L", "H"},
    };
    const char* hm[] = {"101500", "120500", "000500", "093000", "093000", "093000", "093000", "093000"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        h.ctx.hospCD = c.hosp;
        h.Run({Clinitek(c.time, "", std::string("URO,") + c.uro + "," + c.flag, "NOT ENTERED", "NOT ENTERED")});
        ASSERT_EQ(h.Lines().size(), 1u) << c.uro;
        auto g = h.Fields(0);
        EXPECT_EQ(g[1], hm[i]);
        EXPECT_EQ(g[3], "0");
        // A reading in the normal range that the table does not name is "-"; a raised level it
        // does not name, or a text that is no reading, keeps its form, and is said.
        EXPECT_EQ(g[13], c.grade) << c.uro;
        EXPECT_EQ(g[9], c.ijyo) << c.uro;
    }
}

TEST(ClinitekStatus, HcgErrorsAndEmptyRecords)
{
    Harness h("0120");
    h.ctx.patientId = "P9";
    h.Run({"3,2026-12-15,10:00,x,77,x,x,x,x,Clinitest hCG,hCG,Positive,GLU,100,*"});
    auto f = h.Fields(0);
    EXPECT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(f[3], "P9");
    EXPECT_EQ(f[7], "0120170");
    EXPECT_EQ(f[8], "hCG");
    EXPECT_EQ(f[13], "Positive");

    h.Run({"A12,2026-12-15,10:00,x,77,x,x,x,x,Multistix,YELLOW,CLEAR,GLU,100,*"});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:検査機器が違います。 A12,0120,Analyser"});

    // Colour and clarity written together, then the strip's own error.
    // The reader's run-together "NOT ENTERNOT ENTERED" is colour and clarity.
    h.Run({"12,2026-12-15,10:00,x,1,x,x,x,x,Multistix,NOT ENTERNOT ENTERED,E12,x,x"});
    // The error line in a file of its own: the main program stores nothing of a file with one.
    ASSERT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(qz::Split(h.Files()[0].at(0), ',')[13], "NOT ENTER");
    EXPECT_EQ(h.Files()[1], Lines{"ERROR:データエラー E12,0120,Analyser"});

    // Nothing to write: the empty file is not handed over.
    ParseReport r = h.Run({Clinitek("10:00", "1", "Visibly bloody,1,,E58,2,", "NOT ENTERED", "NOT ENTERED")});
    EXPECT_TRUE(r.deletedEmpty);
    EXPECT_TRUE(h.Files().empty());
    ASSERT_FALSE(h.pane.empty());
    EXPECT_EQ(h.pane.back().rfind("Size=0のため出力なし -- ", 0), 0u);

    // An hCG record cut before its result is refused and kept raw whole, not as its sample number.
    h.Run({"12,2026-12-15,10:00,x,77,x,x,x,x,Clinitest hCG,hCG"});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:受信データ異常。,0120,Analyser"});
    bool keptWhole = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog")) {
        std::string raw;
        if (e.is_regular_file() && qz::ReadFileBytes(e.path(), raw))
            keptWhole = keptWhole || raw.find("12,2026-12-15,10:00,x,77,x,x,x,x,Clinitest hCG,hCG") != std::string::npos;
    }
    EXPECT_TRUE(keptWhole);

    // A short record is no message and no log line.
    const std::size_t logged = h.pane.size();
    r = h.Run({"12,1,2,3"});
    EXPECT_TRUE(h.Files().empty());
    EXPECT_EQ(h.pane.size(), logged);
}

std::string VisualReader(const std::string& id, const std::string& slots, const std::string& mode = "x")
{
    return "SN#,0012,x,2019,04,16,x,10,30,05,x," + id + ",x," + mode + "," + slots;
}

TEST(VisualReader, TwoLinesPerItemAndTheMark)
{
    Harness h("0250");
    h.Run({VisualReader("000123", "GLU,NEG,NEG,,,,PRO,1+,<0.1,URO,+-,0.10,BLD,2+,0,XYZ,3+,5")});
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20190416");
    EXPECT_EQ(f[1], "103005");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000012");
    using Row = std::array<std::string, 5>;
    EXPECT_EQ(Items(h), (std::vector<Row>{{"0250020", "GLU", "", "-", "mg/dL"},
                                          {"0250120", "GLU(定性)", "", "-", ""},
                                          {"0250050", "PRO", "", "＜0.1", "mg/dL"},
                                          {"0250150", "PRO(定性)", "", "1+", ""},
                                          {"0250010", "URO", "", "0.10", "mg/dL"},
                                          {"0250110", "URO(定性)", "", "+-", ""},
                                          {"0250080", "BLD", "", "0", "mg/dL"}, // a measured zero stays
                                          {"0250180", "BLD(定性)", "", "2+", ""},
                                          {"9999999", "XYZ", "", "5", ""}}));

    h.Run({" N# ,A12,x,2019,04,16,x,10,30,05,x,,x,x,LEU,<0.1,<0.1"});
    EXPECT_EQ(h.Fields(0)[6], "A12");
    EXPECT_EQ(h.Fields(0)[3], "0");
    EXPECT_EQ(h.Fields(1)[13], "<0.1"); // the qualitative result is written as sent

    h.Run({"S#,0012,x,2019"});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:受信データなし。,0250,Analyser"});

    // A mark without items: no line, and no empty result goes over.
    ParseReport r = h.Run({"SN#,0012,x,2019,04,16"});
    EXPECT_TRUE(r.handedOver.empty());
}

TEST(VisualReader, RecordsCarryNothingOfTheOneBefore)
{
    Harness h("0250");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "";
    h.Run({VisualReader("000123", "GLU,NEG,NEG")});
    EXPECT_EQ(h.Fields(0)[3], "");
    h.Run({"SN#"});
    EXPECT_TRUE(h.Files().empty());
    h.Run({"SN#,,,,,,,,,,,,,,GLU,1+,50"});
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(f[1], "");
    EXPECT_EQ(f[6], "");
}

TEST(VisualReader2, ModesFlagsAndSkippedItems)
{
    Harness h("1880");
    h.Run({VisualReader("7", "URO,-,0.1,GLU,+-,50,ALB,x,30,KET,NEG,NEG,PRO,x,na,XYZ,1+,5,A/C,2+,300")});
    using Row = std::array<std::string, 5>;
    EXPECT_EQ(Items(h), (std::vector<Row>{{"1880010", "URO", "", "0.1", "mg/dL"},
                                          {"1880110", "URO(定性)", "L", "-", ""},
                                          {"1880020", "GLU", "", "50", "mg/dL"},
                                          {"1880120", "GLU(定性)", "H", "+-", ""},
                                          {"1880101", "ALB", "", "30", "mg/L"},
                                          {"1880030", "KET", "", "-", "mg/dL"},
                                          {"1880130", "KET(定性)", "", "NEG", ""},
                                          {"XYZ", "XYZ", "", "5", ""},
                                          {"1880103", "A/C", "", "300", "mg/gCr"},
                                          {"1880230", "A/C(定性)", "H", "2+", ""}}));

    h.Run({VisualReader("7", "GLU,1+,100,A/C,1+,45", "2AC")});
    EXPECT_EQ(Items(h), (std::vector<Row>{{"1880020", "GLU", "", "1+", "mg/dL"},
                                          {"1880230", "A/C(定性)", "H", "1+", ""},
                                          {"1880103", "A/C", "H", "45", "mg/gCr"}}));

    h.Run({VisualReader("7", "GLU,1+,100", "2ac")});
    EXPECT_EQ(h.Lines().size(), 2u);

    ParseReport r = h.Run({VisualReader("7", "GLU,1+,NA")});
    EXPECT_TRUE(r.deletedEmpty);
    EXPECT_TRUE(h.Files().empty());
    h.Run({""});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:受信データなし。,1880,Analyser"});
}

} // namespace
} // namespace qz::parsers::test
