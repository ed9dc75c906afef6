/*
 * Tests the list of one patient's records on one day, straight on the model and without a window.
 * The fixture fills a database, and each test makes models on it, opens a day and then redisplays,
 * moves between days, updates, deletes, sends or changes a glucose item. Results are read from the
 * model's lists and caption, from the tables and from the prompter, which is shared by the models
 * of a test and keeps their messages and questions in order. A day has to be opened before the
 * moves and changes, as they work from what it listed.
 */
#include "main/detail/SameDayModel.h"
#include "tests/main/detail/DetailFixture.h"

#include <gtest/gtest.h>

namespace qz::detail {
namespace {

using test::DetailDb;
using test::FakePrompter;
using test::Head;

// Keeps the model's order, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> Keys(const SameDayModel& m)
{
    std::vector<std::string> keys;
    for (const auto& d : m.days()) keys.push_back(d.keyNo);
    return keys;
}

// Gives the rows the text that Send takes, key and code joined by a hyphen. An item without a code
// ends in the hyphen, as in 00000023-.
std::vector<std::string> ItemTexts(const SameDayModel& m)
{
    std::vector<std::string> texts;
    for (const auto& i : m.items()) texts.push_back(ItemRowText(i.keyNo, i.code));
    return texts;
}

// Gives the present list in the form Redisplay takes, so a test can change one tick and hand it
// back.
std::vector<DayTick> Ticks(const SameDayModel& m)
{
    std::vector<DayTick> t;
    for (const auto& d : m.days()) t.push_back({d.keyNo, d.ticked});
    return t;
}

// Patient P1 on three days D1 < D2 < D3. D1 and D2 each hold two records at 09:30 (k1 < k2, two
// instruments) and one at 14:15; D3 one record. Other patients and other days around them.
class SameDayTest : public ::testing::Test {
protected:
    // With bases 10 and 20 the keys run from 00000011 to 00000013 on the first day and from
    // 00000021 to 00000023 on the second.
    void SetUp() override
    {
        qz::sql::Transaction tx(data.db());   // one commit keeps the set-up quick
        for (const auto& [day, base] : {std::pair{"20261201", 10}, std::pair{"20261215", 20}}) {
            std::string k1 = "000000" + std::to_string(base + 1), k2 = "000000" + std::to_string(base + 2),
                        k3 = "000000" + std::to_string(base + 3);
            // The records go in latest first, and the first record's items with 0002 before 0001,
            // so a correct order in the tests must come from the model and not from the order of
            // storing.
            data.AddHead({k3, "P1", day, "141500", "1590", "Cr", "20", {}});
            // This record has status 30, the others 20, which lets the update test see a sent
            // record fall back. The third record has no barcode.
            data.AddHead({k2, "P1", day, "093000", "2360", "DCA", "30", {{"KOMOKU09", "B-" + k2}}});
            data.AddHead({k1, "P1", day, "093000", "0490", "XT", "20", {{"KOMOKU09", "B-" + k1}}});
            data.AddItem(k1, "0002", "0490002", "RBC", "4.5");
            data.AddItem(k1, "0001", "0490001", "WBC", "6.1");
            data.AddItem(k2, "0001", "2360001", "HbA1c", "5.8");
            data.AddItem(k3, "0001", "", "no code", "1");
        }
        data.AddHead({"00000031", "P1", "20261220", "080000", "0490", "XT", "20", {}});
        // Another patient at the same date, time and instrument, who must not appear in P1's
        // lists.
        data.AddHead({"00000041", "P2", "20261215", "093000", "0490", "XT", "20", {}});
        data.AddPatient("P1", "山田花子", "2", "19800101");
        tx.commit();
    }
    // Each call makes a new model on the same database and prompter. Without a send function the
    // model has no way to send items.
    SameDayModel Model(DetailSettings s = {}, ItemSendFn send = {})
    {
        return SameDayModel(data.db(), std::move(s), prompter, std::move(send));
    }
    DetailDb data;
    FakePrompter prompter;
};

TEST_F(SameDayTest, ListsTheDaysRecordsWithTheirItemsEarliestFirst)
{
    auto m = Model();
    m.Open("P1", "20261215");
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"00000021", "00000022", "00000023"}));
    for (const auto& d : m.days()) EXPECT_TRUE(d.ticked);
    EXPECT_EQ(m.days()[1].kiki, "(2360) DCA");
    EXPECT_EQ(ItemTexts(m), (std::vector<std::string>{"00000021-0490001", "00000021-0490002", "00000022-2360001",
                                                      "00000023-"}));
    EXPECT_EQ(m.caption(), "検査日：2026/12/15  ( 3 件)");
    ASSERT_TRUE(m.barcode());
    EXPECT_EQ(*m.barcode(), "ﾊﾞｰｺｰﾄNo:B-00000022");   // the last listed record that has one
    EXPECT_EQ(m.patient().name, "山田花子");
    EXPECT_EQ(m.patient().sex, 2);
    EXPECT_TRUE(prompter.messages.empty());

    // A day without records is no error: the lists stay empty, the caption has no date and counts
    // 0, and there is no barcode line.
    auto empty = Model();
    empty.Open("P1", "20261216");
    EXPECT_TRUE(empty.days().empty());
    EXPECT_EQ(empty.caption(), "検査日：  ( 0 件)");
    EXPECT_FALSE(empty.barcode());
}

