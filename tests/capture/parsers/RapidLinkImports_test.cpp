// Link-folder imports of the laboratory-management system's DAT files, the Immuno Reader data
// system's ctrl/csv pairs and the SMAS motility CSV.
#include "tests/capture/parsers/LinkFolderFixture.h"

#include "capture/common/StartTables.h"
#include "capture/recovery/WorkFolderRecovery.h"

#include <sys/wait.h>
#include <unistd.h>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A DAT line: date, patient and up to five (code, value) result blocks.
std::string Dat(const std::string& date, const std::string& id, std::vector<std::pair<std::string, std::string>> blocks)
{
    Record r(238);
    r.At(9, date).At(17, id);
    for (std::size_t k = 0; k < blocks.size(); ++k)
        r.At(79 + 32 * k, blocks[k].first).At(96 + 32 * k, blocks[k].second);
    return r.str();
}

struct LabDat : LinkFolderImport {
    void SetUp() override
    {
        Use("2190");
        // The site's item table as its editor writes it, loaded at start-up; its cells are trimmed.
        Drop(fs::path(h.ctx.baseFolder) / "QZ_OPTION2190.DAT", " A01 ,総蛋白, g/dL \r\nA02,AST,U/L\r\n");
        *h.ctx.Process().tables = capture::LoadStartTables(h.ctx);
    }
};

TEST_F(LabDat, LinesOfOneKeyShareAFileAndTheKeyIsField3)
{
    h.ctx.entryKey = "77";
    Drop("a.DAT", Dat("20261215", "000123", {{"A01", "7.2"}, {"A02", ""}, {"X9", "<5"}}) + "\r\n" +
                      Dat("20261215", "000123", {{"A02", "30"}}) + "\r\n" + Dat("20261215", "B7", {{"A01", "6.9"}}) +
                      "\r\n");
    Drop("b.dat", Dat("20261201", "1", {{"A01", "1"}}) + "\r\n" + Dat("20261201", "2", {{"A01", "2"}}) + "\r\n" +
                      Dat("20261201", "1", {{"A01", "3"}}) + "\r\n");
    Drop("c.dat", "");
    Drop("d.txt", "x");
    h.Tick();
    h.Later(10); // c.dat has stayed empty for the while
    ParseReport r = h.Tick();
    EXPECT_EQ(r.handedOver.size(), 5u);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 5u);
    ASSERT_EQ(files[0].size(), 3u);
    EXPECT_EQ(files[0][0], "20261215,000000,20261215000123,123,2190,Analyser,000000,A01,総蛋白,,,,,7.2,g/dL,HVM,,,,,,,,,");
    EXPECT_EQ(Cells(F(files[0][1]), {8, 9, 14, 15}), (Lines{"X9", "X9", "＜5", ""}));
    EXPECT_EQ(Cells(F(files[0][2]), {3, 8, 14}), (Lines{"20261215000123", "A02", "30"}));
    EXPECT_EQ(Cells(F(files[1][0]), {3, 4, 14}), (Lines{"20261215B7", "B7", "6.9"}));
    EXPECT_EQ(files[2].size() + files[3].size() + files[4].size(), 3u); // keys 1, 2, 1: three files
    // The input of no bytes gives no empty result: it is said and set aside.
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- "));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2190_1" / "c.dat"));
    EXPECT_TRUE(PaneHas("検査コードが存在してません -- ID:123-CD:X9-:2026-12-16 10:20:40"));
    EXPECT_FALSE(fs::exists(in / "a.DAT"));
    EXPECT_TRUE(fs::exists(in / "d.txt"));
    // Six result files, one closing line; the last file read had no line: patient and key "0".
    int closing = 0;
    for (const std::string& l : h.pane)
        closing += l.find("出力完了(Write) -- ") != std::string::npos;
    EXPECT_EQ(closing, 1);
    EXPECT_TRUE(PaneHas("出力完了(Write) -- 2190-0-0:"));

    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P1";
    Drop("e.dat", Dat("20261215", "000123", {{"A01", "7.2"}}) + "\r\n");
    TwoTicks();
    EXPECT_EQ(F(h.Lines().at(0))[3], "P1");
}

TEST_F(LabDat, AMissingLinkFolderIsSaidAtEveryTickAndNotMade)
{
    fs::remove_all(in);
    h.Tick();
    h.Tick();
    std::size_t said = 0;
    for (const std::string& line : h.pane)
        said += line.rfind("連携フォルダが存在してません Path = " + in.string() + "-:", 0) == 0;
    EXPECT_EQ(said, 2u);
    EXPECT_FALSE(fs::exists(in));
}

struct DataSystem : LinkFolderImport {
    void SetUp() override { Use("2980"); }
};

