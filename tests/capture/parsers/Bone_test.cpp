// Bone densitometers: the forearm records of DCS-600, DCS-600EXV and ALPHYSA, DCS-900FX, Benus evo
// and Benusα, each with the labelled report it leaves beside its result lines.
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/PaneClosing.h"
#include "tests/capture/parsers/UnreadableFile.h"

#include "capture/parsers/bone/MachineReport.h"
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;
using bone::BenusJudgementText;
using bone::ShortNumber;
using bone::TScoreText;
using bone::WholeNumber;

// Lines of every report in the harness's report folder, in name order.
std::vector<std::vector<std::string>> Reports(const Harness& h)
{
    std::vector<std::vector<std::string>> out;
    for (const std::string& text : h.SideFileTexts()) {
        std::vector<std::string> lines = Split(text, '\n');
        EXPECT_EQ(lines.back(), "") << "report ends with CR LF";
        lines.pop_back();
        for (std::string& l : lines) {
            EXPECT_FALSE(l.empty() || l.back() != '\r') << l;
            l.pop_back();
        }
        out.push_back(lines);
    }
    return out;
}

std::string Field(const std::vector<std::string>& f, std::size_t n) { return f.at(n - 1); }

TEST(BoneNumbers, ReportNumberFormsAndJudgementText)
{
    const std::pair<const char*, const char*> shortForms[] = {
        {"+01.20", "1.2"}, {"0.700", "0.7"}, {"-00.50", "-0.5"}, {"085", "85"}, {"0.712", "0.712"},
        {"-00.00", "0"},   {"", ""},        {"<0.30", "<0.30"}, {"1540.0", "1540"}};
    for (auto [in, out] : shortForms)
        EXPECT_EQ(ShortNumber(in), out) << in;
    EXPECT_EQ(WholeNumber("065"), "65");
    EXPECT_EQ(WholeNumber("abc"), "abc");
    EXPECT_EQ(TScoreText("-00.00"), "-0.00");
    EXPECT_EQ(TScoreText("+00.00"), "+0.00");
    EXPECT_EQ(TScoreText("-01.20"), "-1.2");
    const std::pair<const char*, const char*> judgements[] = {
        {"1", "(平均より多い),"}, {"2", "(平均減),"}, {"3", "(平均減),"}, {" 4", "(やや少なめ),"},
        {"5", "(少なめ・注意),"}, {"7", ","},         {"", ","},         {"x", ","}};
    for (auto [in, out] : judgements)
        EXPECT_EQ(BenusJudgementText(in), out) << in;
}

// ---- DCS-600 ----------------------------------------------------------------------------------

// A DCS-600 record in ASCII columns (= CP932 bytes), the sex text put in as double-byte characters.
std::string Dcs600Record(const std::string& date, const std::string& count = "04")
{
    Record r(314);
    r.At(1, "@").At(2, "00123").At(48, "065").At(51, "  15.20").At(58, date).At(72, "10:30:15").At(203, count);
    const char* sites[] = {"R3 ", "R6 ", "R10", "L3 "};
    for (int k = 0; k < 4; ++k) {
        const std::size_t b = 203 + 28 * k;
        r.At(b + 2, sites[k]).At(b + 5, "0.712").At(b + 10, "-01.20").At(b + 16, "098").At(b + 19, "+00.00").At(b + 25, "085");
    }
    std::string s = r.str();
    s.replace(41, 4, "女性"); // four bytes in CP932: every later field keeps its byte position
    return s;
}

TEST(Dcs600, RecordGivesForearmAndFiveLinesPerSiteWithItsReport)
{
    Harness h("0540");
    h.Run({Dcs600Record("H031/04/30")});
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 21u);
    auto f = h.Fields(0);
    EXPECT_EQ(Field(f, 1), "20190430");
    EXPECT_EQ(Field(f, 2), "103015");
    EXPECT_EQ(Field(f, 4), "123");
    EXPECT_EQ(Field(f, 8), "0540000");
    EXPECT_EQ(Field(f, 9), "前腕の長さ");
    EXPECT_EQ(Field(f, 14), "15.2");
    EXPECT_EQ(Field(f, 15), "cm");
    const auto reports = Reports(h);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(fs::path(Field(f, 17)).parent_path(), fs::path(h.ctx.jyusinDataPath2));
    // code, name, unit, value of the R3 site and the R10 T%; an unknown site names its own codes
    const std::vector<std::vector<std::string>> expect = {
        {"0540010", "骨密度R3", "g/cm2", "0.712"}, {"0540040", "Z-R3", "S.D.", "-1.20"},
        {"0540070", "Z%-R3", "%", "98"},          {"0540100", "T-R3", "S.D.", "0.00"},
        {"0540130", "T%-R3", "%", "85"},          {"0540020", "骨密度R6", "g/cm2", "0.712"},
        {"0540150", "T%-R10", "%", "85"},         {"骨密度L3", "骨密度L3", "g/cm2", "0.712"},
        {"T-L3", "T-L3", "S.D.", "0.00"}};
    const std::size_t at[] = {1, 2, 3, 4, 5, 6, 15, 16, 19};
    for (std::size_t i = 0; i < expect.size(); ++i) {
        auto g = h.Fields(at[i]);
        EXPECT_EQ((std::vector<std::string>{Field(g, 8), Field(g, 9), Field(g, 15), Field(g, 14)}), expect[i]) << i;
        EXPECT_EQ(Field(g, 17), Field(f, 17));
    }
    const std::vector<std::string> head = {"MACHINE,DCS-600,", "ID,123,", "性別,女性,", "検査日,2019/04/30,",
                                           "年齢,65,歳", "前腕の長さ,15.2,cm", "骨密度R3,0.712,g/cm2", "Z-R3,-1.2,SD",
                                           "Z%-R3,98,%", "T-R3,+0.00,SD", "T%-R3,85,%"};
    ASSERT_EQ(reports[0].size(), 6u + 20u);
    EXPECT_EQ(std::vector<std::string>(reports[0].begin(), reports[0].begin() + 11), head);
}

TEST(Dcs600, EraAndWesternDates)
{
    const std::pair<const char*, const char*> dates[] = {
        {"H031/04/30", "20190430"}, {"R002/05/12", "20200512"}, {"2021/03/04", "20210304"}, {"X031/04/30", ""}};
    for (auto [date, ymd] : dates) {
        Harness h("0540");
        h.Run({Dcs600Record(date)});
        EXPECT_EQ(Field(h.Fields(0), 1), ymd) << date;
    }
}

TEST(Dcs600, EmptyOrShortRecords)
{
    Harness h("0540");
    h.Run({""});
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"ERROR:受信データなし。,0540,Analyser"}));
    EXPECT_TRUE(Reports(h).empty()) << "no report without a measurement";

    // Blank site count: the forearm line alone; a record of 30 characters reads what is there.
    h.Run({Dcs600Record("H031/04/30", "  ")});
    EXPECT_EQ(h.Lines().size(), 1u);
    h.Run({Record(30).At(2, "77").str()});
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(Field(h.Fields(0), 14), "");
    EXPECT_EQ(Reports(h).back().size(), 6u);
}