TEST_F(SameDayTest, DeletedRecordsOnlyWhenDeleteDispReadsFalse)
{
    // One record is marked deleted and another loses its status altogether, so that both ways of
    // being hidden are covered.
    qz::sql::Statement(data.db(), "UPDATE T_KENSAHEAD SET STATUS = '98' WHERE KEYNO = '00000022'").run();
    qz::sql::Statement(data.db(), "UPDATE T_KENSAHEAD SET STATUS = NULL WHERE KEYNO = '00000023'").run();
    auto hidden = Model();
    hidden.Open("P1", "20261215");
    EXPECT_EQ(Keys(hidden), (std::vector<std::string>{"00000021"}));   // no status counts as hidden too

    DetailSettings s;
    s.showDeleted = true;
    auto shown = Model(s);
    shown.Open("P1", "20261215");
    // With deleted records shown, all three come back, and the one with status 98 carries the mark
    // behind its instrument.
    ASSERT_EQ(shown.days().size(), 3u);
    EXPECT_EQ(shown.days()[1].kiki, "(2360) DCA [削除済]");
}

TEST_F(SameDayTest, RedisplayListsTheTickedRecordsItemsAndCountsThem)
{
    auto m = Model();
    m.Open("P1", "20261215");
    auto ticks = Ticks(m);
    // Unticking 00000023 leaves it in the list but takes its single item away: 4 items become 3.
    // The caption counts the ticked records, not the listed ones.
    ticks[2].ticked = false;
    ASSERT_TRUE(m.Redisplay(ticks));
    EXPECT_EQ(Keys(m).size(), 3u);
    EXPECT_FALSE(m.days()[2].ticked);
    EXPECT_EQ(m.items().size(), 3u);
    EXPECT_EQ(m.caption(), "検査日：2026/12/15  ( 2 件)");

    ticks[2].ticked = true;
    ASSERT_TRUE(m.Redisplay(ticks));
    EXPECT_EQ(m.items().size(), 4u);
    EXPECT_EQ(m.caption(), "検査日：2026/12/15  ( 3 件)");

    // Shown in another order (a sort): the order is kept; a record purged meanwhile drops out.
    qz::sql::Statement(data.db(), "DELETE FROM T_KENSAHEAD WHERE KEYNO = '00000022'").run();
    // Of the three keys handed in, 00000022 is gone from the table and 00000021 is unticked. Two
    // records stay listed in the given order, with the items of 00000023 alone and a count of 1.
    ASSERT_TRUE(m.Redisplay({{"00000023", true}, {"00000022", true}, {"00000021", false}}));
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"00000023", "00000021"}));
    EXPECT_EQ(ItemTexts(m), (std::vector<std::string>{"00000023-"}));
    EXPECT_EQ(m.caption(), "検査日：2026/12/15  ( 1 件)");

    auto before = Keys(m);
    // With nothing ticked the call refuses before it touches the list, so the operator keeps what
    // was on screen.
    EXPECT_FALSE(m.Redisplay({{"00000023", false}, {"00000021", false}}));
    EXPECT_EQ(prompter.last(), "チェックされていません。");
    EXPECT_EQ(Keys(m), before);
}

