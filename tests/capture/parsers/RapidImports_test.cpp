// Glucose readings the MEQNET viewer leaves in the link folder, for its own meters and the PG-7320.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct Viewer : ::testing::Test {
    fs::path in;
    void Folder(Harness& h)
    {
        in = fs::path(h.ctx.baseFolder) / "viewer";
        fs::create_directories(in);
        h.ctx.settings.inData = in.string();
    }
    // Two ticks: the first sees the files, the second takes them.
    ParseReport Take(Harness& h)
    {
        h.Tick();
        return h.Tick();
    }
    // The pane's "出力完了(Write) -- " lines.
    static std::vector<std::string> Closing(const Harness& h)
    {
        std::vector<std::string> closing;
        for (const std::string& l : h.pane)
            if (l.find("出力完了(Write) -- ") != std::string::npos)
                closing.push_back(l);
        return closing;
    }
    // Code, name, flag, value and patient of the one line of each handed-over file.
    static std::vector<std::array<std::string, 5>> Readings(const Harness& h)
    {
        std::vector<std::array<std::string, 5>> out;
        for (const auto& file : h.Files()) {
            EXPECT_EQ(file.size(), 1u);
            std::vector<std::string> f = qz::Split(file.at(0), ',');
            f.resize(19);
            out.push_back({f[7], f[8], f[9], f[13], f[3]});
        }
        return out;
    }
};

TEST_F(Viewer, EveryReadingIsAFileOfItsOwn)
{
    Harness h("2200");
    Folder(h);
    ASSERT_TRUE(WriteFileAtomic(in / "r1.CSV", ToCp932("\"2026/12/15\",08:30,0105,x,x,x,1,1,000456\r\n"
                                                       "2026-12-15,12:00,5.20,x,x,x,2,8,\r\n"
                                                       "20261215,18:00,<20,x,x,x,3,9,A7\r\n"
                                                       "20261215,19:00,99\r\n")));
    ASSERT_TRUE(WriteFileAtomic(in / "readings.txt", "x"));
    ParseReport r = Take(h);
    ASSERT_EQ(r.handedOver.size(), 4u);
    // The short line is no reading: it alone is refused, kept raw with an error file of its own.
    EXPECT_EQ(h.Files().back(), (std::vector<std::string>{"ERROR:受信データ異常。,2200,Analyser"}));
    EXPECT_FALSE(h.RawCopyNames().empty());
    const auto files = h.Files();
    using Row = std::array<std::string, 5>;
    std::vector<Row> readings;
    for (std::size_t n = 0; n + 1 < files.size(); ++n) {
        std::vector<std::string> f = qz::Split(files[n].at(0), ',');
        readings.push_back({f[7], f[8], f[9], f[13], f[3]});
    }
    EXPECT_EQ(readings, (std::vector<Row>{{"2200020", "血糖(朝食前)", "L", "105", "456"},
                                          {"2200090", "血糖(夜間)", "H", "5.20", "0"},
                                          {"2200010", "血糖", "", "＜20", "A7"}}));
    auto f = qz::Split(h.Files()[0][0], ',');
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "083000");
    EXPECT_EQ(f[14], "mg/dL");
    EXPECT_FALSE(fs::exists(in / "r1.CSV"));
    EXPECT_TRUE(fs::exists(in / "readings.txt"));

    h.ctx.settings.idEntry = "2";
    ASSERT_TRUE(WriteFileAtomic(in / "r2.csv", "20261215,08:30,100,x,x,x,0,1,000456\r\n"));
    Take(h);
    EXPECT_EQ(Readings(h).at(0)[4], "");
}

TEST_F(Viewer, MissingLinkFolderEndsTheTickWithoutAWord)
{
    // The viewer imports, and the Immuno Reader data system (2980) likewise.
    for (const char* code : {"2200", "2610", "2980"}) {
        Harness h(code);
        h.ctx.settings.inData = (fs::path(h.ctx.baseFolder) / "not-there").string();
        EXPECT_TRUE(h.Tick().handedOver.empty());
        EXPECT_TRUE(h.pane.empty()) << code << ": " << (h.pane.empty() ? "" : h.pane.front());
        EXPECT_FALSE(fs::exists(h.ctx.settings.inData));
    }
}

