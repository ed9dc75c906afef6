// Audiometers: the audiogram record, its side file and the carrier line.
#include "tests/capture/parsers/HearingSupport.h"

#include "capture/parsers/hearing/Audiogram.h"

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

    // Records of 273 to 466 characters: halves overlap, codes past the end read as empty.
    for (std::size_t len : {273u, 300u, 366u, 466u}) {
        SCOPED_TRACE(len);
        h.Run({Audiogram(len)});
        side = SideLines(h);
        ASSERT_EQ(side.size(), 26u);
        EXPECT_EQ(side[14].substr(0, 8), "125,-20,");
    }

    // No code of speech or band noise: the label says BAND.
    Record off = Audiogram(467);
    off.At(270, "  41  4:").At(369, "  7   7 ");
    h.Run({off});
    EXPECT_EQ(SideLines(h).back(), "BAND");
}

TEST(Audiogram, RefusedRecordsLeaveNoSideFile)
{
    Harness h("0010");
    const struct {
        std::string record;
        const char* line;
    } cases[] = {
        {"", "ERROR:受信データなし。,0010,Analyser"},
        {Record(Audiogram(300)).At(2, "9"), "ERROR:検査機器が違います。 9,0010,Analyser"},
        {Record(Audiogram(300)).At(3, "X"), "ERROR:検査名が違います。 X,0010,Analyser"},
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
