// The data-conversion import (9990): per-patient tables, one result file per sample column, ranges
// and flags from the reference texts.
#include "tests/capture/parsers/LinkFolderFixture.h"

#include "capture/parsers/folderimport/FolderImportParsers.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

// Tests on this fixture run under device code 9990. Cells counts the fields of a result line from
// 1, while a plain index into F counts from 0, so Cells 14 and index 13 are the same field.
struct DataConvert : LinkFolderImport {
    void SetUp() override { Use("9990"); }
};

TEST_F(DataConvert, SampleColumnsBecomeFiles)
{
    h.ctx.entryKey = "E1";
    // The rows 血液一般 and WBC分類 give no line although their cells hold values, and the blank row
    // does not end the table. The three date spellings, one without padding and one quoted, come
    // out as eight digits.
    Drop("000123.csv", ",,2024/3/5,2024/03/06,\"2024-03-07\"\r\n,,S1,S2,S3\r\n血液一般,,x,x,x\r\n"
                       "ALB,3.5-5.0 g/dL,6.1,3.2,5.0\r\nTP,3.5-5.0,9,---,\r\nCRP,陰性 mg/dL,<0.2,1,2\r\n"
                       "WBC分類,,1,2,3\r\n\r\nUA,,4\r\n");
    const ParseReport r = TwoTicks();
    // The last row is short: the columns the rows before it hold are converted all the same.
    ASSERT_EQ(r.handedOver.size(), 3u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 4u);
    const auto first = F(files[0][0]);
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(first, (std::vector<std::string>{"20240305", "000000", "0", "123", "9990", "Analyser", "S1", "ALB",
                                               "ALB", "H", "3.5", "5.0", "", "6.1", "g/dL", "HVM", "", "", "", "", "",
                                               "", "", "", ""}));
    // Without a unit behind it, 3.5-5.0 yields just the lower limit, so 9 gets no flag.
    EXPECT_EQ(Cells(F(files[0][1]), {8, 10, 11, 12, 14, 15}), (std::vector<std::string>{"TP", "", "3.5", "", "9", ""}));
    EXPECT_EQ(Cells(F(files[0][2]), {8, 11, 14, 15}), (std::vector<std::string>{"CRP", "陰性", "＜0.2", "mg/dL"}));
    EXPECT_EQ(Cells(F(files[0][3]), {8, 14}), (std::vector<std::string>{"UA", "4"}));
    // "---" gives no line, an empty cell a line with an empty value.
    ASSERT_EQ(files[1].size(), 3u);
    EXPECT_EQ(Cells(F(files[1][0]), {1, 7, 10, 14}), (std::vector<std::string>{"20240306", "S2", "L", "3.2"}));
    EXPECT_EQ(Cells(F(files[1][2]), {8, 14}), (std::vector<std::string>{"UA", ""}));
    ASSERT_EQ(files[2].size(), 4u);
    EXPECT_EQ(Cells(F(files[2][0]), {1, 10, 14}), (std::vector<std::string>{"20240307", "", "5.0"}));
    EXPECT_EQ(Cells(F(files[2][1]), {8, 14}), (std::vector<std::string>{"TP", ""}));
    EXPECT_FALSE(Exists("000123.csv"));
}

TEST_F(DataConvert, ClosingLineNamesThePatientReadLastAlsoAfterASectionRow)
{
    Drop("000123.csv", ",,20240305\r\n,,S1\r\nALB,,4.0\r\n尿一般,,x\r\n");
    TwoTicks();
    EXPECT_TRUE(PaneHas("出力完了(Write) -- 9990-123-0:"));
    // A table of no item goes aside, and the pass does not say it wrote.
    h.pane.clear();
    Drop("000124.csv", ",,20240305\r\n,,S1\r\n");
    TwoTicks();
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9990_1" / "000124.csv"));
    // Without the clear above, the closing line of the first table would still be in the pane and
    // fail this check.
    EXPECT_FALSE(PaneHas("出力完了(Write)"));
}

TEST_F(DataConvert, PatientFromTheFileName)
{
    // An upper-case extension is picked up but stays in the ID, leading zeros go (0042 gives 42),
    // and the subfolder is no part of it. In ID mode 2 the file name is not used, and the field
    // stays empty because this test sets no patient ID.
    struct Case {
        const char* file;
        const char* idEntry;
        const char* want;
    } cases[] = {{"A-12.csv", "0", "A-12"}, {"B.CSV", "0", "B.CSV"}, {"sub/0042.csv", "0", "42"}, {"C.csv", "2", ""}};
    for (const Case& c : cases) {
        h.ctx.settings.idEntry = c.idEntry;
        Drop(c.file, ",,20240305\r\n,,S1\r\nALB,,4.0\r\n");
        TwoTicks();
        EXPECT_EQ(F(h.Lines().at(0)).at(3), c.want) << c.file;
    }
    h.pane.clear();
    // The files of the loop are consumed by now, so this pass finds nothing and reports that.
    TwoTicks();
    EXPECT_TRUE(PaneHas("出力データなし -- 9990-"));
}

TEST(DataConvertRange, ReferenceTextsAndFlags)
{
    using folderimport::ReadReference;
    // A range needs a unit behind it to be split into both limits. Text without a range mark, such
    // as 陰性, goes to the lower limit whole, and three parts give nothing at all.
    struct Case {
        const char* text;
        std::vector<std::string> want; // from, to, unit
    } cases[] = {{"3.5-5.0 g/dL", {"3.5", "5.0", "g/dL"}}, {"3.5-5.0", {"3.5", "", ""}}, {"陰性 mg/dL", {"陰性", "", "mg/dL"}},
                 {"", {"", "", ""}},                      {"a b c", {"", "", ""}},      {"10～20 /μL", {"10", "20", "/μL"}}};
    for (const Case& c : cases) {
        const folderimport::ReferenceText ref = ReadReference(c.text);
        EXPECT_EQ((std::vector<std::string>{ref.from, ref.to, ref.unit}), c.want) << c.text;
    }
    using folderimport::RangeFlag;
    EXPECT_EQ(RangeFlag("3.5", "5.0", "6.1"), "H");
    EXPECT_EQ(RangeFlag("3.5", "5.0", "3.2"), "L");
    EXPECT_EQ(RangeFlag("3.5", "5.0", "5.0"), "");
    EXPECT_EQ(RangeFlag("3.5", "5.0", "3.5"), "");
    // A limit that is missing or not a number switches the flag off, even for 9. A value equal to
    // a limit counts as inside, as the two checks above show.
    EXPECT_EQ(RangeFlag("3.5", "", "9"), "");
    EXPECT_EQ(RangeFlag("陰性", "5", "9"), "");
}

} // namespace
} // namespace qz::parsers::test