TEST_F(Viewer, PG7320ReadsTheMarkAsANumberAndSkipsEmptyReadings)
{
    Harness h("2610");
    Folder(h);
    ASSERT_TRUE(WriteFileAtomic(in / "p.csv", "20261215,08:30,100,x,x,x,02,3,1\r\n"
                                              "20261215,09:30,,x,x,x,1,3,1\r\n"
                                              "20261215,10:30,110,x,x,x,1,3,1\r\n"
                                              "20261215,11:30,120,x,x,x,x,3,1\r\n"));
    Take(h);
    using Row = std::array<std::string, 5>;
    EXPECT_EQ(Readings(h), (std::vector<Row>{{"2610040", "血糖(昼食前)", "H", "100", "1"},
                                             {"2610040", "血糖(昼食前)", "L", "110", "1"},
                                             {"2610040", "血糖(昼食前)", "", "120", "1"}}));
    EXPECT_FALSE(fs::exists(in / "p.csv"));
}

TEST_F(Viewer, StatStripCT3WaitsForItsTestFileAndWritesComments)
{
    Harness h("2300");
    Folder(h);
    ASSERT_TRUE(WriteFileAtomic(in / "export.csv", "000045,20261215101530,x,x,001,123,after run,01,1,HI\r\n"
                                                   "7,20261215101530,x,x,008,0.4,,x,1,N\r\n"
                                                   "7,20261215101530,x,x,002,5,,x,0,HI\r\n"
                                                   "7,20261215101530,x,x,001,,,00,0,\r\n"
                                                   "7,20261215101530,x,x,001,<20,,00,0,HI\r\n"));
    EXPECT_TRUE(Take(h).handedOver.empty()); // no "TEST" export yet, and not a word of it
    EXPECT_TRUE(h.pane.empty()) << h.pane.front();
    ASSERT_TRUE(WriteFileAtomic(in / "TEST01.csv", "\"8\",\"20261216090000\",x,x,001,99,,09,0,\r\n"));
    Take(h);
    ASSERT_EQ(h.Files().size(), 4u);
    auto line = [&](std::size_t file, std::size_t n) {
        std::vector<std::string> f = qz::Split(h.Files().at(file).at(n), ',');
        f.resize(19);
        return std::array<std::string, 6>{f[7], f[8], f[9], f[13], f[14], f[3]};
    };
    using Row = std::array<std::string, 6>;
    // Files in name order: "TEST01.csv" before "export.csv".
    EXPECT_EQ(line(0, 0), (Row{"2300010", "GLU", "", "99", "mg/dL", "8"}));
    EXPECT_EQ(h.Files()[1].size(), 2u);
    EXPECT_EQ(line(1, 0), (Row{"2300020", "GLU(朝食前)", "H", "123", "mg/dL", "45"}));
    EXPECT_EQ(line(1, 1), (Row{"2300025", "GLU:朝食前(コメント)", "", "after run", "", "45"}));
    EXPECT_EQ(line(2, 0), (Row{"2300110", "KET", "N", "0.4", "mmol/L", "7"}));
    EXPECT_EQ(line(3, 0), (Row{"2300100", "GLU(その他)", "", "＜20", "mg/dL", "7"}));
    auto f = qz::Split(h.Files()[0][0], ',');
    EXPECT_EQ(f[0], "20261216");
    EXPECT_EQ(f[1], "090000");
    EXPECT_FALSE(fs::exists(in / "export.csv"));
    EXPECT_FALSE(fs::exists(in / "TEST01.csv"));
    // No line per reading: one closing line for the pass, naming the last reading's patient.
    const std::vector<std::string> closing = Closing(h);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_NE(closing[0].find("出力完了(Write) -- 2300-7-"), std::string::npos) << closing[0];
}

