// Whole result files, byte for byte (CP932, CR LF), for one parser of each record kind.
// QZ_UPDATE_GOLDEN=1 rewrites the expected files from the current output (review the diff).
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qz::parsers::test {
namespace {

// An entry fills either records or blocks and leaves the other empty; the test picks its run call
// by whether blocks is empty.
struct Golden {
    const char* file;
    const char* code;
    std::vector<std::string> records;
    std::vector<std::string> blocks;
};

std::vector<Golden> Goldens()
{
    Record mek(69);
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows,
    // so the date's 26 would become part of it.
    mek.At(1, "\x02" "26/12/15").At(10, "0000000012345").At(23, " 5.6 H 452  14.1 L<0.3  ---- *");
    Record lc(280);
    lc.At(9, "RESULT").At(23, "26/12/15").At(32, "09").At(35, "05").At(39, "42").At(44, "PAT-7").At(66, " 123");
    lc.At(110, "  5.6H ").At(119, " 4.52  ").At(128, "-----O ").At(270, "K").At(272, " 0.30U ");
    Record kx(120);
    kx.At(2, "D1U261215").At(12, "000000001234");
    // Eighteen five-character fields fill columns 31 to 120, the record's full length: the last
    // starts at 31 + 5 * 17 = 116. Fields 0, 3, 6 and so on get "0065 ", the others "01450".
    for (int i = 0; i < 18; ++i)
        kx.At(static_cast<std::size_t>(31 + 5 * i), i % 3 ? "01450" : "0065 ");
    const std::string stx = "\x02";
    return {
        {"mek6308crp_bloodcount.csv", "0490", {mek}, {}},
        {"lc667crp_result.csv", "0810", {lc}, {}},
        {"kx21_record.csv", "0530", {kx}, {}},
        {"quickeye8_record.csv", "1470", {"24,0045,a,b,c,d,e,f,12,25.0,<40,,x,2024/01/05,10:23:45"}, {}},
        {"pentra60abx_lines.csv", "0601", {"q 15/07/31 09h05mn42s", "s 123", "u 0045", "!   6.5 H", "#  31.2R ", "@ >999 O"}, {}},
        {"xs800i_reception.csv", "1190", {},
         {"", stx + "1H|\\^&|||XS-800i\r\x03" "11", stx + "2P|1|||000567|\r\x03" "22",
          stx + "3O|1||^^ 000042^B|\r\x03" "33", stx + "4R|1|^^^^WBC^1|6.50|10*3/uL||H||||||20261215103000\r\x03" "44",
          stx + "5R|2|^^^^PLT^1|<10|10*3/uL||W||||||20261215103000\r\x03" "55",
          stx + "6R|3|^^^^PLT_Clumps?^1|1|||||||||20261215103000\r\x03" "66", "\x04"}},
    };
}

TEST(ParserGolden, ResultFilesByteForByte)
{
    // Only the variable's presence counts, so a value of 0 also rewrites the files.
    const bool update = std::getenv("QZ_UPDATE_GOLDEN") != nullptr;
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.file);
        Harness h(g.code);
        h.ctx.entryKey = "K01";
        h.ctx.settings.outIP = "1";
        // The second argument is the index of the last block: 7 for the eight blocks of xs800i.
        ParseReport r = g.blocks.empty() ? h.Run(g.records)
                                         : h.RunBlocks(g.blocks, static_cast<int>(g.blocks.size()) - 1);
        // A failed ASSERT ends the whole test, leaving later entries unchecked, while a mismatch
        // in the final EXPECT_EQ lets the loop go on.
        ASSERT_EQ(r.handedOver.size(), 1u);
        std::filesystem::path fixture = qz::test::Fixture(std::string("parsers/") + g.file);
        // An update run still goes on to read the file back and compare it with the output just
        // written.
        if (update) {
            ASSERT_TRUE(WriteFileAtomic(fixture, h.Bytes()));
        }
        std::string expected;
        ASSERT_TRUE(ReadFileBytes(fixture, expected)) << fixture;
        EXPECT_EQ(h.Bytes(), expected);
    }
}

} // namespace
} // namespace qz::parsers::test
