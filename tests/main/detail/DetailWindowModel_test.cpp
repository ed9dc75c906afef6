#include "main/detail/DetailWindowModel.h"
#include "tests/main/detail/DetailFixture.h"
#include "base/foundation/Settings.h"

#include <array>

#include <gtest/gtest.h>

namespace qz::detail {
namespace {

using test::DetailDb;
using test::FakePrompter;
using test::Head;

class DetailModelTest : public ::testing::Test {
protected:
    DetailWindowModel Model(DetailSettings s = {}) { return DetailWindowModel(data.db(), std::move(s), prompter); }
    DetailDb data;
    FakePrompter prompter;
};

TEST_F(DetailModelTest, ShowsHeaderPatientAndItemsInOrder)
{
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT-1800", "30", {{"SENDMSG", "ok"}}});
    data.AddPatient("P1", "山田太郎", "2", "19700101");
    data.AddItem("00000001", "0002", "0490002", "RBC", "4.5");
    data.AddItem("00000001", "0001", "0490001", "WBC", "0");
    auto m = Model();
    m.Open("00000001");
    EXPECT_EQ(m.header().status, "30 ( 送信済 )");
    EXPECT_EQ(m.header().kensaymd, "2026/12/15 09:30:00");
    EXPECT_EQ(m.patient().name, "山田太郎");
    EXPECT_EQ(m.patient().sex, 2);
    ASSERT_EQ(m.items().size(), 2u);
    EXPECT_EQ(m.items()[0].code, "0490001");
    EXPECT_EQ(m.items()[0].value, "0");
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(DetailModelTest, DeletedRecordShownOnlyWhenDeleteDispIsFalse)
{
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT", "98"});
    auto hidden = Model();
    hidden.Open("00000001");
    EXPECT_EQ(prompter.last(), "データ表示エラーが発生しました。一旦終了します。    ");
    EXPECT_EQ(prompter.icons.back(), MsgIcon::Critical);

    DetailSettings s;
    s.showDeleted = true;
    auto shown = Model(s);
    shown.Open("00000001");
    EXPECT_EQ(shown.header().status, "98 ( 削除済 )");
}

TEST_F(DetailModelTest, StepsThroughThePatientsRecordsInPositionOrder)
{
    // Two records at the same time: the record key decides; other patients never appear.
    data.AddHead({"00000003", "P1", "20261210", "080000"});
    data.AddHead({"00000005", "P1", "20261215", "093000"});
    data.AddHead({"00000004", "P1", "20261215", "093000", "1590", "Cr"});
    data.AddHead({"00000006", "P2", "20261212", "093000"});
    data.AddHead({"00000007", "P1", "20261220", "070000", "0490", "XT", "98"});
    auto m = Model();
    m.Open("00000004");
    m.Next();
    EXPECT_EQ(m.selectedKeyNo(), "00000005");
    m.Next();   // the deleted record beyond is passed over: no next record
    EXPECT_EQ(prompter.last(), "次のデータがありません。   ");
    EXPECT_EQ(prompter.icons.back(), MsgIcon::Critical);
    EXPECT_EQ(m.selectedKeyNo(), "00000005");
    m.Back();
    EXPECT_EQ(m.selectedKeyNo(), "00000004");
    EXPECT_EQ(m.header().dispKikiCd, "1590");
    m.Back();
    EXPECT_EQ(m.selectedKeyNo(), "00000003");
    m.Back();
    EXPECT_EQ(prompter.last(), "前のデータがありません。    ");
    EXPECT_EQ(m.selectedKeyNo(), "00000003");
}

TEST_F(DetailModelTest, ExtraEntryRowsFollowTheFirstSlotOfTheInstrument)
{
    qz::Settings ini;
    ini.Set("MC2", "Mcd", "2360");
    ini.Set("MC2", "AddEntry", "1");        // shown with an empty caption: its box stays empty
    ini.Set("MC2", "AddEntry2", "1");
    ini.Set("MC2", "AddName2", "体重");
    ini.Set("MC5", "Mcd", "2360");          // a later slot of the same instrument does not count
    ini.Set("MC5", "AddEntry", "1");
    ini.Set("MC5", "AddName", "身長");
    DetailSettings s = ReadDetailSettings(ini);
    EXPECT_FALSE(s.orderRow);
    data.AddHead({"00000001", "P1", "20261215", "093000", "2360", "DCA", "20"});
    data.AddItem("00000001", "0001", "2360000", "身長", "170");
    data.AddItem("00000001", "0002", "2360005", "体重", "61");
    auto m = Model(s);
    m.Open("00000001");
    EXPECT_TRUE(m.entryVisible());
    EXPECT_EQ(m.entryCaption(), "");
    EXPECT_EQ(m.entryValue(), "");
    EXPECT_TRUE(m.entry2Visible());
    EXPECT_EQ(m.entry2Caption(), "体重");
    EXPECT_EQ(m.entry2Value(), "61");

    // A record without an instrument name shows no extra row.
    data.AddHead({"00000002", "P1", "20261215", "093000", "2360", "", "20"});
    m.Open("00000002");
    EXPECT_FALSE(m.entryVisible());
    EXPECT_FALSE(m.entry2Visible());

    // The order row: an Order switch of the four linked products, or a slot reading orders as "8".
    for (const auto& [section, key, value] : std::initializer_list<std::array<const char*, 3>>{
             {"RACCO", "Order", "1"}, {"MC7", "OrderPT", "8"}, {"HITACHI", "Order", "1"}}) {
        qz::Settings one;
        one.Set(section, key, value);
        EXPECT_TRUE(ReadDetailSettings(one).orderRow) << section;
    }
    qz::Settings none;
    none.Set("MC7", "OrderPT", "80");
    none.Set("OTHER", "Order", "1");
    EXPECT_FALSE(ReadDetailSettings(none).orderRow);
}

TEST_F(DetailModelTest, UpdateWritesHeaderPatientEntriesCountAndOrder)
{
    data.AddHead({"00000001", "P1", "20261215", "093000", "2360", "DCA", "30"});
    data.AddMeisyo("2", "01", "鈴木");
    DetailSettings s;
    s.orderRow = true;   // shown because a slot links orders: the typed number is kept
    s.instrumentSlots.push_back({"2360", "1", "身長", "1", "体重"});
    auto m = Model(s);
    m.Open("00000001");
    ASSERT_TRUE(m.entryVisible());
    HeaderInput in;
    in.kanjyaId = " P9 ";
    in.name = "佐藤";
    in.sex = 1;
    in.ymdBox = "20261214 再";
    in.order = "R-77";
    in.countPosition = 1;       // the blank first entry stands for the first examination
    in.examinerPosition = 2;    // examiner row 1
    in.entry = "170";
    ASSERT_TRUE(m.Update(in));
    EXPECT_EQ(data.HeadValue("00000001", "STATUS"), "20");
    EXPECT_EQ(data.HeadValue("00000001", "KANJYAID"), "P9");
    EXPECT_EQ(data.HeadValue("00000001", "KENSAYMD"), "20261214");
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU05"), "再");
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU06"), "01");
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU08"), "1");
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU04"), "R-77");
    EXPECT_EQ(data.ItemValue("00000001", "9998", "KENSACD"), "2360000");
    EXPECT_EQ(data.ItemValue("00000001", "9998", "KENSADT"), "170");
    EXPECT_EQ(data.ItemValue("00000001", "9999", "KENSADT"), "<none>");   // blank box adds nothing
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_TRUE(m.dataEdited());
}

TEST_F(DetailModelTest, UpdateChecksInputAndKeepsOtherStatuses)
{
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT", "35"});
    auto m = Model();
    m.Open("00000001");
    HeaderInput in;
    in.kanjyaId = "  ";
    EXPECT_FALSE(m.Update(in));
    EXPECT_EQ(prompter.last(), "患者IDを入力して下さい。");
    in.kanjyaId = "P1";
    EXPECT_FALSE(m.Update(in));
    EXPECT_EQ(prompter.last(), "性別を選択して下さい。");
    in.sex = 2;
    EXPECT_FALSE(m.Update(in));
    EXPECT_EQ(prompter.last(), "検査日を入力して下さい。");
    // A box that does not begin with a calendar date is refused before anything is written.
    for (const char* box : {"2026", "20261315", "2026121", "2026/12/15"}) {
        in.ymdBox = box;
        EXPECT_FALSE(m.Update(in)) << box;
        EXPECT_EQ(prompter.last(), "検査日はYYYYMMDDの形で入力して下さい。") << box;
    }
    EXPECT_EQ(data.HeadValue("00000001", "KENSAYMD"), "20261215");
    in.ymdBox = "20261215";
    prompter.answers = {false};
    EXPECT_FALSE(m.Update(in));   // Cancel writes nothing
    EXPECT_EQ(data.HeadValue("00000001", "SEX"), "");
    EXPECT_TRUE(m.Update(in));
    EXPECT_EQ(data.HeadValue("00000001", "STATUS"), "35");
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU04"), "");   // no order row: not touched
    EXPECT_EQ(data.HeadValue("00000001", "KOMOKU08"), "");   // no count chosen
}

TEST_F(DetailModelTest, UpdateOfAVanishedRecordWritesNothing)
{
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT", "20"});
    auto m = Model();
    m.Open("00000001");
    qz::sql::Statement(data.db(), "DELETE FROM T_KENSAHEAD").run();
    HeaderInput in{"P2", "名", "", 1, "20261215", "", -1, -1, "5", ""};
    EXPECT_FALSE(m.Update(in));
    EXPECT_EQ(prompter.last(), "更新する検査データがありません。");
    qz::sql::Statement st(data.db(), "SELECT COUNT(*) FROM T_KANJYA");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.int64(0), 0);
    EXPECT_FALSE(m.dataEdited());
}

TEST_F(DetailModelTest, UpdateRecomputesGfrAtTheExaminationAge)
{
    data.AddHead({"00000001", "P1", "20100601", "093000", "1590", "Cr", "20"});
    data.AddItem("00000001", "0001", "1590050", "Cr", "1.0");
    data.AddItem("00000001", "0002", "1590055", "eGFR", "");
    data.AddPatient("P1", "", "1", "19600601");   // 50 on the examination day
    auto m = Model();
    m.Open("00000001");
    HeaderInput in{"P1", "", "", 2, "20100601", "", -1, -1, "", ""};
    ASSERT_TRUE(m.Update(in));
    EXPECT_EQ(data.ItemValue("00000001", "0002", "KENSADT"), "46.6");
}

TEST_F(DetailModelTest, DeleteAndSend)
{
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT", "20"});
    auto m = Model();
    m.Open("00000001");
    EXPECT_FALSE(m.Send({}));
    EXPECT_EQ(prompter.last(), "選択またはチェックされていません。");
    // No item-detail sending in this program: reported as an error, never as done.
    EXPECT_TRUE(m.Send({"0490001", "0490002", "0490003"}));
    EXPECT_EQ(prompter.questions.back(), "3件のデータを出力します。");
    EXPECT_EQ(prompter.last(), "出力でエラーが発生しました。");

    std::vector<std::string> sent;
    DetailWindowModel withSend(data.db(), {}, prompter, [&](const std::string& key, const std::vector<std::string>& codes) {
        sent = codes;
        return key == "00000001" ? 0 : 5;
    });
    withSend.Open("00000001");
    withSend.Send({"0490002", "0490001"});
    EXPECT_EQ(sent, (std::vector<std::string>{"0490002", "0490001"}));
    EXPECT_EQ(prompter.last(), "出力完了しました。");

    EXPECT_TRUE(m.Delete());
    EXPECT_EQ(data.HeadValue("00000001", "STATUS"), "98");
    EXPECT_EQ(data.HeadValue("00000001", "DELETEFLG"), "1");
    EXPECT_EQ(prompter.last(), "削除完了しました。");
}

TEST_F(DetailModelTest, GlucoseRelabelsTheClickedRowAndRestores)
{
    data.AddHead({"00000001", "P1", "20261215", "093000", "2380", "GLU", "20"});
    data.AddItem("00000001", "0001", "2380001", "血糖", "110");
    data.AddItem("00000001", "0002", "2380001", "血糖", "140");
    data.AddMeisyo("3", "9000001", "空腹時血糖");
    DetailSettings s;
    s.kensaGlu = true;
    s.gluItems = {"2380001"};
    auto m = Model(s);
    m.Open("00000001");
    ASSERT_EQ(m.glucoseCategories().size(), 1u);
    m.GlucoseEntry(1, "2380001", "0002");
    EXPECT_EQ(prompter.last(), "血糖変換を行いました。");
    EXPECT_EQ(data.ItemValue("00000001", "0002", "KENSACD"), "9000001");
    EXPECT_EQ(data.ItemValue("00000001", "0001", "KENSACD"), "2380001");
    m.GlucoseEntry(1, "2380099", "0001");
    EXPECT_EQ(prompter.last(), "血糖変換の対象データではありません。");
    m.GlucoseEntry(12, "9000001", "0002");
    EXPECT_EQ(prompter.last(), "初期状態に戻しました。");
    EXPECT_EQ(data.ItemValue("00000001", "0002", "KENSACD"), "2380001");
    m.GlucoseEntry(12, "2380001", "0001");
    EXPECT_EQ(prompter.last(), "初期状態に戻せるデータではありません。");
}

} // namespace
} // namespace qz::detail
