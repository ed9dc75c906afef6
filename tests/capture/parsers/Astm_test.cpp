// ASTM E1394 receptions read from block files: Sysmex XS series, Pentra MS CRP, AC.T.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/Text.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

// One E1381 frame as the receive stage saves it: STX, frame number, record, CR, ETX, checksum.
std::string Frame(int number, const std::string& record)
{
    return "\x02" + std::to_string(number % 8) + record + "\r\x03" + "7F";
}

// How many lines each result file of the last run holds, in hand-over order.
std::vector<std::size_t> LineCounts(const Harness& h)
{
    std::vector<std::size_t> counts;
    for (const auto& file : h.Files())
        counts.push_back(file.size());
    return counts;
}

std::vector<std::string> XsReception()
{
    return {
        "",
        Frame(1, "H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97"),
        Frame(2, "P|1|||0012-34|^Jim"),
        Frame(3, "O|1||^^  000042^B|^^^^WBC\\^^^^RBC|||||||N||||||||||||||F"),
        Frame(4, "R|1|^^^^WBC^1|6.50|10*3/uL||H||||||20261215103000"),
        Frame(5, "R|2|^^^^Blasts?^1|1|||W||||||20261215103000"),
        Frame(6, "R|3|^^^^Unknown^1|1|||||||||20261215103000"),
        Frame(7, "P|2|||||"),
        Frame(0, "O|2||^^  000042^B|^^^^RBC|||||||N"),
        Frame(1, "R|1|^^^^RBC^1|<4.50|10*6/uL||W||||||20261215110000"),
        "\x02" "2R|2|^^^^HGB^1|14\x17" "3C",
        Frame(3, ".5|g/dL||N||||||20261215110000"),
        Frame(4, "L|1|N"),
        "\x04",
    };
}

TEST(AstmXS800i, ItemsIpMessagesAndEachSamplesPatient)
{
    Harness h("1190");
    h.ctx.settings.outIP = "1";
    auto blocks = XsReception();
    ParseReport r = h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
    // The main program files a result file under its first line's patient: each sample goes over
    // in a file of its own, so the second sample's results are not filed under the first patient.
    ASSERT_EQ(r.handedOver.size(), 2u);
    ASSERT_EQ(LineCounts(h), (std::vector<std::size_t>{2, 2}));
    const auto files = h.Files();
    EXPECT_EQ(files[0][0], "20261215,103000,,1234,1190,Analyser,000000,1190010,WBC,H,,,,6.50,10*3/uL,HVM,,,");
    auto ip = Split(files[0][1], ',');
    EXPECT_EQ(ip[8], "WBC Suspect_1");
    EXPECT_EQ(ip[7], "1190350");
    EXPECT_EQ(ip[13], "Blasts?");
    EXPECT_EQ(ip[18], "");
    auto rbc = Split(files[1][0], ',');
    EXPECT_EQ(rbc[3], "42"); // the second sample's own patient, from its sample number
    EXPECT_EQ(rbc[1], "110000");
    EXPECT_EQ(rbc[13], "＜4.50");
    EXPECT_EQ(rbc[18], "低信頼性");
    auto hgb = Split(files[1][1], ',');
    EXPECT_EQ(hgb[3], "42");
    EXPECT_EQ(hgb[13], "14.5"); // joined across the ETB frame
    EXPECT_EQ(hgb[9], "");      // "N" removed

    h.ctx.settings.outIP = "0";
    h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
    EXPECT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(h.Files()[0].size(), 1u);
}

TEST(AstmXS800i, KeepsEveryResultOfALongReception)
{
    Harness h("1190");
    std::vector<std::string> blocks = {"", Frame(1, "P|1|||5|")};
    for (int i = 0; i < 130; ++i)
        blocks.push_back(Frame(i, "R|" + std::to_string(i) + "|^^^^WBC^1|6.5|||||||||20261215103000"));
    blocks.push_back("\x04");
    ParseReport r = h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
    EXPECT_EQ(r.resultLines, 130);
}

TEST(AstmXS800i, CommandLinePatientAndEmptyReceptions)
{
    Harness h("1190");
    h.ctx.settings.idEntry = "2";
    auto blocks = XsReception();
    h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
    for (const auto& file : h.Files())
        EXPECT_EQ(Split(file.at(0), ',').at(3), "");
    ParseReport r = h.RunBlocks({}, 1);
    EXPECT_TRUE(r.handedOver.empty()); // no empty result goes over
    EXPECT_TRUE(h.Files().empty());
}

