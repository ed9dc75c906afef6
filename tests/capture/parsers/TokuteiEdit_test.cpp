// The specific health check of code 9060: the laboratory centre's MEDIS files, then the clinic's.
#include "tests/capture/parsers/MedisFixture.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct Tokutei : MedisImport {
    void SetUp() override
    {
        Use("9060");
        Patients({}); // the results database the import reads the patients from
        h.memory.takeAtOnce = true;
        Table("QZ_OPTION9060.DAT", {"K1,x,x,AST,x,U/L,x,M21,MTO,MFROM,F21,FTO,FFROM,1000010"});
    }
};

TEST_F(Tokutei, LaboratoryThenClinicFiles)
{
    Patients({{"123", "1"}});
    Record a = Rec("123");
    Slot(a, 1, "K1", "5");
    Slot(a, 2, "ZZ9", "1"); // no option row: left out without a word
    Record b = Rec("999");
    Slot(b, 1, "ZZ9", "1");
    Drop("lab.dat", Join({a, b}));
    Drop("clinic.csv", "日付,x,ID,x,性別,コード,名称,フラグ,下限,上限,x,値,単位\r\n"
                       "2024/03/15,x,00123,x,M,K1,n,H,l,u,x,<5,unit\r\n"
                       "\"2024/03/15\",x,00123,x,U,K1,n,,l,u,x,6\r\n"
                       "x,y\r\n"
                       "2024/03/15,x,2,x,F,K1,n,,l,u,x,7\r\n"
                       "2024/03/15,x,00123,x,1,K9,n,,l,u,x,8\r\n"
                       "2024/3/16,x,,x,2,K1,n,,l,u,x,9\r\n");
    // Listed (the search ignores case) but not ending in "csv" or "CSV": left where it is.
    Drop("sub/lab.Csv", "2024/03/15,x,5,x,M,K1,n,,l,u,x,1\r\n");

    const ParseReport r = h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 5u);
    ASSERT_EQ(files[0].size(), 1u);
    EXPECT_EQ(Cells(F(files[0][0]), {4, 5, 8, 9, 11, 12, 14, 21}),
              (std::vector<std::string>{"123", "9060", "1000010", "AST", "MFROM", "MTO", "5", "M21"}));
    // The clinic's lines: one file per run of date and patient; empty ones (the heading's, the
    // unknown item's) are deleted.
    ASSERT_EQ(files[1].size(), 2u);
    EXPECT_EQ(F(files[1][0]),
              (std::vector<std::string>{"20240315", "000000", "", "123", "9060", "Analyser", "000000", "1000010", "AST",
                                        "H", "MFROM", "MTO", "", "＜5", "U/L", "HVM", "", "", "", "", "M21", "MFROM",
                                        "MTO", "FFROM", "FTO"}));
    EXPECT_EQ(Cells(F(files[1][1]), {11, 12, 14, 21, 22}), (std::vector<std::string>{"", "", "6", "", "MFROM"}));
    // A line without its patient column is refused alone: kept raw, said, an error file of its own.
    EXPECT_EQ(files[2], (std::vector<std::string>{"ERROR:受信データ異常。,9060,Analyser"}));
    EXPECT_TRUE(PaneHas("4行目: カルテIDなし"));
    EXPECT_EQ(Cells(F(files[3][0]), {4, 11, 12, 21}), (std::vector<std::string>{"2", "FFROM", "FTO", "F21"}));
    EXPECT_EQ(Cells(F(files[4][0]), {1, 4, 14}), (std::vector<std::string>{"20240316", "0", "9"}));
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- "));
    // Each half closes with one line, not one per result file.
    int labClosing = 0, clinicClosing = 0;
    for (const std::string& l : h.pane) {
        labClosing += l.find("院外データ出力完了(Write) -- 9060-") != std::string::npos;
        clinicClosing += l.find("出力完了(Write) -- 9060-") != std::string::npos &&
                         l.find("院外データ") == std::string::npos;
    }
    EXPECT_EQ(labClosing, 1);
    EXPECT_EQ(clinicClosing, 1);
    EXPECT_FALSE(Exists("lab.dat"));
    EXPECT_FALSE(Exists("clinic.csv"));
    EXPECT_TRUE(Exists("sub/lab.Csv"));
    EXPECT_EQ(r.notice, "処理完了しました。");
}

