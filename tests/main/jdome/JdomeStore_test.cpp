/*
 * Runs the store checks on a map of field texts, so no window is needed, then the age count on
 * plain date strings, and last a full store into a test database. The check cases start from an
 * entry that passes and spoil one field, so a failure can be laid to that field. The store case
 * builds a request from header and controls, hands it to StoreRecord and reads the rows back by
 * SQL; its expected counts rest on the rows the fixture puts in first.
 */
#include "main/jdome/JdomeStore.h"

#include "tests/base/database/DbFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace qz::jdome {
namespace {

using Fields = std::map<std::string, std::string, std::less<>>;

Fields GoodEntry()
{
    return {{"TxtKanjyaid", "123"}, {"TxtShimei", "山田 太郎"}, {"TxtShimeikana", "ﾔﾏﾀﾞ ﾀﾛｳ"}, {"OpSex", "1"},
            {"TxtBirth", "19500601"}, {"ChkDoui", "1"}, {"TxtKensaYmd", "20240105"}, {"TxtCm", "170.5"},
            {"TxtKg", "60"}, {"TxtBP1", "120"}, {"TxtBP2", "80"}, {"TxtA1c", "6.5"}};
}

// Gives the first failed check, or nothing when the entry passes. A field missing from the map
// reads as empty text.
std::optional<qz::healthcheck::CheckFailure> Check(const Fields& f)
{
    return qz::healthcheck::RunHeaderChecks(JdomeStoreChecks(), [&](std::string_view name) {
        // The std::less<> in Fields lets find take the string_view as it is; with the default
        // comparator this would not compile.
        auto it = f.find(name);
        return it == f.end() ? std::string() : it->second;
    });
}

TEST(JdomeStoreChecks, BadEntriesGiveMessageFocusAndTab)
{
    EXPECT_EQ(JdomeStoreChecks().size(), 27u);
    // The unspoiled entry has to pass first, or the cases below could fail for a reason other than
    // their own field.
    ASSERT_FALSE(Check(GoodEntry()));
    struct Case {
        const char* field;
        const char* text;
        const char* message;  // nullptr: accepted
        // The defaults stand for a failure that names no box and no tab, as with OpSex and
        // ChkDoui.
        const char* focus = "";
        int tab = -1;
    };
    // The upper limits are looser than the messages read: 999.95 and 999.99 pass, and 1000 is the
    // first value here to be refused.
    const Case cases[] = {
        {"TxtKanjyaid", "  ", "患者IDを入力して下さい。", "TxtKanjyaid"},
        {"TxtShimeikana", "ﾔﾏﾀﾞ　", "氏名かなが半角ではありません。", "TxtShimeikana"},
        {"OpSex", "", "性別を選択して下さい。"},
        {"TxtBirth", "19000601", "生年月日の入力形式を確認して下さい。", "TxtBirth"},
        {"TxtBirth", "19010101", nullptr},
        {"ChkDoui", "", "同意取得にチェックを入れて下さい。"},
        {"TxtKensaYmd", "", "診察日を入力して下さい。", "TxtKensaYmd"},
        {"TxtKensaYmd", "2024/01/05", "診察日は西暦8桁で入力して下さい。", "TxtKensaYmd"},
        {"TxtKensaYmd", "20240230", "診察日の入力形式を確認して下さい。", "TxtKensaYmd"},
        {"TxtCm", "", "身長を入力して下さい。", "TxtCm", 0},
        {"TxtCm", "1７0", "身長を数字で入力して下さい。", "TxtCm", 0},
        {"TxtCm", "0", nullptr},
        {"TxtCm", "-0.5", "身長を (0.0～999.9) で入力して下さい。", "TxtCm", 0},
        {"TxtCm", "1000", "身長を (0.0～999.9) で入力して下さい。", "TxtCm", 0},
        {"TxtCm", "999.95", nullptr},
        {"TxtKg", "abc", "体重を数字で入力して下さい。", "TxtKg", 0},
        {"TxtBP1", " ", "収縮期血圧を入力して下さい。", "TxtBP1", 4},
        {"TxtBP2", "1000", "拡張期血圧を (0～999) で入力して下さい。", "TxtBP2", 4},
        {"TxtBP2", "999.99", nullptr},
        {"TxtA1c", "", "HbA1cを入力して下さい。", "TxtA1c", 4},
        {"TxtA1c", "100", "HbA1cを (0.0～99.9) で入力して下さい。", "TxtA1c", 4},
        {"TxtA1c", "99.9", nullptr},
    };
    for (const Case& k : cases) {
        Fields f = GoodEntry();
        f[k.field] = k.text;
        const auto failed = Check(f);
        if (!k.message) {
            EXPECT_FALSE(failed) << k.field << " " << k.text << ": " << failed->message;
            continue;
        }
        ASSERT_TRUE(failed) << k.field << " " << k.text;
        EXPECT_EQ(failed->message, k.message);
        EXPECT_EQ(failed->focus, k.focus) << k.message;
        EXPECT_EQ(failed->tab, k.tab) << k.message;
    }
    // Checks run in their order: the ID before the measurements.
    Fields f = GoodEntry();
    f["TxtA1c"] = "";
    f["TxtKanjyaid"] = "";
    EXPECT_EQ(Check(f)->message, "患者IDを入力して下さい。");
}

TEST(JdomeStoreChecks, AgeCountsWholeYears)
{
    // 2024 - 1950 is 74, but 0531 comes before the birthday 0601, so one year is taken off; the
    // next day gives the full 74.
    EXPECT_EQ(JdomeAge("19500601", "20240531"), 73);
    EXPECT_EQ(JdomeAge("19500601", "20240601"), 74);
    EXPECT_EQ(JdomeAge(" 1950-06-01 ", "20240601"), 0);  // the box's text is no number
    EXPECT_EQ(JdomeAge("1950/06/01", "20240601"), 0);
    EXPECT_EQ(JdomeAge("19501301", "20240601"), 0);
    EXPECT_EQ(JdomeAge("", "20240601"), 0);
    // A birth date after today counts below zero: one day gives -1, also across a year's end.
    EXPECT_EQ(JdomeAge("20240602", "20240601"), -1);
    EXPECT_EQ(JdomeAge("20250101", "20241231"), -1);
}

class JdomeStoreTest : public qz::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        header("00000007", "", "20240105", "2380", "30");
        // An item of another code and a stale lab value the window no longer shows.
        db.exec("INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSADT) VALUES "
                "('00000007', '0001', '2380550', '220'), ('00000007', '0002', '9999999', 'x')");
    }
};

