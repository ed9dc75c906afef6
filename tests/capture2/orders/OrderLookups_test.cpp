/*
 * Checks what an analyser is answered when it asks for the order of a sample. OrderDataGet finds
 * the row in T_ORDER and shapes its test codes into that analyser's own text; OrderLookUp does the
 * same through the capture context and also reports failures and removed characters. The tests
 * mostly insert rows with order() and compare status and list. The last one lets the main
 * program's readers store the rows, which holds the writing and the asking side to the same use of
 * the columns.
 */
#include "capture/common/OptionFiles.h"
#include "capture/common/SettingsTable.h"
#include "capture2/orders/OrderLookups.h"
#include "base/foundation/SettingsTables.h"
#include "base/orders/OrderReaders.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture2/orders/Capture2OrderFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qz::capture2;
// Must stay the day of the fixture's clock: rows are stored under it, while OrderLookUp is given
// no date of its own.
constexpr const char* kToday = "20261217";

class OrderLookupTest : public qz::test::Capture2OrderTest {};

// Each analyser's list form, from one stored order.
TEST_F(OrderLookupTest, EachAnalyserGetsItsListForm)
{
    struct Case {
        const char* code;
        const char* count;
        std::vector<const char*> items, seconds;
        const char* list;
    };
    // KENSACNT decides how many columns are read, so 1650 with count 2 leaves 060 out. 1650 puts
    // six blanks after a code. 1660 pads numbers to four digits, 10 to 0010, but leaves ABC alone,
    // and without a usable count still answers one empty test. 1730 trims and adds the second
    // value after a caret: blanks alone give the caret, NULL or an empty text does not. 1190 sends
    // names in place of codes, 0980 one name at most, and 1160 keeps the leading blank of its
    // code.
    const Case cases[] = {
        {"1650", "2", {"040", "050", "060"}, {}, "040      050      "},
        {"1650", "3", {"040", "050", nullptr}, {}, "040      050            "},
        {"1660", "3", {"10", "20", "891"}, {}, "^^^0010^\\^^^0020^\\^^^0891^"},
        {"1660", "3", {"10", "891", "ABC"}, {}, "^^^0010^\\^^^0891^\\^^^ABC^"},
        {"1660", "0", {"10"}, {}, "^^^"},
        {"1660", nullptr, {"10"}, {}, "^^^"},
        {"1660", "", {"10"}, {}, "^^^"},
        {"1730", "3", {" 10 ", "20", "30"}, {nullptr, " B2 ", ""}, "^^^10\\^^^20^B2\\^^^30"},
        {"1730", "3", {"10", "", "30"}, {}, "^^^10\\^^^\\^^^30"},
        {"1730", "1", {"10"}, {"   "}, "^^^10^"},
        {"1730", "-1", {"10"}, {}, ""},
        {"1190", "3", {"1190010", nullptr, "1190240"}, {}, "^^^^WBC\\^^^^\\^^^^PCT"},
        {"1190", "3", {"1190010", "1190240", "0980010"}, {}, "^^^^WBC\\^^^^PCT\\^^^^HbA1c"},
        {"0980", "2", {"0980010", "1190010"}, {}, "HbA1c"},
        {"0980", "1", {"1190010"}, {}, "WBC"},
        {"0980", "1", {"9999999"}, {}, ""},
        {"1160", "3", {"10", nullptr, "105"}, {}, "^^^10^\\^^^^\\^^^105^"},
        {"1160", "2", {" 10", "25", "105"}, {}, "^^^ 10^\\^^^25^"},
    };
    for (const Case& c : cases) {
        orders.exec("DELETE FROM T_ORDER");
        // The HbA1c analyser's key loses its dashes before the look-up.
        order(kToday, "1", c.code, std::string(c.code) == "0980" ? "S1" : "S-1", "L1", c.count, c.items, c.seconds);
        // 1730 is asked by label number, the others by order number. 0980 is asked with S-1 as
        // well, although its row is stored as S1.
        const char* key = std::string(c.code) == "1730" ? "L1" : "S-1";
        OrderAnswer a = OrderDataGet(c.code, orders, key, kToday);
        EXPECT_EQ(a.status, OrderStatus::Found) << c.code;
        EXPECT_EQ(a.list, c.list) << c.code << " count " << (c.count ? c.count : "NULL");
    }
}

