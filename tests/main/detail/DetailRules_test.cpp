#include "main/detail/DetailRules.h"
#include "main/detail/PageAddress.h"

#include <gtest/gtest.h>

namespace qz::detail {

TEST(DetailRules, DeleteDispReadsAsFalse)
{
    struct Case { const char* value; bool showDeleted; };
    for (const Case& c : std::initializer_list<Case>{{"0", true}, {"0.0", true}, {"FALSE", true}, {"false", true},
                                                    {"1", false}, {"", false}, {"abc", false}, {"-1", false}}) {
        EXPECT_EQ(ShowDeleted(c.value), c.showDeleted) << c.value;
    }
}

TEST(DetailRules, HeaderViewTexts)
{
    Row head;
    head.set("KEYNO", "00000012");
    head.set("KENSAKIKICD", "2360");
    head.set("KENSAKIKINAME", "DCA");
    head.set("KENSAYMD", "20261215");
    head.set("KENSAHM", "1405");   // four digits: no time shown
    head.set("KOMOKU03", "b");
    head.set("KOMOKU05", "A");
    head.set("STATUS", "98");
    head.set("GAZOUFILE", "C:\\img\\f.jpg");
    head.set("KOMOKU06", "zz");
    head.set("KOMOKU08", "9");
    head.set("KOMOKU10", "12");
    head.set("KOMOKU11", "3");
    HeaderView v = BuildHeaderView(head, {{"01", "山田"}});
    EXPECT_EQ(v.kensakiki, "(2360) DCA");
    EXPECT_EQ(v.kensaymd, "2026/12/15  (b) (A)");
    EXPECT_EQ(v.kensaYmdBox, "20261215A");
    EXPECT_EQ(v.status, "98 ( 削除済 )");
    EXPECT_EQ(v.gazou, "画像ﾌｧｲﾙ名： f.jpg");
    EXPECT_EQ(v.examinerPosition, 1);    // no examiner matches: the blank entry
    EXPECT_EQ(v.countPosition, 9);
    EXPECT_EQ(v.other, "ラックポジション： 12-3");
    EXPECT_FALSE(v.barcode.has_value());

    head.set("KENSAKIKINAME", "");
    head.set("KOMOKU08", "x");
    head.set("KOMOKU09", "123");
    v = BuildHeaderView(head, {});
    EXPECT_EQ(v.kensakiki, "");
    EXPECT_EQ(v.dispKikiCd, "");
    EXPECT_EQ(v.other, "");             // no instrument name: no rack position either
    EXPECT_EQ(v.countPosition, -1);
    EXPECT_EQ(v.barcode.value_or(""), "ﾊﾞｰｺｰﾄﾞ:123");
}

TEST(DetailRules, CountIsTakenAsAWholeNumberTheListWay)
{
    // The count text selects the list position of the nearest whole number, halves to even.
    const std::pair<const char*, int> cases[] = {
        {"2", 2}, {"2.6", 3}, {"2.5", 2}, {"3.5", 4}, {"1", 1}, {"9.4", 9}, {"9.5", -1}, {"0.4", -1}, {"x", -1}, {"", -1},
    };
    for (const auto& [text, position] : cases) {
        Row head;
        head.set("KOMOKU08", text);
        EXPECT_EQ(BuildHeaderView(head, {}).countPosition, position) << text;
    }
}

TEST(DetailRules, PositionKeyAndSex)
{
    EXPECT_EQ(PositionKey("20261215", "93000"), "20261215093000");
    EXPECT_EQ(PositionKey("", ""), "");
    EXPECT_EQ(SexOption("2"), 2);
    EXPECT_EQ(SexOption("1"), 1);
    EXPECT_EQ(SexOption("オス"), 0);
    EXPECT_EQ(SexOption("9"), 0);
}

TEST(DetailRules, EstimatedGfr)
{
    // Creatinine 1.0 at the age of 50 on the examination day.
    EXPECT_EQ(EgfrText("1.0", "19761215", "20261215", "1").value_or("?"), "63.1");
    EXPECT_EQ(EgfrText("1.0", "19761215", "20261215", "2").value_or("?"), "46.6");
    // The age counts on the examination day, not today: one day before the 50th birthday.
    EXPECT_NE(EgfrText("1.0", "19761216", "20261215", "1").value_or("?"), "63.1");
    // Cannot be computed: the item is emptied.
    EXPECT_EQ(EgfrText("1.0", "1976121", "20261215", "1").value_or("?"), "");
    EXPECT_EQ(EgfrText("1.0", "19761215", "20261215", "9").value_or("?"), "");
    // Creatinine or age not positive: the item stays as it is, nothing breaks.
    EXPECT_FALSE(EgfrText("＜0.3", "19761215", "20261215", "1").has_value());
    EXPECT_FALSE(EgfrText("0", "19761215", "20261215", "1").has_value());
    EXPECT_FALSE(EgfrText("1.0", "20261215", "20261215", "1").has_value());
}

TEST(DetailRules, LinkedPageEncodesTheId)
{
    EXPECT_EQ(LinkedPatientPage("123", true), "/~qzn/N2017.cgi?123");
    EXPECT_EQ(LinkedPatientPage("1&show=2 #", false), "/~qzn/2000.cgi?show=1%26show%3D2%20%23");
}

} // namespace qz::detail