TEST_F(Tokutei, ClinicDateKeepsItsBlankAndRawCopyCarriesTheFileNumber)
{
    h.ctx.settings.log = "1";
    Drop("c.csv", " 2024/03/15,x,1,x,M,K1,n,,l,u,x,1\r\n");
    h.Tick();
    ASSERT_EQ(h.Files().size(), 1u);
    EXPECT_EQ(F(h.Files()[0][0])[0], " 20240315");
    std::vector<std::string> copies;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(h.ctx.baseFolder) / "Slog"))
        if (e.path().extension() == ".csv")
            copies.push_back(e.path().filename().string());
    ASSERT_EQ(copies.size(), 1u);
    // The time stamp followed by the file's number, then the number again.
    EXPECT_NE(copies[0].find("-202612161020300001_0001.csv"), std::string::npos) << copies[0];
}

// Without its link folder the import ends the program abnormally instead of saying "no data".
TEST_F(Tokutei, MissingLinkFolderEndsAbnormally)
{
    h.ctx.settings.inData = (in / "gone").string();
    const ParseReport r = h.Tick();
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(h.ctx.Process().abnormalEnd);
    // Said with the start values of the record fields: patient and entry key "0".
    EXPECT_TRUE(PaneHas("対象となるフォルダが指定されていません(TokuteiEdit) -- Error=0:9060-0-0:"));
    // The abnormal end of a missing folder carries no description of its own.
    EXPECT_TRUE(PaneHas("プログラム異常終了 -- 【  】9060-"));
    EXPECT_FALSE(PaneHas("出力データなし"));
    EXPECT_FALSE(PaneHas("処理エラー"));
    EXPECT_TRUE(r.notice.empty());
}

// Each half that found nothing says it in a box of its own, the laboratory's before the clinic's.
TEST_F(Tokutei, EachHalfSaysWhenItFoundNothing)
{
    using Boxes = std::vector<std::string>;
    ParseReport r = h.Tick();
    EXPECT_EQ(r.messages, Boxes{"検査センターのデータがありません。"});
    EXPECT_EQ(r.notice, "院内の出力データがありません。");
    Drop("lab.dat", Join({Rec("1")}));
    r = h.Tick();
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.notice, "院内の出力データがありません。");
    Drop("c.csv", "2024/03/15,x,1,x,M,K1,n,,l,u,x,1\r\n");
    r = h.Tick();
    EXPECT_EQ(r.messages, Boxes{"検査センターのデータがありません。"});
    EXPECT_EQ(r.notice, "処理完了しました。");
}

// A half that read files closes with its line, also when none of them gave a result: inputs of
// no bytes are set aside, and each half still says it is done.
TEST_F(Tokutei, EachHalfThatReadFilesClosesAlsoWithoutResults)
{
    Drop("lab.dat", "");
    Drop("c.csv", "");
    const ParseReport r = h.Tick();
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- "));
    EXPECT_TRUE(PaneHas("院外データ出力完了(Write) -- 9060-"));
    int clinicClosing = 0;
    for (const std::string& l : h.pane)
        clinicClosing += l.find("出力完了(Write) -- 9060-") != std::string::npos &&
                         l.find("院外データ") == std::string::npos;
    EXPECT_EQ(clinicClosing, 1);
    EXPECT_TRUE(h.Files().empty() || h.Files()[0].empty());
    EXPECT_EQ(r.notice, "処理完了しました。");
}

// Neither half says its output was written when its results could not be kept, whatever the
// other half did; the inputs stay for the next run.
TEST_F(Tokutei, AHalfWhoseResultsCouldNotBeKeptDoesNotSayTheyWereWritten)
{
    Patients({{"123", "1"}});
    Record a = Rec("123");
    Slot(a, 1, "K1", "5");
    Drop("lab.dat", Join({a}));
    Drop("c.csv", "2024/03/15,x,1,x,M,K1,n,,l,u,x,1\r\n");
    const fs::path blocker = fs::path(h.ctx.baseFolder) / "blocker";
    ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
    h.ctx.jyusinDataPath = (blocker / "out").string();  // no folder can be made there
    const ParseReport r = h.Tick();
    EXPECT_TRUE(r.notKept);
    EXPECT_FALSE(PaneHas("院外データ出力完了(Write)"));
    EXPECT_FALSE(PaneHas("出力完了(Write) -- 9060-"));
    EXPECT_TRUE(Kept(in / "lab.dat"));
    EXPECT_TRUE(Kept(in / "c.csv"));
}

} // namespace
} // namespace qz::parsers::test