// ---- DCS-600EXV and ALPHYSA -------------------------------------------------------------------

std::string ScannedRecord(const std::string& before = "")
{
    std::string fixed = "065  15.20R002/05/12    10:30:15";
    fixed += "  ";
    const char* sites[] = {"R3 ", "R6 ", "L3 ", "L4 "};
    for (int k = 0; k < 4; ++k)
        fixed += std::string(k == 0 ? "04" : "  ") + sites[k] + " 0.712-01.20098+00.00085";
    return before + "\x02" + "00456               " + "山田　太郎 男性 " + fixed;
}

// The five-digit counter of a result-file or report name ("...00012~QZB.csv"), -1 without one.
int NameCounter(const std::string& path)
{
    const std::size_t end = path.rfind("~QZB.csv");
    return end == std::string::npos || end < 5 ? -1 : std::atoi(path.substr(end - 5, 5).c_str());
}

TEST(Alphysa, DigitScanFindsTheFixedPartBehindDoubleByteTexts)
{
    Harness h("2330");
    h.Run({ScannedRecord()});
    ASSERT_EQ(h.Lines().size(), 21u);
    auto f = h.Fields(0);
    EXPECT_EQ((std::vector<std::string>{Field(f, 1), Field(f, 2), Field(f, 4), Field(f, 8), Field(f, 14), Field(f, 15)}),
              (std::vector<std::string>{"20200512", "103015", "456", "2330010", "15.2", "cm"}));
    const std::vector<std::vector<std::string>> expect = {
        {"2330020", "骨密度R3", "g/cm2", "0.712"}, {"2330030", "Z-R3", "SD", "-1.2"},
        {"2330050", "T-R3", "SD", "0"},           {"2330120", "骨密度R6", "g/cm2", "0.712"},
        {"2330160", "T%-R6", "%", "85"},          {"2330310", "骨密度L3", "", "0.712"},
        {"2330350", "T%-L3", "", "85"},           {"2330360", "骨密度L4", "", "0.712"}};
    const std::size_t at[] = {1, 2, 4, 6, 10, 11, 15, 16};
    for (std::size_t i = 0; i < expect.size(); ++i) {
        auto g = h.Fields(at[i]);
        EXPECT_EQ((std::vector<std::string>{Field(g, 8), Field(g, 9), Field(g, 15), Field(g, 14)}), expect[i]) << i;
    }
    const auto reports = Reports(h);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(reports[0].begin(), reports[0].begin() + 7),
              (std::vector<std::string>{"MACHINE,ALPHYSA,", "ID,456,", "性別,男性,", "検査日,2020/05/12,", "年齢,65,歳",
                                        "前腕の長さ,15.2,cm", "骨密度R3,0.712,g/cm2"}));

    // Characters before the STX change nothing, lines included.
    Harness later("2330");
    later.Run({ScannedRecord("xy")});
    EXPECT_EQ(later.Lines().size(), 21u);
    for (std::size_t n = 0; n < 21; ++n) {
        auto a = h.Fields(n), b = later.Fields(n);
        a[16] = b[16] = ""; // report paths
        EXPECT_EQ(a, b) << n;
    }
    EXPECT_EQ(Reports(later)[0], reports[0]);
}

TEST(Alphysa, UnusableRecordsGiveAnErrorLineAndNoReport)
{
    for (const char* code : {"0750", "2330"}) {
        Harness h(code);
        const std::pair<std::string, std::string> cases[] = {
            {"", "ERROR:受信データなし。"},
            {std::string(30, 'A'), "ERROR:受信データ異常。"},                          // no fixed part
            {"\x02" + std::string(21, 'A') + "065  15.20R002/05/12    10:30:15", "ERROR:受信データ異常。"}, // no results
            {"\x02" + std::string(21, 'A') + "065  15.20R002/05/12    10:30:15 1x", "ERROR:受信データ異常。"}};
        for (const auto& [rec, error] : cases) {
            ParseReport r = h.Run({rec});
            EXPECT_FALSE(r.failed) << rec;
            EXPECT_EQ(h.Lines(), (std::vector<std::string>{error + "," + code + ",Analyser"})) << rec;
        }
        EXPECT_TRUE(Reports(h).empty());
    }
}

TEST(Dcs600Exv, ModelLineAndItemCodes)
{
    Harness h("0750");
    const ParseReport r = h.Run({ScannedRecord()});
    EXPECT_EQ(Field(h.Fields(1), 8), "0750020");
    EXPECT_EQ(Reports(h)[0][0], "MACHINE,DCS-600EXV,");
    // The report is named first, then the result file, then its hand-over name: three counter steps.
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(NameCounter(r.handedOver[0].string()) - NameCounter(Field(h.Fields(0), 17)), 2);
}

// ---- DCS-900FX --------------------------------------------------------------------------------

std::string Dcs900Record(const std::string& count = "03", const std::string& sex = "M")
{
    Record r(320);
    r.At(1, "\x02").At(2, "00789").At(42, "045").At(55, sex).At(61, "AS").At(63, "2024/05/01").At(77, "10:30:15")
        .At(209, count);
    const char* sites[] = {"L2", "L234", "L1"};
    const char* density[] = {"0.800 ", "1.000 ", "<0.30 "};
    for (int k = 0; k < 3; ++k) {
        const std::size_t b = 211 + 34 * k;
        r.At(b, sites[k]).At(b + 10, density[k]).At(b + 16, "-00.00").At(b + 22, "098").At(b + 25, "+00.00").At(b + 31, "085");
    }
    return "ab" + r.str();
}

TEST(Dcs900fx, ItemByItemWithLaboOutZero)
{
    Harness h("2180");
    h.ctx.settings.laboOut = " 0 ";
    const ParseReport r = h.Run({Dcs900Record()});
    ASSERT_EQ(h.Lines().size(), 15u);
    const std::vector<std::vector<std::string>> expect = {
        {"2180010", "骨密度L2", "g/cm2", "0.8"},  {"2180020", "Z-L2", "SD", "0"},
        {"2180030", "Z%-L2", "%", "98"},          {"2180040", "T-L2", "SD", "+0.00"},
        {"2180160", "骨密度L234", "g/cm2", "1"},  {"2180200", "T%-L234", "%", "85"},
        {"骨密度L1", "骨密度L1", "g/cm2", "＜0.30"}, {"T%-L1", "T%-L1", "%", "85"}};
    const std::size_t at[] = {0, 1, 2, 3, 5, 9, 10, 14};
    for (std::size_t i = 0; i < expect.size(); ++i) {
        auto g = h.Fields(at[i]);
        EXPECT_EQ((std::vector<std::string>{Field(g, 8), Field(g, 9), Field(g, 15), Field(g, 14)}), expect[i]) << i;
    }
    auto f = h.Fields(0);
    EXPECT_EQ((std::vector<std::string>{Field(f, 1), Field(f, 2), Field(f, 4)}),
              (std::vector<std::string>{"20240501", "103015", "789"}));
    const auto reports = Reports(h);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(reports[0].begin(), reports[0].begin() + 9),
              (std::vector<std::string>{"MACHINE,DCS-900FX,", "ID,789,", "性別,男性,", "検査日,2024/05/01,", "年齢,45,歳",
                                        "前腕の長さ,,cm", "測定部位,腰椎,", "骨密度L2,0.8,g/cm2", "Z-L2,0,SD"}));
    EXPECT_EQ(reports[0][7 + 10], "骨密度L1,<0.30,g/cm2");
    // The report is named first, then the result file, then its hand-over name.
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(NameCounter(r.handedOver[0].string()) - NameCounter(Field(f, 17)), 2);
}

