// Audiometers: the audiogram record, its side file and the carrier line.
#include "tests/capture/parsers/HearingSupport.h"

#include "capture/parsers/hearing/Audiogram.h"
#include "capture/parsers/hearing/HearingParsers.h"

#include <algorithm>

namespace qz::parsers::test {
namespace {

using hearing::DecodeMasking;
using hearing::ThresholdCell;

Record Audiogram(std::size_t length)
{
    Record r(length);
    r.At(1, "A").At(2, "7@").At(5, "   0012345").At(18, "261215");
    r.At(28, "   25  -10").At(39, "(110)     ").At(50, " NR   (95)");
    r.At(149, "    5   10");
    if (length >= 273) {
        // Half A, group 0: codes "20" and "35"; half B starts 99 characters later.
        r.At(270, "  20  35 ").At(279, "  41  4:");
        if (length >= 467)
            r.At(369, "  6?  9 ");
    }
    return r;
}

TEST(Audiogram, CellsAndMaskingCodes)
{
    const struct {
        const char* field;
        const char* cell;
    } cells[] = {{"   25", "25"}, {"  -10", "-10"}, {"(110)", ">110"}, {" (95)", ">95"}, {"     ", ""},
                 {" NR  ", " NR  "}, {"  005", "5"}, {"(NR )", "(NR )"}};
    for (const auto& c : cells)
        EXPECT_EQ(ThresholdCell(c.field), c.cell) << c.field;

    const struct {
        const char* code;
        const char* level;
        const char* kind;
    } codes[] = {{"20", "-20", "SPEECH"}, {"35", "85", "BAND"}, {"34", "80", "BAND"}, {"4:", "30", "OFF"},
                 {"5?", "135", "SPEECH"}, {"6?", "55", "BAND"}, {"  ", "0", ""}, {"2", "0", ""}, {"", "0", ""}};
    for (const auto& c : codes) {
        EXPECT_EQ(DecodeMasking(c.code).level, c.level) << c.code;
        EXPECT_EQ(DecodeMasking(c.code).kind, c.kind) << c.code;
    }
}

TEST(Audiogram, FullRecordGivesGoldenSideFileAndCarrier)
{
    for (const char* code : {"0010", "0240", "2420"}) {
        SCOPED_TRACE(code);
        Harness h(code);
        h.ctx.entryKey = "K7";
        h.Run({Audiogram(467)});
        ASSERT_EQ(h.Lines().size(), 1u);
        const auto f = h.Fields(0);
        EXPECT_EQ(f[0], "20261215");
        EXPECT_EQ(f[1], "000000");
        EXPECT_EQ(f[2], "K7");
        EXPECT_EQ(f[3], "12345");
        EXPECT_EQ(f[4], code);
        EXPECT_EQ(f[6], "000000");
        EXPECT_EQ(f[7] + f[8] + f[13], "");
        EXPECT_EQ(f[15], "HVM");
        ExpectGoldenSide(h, "aa97b_audiogram.csv");
        const auto side = SideLines(h);
        ASSERT_EQ(side.size(), 26u);
        EXPECT_EQ(side[1], "125,25,-10,5,10");
        EXPECT_EQ(side[2], "250,>110,,,");
        EXPECT_EQ(side[3], "500, NR  ,>95,,");
        EXPECT_EQ(side[8], "800,,,,");
        EXPECT_EQ(side[14], "125,-20,85,55,0");
        EXPECT_EQ(side[25], "SPEECH");
    }
}

TEST(Audiogram, ShortAndCutMaskingSections)
{
    Harness h("0010");
    h.Run({Audiogram(272)});
    auto side = SideLines(h);
    ASSERT_EQ(side.size(), 14u);
    EXPECT_EQ(side[12], "");
    EXPECT_EQ(side[13], "");

    // Records of 366 to 466 characters: halves overlap, every pair begins inside its half.
    for (std::size_t len : {366u, 466u}) {
        SCOPED_TRACE(len);
        h.Run({Audiogram(len)});
        side = SideLines(h);
        ASSERT_EQ(side.size(), 26u);
        EXPECT_EQ(side[14].substr(0, 8), "125,-20,");
    }
    // One of 273 to 365 was cut inside its masking section: refused, no side file made of it.
    for (std::size_t len : {273u, 300u, 365u}) {
        SCOPED_TRACE(len);
        const std::size_t sides = h.FilesIn(h.ctx.jyusinDataPath2);
        EXPECT_TRUE(h.Run({Audiogram(len)}).errorLine);
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,0010,Analyser"});
        EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), sides);
    }

