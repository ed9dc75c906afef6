#include "main/detail/TimeSeriesModel.h"
#include "tests/main/detail/DetailFixture.h"

#include <array>
#include <gtest/gtest.h>

namespace qz::detail {
namespace {

using test::DetailDb;
using test::FakePrompter;
using test::Head;

std::vector<std::string> RowTexts(const TimeSeriesModel& m, int row)
{
    std::vector<std::string> out;
    for (int c = 0; c < m.columnCount(); ++c) out.push_back(m.text(row, c));
    return out;
}

class TimeSeriesTest : public ::testing::Test {
protected:
    TimeSeriesModel Model(DetailSettings s = {}, ItemSendFn send = {})
    {
        return TimeSeriesModel(data.db(), std::move(s), prompter, std::move(send));
    }
    // One record of patient P1 on instrument 0490 with items "code:name=value".
    void Record(const std::string& key, const std::string& ymd, const std::string& hm,
                const std::vector<std::array<std::string, 3>>& items, const std::string& status = "20")
    {
        data.AddHead({key, "P1", ymd, hm, "0490", "XT", status, {}});
        int renban = 1;
        for (const auto& [code, name, value] : items) {
            std::string r = std::to_string(renban++);
            data.AddItem(key, std::string(4 - r.size(), '0') + r, code, name, value);
        }
    }
    DetailDb data;
    FakePrompter prompter;
};

TEST_F(TimeSeriesTest, ShowsTheSixNewestDatesNewestFirst)
{
    qz::sql::Transaction tx(data.db());
    for (int d = 1; d <= 8; ++d)
        Record("0000000" + std::to_string(d), "2026120" + std::to_string(d), "090000",
               {{{"0490001", "WBC", std::to_string(d * 10)}}});
    tx.commit();
    auto m = Model();
    m.Open({"P1", "20261208", "090000", "0490"});
    ASSERT_EQ(m.rowCount(), 2);
    ASSERT_EQ(m.columnCount(), 7);
    EXPECT_EQ(RowTexts(m, 0), (std::vector<std::string>{"", "2026/12/08", "2026/12/07", "2026/12/06", "2026/12/05",
                                                        "2026/12/04", "2026/12/03"}));
    EXPECT_EQ(RowTexts(m, 1), (std::vector<std::string>{"WBC", "80", "70", "60", "50", "40", "30"}));

    auto two = Model();
    two.Open({"P1", "20261202", "090000", "0490"});
    EXPECT_EQ(RowTexts(two, 0), (std::vector<std::string>{"", "2026/12/02", "2026/12/01", "", "", "", ""}));
    EXPECT_EQ(RowTexts(two, 1), (std::vector<std::string>{"WBC", "20", "10", "", "", "", ""}));
    // The work table holds this refill only, newest record first.
    qz::sql::Statement st(data.db(), "SELECT KENSAKIKICD || '|' || ETC1 || '|' || ETC8 FROM T_KENSAKIKI ORDER BY 1");
    std::vector<std::string> work;
    while (st.step()) work.push_back(st.text(0));
    EXPECT_EQ(work, (std::vector<std::string>{"000001|00000002|20", "000002|00000001|10"}));
}

TEST_F(TimeSeriesTest, TakesThePatientsRecordsOfTheInstrumentUpToTheChosenTime)
{
    Record("00000001", "20261201", "090000", {{{"0490001", "WBC", "in"}}});
    Record("00000002", "20261202", "090000", {{{"0490001", "WBC", "same time"}}});
    Record("00000003", "20261202", "090001", {{{"0490001", "WBC", "later"}}});
    Record("00000004", "20261130", "090000", {{{"0490001", "WBC", "deleted"}}}, "98");
    Record("00000005", "20261129", "090000", {{{"0490001", "WBC", "no status"}}});
    qz::sql::Statement(data.db(), "UPDATE T_KENSAHEAD SET STATUS = NULL WHERE KEYNO = '00000005'").run();
    Record("00000006", "20261128", "090000", {{{"0490001", "WBC", "no time"}}});
    qz::sql::Statement(data.db(), "UPDATE T_KENSAHEAD SET KENSAHM = NULL WHERE KEYNO = '00000006'").run();
    data.AddHead({"00000007", "P1", "20261201", "080000", "1590", "Cr", "20", {}});
    data.AddItem("00000007", "0001", "1590050", "Cr", "other instrument");
    data.AddHead({"00000008", "P2", "20261201", "080000", "0490", "XT", "20", {}});
    data.AddItem("00000008", "0001", "0490001", "WBC", "other patient");

    auto m = Model();
    m.Open({"P1", "20261202", "090000", "0490"});
    EXPECT_EQ(RowTexts(m, 1), (std::vector<std::string>{"WBC", "same time", "in", "", "", "", ""}));

    DetailSettings s;
    s.showDeleted = true;
    auto all = Model(s);
    all.Open({"P1", "20261202", "090000", "0490"});
    EXPECT_EQ(RowTexts(all, 1),
              (std::vector<std::string>{"WBC", "same time", "in", "deleted", "no status", "", ""}));
}

TEST_F(TimeSeriesTest, RowsByItemCodeWithOneRowForEachName)
{
    Record("00000001", "20261201", "090000", {{{"0490002", "RBC", "4.1"}, {"0490001", "WBC", "6"}}});
    Record("00000002", "20261202", "090000", {{{"0490001", "白血球", "7"}, {"0490003", "AAA", "1"}}});
    auto m = Model();
    m.Open({"P1", "20261202", "090000", "0490"});
    ASSERT_EQ(m.rowCount(), 5);
    EXPECT_EQ(RowTexts(m, 1), (std::vector<std::string>{"WBC", "", "6", "", "", "", ""}));
    EXPECT_EQ(RowTexts(m, 2), (std::vector<std::string>{"白血球", "7", "", "", "", "", ""}));
    EXPECT_EQ(RowTexts(m, 3), (std::vector<std::string>{"RBC", "", "4.1", "", "", "", ""}));
    EXPECT_EQ(RowTexts(m, 4), (std::vector<std::string>{"AAA", "1", "", "", "", "", ""}));
}

TEST_F(TimeSeriesTest, ACellShowsAndAddsTheValueOfTheDaysNewestRecord)
{
    // Three records of one day: the cell and the click both take the newest (time, then key).
    Record("00000009", "20261201", "080000", {{{"0490001", "WBC", "earliest"}}});
    Record("00000005", "20261201", "093000", {{{"0490001", "WBC", "same time, lower key"}}});
    Record("00000006", "20261201", "093000", {{{"0490001", "WBC", "newest"}, {"0490002", "RBC", "4"}}});
    auto m = Model();
    m.Open({"P1", "20261201", "235959", "0490"});
    EXPECT_EQ(m.text(1, 1), "newest");
    EXPECT_EQ(m.text(2, 1), "4");

    EXPECT_TRUE(m.lines().empty());
    EXPECT_FALSE(m.Click(1, 2));   // no value on that date
    EXPECT_FALSE(m.Click(0, 1));   // header
    EXPECT_FALSE(m.Click(1, 0));   // item name
    EXPECT_TRUE(m.lines().empty());
    ASSERT_TRUE(m.Click(1, 1));
    ASSERT_TRUE(m.Click(1, 1));
    ASSERT_EQ(m.lines().size(), 2u);
    const OutputLine& line = m.lines()[0];
    EXPECT_EQ(line.text, "00000006-0490001");
    EXPECT_EQ(line.date, "2026/12/01");
    EXPECT_EQ(line.name, "WBC");
    EXPECT_EQ(line.value, m.text(1, 1));
}

TEST_F(TimeSeriesTest, TheGridIsWhatTheWorkTableHoldsAfterTheRefill)
{
    Record("00000001", "20261201", "090000", {{{"0490001", "WBC", "5.0"}}});
    Record("00000002", "20261202", "090000", {{{"0490001", "WBC", "6.0"}, {"0490002", "RBC", "4"}}});
    // The table marks what it stores: the grid shows the table's values, not a copy kept aside.
    data.db().exec("CREATE TRIGGER mark AFTER INSERT ON T_KENSAKIKI BEGIN "
                   "UPDATE T_KENSAKIKI SET ETC8 = ETC8 || '*' WHERE KENSAKIKICD = NEW.KENSAKIKICD; END");
    auto m = Model();
    m.Open({"P1", "20261202", "090000", "0490"});
    EXPECT_EQ(RowTexts(m, 0), (std::vector<std::string>{"", "2026/12/02", "2026/12/01", "", "", "", ""}));
    EXPECT_EQ(RowTexts(m, 1), (std::vector<std::string>{"WBC", "6.0*", "5.0*", "", "", "", ""}));
    EXPECT_EQ(RowTexts(m, 2), (std::vector<std::string>{"RBC", "4*", "", "", "", "", ""}));
    // A click still takes the stored item itself.
    ASSERT_TRUE(m.Click(1, 2));
    EXPECT_EQ(m.lines()[0].text, "00000001-0490001");
    EXPECT_EQ(m.lines()[0].value, "5.0");

    // A refill that cannot be stored shows nothing rather than the table's older rows.
    data.db().exec("DROP TRIGGER mark");
    data.db().exec("CREATE TRIGGER refuse BEFORE INSERT ON T_KENSAKIKI BEGIN SELECT RAISE(ABORT, 'full'); END");
    auto failed = Model();
    failed.Open({"P1", "20261202", "090000", "0490"});
    EXPECT_EQ(failed.rowCount(), 1);
    EXPECT_EQ(failed.text(0, 1), "");
    EXPECT_FALSE(prompter.last().empty());
}

TEST_F(TimeSeriesTest, SendMakesOneCallPerLineAndReportsAnyFailure)
{
    Record("00000001", "20261201", "090000", {{{"0490001", "WBC", "6"}, {"0490002", "RBC", "4"}}});
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    int firstResult = 0;
    auto send = [&](const std::string& key, const std::vector<std::string>& codes) {
        calls.push_back({key, codes});
        return calls.size() == 1 ? firstResult : 0;
    };
    auto m = Model({}, send);
    m.Open({"P1", "20261201", "090000", "0490"});

    EXPECT_FALSE(m.Send({}));
    EXPECT_EQ(prompter.last(), "選択またはチェックされていません。");
    prompter.answers = {false};
    EXPECT_FALSE(m.Send({"00000001-0490001"}));
    EXPECT_TRUE(calls.empty());

    const std::vector<std::string> lines = {"00000001-0490001", "00000001-0490002", "00000001-0490001"};
    ASSERT_TRUE(m.Send(lines));
    EXPECT_EQ(prompter.questions.back(), "3件のデータを出力します。");
    const decltype(calls) expected = {
        {"00000001", {"0490001"}}, {"00000001", {"0490002"}}, {"00000001", {"0490001"}}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(prompter.last(), "出力完了しました。");

    calls.clear();
    firstResult = 23;
    m.Send(lines);
    EXPECT_EQ(calls.size(), 3u);   // every line is still sent
    EXPECT_EQ(prompter.last(), "出力でエラーが発生しました。");

    auto unsent = Model();
    unsent.Open({"P1", "20261201", "090000", "0490"});
    unsent.Send({"00000001-0490001"});
    EXPECT_EQ(prompter.last(), "出力でエラーが発生しました。");
}

TEST_F(TimeSeriesTest, HoldsAtMostAHundredItemsOfARecord)
{
    std::vector<std::array<std::string, 3>> items;
    for (int i = 0; i < 120; ++i) items.push_back({std::to_string(1000000 + i), "I" + std::to_string(i), "v"});
    qz::sql::Transaction tx(data.db());
    Record("00000001", "20261201", "090000", items);
    tx.commit();
    auto m = Model();
    m.Open({"P1", "20261201", "090000", "0490"});
    EXPECT_EQ(m.held().size(), 100u);
    EXPECT_EQ(m.rowCount(), 101);
    EXPECT_EQ(m.text(100, 0), "I99");
}

} // namespace
} // namespace qz::detail