TEST_F(JdomeStoreTest, StoreWritesPatientAndTheControlsAs84Items)
{
    // Only a few controls are set; the others still become items, an unanswered group as "0" and
    // an empty box as "".
    JdomeControls c;
    c.consent = true;
    c.setText("TxtCm", " 170.5");
    c.setText("TxtA1c", "6.5");
    c.choose("OpYouKaigo", 11);
    c.tick("ChkShindanN", 5, true);
    const JdomeHeader header{" 123 ", "山田 太郎 ", "ﾔﾏﾀﾞ", 2, "19500601", "20240105"};

    auto request = JdomeStoreRequest("00000007", header, c, "J-DOME");
    ASSERT_EQ(request.items.size(), 84u);
    EXPECT_EQ(request.line.kanjyaId, " 123 ");  // the lines carry the ID as typed
    ASSERT_EQ(qz::healthcheck::StoreRecord(db, request), qz::healthcheck::StoreResult::Stored);

    EXPECT_EQ(value("SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO = '00000007'"), "20");
    EXPECT_EQ(value("SELECT KANJYAID || '|' || SHIMEI || '|' || SEX FROM T_KENSAHEAD"), "123|山田 太郎|2");
    EXPECT_EQ(value("SELECT BIRTHYMD FROM T_KANJYA WHERE KANJYAID = '123'"), "19500601");
    // The 84 items take over the old 2380550 row and add 83 new ones; with the untouched 9999999
    // row that makes 85.
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO = '00000007'"), "85");
    auto item = [&](const char* code) {
        // In SQLite a NULL operand makes the whole || result NULL, so a missing unit is turned
        // into empty text.
        return value(std::string("SELECT KENSADT || '|' || KENSANAME || '|' || IFNULL(TANI, '') || '|' || KAISYA "
                                 "FROM T_KENSABODY WHERE KENSACD = '") + code + "'");
    };
    EXPECT_EQ(item("2380000"), "1|同意取得||HVM");
    EXPECT_EQ(item("2380010"), " 170.5|身長|cm|HVM");
    EXPECT_EQ(item("2380540"), "6.5|HbA1c|%|HVM");
    EXPECT_EQ(item("2380800"), "11|要介護度||HVM");
    EXPECT_EQ(item("2380300"), "1|脳卒中の診断「あり」5||HVM");
    EXPECT_EQ(item("2380030"), "0|当院への糖尿病通院歴||HVM");
    EXPECT_EQ(item("2380550"), "|総コレステロール|mg/dL|HVM") << "an emptied box empties the stored value";
    // New rows are numbered on from the highest RENBAN in the record: after 0002 the 83 new rows
    // take 0003 to 0085, and this code comes last.
    EXPECT_EQ(value("SELECT RENBAN FROM T_KENSABODY WHERE KENSACD = '2380830'"), "0085");

    // A second store rewrites the same rows.
    ASSERT_EQ(qz::healthcheck::StoreRecord(db, request), qz::healthcheck::StoreResult::Stored);
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO = '00000007'"), "85");
}

} // namespace
} // namespace qz::jdome