TEST_F(SameDayTest, WalksThePatientsDaysAndListsAReachedDayLatestFirst)
{
    auto m = Model();
    m.Open("P1", "20261215");
    // Open lists a day earliest first, but a day reached by Back or Next comes latest first, so
    // 14:15 now stands above the two records of 09:30.
    m.Back();
    EXPECT_EQ(m.shownYmd(), "20261201");
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"00000013", "00000012", "00000011"}));
    EXPECT_EQ(m.caption(), "検査日：2026/12/01  ( 3 件)");
    EXPECT_EQ(ItemTexts(m).front(), "00000013-");
    EXPECT_EQ(m.patient().name, "山田花子");

    // At the first day nothing changes but the barcode line, which is hidden.
    auto listed = Keys(m);
    auto caption = m.caption();
    m.Back();
    EXPECT_EQ(prompter.last(), "前のデータがありません。");
    EXPECT_EQ(prompter.icons.back(), MsgIcon::Critical);
    EXPECT_EQ(Keys(m), listed);
    EXPECT_EQ(m.caption(), caption);
    EXPECT_EQ(m.shownYmd(), "20261201");
    EXPECT_FALSE(m.barcode());

    // Each step starts from the day the one before it reached: from 20261201 forward twice, then
    // back once.
    const std::vector<std::pair<char, std::string>> walk = {{'N', "20261215"}, {'N', "20261220"}, {'B', "20261215"}};
    for (const auto& [dir, ymd] : walk) {
        dir == 'N' ? m.Next() : m.Back();
        EXPECT_EQ(m.shownYmd(), ymd);
    }
    // The walk ended on 20261215, so the first Next reaches the last day and the second finds
    // nothing and stays there.
    m.Next();
    m.Next();
    EXPECT_EQ(prompter.last(), "次のデータがありません。");
    EXPECT_EQ(m.shownYmd(), "20261220");
}

TEST_F(SameDayTest, DayMovesPassOverDeletedDaysAndStartFromAnEmptyDay)
{
    qz::sql::Statement(data.db(), "UPDATE T_KENSAHEAD SET STATUS = '98' WHERE KENSAYMD = '20261215'").run();
    auto m = Model();
    m.Open("P1", "20261216");   // nothing that day: no shown day
    // An empty day leaves no starting point. Back then finds nothing, and Next begins at the
    // patient's first day, 20261201, not at 20261220, the first one after the date asked for.
    m.Back();
    EXPECT_EQ(prompter.last(), "前のデータがありません。");
    m.Next();
    EXPECT_EQ(m.shownYmd(), "20261201");
    m.Next();                    // the deleted day is passed over
    EXPECT_EQ(m.shownYmd(), "20261220");

    DetailSettings s;
    s.showDeleted = true;
    auto all = Model(s);
    // With deleted records shown, the same day is no longer skipped, and its latest record, Cr at
    // 14:15, stands first.
    all.Open("P1", "20261201");
    all.Next();
    EXPECT_EQ(all.shownYmd(), "20261215");
    EXPECT_EQ(all.days().front().kiki, "(1590) Cr [削除済]");
}

TEST_F(SameDayTest, UpdateWritesThePatientIntoTheTickedRecordsOnly)
{
    // Fills the fields the patient form does not carry, so that the checks below can tell those
    // the update keeps from the one it empties.
    qz::sql::Statement(data.db(), "UPDATE T_KENSAHEAD SET KOMOKU06 = '03', KOMOKU04 = 'R1', KOMOKU05 = '再', "
                                  "KOMOKU08 = '2'").run();
    auto m = Model();
    m.Open("P1", "20261215");
    // The blanks around the ID are cut for the tables, but selectedKanjyaId returns it as typed.
    PatientInput in{" P7 ", "佐藤", "サトウ", 1};
    ASSERT_TRUE(m.Update(in, {"00000021", "00000022"}));
    EXPECT_EQ(prompter.questions.back(), "選択された検査データを更新します");
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_TRUE(m.dataEdited());
    EXPECT_EQ(m.selectedKanjyaId(), " P7 ");
    for (const char* key : {"00000021", "00000022"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(data.HeadValue(key, "KANJYAID"), "P7");
        EXPECT_EQ(data.HeadValue(key, "SHIMEI"), "佐藤");
        EXPECT_EQ(data.HeadValue(key, "SEX"), "1");
        EXPECT_EQ(data.HeadValue(key, "KOMOKU06"), "");   // the examiner is emptied
        EXPECT_EQ(data.HeadValue(key, "KENSAYMD"), "20261215");
        EXPECT_EQ(data.HeadValue(key, "KOMOKU05"), "再");
        EXPECT_EQ(data.HeadValue(key, "KOMOKU04"), "R1");
        EXPECT_EQ(data.HeadValue(key, "KOMOKU08"), "2");
    }
    EXPECT_EQ(data.HeadValue("00000022", "STATUS"), "20");   // sent falls back to checked
    // The record left out of the keys keeps its patient although it is listed on the same day.
    EXPECT_EQ(data.HeadValue("00000023", "KANJYAID"), "P1");
    // P7 was not in the patient table before, so the update must have added the patient there as
    // well as changing the records.
    qz::sql::Statement st(data.db(), "SELECT SHIMEI FROM T_KANJYA WHERE KANJYAID = 'P7'");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "佐藤");
}

