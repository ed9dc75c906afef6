// Link-folder imports: InBody CSV, Uniteaα ratio, AD-6904A adapter pairs, the sleep apnoea test with
// its images, DF-70 audiograms, the OMRON spot-check exchange tree and DPNCheck with its reports.
#include "tests/capture/parsers/LinkFolderFixture.h"
#include "tests/capture/parsers/PaneClosing.h"

#include "capture/common/StartTables.h"

#include <algorithm>
#include <fstream>
#include <random>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct Import : LinkFolderImport {
    void SetUp() override { Use("3160"); }
    bool Exists(const fs::path& name) const { return fs::exists(in / name); }
    // The program's start: the tables of the code are loaded once.
    void Start() { *h.ctx.Process().tables = capture::LoadStartTables(h.ctx); }
    // Field n (0-based) of line `line` of handed-over file `file`.
    std::string At(std::size_t file, std::size_t line, std::size_t n) const { return F(h.Files().at(file).at(line)).at(n); }
    std::string PaneText() const
    {
        std::string all;
        for (const std::string& l : h.pane)
            all += l + "\n";
        return all;
    }
};

TEST_F(Import, InBodyHeaderKeysOneFilePerLine)
{
    const std::string header = "1. ID, TestDate/Time ,2. Weight,BFM (Body Fat Mass),3.TBW（Total Body Water）,Unknown,PT,"
                               "Height";
    DropBytes("A.CSV", "\xEF\xBB\xBF" + header + "\r\n\"000123\",20240501093015,65.40,None,-,9,0,\r\n\r\n"
                  "ABC,20240502101112,<70,12.50,38.0,9,,172.5\r\n");
    // Lines ended by LF alone are lines too.
    DropBytes("b.csv", "ID,TestDate/Time,Weight\n7,20240503080910,70.0\n");
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 3u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 2u);
    EXPECT_EQ(At(0, 0, 0), "20240501");
    EXPECT_EQ(At(0, 0, 1), "093015");
    EXPECT_EQ(At(0, 0, 3), "123");
    EXPECT_EQ(At(0, 0, 7), "3160001");
    EXPECT_EQ(At(0, 0, 8), "体重");
    EXPECT_EQ(At(0, 0, 13), "65.40");
    EXPECT_EQ(At(0, 0, 14), "");
    EXPECT_EQ(At(0, 0, 15), "HVE");
    EXPECT_EQ(At(0, 1, 7), "3160456"); // "PT", the last row
    EXPECT_EQ(At(0, 1, 13), "0");
    ASSERT_EQ(files[1].size(), 4u);
    EXPECT_EQ(At(1, 0, 3), "ABC");
    EXPECT_EQ(At(1, 0, 13), "＜70");
    EXPECT_EQ(At(1, 1, 7), "3160018"); // BFM(BodyFatMass), row 8
    EXPECT_EQ(At(1, 1, 13), "12.50");
    EXPECT_EQ(At(1, 2, 7), "3160003");
    EXPECT_EQ(At(1, 3, 7), "3160000");
    EXPECT_EQ(At(2, 0, 3), "7");
    EXPECT_EQ(At(2, 0, 13), "70.0");
    EXPECT_FALSE(Exists("A.CSV"));
    EXPECT_FALSE(Exists("b.csv"));
    // The files go over after the last line: every closing line names the patient read last.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 3u);
    for (const std::string& line : closing)
        EXPECT_EQ(line.rfind("出力完了(Write) -- 3160-7-", 0), 0u) << line;

    // The command-line patient wins; a line of nothing usable leaves no file; a file without its
    // header is set aside, not read with another file's columns.
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "555";
    DropBytes("c.csv", "ID,TestDate/Time,Weight,Height\r\n1,20240501093015,65.4,None\r\n2,20240501093015,None,None\r\n");
    DropBytes("d.csv", "\r\n1,20240501093015,65.4\r\n");
    const ParseReport s = TwoTicks();
    ASSERT_EQ(s.handedOver.size(), 1u);
    EXPECT_EQ(At(0, 0, 3), "555");
    EXPECT_TRUE(s.deletedEmpty);
    EXPECT_FALSE(Exists("d.csv"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "3160_1" / "d.csv"));
}

// A missing link folder is said at every tick, with its path, and the polling goes on.
TEST_F(Import, InBodyMissingFolderSaidAtEveryTick)
{
    fs::remove_all(in);
    for (int tick = 1; tick <= 2; ++tick) {
        h.Tick();
        const auto said = std::count_if(h.pane.begin(), h.pane.end(), [&](const std::string& l) {
            return l.rfind("連携フォルダなし -- " + in.string() + " 3160-", 0) == 0;
        });
        EXPECT_EQ(said, tick);
    }
    fs::create_directories(in);
    DropBytes("a.csv", "ID,TestDate/Time,Weight\r\n7,20240501093015,65.4\r\n");
    EXPECT_EQ(TwoTicks().handedOver.size(), 1u);
}