TEST_F(OrderLookupTest, TestsPastTheAnalysersLastColumnAreNotSent)
{
    // Both counts promise more than can be sent. 1190 stops at 40 tests, which makes 39
    // separators; 1650 stops at 20, and 20 times three characters plus six blanks is 180.
    std::vector<const char*> items(40, "1190010");
    order(kToday, "1", "1190", "S1", "", "45", items);
    order(kToday, "1", "1650", "S1", "", "25", std::vector<const char*>(25, "040"));
    std::string list = OrderDataGet("1190", orders, "S1", kToday).list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\\'), 39);
    EXPECT_EQ(OrderDataGet("1650", orders, "S1", kToday).list.size(), 180u);
}

TEST_F(OrderLookupTest, TheNewestOrderWithinTwentyDaysIsTaken)
{
    order("20261127", "1", "1660", "A", "", "1", {"1"});   // 20 days ago
    order("20261126", "1", "1660", "B", "", "1", {"1"});   // 21 days ago
    order("20261218", "1", "1660", "C", "", "1", {"1"});   // tomorrow
    // Sample D has three rows for this analyser. The latest day wins, which rules out number 99 of
    // the 1st, and within the day the numbers compare as numbers: 10 beats 9, although as text 9
    // would come last.
    order("20261210", "9", "1660", "D", "", "1", {"9"});
    order("20261210", "10", "1660", "D", "", "1", {"10"});
    order("20261201", "99", "1660", "D", "", "1", {"99"});
    order(kToday, "1", "1650", "D", "", "1", {"1650"});    // another analyser
    // The quote in the key must reach the query as plain data; it may neither break the statement
    // nor miss the row.
    order(kToday, "1", "1660", "E'1", "", "1", {"7"});
    EXPECT_EQ(OrderDataGet("1660", orders, "A", kToday).status, OrderStatus::Found);
    EXPECT_EQ(OrderDataGet("1660", orders, "B", kToday).status, OrderStatus::NoOrder);
    EXPECT_EQ(OrderDataGet("1660", orders, "C", kToday).status, OrderStatus::NoOrder);
    EXPECT_EQ(OrderDataGet("1660", orders, "D", kToday).list, "^^^0010^");
    EXPECT_EQ(OrderDataGet("1660", orders, "E'1", kToday).list, "^^^0007^");
    OrderAnswer none = OrderDataGet("1660", orders, "Z", kToday);
    EXPECT_EQ(none.list, "");
    EXPECT_EQ(none.kana, "");
}

TEST_F(OrderLookupTest, EachAnalyserFindsItsOrderByItsOwnKeyColumnOnly)
{
    // The e411 asks by label number (KANJYAINFO), the others by order number (ORDERCD): a row
    // whose other column holds the asked key belongs to another sample and is never answered.
    order(kToday, "1", "1730", "K1", "L9", "1", {"10"});
    // K1 is the order number of the first row and the label number of this one. 1730 has to answer
    // with test 20 from here, not with test 10.
    order(kToday, "1", "1730", "X1", "K1", "1", {"20"});
    EXPECT_EQ(OrderDataGet("1730", orders, "K1", kToday).list, "^^^20");
    EXPECT_EQ(OrderDataGet("1730", orders, "L9", kToday).list, "^^^10");
    order(kToday, "1", "1160", "L7", "K7", "1", {"30"});
    EXPECT_EQ(OrderDataGet("1160", orders, "K7", kToday).status, OrderStatus::NoOrder);
    EXPECT_EQ(OrderDataGet("1160", orders, "L7", kToday).list, "^^^30^");
    // An order of another analyser under the same number is not this analyser's.
    order(kToday, "1", "1190", "S5", "", "1", {"1190010"});
    EXPECT_EQ(OrderDataGet("0980", orders, "S5", kToday).list, "HbA1c");  // no order: HbA1c asked all the same
    EXPECT_EQ(OrderDataGet("1160", orders, "S5", kToday).status, OrderStatus::NoOrder);
}