TEST(Dcs900fx, CarrierLineEmptyAndMalformedRecords)
{
    Harness h("2180");
    h.Run({Dcs900Record("03", " ")});
    ASSERT_EQ(h.Lines().size(), 1u);
    auto f = h.Fields(0);
    EXPECT_EQ((std::vector<std::string>{Field(f, 8), Field(f, 9), Field(f, 14), Field(f, 15)}),
              (std::vector<std::string>(4)));
    EXPECT_EQ(fs::path(Field(f, 17)).parent_path(), fs::path(h.ctx.jyusinDataPath2));
    EXPECT_EQ(Reports(h)[0][2], "性別,,");

    // No site with LaboOut "0": nothing handed over; the log says so, then the completion.
    h.ctx.settings.laboOut = "0";
    h.pane.clear();
    ParseReport r = h.Run({Dcs900Record("00")});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
    ASSERT_EQ(h.pane.size(), 2u);
    EXPECT_EQ(h.pane[0].rfind("Size=0のため出力なし -- 2180-789-0:", 0), 0u) << h.pane[0];
    EXPECT_EQ(h.pane[1].rfind("出力完了(Write) -- 2180-789-0:", 0), 0u) << h.pane[1];
    // A site count in another number form is a count: "+1" reads one site.
    h.Run({Dcs900Record("+1")});
    EXPECT_EQ(h.Lines().size(), 5u);

    const std::size_t reportsBefore = Reports(h).size();
    for (const std::string& rec : {std::string(), std::string("\x02" "0001"), Dcs900Record("  ")}) {
        ParseReport bad = h.Run({rec});
        EXPECT_FALSE(bad.failed);
        ASSERT_EQ(h.Lines().size(), 1u);
        EXPECT_EQ(h.Lines()[0].rfind("ERROR:", 0), 0u);
    }
    EXPECT_EQ(Reports(h).size(), reportsBefore);
}

// ---- Benus evo --------------------------------------------------------------------------------

const char* const kEvo = "\"00123\",1,3,2024-05-01 09:15:30,65,45.5,1540.0,,<250,95,-1.2,0.5,x,y,40,1500,z";

TEST(BenusEvo, RecordGivesItemsAndReport)
{
    Harness h("2110");
    h.Run({kEvo});
    ASSERT_EQ(h.Lines().size(), 8u);
    const std::vector<std::vector<std::string>> expect = {
        {"2110010", "骨梁面積率", "%", "45.5"}, {"2110020", "SOS", "m/sec", "1540.0"}, {"2110040", "対YAM", "%", "＜250"},
        {"2110050", "対同年齢", "%", "95"},    {"2110060", "T偏差", "SD", "-1.2"},   {"2110070", "Z偏差", "SD", "0.5"},
        {"2110080", "骨年齢", "", "40"},       {"2110090", "s-SOS", "m/sec", "1500"}};
    for (std::size_t i = 0; i < expect.size(); ++i) {
        auto g = h.Fields(i);
        EXPECT_EQ((std::vector<std::string>{Field(g, 8), Field(g, 9), Field(g, 15), Field(g, 14)}), expect[i]) << i;
        EXPECT_EQ((std::vector<std::string>{Field(g, 1), Field(g, 2), Field(g, 4)}),
                  (std::vector<std::string>{"20240501", "091530", "123"}));
    }
    const auto reports = Reports(h);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (std::vector<std::string>{"MACHINE,Benus evo,", "ID,123,", "性別,女性,", "判定区分,3,",
                                                    "判定,3(平均減),", "検査日,2024-05-01,", "検査時間,09:15:30,",
                                                    "年齢,65,歳", "骨梁面積率,45.5,%", "PB SOS,1540.0,m/sec", "骨幅,,mm",
                                                    "対最大,<250,%", "対同年齢,95,%", "T偏差,-1.2,", "Z偏差,0.5,",
                                                    "骨年齢,40,", "s-SOS,1500,m/sec"}));
    EXPECT_EQ(fs::path(Field(h.Fields(0), 17)).parent_path(), fs::path(h.ctx.jyusinDataPath2));
}

TEST(BenusEvo, OddRecords)
{
    Harness h("2110");
    // A sex code or judgement category that is no number (an empty one included) cannot be
    // compared: the record is refused with its raw text, no report and no values.
    for (const char* rec : {"1,x,3,2024/05/01 09:15:30,65,45.5", "1,1,,2024/05/01 09:15:30,65,45.5"}) {
        ParseReport r = h.Run({rec});
        EXPECT_FALSE(r.failed);
        EXPECT_TRUE(r.errorLine) << rec;
        EXPECT_EQ(h.Lines(), (std::vector<std::string>{"ERROR:受信データ異常。,2110,Analyser"})) << rec;
    }
    EXPECT_TRUE(Reports(h).empty());
    // Sex code 2 and category 7 are numbers of no text.
    h.Run({"1,2,7,2024/05/01 09:15:30,65,45.5"});
    EXPECT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(Reports(h).at(0)[2], "性別,,");
    EXPECT_EQ(Reports(h).at(0)[4], "判定,7,");

    // A record without values: no result file, but its report stays.
    ParseReport r = h.Run({"1,0,1,2024/05/01 09:15:30,65"});
    EXPECT_TRUE(r.handedOver.empty());
    ASSERT_EQ(Reports(h).size(), 2u);
    EXPECT_EQ(Reports(h)[1].size(), 8u);

    r = h.Run({""});
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{"ERROR:受信データなし。,2110,Analyser"}));
    EXPECT_EQ(Reports(h).size(), 2u);
}

struct BoneLinkFolder : ::testing::Test {
    void Use(Harness& h)
    {
        in = fs::path(h.ctx.baseFolder) / "InData";
        fs::create_directories(in);
        h.ctx.settings.inData = in.string();
    }
    void Put(const std::string& name, const std::string& text) { ASSERT_TRUE(WriteFileAtomic(in / name, ToCp932(text))); }
    fs::path in;
};

