// The Nihon Kohden record family and the analysers that send in its layout.
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

// Put in front of a finished record, so it adds one character to the length without moving the At
// positions: crpShort is 29 characters, though its columns are counted within 28.
const std::string kStx = "\x02";

struct Check {
    std::size_t line;
    std::size_t field; // 0-based field of the result line
    std::string expected;
};

// One reception and what must come of it. The rows fill this by position, so a new member anywhere
// but at the end shifts the values of the existing rows.
struct Case {
    const char* what;
    // The code the harness runs under. It is expected back in field 4, while the item codes in
    // field 7 may carry another prefix: 1170 yields item 0020190.
    std::string code;
    std::string record;
    // 0 covers two outcomes: an error line alone in the file, or no file handed over at all.
    int lines; // result lines expected; -1: no file at all
    std::vector<Check> checks;
    // Last and defaulted, so that only the SB-1420 rows need to name it. With 18 the line at index
    // 7 is item 0280080; with 19 it is 0280075, and 0280080 moves to index 8.
    std::string dataCnt = "18";
};

// Fields: 0 date, 3 patient, 5 instrument name, 6 sample, 7 code, 8 name, 9 flag, 13 value, 14 unit, 18 comment.
std::vector<Case> Cases()
{
    std::string blood50 = Record(50).At(1, "26/12/15").At(9, "77").At(22, "12.3 H");
    // The four blanks at 28 are the HCT cell. The 6308 row expects them back untrimmed, so they
    // must stay four characters wide.
    std::string crp = Record(33).At(1, "26-12-15").At(9, "0042").At(22, "<0.3  ").At(28, "    ");
    // The short layout has its values at 13 and 19, where the longer CRP record has them at 22 and
    // 28.
    std::string crpShort = kStx + Record(28).At(1, "26/12/15").At(9, "0042").At(13, " 1.2").At(19, "45.1").str();
    // The five-character item name at 2 pushes everything after it five columns on compared with
    // chmCrp: date 2 to 7, patient 10 to 15, value 23 to 28.
    std::string chmHba1c = Record(40).At(2, "HbA1c").At(7, "09/12/15").At(15, "55").At(28, " 6.2").str();
    std::string chmCrp = Record(40).At(2, "09/12/15").At(10, "56").At(23, "<0.1").At(27, "H ").str();
    // The sample number is right-aligned in ten characters at 67 and comes out as six digits,
    // 001234.
    std::string header = Record(320).At(1, "MEK").At(67, "      1234").At(93, "V03-01").str();
    Record block(header);
    // Cells 0 to 21 stand six columns apart, from 113 + 35 = 148 to 274. The last three stand
    // seven apart, at 296, 303 and 310.
    for (int i = 0; i < 25; ++i)
        block.At(static_cast<std::size_t>(113 + (i < 22 ? 35 + 6 * i : 183 + 7 * (i - 22))), " 1.0");
    // Must follow the loop: 148 is the place of cell 0, and the loop would put 1.0 over the 5.6
    // that the checks look for.
    block.At(114, "20261215").At(127, "101112").At(133, "  000777").At(148, " 5.6  ");
    // Any other version puts the same block six columns further on.
    std::string otherVersion = Record(block.str()).At(93, "V02-00").str();
    // The blanks go in behind the version at 93 and before the date at 114, so model, sample
    // number and version keep their columns while the date moves to 120.
    otherVersion.insert(113, "      ");
    // Rows for different codes pin different rules for the same input: 26-12-15 becomes 20261215
    // under 0490 but 2026-12-15 under 0640, and a leading < stays ASCII under 0490 but turns
    // full-width under 0020.
    return {
        {"6308 short CRP/HCT record by length", "0490", crpShort, 2,
         {{0, 3, "42"}, {0, 5, "CrpUnit"}, {0, 7, "0490090"}, {0, 13, "1.2"}, {1, 7, "0490100"}, {1, 13, "45.1"},
          {0, 0, "20261215"}}},
        {"6308 CRP/HCT record keeps signs and blanks", "0490", crp, 2,
         {{0, 0, "20261215"}, {0, 13, "<0.3"}, {1, 13, "    "}, {1, 14, "%"}}},
        {"6308 blood count from 50 characters", "0490", blood50, 8, {{0, 14, ""}, {0, 9, "H"}, {1, 13, ""}}},
        {"6318 CRP only", "0280", crp, 1, {{0, 7, "0280190"}, {0, 3, "42"}}},
        {"6318 blood count units", "0280", blood50, 8, {{0, 14, "10*2/uL"}, {7, 14, "10*4/uL"}}},
        {"6358 reads blood counts of any length, no flags", "1700", kStx + Record(39).At(1, "26/12/15").At(22, "12.3 H").str(), 8,
         {{0, 13, "12.3"}, {0, 9, ""}, {0, 18, ""}, {7, 13, ""}}},
        {"CHM-4100 HbA1c record", "0281", chmHba1c, 1,
         {{0, 7, "0280200"}, {0, 8, "HbA1c"}, {0, 14, "%"}, {0, 5, "CrpUnit"}, {0, 0, "20091215"}, {0, 3, "55"}, {0, 13, "6.2"}}},
        {"HbA1c in another case is a CRP record", "0281", Record(chmHba1c).At(2, "HBA1C").At(23, " 0.7").str(), 1,
         {{0, 7, "0280190"}, {0, 13, "0.7"}}},
        {"CHM-4100 CRP record keeps the ASCII sign", "0491", chmCrp, 1,
         {{0, 7, "0490090"}, {0, 13, "<0.1"}, {0, 9, "H"}, {0, 3, "56"}}},
        {"CRP-2100 short layout keeps ID zeros, F flag joins the value", "0640",
         Record(24).At(1, "26/12/15").At(9, "0012").At(13, " 1.2F ").At(19, "45.1h ").str(), 2,
         {{0, 3, "0012"}, {0, 13, "1.2F"}, {0, 18, "F"}, {1, 9, ""}, {1, 18, "h"}, {0, 0, "20261215"}}},
        {"CRP-2100 long layout, hyphen date kept", "0640", Record(33).At(1, "26-12-15").At(22, " 1.2H ").str(), 2,
         {{0, 3, ""}, {0, 9, "H"}, {0, 0, "2026-12-15"}}},
        {"MEK-6400 CRP record", "1170", Record(49).At(1, "26/12/15").At(22, "<0.1").str(), 1,
         {{0, 7, "0020190"}, {0, 4, "1170"}, {0, 13, "<0.1"}}},
        {"MEK-6400 blood count of 18 cells", "0020", Record(50).At(1, "26/12/15").At(22, "<0.1").str(), 18,
         {{0, 13, "＜0.1"}, {0, 14, "x10*2/μL"}, {17, 7, "0020180"}}},
        {"MEK-6400 CHM-4100 value trimmed and full-width", "1321", Record(30).At(2, "09/12/15").At(23, "<0.1").str(), 1,
         {{0, 13, "＜0.1"}, {0, 7, "0020190"}, {0, 4, "1321"}}},
        {"MEK-7222 drops short receptions", "0170", "123456789", -1, {}},
        {"MEK-7222 leaves blank cells out", "0170",
         Record(60).At(1, "26/12/15").At(22, " 5.6").At(34, "<0.1").At(40, "0000").str(), 3,
         {{0, 7, "0170010"}, {1, 7, "0170030"}, {1, 13, "<0.1"}, {2, 13, "0"}, {0, 3, "0"}}},
        {"MEK-7222 CRP record with a blank value writes an empty file", "0170", Record(30).At(1, "26/12/15").str(), 0, {}},
        {"MEK-7222 CHM record writes a blank value", "0171", Record(30).At(2, "09/12/15").str(), 1,
         {{0, 7, "0170230"}, {0, 13, ""}}},
        {"MEK-7300 header record, version V03-01", "1290", block.str(), 25,
         {{0, 13, "5.6"}, {0, 6, "001234"}, {0, 0, "20261215"}, {0, 1, "101112"}, {0, 3, "777"},
          {22, 7, "1290185"}, {22, 14, "fL"}, {24, 7, "1290065"}}},
        {"MEK-7300 header record, other version", "2070", otherVersion, 25,
         {{0, 0, "20261215"}, {0, 13, "5.6"}, {0, 4, "2070"}}},
        {"MEK-7300 with CHM reads 22 items, RDW", "1291", block.str(), 22, {{17, 8, "RDW"}}},
        {"MEK-7300 passes over 50 to 99 characters", "1290", Record(99).At(1, "MEK").str(), -1, {}},
        {"MEK-7300 passes over EXP records", "1290", Record(200).At(1, "EXP").str(), -1, {}},
        {"MEK-7300 empty reception gets the no-data line", "1290", "", 0, {}},
        {"MEK-7300 CRP/HCT record", "1290", Record(33).At(1, "26/12/15").At(22, "<0.1").str(), 2,
         {{0, 13, "<0.1"}, {1, 13, "    "}, {1, 7, "1290240"}, {0, 5, "CrpUnit"}}},
        {"MEK-7300 pattern 2 short-header from 50", "1292", Record(50).At(1, "26/12/15").str(), 22,
         {{21, 7, "1290220"}, {21, 13, ""}, {3, 7, "1290020"}}},
        {"MEK-6450 CRP and HCT", "1230", Record(49).At(1, "26.12.15").str(), 2,
         {{0, 7, "1230210"}, {1, 7, "1230220"}, {0, 0, "20261215"}}},
        {"MEK-6450 with CHM HbA1c", "1231", chmHba1c, 1, {{0, 7, "1230230"}}},
        {"MEK-7300 with CHM, HbA1c record", "2071", chmHba1c, 1, {{0, 7, "1290250"}, {0, 5, "CrpUnit"}}},
        {"MEK-7222 with CHM, HbA1c record", "0171", chmHba1c, 1, {{0, 7, "0170250"}}},
        {"MEK-6400 with CHM, blank CRP value", "0021", Record(30).At(2, "09/12/15").str(), 1, {{0, 13, ""}}},
        {"SB-1420 18 items", "1460", Record(130).At(1, "26/12/15").At(9, "123 45-67-890").str(), 18,
         {{7, 7, "0280080"}, {0, 3, "123"}, {0, 4, "1460"}}},
        {"SB-1420 19 items", "1460", Record(130).At(1, "26/12/15").At(9, "A23 45-67-890").str(), 19,
         {{7, 7, "0280075"}, {8, 7, "0280080"}, {0, 3, "A23 45-67-890"}}, "19"},
        // DataCnt is read as a number.
        {"SB-1420 DataCnt 018", "1460", Record(130).At(1, "26/12/15").At(9, "123").str(), 18, {{7, 7, "0280080"}}, "018"},
        {"SB-1420 DataCnt 19.0", "1460", Record(130).At(1, "26/12/15").At(9, "123").str(), 19, {{7, 7, "0280075"}}, "19.0"},
        {"SB-1420 DataCnt 20: no item", "1460", Record(130).At(1, "26/12/15").At(9, "123").str(), 0, {}, "20"},
        {"SB-1420 CRP record", "1460", Record(30).At(22, "<0.1").str(), 1,
         {{0, 7, "0280190"}, {0, 13, "<0.1"}, {0, 5, "CrpUnit"}}},
    };
}