TEST_F(DataSystem, ADataFileIsReadOnceItsControlFileIsThere)
{
    Drop("m1.csv", "x,2026/12/15,09:30,x,0012_3,x,x,x,x,x,x,x,000,2,Flu_a,3,my co\r\n"
                   "\r\n"
                   "x,2026-12-15,10:45:10,x,A7,x,x,x,x,x,x,x,000,1.50,Other Test\r\n"
                   "x,2026/12/15,11:00,x,A7,x,x,x,x,x,x,x,E01,2,FLUA\r\n"
                   "x,2026/12/15,11:00,x,A7,x,x,x,x,x,x,x,000,2\r\n");
    Drop("m2.csv", "x,2026/12/15,09:30,x,1,x,x,x,x,x,x,x,000,1,RSV\r\n");
    ParseReport r = TwoTicks();
    EXPECT_TRUE(r.handedOver.empty()); // no control file yet: nothing read
    Drop("m1.CTRL", "");
    Drop("m3.ctrl", ""); // its data file is still missing
    r = TwoTicks();
    EXPECT_TRUE(r.deletedEmpty); // the line without tests
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(files[0].size(), 2u);
    EXPECT_EQ(files[0][0], "20261215,0930,,123,2980,Analyser,000000,2980010,FLUA,,,,,陽性,,HVE,,,");
    EXPECT_EQ(Cells(F(files[0][1]), {8, 9, 14}), (Lines{"2980040", "MYCO", "判定不能"}));
    EXPECT_EQ(files[1], Lines{"20261215,104510,,A7,2980,Analyser,000000,OtherTest,OtherTest,,,,,1.50,,HVE,,,"});
    EXPECT_EQ(files[2], Lines{"ERROR:判定エラー。E01,2980,Analyser"});
    EXPECT_FALSE(fs::exists(in / "m1.csv"));
    EXPECT_FALSE(fs::exists(in / "m1.CTRL"));
    EXPECT_TRUE(fs::exists(in / "m2.csv"));
    EXPECT_TRUE(fs::exists(in / "m3.ctrl"));

    // The control file marks the pair complete: its data file is read at the next tick.
    Drop("m3.csv", "x,2026/12/15,09:30,x,1,x,x,x,x,x,x,x,000,1,RSV\r\n");
    h.Tick();
    EXPECT_EQ(Cells(F(h.Lines().at(0)), {8, 14}), (Lines{"2980050", "陰性"}));
    EXPECT_FALSE(fs::exists(in / "m3.ctrl"));
}

// A data file none of whose lines gives a test goes aside, and its control file with it: neither
// stays behind to wait for the other.
TEST_F(DataSystem, AControlFileGoesAsideWithADataFileThatGaveNothing)
{
    Drop("m1.csv", "x,2026/12/15,11:00,x,A7,x,x,x,x,x,x,x,000,2\r\n");
    Drop("m1.ctrl", "");
    TwoTicks();
    EXPECT_TRUE(h.Files().empty());
    const fs::path aside = fs::path(h.ctx.baseFolder) / "Quarantine" / "2980_1";
    EXPECT_TRUE(fs::exists(aside / "m1.csv"));
    EXPECT_TRUE(fs::exists(aside / "m1.ctrl"));
    EXPECT_TRUE(fs::is_empty(in));
}

// A program killed once the results are over and before both files are gone (the data file
// gone already or not): the restarted program (start-up recovery, fresh memory) hands nothing over
// again and leaves neither file behind.
TEST_F(DataSystem, AKillBetweenHandOverAndRemovalLeavesNeitherFileAndNothingTwice)
{
    for (const char* step : {"handed-over", "input-gone"}) {
        SCOPED_TRACE(step);
        Drop("m1.csv", "x,2026/12/15,09:30,x,1,x,x,x,x,x,x,x,000,1,RSV\r\n");
        Drop("m1.ctrl", "");
        h.Tick();
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            setenv("QZ_TEST_KILL_AT", step, 1);
            h.Tick();
            _exit(0); // not reached when the kill point works
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(h.FilesIn(h.HandOverFolder()), 1u);

        h.memory = ImportMemory{};
        std::size_t again = static_cast<std::size_t>(capture::RecoverWorkFolder(h.ctx).handedOver);
        for (int tick = 0; tick < 3; ++tick)
            again += h.Tick().handedOver.size();
        EXPECT_EQ(again, 0u);
        EXPECT_TRUE(fs::is_empty(in)) << "neither the data file nor its control file stays";
    }
}

struct Smas : LinkFolderImport {
    void SetUp() override { Use("3080"); }
    static std::string Line(const std::string& head, std::size_t values)
    {
        std::string line = head;
        for (std::size_t n = 1; n <= values; ++n)
            line += "," + std::to_string(n);
        return line;
    }
};