TEST_F(BoneLinkFolder, BenusEvoFilesByCsvAndTxt)
{
    Harness h("2120");
    Use(h);
    Put("a.csv", std::string(kEvo) + "\r\n\r\n2,0,1,2024/05/02 10:00:00,70,50\r\n");
    Put("b.TXT", "3,0,5,2024/05/03 11:00:00,70,51\r\n4,M,5,2024/05/03 11:00:00,70,52\r\n");
    Put("c.dat", "x");
    h.Tick();
    ParseReport r = h.Tick();
    // Each record's patient in a file of its own: the main program files a file under one patient.
    // b.TXT's second record has a sex code that is no number: refused alone, in an error file.
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[3], (std::vector<std::string>{"ERROR:受信データ異常。,2120,Analyser"}));
    EXPECT_EQ(files[0].size(), 8u);
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(Split(files[1][0], ',')[3], "2");
    EXPECT_EQ(Split(files[1][0], ',')[7], "2120010");
    EXPECT_EQ(files[2].size(), 1u);
    EXPECT_FALSE(fs::exists(in / "a.csv"));
    EXPECT_FALSE(fs::exists(in / "b.TXT"));
    EXPECT_TRUE(fs::exists(in / "c.dat"));
    const auto reports = Reports(h);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].size(), 1u + 16u + 8u); // both records of a.csv, the blank line gives nothing
    EXPECT_EQ(reports[1][4], "判定,5(少なめ・注意),");
}

// The same file saved with LF line ends, or with a lone CR, gives the same records.
TEST_F(BoneLinkFolder, BenusEvoFileOfAnyLineEnd)
{
    for (const std::string eol : {"\n", "\r"}) {
        Harness h("2120");
        Use(h);
        Put("a.csv", std::string(kEvo) + eol + eol + "2,0,1,2024/05/02 10:00:00,70,50" + eol);
        h.Tick();
        h.Tick();
        const auto files = h.Files();
        ASSERT_EQ(files.size(), 2u);
        ASSERT_EQ(files[0].size(), 8u);
        EXPECT_EQ(Split(files[0][0], ',')[3], "123");
        EXPECT_EQ(Split(files[1].at(0), ',')[3], "2");
        EXPECT_EQ(Reports(h).size(), 1u);
    }
}

// ---- Benusα -----------------------------------------------------------------------------------

const char* const kAlpha = "00123,2, 3,2024/05/01 09:15:30,65,45.5,1540,4.5,95,100,-1.2,0.5";

// A report that cannot be written: none of the record's lines goes over without it, no completion
// is said, and the record is kept raw whatever Log says.
TEST(BoneReport, ReportThatCannotBeWrittenKeepsTheRecordRaw)
{
    const struct {
        const char* code;
        std::string record;
    } cases[] = {{"0540", Dcs600Record("2024/05/01")}, {"0750", ScannedRecord()}, {"2330", ScannedRecord()},
                 {"2180", Dcs900Record()},            {"0690", kAlpha},          {"2110", kEvo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Harness h(c.code);
        h.ctx.settings.laboOut = "0";
        const fs::path blocker = fs::path(h.ctx.baseFolder) / "blocker";
        ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
        h.ctx.jyusinDataPath2 = (blocker / "side").string();
        h.ctx.settings.log = "0";
        const ParseReport r = h.Run({c.record});
        EXPECT_TRUE(r.handedOver.empty());
        EXPECT_TRUE(r.rawKept);
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Slog"));
        for (const std::string& line : h.pane)
            EXPECT_EQ(line.find("出力完了"), std::string::npos) << line;
    }
}


TEST(BenusAlpha, ReportAndThreeItemsWithLaboOutZero)
{
    Harness h("0690");
    h.ctx.settings.laboOut = "0";
    h.Run({kAlpha});
    ASSERT_EQ(h.Lines().size(), 3u);
    const char* codes[] = {"0690010", "0690020", "0690030"};
    const char* values[] = {"45.5", "95", "100"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto g = h.Fields(i);
        EXPECT_EQ(Field(g, 8), codes[i]);
        EXPECT_EQ(Field(g, 14), values[i]);
        EXPECT_EQ(Field(g, 15), "%");
        EXPECT_EQ(Field(g, 1), "20240501");
    }
    EXPECT_EQ(Reports(h)[0], (std::vector<std::string>{"MACHINE,Benusα,", "ID,123,", "性別,女性,", "判定区分, 3,",
                                                       "判定, 3(平均減),", "検査日,2024/05/01,", "検査時間,09:15:30,",
                                                       "年齢,65,歳", "骨梁面積率,45.5,%", "PB SOS,1540,m/sec",
                                                       "骨幅,4.5,mm", "対最大,95,%", "対同年齢,100,%", "T偏差,-1.2,",
                                                       "Z偏差,0.5,"}));
}

TEST(BenusAlpha, CarrierLineAndShortRecords)
{
    Harness h("0690");
    h.Run({kAlpha});
    ASSERT_EQ(h.Lines().size(), 1u);
    auto f = h.Fields(0);
    EXPECT_EQ((std::vector<std::string>{Field(f, 8), Field(f, 9), Field(f, 14), Field(f, 15)}),
              (std::vector<std::string>(4)));
    EXPECT_EQ(fs::path(Field(f, 17)).parent_path(), fs::path(h.ctx.jyusinDataPath2));

    h.ctx.settings.laboOut = "0";
    h.Run({"1,0,1,2024-05-01 09:15:30,65,,,,,"});
    auto g = h.Fields(0);
    EXPECT_EQ((std::vector<std::string>{Field(g, 1), Field(g, 8), Field(g, 9), Field(g, 14), Field(g, 15)}),
              (std::vector<std::string>{"2024-05-01", "0690030", "対同年齢", "", "%"}));

    const std::size_t reports = Reports(h).size();
    // Too short for its date, or a sex code or judgement category that is no number (empty too).
    for (const char* rec : {"", "1,0,1", "1,M,1,2024/05/01 09:15:30,65,45.5", "1,0,,2024/05/01 09:15:30,65,45.5"}) {
        ParseReport r = h.Run({rec});
        EXPECT_FALSE(r.failed);
        ASSERT_EQ(h.Lines().size(), 1u);
        EXPECT_EQ(h.Lines()[0].rfind("ERROR:", 0), 0u);
    }
    EXPECT_EQ(Reports(h).size(), reports);
}

TEST_F(BoneLinkFolder, BenusAlphaCsvLinesGiveEightItemsEach)
{
    Harness h("1520");
    Use(h);
    std::vector<std::string> f(26, "x");
    f[1] = "\"00042\"";
    f[16] = "2024-05-01 09:15:30";
    for (int i = 0; i < 8; ++i)
        f[18 + i] = std::to_string(10 + i);
    std::string line;
    for (const auto& x : f)
        line += (line.empty() ? "" : ",") + x;
    Put("m.CSV", line + "\r\nshort,line\r\n");
    h.Tick();
    h.Tick();
    ASSERT_EQ(h.Lines().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        auto g = h.Fields(i);
        EXPECT_EQ(Field(g, 8), "15200" + std::to_string(1 + i) + "0");
        EXPECT_EQ(Field(g, 14), std::to_string(10 + i));
        EXPECT_EQ((std::vector<std::string>{Field(g, 1), Field(g, 2), Field(g, 4), Field(g, 17)}),
                  (std::vector<std::string>{"20240501", "091530", "42", ""}));
    }
    EXPECT_FALSE(fs::exists(in / "m.CSV"));
}

// The Benus link folders: a missing folder is passed over without a word, at every tick.
TEST_F(BoneLinkFolder, BenusMissingFolderSaysNothing)
{
    for (const char* code : {"1520", "2120"}) {
        Harness h(code);
        Use(h);
        fs::remove_all(in);
        h.Tick();
        h.Tick();
        EXPECT_TRUE(h.pane.empty()) << code << ": " << (h.pane.empty() ? "" : h.pane[0]);
    }
}

// ---- ALPHYSA LAN -------------------------------------------------------------------------------

TEST_F(BoneLinkFolder, AlphysaLanOneReportAndResultFilePerDataLine)
{
    Harness h("2390");
    Use(h);
    h.ctx.entryKey = "E9";
    Put("A.CSV", "\"ID\",\"x\",\"SEX\"\r\n"
                 "\"00123\",x,\"男性\",065,x,H027/04/01,R6,2.50,3.10,0.650\r\n"
                 "124,x,?,70,x,2015/4/1,R5,2.5,3.1,0.6,085\r\n"
                 "125,x,女性,70,x,R001/05/01,R3,2.5,3.1,<0.3,85,+1.50\r\n");
    h.Tick();
    h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_FALSE(fs::exists(in / "A.CSV"));
    const auto cells = [](const std::string& line, std::vector<std::size_t> at) {
        const auto f = Split(line, ',');
        std::vector<std::string> out;
        for (std::size_t n : at)
            out.push_back(f.at(n - 1));
        return out;
    };
    ASSERT_EQ(files[0].size(), 3u);
    EXPECT_EQ(cells(files[0][0], {1, 2, 3, 4, 8, 9, 14, 15}),
              (std::vector<std::string>{"20150401", "000000", "", "123", "2330120", "骨密度R6", "0.65", "g/cm2"}));
    EXPECT_EQ(cells(files[0][1], {8, 14, 15}), (std::vector<std::string>{"2330280", "2.5", "g"}));
    EXPECT_EQ(cells(files[1][0], {1, 8, 9, 15}), (std::vector<std::string>{"20150401", "骨密度R5", "骨密度R5", ""}));
    EXPECT_EQ(cells(files[1][3], {8, 14}), (std::vector<std::string>{"2330040", "85"}));
    ASSERT_EQ(files[2].size(), 5u);
    const char* order[] = {"2330020", "2330270", "2330280", "2330290", "2330040"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(cells(files[2][i], {8})[0], order[i]);
    EXPECT_EQ(cells(files[2][0], {1, 14})[1], "＜0.3");
    EXPECT_EQ(cells(files[2][1], {14})[0], "1.5");
    const auto reports = Reports(h);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], (std::vector<std::string>{"MACHINE,ALPHYSA,", "ID,123,", "性別,男性,", "検査日,2015/04/01,",
                                                    "年齢,65,歳", "前腕の長さ,,cm", "骨密度R6,0.65,g/cm2", "Z-R3,,SD",
                                                    "骨塩量R6,2.5,g", "骨面積R6,3.1,cm2"}));
    EXPECT_EQ(reports[1][2], "性別,,");
    EXPECT_EQ(reports[1][3], "検査日,20150401,");
    EXPECT_EQ(reports[2][3], "検査日,2019/05/01,");
    // Every file's closing line names the last line's patient and its (empty) order code.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    EXPECT_EQ(closing, std::vector<std::string>(3, "出力完了(Write) -- 2390-125-"));
    EXPECT_EQ(std::vector<std::string>(reports[2].begin() + 7, reports[2].begin() + 11),
              (std::vector<std::string>{"Z-R3,,SD", "%Z%-R3,85,%", "T-R3,,SD", "%T%-R3,1.5,%"}));
}

