// Fukuda Denshi RESULT records.
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

// Base record that the tests overwrite piece by piece. The time is split up: the hour "12" stands
// at 32 and ":34xx56" follows from 34, so a parser has to step over the two filler characters to
// reach "123456", as the LC667 test expects.
Record Result(std::size_t length = 280)
{
    Record r(length);
    r.At(9, "RESULT").At(23, "26/12/15").At(32, "12").At(34, ":34xx56");
    return r;
}

// Value (5) and flag columns of item n in a member's layout.
Record& Item(Record& r, int first, int width, int n, const std::string& value, const std::string& flags = "")
{
    // Items count from 1, so the first one starts at `first` itself. With first 110 and width 9,
    // item 19 starts at 110 + 9 * 18 = 272 and its flags at 277, just behind the "K" some tests
    // put at 270.
    std::size_t c = static_cast<std::size_t>(first + width * (n - 1));
    r.At(c, value);
    if (!flags.empty())
        r.At(c + 5, flags);
    return r;
}

TEST(FukudaRecords, RecordChecksWriteTheirErrorLines)
{
    struct Case {
        std::string code, record, line;
    };
    const std::string fifteen = "ABCDEFGHIJKLMNO";
    const Case cases[] = {
        {"0810", fifteen, "ERROR:受信エラー。LEN<=20,0810,Analyser"},
        {"0520", fifteen, "ERROR:検査機器が違います。 IJKLMN,0520,Analyser"},
        {"0810", Result().At(9, "QC-RES").str(), "ERROR:検査機器が違います。 QC-RES,0810,Analyser"},
        {"0210", Result().At(9, "ABCDEF").str(), "ERROR:検査機器が違います。,0210,Analyser"},
        {"1760", Result().At(9, "result").str(), "ERROR:検査機器が違います。 result,1760,Analyser"},
        {"0340", Result().At(9, "XYZXYZ").str(), "ERROR:検査機器が違います。,0340,Analyser"},
        {"0200", "", "ERROR:受信データなし。,0200,Analyser"},
    };
    for (const Case& c : cases) {
        Harness h(c.code);
        ParseReport r = h.Run({c.record});
        ASSERT_EQ(r.handedOver.size(), 1u) << c.code;
        // Comparing the whole vector also proves that no result line goes out beside the error
        // line.
        EXPECT_EQ(h.Lines(), std::vector<std::string>{c.line});
    }
}

TEST(FukudaRecords, LC667AlarmFlagsAndCrpMarker)
{
    Harness h("0810");
    Record r = Result();
    // The ID field is 20 characters wide and loses its zeros and blanks, giving "1234". The sample
    // number is padded instead, from "  12" to "000012".
    r.At(44, "0001234             ").At(66, "  12");
    Item(r, 110, 9, 1, "-----", "O ");
    Item(r, 110, 9, 2, " 12.3", "U ");
    // The flag letter stands in the second of the two flag columns here, so both columns have to
    // be looked at.
    Item(r, 110, 9, 3, " 14.1", " T");
    Item(r, 110, 9, 4, " 40.0", "Q ");
    Item(r, 110, 9, 5, " 90.0", "! ");
    // Item 19 already has a value in the first run, yet that run gives 18 lines: the marker at 270
    // decides about the CRP line, not the value.
    Item(r, 110, 9, 19, " 0.30", "H ");
    h.Run({r});
    EXPECT_EQ(h.Lines().size(), 18u); // no "K": no CRP line
    auto f = h.Fields(0);
    EXPECT_EQ(f[13], "20mg/dLオーバー");
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(f[18], "測定範囲上限");
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "123456");
    EXPECT_EQ(f[3], "1234");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(h.Fields(1)[13], "12.3U");
    EXPECT_EQ(h.Fields(1)[9], "L");
    EXPECT_EQ(h.Fields(2)[13], "14.1T");
    EXPECT_EQ(h.Fields(2)[18], "温度アラート");
    EXPECT_EQ(h.Fields(3)[18], ""); // unlisted flag
    EXPECT_EQ(h.Fields(4)[18], "");

    // Same record with just the marker added. The new line has index 18 because indexes count from
    // 0, and its code is 0810 followed by the item number and a zero, 19 giving "190".
    r.At(270, "K");
    h.Run({r});
    ASSERT_EQ(h.Lines().size(), 19u);
    EXPECT_EQ(h.Fields(18)[7], "0810190");
    EXPECT_EQ(h.Fields(18)[14], "mg/dL");
    EXPECT_EQ(h.Fields(18)[5], "Analyser");
}