TEST_F(SameDayTest, UpdateAndDeleteCheckFirstAndAskBeforeWriting)
{
    auto m = Model();
    m.Open("P1", "20261215");
    struct Case {
        PatientInput in;
        std::vector<std::string> keys;
        std::string message;
    };
    // Each case breaks one rule and keeps the others, so the message shows which check stopped it:
    // the ID, the sex, then the ticks.
    const std::vector<Case> cases = {
        {{"  ", "", "", 1}, {"00000021"}, "患者IDを入力して下さい。"},
        {{"P1", "", "", 0}, {"00000021"}, "性別を選択して下さい。"},
        {{"P1", "", "", 2}, {}, "チェックされていません。"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(m.Update(c.in, c.keys));
        EXPECT_EQ(prompter.last(), c.message);
    }
    EXPECT_FALSE(m.Delete({}));
    EXPECT_EQ(prompter.last(), "チェックされていません。");
    EXPECT_TRUE(prompter.questions.empty());   // no question before these checks

    // The two answers are used up by the Update and the Delete that follow. Later questions get a
    // yes, as the Delete after them shows.
    prompter.answers = {false, false};
    EXPECT_FALSE(m.Update({"P9", "", "", 2}, {"00000021"}));
    EXPECT_FALSE(m.Delete({"00000021"}));
    EXPECT_EQ(data.HeadValue("00000021", "KANJYAID"), "P1");
    EXPECT_EQ(data.HeadValue("00000021", "STATUS"), "20");

    ASSERT_TRUE(m.Delete({"00000021", "00000023"}));
    EXPECT_EQ(prompter.questions.back(), "選択された検査データを削除します");
    EXPECT_EQ(prompter.last(), "削除完了しました。");
    // Deleting marks the record and leaves its row in the table: STATUS becomes 98 and DELETEFLG
    // 1.
    EXPECT_EQ(data.HeadValue("00000021", "STATUS"), "98");
    EXPECT_EQ(data.HeadValue("00000023", "DELETEFLG"), "1");
    EXPECT_EQ(data.HeadValue("00000022", "STATUS"), "30");
    EXPECT_TRUE(m.dataEdited());
}

TEST_F(SameDayTest, ManyTickedRecordsAreAllWrittenAndAFailureWritesNone)
{
    std::vector<std::string> keys;
    qz::sql::Transaction tx(data.db());
    for (int i = 0; i < 120; ++i) {
        keys.push_back(std::to_string(50000000 + i));
        data.AddHead({keys.back(), "P5", "20261210", "100000", "0490", "XT", "20", {}});
    }
    // Committed before the model opens the day. The one transaction also spares 120 single
    // commits.
    tx.commit();
    auto m = Model();
    m.Open("P5", "20261210");
    ASSERT_EQ(m.days().size(), 120u);
    ASSERT_TRUE(m.Update({"P6", "", "", 2}, keys));
    EXPECT_EQ(data.HeadValue(keys.back(), "KANJYAID"), "P6");

    // A write refused half-way through leaves every record as it was and says so.
    qz::sql::Statement(data.db(), "CREATE TRIGGER refuse BEFORE UPDATE ON T_KENSAHEAD WHEN OLD.KEYNO = '" + keys[60] +
                                      "' BEGIN SELECT RAISE(ABORT, 'refused'); END").run();
    // The trigger refuses the record at index 60, after others in the list may already have been
    // written. The first one still having status 20 shows that the whole change was rolled back.
    EXPECT_FALSE(m.Delete(keys));
    EXPECT_EQ(prompter.icons.back(), MsgIcon::Critical);
    // The database's own text is passed on in the message, so the operator can see the cause.
    EXPECT_NE(prompter.last().find("refused"), std::string::npos);
    EXPECT_EQ(data.HeadValue(keys[0], "STATUS"), "20");
    // The trigger is still in place, so an update fails in the same way and the first record keeps
    // P6.
    EXPECT_FALSE(m.Update({"P7", "", "", 2}, keys));
    EXPECT_EQ(data.HeadValue(keys[0], "KANJYAID"), "P6");
    // Looks through all messages of the test, since a success text might have come before the
    // error.
    for (const auto& text : prompter.messages) EXPECT_NE(text, "削除完了しました。");
}

TEST_F(SameDayTest, SendGroupsAdjacentItemsOfOneRecordAndReportsAnyFailure)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    std::string failing;
    auto send = [&](const std::string& key, const std::vector<std::string>& codes) {
        calls.push_back({key, codes});
        // 0 means sent; any other value counts as a failure.
        return key == failing ? 7 : 0;
    };
    auto m = Model({}, send);
    m.Open("P1", "20261215");
    struct Case {
        std::vector<std::string> ticked;
        std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    };
    // Only neighbours are joined, so the order of sending stays as shown: A-1, B-3, A-2 makes
    // three calls, with A in two of them. A row without a code is sent as an empty code.
    const std::vector<Case> cases = {
        {{"A-1", "A-2", "B-3"}, {{"A", {"1", "2"}}, {"B", {"3"}}}},
        {{"A-1", "B-3", "A-2"}, {{"A", {"1"}}, {"B", {"3"}}, {"A", {"2"}}}},
        {{"00000023-"}, {{"00000023", {""}}}},
    };
    for (const auto& c : cases) {
        calls.clear();
        ASSERT_TRUE(m.Send(c.ticked));
        EXPECT_EQ(calls, c.calls);
        // The question counts rows, not calls: the first case asks about 3 although it makes 2
        // calls.
        EXPECT_EQ(prompter.questions.back(), std::to_string(c.ticked.size()) + "件のデータを出力します。");
        EXPECT_EQ(prompter.last(), "出力完了しました。");
        EXPECT_EQ(prompter.titles.back(), "確認");
    }

    failing = "A";   // the first call fails, the last succeeds
    // One failure is enough for the error message, so the later success for B must not hide it.
    m.Send({"A-1", "B-3"});
    EXPECT_EQ(prompter.last(), "出力でエラーが発生しました。");

    EXPECT_FALSE(m.Send({}));
    EXPECT_EQ(prompter.last(), "選択またはチェックされていません。");
    prompter.answers = {false};
    calls.clear();
    // A refused question ends the send before the first call.
    EXPECT_FALSE(m.Send({"A-1"}));
    EXPECT_TRUE(calls.empty());

    // Without a send function the rows cannot go out, and the operator gets the same error message
    // as for a failed call.
    auto unsent = Model();   // no item-detail sending in this program
    unsent.Open("P1", "20261215");
    unsent.Send({"A-1"});
    EXPECT_EQ(prompter.last(), "出力でエラーが発生しました。");
}

