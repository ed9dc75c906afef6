/*
 * Runs RunDataConvert on three seeded records and checks the changed items, the calls to the send
 * callback and what is stored in the record heads afterwards. The callback's return value steers
 * the outcome: 0 is a success, 7 a failure and -1 no send at all. Each test starts from the same
 * rows, and a later run inside a test works on what the earlier one left.
 */
#include "main/settings/DataConvert.h"

#include "tests/base/database/DbFixture.h"

namespace {

using qz::settings::RunDataConvert;
using Rows = std::vector<std::string>;

class DataConvertTest : public qz::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        header("00000001", "P1", "20240506", "0530", "30");
        header("00000002", "P2", "20240506", "0530", "30");
        header("00000003", "P3", "20240506", "0530", "30");
        // Key 00000002 goes in first, so the expected send order shows sorting by key rather than
        // by insertion. Only code 9000690 with this exact text qualifies; 正常 and code 9000691 are
        // there to stay untouched.
        db.exec("INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSADT) VALUES"
                " ('00000002', '0001', '9000690', 'CBC参考チ'), ('00000001', '0001', '9000690', 'CBC参考チ'),"
                " ('00000001', '0002', '9000690', 'CBC参考チ'), ('00000001', '0003', '9000690', '正常'),"
                " ('00000003', '0001', '9000691', 'CBC参考チ')");
    }
    Rows items() { return rows("SELECT KEYNO, RENBAN, KENSACD, KENSADT FROM T_KENSABODY ORDER BY KEYNO, RENBAN"); }
    Rows heads() { return rows("SELECT KEYNO, STATUS, SENDMSG FROM T_KENSAHEAD ORDER BY KEYNO"); }
};

TEST_F(DataConvertTest, EachRecordIsChangedAndSentOnceWithItsResultStored)
{
    std::vector<std::string> sent, progress;
    auto out = RunDataConvert(
        db,
        [&](const std::string& key) {
            sent.push_back(key);
            return key == "00000001" ? 0 : 7;
        },
        [&](int total, int done) { progress.push_back(qz::settings::ConvertProgressText(total, done)); });

    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.records, 2);
    EXPECT_EQ(out.items, 3);
    EXPECT_EQ(sent, (Rows{"00000001", "00000002"}));
    EXPECT_EQ(progress, (Rows{"2件中 1件処理完了", "2件中 2件処理完了"}));
    EXPECT_EQ(items(), (Rows{"00000001|0001|9000690|溶血+++", "00000001|0002|9000690|溶血+++",
                             "00000001|0003|9000690|正常", "00000002|0001|9000690|溶血+++",
                             "00000003|0001|9000691|CBC参考チ"}));
    ASSERT_EQ(out.sendFailures.size(), 1u);
    EXPECT_EQ(out.sendFailures[0].first, "00000002");
    const Rows h = heads();
    // The head already had status 30, so the empty message in place of null is what shows that the
    // success was stored.
    EXPECT_EQ(h[0], "00000001|30|");
    // The first 12 characters are the key, the status 35 and their separators; the rest is the
    // message, which must equal the reported one.
    EXPECT_EQ(h[1].substr(0, 12), "00000002|35|");
    EXPECT_EQ(h[1].substr(12), out.sendFailures[0].second);
    EXPECT_EQ(h[2], "00000003|30|<null>");

    // A second run finds nothing left to change or send.
    sent.clear();
    // The failed record 00000002 is not sent again either, since its text was already converted.
    out = RunDataConvert(db, [&](const std::string& key) {
        sent.push_back(key);
        return 0;
    });
    EXPECT_EQ(out.records, 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(DataConvertTest, NoSendKeepsTheStatusAndADatabaseFailureStopsTheRun)
{
    // With -1 the items are still converted and counted, but status and message keep their old
    // values.
    auto out = RunDataConvert(db, [](const std::string&) { return -1; });
    EXPECT_EQ(out.records, 2);
    EXPECT_EQ(heads(), (Rows{"00000001|30|<null>", "00000002|30|<null>", "00000003|30|<null>"}));

    // Puts the old text back, otherwise the next run would have nothing to do.
    db.exec("UPDATE T_KENSABODY SET KENSADT = 'CBC参考チ' WHERE KENSACD = '9000690' AND KENSADT = '溶血+++'");
    int sends = 0;
    out = RunDataConvert(db, [&](const std::string&) {
        ++sends;
        // Dropping the table during the first send makes storing its result fail, so the second
        // key is never sent.
        db.exec("DROP TABLE T_KENSAHEAD");
        return 0;
    });
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(out.records, 1);
    EXPECT_NE(out.error.find("00000001"), std::string::npos) << out.error;
}

} // namespace