TEST_F(Import, UniteaRatioWidthsAndRegistration)
{
    Use("2260");
    Drop("r.CSV", "ID,a,b,c,date,ratio,heart,thorax\r\n"
                       "\"00042\",x,y,z,2024/05/01 09:30:15,52.3%,\"140mm\",280mm\r\n"
                       "43,x,y,z,2024年05月02日 10:11:12,0,,\r\n"
                       "44,x\r\n"
                       "\r\n");
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 2u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 3u);
    EXPECT_EQ(At(0, 0, 3), "42");
    EXPECT_EQ(At(0, 0, 0), "20240501");
    EXPECT_EQ(At(0, 0, 1), "093015");
    EXPECT_EQ(At(0, 0, 7), "2260010");
    EXPECT_EQ(At(0, 0, 13), "52.3");
    EXPECT_EQ(At(0, 0, 14), "%");
    EXPECT_EQ(At(0, 1, 13), "140");
    EXPECT_EQ(At(0, 2, 8), "肺郭幅");
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(At(1, 0, 0), "20240502");
    EXPECT_EQ(At(1, 0, 13), "0"); // a measured ratio of 0 stays
    EXPECT_TRUE(r.deletedEmpty);  // the third line has no values
    EXPECT_NE(PaneText().find("登録完了(QZ_Base) -- 2260:"), std::string::npos);
    EXPECT_FALSE(Exists("r.CSV"));
    // Every data line, the empty one too, has its registration pair and its closing line.
    auto count = [&](const std::string& text) {
        return std::count_if(h.pane.begin(), h.pane.end(), [&](const std::string& l) { return l.rfind(text, 0) == 0; });
    };
    EXPECT_EQ(count("登録完了(QZ_Base) -- 2260:"), 4);
    EXPECT_EQ(count("Size=0のため出力なし -- 2260-"), 2);
    EXPECT_EQ(count("出力完了(Write) -- 2260-"), 2);

    // A missing link folder is said in the short layout at every tick.
    h.pane.clear();
    h.ctx.settings.inData = (in / "gone").string();
    TwoTicks();
    const std::string missing = "対象フォルダが存在していません Folder=" + (in / "gone").string() + " -- 2260:2026-12-16 10:20:30";
    EXPECT_EQ(h.pane, (std::vector<std::string>{missing, missing}));
}

// With the slot's Log the data file is copied under the stamp followed by its number, "_" and the
// number again.
TEST_F(Import, Ad6904aRawCopyCarriesItsNumberInTheStampToo)
{
    Use("2270");
    h.ctx.settings.log = "1";
    Drop("kekka01.csv", "2024/05/01,09:30,42,1101,170.5\r\n");
    DropBytes("kekka01.ctl", "");
    ASSERT_EQ(TwoTicks().handedOver.size(), 1u);
    const std::vector<std::string> names = h.RawCopyNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("2270-")) << names[0];
    EXPECT_TRUE(names[0].ends_with("0001_0001.csv")) << names[0];
    EXPECT_EQ(names[0].size(), std::string("2270-01-202612161020300001_0001.csv").size()) << names[0];
}

TEST_F(Import, Ad6904aPairsAndControlFiles)
{
    Use("2270");
    Drop("kekka01.csv", " 2024/05/01,09:30,00042,1101,170.5,9999,1,1102,65.0,1201,\r\n"
                             "2024/05/01,09:31,43,1003,0,1601\r\n"
                             "short,line\r\n");
    DropBytes("kekka01.CTL", "");
    DropBytes("KEKKA02.ctl", "");
    DropBytes("result01.ctl", "");
    Drop("result01.csv", "2024/05/01,09:30,1,1101,1\r\n");
    const ParseReport r = TwoTicks();
    // The second line ends in a known code without its value and the third has no date, time and
    // ID: each is refused alone, with an error file of its own, and the first line goes over.
    ASSERT_EQ(r.handedOver.size(), 3u);
    const auto files = h.Files();
    const std::vector<std::string> error{"ERROR:受信データ異常。,2270,Analyser"};
    EXPECT_EQ(std::count(files.begin(), files.end(), error), 2);
    const auto results = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f != error; });
    ASSERT_NE(results, files.end());
    ASSERT_EQ(results->size(), 3u);
    ASSERT_EQ(h.Files().at(0).size(), 3u);
    EXPECT_EQ(At(0, 0, 0), " 2024/05/01");
    EXPECT_EQ(At(0, 0, 1), "09:30");
    EXPECT_EQ(At(0, 0, 3), "42");
    EXPECT_EQ(At(0, 0, 7), "1101");
    EXPECT_EQ(At(0, 0, 13), "170.5");
    EXPECT_EQ(At(0, 0, 14), "cm");
    // The unknown code 9999 is passed over with its value; the pairs behind it are read.
    EXPECT_EQ(At(0, 1, 7), "1102");
    EXPECT_EQ(At(0, 1, 13), "65.0");
    EXPECT_EQ(At(0, 2, 7), "1201");
    EXPECT_EQ(At(0, 2, 13), "");
    EXPECT_FALSE(Exists("kekka01.csv"));
    EXPECT_FALSE(Exists("kekka01.CTL"));
    EXPECT_TRUE(Exists("KEKKA02.ctl"));
    EXPECT_TRUE(Exists("result01.ctl"));
    EXPECT_TRUE(Exists("result01.csv"));
    // One closing line for the call, naming the last data line's patient; a call that wrote no
    // line says nothing.
    ASSERT_EQ(ClosingLinesOf(h.pane).size(), 1u);
    EXPECT_EQ(ClosingLinesOf(h.pane)[0].rfind("出力完了(Write) -- 2270-43-", 0), 0u);
    Drop("kekka03.csv", "short,line\r\n");
    DropBytes("kekka03.ctl", "");
    TwoTicks();
    EXPECT_FALSE(Exists("kekka03.ctl"));
    EXPECT_EQ(ClosingLinesOf(h.pane).size(), 1u);
}

