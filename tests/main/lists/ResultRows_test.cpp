/*
 * Checks the result lists and the per-patient summary by writing header rows straight into
 * T_KENSAHEAD, running FillResultList or BuildSummary on the same connection and comparing the
 * outcome with literal values. The day is passed in as text, so no result depends on the clock.
 * Patients are saved separately with KanjyaSave, because a header row carries only an ID and the
 * name has to be looked up. Row keys are compared in list order, so those checks cover sorting as
 * well as filtering.
 */
#include "base/database/Kanjya.h"
#include "main/mainwindow/lists/ResultRows.h"
#include "tests/base/database/DbFixture.h"

namespace {

using namespace qz::lists;
using qz::test::DbTest;
using Rows = std::vector<std::string>;

constexpr const char* kToday = "20240514";

class ListTest : public DbTest {
protected:
    // A header of today's list; the other columns as given.
    void head(const std::string& key, const std::string& status, const std::string& pid = "",
              const std::string& ymd = kToday, const std::string& remark = "", const std::string& orderNo = "",
              const std::string& orderValue = "")
    {
        qz::sql::Statement st(db, "INSERT INTO T_KENSAHEAD (KEYNO, KENSAKIKINAME, KENSAYMD, KENSAHM, KENTAINO,"
                                  " STATUS, KANJYAID, KOMOKU02, KOMOKU04, KOMOKU09) VALUES (?,?,?,?,?,?,?,?,?,?)");
        // The sample number is S plus what follows the sixth character of the key, so 00000002
        // gives S02, which the number column test expects. A key shorter than six characters would
        // make substr throw.
        st.bindAll(key, std::string("血算"), ymd, std::string("101500"), "S" + key.substr(6), status, pid, remark,
                   orderNo, orderValue);
        st.run();
    }
    ResultList fill(ListKind kind = ListKind::Today, ListOptions o = {}, SearchCriteria s = {})
    {
        return FillResultList(db, kind, o, kToday, s);
    }
    static Rows keys(const ResultList& l)
    {
        Rows out;
        // The order of the list is kept, so a comparison fails on wrong sorting too.
        for (const auto& r : l.rows) out.push_back(r.keyNo);
        return out;
    }
};

TEST_F(ListTest, EmptyDayAndColumns)
{
    auto l = fill();
    EXPECT_TRUE(l.rows.empty());
    EXPECT_EQ(l.headers, (std::array<std::string, 7>{"検査番号", "検査名", "検査日", "検体No", "状況", "患者番号", "氏名"}));
    ListOptions jdome;
    jdome.jdome = true;
    // Both captions are joined so that one comparison covers columns 0 and 2.
    EXPECT_EQ(fill(ListKind::Today, jdome).headers[0] + fill(ListKind::Today, jdome).headers[2], "入力番号入力日");
}

TEST_F(ListTest, MarksColoursAndNameCheck)
{
    // The kana is stored with a full-width blank, yet the remark ヤマダタロウ without one counts as the
    // same name and gets no ▲.
    qz::db::KanjyaSave(db, "P1", "山田 太郎", "ヤマダ　タロウ", "1", "", "");
    struct Case { const char* status; const char* remark; const char* text; RowColour colour; };
    // A differing remark replaces the ○ or the blank in front of the text by ▲ but leaves the
    // colour alone. The marks ● and × of statuses 99 and 98 win over the name check.
    const Case cases[] = {
        {"30", "", "○送信済", RowColour::Blue},       {"30", "スズキ", "▲送信済", RowColour::Blue},
        {"20", "スズキ", "▲検査済", RowColour::Default}, {"20", "ヤマダタロウ", "　検査済", RowColour::Default},
        {"20", "ヤマダ タロウ", "▲検査済", RowColour::Default},  // a blank in the remark always differs
        {"99", "スズキ", "●エラー", RowColour::Red},    {"35", "", "　送信エラー", RowColour::Default},
        {"90", "", "　　", RowColour::Default},          {"98", "スズキ", "×削除済", RowColour::Yellow},
    };
    ListOptions showDeleted;
    // Without this the case with status 98 would give no row at all.
    showDeleted.deleteDisp = "0";
    for (const auto& c : cases) {
        // Each case reuses key 00000001, so the former row has to go before the check for exactly
        // one row can hold.
        db.exec("DELETE FROM T_KENSAHEAD");
        head("00000001", c.status, "P1", kToday, c.remark);
        auto l = fill(ListKind::Today, showDeleted);
        ASSERT_EQ(l.rows.size(), 1u) << c.status;
        EXPECT_EQ(l.rows[0].statusText, c.text) << c.status << "/" << c.remark;
        EXPECT_EQ(l.rows[0].colour, c.colour) << c.status;
        // The search list never shows the name-check mark.
        SearchCriteria s{kToday, kToday};
        auto found = FillResultList(db, ListKind::Search, showDeleted, kToday, s);
        // at(0) throws on an empty result, so the plain index in the next check is in range once
        // this line has passed.
        EXPECT_EQ(found.rows.at(0).statusText.find("▲"), std::string::npos) << c.status;
        EXPECT_EQ(found.rows[0].nameText, l.rows[0].nameText) << "the remark still shows";
    }
}

TEST_F(ListTest, DeletedRecordsHiddenUnlessDeleteDispReadsAsFalse)
{
    head("00000001", "98");
    head("00000002", "20");
    // Text that is no number, even an empty one, hides the deleted record just as a non-zero
    // number does.
    for (const char* value : {"1", "", "x", "True", "-1"}) {
        ListOptions o;
        o.deleteDisp = value;
        EXPECT_EQ(keys(fill(ListKind::Today, o)), Rows{"00000002"}) << value;
    }
    // "0", another number equal to zero or the word False in any case reads as false.
    for (const char* value : {"0", "False", "false", "0.0"}) {
        ListOptions o;
        o.deleteDisp = value;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(keys(fill(ListKind::Today, o)), (Rows{"00000002", "00000001"})) << value;
    }
}

TEST_F(ListTest, NameColumnAgeAroundABirthday)
{
    qz::db::KanjyaSave(db, "P1", "山田", "ヤマダ", "1", "19800515", "");
    qz::db::KanjyaSave(db, "P2", "鈴木", "スズキ", "2", "", "");
    // Born one day after the first test day: the years differ by 0 and the birthday is still
    // ahead, so the age shown is -1.
    qz::db::KanjyaSave(db, "P3", "未来", "ミライ", "2", "20240515", "");
    struct Case { const char* pid; const char* remark; const char* today; const char* want; };
    // P1 turns 44 on 15 May 2024 and is 43 the day before. P2 has no birth date and so gets no age
    // brackets, while a remark still gets its own, placed before the age.
    const Case cases[] = {
        {"P1", "", "20240514", "山田(43)"}, {"P1", "", "20240515", "山田(44)"},
        {"P1", "ベツ", "20240515", "山田(ベツ)(44)"}, {"P2", "ベツ", "20240515", "鈴木(ベツ)"},
        {"P2", "", "20240515", "鈴木"}, {"P3", "", "20240514", "未来(-1)"}, {"0", "", "20240514", ""},
    };
    for (const auto& c : cases) {
        db.exec("DELETE FROM T_KENSAHEAD");
        // The record is dated on the case's own day, or the list for 15 May would not contain it.
        head("00000001", "20", c.pid, c.today, c.remark);
        auto l = FillResultList(db, ListKind::Today, {}, c.today);
        ASSERT_EQ(l.rows.size(), 1u);
        EXPECT_EQ(l.rows[0].nameText, c.want) << c.pid << " on " << c.today;
    }
    // 30 February does not exist, so there is no age rather than one from a shifted date.
    EXPECT_EQ(AgeYears("1980/02/30", "20240514"), std::nullopt);
}

TEST_F(ListTest, EveryRowGetsItsOwnPatientAcrossManyPatients)
{
    // More patients than one patient query takes, repeats, IDs without a patient, and IDs that
    // differ only in leading zeros.
    qz::sql::Transaction tx(db);
    // Ten numbers are left out (5, 28 and so on up to 212), which gives records whose patient is
    // missing. The names are saved with a blank at each end, and the list is expected to trim
    // them.
    for (int p = 0; p < 230; ++p)
        if (p % 23 != 5)
            qz::db::KanjyaSave(db, "P" + std::to_string(p), " 名" + std::to_string(p) + " ", "カナ", "1", "", "");
    qz::db::KanjyaSave(db, "007", "ゼロ付き", "", "1", "", "");
    for (int r = 1; r <= 300; ++r) {
        char key[16];
        std::snprintf(key, sizeof key, "%08d", r);
        // Every fiftieth record asks for 7, though only 007 is saved, and must stay without a
        // name. Numbers past 230 start over, so records 2 and 232 share patient P2.
        head(key, "20", r % 50 == 0 ? std::string("7") : r % 50 == 1 ? "007" : "P" + std::to_string(r % 230));
    }
    tx.commit();
    auto l = fill();
    ASSERT_EQ(l.rows.size(), 300u);
    for (const auto& row : l.rows) {
        int r = std::stoi(row.keyNo);
        int p = r % 230;
        // This repeats the choice made when the records were written: record 28 has the missing
        // patient P28 and expects an empty name, record 232 expects 名2.
        std::string want = r % 50 == 0 ? "" : r % 50 == 1 ? "ゼロ付き" : p % 23 == 5 ? "" : "名" + std::to_string(p);
        EXPECT_EQ(row.nameText, want) << row.keyNo << " " << row.kanjyaId;
    }
}

TEST_F(ListTest, NumberColumnAndItsHeaderFollowTheFirstRow)
{
    // The highest key comes first, so this record decides the caption of the whole number column.
    head("00000003", "20", "", kToday, "", "R-1", "BC");
    head("00000002", "20", "", kToday, "", "  ", "");
    head("00000001", "20", "", kToday, "", "R-2", " ");
    auto l = fill();
    EXPECT_EQ(l.headers[3], "オーダNo");
    EXPECT_EQ(l.rows[0].number, "R-1【BC】");
    EXPECT_EQ(l.rows[1].number, "S02") << "an order number of blanks counts as empty";
    EXPECT_EQ(l.rows[2].number, "R-2");
    EXPECT_EQ(l.rows[0].dateTime, "2024/05/14 10:15:00");
    // With its order number gone the first row turns the caption back to 検体No, although the last
    // row still has R-2.
    db.exec("UPDATE T_KENSAHEAD SET KOMOKU04 = '' WHERE KEYNO = '00000003'");
    db.exec("UPDATE T_KENSAHEAD SET KENSAHM = '1015' WHERE KEYNO = '00000002'");
    l = fill();
    EXPECT_EQ(l.headers[3], "検体No");
    EXPECT_EQ(l.rows[1].dateTime, "2024/05/14 ") << "a time of the wrong length leaves the blank";
}

TEST_F(ListTest, DayRangesAndOrders)
{
    const char* dates[] = {"20240506", "20240507", "20240513", "20240514", "20240515"};
    int n = 0;
    // The comma operator raises n before the key is built, so the keys run from 1 to 5. The second
    // record gets patient 10 to tell text order from number order.
    for (const char* d : dates) ++n, head("0000000" + std::to_string(n), "20", std::to_string(n == 2 ? 10 : n), d);
    EXPECT_EQ(keys(fill(ListKind::Today)), Rows{"00000004"});
    EXPECT_EQ(keys(fill(ListKind::Yesterday)), Rows{"00000003"});
    // The week reaches back seven days, to 7 May inclusive; 6 May and tomorrow's record are left
    // out.
    EXPECT_EQ(keys(fill(ListKind::Week)), (Rows{"00000004", "00000003", "00000002"}));
    ListOptions o;
    // An unknown order still puts the newest record first. The last value holds SQL, and the later
    // checks still read the table.
    for (const char* order : {"0", "1", "", "9; DROP TABLE T_KENSAHEAD"}) {
        o.viewOrder = order;
        EXPECT_EQ(keys(fill(ListKind::Week, o)).front(), "00000004") << order;
    }
    o.viewOrder = "4";
    // Patient IDs sort as text in ascending order: 10, 3, 4.
    EXPECT_EQ(keys(fill(ListKind::Week, o)), (Rows{"00000002", "00000003", "00000004"})) << "\"10\" before \"3\"";
    o.viewOrder = "3";
    EXPECT_EQ(keys(fill(ListKind::Week, o)).front(), "00000004");
    EXPECT_EQ(std::string(OrderByClause("2")), "KENSAKIKINAME ASC, KENTAINO DESC, KEYNO DESC");
    EXPECT_EQ(std::string(OrderByClause("5")), "STATUS ASC");
}

TEST_F(ListTest, SearchConditions)
{
    head("00000001", "20", "00123", "20240501");
    head("00000002", "30", "123", "20240510");
    head("00000003", "98", "123", "20240512");
    head("00000004", "20", "", "20240512");
    struct Case { const char* from; const char* to; int status; std::optional<std::string> id; const char* deleteDisp;
                  Rows want; };
    // Status 0 or -1 sets no status condition, 4 finds status 30, and 6 finds status 98 only while
    // deleted records are shown. An empty start date drops the end date too: record 4 of 12 May
    // appears although the end is 10 May. No ID means any patient, while an empty ID finds only
    // records without one. IDs match exactly, so 123 does not find 00123.
    const Case cases[] = {
        {"20240501", "20240531", 0, std::nullopt, "1", {"00000004", "00000002", "00000001"}},
        {"20240510", "20240510", -1, std::nullopt, "1", {"00000002"}},
        {"", "20240510", 0, std::nullopt, "1", {"00000004", "00000002", "00000001"}},
        {"20240501", "20240531", 4, std::nullopt, "1", {"00000002"}},
        {"20240501", "20240531", 6, std::nullopt, "1", {}},
        {"20240501", "20240531", 6, std::nullopt, "0", {"00000003"}},
        {"20240501", "20240531", 0, "123", "0", {"00000003", "00000002"}},
        {"20240501", "20240531", 0, "00123", "1", {"00000001"}},
        {"20240501", "20240531", 0, "", "1", {"00000004"}},
        {"20240531", "20240501", 0, std::nullopt, "1", {}},
    };
    for (const auto& c : cases) {
        ListOptions o;
        o.deleteDisp = c.deleteDisp;
        SearchCriteria s{c.from, c.to, c.status, c.id};
        EXPECT_EQ(keys(FillResultList(db, ListKind::Search, o, kToday, s)), c.want)
            << c.from << "-" << c.to << " status " << c.status << " id " << c.id.value_or("-");
    }
}

TEST_F(ListTest, NoRowIsCutOffPastTenThousand)
{
    qz::sql::Transaction tx(db);
    for (int i = 1; i <= 10050; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%08d", i);
        head(key, "20");
    }
    tx.commit();
    auto l = fill();
    ASSERT_EQ(l.rows.size(), 10050u);
    // Newest come first, so a cut-off would lose the oldest key, which has to be last here.
    EXPECT_EQ(l.rows.back().keyNo, "00000001");
}

TEST_F(ListTest, SummaryTakesTheLatestRecordPerSlot)
{
    qz::db::KanjyaSave(db, "P1", "山田", "ヤマダ", "1", "", "");
    // Slots count from 1, so eleven elements are needed for slot 10 to be a valid index.
    std::array<SlotInfo, 11> slots{};
    slots[1] = {"0020", "血算"};
    slots[2] = {"0020", "血算2"};
    slots[10] = {"0150", "肺機能"};
    auto add = [&](const std::string& key, const std::string& pid, const std::string& kiki, const std::string& st) {
        qz::sql::Statement s(db, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, KENSAKIKICD, STATUS)"
                                 " VALUES (?, ?, ?, ?, ?)");
        s.bindAll(key, pid, std::string(kToday), kiki, st).run();
    };
    add("00000001", "P1", "0020", "20");
    add("00000002", "P1", "0020", "30");
    add("00000003", "P1", "0150", "99");
    add("00000004", "P2", "7777", "20");
    add("00000005", "", "0020", "20");
    add("00000006", "P3", "0020", "98");
    auto t = BuildSummary(db, kToday, std::nullopt, slots, 10, "1");
    // The rows are the empty ID, P1 and P2 in ID order. P3 has only a deleted record and gets no
    // row until deleted ones are shown.
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].kanjyaId, "");
    EXPECT_EQ(t.rows[1].kanjyaId + "|" + t.rows[1].name, "P1|山田");
    // Records 1 and 2 fall into the same slot, and the later one with status 30 replaces the
    // first.
    EXPECT_EQ(t.rows[1].cells[1].keyNo + "|" + t.rows[1].cells[1].status, "00000002|30");
    EXPECT_FALSE(t.rows[1].cells[2].placed()) << "the lower slot of one instrument takes the records";
    EXPECT_EQ(t.rows[1].cells[10].keyNo, "00000003");
    EXPECT_EQ(t.rows[2].kanjyaId, "P2");
    // Instrument 7777 belongs to no slot, so P2 keeps its row with every cell empty.
    for (int c = 1; c <= 10; ++c) EXPECT_FALSE(t.rows[2].cells[c].placed());
    // With nine slots in use the record for slot 10 is not placed, but its patient's row remains.
    EXPECT_EQ(BuildSummary(db, kToday, std::nullopt, slots, 9, "1").rows[1].cells[10].placed(), false);
    EXPECT_EQ(BuildSummary(db, kToday, std::nullopt, slots, 10, "0").rows.size(), 4u);
    EXPECT_EQ(BuildSummary(db, kToday, std::string("P1"), slots, 10, "1").rows.size(), 1u);
    EXPECT_TRUE(BuildSummary(db, "", std::nullopt, slots, 10, "1").rows.empty());
}

} // namespace