TEST(FukudaRecords, LC660AcceptsQcRecordsAndKeepsOtherFlagsAsComments)
{
    Harness h("0520");
    // The word "QC-RES" that 0810 refuses is accepted under 0520. The flags differ as well: "Q"
    // becomes the comment here, while 0810 leaves the comment empty for it.
    Record r = Result().At(9, "QC-RES").At(44, std::string(20, ' '));
    Item(r, 110, 9, 1, " 12.3", "Q ");
    Item(r, 110, 9, 2, " 12.3", "! ");
    h.Run({r});
    EXPECT_EQ(h.Lines().size(), 18u);
    EXPECT_EQ(h.Fields(0)[18], "Q");
    EXPECT_EQ(h.Fields(1)[18], "");
    EXPECT_EQ(h.Fields(0)[3], std::string(20, ' ')); // a blank ID field is written as sent
}

TEST(FukudaRecords, LC178SkipRuleSampleNumberAndFlags)
{
    Harness h("0211");
    h.ctx.settings.idEntry = "2";
    Record r = Result().At(44, "            1234");
    // "-.-" and a value ending in "P" drop their item. Of 19 items 17 remain, so index 0 is item 3
    // with code "0210030" and index 16 is item 19. Items left blank are not dropped.
    Item(r, 106, 9, 1, " -.- ");
    Item(r, 106, 9, 2, "  12P");
    Item(r, 106, 9, 3, " 14.1", "! ");
    Item(r, 106, 9, 4, " 40.0", "* ");
    Item(r, 106, 9, 5, " 90.0", " h");
    r.At(266, "K");
    Item(r, 106, 9, 19, " 0.30");
    h.Run({r});
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 17u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[7], "0210030");
    EXPECT_EQ(f[4], "0211");
    EXPECT_EQ(f[6], "001234");
    EXPECT_EQ(f[3], ""); // IDEntry 2 without a command-line ID
    EXPECT_EQ(f[18], "");
    EXPECT_EQ(h.Fields(1)[18], "*");
    EXPECT_EQ(h.Fields(2)[9], "H");
    EXPECT_EQ(h.Fields(16)[7], "0210190");
}

TEST(FukudaRecords, FL278HasNineItemsWithCrpGuardedAt176)
{
    Harness h("0220");
    // A record of 200 characters is enough for this layout: item 9 starts at 106 + 9 * 8 = 178,
    // right behind the marker at 176. Blank items still get their lines, hence nine.
    Record r = Result(200).At(176, "K");
    Item(r, 106, 9, 8, "  250");
    h.Run({r});
    ASSERT_EQ(h.Lines().size(), 9u);
    EXPECT_EQ(h.Fields(7)[7], "0220080");
    EXPECT_EQ(h.Fields(7)[13], "250");
    EXPECT_EQ(h.Fields(8)[7], "0220090");
}

TEST(FukudaRecords, LC550EndsAfterWbcWithoutRbc)
{
    // A zero with decimals, a bare zero and a blank field have to count alike as a missing RBC.
    for (const char* rbc : {"00.00", "    0", "     "}) {
        Harness h("0200");
        h.ctx.patientId = "P1";
        Record r = Result();
        Item(r, 106, 9, 1, " 56.0", "H ");
        Item(r, 106, 9, 2, rbc);
        h.Run({r});
        // The error line goes over in a file of its own: the main program stores nothing of a file
        // with one, and WBC is a result.
        EXPECT_EQ(h.Files(), (std::vector<std::vector<std::string>>{
                                 {"20261215,123456,,P1,0200,Analyser,000000,0200010,WBC,,,,,56.0,,HVM,,,"},
                                 {"ERROR:検査データなし。,0200,Analyser"}}))
            << rbc;
    }
    // The opposite case: a blank WBC does not stop the record as long as RBC has a value.
    Harness h("0200");
    Record r = Result();
    Item(r, 106, 9, 2, " 4.52");
    h.Run({r});
    EXPECT_EQ(h.Lines().size(), 18u);
}