TEST_F(BoneLinkFolder, AlphysaLanOrderCodeFromTheResultsDatabase)
{
    Harness h("2390");
    Use(h);
    h.ctx.settings.orderPT = "5";
    {
        qz::sql::Database db(fs::path(h.ctx.baseFolder) / "QZ_Varnet.hvm");
        qz::db::CreateResultsSchema(db);
        // The health-check order keeps the patient ID as its order file gave it.
        db.exec("INSERT INTO T_ORDER (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD, KANJYAID) "
                "VALUES ('20150401', '0000', '2390', ' K-77 ', '00123')");
    }
    Put("a.csv", "00123,x,男性,65,x,2015/04/01,R3,2.5,3.1,0.6\r\n124,x,男性,65,x,2015/04/01,R3,2.5,3.1,0.6\r\n");
    h.Tick();
    h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& line : files[0])
        EXPECT_EQ(Split(line, ',')[2], "K-77");
    for (const std::string& line : files[1])
        EXPECT_EQ(Split(line, ',')[2], "");
    int missing = 0;
    for (const std::string& l : h.pane)
        missing += l.rfind("オーダデータなし -- 2390-20150401-2390-124:", 0) == 0;
    EXPECT_EQ(missing, 1);
}

// A data line that is no measurement is refused alone beside the good ones; a file of nothing but
// such lines goes aside whole.
TEST_F(BoneLinkFolder, AlphysaLanBadDataLineIsRefusedAlone)
{
    Harness h("2390");
    Use(h);
    Put("bad.csv", "123,x,男性,65,x,2015/04/01,R3,2.5,3.1,0.6\r\n124,x,男性,65,x,2015/04/01\r\n"
                   "125,x,男性,65,x,2015/04,R3,2.5,3.1,0.6\r\n");
    Put("era.csv", "123,x,男性,65,x,Hxx/04/01,R3,2.5,3.1,0.6\r\n");
    h.Tick();
    ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 3u);
    const auto files = h.Files();
    const std::vector<std::string> error{"ERROR:受信データ異常。,2390,Analyser"};
    EXPECT_EQ(std::count(files.begin(), files.end(), error), 2);
    const auto good = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f != error; });
    ASSERT_NE(good, files.end());
    EXPECT_EQ(Split(good->at(0), ',')[3], "123");
    EXPECT_EQ(Reports(h).size(), 1u);
    EXPECT_FALSE(fs::exists(in / "bad.csv"));
    EXPECT_FALSE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2390_1" / "bad.csv"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2390_1" / "era.csv"));
    // A western date whose parts are no numbers is still a date of three parts.
    Put("west.csv", "126,x,男性,65,x,2015/4/1x,R3,2.5,3.1,0.6\r\n");
    h.Tick();
    h.Tick();
    ASSERT_EQ(h.Files().size(), 1u);
    EXPECT_EQ(Split(h.Files()[0].at(0), ',')[0], "2015041x");
}