    // No code of speech or band noise: the label says BAND.
    Record off = Audiogram(467);
    off.At(270, "  41  4:").At(369, "  7   7 ");
    h.Run({off});
    EXPECT_EQ(SideLines(h).back(), "BAND");
}

// A reception answered by its error line leaves the side file it opened before the record was
// tested: empty, in JyusinDataPath2, with no line pointing at it; the AA-75 leaves none. A malformed
// record the parser refuses leaves none.
TEST(Audiogram, ErrorLinesLeaveTheirEmptySideFile)
{
    namespace fs = std::filesystem;
    const struct {
        const char* code;
        ParserRoutine parser;
        std::string record;
        const char* line;
        const char* nameHas;  // the side file's name; none for no side file
    } cases[] = {
        {"0010", hearing::AA97BEdit, "", "ERROR:受信データなし。,0010,Analyser", "0010-1-"},
        {"0010", hearing::AA97BEdit, Record(Audiogram(400)).At(2, "8"), "ERROR:検査機器が違います。 8,0010,Analyser", "0010-1-"},
        {"0010", hearing::AA97BEdit, Record(Audiogram(400)).At(3, "X"), "ERROR:検査名が違います。 X,0010,Analyser", "0010-1-"},
        {"1250", hearing::AA77AEdit, Record(30).At(2, "5@"), "ERROR:検査機器が違います。 5,1250,Analyser", "1250-1-"},
        {"1250", hearing::AA77AEdit, Record(30).At(2, "7A"), "ERROR:検査名が違います。 A,1250,Analyser", "1250-1-"},
        {"1680", hearing::AAM1Edit, Record(465).At(2, "9@"), "ERROR:検査機器が違います。 9,1680,Analyser", "1680-1-"},
        {"1680", hearing::AAM1_2Edit, Record(60).At(2, "9D"), "ERROR:検査機器が違います。 9,1680,Analyser", "1680-G-"},
        {"2420", hearing::AA75Edit, "", "ERROR:受信データなし。,2420,Analyser", nullptr},
        {"2420", hearing::AA75Edit, Record(Audiogram(400)).At(2, "8"), "ERROR:検査機器が違います。 8,2420,Analyser", nullptr},
        {"2420", hearing::AA75Edit, Record(Audiogram(400)).At(3, "X"), "ERROR:検査名が違います。 X,2420,Analyser", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.line);
        Harness h(c.code);
        h.Run(c.parser, {c.record});
        EXPECT_EQ(h.Lines(), std::vector<std::string>{c.line});
        std::vector<fs::path> sides;
        if (fs::exists(h.ctx.jyusinDataPath2))
            for (const auto& e : fs::directory_iterator(h.ctx.jyusinDataPath2))
                sides.push_back(e.path());
        if (!c.nameHas) {
            EXPECT_TRUE(sides.empty());
            continue;
        }
        ASSERT_EQ(sides.size(), 1u);
        EXPECT_EQ(fs::file_size(sides[0]), 0u);
        EXPECT_NE(sides[0].filename().string().find(c.nameHas), std::string::npos) << sides[0];
    }
}

// The AA-77A's record carries no patient: the closing line of each error line names the command
// line's patient, or "0", as that of a result does.
TEST(Audiogram, Aa77aErrorLinesCloseUnderTheCommandLinePatient)
{
    for (const char* commandLine : {"", "000123"}) {
        const std::string closing = std::string("出力完了(Write) -- 1250-") + (*commandLine ? "123" : "0") + "-";
        for (const std::string& record : {std::string(), Record(30).At(2, "5@").str(), Record(30).At(2, "7A").str()}) {
            SCOPED_TRACE(std::string(commandLine) + " [" + record.substr(0, 4) + "]");
            Harness h("1250");
            h.ctx.patientId = commandLine;
            h.Run(hearing::AA77AEdit, {record});
            ASSERT_EQ(h.Lines().size(), 1u);
            ASSERT_FALSE(h.pane.empty());
            EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                                    [&](const std::string& l) { return l.rfind(closing, 0) == 0; }));
        }
    }
}