TEST(FukudaRecords, LC767FlagLettersCommentsAndReplacements)
{
    Harness h("1760");
    Record r = Result().At(44, std::string(16, ' ')).At(62, "  12");
    // This layout has three flag columns, and several letters can apply at once. "SU" is appended
    // to the value, and the two comments are joined with "-". For "RH" only the R is appended,
    // since H goes to the flag field; a lower-case "o" is written as "O".
    Item(r, 92, 10, 1, " 12.3", "SU ");
    Item(r, 92, 10, 2, "-----", " O ");
    Item(r, 92, 10, 3, "-----", " E ");
    Item(r, 92, 10, 4, " 40.0", " o ");
    Item(r, 92, 10, 5, " 90.0", "RH ");
    h.Run({r});
    ASSERT_EQ(h.Lines().size(), 18u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[13], "12.3SU");
    EXPECT_EQ(f[9], "L");
    EXPECT_EQ(f[18], "再現性フラグ-測定範囲下限");
    EXPECT_EQ(f[3], std::string(16, ' '));
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(h.Fields(1)[13], "20mg/dLオーバー");
    EXPECT_EQ(h.Fields(2)[13], "試薬切れ");
    EXPECT_EQ(h.Fields(2)[18], "CRP試薬切れ");
    EXPECT_EQ(h.Fields(3)[13], "40.0O");
    EXPECT_EQ(h.Fields(4)[13], "90.0R");
    EXPECT_EQ(h.Fields(4)[9], "H");
}

TEST(FukudaRecords, LC767SecondPatternKeepsTheValue)
{
    Harness h("1761");
    Record r = Result().At(270, "K");
    // The "O" flag that replaces the value with a text under 1760 leaves "-----" standing under
    // 1761 and only sets "H". Likewise "S" gives a comment but is not appended. Item codes keep
    // the 1760 prefix, while field 4 carries 1761.
    Item(r, 110, 9, 1, "-----", " O ");
    Item(r, 110, 9, 2, " 12.3", "S  ");
    Item(r, 110, 9, 19, " 0.30");
    h.Run({r});
    ASSERT_EQ(h.Lines().size(), 19u);
    EXPECT_EQ(h.Fields(0)[13], "-----");
    EXPECT_EQ(h.Fields(0)[9], "H");
    EXPECT_EQ(h.Fields(1)[13], "12.3");
    EXPECT_EQ(h.Fields(1)[18], "再現性フラグ");
    EXPECT_EQ(h.Fields(18)[7], "1760190");
    EXPECT_EQ(h.Fields(18)[4], "1761");
}

TEST(FukudaRecords, LC687AndFL250)
{
    Harness h("1360");
    // No ID is placed in this record and the line carries "0", unlike 0520, which writes the
    // blanks as sent. Item 9 starts at 182, behind its marker at 180.
    Record r = Result().At(180, "K");
    Item(r, 110, 9, 9, " 1.20", "O ");
    Item(r, 110, 9, 1, " 5.60", "! ");
    h.Run({r});
    ASSERT_EQ(h.Lines().size(), 9u);
    EXPECT_EQ(h.Fields(8)[13], "1.20");
    EXPECT_EQ(h.Fields(8)[9], "H");
    EXPECT_EQ(h.Fields(8)[18], "測定範囲上限");
    EXPECT_EQ(h.Fields(0)[18], "");
    EXPECT_EQ(h.Fields(0)[3], "0");

    Harness fl("0340");
    Record all = Result();
    // Odd items get the dashes and even ones a value with "P", so every one of the eight is
    // dropped. The result file stays empty and must be deleted, not handed over, with a line in
    // the pane as the only trace.
    for (int n = 1; n <= 8; ++n)
        Item(all, 106, 9, n, n % 2 ? "  -.-" : " 12P ");
    ParseReport rep = fl.Run({all});
    EXPECT_TRUE(rep.handedOver.empty());
    EXPECT_TRUE(rep.deletedEmpty);
    EXPECT_EQ(fl.FilesIn(fl.WorkFolder()), 0u);
    EXPECT_EQ(fl.pane.back(), "Size=0のため出力なし -- 0340-0-0:2026-12-16 10:20:30");
}

} // namespace
} // namespace qz::parsers::test
