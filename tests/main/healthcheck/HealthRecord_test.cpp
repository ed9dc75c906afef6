#include "main/healthcheck/HealthRecord.h"

#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"
#include "main/database/PendingSends.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qz::healthcheck {
namespace {

constexpr ItemDef kItems[] = {
    {"9080010", "既往歴", ""}, {"9080060", "身長", "cm"}, {"9080370", "HbA1c", "%"}, {"9080360", "血糖", "mg/dL"},
};

class HealthRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir_.dataFolder());
        path_ = dir_.dataFolder() / "QZ_Varnet.db";
        db_ = qz::sql::Database(path_);
        qz::db::CreateResultsSchema(db_);
        db_.exec("INSERT INTO T_KENSAHEAD (KEYNO, KENSAYMD, KANJYAID, KENSAKIKICD, STATUS, SENDMSG) "
                 "VALUES ('00000007', '20240105', '', '9080', '0', 'old')");
    }

    StoreRequest Request(std::vector<StoreItem> items)
    {
        StoreRequest r;
        r.keyNo = "00000007";
        r.patient.kanjyaId = "123";
        r.patient.name = "山田 太郎";
        r.patient.kana = "ﾔﾏﾀﾞ";
        r.patient.sex = "1";
        r.patient.ymdText = "20240105";
        r.patient.birthYmd = "19600402";
        r.status = "10";
        r.line = {"20240105", "123", "9080", "健診"};
        r.items = std::move(items);
        return r;
    }

    std::string Query(const std::string& sql)
    {
        qz::sql::Database other(path_, qz::sql::OpenMode::ReadOnly);  // what the file holds
        qz::sql::Statement st(other, sql);
        return st.step() ? st.text(0) : "<none>";
    }

    qz::test::TempDataDir dir_;
    std::filesystem::path path_;
    qz::sql::Database db_;
};

std::vector<StoreItem> Untouched()
{
    std::vector<StoreItem> items;
    for (const ItemDef& d : kItems)
        items.push_back({d, "", "", ""});
    return items;
}

TEST_F(HealthRecordTest, ItemLinesCarryTheFieldsTheBodyWriterStores)
{
    auto items = Untouched();
    items[1].value = "170.5";
    const auto lines = ItemLines({"20240105", " 123", "9080", "健診"}, items);
    ASSERT_EQ(lines.lineCount(), 4);
    EXPECT_EQ(lines.at(1, 0), "20240105");
    EXPECT_EQ(lines.at(1, 1), "000000");
    EXPECT_EQ(lines.at(1, 2), "");
    EXPECT_EQ(lines.at(1, 3), " 123");
    EXPECT_EQ(lines.at(1, 4), "9080");
    EXPECT_EQ(lines.at(1, 5), "健診");
    EXPECT_EQ(lines.at(1, 6), "000000");
    EXPECT_EQ(lines.at(1, 7), "9080060");
    EXPECT_EQ(lines.at(1, 8), "身長");
    EXPECT_EQ(lines.at(1, 13), "170.5");
    EXPECT_EQ(lines.at(1, 14), "cm");
    EXPECT_EQ(lines.at(1, 15), "HVM");
    EXPECT_EQ(lines.at(1, 16), "");
}

TEST_F(HealthRecordTest, StoresHeaderPatientStatusAndItemsAndRereadsInPlace)
{
    auto items = Untouched();
    items[1].value = "170";
    ASSERT_EQ(StoreRecord(db_, Request(items)), StoreResult::Stored);

    EXPECT_EQ(Query("SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO='00000007'"), "10");
    EXPECT_EQ(Query("SELECT SENDMSG FROM T_KENSAHEAD WHERE KEYNO='00000007'"), "");
    EXPECT_EQ(Query("SELECT KANJYAID FROM T_KENSAHEAD WHERE KEYNO='00000007'"), "123");
    EXPECT_EQ(Query("SELECT SHIMEI FROM T_KANJYA WHERE KANJYAID='123'"), "山田 太郎");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO='00000007'"), "4");
    EXPECT_EQ(Query("SELECT group_concat(RENBAN || '=' || KENSACD, ' ') FROM "
                    "(SELECT * FROM T_KENSABODY WHERE KEYNO='00000007' ORDER BY RENBAN)"),
              "0001=9080010 0002=9080060 0003=9080370 0004=9080360");
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080060'"), "170");
    EXPECT_EQ(Query("SELECT KAISYA FROM T_KENSABODY WHERE KENSACD='9080060'"), "HVM");

    const BodyRows rows = ReadBodyRows(db_, "00000007");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(StoredValues(rows).at("9080060"), "170");
    ASSERT_EQ(StoreRecord(db_, Request(items)), StoreResult::Stored);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO='00000007'"), "4");
}

