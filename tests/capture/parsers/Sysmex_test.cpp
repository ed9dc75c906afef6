// Sysmex fixed records.
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

// Cell i (1-based) of a record whose cells start at `first`.
Record& Cell(Record& r, int first, int i, const std::string& cell)
{
    // Cells are five columns wide and lie side by side, so with `first` 76 item 20 takes columns
    // 171 to 175.
    r.At(static_cast<std::size_t>(first + 5 * (i - 1)), cell);
    return r;
}

TEST(SysmexRecords, KX21ScalesValuesAndReadsNoFlags)
{
    Harness h("0530");
    Record r(120);
    // The literal is split after \x02 because a hex escape runs on through every hex digit, and D
    // and 1 would be taken into it.
    r.At(1, "\x02" "D1U261215").At(12, "      001234");
    // Four digits of value, then one of flag: 0065 gives 65 and the 1 is dropped, so field 9 stays
    // empty. Item 3 has one decimal, 0145 giving 14.5.
    Cell(r, 31, 1, "00651");
    Cell(r, 31, 3, "01451");
    Cell(r, 31, 4, "0000 ");
    Cell(r, 31, 5, "----");
    h.Run({r});
    ASSERT_EQ(h.Lines().size(), 18u);
    EXPECT_EQ(h.Fields(0)[13], "65");
    EXPECT_EQ(h.Fields(0)[9], "");
    EXPECT_EQ(h.Fields(2)[13], "14.5");
    EXPECT_EQ(h.Fields(2)[14], "g/dL");
    EXPECT_EQ(h.Fields(3)[13], "0");
    EXPECT_EQ(h.Fields(4)[13], "----");
    EXPECT_EQ(h.Fields(0)[3], "1234");
    EXPECT_EQ(h.Fields(0)[6], "001234");
    EXPECT_EQ(h.Fields(0)[0], "20261215");
    EXPECT_EQ(h.Fields(14)[14], "fL/%");

    Record blank(120);
    blank.At(2, "D1U");
    h.Run({blank});
    // An all-blank number keeps its full width, while the blank-padded one above was cut down to
    // 1234.
    EXPECT_EQ(h.Fields(0)[3], std::string(12, ' '));
    EXPECT_EQ(h.Fields(0)[6], std::string(6, ' '));

    h.Run({Record(120).At(2, "D2U").str()});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います。,0530,Analyser"});
}

TEST(SysmexRecords, Poch100iDistinctionSkipsAndOneDecimal)
{
    Harness h("0040");
    // D2 and C records are passed over without a file or a message; the KX21 test above expects an
    // error line for D2.
    EXPECT_TRUE(h.Run({Record(170).At(2, "D2U").str()}).handedOver.empty());
    EXPECT_TRUE(h.Run({Record(170).At(2, "D1C").str()}).handedOver.empty());
    EXPECT_TRUE(h.pane.empty());

    h.Run({Record(170).At(2, "D5U").str()});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:テキスト区分エラー1。 5,0040,Analyser"});
    h.Run({Record(170).At(2, "X1U").str()});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:テキスト区分エラー2。 X,0040,Analyser"});

    Record r(170);
    r.At(2, "D1U").At(45, "20261215").At(54, "000000000000042");
    // A zero shows the decimals of its item: item 1 gives 0, item 4 gives 0.0. Flag 1 becomes H in
    // field 9, while * and 3 go to field 18 as sent.
    Cell(r, 76, 1, "0000 ");
    Cell(r, 76, 3, "01451");
    Cell(r, 76, 4, "0000*");
    Cell(r, 76, 5, "12003");
    h.Run({r});
    ASSERT_EQ(h.Lines().size(), 19u);
    EXPECT_EQ(h.Fields(0)[13], "0");
    EXPECT_EQ(h.Fields(2)[13], "14.5");
    EXPECT_EQ(h.Fields(2)[9], "H");
    EXPECT_EQ(h.Fields(3)[13], "0.0");
    EXPECT_EQ(h.Fields(3)[18], "*");
    EXPECT_EQ(h.Fields(4)[13], "120.0");
    EXPECT_EQ(h.Fields(4)[18], "3");
    EXPECT_EQ(h.Fields(0)[3], "42");
    EXPECT_EQ(h.Fields(0)[0], "20261215");
}

TEST(SysmexRecords, XP300LengthGateScalesAndFlags)
{
    Harness h("1260");
    Record r(100);
    r.At(2, "D1U");
    Cell(r, 76, 1, "00654");
    Cell(r, 76, 2, "04501");
    // Columns 76 to 100 hold five whole cells, hence five lines; the two further records add none.
    h.Run({r.str(), "second", "third"});
    ASSERT_EQ(h.Lines().size(), 5u);
    EXPECT_EQ(h.Fields(0)[18], "信頼性が低い");
    EXPECT_EQ(h.Fields(0)[9], "");
    EXPECT_EQ(h.Fields(1)[9], "H");

    Record full(175);
    full.At(2, "D1U");
    // Item 20 has two decimals, 0025 giving 0.25, and its flag 3 comes out as a text in field 18.
    Cell(full, 76, 20, "00253");
    h.Run({full});
    ASSERT_EQ(h.Lines().size(), 20u);
    EXPECT_EQ(h.Fields(19)[13], "0.25");
    EXPECT_EQ(h.Fields(19)[18], "直線性保証範囲外");
}

TEST(SysmexRecords, K4500NamesItem15ByColumn30AndDeletesAnEmptyFile)
{
    struct Case {
        const char* kind;
        const char* name;
        const char* code;
        const char* unit;
    };
    // A blank in column 30 gives the joined name but the code and unit of the SD case.
    for (const Case& c : {Case{"C", "RDW-CV", "1830155", "%"}, Case{"S", "RDW-SD", "1830150", "fL"},
                          Case{" ", "RDW-SD/CV", "1830150", "fL"}}) {
        Harness h("1830");
        Record r(120);
        r.At(2, "D1U").At(30, c.kind);
        Cell(r, 31, 1, "00654");
        h.Run({r});
        ASSERT_EQ(h.Lines().size(), 18u);
        EXPECT_EQ(h.Fields(14)[8], c.name);
        EXPECT_EQ(h.Fields(14)[7], c.code);
        EXPECT_EQ(h.Fields(14)[14], c.unit);
        EXPECT_EQ(h.Fields(15)[8], "PWD");
        EXPECT_EQ(h.Fields(0)[18], ""); // flag 4 means nothing here
    }
    Harness h("1830");
    // Item 1 needs columns 31 to 35, so 34 columns hold no whole cell and the result file stays
    // empty.
    ParseReport r = h.Run({Record(34).At(2, "D1U").str()});
    EXPECT_TRUE(r.deletedEmpty);
    EXPECT_EQ(h.pane.back().rfind("Size=0のため出力なし -- 1830-", 0), 0u);
    // Just as short, but the wrong distinction still gives an error line instead of a deleted
    // file.
    h.Run({Record(34).At(2, "D1X").str()});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います。Str= D1X,1830,Analyser"});
}

} // namespace
} // namespace qz::parsers::test