// The StatStrip's raw copies carry the file's number in their stamp; the viewer's do not.
TEST_F(Viewer, RawCopyNames)
{
    const struct {
        const char* code;
        const char* file;
        const char* copy;
    } cases[] = {{"2300", "TEST01.csv", "2300-01-202612161020300001_0001.csv"},
                 {"2200", "r1.csv", "2200-01-20261216102030_0001.csv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Harness h(c.code);
        h.ctx.settings.log = "1";
        Folder(h);
        ASSERT_TRUE(WriteFileAtomic(in / c.file, "7,20261215101530,x,x,001,99,,00,0,\r\n"));
        Take(h);
        std::vector<std::string> copies;
        for (const auto& e : fs::recursive_directory_iterator(fs::path(h.ctx.baseFolder) / "Slog"))
            if (e.is_regular_file())
                copies.push_back(e.path().filename().string());
        EXPECT_EQ(copies, std::vector<std::string>{c.copy});
    }
}

TEST_F(Viewer, StatStripXP3ReadsItsOwnColumns)
{
    Harness h("2310");
    Folder(h);
    ASSERT_TRUE(WriteFileAtomic(in / "x.csv", "2026/12/15,000123,x,x,x,Glu,x,x,x,x,98,x,x,9:05:07\r\n"
                                              "2026/12/15,5,x,x,x,Ket,x,x,x,x,0.4,x,x,10:00:00\r\n"
                                              "2026/12/15,5,x,x,x,GLU,x,x,x,x,1,x,x,10:00:00\r\n"));
    Take(h);
    ASSERT_EQ(h.Files().size(), 2u);
    auto f = qz::Split(h.Files()[0][0], ',');
    EXPECT_EQ((std::vector<std::string>{f[0], f[1], f[3], f[7], f[8], f[13], f[14]}),
              (std::vector<std::string>{"20261215", "090507", "123", "2310010", "GLU", "98", "mg/dL"}));
    f = qz::Split(h.Files()[1][0], ',');
    EXPECT_EQ(f[7], "2310020");
    EXPECT_EQ(f[14], "mmol/L");
}

TEST_F(Viewer, AGEsSensorLinesAreResultsOfTheirOwn)
{
    Harness h("2790");
    h.ctx.entryKey = "K";
    Folder(h);
    ASSERT_TRUE(WriteFileAtomic(in / "DATA.CSV", "No,ID,a,b,c,AGEs,d,Date\r\n\r\n"
                                                 "1,\"00123\",x,x,x,0.45,x,2026/12/15 10:15:30\r\n"
                                                 "2,A-12,x,x,x,<1.0,x,2026/12/15 10:20:00\r\n"
                                                 "3,,x,x,x,,x,2026/12/15 10:25:00\r\n"));
    // A data line that ends before its date is no reading: it is refused alone, kept raw with an
    // error line of its own, and the good line before it goes over.
    ASSERT_TRUE(WriteFileAtomic(in / "cut.csv", "1,8,x,x,x,0.5,x,2026/12/15 11:00:00\r\n4,7,x\r\n"));
    ASSERT_TRUE(WriteFileAtomic(in / "data.txt", "x"));
    ParseReport r = Take(h);
    ASSERT_EQ(r.handedOver.size(), 4u);
    EXPECT_TRUE(r.deletedEmpty); // the line without a value
    auto f = qz::Split(h.Files()[0][0], ',');
    EXPECT_EQ((std::vector<std::string>{f[0], f[1], f[3], f[7], f[8], f[13], f[15]}),
              (std::vector<std::string>{"20261215", "101530", "123", "2790010", "AGEs", "0.45", "HVE"}));
    f = qz::Split(h.Files()[1][0], ',');
    EXPECT_EQ(f[3], "A-12");
    EXPECT_EQ(f[13], "＜1.0");
    EXPECT_FALSE(fs::exists(in / "DATA.CSV"));
    EXPECT_TRUE(fs::exists(in / "data.txt"));
    f = qz::Split(h.Files()[2][0], ',');
    EXPECT_EQ(f[3], "8");
    EXPECT_EQ(f[13], "0.5");
    EXPECT_EQ(h.Files()[3].size(), 1u);
    EXPECT_EQ(h.Files()[3][0].rfind("ERROR:受信データ異常。,2790", 0), 0u);
    EXPECT_FALSE(fs::exists(in / "cut.csv"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Slog"));
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.find("2行目: 項目不足") != std::string::npos; }));
    // A closing line per result file, each naming what the fields held when the reading ended: the
    // last measurement's patient and the command line's entry key.
    std::vector<std::string> closing;
    for (const std::string& l : h.pane)
        if (l.find("出力") != std::string::npos)
            closing.push_back(l);
    EXPECT_EQ(closing, (std::vector<std::string>{"出力完了(Write) -- 2790-8-K:2026-12-16 10:20:30",
                                                 "出力完了(Write) -- 2790-8-K:2026-12-16 10:20:30",
                                                 "Size=0のため出力なし -- 2790-8-K:2026-12-16 10:20:30",
                                                 "出力完了(Write) -- 2790-8-K:2026-12-16 10:20:30",
                                                 "出力完了(Write) -- 2790-8-K:2026-12-16 10:20:30"}));
}