TEST_F(Import, SleepApneaItemsImagesAndMarks)
{
    Use("2770");
    Start();
    Drop("A001.csv", "氏名,テスト\r\n"
                          "記録開始日時,2024年05月01日 22時10分05秒\r\n"
                          "ID,000123\r\n"
                          "身長,172cm\r\n"
                          "性別,男\r\n"
                          "無呼吸低呼吸指数(AHI),12.5回/時\r\n"
                          "無呼吸低呼吸ｲﾍﾞﾝﾄ\r\n"
                          "無呼吸低呼吸指数(AHI),99\r\n");
    DropBytes("A001_1.jpg", "one");
    DropBytes("a001_2.JPG", "two");
    DropBytes("A0011_1.jpg", "other");
    DropBytes("XA001.jpg", "other");
    Drop("B002.csv", "ID,7\r\n無呼吸低呼吸指数(AHI),--\r\n");
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 2u);
    EXPECT_TRUE(r.deletedEmpty); // B002 gave no line
    // The files go over after the last CSV: their closing lines name the patient it left.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 2u);
    for (const std::string& line : closing)
        EXPECT_EQ(line.rfind("出力完了(Write) -- 2770-7-", 0), 0u) << line;
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 1u);
    EXPECT_EQ(At(0, 0, 0), "20240501");
    EXPECT_EQ(At(0, 0, 1), "221005");
    EXPECT_EQ(At(0, 0, 3), "123");
    EXPECT_EQ(At(0, 0, 7), "2770070");
    EXPECT_EQ(At(0, 0, 13), "12.5");
    EXPECT_EQ(At(0, 0, 14), "回/時");
    EXPECT_EQ(At(0, 0, 15), "HVE");
    ASSERT_EQ(files[1].size(), 2u);
    EXPECT_EQ(At(1, 0, 4), "2775");
    EXPECT_EQ(At(1, 0, 7), "2775010");
    EXPECT_EQ(At(1, 1, 7), "2775020");
    EXPECT_EQ(At(1, 1, 8), "File02");
    EXPECT_EQ(At(1, 1, 3), "123");
    const std::string image = At(1, 0, 13);
    EXPECT_EQ(image.rfind("2770-Z-", 0), 0u) << image;
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(fs::path(h.ctx.jyusinDataPath2) / image, bytes));
    EXPECT_EQ(bytes, "one");
    EXPECT_FALSE(Exists("A001.csv"));
    EXPECT_FALSE(Exists("A001_1.jpg"));
    EXPECT_FALSE(Exists("a001_2.JPG"));
    EXPECT_TRUE(Exists("A0011_1.jpg")); // another recording's image
    EXPECT_TRUE(Exists("XA001.jpg"));
}

// The recording start as the recorder writes it, with or without leading zeros: the date and the
// time to the second, the day never taken for the hour.
TEST_F(Import, SleepApneaRecordStartGivesItsDateAndTimeToTheSecond)
{
    const struct {
        const char* start;
        const char* ymd;
        const char* hms;
    } cases[] = {{"2024年5月1日 9時5分9秒", "20240501", "090509"},
                 {"2024年05月01日 09時05分09秒", "20240501", "090509"},
                 {"2024年12月31日 23時59分58秒", "20241231", "235958"},
                 {"2024年5月1日 22時10分05秒", "20240501", "221005"},
                 // Parted by a full-width space or a tab.
                 {"2024年05月01日　22時10分05秒", "20240501", "221005"},
                 {"2024年05月01日\t22時10分05秒", "20240501", "221005"},
                 {"2024年5月1日　9時5分9秒", "20240501", "090509"}};
    Use("2770");
    Start();
    std::size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Drop("D" + std::to_string(n) + ".csv", std::string("記録開始日時,") + c.start + "\r\nID,5\r\n無呼吸低呼吸指数(AHI),5\r\n");
        ASSERT_EQ(TwoTicks().handedOver.size(), 1u);
        EXPECT_EQ(At(0, 0, 0), c.ymd);
        EXPECT_EQ(At(0, 0, 1), c.hms);
        ++n;
    }
}

