#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/database/KensaKiki.h"
#include "base/orders/OrderRows.h"
#include "tests/base/orders/OrderFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace qz::orders;
using qz::test::OrderTest;
using qz::test::Table;

OrderRow Row(std::string ymd, std::string renban, std::string kiki, std::string order, std::vector<std::string> items = {})
{
    OrderRow r;
    r.ymd = std::move(ymd), r.renban = std::move(renban), r.kikiCd = std::move(kiki), r.orderCd = std::move(order);
    r.name = "名前", r.kanjyaId = "00123";
    r.count = static_cast<std::int64_t>(items.size());
    r.items = std::move(items);
    return r;
}

TEST_F(OrderTest, SaveIsAnUpsertByTheFourKeysThatRewritesItemsButNotSecondValues)
{
    OrderSave(orders, Row("20240506", "0001", "0200", "O1", {"A", "B", "C"}));
    orders.exec("UPDATE T_ORDER SET KENSA1_2 = 'kept'");
    OrderRow again = Row("20240506", "0001", "0200", "O1", {"X", "Y"});
    again.name = "別名";
    OrderSave(orders, again);
    EXPECT_EQ(orderRows("SELECT KANJYANM, KENSACNT, KENSA1, KENSA2, KENSA3, KENSA1_2 FROM T_ORDER"),
              (std::vector<std::string>{"別名|2|X|Y||kept"}));

    std::vector<std::string> many;
    for (int i = 1; i <= 45; ++i) many.push_back("I" + std::to_string(i));
    OrderSave(orders, Row("20240506", "0001", "0300", "O1", many));
    EXPECT_EQ(orderRows("SELECT KENSACNT, KENSA40 FROM T_ORDER WHERE KENSAKIKICD = '0300'"),
              (std::vector<std::string>{"45|I40"}));
}