TEST_F(HealthRecordTest, ValuesImportedWhileTheFormWasOpenSurviveTheStore)
{
    // Loaded: HbA1c and glucose empty, height 160.
    auto items = Untouched();
    items[1] = {kItems[1], "160", "160", "160"};
    ASSERT_EQ(StoreRecord(db_, Request(items)), StoreResult::Stored);
    // Meanwhile the lab import writes HbA1c, glucose and a new height.
    db_.exec("UPDATE T_KENSABODY SET KENSADT='5.8' WHERE KENSACD='9080370'");
    db_.exec("UPDATE T_KENSABODY SET KENSADT='99' WHERE KENSACD='9080360'");
    db_.exec("UPDATE T_KENSABODY SET KENSADT='161' WHERE KENSACD='9080060'");
    // The user typed a glucose of 101 and left HbA1c and the height alone.
    items[3].value = "101";
    ASSERT_EQ(StoreRecord(db_, Request(items)), StoreResult::Stored);
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080370'"), "5.8");
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080360'"), "101");
    EXPECT_EQ(Query("SELECT KENSADT FROM T_KENSABODY WHERE KENSACD='9080060'"), "161");

    // A value the user emptied is stored empty; a value shown by a fallback is stored as shown.
    EXPECT_EQ(ValueToStore({kItems[1], "", "161", "161"}, "161"), "");
    EXPECT_EQ(ValueToStore({kItems[0], "20240105", "20240105", ""}, ""), "20240105");
}

// A form stored again over a record that a target took: with another value the target's mark goes,
// so that the next send gives it the new value; stored as it was, the mark stays.
TEST_F(HealthRecordTest, AStoreThatChangesAValueForgetsWhatTheTargetsTook)
{
    qz::db::CreatePendingSendsTable(db_);
    auto items = Untouched();
    items[1].value = "170";
    ASSERT_EQ(StoreRecord(db_, Request(items)), StoreResult::Stored);
    qz::db::MarkTargetDelivered(db_, "00000007", "WOLFEdit");
    ASSERT_EQ(StoreRecord(db_, Request(items)), StoreResult::Stored);
    EXPECT_TRUE(qz::db::TargetDelivered(db_, "00000007", "WOLFEdit"));
    items[1].value = "171";
    ASSERT_EQ(StoreRecord(db_, Request(items)), StoreResult::Stored);
    EXPECT_FALSE(qz::db::TargetDelivered(db_, "00000007", "WOLFEdit"));
}

TEST_F(HealthRecordTest, MissingHeaderWritesNothing)
{
    auto r = Request(Untouched());
    r.keyNo = "00000099";
    EXPECT_EQ(StoreRecord(db_, r), StoreResult::NoHeader);
    EXPECT_FALSE(ReadHead(db_, "00000099"));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM T_KANJYA"), "0");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM T_KENSABODY"), "0");

    const auto head = ReadHead(db_, "00000007");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->kensaYmd, "20240105");
    EXPECT_EQ(head->sendMsg, "old");
}

TEST_F(HealthRecordTest, ADatabaseFailureLeavesEverythingAsItWas)
{
    db_.exec("CREATE TRIGGER no_items BEFORE INSERT ON T_KENSABODY BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(StoreRecord(db_, Request(Untouched())), qz::sql::SqliteError);
    EXPECT_EQ(Query("SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO='00000007'"), "0");
    EXPECT_EQ(Query("SELECT SENDMSG FROM T_KENSAHEAD WHERE KEYNO='00000007'"), "old");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM T_KANJYA"), "0");
}

} // namespace
} // namespace qz::healthcheck