TEST_F(OrderLookupTest, PatientOutputsAndTheDashlessKeyOfTheHbA1cAnalyser)
{
    order(kToday, "1", "1190", "12-34", "", "1", {"1190010"});
    // Dashes are dropped from the asked key, not from the stored one. So 12-34 finds this row,
    // while the row stored as 56-78 cannot be reached through 0980.
    order(kToday, "1", "0980", "1234", "", "1", {"0980010"});
    order(kToday, "1", "0980", "56-78", "", "1", {"0980010"});
    OrderAnswer h = OrderDataGet("1190", orders, "12-34", kToday);
    EXPECT_EQ(h.kanjyaId, "P01");
    EXPECT_EQ(h.sex, "2");
    EXPECT_EQ(h.kana, "ﾔﾏﾀﾞ ﾊﾅｺ");
    EXPECT_EQ(OrderDataGet("1190", orders, "1234", kToday).status, OrderStatus::NoOrder);
    EXPECT_EQ(OrderDataGet("0980", orders, "12-34", kToday).status, OrderStatus::Found);
    OrderAnswer dashed = OrderDataGet("0980", orders, "56-78", kToday);
    EXPECT_EQ(dashed.status, OrderStatus::NoOrder);
    // The list is filled even without an order, so a caller has to tell the two apart by status
    // and not by an empty list.
    EXPECT_EQ(dashed.list, "HbA1c");
    EXPECT_EQ(dashed.kana, "");
}

TEST_F(OrderLookupTest, DelimitersFromARowNeverReachTheReply)
{
    order(kToday, "1", "1190", "S1", "", "1", {"1190010"}, {}, "ﾔﾏ|ﾀﾞ^ﾊﾅｺ\r\nH|1");
    // A bar, caret, backslash or line end inside a value would be read as the end of a field or
    // record in the reply. They are cut out and the rest closes up: 1|0 becomes 10, and 2\5
    // becomes 25.
    order(kToday, "1", "1160", "S1", "", "2", {"1|0", "2\\5"});
    OrderAnswer a = OrderLookUp(ctx, orders, "1190", "S1");
    EXPECT_EQ(a.kana, "ﾔﾏﾀﾞﾊﾅｺH1");
    EXPECT_TRUE(a.stripped);
    EXPECT_EQ(OrderDataGet("1160", orders, "S1", kToday).list, "^^^10^\\^^^25^");
    // 1650's frame has no delimiters: its codes go as stored (its character table blanks them).
    order(kToday, "1", "1650", "S1", "", "1", {"0&1"});
    EXPECT_EQ(OrderDataGet("1650", orders, "S1", kToday).list, "0&1      ");
    EXPECT_NE(paneLines().back().find("オーダの区切り文字を除いて送信 -- Key: S1:1650:"), std::string::npos);
}

TEST_F(OrderLookupTest, NoOrderAndAFailingDatabaseAreToldApart)
{
    ctx.mcd = "1160";
    OrderAnswer none = OrderLookUp(ctx, orders, "1160", "12345");
    EXPECT_EQ(none.status, OrderStatus::NoOrder);
    EXPECT_EQ(paneLines(), std::vector<std::string>{"オーダデータ取得失敗 -- Key: 12345:1160:2026-12-17 09:30:05"});
    std::string log;
    // The log is named after the process's logStem and the analyser code, and is written in CP932,
    // so it is decoded before the comparison.
    ASSERT_TRUE(qz::ReadFileBytes(dir.dataFolder() / "Ostrel1160.log", log));
    EXPECT_EQ(qz::FromCp932(log),
              "【検査： 1160-0-2026-12-17 09:30:05】データデータ取得失敗 -- Key: 12345:1160:2026-12-17 09:30:05\r\n");

    order(kToday, "1", "1160", "S1", "", "0", {});
    OrderLookUp(ctx, orders, "1160", "S1");  // found without tests: nothing logged
    EXPECT_EQ(paneLines().size(), 1u);

    orders.exec("DROP TABLE T_ORDER");
    // A query that fails comes back as a status with an error text and not as an exception,
    // whichever analyser asks.
    for (const char* code : {"1650", "1660", "1730", "1190", "0980", "1160"}) {
        OrderAnswer failed = OrderDataGet(code, orders, "S1", kToday);
        EXPECT_EQ(failed.status, OrderStatus::Failed) << code;
        EXPECT_NE(failed.error, "");
    }
    OrderLookUp(ctx, orders, "1160", "S1");
    EXPECT_EQ(paneLines().back().rfind("オーダデータベースが読めません -- Key: S1:1160:", 0), 0u);
}