TEST_F(OrderTest, TwoConnectionsStoringOneKeyAtOnceLeaveOneRow)
{
    auto writer = [this](const std::string& name) {
        qz::sql::Database conn(orderPath);
        for (int i = 0; i < 100; ++i) {
            OrderRow r = Row("20240506", "0001", "0200", "O1", {"A"});
            r.name = name + std::to_string(i);
            OrderSave(conn, r);
        }
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    EXPECT_EQ(orderRows("SELECT COUNT(*) FROM T_ORDER"), (std::vector<std::string>{"1"}));
}

TEST_F(OrderTest, DynaSaveAddsOneItemPerCallAndKeepsTheFirstCallsFields)
{
    OrderRow r = Row("20240506", "000001", "0200", "D1", {"a"});
    r.nyou = "2";
    EXPECT_EQ(OrderSaveDyna(orders, r), 1);
    r.name = "後の名前", r.items = {"b"};
    EXPECT_EQ(OrderSaveDyna(orders, r), 2);
    r.items = {"c"};
    EXPECT_EQ(OrderSaveDyna(orders, r), 3);
    EXPECT_EQ(orderRows("SELECT KENSACNT, KENSA1, KENSA2, KENSA3, KANJYANM, KENTAI_NYOU FROM T_ORDER"),
              (std::vector<std::string>{"3|a|b|c|名前|2"}));

    struct Case { const char* stored; int n; const char* kensa1; };
    for (const Case& c : {Case{"", 1, "new"}, Case{"abc", 1, "new"}, Case{"2147483647", 0, "a"}, Case{"-5", -4, "a"},
                          Case{"40", 41, "a"}}) {
        orders.exec("UPDATE T_ORDER SET KENSA1 = 'a'");
        qz::sql::Statement st(orders, "UPDATE T_ORDER SET KENSACNT = ?1");
        st.bind(1, c.stored).run();
        r.items = {"new"};
        EXPECT_EQ(OrderSaveDyna(orders, r), c.n) << c.stored;
        EXPECT_EQ(orderRows("SELECT KENSA1 FROM T_ORDER"), (std::vector<std::string>{c.kensa1})) << c.stored;
    }
}

TEST_F(OrderTest, SearchesTakeTheNewestOrderWithinTwentyDaysUpToTheRecordDate)
{
    auto put = [this](const char* ymd, const char* renban, const char* info, const char* order) {
        OrderRow r = Row(ymd, renban, "0200", order);
        r.info = info;
        OrderSave(orders, r);
    };
    put("20240214", "1", "00123", "edge");     // 20 days before 5 March: inside
    put("20240213", "1", "00777", "outside");  // 21 days before
    put("20240306", "1", "00888", "later");    // after the record date
    put("20240301", "9", "00555", "nine");
    put("20240301", "10", "00555", "ten");
    put("20240228", "99", "00555", "older");
    put("20240301", "1", "123", "plain");
    put("20240302", "1", "", "000999");

    struct Case { SearchBy by; const char* key; const char* ymd; const char* found; };
    const Case cases[] = {
        {SearchBy::LabelPadded, "123", "20240305", "edge"},
        {SearchBy::LabelPadded, "000123", "20240305", "edge"},
        {SearchBy::Label, "123", "20240305", "plain"},
        {SearchBy::LabelPadded, "777", "20240305", ""},
        {SearchBy::LabelPadded, "888", "20240305", ""},
        {SearchBy::Label, "00555", "20240305", "ten"},
        // A label key in number form finds the label kept with its zeros.
        {SearchBy::Label, "555", "20240305", "ten"},
        {SearchBy::Label, "123", "20240229", "edge"},
        {SearchBy::Label, "0555", "20240305", "ten"},
        {SearchBy::OrderNumber, "older", "20240305", "older"},
        {SearchBy::OrderNumber, "00555", "20240305", ""},
        {SearchBy::OrderNumber, "999", "20240305", "000999"},  // an order number in its number form
        {SearchBy::LabelPadded, "123", "20240231", ""},  // no calendar date: no match
    };
    for (const Case& c : cases) {
        auto f = OrderSearch(orders, c.by, c.key, c.ymd, "0200");
        EXPECT_EQ(f ? f->orderNo : "", c.found) << c.key << " " << c.ymd;
        if (f) EXPECT_EQ(f->kanjyaId, "00123");
    }
    EXPECT_EQ(YmdMinusDays("20240101", 20), "20231212");
    EXPECT_EQ(YmdMinusDays("20240305", 20), "20240214");
}

TEST_F(OrderTest, HealthCheckHeadRowsAnswerTheSlotButtonAndTheExport)
{
    OrderRow r = Row("20240506", "0000", "1721", "R1");
    r.kana = " カナ ";
    OrderSave(db, r);
    OrderSave(db, Row("20240506", "0001", "1721", "R2"));
    EXPECT_FALSE(OrderHeadGet(db, "20240506", "R1", "1721"));
    EXPECT_TRUE(OrderHeadGet(db, "20240506", "R2", "1721"));  // only RENBAN "0000" counts
    OrderPatient p = OrderKanjyaGet(db, "20240506", "R1", "1721");
    EXPECT_EQ(p.kanjyaId + "|" + p.name + "|" + p.kana, "00123|名前|カナ");
    EXPECT_EQ(OrderKanjyaGet(db, "20240507", "R1", "1721").kanjyaId, "");
    db.exec("DROP TABLE T_ORDER");
    EXPECT_FALSE(OrderHeadGet(db, "20240506", "R2", "1721")) << "a look-up that cannot run answers that a head exists";
}

TEST_F(OrderTest, KeyNoGetTakesOverOnlyAnOpenHeaderOfThePatient)
{
    OrderSave(orders, Row("20240506", "000001", "0200", "K1"));
    OrderSave(orders, Row("20240506", "000001", "0300", "K1"));
    OrderSave(orders, Row("20240507", "000001", "0300", "K1"));  // another day: not this call
    header("00000005", "123", "20240506", "0200", "0");     // open, patient in number form
    header("00000006", "123", "20240506", "0300", "98", "1");  // deleted: not taken over
    auto names = [](std::string_view k) { return k == "0200" ? std::string("装置A") : std::string(); };
    EXPECT_EQ(OrderKeyNoGet(orders, db, "20240506", "000001", "K1", "2", names, nullptr), 2);
    EXPECT_EQ(rows("SELECT KEYNO, KENSAKIKICD, KENSAKIKINAME, STATUS, KOMOKU04, KOMOKU07, KANJYAID FROM T_KENSAHEAD "
                   "ORDER BY KEYNO"),
              (std::vector<std::string>{"00000005|0200|装置A|0|K1|2|123", "00000006|0300|<null>|98|<null>|<null>|123",
                                        "00000007|0300||0|K1|2|123"}));
}

TEST_F(OrderTest, KensaSaveGroupsItemsByInstrumentAndKeepsReceivedValues)
{
    OrderRow other = Row("20240101", "1", "0900", "Z");
    other.info = "000041";
    OrderSave(orders, other);
    for (const char* odd : {"ABCDEF", "1234567", "BC0001"}) {  // barcodes and longer numbers do not count
        other.orderCd = odd, other.info = odd;
        OrderSave(orders, other);
    }
    // The map as a site writes it, through the program's loader.
    qz::WriteFileAtomic(dir.dataFolder() / "QZ_ORDER_RACCO.DAT",
                        qz::ToCp932("A,x,I1,装置A,項目1,S1\r\nB,y,I2,装置B,項目2,S2\r\n"));
    qz::SettingsTables tables(dir.dataFolder());
    tables.OrderRaccoRead();
    const qz::SettingsTable& map = tables.OrderRaccoTable;
    RaccoOrder o{"R1", "医師", "00123", "", "カナ", "男性", "40", "20240506", "103000", "0001",
                 {{"A", "I1", "装置A", "S1"}, {"B", "I2", "装置B", "S2"}, {"A", "I3", "装置A", ""}}};
    Labels labels;
    OrderKensaSave(orders, db, {o}, "1", map, &labels);
    EXPECT_EQ(orderRows("SELECT KENSAKIKICD, KENSACNT, KENSA1, KENSA1_2, KENSA2, KANJYAINFO, KANJYAID FROM T_ORDER "
                        "WHERE ORDERCD = 'R1' ORDER BY KENSAKIKICD"),
              (std::vector<std::string>{"A|2|I1|S1|I3|000042|00123", "B|1|I2|S2||000042|00123"}));
    EXPECT_EQ(rows("SELECT h.KENSAKIKICD, h.KANJYAID, h.KOMOKU09, b.RENBAN, b.KENSACD, b.KENSANAME FROM T_KENSAHEAD h "
                   "JOIN T_KENSABODY b ON b.KEYNO = h.KEYNO ORDER BY b.RENBAN"),
              (std::vector<std::string>{"A|123|000042|0001|I1|項目1", "B|123|000042|0002|I2|項目2",
                                        "A|123|000042|0003|I3|"}));
    EXPECT_EQ(labels.size(), 2u);

    // Results came in for A; the order arrives again after its rows were removed.
    db.exec("UPDATE T_KENSAHEAD SET STATUS = '20' WHERE KENSAKIKICD = 'A'");
    db.exec("UPDATE T_KENSABODY SET KENSADT = '5.1' WHERE RENBAN = '0001'");
    OrderDelete(orders, "R1");
    OrderKensaSave(orders, db, {o}, "1", map, nullptr);
    EXPECT_EQ(rows("SELECT h.STATUS, b.RENBAN, b.KENSADT FROM T_KENSAHEAD h JOIN T_KENSABODY b ON b.KEYNO = h.KEYNO "
                   "WHERE h.KENSAKIKICD = 'A' ORDER BY b.RENBAN"),
              (std::vector<std::string>{"20|0001|5.1", "20|0003|"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T_KENSAHEAD"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(orderRows("SELECT DISTINCT KANJYAINFO FROM T_ORDER WHERE ORDERCD = 'R1'"),
              (std::vector<std::string>{"000042"}));
}

TEST_F(OrderTest, TimeSeriesWorkTableHoldsExactlyTheLastRefill)
{
    qz::db::KensaKikiSave(db, {{"1", "20240506", "1000", "0200", "P", "A", "項目A", "1.0"},
                               {"1", "20240506", "1000", "0200", "P", "B", "項目B", "2.0"}});
    qz::db::KensaKikiSave(db, {{"2", "20240507", "1100", "0200", "P", "C", "項目C", "3.0"}});
    EXPECT_EQ(rows("SELECT KENSAKIKICD, ETC1, ETC2, ETC6, ETC8 FROM T_KENSAKIKI"),
              (std::vector<std::string>{"000001|2|20240507|C|3.0"}));
    qz::db::KensaKikiSave(db, {});
    EXPECT_TRUE(rows("SELECT * FROM T_KENSAKIKI").empty());
}

} // namespace
