// The item-number CSV import (9030): one result file per line, item names, units and ranges from
// the site's item table.
#include "tests/capture/parsers/LinkFolderFixture.h"

#include "capture/common/StartTables.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct KomokuCsv : LinkFolderImport {
    void SetUp() override
    {
        Use("9030");
        Drop(fs::path(h.ctx.baseFolder) / "QZ_OPTION9030.DAT", "101,a,b,AST,U/L,10,40\r\n102,a,b,ALT,U/L,,\r\n");
        *h.ctx.Process().tables = capture::LoadStartTables(h.ctx);
    }
    // date, sample, patient, -, remark, six unread columns, then the triplets.
    static std::string Sample(const std::string& head, const std::string& triplets)
    {
        return head + ",,,,,,," + triplets + "\r\n";
    }
};

TEST_F(KomokuCsv, LinesWithTripletsBecomeFiles)
{
    h.ctx.entryKey = "E1";
    Drop("a.csv", Sample("2024/3/5, 12 ,000123,x, r　e m ", "101,H,55,101,,,999,L,007,,,5,102,,1.50,102,,<0.1") +
                      "20240306\r\n\r\n" + Sample("2024-03-07,A1,9,,", "101,,"));
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 1u);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].size(), 4u);
    const auto first = F(files[0][0]);
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(first, (std::vector<std::string>{"20240305", "000000", "E1", "123", "9030", "Analyser", "000012", "101",
                                               "AST", "H", "10", "40", "", "55", "U/L", "HVM", "", "", "", "rem"}));
    // An empty value writes nothing; an unknown number is its own name, logged; an empty number
    // column skips its triplet.
    EXPECT_EQ(Cells(F(files[0][1]), {8, 9, 10, 11, 14, 15}),
              (std::vector<std::string>{"999", "999", "L", "", "7", ""}));
    EXPECT_EQ(Cells(F(files[0][2]), {8, 9, 14}), (std::vector<std::string>{"102", "ALT", "1.50"}));
    EXPECT_EQ(At(0, 3, 13), "＜0.1");
    EXPECT_TRUE(PaneHas("項目番号エラー -- 9030-123-"));
    // A short line keeps nothing of the line before; a number without its value writes nothing:
    // such a line gives no item and is passed over, kept raw and said, with no file of its own.
    EXPECT_TRUE(h.RawCopiesHold("20240306\r\n"));
    EXPECT_TRUE(h.RawCopiesHold("2024-03-07,A1,9,"));
    EXPECT_TRUE(PaneHas("取り込める結果がありません"));
    EXPECT_FALSE(Exists("a.csv"));
    EXPECT_TRUE(PaneHas("出力開始(Write) -- 9030-0-0:"));
}

// A sample whose item number has no flag or value column is refused alone: kept raw, said, an error
// file of its own, while the sample beside it goes over; a file of nothing but such samples goes
// aside whole.
TEST_F(KomokuCsv, ANumberWithoutItsFlagOrValueColumnIsRefusedAlone)
{
    for (const char* cut : {"101", "101,H", "102,,1.5,101"}) {
        SCOPED_TRACE(cut);
        Drop("cut.csv", Sample("20240305,1,5,,", "102,,2.0") + Sample("20240305,2,6,,", cut));
        EXPECT_EQ(TwoTicks().handedOver.size(), 2u);
        const auto files = h.Files();
        EXPECT_EQ(files.at(0).size(), 1u);
        EXPECT_EQ(files.at(1), (std::vector<std::string>{"ERROR:受信データ異常。,9030,Analyser"}));
        EXPECT_FALSE(Exists("cut.csv"));
        EXPECT_FALSE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine"));
        Drop("allcut.csv", Sample("20240305,2,6,,", cut));
        EXPECT_TRUE(TwoTicks().handedOver.empty());
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9030_1" / "allcut.csv"));
        fs::remove_all(fs::path(h.ctx.baseFolder) / "Quarantine");
    }
    // An empty number column at the end needs nothing after it.
    Drop("ok.csv", Sample("20240305,1,5,,", "102,,2.0,"));
    ASSERT_EQ(TwoTicks().handedOver.size(), 1u);
    EXPECT_EQ(h.Lines().size(), 1u);
}

} // namespace
} // namespace qz::parsers::test