TEST_F(SameDayTest, GlucosePopupChangesTheRowsRecordAndShowsTheChosenDayAgain)
{
    data.AddItem("00000012", "0002", "2380001", "血糖", "120");
    data.AddMeisyo("3", "9000001", "空腹時血糖");
    DetailSettings s;
    s.kensaGlu = true;
    s.gluItems = {"2380001"};
    auto m = Model(s);
    m.Open("P1", "20261215");
    // Moves away from the day given to Open, so the test can tell which of the two days is shown
    // after the change.
    m.Back();
    ASSERT_EQ(m.shownYmd(), "20261201");
    // The row text names the record and the item's present code, and 0002 is the item's line
    // within the record.
    m.GlucoseEntry(1, "00000012-2380001", "0002");
    EXPECT_EQ(prompter.last(), "血糖変換を行いました。");
    EXPECT_EQ(data.ItemValue("00000012", "0002", "KENSACD"), "9000001");
    // The list returns to the day given to Open, not the one reached by Back, and is earliest
    // first again.
    EXPECT_EQ(m.shownYmd(), "20261215");
    EXPECT_EQ(Keys(m).front(), "00000021");

    // Without a row there is nothing to change, and the model says so.
    m.GlucoseEntry(1, "", "");
    EXPECT_EQ(prompter.last(), "データが選択されていません。");
    // The row text has to carry the code as it is now, 9000001. Entry 12 puts back the code the
    // item had before the change.
    m.GlucoseEntry(12, "00000012-9000001", "0002");
    EXPECT_EQ(prompter.last(), "初期状態に戻しました。");
    EXPECT_EQ(data.ItemValue("00000012", "0002", "KENSACD"), "2380001");
}

} // namespace
} // namespace qz::detail