// ---- CM-200 / CM-300 ----------------------------------------------------------------------------

TEST_F(BoneLinkFolder, Cm200ValuesAndItsReportAttached)
{
    Harness h("1020");
    Use(h);
    h.ctx.settings.outPtn = "1";
    Put("a.XML", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<Data>\r\n  <ID> 00123 </ID>\r\n"
                 "<Date>2024/05/01</Date>\r\n<Height>158.5</Height><Weight>52.0</Weight>\r\n<Foot>L</Foot>\r\n"
                 "<SOS>1540</SOS>\r\n<T-SCORE>-1.2</T-SCORE>\r\n<ImageFileName>r1.jpg</ImageFileName>\r\n</Data>\r\n");
    Put("r1.jpg", "JPEG");
    Put("b.xml", "<ID>5</ID>\r\n<ImageFileName>../a.XML</ImageFileName>\r\n<Height>150</Height>\r\n");
    // One without its patient's tag is the rest of a cut copy: set aside, never under patient "0".
    Put("d.xml", "<Height>151</Height>\r\n<Weight>52.0</Weight>\r\n");
    // A value whose closing tag is on the next line: the file is set aside whole, with its reason.
    Put("c.xml", "<Data>\r\n<ID>7</ID>\r\n<Height>158.5\r\n</Height>\r\n<Weight>52.0</Weight>\r\n</Data>\r\n");
    h.Tick();
    h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> got;
    for (const std::string& l : files[0]) {
        const auto f = Split(l, ',');
        got.push_back(f[7] + " " + f[8] + " " + f[13] + " " + f[14]);
        EXPECT_EQ(f[0] + "/" + f[3], "20240501/123");
    }
    EXPECT_EQ(got, (std::vector<std::string>{"1020010 身長 158.5 cm", "1020020 体重 52.0 Kg", "1020070 測定足 左足 ",
                                             "1020080 SOS 1540 ", "1020100 T-SCORE -1.2 "}));
    const fs::path attach = Split(files[0][0], ',')[16];
    EXPECT_EQ(attach.parent_path(), fs::path(h.ctx.jyusinDataPath2));
    EXPECT_EQ(attach.string().substr(attach.string().size() - 8), "~QZB.jpg");
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(attach, bytes));
    EXPECT_EQ(bytes, "JPEG");
    // A name with a path in it moves nothing; the line then names no attachment.
    EXPECT_EQ(Split(files[1][0], ',')[16], "");
    EXPECT_TRUE(fs::is_empty(in));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1020_1" / "c.xml"));
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
        return l.find("<Height> の閉じタグが同じ行にありません") != std::string::npos;
    }));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1020_1" / "d.xml"));
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
        return l.find("d.xml(<ID> がありません)") != std::string::npos;
    }));
}

// The registration pair is the one log of a file, said once its results are over; a hand-over
// that fails says no registration, and the XML stays with its report for a later tick.
TEST_F(BoneLinkFolder, Cm200SaysItsRegistrationOnceTheResultsAreOver)
{
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "hand-over fails" : "hand-over works");
        Harness h("1020");
        Use(h);
        h.ctx.settings.outPtn = "0";
        Put("a.xml", "<ID>5</ID>\r\n<Height>150</Height>\r\n<ImageFileName>r.pdf</ImageFileName>\r\n");
        Put("r.pdf", "%PDF-1.4\n%%EOF\n");
        if (blocked) {
            ASSERT_TRUE(WriteFileAtomic(fs::path(h.ctx.baseFolder) / "blocker", ""));
            h.ctx.jyusinDataPath = (fs::path(h.ctx.baseFolder) / "blocker" / "out").string();
        }
        h.Tick();
        h.Tick();
        const auto count = [&](const std::string& text) {
            return std::count_if(h.pane.begin(), h.pane.end(), [&](const std::string& l) { return l.rfind(text, 0) == 0; });
        };
        EXPECT_EQ(count("登録完了(QZ_Base) -- 1020:"), blocked ? 0 : 1);
        EXPECT_EQ(count("出力完了(Write) -- "), 0);
        EXPECT_EQ(Kept(in / "a.xml"), blocked);
        EXPECT_EQ(fs::exists(in / "r.pdf"), blocked) << "the report stays with its XML";
        if (!blocked)
            EXPECT_TRUE(fs::is_empty(in));
        fs::remove_all(in);
    }
}

// Date, patient, item, value and unit of each line the CM-300 import hands over in two ticks.
std::vector<std::string> Cm300Items(Harness& h)
{
    h.Tick();
    h.Tick();
    std::vector<std::string> got;
    for (const std::string& l : h.Lines()) {
        const auto f = Split(l, ',');
        got.push_back(f[0] + " " + f[3] + " " + f[7] + " " + f[13] + " " + f[14]);
    }
    return got;
}

TEST_F(BoneLinkFolder, Cm300ValuesWithTheirUnitsInside)
{
    Harness h("2740");
    Use(h);
    h.ctx.settings.outPtn = "9";
    ASSERT_TRUE(WriteFileAtomic(in / "a.xml", "\xEF\xBB\xBF<Data>\r\n<ID> 00042 </ID>\r\n<Date>2024-05-01</Date>\r\n<Weight>52.0kg</Weight>\r\n"
                 "<PersentYAM>85%</PersentYAM>\r\n<PercentAGE>90</PercentAGE>\r\n<HeelTemp>30</HeelTemp>\r\n"
                 "<Foot>R</Foot>\r\n<SOS>1500</SOS>"));
    const std::vector<std::string> got = Cm300Items(h);
    // The last line has no line end behind it: its value is read all the same.
    EXPECT_EQ(got, (std::vector<std::string>{"20240501 42 2740020 52.0 Kg", "20240501 42 2740070 R ",
                                             "20240501 42 2740080 1500 ", "20240501 42 2740090 85 %"}));

    // Its report gets a raw copy, as the CM-200's does.
    h.ctx.settings.outPtn = "0";
    h.ctx.settings.log = "1";
    ASSERT_TRUE(WriteFileAtomic(in / "b.xml", "<ID>7</ID>\r\n<ImageFileName>r2</ImageFileName>\r\n<SOS>1500</SOS>\r\n"));
    ASSERT_TRUE(WriteFileAtomic(in / "r2.pdf", "%PDF-1.4\n%%EOF\n"));
    h.Tick();
    h.Tick();
    std::vector<std::string> copies;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(h.ctx.baseFolder) / "Slog"))
        if (e.path().extension() == ".PDF")
            copies.push_back(e.path().filename().string());
    EXPECT_EQ(copies.size(), 1u);
}

TEST_F(BoneLinkFolder, Cm300LinesThatEndInALoneCr)
{
    // Each CR ends a line of its own: were the CRs only dropped, the lines would run together and
    // the ID would swallow the tags behind it.
    Harness h("2740");
    Use(h);
    h.ctx.settings.outPtn = "9";
    ASSERT_TRUE(WriteFileAtomic(in / "a.xml", "<Data>\r<ID>42</ID>\r<Date>2024-05-01</Date>\r<Weight>52.0kg</Weight>\r"
                                              "<SOS>1500</SOS>\r</Data>\r"));
    const std::vector<std::string> got = Cm300Items(h);
    EXPECT_EQ(got, (std::vector<std::string>{"20240501 42 2740020 52.0 Kg", "20240501 42 2740080 1500 "}));
}