TEST_F(OrderLookupTest, The7180AnswerSelectsTestPositions)
{
    const qz::capture::SettingsTable builtIn = qz::capture::OptionLoad2140(dir.dataFolder());
    ASSERT_EQ(builtIn.Count(), 37);
    EXPECT_EQ(OptionNoGet2140(builtIn, "2140300"), "87");
    // The code is compared as it stands, so a trailing blank is enough to miss the row.
    EXPECT_EQ(OptionNoGet2140(builtIn, "2140300 "), "");

    // The worked example: 2140010 -> 1, 2140300 -> 87, 2140360 -> 93 (positions 1 and 2), one
    // code the table lacks.
    order(kToday, "1", "2140", "X", "K1", "4", {"2140010", "2140300", "2140360", "1190010"}, {}, "ﾔﾏﾀﾞﾊﾅｺ1");
    OrderAnswer a = OrderDataGet("2140", orders, "K1", kToday, &builtIn);
    EXPECT_EQ(a.result, 0);
    // Three of the four codes are in the table, and the number is right-aligned to three
    // characters. The list is 88 flags, the fixed 100000 and the kana filled up to 30 characters,
    // 124 in all. Len has to count characters here, as the kana take more than one byte each in
    // UTF-8.
    EXPECT_EQ(a.count, "  3");
    EXPECT_EQ(a.list, "11" + std::string(84, '0') + "10" + "100000" + "ﾔﾏﾀﾞﾊﾅｺ1" + std::string(22, ' '));
    EXPECT_EQ(qz::Len(a.list), 124u);

    qz::capture::SettingsTable t;
    // Rows hold test number, name and item code. A stands under 88 and again under 2, and the
    // first row wins. The row of number 1 has an empty code, which an empty item must not match.
    for (auto row : std::vector<std::vector<std::string>>{
             {"88", "", "A"}, {"89", "", "B"}, {"91", "", "C"}, {"95", "", "D"}, {"1", "", ""}, {"2", "", "A"},
             {"87.0", "", "E"}, {" 4.6", "", "F"}, {"-3", "", "G"}})
        t.AddRow(row);
    struct Case {
        std::vector<const char*> items;
        const char* count;
        int result;
        const char* tested;
        std::vector<int> selected;
    };
    // The result is 0 once an item is found in the table and 6 when none is. Several test numbers
    // can share a flag: A (88) and B (89) both set 87, so two tests are counted and one flag is
    // set. Fractions are rounded: 4.6 selects 5, a count of 1.4 reads one column, and 0.4 reads
    // none.
    const Case cases[] = {
        {{"A", "B"}, "2", 0, "  2", {87}},
        {{"C"}, "1", 0, "  1", {88}},
        {{"D"}, "1", 0, "  1", {}},           // counted, selects nothing
        {{"", nullptr, "Z"}, "3", 6, "  0", {}},  // an empty item code matches no row
        {{"A"}, "abc", 6, "  0", {}},
        {{"A"}, nullptr, 6, "  0", {}},
        {{"A", "C"}, "1", 0, "  1", {87}},
        {{"A", "C"}, "2.0", 0, "  2", {87, 88}},  // any number, read as a whole number
        {{"A", "C"}, " 1.4 ", 0, "  1", {87}},
        {{"A", "C"}, "0.4", 6, "  0", {}},         // reads as 0
        {{"E", "F", "G"}, "3", 0, "  3", {87, 5}},  // test numbers read as whole numbers too; -3 selects nothing
    };
    for (const Case& c : cases) {
        orders.exec("DELETE FROM T_ORDER");
        order(kToday, "1", "2140", "X", "K1", c.count, c.items, {}, "");
        OrderAnswer r = OrderDataGet("2140", orders, "K1", kToday, &t);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.count, c.tested);
        std::string flags(88, '0');
        // selected holds positions counted from 1, the string counts from 0.
        for (int p : c.selected) flags[p - 1] = '1';
        EXPECT_EQ(r.list, flags + "100000" + std::string(30, ' ')) << c.items.front();
    }

    // Leading zeros are part of the key, so 00K1 does not find K1. The answer keeps its full
    // length, with no flag set and a blank name.
    OrderAnswer none = OrderDataGet("2140", orders, "00K1", kToday, &t);
    EXPECT_EQ(none.result, 6);
    EXPECT_EQ(none.list, std::string(88, '0') + "100000" + std::string(30, ' '));
}

TEST_F(OrderLookupTest, TheOptionFileReplacesTheBuiltInRowsWhole)
{
    // With a file present none of the built-in rows remain: 2140300, which the built-in table
    // knows as 87, is now unknown. Blanks around the code are trimmed, but the apostrophe before 5
    // is kept as part of the number.
    ASSERT_TRUE(qz::WriteFileAtomic(dir.dataFolder() / "QZ_OPTION2140.DAT",
                                    qz::ToCp932("'5, 名前 ,2140010\r\n7,X, 2140020 \r\n")));
    const qz::capture::SettingsTable t = qz::capture::OptionLoad2140(dir.dataFolder());
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(OptionNoGet2140(t, "2140010"), "'5");
    EXPECT_EQ(OptionNoGet2140(t, "2140020"), "7");
    EXPECT_EQ(OptionNoGet2140(t, "2140300"), "");
}