// A recording whose start, ID or written item has no value, or whose start gives no date and time,
// cannot be filed: it is set aside whole with its images, and nothing of it goes over.
TEST_F(Import, SleepApneaLineWithoutItsValueSetsTheRecordingAside)
{
    Use("2770");
    Start();
    const char* cases[][2] = {{"C1.csv", "ID,1\r\n記録開始日時\r\n無呼吸低呼吸指数(AHI),5\r\n"},
                              {"C2.csv", "記録開始日時,2024-05-01\r\nID,2\r\n無呼吸低呼吸指数(AHI),5\r\n"},
                              {"C3.csv", "ID\r\n無呼吸低呼吸指数(AHI),5\r\n"},
                              {"C4.csv", "ID,4\r\n無呼吸低呼吸指数(AHI)\r\n"},
                              // A time without its seconds: no time to the second.
                              {"C5.csv", "記録開始日時,2024年5月1日 9時5分\r\nID,5\r\n無呼吸低呼吸指数(AHI),5\r\n"}};
    for (const auto& c : cases)
        Drop(c[0], c[1]);
    DropBytes("C1_1.jpg", "image");
    const ParseReport r = TwoTicks();
    EXPECT_TRUE(r.handedOver.empty());
    const fs::path aside = fs::path(h.ctx.baseFolder) / "Quarantine" / "2770_1";
    for (const auto& c : cases) {
        EXPECT_FALSE(Exists(c[0])) << c[0];
        EXPECT_TRUE(fs::exists(aside / c[0])) << c[0];
    }
    EXPECT_TRUE(fs::exists(aside / "C1_1.jpg"));
    EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), 0u);
}

// The site's own item table on disk decides what goes over: its first row of a label counts, and a
// mark left by an item that met no output row is still set on the next line, whatever its label.
TEST_F(Import, SleepApneaSiteItemTable)
{
    Use("2770");
    ASSERT_TRUE(WriteFileAtomic(fs::path(h.ctx.baseFolder) / "QZ_DATA2770.DAT",
                                ToCp932("'検査コード,検査名,単位,出力フラグ\r\n"
                                        "2770020,身長,cm,1\r\n"
                                        "2770050,血圧,mmhg,1\r\n"
                                        "2770420,SpO2降下計測閾値,%,0\r\n"
                                        "2770421,SpO2降下計測閾値,%,1\r\n"
                                        "2770010,ESSスコア,,0\r\n"
                                        "2770900,性別,,1\r\n"
                                        "2770901,年齢,,1\r\n")));
    Start();
    // Edited while the program runs: it takes effect at the next start only.
    ASSERT_TRUE(WriteFileAtomic(fs::path(h.ctx.baseFolder) / "QZ_DATA2770.DAT",
                                ToCp932("2770020,身長,cm,0\r\n2770901,年齢,,1\r\n")));
    Drop("R1.csv", "記録開始日時,2024年05月01日 22時10分05秒\r\n"
                   "ID,42\r\n"
                   "身長,172cm\r\n"
                   "血圧,120/80mmHg\r\n"
                   "SpO2降下計測閾値,3%\r\n"
                   "ESSスコア,5\r\n"
                   "性別,男\r\n"
                   "年齢,70\r\n"
                   "無呼吸低呼吸指数(AHI),12.5回/時\r\n");
    TwoTicks();
    std::vector<std::string> got;
    for (const std::string& line : h.Lines()) {
        const auto f = F(line);
        got.push_back(f[0] + " " + f[3] + " " + f[7] + " " + f[8] + " " + f[13] + " " + f[14]);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"20240501 42 2770020 身長 172 cm",
                                             "20240501 42 2770050 血圧 120/80mmHg mmhg",
                                             "20240501 42 2770900 性別 男 "}));
}

TEST_F(Import, Df70CarrierWithItsImage)
{
    Use("3020");
    Drop("exam1.TXT", " 00123 \r\n20240501\r\n\r\n\r\n../右耳/etc\r\n");
    DropBytes("exam1.jpg", "image");
    Drop("exam2.txt", "42\r\n20240502\r\n");
    DropBytes("only.jpg", "x");
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 2u);
    const auto first = F(h.Files()[0][0]);
    EXPECT_EQ(first[0], "20240501");
    EXPECT_EQ(first[1], "000000");
    EXPECT_EQ(first[3], "123");
    EXPECT_EQ(first[15], "HVE");
    const fs::path image = first[16];
    EXPECT_EQ(image.parent_path(), fs::path(h.ctx.jyusinDataPath2));
    // The name part stays readable, and no separator or ".." of it leaves the folder.
    EXPECT_EQ(image.filename().string().rfind("3020-右耳etc-", 0), 0u) << image;
    EXPECT_TRUE(fs::exists(image));
    // No image: the line names none.
    EXPECT_EQ(F(h.Files()[1][0])[16], "");
    EXPECT_FALSE(Exists("exam1.TXT"));
    EXPECT_FALSE(Exists("exam1.jpg"));
    EXPECT_TRUE(Exists("only.jpg"));
    // Both closing lines name the patient of the last record written.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 2u);
    EXPECT_EQ(closing[0], closing[1]);
    EXPECT_EQ(closing[1].rfind("出力完了(Write) -- 3020-42-", 0), 0u);
}

// A text of no bytes names no patient and no date: nothing goes over for it (no bare record under
// patient "0"); once it has stayed empty for a while it is said and set aside with its image, and
// the good pair beside it goes over.
TEST_F(Import, Df70TextOfNoBytesIsSetAsideWithItsImage)
{
    Use("3020");
    Drop("empty.txt", "");
    DropBytes("empty.jpg", "image");
    Drop("exam2.txt", "42\r\n20240502\r\n");
    h.Tick();
    h.Later(10);
    const ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(F(h.Files()[0][0])[3], "42");
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- "));
    const fs::path aside = fs::path(h.ctx.baseFolder) / "Quarantine" / "3020_1";
    EXPECT_TRUE(fs::exists(aside / "empty.txt"));
    EXPECT_TRUE(fs::exists(aside / "empty.jpg"));
    EXPECT_FALSE(Exists("empty.txt"));
    EXPECT_FALSE(Exists("empty.jpg"));
}