TEST(Audiogram, MalformedRecordsLeaveNoSideFile)
{
    Harness h("0010");
    const struct {
        std::string record;
        const char* line;
    } cases[] = {
        // A scale-out whose level is no number (right bone, 1500 Hz) cannot be drawn.
        {Record(Audiogram(400)).At(204, "(NR )"), "ERROR:受信データ異常。,0010,Analyser"},
        {Record(Audiogram(272)).At(83, "(   )"), "ERROR:受信データ異常。,0010,Analyser"},
    };
    for (const auto& c : cases) {
        h.Run({c.record});
        EXPECT_EQ(h.Lines(), std::vector<std::string>{c.line});
    }
    EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), 0u);

    // The command-line ID wins with IDEntry "2", even when it is empty.
    h.ctx.settings.idEntry = "2";
    h.Run({Audiogram(272)});
    EXPECT_EQ(h.Fields(0)[3], "");
    h.ctx.settings.idEntry = "0";
    h.Run({Record(Audiogram(272)).At(5, "          ")});
    EXPECT_EQ(h.Fields(0)[3], "0");
    h.Run({Record(Audiogram(272)).At(5, "  A-12    ")});
    EXPECT_EQ(h.Fields(0)[3], "A-12");
}

} // namespace
} // namespace qz::parsers::test

namespace qz::parsers::test {
namespace {

TEST(Audiogram, Aa77aMarksAndScaleOut)
{
    Harness h("1250");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "000123";
    Record r(128);
    r.At(2, "7@").At(8, "  10 ( 95  ").At(19, " 005  *** ").At(30, "(-10      ");
    h.Run({r});
    EXPECT_EQ(h.Fields(0)[3], "123");
    EXPECT_EQ(h.Fields(0)[0], "20261216");
    const auto side = SideLines(h);
    ASSERT_EQ(side.size(), 14u);
    EXPECT_EQ(side[1], "125,10,>-95,,");
    EXPECT_EQ(side[2], "250,5,***,,");
    EXPECT_EQ(side[3], "500,>10,,,");
    EXPECT_EQ(side[8], "750,,,,");
    // A scale-out mark before a level that is no number, or none: refused, no side file of it.
    const std::size_t sides = h.FilesIn(h.ctx.jyusinDataPath2);
    for (const char* left : {"( x ", "(   "}) {
        EXPECT_TRUE(h.Run({Record(r).At(35, left)}).errorLine) << left;
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1250,Analyser"}) << left;
    }
    EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), sides);
}