// A file without any line break is cut at its commas alone and its last part is not read: tags run
// together never make one value, and a file of nothing else gives no result.
TEST_F(BoneLinkFolder, Cm300FileWithoutAnyLineBreak)
{
    Harness h("2740");
    Use(h);
    h.ctx.settings.outPtn = "9";
    ASSERT_TRUE(WriteFileAtomic(in / "a.xml", "<ID>12</ID><Height>150cm</Height>"));
    h.Tick();
    h.Tick();
    EXPECT_TRUE(h.Files().empty());
    EXPECT_FALSE(fs::exists(in / "a.xml"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2740_1" / "a.xml"));
    ASSERT_TRUE(WriteFileAtomic(in / "b.xml", "<ID>12</ID>,<Date>2024-05-01</Date>,<Weight>52.0kg</Weight>,<SOS>1500</SOS>"));
    EXPECT_EQ(Cm300Items(h), (std::vector<std::string>{"20240501 12 2740020 52.0 Kg"}));
}

// ---- B-Cube -------------------------------------------------------------------------------------

TEST_F(BoneLinkFolder, BCubeRecordsAndImages)
{
    Harness h("1490");
    Use(h);
    h.ctx.settings.outPtn = "0";
    Put("a.csv", "x,00123,x,45,2012/05/08,10:30:15,x,x,x,x,0.876,1234.5,,-1.2\r\n"
                 "x,,x,12.7,,10:30,x,x,x,x,,,,,,,,0\r\n");
    Put("b.txt", "x,9,x,1,2012/05/08,10:30:15,x,x,x,x,1.0\r\n");
    Put("00123_20120508103015.JPG", "JPEG");
    h.Tick();
    h.Tick();
    const auto files = h.Files();
    // Each measurement of a.csv goes over in a file of its own, so that each is filed under its
    // own patient.
    ASSERT_EQ(files.size(), 3u);
    std::vector<std::vector<std::string>> got;
    for (std::size_t n = 0; n < 2; ++n) {
        got.emplace_back();
        for (const std::string& l : files[n]) {
            const auto f = Split(l, ',');
            got.back().push_back(f[0] + " " + f[1] + " " + f[3] + " " + f[6] + " " + f[7] + " " + f[13] + " " + f[14]);
        }
    }
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{{"20120508 103015 123 000045 1490010 0.876 ",
                                                           "20120508 103015 123 000045 1490020 1234.5 mm",
                                                           "20120508 103015 123 000045 1490040 -1.2 %"},
                                                          {" 1030 0 000013 1490080 0 "}}));
    const auto f = Split(files[2][0], ',');
    EXPECT_EQ((std::vector<std::string>{f[0], f[1], f[3], f[7], f[8], f[13]}),
              (std::vector<std::string>{"20120508", "", "123", "1490999", "画像ファイル用", "JPG"}));
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(f[16], bytes));
    EXPECT_EQ(bytes, "JPEG");
    EXPECT_EQ(fs::path(f[16]).parent_path(), fs::path(h.ctx.jyusinDataPath2));
    EXPECT_TRUE(fs::exists(in / "b.txt")) << "OutPtn 0 reads csv files only";
    EXPECT_FALSE(fs::exists(in / "a.csv"));
    EXPECT_FALSE(fs::exists(in / "00123_20120508103015.JPG"));
}

TEST_F(BoneLinkFolder, BCubeMakesItsLinkFolderAndKeepsAnUnreadableFile)
{
    Harness h("1490");
    h.ctx.settings.outPtn = "0";
    // A missing link folder is made, without a word.
    in = fs::path(h.ctx.baseFolder) / "InData";
    h.ctx.settings.inData = in.string();
    h.Tick();
    EXPECT_TRUE(fs::is_directory(in));
    EXPECT_TRUE(h.pane.empty());
    Put("a.csv", "x,7,x,1,2012/05/08,10:30:15,x,x,x,x,0.9\r\n");
    {
        UnreadableFile lock(in / "a.csv");
        if (!lock.Holds())
            GTEST_SKIP() << "this process reads every file";
        h.Tick();
        EXPECT_TRUE(h.Tick().handedOver.empty());
        EXPECT_TRUE(fs::exists(in / "a.csv"));
        // A file that could not be read is not an empty one: no registration, no "Size=0".
        ASSERT_EQ(h.pane.size(), 1u);
        EXPECT_EQ(h.pane[0].rfind("ファイル読込不可(a.csv) -- 1490-", 0), 0u) << h.pane[0];
    }
    ASSERT_EQ(h.Tick().handedOver.size(), 1u);
    EXPECT_EQ(Split(h.Lines().at(0), ',')[13], "0.9");
    EXPECT_FALSE(fs::exists(in / "a.csv"));
}

// ---- AOS-100 ------------------------------------------------------------------------------------

