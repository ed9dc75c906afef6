// The care laboratory's MEDIS import of codes 9040 and 9050, taken at every polling tick.
#include "tests/capture/parsers/MedisFixture.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct KeaLabo : MedisImport {
    void SetUp() override
    {
        Use("9040");
        Patients({}); // the results database the import reads the patients from
        Table("QZ_OPTION9050.DAT", {"'K2,x,COMMENTED,x,u,1,2,3,4", "K1,x,AST,x,U/L,MTO,MFROM,FTO,FFROM"});
    }
    static Record Care(const std::string& patient, const std::string& code, const std::string& value,
                       const std::string& at9 = "")
    {
        Record r = Rec(patient, "20240305", "10", true);
        r.At(9, at9);
        return Slot(r, 1, code, value);
    }
};

TEST_F(KeaLabo, PatientAt23AndRangesBySex)
{
    Patients({{"1234", "1"}, {"5", "2"}});
    for (const char* code : {"9040", "9050"}) {
        SCOPED_TRACE(code);
        Use(code);
        h.pane.clear();
        Drop("care.dat", Join({Care("001234", "K1", "10", "AAAA"), Care("001234", "K2", "3", "BBBB"),
                               Care("001234", "K1", "4"), Care("      ", "K1", "1"), Care("A12345", "K1", "2"),
                               Care("000005", "K1", "6")}));
        EXPECT_TRUE(h.Tick().handedOver.empty()); // a new file waits for the next tick
        const ParseReport r = h.Tick();
        EXPECT_TRUE(r.notice.empty());
        const auto files = h.Files();
        ASSERT_EQ(files.size(), 4u);
        // One patient and date make one file whatever positions 9-18 hold.
        ASSERT_EQ(files[0].size(), 3u);
        EXPECT_EQ(F(files[0][0]),
                  (std::vector<std::string>{"20240305", "100000", "", "1234", code, "Analyser", "000000", "K1", "AST",
                                            "", "MFROM", "MTO", "", "10", "U/L", "HVM", "", "", "", "", "", "MFROM",
                                            "MTO", "FFROM", "FTO"}));
        // A commented option line matches nothing: the item keeps its code, takes nothing else.
        EXPECT_EQ(Cells(F(files[0][1]), {8, 9, 11, 12, 15, 22}), (std::vector<std::string>{"K2", "", "", "", "", ""}));
        EXPECT_TRUE(PaneHas("検査コードが存在してません -- ID:1234-CD:K2-:2026-12-16 10:20:30"));
        // Unknown sex (blank ID "0" has no row): no bounds, never one sex's lower and the other's upper.
        EXPECT_EQ(Cells(F(files[1][0]), {4, 11, 12, 22, 25}), (std::vector<std::string>{"0", "", "", "MFROM", "FTO"}));
        EXPECT_EQ(Cells(F(files[2][0]), {4}), std::vector<std::string>{"A12345"});
        EXPECT_EQ(Cells(F(files[3][0]), {4, 11, 12}), (std::vector<std::string>{"5", "FFROM", "FTO"}));
        EXPECT_FALSE(Exists("care.dat"));
        // Four result files, one closing line for the pass naming the last record's patient.
        int closing = 0;
        for (const std::string& l : h.pane)
            closing += l.find("出力完了(Write) -- ") != std::string::npos;
        EXPECT_EQ(closing, 1);
        EXPECT_TRUE(PaneHas(std::string("出力完了(Write) -- ") + code + "-5-"));
    }
}

TEST_F(KeaLabo, AnEmptyFolderIsNoDataAtEveryTickAMissingOneEndsTheProgram)
{
    h.Tick();
    h.Tick();
    int noData = 0;
    for (const std::string& l : h.pane)
        noData += l == "出力データなし -- 9040-0-0:2026-12-16 10:20:30";
    EXPECT_EQ(noData, 2);

    // The file is there, only not yet still: that is no "no data".
    Drop("late.dat", Join({Care("1", "K1", "1")}));
    h.pane.clear();
    h.Tick();
    EXPECT_TRUE(h.pane.empty()) << h.pane.front();
    EXPECT_EQ(h.Tick().handedOver.size(), 1u);

    h.ctx.settings.inData = (in / "missing").string();
    h.pane.clear();
    const ParseReport r = h.Tick();
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(h.ctx.Process().abnormalEnd);
    EXPECT_TRUE(PaneHas("対象となるフォルダが指定されていません(KeaLaboEdit) -- Error=0:9040-"));
    EXPECT_TRUE(PaneHas("プログラム異常終了 -- 【  】9040-"));
    EXPECT_FALSE(PaneHas("出力データなし"));
}

} // namespace
} // namespace qz::parsers::test