TEST_F(Import, Df70ImageStillGrowingHoldsItsCarrierBack)
{
    Use("3020");
    Drop("exam1.txt", "00123\r\n20240501\r\n");
    DropBytes("exam1.jpg", "half");
    EXPECT_TRUE(h.Tick().handedOver.empty());  // first sight of both
    {
        std::ofstream more(in / "exam1.jpg", std::ios::app | std::ios::binary);
        more << " and the rest";
    }
    EXPECT_TRUE(h.Tick().handedOver.empty());  // the carrier is still, its image is not
    EXPECT_TRUE(Exists("exam1.txt"));
    EXPECT_TRUE(Exists("exam1.jpg"));
    const ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 1u);
    std::string copied;
    ASSERT_TRUE(ReadFileBytes(F(h.Files()[0][0])[16], copied));
    EXPECT_EQ(copied, "half and the rest");
    EXPECT_FALSE(Exists("exam1.jpg"));
}

// The exchange PCs write their files with CR LF.
std::string SpotXml(const std::string& body)
{
    return ReplaceAll("<?xml version=\"1.0\"?>\n<Data Type=\"Vitals\">\n" + body + "</Data>\n", "\n", "\r\n");
}

// The exchange PC's files are UTF-8; one that declares another encoding is read in it.
TEST_F(Import, SpotCheckFilesAreReadInTheEncodingTheyDeclare)
{
    Use("2160");
    const std::string body = "<Patient ID=\"A7山田\">\n<SpO2>\n<Value>98</Value>\n</SpO2>\n</Patient>\n";
    int n = 0;
    for (const char* code : {"UTF-8", "EUC-JP", "Shift_JIS"}) {
        SCOPED_TRACE(code);
        const std::string name = "PVITL/DATA/e" + std::to_string(++n);
        const std::string text = ReplaceAll(SpotXml(body), "<?xml version=\"1.0\"?>",
                                            std::string("<?xml version=\"1.0\" encoding=\"") + code + "\"?>");
        DropBytes(name + ".xml", *ConvertText(text, "UTF-8", std::string(code) == "Shift_JIS" ? "CP932" : code));
        DropBytes("PVITL/INDEX/e" + std::to_string(n) + ".idx", "");
        ASSERT_EQ(TwoTicks().handedOver.size(), 1u);
        EXPECT_EQ(At(0, 0, 3), "A7山田");
    }
}