// Plays each row of Cases() as a single reception, then compares the line count, the number of
// files and the listed cells.
TEST(NihonKohdenRecords, LayoutsItemsAndTheirRules)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        // A fresh harness for each row keeps files and pane messages of one reception out of the
        // next; the emptiness checks below depend on that.
        Harness h(c.code);
        h.ctx.settings.dataCnt = c.dataCnt;
        ParseReport r = h.Run({c.record});
        EXPECT_FALSE(r.failed) << r.failure;
        // A passed-over reception must leave no trace: nothing handed over, no file left in the
        // work folder, no message in the pane.
        if (c.lines < 0) {
            EXPECT_TRUE(r.handedOver.empty());
            EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
            EXPECT_TRUE(h.pane.empty());
            continue;
        }
        // The error line is not counted here, so the empty reception expects 0 although its file
        // has a line.
        EXPECT_EQ(r.resultLines, c.lines);
        // A record that gave no line hands over no empty result.
        const bool nothing = c.lines == 0 && !r.errorLine;
        // Fatal on purpose of order: the checks below read the handed-over file. A failure here
        // ends the whole test, and the rows after it do not run.
        ASSERT_EQ(r.handedOver.size(), nothing ? 0u : 1u);
        if (nothing)
            continue;
        if (c.record.empty()) {
            EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。," + c.code + ",Analyser"});
        }
        for (const Check& k : c.checks)
            EXPECT_EQ(h.Fields(k.line)[k.field], k.expected) << "line " << k.line << " field " << k.field;
    }
}

// A DataCnt that is no number counts as a failed reception with an error line, unlike 20 in the
// table above, which is a number and simply gives no lines.
TEST(NihonKohdenRecords, UnreadableDataCntKeepsTheRawReceptionAndGoesOn)
{
    Harness h("1460");
    h.ctx.settings.dataCnt = "abc";
    ParseReport r = h.Run({Record(130).At(1, "26/12/15").str()});
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1460,Analyser"});
    // Checks only that the raw log folder came into being, not what was written to it.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(h.ctx.baseFolder) / "Slog"));
}

} // namespace
} // namespace qz::parsers::test
