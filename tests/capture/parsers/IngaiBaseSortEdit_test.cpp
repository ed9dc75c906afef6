// The outside-lab import whose columns stand in the order QZ_SEQ.DAT gives (9017, 9018).
#include "tests/capture/parsers/LinkFolderFixture.h"

#include "capture/common/SeqLoad.h"
#include "capture/common/StartTables.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct SortedQzBase : LinkFolderImport {
    void SetUp() override
    {
        Use("9018");
        h.memory.takeAtOnce = true;
        h.ctx.entryKey = "E1";
        h.ctx.settings.kaisya = "SLOTCO";
    }
    // QZ_SEQ.DAT: the built-in rows when `rows` is empty.
    void Seq(const std::vector<std::string>& rows)
    {
        if (!rows.empty()) {
            std::string text;
            for (const std::string& r : rows)
                text += r + "\r\n";
            ASSERT_TRUE(WriteFileAtomic(fs::path(h.ctx.baseFolder) / "QZ_SEQ.DAT", ToCp932(text)));
        }
        h.ctx.Tables().seq = capture::SeqLoad(h.ctx);
    }
};

TEST_F(SortedQzBase, BuiltInOrderReadsTheQzBaseColumns)
{
    Seq({});
    Drop("a.csv", "2024/3/5,000123,ｶﾅ,1,K1,AST,↑,1,9,前,<0.5,mg/dL,LAB,ORD9,0930\r\n"
                  "2024/3/5,000123,ｶﾅ,1,,ALT,,1,9,,12,mg/dL\r\n"
                  "2024/3/5,000456,ｶﾅ,1,K3,GGT,,1,9,,30,mg/dL\r\n");
    const ParseReport r = h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u);
    // Column 10 is field 13; the order number is not read; field 16 is the slot's company.
    EXPECT_EQ(Cells(F(files[0][0]), {1, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
              (std::vector<std::string>{"20240305", "E1", "123", "9018", "K1", "AST", "H", "1", "9", "前", "＜0.5",
                                        "mg/dL", "SLOTCO"}));
    EXPECT_EQ(Cells(F(files[0][1]), {8, 9, 13}), (std::vector<std::string>{"ALT", "ALT", ""}));
    EXPECT_EQ(Cells(F(files[1][0]), {4}), std::vector<std::string>{"456"});
    EXPECT_FALSE(fs::exists(in / "a.csv"));
    EXPECT_EQ(r.notice, "処理完了しました。");
}

TEST_F(SortedQzBase, ColumnsGoToTheFirstNameAtTheirPosition)
{
    // The value in column 3, 氏名カナ in column 11; code and name share column 6.
    Seq({"'検査コード,順番", "検査日,1", "カルテID,2", "検査値,3", "氏名カナ,11", "検査コード,6", "検査名,6", "単位,5",
         "無関係,7"});
    Drop("a.csv", "20240305,7,42,x,U/L,K1,x,x,x,x,ｶﾅ\r\n");
    h.Tick();
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(Cells(F(h.Lines()[0]), {4, 8, 9, 14, 15}), (std::vector<std::string>{"7", "K1", "", "42", "U/L"}));
}

// A column order without the date or the patient is the site's settings at fault: the program ends
// abnormally with the reason, and the inputs stay where they are.
TEST_F(SortedQzBase, WithoutDateOrPatientColumnTheProgramEnds)
{
    Seq({"検査コード,5", "カルテID,2"});
    Drop("a.csv", "20240305,7,x,x,K1\r\n");
    const ParseReport r = h.Tick();
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(h.ctx.Process().abnormalEnd.load());
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
        return l.rfind("プログラム異常終了 -- 【 QZ_SEQ.DATに検査日またはカルテIDの順番がありません", 0) == 0;
    })) << ::testing::PrintToString(h.pane);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(fs::exists(in / "a.csv"));
}

// The column order is at fault only once a line is there to place: inputs whose lines are all
// empty (a line of double quotes alone is empty once they go) end nothing.
TEST_F(SortedQzBase, WithoutDateOrPatientColumnInputsWithoutALineEndNothing)
{
    Seq({"検査コード,5", "カルテID,2"});
    Drop("a.csv", "\r\n\"\"\r\n");
    const ParseReport r = h.Tick();
    EXPECT_FALSE(r.failed);
    EXPECT_FALSE(h.ctx.Process().abnormalEnd.load());
    EXPECT_TRUE(std::none_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
        return l.find("プログラム異常終了") != std::string::npos;
    })) << ::testing::PrintToString(h.pane);
    EXPECT_TRUE(r.handedOver.empty());
    // Not lost: there, or set aside with its reason.
    EXPECT_TRUE(fs::exists(in / "a.csv") || fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9018_1" / "a.csv"));
}

TEST_F(SortedQzBase, ALineShorterThanThePatientsColumnSetsItsFileAside)
{
    // A line shorter than the patient's column cannot be placed: the file is set aside.
    Seq({"検査日,1", "カルテID,4"});
    Drop("b.csv", "20240305,7\r\n");
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9018_1" / "b.csv"));
}

} // namespace
} // namespace qz::parsers::test
