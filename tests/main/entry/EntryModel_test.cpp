#include "main/entry/EntryModel.h"

#include "base/database/Kanjya.h"
#include "base/foundation/SettingsTables.h"
#include "main/database/PendingSends.h"
#include "tests/base/database/DbFixture.h"

namespace qz::entry {
namespace {

// Row 1 typed, row 2 without a code, row 3 a pull-down of three choices, row 4 typed.
qz::SettingsTable Table()
{
    qz::SettingsTable t;
    const char* rows[][4] = {{"E01", "身長", "1", ""}, {"", "空き", "", ""},
                             {"E03", "尿糖", "2", "-_+_++"}, {"E04", "所見", "", ""}};
    int n = 1;
    for (auto& r : rows) {
        for (int c = 0; c < 4; ++c) t.SetCell(n, c, r[c]);
        ++n;
    }
    t.SetCount(4);
    return t;
}

class EntryModelTest : public qz::test::DbTest {
protected:
    EntryModel Model(EntryKind kind = EntryKind::First)
    {
        EntryModel::Context ctx;
        ctx.db = &db;
        ctx.send = [this](const std::string& key) {
            sent.push_back(key);
            return sendCode;
        };
        ctx.sendText = [](int code) { return code == 0 ? std::string() : "送信エラー" + std::to_string(code); };
        EntryModel m(ctx, table, kind);
        m.id = "123";
        m.ymd = "20240506";
        m.time = "101500";
        return m;
    }
    std::string head(const std::string& key, const std::string& column)
    {
        return value("SELECT " + column + " FROM T_KENSAHEAD WHERE KEYNO = ?", {key});
    }
    int heads() { return std::stoi(value("SELECT COUNT(*) FROM T_KENSAHEAD")); }