TEST_F(Viewer, GlutestMint2ReadingsCarryRangeFlagAndComment)
{
    Harness h("2860");
    Folder(h);
    // Columns 1, 2, 11, 12, 14, 15, 16, 21 and 22 are read.
    auto row = [](const std::string& no, const std::string& id, const std::string& value, const std::string& judge,
                  const std::string& comment, int columns) {
        std::vector<std::string> c(columns, "x");
        c[0] = no, c[1] = id, c[10] = value, c[11] = judge, c[13] = "2026/12/15", c[14] = "08:30:15", c[15] = comment;
        if (columns >= 22)
            c[20] = "70", c[21] = "109";
        std::string line = c[0];
        for (int n = 1; n < columns; ++n)
            line += "," + c[n];
        return line + "\r\n";
    };
    ASSERT_TRUE(WriteFileAtomic(in / "a.csv", ToCp932(row("7", "\"00456\"", "112", "1", "", 23) +
                                                      row("", "", "0095", "2", "食後 <2h", 22) +
                                                      row("8", "9", "", "0", "", 23))));
    ASSERT_TRUE(WriteFileAtomic(in / "b.CSV", row("9", "5", "<20", "0", "", 16)));
    // A line short of its 16 columns is no reading to pass over: it is refused alone, and the good
    // reading before it goes over.
    ASSERT_TRUE(WriteFileAtomic(in / "c.csv", row("10", "6", "99", "0", "", 16) + "1,2,3\r\n"));
    ParseReport r = Take(h);
    EXPECT_TRUE(r.deletedEmpty); // no value, no comment
    ASSERT_EQ(h.Files().size(), 5u);
    auto fields = [&](std::size_t file, std::size_t n) {
        std::vector<std::string> f = qz::Split(h.Files().at(file).at(n), ',');
        f.resize(19);
        return std::vector<std::string>{f[0], f[1], f[3], f[6], f[7], f[8], f[9], f[10], f[11], f[13], f[14], f[15]};
    };
    using V = std::vector<std::string>;
    ASSERT_EQ(h.Files()[0].size(), 1u);
    EXPECT_EQ(fields(0, 0), (V{"20261215", "083015", "456", "000007", "2860010", "血糖", "H", "70", "109", "112",
                               "mg/dL", "HVE"}));
    ASSERT_EQ(h.Files()[1].size(), 2u); // 22 columns: no range
    EXPECT_EQ(fields(1, 0), (V{"20261215", "083015", "0", "", "2860010", "血糖", "L", "", "", "0095", "mg/dL", "HVE"}));
    EXPECT_EQ(fields(1, 1), (V{"20261215", "083015", "0", "", "2860020", "コメント", "", "", "", "食後 ＜2h", "", "HVE"}));
    EXPECT_EQ(fields(2, 0)[9], "＜20");
    EXPECT_FALSE(fs::exists(in / "a.csv"));
    EXPECT_FALSE(fs::exists(in / "b.CSV"));
    EXPECT_EQ(fields(3, 0)[9], "99");
    EXPECT_EQ(h.Files()[4].at(0).rfind("ERROR:受信データ異常。,2860", 0), 0u);
    EXPECT_FALSE(fs::exists(in / "c.csv"));
    // Every closing line of the call names its last reading (c.csv's patient 6).
    int closing = 0;
    for (const std::string& l : h.pane)
        if (l.rfind("出力完了(Write) -- ", 0) == 0 || l.rfind("Size=0のため出力なし -- ", 0) == 0) {
            ++closing;
            EXPECT_NE(l.find(" -- 2860-6-"), std::string::npos) << l;
        }
    EXPECT_EQ(closing, 6);
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.find("2行目: 項目不足") != std::string::npos; }));
}

// An input of no bytes is set aside: the pass gives no output, and says none.
TEST_F(Viewer, AnInputOfNoBytesIsSetAsideWithoutAnOutputLine)
{
    const struct {
        const char *code, *name;
    } cases[] = {{"2370", "a.DAT"}, {"2310", "x.csv"}, {"2190", "k.dat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Harness h(c.code);
        Folder(h);
        ASSERT_TRUE(WriteFileAtomic(in / c.name, ""));
        h.Tick();
        h.Later(10); // it has stayed empty for the while
        EXPECT_TRUE(h.Tick().handedOver.empty());
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / (std::string(c.code) + "_1") / c.name));
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                                [](const std::string& l) { return l.find("Size=0のため出力なし") != std::string::npos; }));
        EXPECT_TRUE(Closing(h).empty()) << Closing(h).front();
    }
}

