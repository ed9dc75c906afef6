// The laboratory-system CSV import (1630): one result file per run of lines of one patient, every
// file with a "." taken; and the link folders no import may list.
#include "tests/capture/parsers/LinkFolderFixture.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct NdenshiCsv : LinkFolderImport {
    void SetUp() override { Use("1630"); }
    // date, patient, -, -, code, name, flag, low, high, -, value, unit, -, time
    static std::string Line(const std::string& date, const std::string& patient, const std::string& cd,
                            const std::string& value, const std::string& tail = ",mg/dL,,093000")
    {
        return date + "," + patient + ",x,y," + cd + ",N" + cd + ",H,1,9,z," + value + tail + "\r\n";
    }
};

TEST_F(NdenshiCsv, RunsOfOnePatientBecomeFiles)
{
    h.ctx.entryKey = "E1";
    Drop("a.csv", Line("2024/3/5", "0001", "K1", "<5") + Line("2024-03-05", "0001", "K2", "6") +
                      Line("20240305", "2", "K3", "7") + Line("20240305", "0001", "K4", "", "") +
                      Line("20240305", "0001", "K5", "8", "") + "\r\n");
    // The next file begins with the last patient of the one before: a file of its own all the same.
    Drop("b.txt", Line("20240306", "0001", "K6", "9"));
    Drop("sub/c.dat", Line("20240306", "3", "K7", "10"));
    Drop("noending", Line("20240306", "4", "K8", "11"));
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 5u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 2u);
    const auto first = F(files[0][0]);
    ASSERT_EQ(first.size(), 21u); // 20 fields, each followed by ","
    EXPECT_EQ(first, (std::vector<std::string>{"20240305", "093000", "E1", "1", "1630", "Analyser", "000000", "K1",
                                               "NK1", "H", "1", "9", "", "＜5", "mg/dL", "HVM", "", "", "", "", ""}));
    EXPECT_EQ(At(0, 1, 0), "20240305");
    EXPECT_EQ(At(1, 0, 3), "2");
    // A line without a value writes nothing; a short line takes no unit or time of the line before.
    ASSERT_EQ(files[2].size(), 1u);
    EXPECT_EQ(Cells(F(files[2][0]), {2, 8, 14, 15}), (std::vector<std::string>{"000000", "K5", "8", ""}));
    EXPECT_EQ(At(3, 0, 7), "K6");
    EXPECT_EQ(At(4, 0, 7), "K7");
    for (const char* gone : {"a.csv", "b.txt", "sub/c.dat"})
        EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_TRUE(Exists("noending"));
}

TEST_F(NdenshiCsv, ShortLinesEmptyFolderAndMissingFolder)
{
    // A line without a patient column is refused alone: kept raw, said, an error file of its own;
    // the good line before it goes over.
    Drop("short.csv", Line("20240305", "1", "K1", "5") + "20240305\r\n");
    EXPECT_EQ(TwoTicks().handedOver.size(), 2u);
    EXPECT_EQ(At(0, 0, 3), "1");
    EXPECT_EQ(h.Files().at(1), (std::vector<std::string>{"ERROR:受信データ異常。,1630,Analyser"}));
    EXPECT_FALSE(Exists("short.csv"));
    EXPECT_TRUE(PaneHas("2行目: カルテIDなし"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Slog"));
    // A file of nothing but such lines is no export of the system: it is set aside whole.
    Drop("bad.csv", "20240305\r\n20240306\r\n");
    EXPECT_TRUE(TwoTicks().handedOver.empty());
    EXPECT_FALSE(Exists("bad.csv"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1630_1" / "bad.csv"));
    // An empty folder says so at every tick.
    h.pane.clear();
    TwoTicks();
    int said = 0;
    for (const std::string& l : h.pane)
        said += l.rfind("出力データなし -- 1630-0-0:", 0) == 0;
    EXPECT_EQ(said, 2);
    // A file there but not yet still is no "no data": the first tick that sees it says nothing.
    h.pane.clear();
    Drop("late.csv", Line("20240305", "1", "K1", "5"));
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_TRUE(h.pane.empty()) << h.pane.front();
    EXPECT_EQ(h.Tick().handedOver.size(), 1u);
    // A missing folder is reported once and the polling goes on.
    h.pane.clear();
    h.ctx.settings.inData = (in / "gone").string();
    TwoTicks();
    EXPECT_EQ(h.pane.size(), 1u);
}

TEST_F(NdenshiCsv, NoInputGoesOverAsAnEmptyResultOrGoesWithoutTrace)
{
    // A blank first line moves the line count on, so the first patient opens a file of his own: the
    // file opened for the input stays empty, and it is no result to hand over.
    Drop("blank.csv", "\r\n" + Line("20240305", "1", "K1", "5") + Line("20240305", "1", "K2", "6"));
    ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(h.Files().at(0).size(), 2u);
    EXPECT_EQ(At(0, 0, 7), "K1");
    EXPECT_FALSE(Exists("blank.csv"));
    // An input of no bytes gives no result file: it is said and set aside, as an input of nothing
    // but empty values is.
    h.pane.clear();
    DropBytes("zero.csv", "");
    Drop("novalue.csv", Line("20240305", "1", "K1", ""));
    h.Tick();
    h.Later(10); // zero.csv has stayed empty for the while
    r = h.Tick();
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- 1630-"));
    for (const char* aside : {"zero.csv", "novalue.csv"}) {
        EXPECT_FALSE(Exists(aside)) << aside;
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1630_1" / aside)) << aside;
    }
    EXPECT_FALSE(PaneHas("出力完了(Write)"));
}

TEST_F(NdenshiCsv, FoldersHoldingTheProgramsOwnAreRefused)
{
    const fs::path base = h.ctx.baseFolder;
    Drop(base / "QZ_OPTION9000.DAT", "a,b\r\n");
    Drop(base / "Quarantine" / "1630_1" / "old.csv", Line("20240305", "1", "K1", "5"));
    for (const fs::path& folder : {base, base.parent_path(), base / "Quarantine", fs::path("/")}) {
        SCOPED_TRACE(folder.string());
        h.ctx.settings.inData = folder.string();
        h.memory = {};
        h.pane.clear();
        EXPECT_TRUE(TwoTicks().handedOver.empty());
        EXPECT_TRUE(PaneHas("対象フォルダにプログラムのフォルダがあるため使用できません Folder="));
    }
    EXPECT_TRUE(fs::exists(base / "QZ_OPTION9000.DAT"));
    EXPECT_TRUE(fs::exists(base / "Quarantine" / "1630_1" / "old.csv"));
}

} // namespace
} // namespace qz::parsers::test