std::vector<std::string> PentraReception(bool act)
{
    char s = act ? '!' : '^';
    auto id = [&](const std::string& test) { return std::string(3, s) + test; };
    return {
        "\x05",
        Frame(1, "H|\\^&|||PENTRA|||||||P||20261215101112"),
        Frame(2, "P|1"),
        Frame(3, "O|1|0000123^^|"),
        Frame(4, "R|1|" + id(act ? "Hgb" : "WBC") + "|" + (act ? "3.2L" : "6.5") + "|g/dL|" +
                     (act ? "12.0 to 16.0" : "") + "|HH||e|||" + (act ? "|20261215120000" : "")),
        Frame(5, "R|2|" + id("CRP") + "|<0.3|mg/dL||<||E"),
        Frame(6, "R|3|" + id("ZZZ") + "|05.0|u|| ||c"),
        Frame(7, "O|2|777"),
        Frame(0, "R|1|" + id("RBC") + "|4.50+*|x|1 to|H"),
        "\x04",
    };
}

TEST(AstmPentraMS, CodesFlagsStatusAndPatients)
{
    Harness h("1440");
    auto blocks = PentraReception(false);
    blocks[6].clear(); // a block missing in the middle is skipped
    ParseReport r = h.RunBlocks(blocks, 9);
    // The second order's result goes over in a file of its own: the main program files a result
    // file under its first line's patient.
    ASSERT_EQ(r.handedOver.size(), 2u);
    ASSERT_EQ(LineCounts(h), (std::vector<std::size_t>{2, 1}));
    const auto files = h.Files();
    EXPECT_EQ(files[0][0], "20261215,101112,,0000123,1440,Analyser,000000,1440010,WBC,H,,,,6.5,g/dL,HVM,,,CRP試薬切れ");
    auto crp = Split(files[0][1], ',');
    EXPECT_EQ(crp[13], "＜0.3");
    EXPECT_EQ(crp[9], "L");
    EXPECT_EQ(crp[18], ""); // status "E" is not "e"
    auto rbc = Split(files[1][0], ',');
    EXPECT_EQ(rbc[3], "777");
    EXPECT_EQ(rbc[7], "1440160");
}

TEST(AstmPentraMS, UnknownTestIdIsItsOwnCodeAndEmptyReceptionIsDeleted)
{
    Harness h("1440");
    h.ctx.patientId = "P9";
    h.RunBlocks(PentraReception(false), 9);
    EXPECT_EQ(h.Fields(2)[7], "ZZZ");
    EXPECT_EQ(h.Fields(2)[13], "05.0");
    EXPECT_EQ(h.Fields(2)[3], "P9");
    ParseReport r = h.RunBlocks({"\x05", Frame(1, "H|\\^&|||PENTRA|||||||P||20261215101112"), "\x04"}, 2);
    EXPECT_TRUE(r.deletedEmpty);
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
    EXPECT_EQ(h.pane.back().rfind("Size=0のため出力なし -- 1440-", 0), 0u);

    // A result record whose test ID lacks its fourth component names no test: the reception is
    // kept raw and handed over as an error line, never as a line with an empty item code.
    h.ctx.settings.log = "0";
    r = h.RunBlocks({"\x05", Frame(1, "O|1|12"), Frame(2, "R|1|^^WBC|6.5|g/dL"), "\x04"}, 3);
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1440,Analyser"});
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(h.ctx.baseFolder) / "Slog"));
}

TEST(AstmACT, FlagsInsideValuesRangesAndCompletionTime)
{
    Harness h("1530");
    h.RunBlocks(PentraReception(true), 9);
    ASSERT_EQ(LineCounts(h), (std::vector<std::size_t>{3, 1}));
    const auto files = h.Files();
    auto hgb = Split(files[0][0], ',');
    EXPECT_EQ(hgb[7], "1530030");
    EXPECT_EQ(hgb[13], "3.2");
    EXPECT_EQ(hgb[9], "L");
    EXPECT_EQ(hgb[10], "12.0");
    EXPECT_EQ(hgb[11], "16.0");
    EXPECT_EQ(hgb[1], "120000"); // the first result's completion time
    EXPECT_EQ(hgb[18], "");
    auto rbc = Split(files[1][0], ',');
    EXPECT_EQ(rbc[3], "777");
    EXPECT_EQ(rbc[13], "4.50");
    EXPECT_EQ(rbc[10], "1");
    EXPECT_EQ(rbc[11], "");
}

} // namespace
} // namespace qz::parsers::test