    qz::SettingsTable table = Table();
    std::vector<std::string> sent;
    int sendCode = 0;
};

TEST_F(EntryModelTest, RowsFollowTheTableAndTheWindowKind)
{
    auto first = EntryRowsFrom(table, EntryKind::First);
    ASSERT_EQ(first.size(), 80u);
    EXPECT_TRUE(first[0].shown && first[0].usable && !first[0].pullDown);
    EXPECT_TRUE(first[1].shown && !first[1].usable);
    EXPECT_EQ(first[2].choices, (std::vector<std::string>{"", "-", "+", "++"}));
    EXPECT_FALSE(first[4].shown);
    auto second = EntryRowsFrom(table, EntryKind::Second);
    EXPECT_FALSE(second[2].pullDown);
    EXPECT_EQ(CountChoices().size(), 9u);
    EXPECT_EQ(CountChoices()[2], "3回目");
}

TEST_F(EntryModelTest, StoreWritesHeaderCountAndNonEmptyRows)
{
    struct Case {
        int count;
        const char* komoku08;
    } cases[] = {{3, "3"}, {1, "1"}, {-1, ""}};
    int day = 10;
    for (const auto& c : cases) {
        EntryModel m = Model();
        m.ymd = "202405" + std::to_string(day++);
        m.count = c.count;
        m.values[0] = "170.5\r\ncm";
        m.values[1] = "ignored";   // row without a code
        m.values[2] = "+";
        m.values[3] = "   ";       // blanks only
        EntryMessage r = m.store(false);
        EXPECT_EQ(r.text, "更新完了しました。");
        ASSERT_EQ(m.shownKey.size(), 8u);
        EXPECT_EQ(head(m.shownKey, "KOMOKU08"), c.komoku08) << c.count;
        EXPECT_EQ(head(m.shownKey, "KENSAKIKICD") + head(m.shownKey, "KENSAKIKINAME") + head(m.shownKey, "KENTAINO"),
                  "9998手入力000000");
        EXPECT_EQ(head(m.shownKey, "STATUS"), "20");
        EXPECT_EQ(rows("SELECT RENBAN, KENSACD, KENSADT, KAISYA FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN",
                       {m.shownKey}),
                  (std::vector<std::string>{"0001|E01|170.5cm|HVM", "0002|E03|+|HVM"}));
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(EntryModelTest, StoreUpdatesTheSetFoundNowAndKeepsItemsWhenNothingTyped)
{
    // The second window looks the patient up before the first window stores the set.
    EntryModel b = Model(EntryKind::Second);
    b.lookUp();
    EXPECT_FALSE(b.stored());

    EntryModel a = Model();
    a.id = "000123";   // stored in number form; the look-up must still find it
    a.count = 2;
    a.values[0] = "1";
    a.store(false);
    const std::string key = a.shownKey;
    EntryModel again = Model();
    again.id = "000123";
    again.lookUp();
    EXPECT_EQ(again.storedKeyNo(), key);

    // The second window stores as its look-up left it: a new set, the first window's set keeps
    // its items; storing again updates that new set.
    b.time = "120000";
    b.values[0] = "2";
    b.store(false);
    const std::string own = b.shownKey;
    EXPECT_NE(own, key);
    EXPECT_EQ(heads(), 2);
    EXPECT_EQ(value("SELECT KENSADT FROM T_KENSABODY WHERE KEYNO = ?", {key}), "1");
    EXPECT_EQ(head(own, "KOMOKU08"), "<null>") << "the second window never writes the count";
    b.values[0] = "3";
    b.store(false);
    EXPECT_EQ(b.shownKey, own);
    EXPECT_EQ(heads(), 2);

    // Looked up again it finds its patient's last set of the day and stores into it, count kept.
    EntryModel b2 = Model(EntryKind::Second);
    b2.lookUp();
    ASSERT_TRUE(b2.stored());
    b2.time = "130000";
    b2.values.assign(b2.values.size(), std::string());
    b2.store(false);
    EXPECT_EQ(heads(), 2);
    EXPECT_EQ(head(b2.shownKey, "KENSAHM"), "130000");

    // Another date is another set.
    EntryModel c = Model();
    c.ymd = "20240507";
    c.store(false);
    EXPECT_NE(c.shownKey, key);
    EXPECT_EQ(heads(), 3);
}

// A set that a target took, stored again: with another value the target's mark goes, so that the
// next send gives it the new value; stored as it was, the mark stays.
TEST_F(EntryModelTest, StoringASetAgainWithAnotherValueForgetsWhatTheTargetsTook)
{
    qz::db::CreatePendingSendsTable(db);
    EntryModel m = Model();
    m.values[0] = "170";
    m.store(false);
    const std::string key = m.shownKey;
    qz::db::MarkTargetDelivered(db, key, "WOLFEdit");
    m.store(false);
    EXPECT_EQ(m.shownKey, key);
    EXPECT_TRUE(qz::db::TargetDelivered(db, key, "WOLFEdit"));
    m.values[0] = "171";
    m.store(false);
    EXPECT_EQ(m.shownKey, key);
    EXPECT_FALSE(qz::db::TargetDelivered(db, key, "WOLFEdit"));
}

TEST_F(EntryModelTest, LookUpShowsTheSetOrKeepsTypedValuesByWindow)
{
    qz::db::KanjyaSave(db, "123", "検査　太郎", "ｹﾝｻ ﾀﾛｳ", "1", "19700101", "");
    EntryModel a = Model();
    a.count = 3;
    a.values[0] = "170";
    a.values[2] = "++";
    a.store(false);

    EntryModel shown = Model();
    shown.count = -1;
    shown.lookUp();
    EXPECT_TRUE(shown.stored());
    EXPECT_EQ(shown.count, 3);
    EXPECT_EQ(shown.values[0], "170");
    EXPECT_EQ(shown.values[2], "++");

    EntryModel opened = Model();
    opened.id.clear();
    opened.showSet(a.shownKey);
    EXPECT_EQ(opened.id, "123");
    EXPECT_EQ(opened.name, "検査　太郎");
    EXPECT_EQ(opened.ymd, "20240506");

    for (EntryKind kind : {EntryKind::First, EntryKind::Second}) {
        EntryModel m = Model(kind);
        m.ymd = "20240601";
        m.values[0] = "typed";
        m.lookUp();
        EXPECT_EQ(m.values[0], kind == EntryKind::First ? "typed" : "");
    }
    EntryModel empty = Model();
    empty.id = "  ";
    EXPECT_EQ(empty.patientCheck().text, "患者IDを入力してください。");
    empty.id = "1";
    empty.time = " ";
    EXPECT_EQ(empty.checkInput().focus, EntryMessage::Focus::Time);
}

TEST_F(EntryModelTest, AutomaticSendStoresTheStatusOfItsCode)
{
    struct Case {
        int code;
        const char* status;
        bool ok;
    } cases[] = {{0, "30", true}, {5, "35", false}, {95, "90", false}, {-1, "20", false}};
    int day = 10;
    for (const auto& c : cases) {
        sendCode = c.code;
        EntryModel m = Model();
        m.ymd = "202405" + std::to_string(day++);
        m.values[0] = "1";
        EntryMessage r = m.store(true);
        EXPECT_EQ(r.ok(), c.ok) << c.code;
        EXPECT_EQ(r.text == "更新・送信完了しました。", c.ok) << c.code;
        EXPECT_EQ(head(m.shownKey, "STATUS"), c.status) << c.code;
        EXPECT_TRUE(m.id.empty() && m.values[0].empty()) << "inputs cleared, the key stays";
        EXPECT_EQ(m.shownKey, sent.back());
    }
    EntryModel unsent = Model();
    EXPECT_EQ(unsent.send().text, "入力中のため出力できません。更新ボタンでデータを更新してください。");
}

TEST_F(EntryModelTest, FailingDatabaseStoresNothingAndSaysSo)
{
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON T_KENSABODY BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EntryModel m = Model();
    m.values[0] = "1";
    EntryMessage r = m.store(true);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.text.find("disk full"), std::string::npos);
    EXPECT_EQ(heads(), 0) << "the header went back with the items";
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(m.stored());
}

} // namespace
} // namespace qz::entry