TEST_F(BoneLinkFolder, Aos100saTableFilesWithTheUnitChoosingTheScoreRow)
{
    Harness h("1850");
    Use(h);
    h.ctx.entryKey = "E1"; // the file link writes entry key 0 all the same
    Put("a.csv", "\"検査番号\",名前,検査年月日,検査時刻,部位,SOS,BUA,OSI,Zスコア(OSI),Tスコア(OSI),Zスコア(OSI)\r\n"
                 ",,,,,m/s,-dB/MHz,,(SD),(%),\r\n"
                 "\"00123\",山田,2012/05/08,10:05,右踵,1540.0,100.5,0.50,-0.50,,0\r\n");
    fs::create_directories(in / "sub");
    Put("sub/d.CSV", "部位,検査年月日\r\n\r\n左踵\r\n");
    Put("x.txt", "部位\r\n\r\n右\r\n");
    // A value line that ends early: the names past its end are not read.
    Put("b.csv", "部位,SOS,BUA\r\n,m/s,-dB/MHz\r\n左踵,1512\r\n");
    // Only "csv" and "CSV" are the link's: "c.Csv" stays where it is.
    Put("c.Csv", "部位\r\n\r\n右\r\n");
    // Files seen for the first time wait a tick: that is no "no data".
    h.Tick();
    EXPECT_TRUE(std::none_of(h.pane.begin(), h.pane.end(),
                             [](const std::string& l) { return l.rfind("出力データなし", 0) == 0; }));
    h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], (std::vector<std::string>{
                            "20120508,100500,0,123,1850,Analyser,000000,1850010,部位,,,,,右踵,,HVM,,,,,",
                            "20120508,100500,0,123,1850,Analyser,000000,1850020,SOS,,,,,1540.0,m/s,HVM,,,,,",
                            "20120508,100500,0,123,1850,Analyser,000000,1850030,BUA,,,,,100.5,-dB/MHz,HVM,,,,,",
                            "20120508,100500,0,123,1850,Analyser,000000,1850040,OSI,,,,,0.50,x1000000,HVM,,,,,",
                            "20120508,100500,0,123,1850,Analyser,000000,1850050,Zスコア(OSI),,,,,-0.50,SD,HVM,,,,,",
                            "20120508,100500,0,123,1850,Analyser,000000,1850080,Tスコア(OSI%),,,,,,%,HVM,,,,,",
                            "20120508,100500,0,123,1850,Analyser,000000,1850060,Zスコア(OSI%),,,,,0,%,HVM,,,,,"}));
    EXPECT_EQ(files[1], (std::vector<std::string>{",000000,0,0,1850,Analyser,000000,1850010,部位,,,,,左踵,,HVM,,,,,",
                                                  ",000000,0,0,1850,Analyser,000000,1850020,SOS,,,,,1512,m/s,HVM,,,,,"}));
    // A file without a date has none, whatever the file before it said.
    EXPECT_EQ(files[2], std::vector<std::string>{",000000,0,0,1850,Analyser,000000,1850010,部位,,,,,左踵,,HVM,,,,,"});
    EXPECT_FALSE(fs::exists(in / "a.csv"));
    EXPECT_FALSE(fs::exists(in / "sub" / "d.CSV"));
    EXPECT_TRUE(fs::exists(in / "x.txt"));
    EXPECT_TRUE(fs::exists(in / "c.Csv"));
    // Every file's closing line names the patient of the last file read, with entry key 0.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    EXPECT_EQ(closing, std::vector<std::string>(3, "出力完了(Write) -- 1850-0-0"));
    // Any file at all is something listed: "no data" only once the folder holds none.
    fs::remove(in / "c.Csv");
    h.Tick();
    EXPECT_NE(h.pane.back().rfind("出力データなし", 0), 0u);
    fs::remove(in / "x.txt");
    h.Tick();
    EXPECT_EQ(h.pane.back(), "出力データなし -- 1850-0-0:2026-12-16 10:20:30");
}

TEST_F(BoneLinkFolder, Aos100eValuePerLineOrTable)
{
    Harness h("1910");
    Use(h);
    h.ctx.settings.inPtn = "1";
    std::vector<std::string> lines(18, "x");
    lines[0] = " \"00777\" ";
    lines[7] = "左踵";
    lines[9] = "2013-01-02";
    lines[10] = "09:30";
    lines[13] = "1512";
    lines[14] = "-1.25";
    lines[15] = "95";
    lines[16] = "-2.0";
    lines[17] = "<80";
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    Put("a.csv", text);
    h.Tick();
    h.Tick();
    std::vector<std::string> items;
    for (const std::string& line : h.Lines()) {
        const std::vector<std::string> f = Split(line, ',');
        EXPECT_EQ(Field(f, 1) + " " + Field(f, 2) + " " + Field(f, 4), "20130102 093000 777");
        items.push_back(Field(f, 8) + " " + Field(f, 9) + " " + Field(f, 14) + " " + Field(f, 15));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"1910010 部位 左踵 ", "1910020 SOS 1512 m/s",
                                               "1910030 Zスコア(SOS) -1.25 SD", "1910040 Zスコア(SOS%) 95 %",
                                               "1910050 Tスコア(SOS) -2.0 SD", "1910060 Tスコア(SOS%) ＜80 %"}));

    h.ctx.settings.inPtn = "0";
    Put("b.csv", "SOS,Zスコア(SOS),Tスコア(SOS)\r\n,(SD),(%)\r\n1512,-1.25,80\r\n");
    h.Tick();
    h.Tick();
    EXPECT_EQ(h.Lines().size(), 3u);
    EXPECT_EQ(Field(Split(h.Lines().at(2), ','), 8), "1910060");
}

TEST(Aos100e, SerialBlocksUnderTheItemCodesOfTheFileLink)
{
    Harness h("1920");
    h.ctx.entryKey = "E1";
    std::vector<std::string> blocks(19);
    blocks[1] = "X00123";
    blocks[8] = "右踵";
    blocks[10] = "2013/01/02";
    blocks[11] = "09:30";
    blocks[14] = "1512";
    h.RunBlocks(blocks, 18);
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "20130102,093000,E1,123,1920,Analyser,000000,1910010,部位,,,,,右踵,,HVM,,,",
                             "20130102,093000,E1,123,1920,Analyser,000000,1910020,SOS,,,,,1512,m/s,HVM,,,"}));
    // A reception without its patient, date and time blocks takes none of the one before.
    std::vector<std::string> second(19);
    second[15] = "-1.25";
    h.RunBlocks(second, 18);
    EXPECT_EQ(h.Lines(),
              std::vector<std::string>{",,E1,0,1920,Analyser,000000,1910030,Zスコア(SOS),,,,,-1.25,SD,HVM,,,"});
    h.RunBlocks(std::vector<std::string>(19), 18);
    EXPECT_TRUE(h.Files().empty());
}

} // namespace
} // namespace qz::parsers::test

namespace qz::parsers::test {
namespace {

// A link folder that is not there is said with the start values of the tick: patient and entry key "0".
TEST_F(BoneLinkFolder, Aos100MissingFolderIsSaidWithTheStartValues)
{
    const std::pair<const char*, const char*> cases[] = {{"1850", "AOS100SA_LANEdit"}, {"1910", "AOS100E_LANEdit"}};
    for (const auto& [code, routine] : cases) {
        SCOPED_TRACE(code);
        Harness h(code);
        h.ctx.settings.inData = (fs::path(h.ctx.baseFolder) / "nowhere").string();
        h.Tick();
        const std::string said = std::string("対象となるフォルダが指定されていません(") + routine + ") -- Error=0:" + code + "-0-0:";
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [&](const std::string& l) { return l.rfind(said, 0) == 0; }))
            << ::testing::PrintToString(h.pane);
    }
}

// The raw copy carries its file's place in the listing twice, and a listed file that is passed
// over still takes its place.
TEST_F(BoneLinkFolder, Aos100RawCopiesCarryTheListedNumberTwice)
{
    for (const char* code : {"1850", "1910"}) {
        SCOPED_TRACE(code);
        Harness h(code);
        Use(h);
        h.ctx.settings.log = "1";
        h.ctx.settings.inPtn = "0";
        Put("a.csv", "部位\r\n\r\n右踵\r\n");
        Put("b.txt", "部位\r\n\r\n右\r\n");
        Put("c.csv", "部位\r\n\r\n左踵\r\n");
        h.Tick();
        h.Tick();
        const std::vector<std::string> copies = h.RawCopyNames();
        const std::string stem = std::string(code) + "-01-20261216102030";
        EXPECT_EQ(copies, (std::vector<std::string>{stem + "0001_0001.csv", stem + "0003_0003.csv"}));
    }
}

} // namespace
} // namespace qz::parsers::test