// Orders that the main program's order links stored (the order files and maps written as the
// ordering systems and the site write them, read by the main program's readers) answer the
// analysers' queries.
TEST_F(OrderLookupTest, OrdersOfTheMainProgramsLinksAnswerTheAnalysers)
{
    namespace fs = std::filesystem;
    // Builds a line of fixed columns from positions counted from 1, filling gaps with blanks. {29,
    // "R1"} widens the line to 30 characters and puts the text in the last two.
    auto fixed = [](std::initializer_list<std::pair<std::size_t, std::string>> at) {
        std::string line;
        for (const auto& [pos, text] : at) {
            if (line.size() < pos - 1 + text.size()) line.resize(pos - 1 + text.size(), ' ');
            line.replace(pos - 1, text.size(), text);
        }
        return line;
    };
    const fs::path data = dir.dataFolder();
    qz::WriteFileAtomic(data / "QZ_ORDER_DYNA.DAT", qz::ToCp932("1660,D1,10\r\n1660,D2,891\r\n"));
    qz::WriteFileAtomic(data / "QZ_ORDER_RACCO.DAT",
                        qz::ToCp932("1730,R1,I1,装置,項目,S1\r\n1730,R2,I2,装置,項目2,\r\n"));
    qz::SettingsTables maps(data);
    // Both maps must be read before the readers run, since setup below takes pointers to these
    // tables; maps has to outlive them.
    maps.OrderDynaRead();
    maps.OrderRaccoRead();
    struct Case {
        const char* link;
        const char* file;
        std::string content;
        const char* code;
        const char* key;
        const char* list;
        const char* kana;
    };
    // The maps turn the ordering side's codes into the analyser's: D2 becomes 891 and is sent as
    // 0891, and R1 becomes I1 with the second value S1. R2 has no second value, so its entry ends
    // without a caret. Link 8 needs no map here, as A1 and A2 are sent as written.
    const Case cases[] = {
        {"8", "o.labo",
         "Date:2026/12/17,barcode:00042,orderNo:ORD8,ID:P8,よみ:ｶﾅ,名前:名,sex:M,Age:3\r\nA1,,,,,,,1730\r\n"
         "A2,,,,,,,1730\r\n",
         "1730", "00042", "^^^A1\\^^^A2", "ｶﾅ"},
        {"10", "dynaOrder1.TXT", "KJJ,D10,P10,,2026/12/17,10:30,N,ｶﾅ,1,40,,DR\r\nKSJ,D1\r\nKSJ,D2\r\n", "1660", "D10",
         "^^^0010^\\^^^0891^", "ｶﾅ"},
        {"11", "r.TXT",
         fixed({{1, "O1"}, {9, "R11"}, {85, "42"}, {100, "KANA"}, {132, "261217"}, {138, "1030"}}) + "\r\n" +
             fixed({{1, "O2"}, {29, "R1"}, {54, "R2"}}) + "\r\n",
         "1730", "000001", "^^^I1^S1\\^^^I2", "KANA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path in = dir.root() / (std::string("orders") + c.link);
        fs::create_directories(in);
        qz::orders::OrderSetup setup;
        setup.dataFolder = data;
        setup.dyna = &maps.OrderDynaTable;
        setup.racco = &maps.OrderRaccoTable;
        setup.slotTable[1] = {c.code, "装置", c.link, "", "", ""};
        qz::orders::OrderEnv env;
        env.results = [this]() -> qz::sql::Database& { return db; };
        env.openOrderDb = [this]() -> qz::sql::Database& { return orders; };
        qz::orders::OrderReaders readers(env);
        qz::WriteFileAtomic(in / c.file, qz::ToCp932(c.content));
        readers.Read(c.link, 1, in, "1", setup);  // seen, then taken once stable
        readers.Read(c.link, 1, in, "1", setup);
        // The file is gone once its orders are stored; if it were still there, the look-ups below
        // would say nothing about the list form.
        ASSERT_FALSE(fs::exists(in / c.file));

        const OrderAnswer a = OrderDataGet(c.code, orders, c.key, kToday);
        EXPECT_EQ(a.status, OrderStatus::Found);
        EXPECT_EQ(a.kana, c.kana);
        EXPECT_EQ(a.list, c.list);
    }
}

} // namespace