TEST_F(Viewer, ImmunoAG1SegmentsGiveAFilePerInput)
{
    Harness h("2370");
    Folder(h);
    // The second file has no PID: its patient is not the first file's.
    ASSERT_TRUE(WriteFileAtomic(in / "a.DAT", "MSH|^~\\&|AG1\r\n"
                                              "\x0bPID|1||  001234 |\r\n"
                                              "OBX|1|ST|FLUB^Flu B||2|||||||||20261215\r\n"
                                              "OBX|2|ST|flua^x||<5|mg||H\r\n"
                                              "OBX|3|ST|ADENO||1\r\n"));
    // OBX-14 written as an HL7 time stamp: its date is the examination date.
    ASSERT_TRUE(WriteFileAtomic(in / "b.dat", "OBX|1|ST|FLUA||0|||||||||20261216093000\r\n"));
    ASSERT_TRUE(WriteFileAtomic(in / "c.txt", "x"));
    ParseReport r = Take(h);
    // The results without a date go in a file of their own: the one dated goes over filed by its day.
    ASSERT_EQ(h.Files().size(), 3u);
    using V = std::vector<std::string>;
    auto fields = [&](std::size_t file, std::size_t n) {
        std::vector<std::string> f = qz::Split(h.Files().at(file).at(n), ',');
        f.resize(19);
        return V{f[0], f[1], f[3], f[4], f[6], f[7], f[8], f[9], f[13], f[14], f[15]};
    };
    ASSERT_EQ(h.Files()[0].size(), 1u);
    EXPECT_EQ(fields(0, 0), (V{"20261215", "000000", "1234", "2370", "000000", "2370020", "FLUB", "", "陽性", "", "HVM"}));
    ASSERT_EQ(h.Files()[1].size(), 2u);
    EXPECT_EQ(fields(1, 0), (V{"", "000000", "1234", "2370", "000000", "flua", "flua", "H", "＜5", "mg", "HVM"}));
    EXPECT_EQ(fields(1, 1)[5], ""); // no "^": no test name, not the one before
    EXPECT_EQ(fields(1, 1)[6], "");
    ASSERT_EQ(h.Files()[2].size(), 1u);
    EXPECT_EQ(fields(2, 0), (V{"20261216", "000000", "0", "2370", "000000", "", "", "", "未判定", "", "HVM"}));
    EXPECT_FALSE(fs::exists(in / "a.DAT"));
    EXPECT_TRUE(fs::exists(in / "c.txt"));
    // Two inputs, one closing line naming the last record's patient.
    EXPECT_EQ(r.handedOver.size(), 3u);
    const std::vector<std::string> closing = Closing(h);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_NE(closing[0].find("出力完了(Write) -- 2370-0-"), std::string::npos) << closing[0];
}

TEST_F(Viewer, VeritorWaitsForItsRecordFileWithoutAWord)
{
    Harness h("2470");
    Folder(h);
    ASSERT_TRUE(WriteFileAtomic(in / "x.CSV", "PID|1||7\r\nOBX|1|ST|FLUA^A||1\r\n"));
    EXPECT_TRUE(Take(h).handedOver.empty());
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_TRUE(h.pane.empty()) << h.pane.front();
    EXPECT_TRUE(fs::exists(in / "x.CSV"));
    ASSERT_TRUE(WriteFileAtomic(in / "Record.csv", "OBX|1|ST|ADENO^A||1\r\n"));
    EXPECT_EQ(Take(h).handedOver.size(), 2u);
    auto f = qz::Split(h.Files().at(1).at(0), ',');
    EXPECT_EQ((std::vector<std::string>{f[3], f[4], f[7]}), (std::vector<std::string>{"7", "2470", "2370010"}));
    EXPECT_FALSE(fs::exists(in / "x.CSV"));
    EXPECT_FALSE(fs::exists(in / "Record.csv"));
    EXPECT_EQ(Closing(h).size(), 1u); // two result files, one closing line
}

} // namespace
} // namespace qz::parsers::test
