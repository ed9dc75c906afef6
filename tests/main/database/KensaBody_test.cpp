#include "tests/base/database/DbFixture.h"

#include "base/database/KensaBody.h"
#include "base/database/KensaHead.h"
#include "main/database/ResultStore.h"

namespace {

using namespace qz::db;
using qz::test::DbTest;
using qz::test::Lines;
using Rows = std::vector<std::string>;

class BodyTest : public DbTest {
protected:
    // Items of a key as "RENBAN:KENSACD=KENSADT".
    Rows items(const std::string& key = "00000001")
    {
        return rows("SELECT RENBAN || ':' || IFNULL(KENSACD, '') || '=' || IFNULL(KENSADT, '') FROM T_KENSABODY"
                    " WHERE KEYNO = ? ORDER BY RENBAN",
                    {key});
    }
    void item(const std::string& renban, const std::string& code, const std::string& val = "",
              const std::string& key = "00000001")
    {
        qz::sql::Statement st(db, "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSADT, HENKOYMD, TOROKUYMD)"
                                  " VALUES (?, ?, ?, ?, 'edited', 'old')");
        st.bindAll(key, renban, code, val).run();
    }
    // Makes inserts of the item code "BAD" fail, as a full disk would.
    void failOnBadItem()
    {
        db.exec("CREATE TRIGGER fail_bad BEFORE INSERT ON T_KENSABODY WHEN NEW.KENSACD = 'BAD'"
                " BEGIN SELECT RAISE(ABORT, 'simulated failure'); END");
    }
};

TEST_F(BodyTest, ReplaceWriterRenumbersFromOneAndMapsEveryColumn)
{
    auto d = Lines({{"0020001", "WBC", "5.2"}, {"", "", ""}, {"0020003", "PLT", "21"}});
    for (int f : {9, 10, 11, 12, 14, 16, 17, 18, 20, 21, 22, 23, 24})
        d.set(0, f, "f" + std::to_string(f));
    KensaBodySave(db, "00000001", d, 2, "0020");
    EXPECT_EQ(items(), (Rows{"0001:0020001=5.2", "0002:=", "0003:0020003=21"}));
    EXPECT_EQ(rows("SELECT IJYOFLG, KIJYUNFROM, KIJYUNTO, OPTION, TANI, KAISYA, KOMOKU01, KOMOKU02, KOMOKU06,"
                   " KOMOKU07, TOROKUYMD, HENKOYMD FROM T_KENSABODY WHERE RENBAN = '0001'"),
              Rows{"f9|f10|f11|f12|f14|HVM|f18|f20|f24|f17|20240506070809|<null>"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSABODY WHERE KOMOKU01 = 'f16' OR KOMOKU07 = 'f16'"), "0");

    KensaBodySave(db, "00000001", Lines({{"0020009", "RBC", "4.1"}}), 0, "0020");
    EXPECT_EQ(items(), (Rows{"0001:0020009=4.1"}));
    KensaBodySave(db, "00000001", Lines({{"", "", ""}, {"0020001", "WBC", "1"}}), 1, "0020");
    EXPECT_EQ(items(), (Rows{"0001:0020009=4.1"})) << "no item code on line 0: nothing changes";
}

TEST_F(BodyTest, EachRowCarriesTheTimeItWasWritten)
{
    // A clock that moves one second on each reading: a long write shows when each row went in.
    std::time_t t = qz::test::LocalTime(2024, 5, 6, 7, 8, 9);
    qz::db::SetClockForTesting([&t] { return t++; });
    KensaBodySave(db, "00000001", Lines({{"A", "", "1"}, {"B", "", "2"}}), 1, "0020");
    Rows stamps = rows("SELECT TOROKUYMD FROM T_KENSABODY ORDER BY RENBAN");
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_LT(stamps[0], stamps[1]);
}

TEST_F(BodyTest, Instrument2360AppendsAfterTheStoredRows)
{
    KensaBodySave(db, "00000001", Lines({{"A", "", "1"}, {"B", "", "2"}, {"C", "", "3"}}), 2, "2360");
    EXPECT_EQ(items(), (Rows{"0001:A=1", "0002:B=2", "0003:C=3"}));
    KensaBodySave(db, "00000001", Lines({{"D", "", "4"}, {"E", "", "5"}}), 1, "2360");
    EXPECT_EQ(items(), (Rows{"0001:A=1", "0002:B=2", "0003:C=3", "0004:D=4", "0005:E=5"}));
}

TEST_F(BodyTest, MergeByCodeRewritesInPlaceAndAppendsAfterTheHighestPosition)
{
    item("0001", "A");
    item("0003", "B");  // an order whose rows skip a position
    item("9998", "F1", "free");
    KensaBodySaveCD(db, "00000001", Lines({{"B", "", "7"}, {"C", "", "8"}, {"C", "", "9"}}), 2);
    EXPECT_EQ(items(), (Rows{"0001:A=", "0003:B=7", "0004:C=9", "9998:F1=free"}));
    EXPECT_EQ(rows("SELECT TOROKUYMD, HENKOYMD FROM T_KENSABODY WHERE RENBAN = '0003'"),
              Rows{"20240506070809|edited"});
    KensaBodySaveCD(db, "00000001", Lines({{"Z", "", "1"}}), -1);
    EXPECT_EQ(items().size(), 4u);
    KensaBodySaveCD(db, "00000002", Lines({{"X", "", "1"}, {"Y", "", "2"}}), 1);
    EXPECT_EQ(items("00000002"), (Rows{"0001:X=1", "0002:Y=2"}));
}

TEST_F(BodyTest, RenumberWriterReplacesLineZeroCodeAndStaysOffFreeEntryPositions)
{
    for (auto [r, c] : {std::pair{"0001", "A"}, {"0002", "B"}, {"0003", "X"}, {"0004", "C"}, {"0005", "X"}})
        item(r, c);
    KensaBodySaveRenban(db, "00000001", Lines({{"X", "", "1"}, {"B", "", "2"}}), 1);
    EXPECT_EQ(items(), (Rows{"0001:A=", "0002:B=", "0004:C=", "0006:X=1", "0007:B=2"}));
    KensaBodySaveRenban(db, "00000001", Lines({{"", "", ""}, {"Q", "", "1"}}), 1);
    EXPECT_EQ(items().size(), 5u);
    item("9998", "F1", "free", "00000002");
    KensaBodySaveRenban(db, "00000002", Lines({{"X", "", "1"}}), 0);
    EXPECT_EQ(items("00000002"), (Rows{"0001:X=1", "9998:F1=free"}));
}

TEST_F(BodyTest, PositionsStayFourDigitsBelowTheFreeEntries)
{
    // The last position below the two free-entry ones is taken; a record that would need one past
    // it is refused whole by every writer, with its rows as they were, instead of "10000" sorting
    // before "2000" as text.
    item("9996", "A");
    item("9998", "F1", "free");
    KensaBodySaveRenban(db, "00000001", Lines({{"P", "", "1"}}), 0);
    const Rows full{"9996:A=", "9997:P=1", "9998:F1=free"};
    EXPECT_EQ(items(), full);
    EXPECT_THROW(KensaBodySaveRenban(db, "00000001", Lines({{"Q", "", "2"}}), 0), RecordFull);
    EXPECT_THROW(KensaBodySaveCD(db, "00000001", Lines({{"R", "", "3"}, {"P", "", "4"}}), 1), RecordFull);
    EXPECT_THROW(KensaBodySave(db, "00000001", Lines({{"S", "", "5"}}), 0, "2360"), RecordFull);
    EXPECT_EQ(items(), full);
    // A code already there is rewritten in place: no new position is needed.
    KensaBodySaveCD(db, "00000001", Lines({{"P", "", "6"}}), 0);
    EXPECT_EQ(items(), (Rows{"9996:A=", "9997:P=6", "9998:F1=free"}));
}

TEST_F(BodyTest, EntryWriterAndSingleOrderRow)
{
    auto d = Lines({{"9998001", "身長", "170"}, {"9998002", "体重", "60"}});
    d.set(0, 17, "extra");
    KensaBodySaveEntry(db, "00000001", d, 1);
    EXPECT_EQ(value("SELECT KOMOKU07 FROM T_KENSABODY WHERE RENBAN = '0001'"), "<null>");
    KensaBodySaveEntry(db, "00000001", Lines({{"9998002", "体重", "61"}}), 0);
    EXPECT_EQ(items(), (Rows{"0001:9998002=61"}));
    KensaBodySaveEntry(db, "00000001", Lines({{"", "", ""}}), 0);
    EXPECT_EQ(items(), (Rows{"0001:9998002=61"}));

    KensaBodySaveOne(db, "00000001", 1, "0020001", "WBC");
    KensaBodySaveOne(db, "00000001", 12, "0020002", "RBC");
    EXPECT_EQ(items(), (Rows{"0001:0020001=", "0012:0020002="}));
}

TEST_F(BodyTest, ItemReads)
{
    item("0001", "A", "");
    item("0002", "B", "5");
    item("0003", "B", "6");
    EXPECT_EQ(KensaDtGet(db, "00000001", "B"), "5");
    EXPECT_EQ(KensaDtGet(db, "00000001", "Z"), "");
    EXPECT_EQ(KensaRenbanGet(db, "00000001", "B"), "0002");
    EXPECT_EQ(KensaRenbanGet(db, "00000001", "Z"), "");
    EXPECT_EQ(KensaDtCheck(db, "00000001"), 0) << "the first row's value is empty";
    EXPECT_EQ(KensaDtCheck(db, "00000009"), 0);
    item("0001", "A", "1", "00000002");
    EXPECT_EQ(KensaDtCheck(db, "00000002"), 1);

    // The first row by RENBAN decides, whatever order the rows were added in.
    EXPECT_TRUE(KensaDtGetAll(db, "00000002"));
    EXPECT_FALSE(KensaDtGetAll(db, "00000009"));
    item("0002", "B", "7", "00000003");
    item("0001", "A", "", "00000003");
    EXPECT_FALSE(KensaDtGetAll(db, "00000003"));
    item("0002", "B", "", "00000004");
    item("0001", "A", "7", "00000004");
    EXPECT_TRUE(KensaDtGetAll(db, "00000004"));
}

TEST_F(BodyTest, LogicalDeleteThenPurge)
{
    header("00000001", "P", "20240506", "0020", "20");
    header("00000002", "P", "20240506", "0020", "98", "0");
    header("00000003", "P", "20240506", "0020", "20");
    item("0001", "A", "1", "00000001");
    item("0001", "A", "2", "00000002");
    KensaDelete(db, "00000009");
    KensaDelete(db, "00000001");
    EXPECT_EQ(rows("SELECT DELETEFLG, STATUS, HENKOYMD FROM T_KENSAHEAD WHERE KEYNO = '00000001'"),
              Rows{"1|98|20240506070809"});
    EXPECT_EQ(KensaDtGet(db, "00000001", "A"), "1") << "items stay until the purge";
    setNow(qz::test::LocalTime(2024, 5, 7));
    KensaDelete(db, "00000001");
    EXPECT_EQ(value("SELECT HENKOYMD FROM T_KENSAHEAD WHERE KEYNO = '00000001'"), "20240507000000");
    KensaDelete(db, "00000003");  // no items
    EXPECT_EQ(KensaPurge(db), 2);
    EXPECT_EQ(rows("SELECT KEYNO FROM T_KENSAHEAD"), Rows{"00000002"}) << "status 98 without the flag stays";
    EXPECT_EQ(rows("SELECT KEYNO FROM T_KENSABODY"), Rows{"00000002"});
}

TEST_F(BodyTest, AFailingInsertLeavesTheStoredRowsAndNoHalfRecord)
{
    item("0001", "OLD", "1");
    failOnBadItem();
    using Writer = std::function<void()>;
    auto bad = Lines({{"NEW", "", "2"}, {"BAD", "", "3"}});
    const std::pair<const char*, Writer> writers[] = {
        {"replace", [&] { KensaBodySave(db, "00000001", bad, 1, "0020"); }},
        {"merge", [&] { KensaBodySaveCD(db, "00000001", bad, 1); }},
        {"renumber", [&] { KensaBodySaveRenban(db, "00000001", Lines({{"OLD", "", ""}, {"BAD", "", ""}}), 1); }},
        {"entry", [&] { KensaBodySaveEntry(db, "00000001", bad, 1); }},
        {"one", [&] { KensaBodySaveOne(db, "00000001", 1, "BAD", ""); }},
    };
    for (const auto& [name, write] : writers) {
        EXPECT_THROW(write(), qz::sql::SqliteError) << name;
        EXPECT_EQ(items(), (Rows{"0001:OLD=1"})) << name;
    }

    // Header and items of one result file go in together or not at all.
    JyusinData file = Lines({{"A", "", "1"}, {"BAD", "", "2"}});
    file.set(0, 0, "20240506");
    file.set(0, 3, "P1");
    file.set(0, 4, "0020");
    EXPECT_THROW(KensaResultSave(db, "00000005", file, 1, "", {}, ItemWriter::Replace, "0020"),
                 qz::sql::SqliteError);
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSAHEAD WHERE KEYNO = '00000005'"), "0");
    file.set(1, 7, "B");
    KensaResultSave(db, "00000005", file, 1, "e", {}, ItemWriter::Replace, "0020");
    EXPECT_EQ(value("SELECT KOMOKU03 FROM T_KENSAHEAD WHERE KEYNO = '00000005'"), "e");
    EXPECT_EQ(items("00000005"), (Rows{"0001:A=1", "0002:B=2"}));
}

TEST(ItemWriterChoice, ByOrderLinkAndInstrument)
{
    struct Case { const char* orderPt; const char* kiki; ItemWriter want; };
    const Case cases[] = {{"2", "0020", ItemWriter::MergeByCode}, {"5", "0020", ItemWriter::MergeByCode},
                          {"0", "9050", ItemWriter::MergeByCode}, {"6", "9060", ItemWriter::MergeByCode},
                          {"6", "0020", ItemWriter::Renumber},    {"0", "0020", ItemWriter::Replace},
                          {"", "2360", ItemWriter::Replace}};
    for (const auto& c : cases)
        EXPECT_EQ(ChooseItemWriter(c.orderPt, c.kiki), c.want) << c.orderPt << "/" << c.kiki;
}

TEST_F(BodyTest, RackEntryIsConsumedOnlyWhenTheWholeRecordIsStored)
{
    failOnBadItem();
    RackTable rack;
    rack.ids[2] = "55";
    HeadSaveContext ctx;
    ctx.idEntry = "4";
    ctx.rack = &rack;
    JyusinData file = Lines({{"BAD", "", "1"}});
    file.set(0, 25, "2");
    EXPECT_THROW(KensaResultSave(db, "00000001", file, 0, "", ctx, ItemWriter::Replace, "0020"),
                 qz::sql::SqliteError);
    EXPECT_EQ(rack.ids[2], "55");
    file.set(0, 7, "GOOD");
    KensaResultSave(db, "00000001", file, 0, "", ctx, ItemWriter::Replace, "0020");
    EXPECT_EQ(rack.ids[2], "");
    EXPECT_EQ(value("SELECT KANJYAID FROM T_KENSAHEAD"), "55");
}

} // namespace