TEST(Audiogram, AaM1PureToneAndSpeech)
{
    Harness h("1680");
    Record r(465);
    r.At(2, "7@").At(5, "   000123 ").At(18, "140509");
    r.At(29, " 25 30").At(36, "090 --").At(106, "110   ");
    r.At(183, "  31    20   ").At(196, "  45    00   ").At(326, " >");
    h.Run(hearing::AAM1Edit, {r});
    EXPECT_EQ(h.Fields(0)[0], "20140509");
    EXPECT_EQ(h.Fields(0)[3], "123");
    auto side = SideLines(h);
    ASSERT_EQ(side.size(), 26u);
    EXPECT_EQ(side[1], "125,25,30,>-110,");
    EXPECT_EQ(side[2], "250,090,--,,");
    EXPECT_EQ(side[14], "125,65,-20,0,0");
    EXPECT_EQ(side[15], "250,5,0,0,0");
    EXPECT_EQ(side[25], "BAND"); // the first code of band or speech noise is band

    // 464 characters end inside the last masking code, which then reads its one character twice;
    // one character fewer leaves that code out and refuses the record.
    Record cut(464);
    cut.At(2, "7@").At(18, "140509").At(462, " >3");
    h.Run(hearing::AAM1Edit, {cut});
    side = SideLines(h);
    ASSERT_EQ(side.size(), 26u);
    EXPECT_EQ(side[20], "8000,0,0,0,75");
    EXPECT_EQ(side[25], "BAND");
    h.Run(hearing::AAM1Edit, {std::string(cut.str()).substr(0, 463)});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1680,Analyser"});

    // Under 20 characters: logged only.
    EXPECT_TRUE(h.Run(hearing::AAM1Edit, {"7@ short"}).handedOver.empty());
    EXPECT_NE(h.pane.back().find("LEN<20のデータのため出力なし -- 1680-"), std::string::npos);

    Record speech(60);
    speech.At(2, "7D").At(5, "   000123 ").At(18, "140509").At(27, "D").At(29, "R").At(42, "040100,045090x/");
    h.ctx.oneEar = "1";
    h.Run(hearing::AAM1_2Edit, {speech});
    EXPECT_EQ(h.Fields(0)[5], "CrpUnit");
    EXPECT_NE(h.Fields(0)[16].find("1680-G-"), std::string::npos);
    side = SideLines(h);
    const std::vector<std::string> expected = {
        "患者ID：,123", "検査日：,2014_05_09", "検査種類(右)：,語音聴取閾値", "見出, 語音聴力レベル(dB), 語音明瞭度(%)",
        "語音聴力検査データ(右) 0,040,100", "語音聴力検査データ(右) 1,045,090", "検査種類(左)：,",
        "見出, 語音聴力レベル(dB), 語音明瞭度(%)", "語音聴力検査データ(左) 0,,"};
    EXPECT_EQ(side, expected);
    // No "/" to end the data: the list cannot be cut and the reception is refused.
    h.Run(hearing::AAM1_2Edit, {Record(speech).At(56, "    ")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1680,Analyser"});
}

TEST(Audiogram, Aa58ThresholdAndScreening)
{
    Harness h("1870");
    h.Run({"x1/  A-12 /20261215/-/  10 ( 95)  95) /tail"});
    ASSERT_EQ(h.Lines().size(), 3u);
    EXPECT_EQ(h.Fields(0)[3], "A-12");
    EXPECT_EQ(h.Fields(0)[0], "20261215");
    EXPECT_EQ(h.Fields(0)[7], "1870010");
    EXPECT_EQ(h.Fields(0)[13], "10");
    EXPECT_EQ(h.Fields(1)[8], "L-125");
    EXPECT_EQ(h.Fields(1)[13], "(95)");
    EXPECT_EQ(h.Fields(2)[8], "R-250");
    EXPECT_EQ(h.Fields(2)[13], "95");

    h.Run({"x13/7/20261215/-/30PR 25P  "});
    ASSERT_EQ(h.Lines().size(), 6u);
    const char* values[] = {"30", "PASS", "REFER", "25", "PASS", ""};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(h.Fields(i)[13], values[i]) << i;
    EXPECT_EQ(h.Fields(3)[7], "1870260");

    h.Run({"x2/1"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います。No=50,1870,Analyser"});
    // All groups blank: no lines, the empty file is not handed over.
    h.Run({"x13/7/20261215/-/    "});
    EXPECT_TRUE(h.Files().empty());
    // A record without its data block, or whose first field names no instrument, cannot be read:
    // it is refused (an error line, said in the log), not taken as a test without results.
    for (const char* cut : {"x13/7", "x1/7/20261215/-", "x", "/7/20261215/-/  10"}) {
        const ParseReport r = h.Run({cut});
        EXPECT_TRUE(r.errorLine) << cut;
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1870,Analyser"}) << cut;
    }
}

TEST(Tympanogram, UnreadInstrumentsKeepTheirData)
{
    Harness h("0960");
    h.ctx.settings.log = "0";
    EXPECT_TRUE(h.Run({"some record"}).handedOver.empty());
    EXPECT_NE(h.pane.back().find("未対応"), std::string::npos);
    bool kept = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(h.ctx.baseFolder))
        kept = kept || e.is_regular_file();
    EXPECT_TRUE(kept);
}

} // namespace
} // namespace qz::parsers::test