TEST_F(Import, SpotCheckBlocksStatusAndFolders)
{
    Use("2160");
    const fs::path pvitl = in / "PVITL";
    Drop("PVITL/DATA/s1.xml",
              SpotXml("<SendDateTime>2024-05-01T09:30:00</SendDateTime>\n<Patient ID=\"000123\">\n<NIBP>\n"
                      "<SYS Unit=\"mmHg\">120</SYS>\n<DIA Unit=\"mmHg\">80</DIA>\n</NIBP>\n<SpO2>\n<Value>98</Value>\n"
                      "<PR>65</PR>\n</SpO2>\n<Temp>\n<Value Unit=\"C\">36.5</Value>\n</Temp>\n<BloodGlucose>\n"
                      "<Value>120</Value>\n<Status>1</Status>\n</BloodGlucose>\n</Patient>\n<Patient ID=\"ABC\">\n"
                      "<Ketone>\n<Value><0.1</Value>\n<Time>x</Time>\n<Status>2</Status>\n</Ketone>\n</Patient>\n"
                      "<Patient ID=\"9\">\n</Patient>\n"));
    DropBytes("PVITL/INDEX/s1.IDX", "");
    DropBytes("PVITL/DATA/OK_DATA/s1.xml", "older");
    Drop("PVITL/DATA/s2.xml", SpotXml("<Patient ID=\"1\">\n<Weight>\n<Value Unit=\"kg\">60.0</Value>\n</Weight>\n"));
    DropBytes("PVITL/INDEX/s2.idx", "");
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 2u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 6u);
    const struct {
        const char* code;
        const char* value;
        const char* unit;
        const char* flag;
    } rows[] = {{"2160010", "120", "mmHg", ""}, {"2160020", "80", "mmHg", ""}, {"2160040", "98", "", ""},
                {"2160030", "65", "", ""},      {"2160050", "36.5", "C", ""},  {"2160080", "120", "mg/dL", "H"}};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto f = F(files[0][i]);
        ASSERT_EQ(f.size(), 20u);
        EXPECT_EQ(f[0], "20240501");
        EXPECT_EQ(f[1], "093000");
        EXPECT_EQ(f[3], "123");
        EXPECT_EQ(f[7], rows[i].code);
        EXPECT_EQ(f[13], rows[i].value);
        EXPECT_EQ(f[14], rows[i].unit);
        EXPECT_EQ(f[9], rows[i].flag);
    }
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(At(1, 0, 3), "ABC");
    EXPECT_EQ(At(1, 0, 13), "＜0.1");
    EXPECT_EQ(At(1, 0, 9), "L");
    EXPECT_EQ(At(1, 0, 14), "mmol/L");
    // A block without a measurement gives no result: its empty file does not go over (the data file
    // itself is kept in OK_DATA).
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- 2160-9-"));
    std::string moved;
    ASSERT_TRUE(ReadFileBytes(pvitl / "DATA" / "OK_DATA" / "s1.xml", moved));
    EXPECT_NE(moved, "older");
    EXPECT_TRUE(fs::exists(pvitl / "INDEX" / "OK_INDEX" / "s1.IDX"));
    // A block never closed sends the file and its index to the NG folders, with nothing handed over.
    EXPECT_TRUE(fs::exists(pvitl / "DATA" / "NG_DATA" / "s2.xml"));
    EXPECT_TRUE(fs::exists(pvitl / "INDEX" / "NG_INDEX" / "s2.idx"));
    EXPECT_NE(PaneText().find("取込不可(患者ブロックが閉じていません) s2.idx"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(pvitl / "LOG" / "NG_LOG"));
    // One closing line for the pass, naming the patient set last.
    std::vector<std::string> closing;
    for (const std::string& l : h.pane)
        if (l.rfind("出力完了(Write) -- ", 0) == 0)
            closing.push_back(l);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].rfind("出力完了(Write) -- 2160-9-", 0), 0u) << closing[0];

    // An index whose data file is not there yet stays, said once, and is taken when the file comes.
    DropBytes("PVITL/INDEX/s5.idx", "");
    TwoTicks();
    TwoTicks();
    EXPECT_TRUE(fs::exists(pvitl / "INDEX" / "s5.idx"));
    EXPECT_EQ(h.Files().size(), 0u);
    std::size_t said = 0;
    for (const std::string& l : h.pane)
        said += l.find("データファイルなし: s5.idx") != std::string::npos;
    EXPECT_EQ(said, 1u);
    Drop("PVITL/DATA/s5.xml", SpotXml("<Patient ID=\"5\">\n<SpO2>\n<Value>97</Value>\n</SpO2>\n</Patient>\n"));
    // The data file is read only once it is as still as its index: not at its first sight.
    EXPECT_TRUE(h.Tick().handedOver.empty());
    ASSERT_EQ(h.Tick().handedOver.size(), 1u);
    ASSERT_EQ(h.Files().size(), 1u);
    EXPECT_EQ(At(0, 0, 13), "97");
    EXPECT_TRUE(fs::exists(pvitl / "INDEX" / "OK_INDEX" / "s5.idx"));

    // Without a send time the file is dated by the day of its import and timed "000000", not by the
    // file before it in the same pass.
    Drop("PVITL/DATA/r3.xml", SpotXml("<SendDateTime>2024/05/01 09:30:00</SendDateTime>\n<Patient ID=\"3\">\n"
                                      "<SpO2>\n<Value>96</Value>\n</SpO2>\n</Patient>\n"));
    DropBytes("PVITL/INDEX/r3.idx", "");
    Drop("PVITL/DATA/s3.xml", SpotXml("<Patient ID=\"2\">\n<Height>\n<Value Unit=\"cm\">170.0</Value>\n</Height>\n"
                                           "</Patient>\n"));
    DropBytes("PVITL/INDEX/s3.idx", "");
    TwoTicks();
    ASSERT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(At(0, 0, 0), "20240501");
    EXPECT_EQ(At(0, 0, 1), "093000");
    EXPECT_EQ(At(1, 0, 0), "20261216");
    EXPECT_EQ(At(1, 0, 1), "000000");
    EXPECT_EQ(At(1, 0, 3), "2");
    EXPECT_EQ(At(1, 0, 7), "2160060");
}

std::string Utf16(const std::string& utf8) { return "\xFF\xFE" + *ConvertText(utf8, "UTF-8", "UTF-16LE"); }

// The device's PC writes its files with CR LF line ends.
std::string DpnXml(const std::string& body)
{
    return ReplaceAll("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<DPNCheckRecord>\n<MSH Date=\"2024-05-01T09:30:00\" />\n"
                      "<PID Date-of-birth=\"1950-01-01\" ID=\"000777\">\n" +
                          body + "</DPNCheckRecord>\n",
                      "\n", "\r\n");
}

// A pass over two result files closes with one line, naming the patient and entry key set last.
TEST_F(Import, DpnCheckOneClosingLinePerPass)
{
    Use("2170");
    h.ctx.entryKey = "K";
    fs::create_directories(in / "datastore" / "reports");
    const std::string right = "<OBX Status=\"F\" Site=\"Right leg\" />\n<Amplitude Units=\"uV\" Value=\"5.2\" />\n";
    DropBytes("external/p1.xml", Utf16(DpnXml(right)));
    DropBytes("external/p2.xml", Utf16(ReplaceAll(DpnXml(right), "000777", "000778")));
    ASSERT_EQ(TwoTicks().handedOver.size(), 2u);
    std::vector<std::string> closing;
    for (const std::string& l : h.pane)
        if (l.find("出力") != std::string::npos)
            closing.push_back(l);
    EXPECT_EQ(closing, std::vector<std::string>{"出力完了(Write) -- 2170-778-K:2026-12-16 10:20:30"});
}