// A link folder that is not there ends the pass without a word, and is not made.
TEST_F(Smas, AMissingLinkFolderIsPassedOverSilently)
{
    fs::remove_all(in);
    h.Tick();
    h.Tick();
    EXPECT_TRUE(h.pane.empty()) << ::testing::PrintToString(h.pane);
    EXPECT_FALSE(fs::exists(in));
}

TEST_F(Smas, EveryDataLineIsAFileOfOneRecordPerValue)
{
    Drop("s1.csv", "header 1\r\nheader 2\r\n"
                   "12_3,2026/1/5,9:05:30,000456,x,x,x,x,0,007,12.50,<5,," +
                       Line("", 95).substr(1) + "\r\n\r\n" + Line("AB-1,2026/12/15,10:00,P,x,x,x,x", 12) + "\r\n" +
                       "7,2026/12/15,10:00,P,x,x,x,x\r\n");
    Drop("s2.csv", "\r\nheader\r\n" + Line("1,20261215,now,P,x,x,x,x", 1) + "\r\n");
    Drop("s3.csv", "header 1\r\nheader 2\r\n");
    ParseReport r = TwoTicks();
    EXPECT_TRUE(r.deletedEmpty); // the line without values
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(files[0].size(), 100u);
    EXPECT_EQ(files[0][0], "20260105,090500,,456,3080,Analyser,000123,3080010,精液量,,,,,0,ml,HVE,,,");
    Lines values;
    for (std::size_t n = 0; n < 5; ++n)
        values.push_back(F(files[0][n])[13]);
    EXPECT_EQ(values, (Lines{"0", "7", "12.50", "＜5", ""}));
    EXPECT_EQ(Cells(F(files[0][22]), {8, 9, 15}), (Lines{"3080230", "全視野/精子濃度", "百万／ｍｌ"}));
    EXPECT_EQ(Cells(F(files[0][99]), {8, 9, 15}), (Lines{"3080995", "視野(5)/頭部振動数(平均)", "Ｈｚ"}));
    ASSERT_EQ(files[1].size(), 12u);
    EXPECT_EQ(Cells(F(files[1][11]), {7, 8, 9}), (Lines{"AB-1", "3080120", "コメント"}));
    // The empty first line is one of the two headers; no "/" and no ":" give the day and time of the run.
    ASSERT_EQ(files[2].size(), 1u);
    EXPECT_EQ(Cells(F(files[2][0]), {1, 2, 7}), (Lines{"20261216", "102030", "000001"}));
    for (const char* name : {"s1.csv", "s2.csv", "s3.csv"})
        EXPECT_FALSE(fs::exists(in / name)) << name;
    // Each result file has its closing line, all said when the pass has read its files and naming
    // what the fields hold then: s3.csv, read last, set them back to patient "0".
    std::size_t closing = 0;
    for (const std::string& l : h.pane) {
        if (l.rfind("出力完了(Write) -- ", 0) != 0 && l.rfind("Size=0のため出力なし -- ", 0) != 0)
            continue;
        ++closing;
        EXPECT_NE(l.find(" -- 3080-0-:"), std::string::npos) << l;
    }
    EXPECT_EQ(closing, 4u);

    // A date without its day: that sample is refused alone (an error file of its own) and the one
    // before it goes over; a file of nothing but such samples is set aside whole.
    Drop("s5.csv", "h\r\nh\r\n" + Line("1,2026/12/15,10:00,P,x,x,x,x", 1) + "\r\n" +
                       Line("2,2026/12,10:00,P,x,x,x,x", 1) + "\r\n");
    EXPECT_EQ(TwoTicks().handedOver.size(), 2u);
    EXPECT_EQ(h.Files().at(1), (std::vector<std::string>{"ERROR:受信データ異常。,3080,Analyser"}));
    EXPECT_FALSE(fs::exists(in / "s5.csv"));
    Drop("s6.csv", "h\r\nh\r\n" + Line("2,2026/12,10:00,P,x,x,x,x", 1) + "\r\n");
    EXPECT_TRUE(TwoTicks().handedOver.empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "3080_1" / "s6.csv"));
    EXPECT_FALSE(fs::exists(in / "s6.csv"));

    h.ctx.settings.idEntry = "2";
    Drop("s4.csv", "h\r\nh\r\n" + Line("1,2026/12/15,10:00,P,x,x,x,x", 1) + "\r\n");
    TwoTicks();
    EXPECT_EQ(F(h.Lines().at(0))[3], "");
}

} // namespace
} // namespace qz::parsers::test