TEST_F(Import, DpnCheckLegsReportsAndDoneFolder)
{
    Use("2170");
    fs::create_directories(in / "datastore" / "reports");
    DropBytes("external/p1.XML", Utf16(DpnXml("<Amplitude Units=\"uV\" Value=\"9.9\" />\n"
                                         "<OBX Status=\"F\" Site=\"Right leg\" />\n<Amplitude Units=\"uV\" Value=\"5.2\" />\n"
                                         "<ConductionVelocity Units=\"m/s\" Value=\"45\" />\n"
                                         "<OBX Status=\"F\" Site=\"Left leg\" />\n<Amplitude Units=\"uV\" Value=\"<1.0\" />\n"
                                         "<ConductionVelocity Units=\"m/s\" Value=\"44\" />\n")));
    DropBytes("datastore/reports/p1.pdf", "%PDF-1 report\n%%EOF\n");
    DropBytes("datastore/reports/p2.pdf", "%PDF-1 of no result\n%%EOF\n");
    DropBytes("external/p2.xml", Utf16("<Amplitude Units=\"uV\" Value=\"5.2\" />\n"));
    DropBytes("QZ_Varnet/p2.xml", "older");
    // Not UTF-16 (an odd number of bytes): set aside, and its report is not copied.
    DropBytes("external/p4.xml", "\xFF\xFE<D>");
    DropBytes("datastore/reports/p4.pdf", "%PDF-1 of a broken file\n%%EOF\n");
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_TRUE(r.deletedEmpty);
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 4u);
    const struct {
        const char* code;
        const char* name;
        const char* value;
        const char* unit;
    } rows[] = {{"2170020", "AMP-Right", "5.2", "uV"},
                {"2170010", "CV-Right", "45", "m/s"},
                {"2170040", "AMP-Left", "＜1.0", "uV"},
                {"2170030", "CV-Left", "44", "m/s"}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto f = F(lines[i]);
        ASSERT_EQ(f.size(), 20u);
        EXPECT_EQ(f[0], "20240501");
        EXPECT_EQ(f[1], "093000");
        EXPECT_EQ(f[3], "777");
        EXPECT_EQ(f[7], rows[i].code);
        EXPECT_EQ(f[8], rows[i].name);
        EXPECT_EQ(f[13], rows[i].value);
        EXPECT_EQ(f[14], rows[i].unit);
    }
    std::string report;
    ASSERT_TRUE(ReadFileBytes(F(lines[0])[16], report));
    EXPECT_EQ(report, "%PDF-1 report\n%%EOF\n");
    EXPECT_TRUE(Exists("QZ_Varnet/p1.XML"));
    EXPECT_FALSE(Exists("external/p1.XML"));
    EXPECT_FALSE(Exists("external/p2.xml"));
    std::string older;
    ASSERT_TRUE(ReadFileBytes(in / "QZ_Varnet" / "p2.xml", older));
    EXPECT_EQ(older, "older");
    EXPECT_TRUE(Exists("datastore/reports/p1.pdf"));
    EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), 1u); // p2's report went with its empty result file
    EXPECT_FALSE(Exists("external/p4.xml"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2170_1" / "p4.xml"));

    // The next file knows no leg of the last one, and without a report its lines name none.
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "5";
    DropBytes("external/p3.xml", Utf16(DpnXml("<Amplitude Units=\"uV\" Value=\"1.0\" />\n"
                                         "<OBX Status=\"F\" Site=\"Left leg\" Site=\"Right leg\" />\n"
                                         "<ConductionVelocity Units=\"m/s\" Value=\"40\" />\n")));
    TwoTicks();
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(At(0, 0, 7), "2170010");
    EXPECT_EQ(At(0, 0, 3), "5");
    EXPECT_EQ(At(0, 0, 16), "");

    // A report still being written holds its XML file back until it is as still as the file.
    DropBytes("external/p5.xml", Utf16(DpnXml("<OBX Status=\"F\" Site=\"Right leg\" />\n"
                                         "<Amplitude Units=\"uV\" Value=\"3.3\" />\n")));
    EXPECT_TRUE(h.Tick().handedOver.empty());
    DropBytes("datastore/reports/p5.pdf", "%PDF-1 in writing\n%%EOF\n");
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_TRUE(Exists("external/p5.xml"));
    ASSERT_EQ(h.Tick().handedOver.size(), 1u);
    std::string copied;
    ASSERT_TRUE(ReadFileBytes(At(0, 0, 16), copied));
    EXPECT_EQ(copied, "%PDF-1 in writing\n%%EOF\n");

    // A missing report folder, or result folder, is said at every pass, and nothing else happens.
    fs::remove_all(in / "datastore");
    std::size_t before = h.pane.size();
    TwoTicks();
    EXPECT_EQ(h.pane.size(), before + 2);
    EXPECT_NE(h.pane.back().find("PDFフォルダなし -- ("), std::string::npos);
    fs::remove_all(in / "external");
    before = h.pane.size();
    TwoTicks();
    EXPECT_EQ(h.pane.size(), before + 2);
    EXPECT_NE(h.pane.back().find("XMLフォルダなし -- ("), std::string::npos);
}

// A file whose last line ends without a line end: that line is read like the others.
TEST_F(Import, TagTextsReadTheirLastLineWithoutALineEnd)
{
    Use("2160");
    Drop("PVITL/DATA/s1.xml", "<?xml version=\"1.0\"?>\r\n<Data Type=\"Vitals\">\r\n<Patient ID=\"4\">\r\n<SpO2>\r\n"
                              "<Value>97</Value>\r\n</SpO2>\r\n</Patient></Data>");
    DropBytes("PVITL/INDEX/s1.idx", "");
    ASSERT_EQ(TwoTicks().handedOver.size(), 1u); // its block is closed on that line
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(At(0, 0, 3), "4");
    EXPECT_EQ(At(0, 0, 13), "97");
    EXPECT_TRUE(fs::exists(in / "PVITL" / "DATA" / "OK_DATA" / "s1.xml"));

    Use("2170");
    fs::create_directories(in / "datastore" / "reports");
    DropBytes("external/p1.xml",
              Utf16("<DPNCheckRecord>\r\n<MSH Date=\"2024-05-01T09:30:00\" />\r\n<PID Date-of-birth=\"1950-01-01\" "
                    "ID=\"000777\">\r\n<OBX Status=\"F\" Site=\"Right leg\" />\r\n<Amplitude Units=\"uV\" Value=\"5.2\" />"));
    ASSERT_EQ(TwoTicks().handedOver.size(), 1u);
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(At(0, 0, 7), "2170020");
    EXPECT_EQ(At(0, 0, 13), "5.2");
}

// A data file of no bytes is kept in the done folder as any other, and said.
TEST_F(Import, ADataFileOfNoBytesIsSaid)
{
    Use("2160");
    DropBytes("PVITL/DATA/s1.xml", "");
    DropBytes("PVITL/INDEX/s1.idx", "");
    h.Tick();
    h.Later(10); // the data file has stayed empty for the while
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_TRUE(fs::exists(in / "PVITL" / "DATA" / "OK_DATA" / "s1.xml"));
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- 2160-"));
}

// A lone CR ends a line as CR LF does: the value is not read together with the tags behind it.
TEST_F(Import, TagTextsEndALineAtALoneCr)
{
    Use("2160");
    Drop("PVITL/DATA/s1.xml", ReplaceAll(SpotXml("<Patient ID=\"4\">\n<SpO2>\n<Value>97</Value>\n<PR>61</PR>\n</SpO2>\n"
                                                 "</Patient>\n"), "\r\n", "\r"));
    DropBytes("PVITL/INDEX/s1.idx", "");
    ASSERT_EQ(TwoTicks().handedOver.size(), 1u);
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(At(0, 0, 3), "4");
    EXPECT_EQ(At(0, 0, 13), "97");
    EXPECT_EQ(At(0, 1, 13), "61");
}

// Broken and cut-short tag texts, pairs and audiogram files: every import ends its tick, hands over
// only whole lines of its field count and leaves nothing of the input in its link folder that it
// took.
TEST_F(Import, ExchangeFoldersAndPairsSurviveBrokenInput)
{
    std::mt19937 rng(20261217);
    static const std::vector<std::string> pool = {
        "<Patient ID=", "/Patient", "<Data Type=Vitals>", "<NIBP>", "</NIBP>", "<SYS Unit=", "</SYS>", "<Value>",
        "</Value>", "<Value Unit=", "<BloodGlucose>", "<Status>", "<DPNCheckRecord>", "</DPNCheckRecord>",
        "<OBX Status=", "Site=Left leg", "<Amplitude Units=", "Value=", "/>", "<PID Date-of-birth=", "ID=",
        "<MSH Date=", "<SendDateTime>", "\n", "\r\n", ",", "\"", ">", "<", "1", "0", ".", " ", "血", "1101", "9999"};
    auto random = [&](std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += pool[rng() % pool.size()];
        return text;
    };
    const struct {
        const char* code;
        std::size_t commas;
    } codes[] = {{"2160", 19}, {"2170", 19}, {"2270", 18}, {"3020", 18}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c.code);
        Use(c.code);
        fs::create_directories(in / "datastore" / "reports");
        for (int round = 0; round < 40; ++round) {
            const std::string n = std::to_string(round), text = random(rng() % 300);
            DropBytes("PVITL/DATA/d" + n + ".xml", text);
            DropBytes("PVITL/INDEX/d" + n + ".idx", "");
            DropBytes("external/x" + n + ".xml", round % 2 ? Utf16(text) : text);
            DropBytes("datastore/reports/x" + n + ".pdf", text);
            DropBytes("kekka" + n + ".ctl", "");
            DropBytes("kekka" + n + ".csv", text);
            DropBytes("t" + n + ".txt", text);
            DropBytes("t" + n + ".jpg", text);
            const ParseReport r = TwoTicks();
            EXPECT_FALSE(r.failed) << r.failure;
            for (const auto& file : h.Files())
                for (const std::string& line : file) {
                    // A value no result could hold turns the file into the error line, with its raw data kept.
                    if (line.rfind("ERROR:", 0) == 0) {
                        EXPECT_EQ(line, std::string("ERROR:受信データ異常。,") + c.code + ",Analyser");
                        continue;
                    }
                    EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')), c.commas) << line;
                }
        }
    }
}

} // namespace
} // namespace qz::parsers::test
