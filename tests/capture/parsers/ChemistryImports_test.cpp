// The folder imports of the chemistry group on a real link folder: IDEXX XML and Banalyst ACE CSV.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct Import : ::testing::Test {
    explicit Import(const std::string& code = "1410") : h(code) {}
    Harness h;
    fs::path in;
    void SetUp() override
    {
        in = fs::path(h.ctx.baseFolder) / "InData";
        fs::create_directories(in);
        h.ctx.settings.inData = in.string();
    }
    // Two ticks: the first sees the files, the second takes them once they are steady.
    ParseReport TwoTicks()
    {
        h.Tick();
        return h.Tick();
    }
    static std::vector<std::string> Fields(const std::string& line)
    {
        std::vector<std::string> f = qz::Split(line, ',');
        return f;
    }
};

const char* const kStation = R"(<?xml version="1.0" encoding="UTF-8"?>
<message message_id="1">
 <result requisition_number="7" instrument="ProCyte_Dx">
  <run_dt>12/15/2026 12:45:10 PM</run_dt>
  <patient patient_id="00123" patient_species="CANINE"/>
  <assay_result assay_name="RBC">
   <result_value_uom_cd>M/uL</result_value_uom_cd>
   <result_value>5.2</result_value>
   <low>6.0</low><high>9.0</high>
  </assay_result>
  <assay_result assay_name="NEU">
   <result_value>&gt;500</result_value>
  </assay_result>
  <assay_result assay_name="XYZ">
   <result_value>12.5*</result_value>
   <low>1</low><high>10</high>
  </assay_result>
  <instrument_note>lipemic, please recheck</instrument_note>
 </result>
</message>
)";

TEST_F(Import, IdexxStationFileGivesTwentyFieldLinesAndIsRemovedAfterItsHandOver)
{
    fs::create_directories(in / "a");
    ASSERT_TRUE(WriteFileAtomic(in / "a" / "r1.XML", kStation));
    ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_FALSE(fs::exists(in / "a" / "r1.XML"));
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines)
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 19) << line;
    auto f = Fields(lines[0]);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "124510"); // 12 PM is noon
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[7], "1410000");
    EXPECT_EQ(f[9], "L");
    EXPECT_EQ(f[10], "6.0");
    EXPECT_EQ(f[14], "M/uL");
    f = Fields(lines[1]);
    EXPECT_EQ(f[7], "1410016");
    EXPECT_EQ(f[13], "＞500");
    EXPECT_EQ(f[14], ""); // not the unit of the test before
    EXPECT_EQ(f[10], "");
    f = Fields(lines[2]);
    EXPECT_EQ(f[7], "XYZ");
    EXPECT_EQ(f[13], "12.5");
    EXPECT_EQ(f[9], "H");
    f = Fields(lines[3]);
    EXPECT_EQ(f[7], "1410601");
    EXPECT_EQ(f[8], "コメント1");
    EXPECT_EQ(f[13], "lipemic， please recheck"); // the note whole, its comma kept full width
    EXPECT_EQ(h.pane.front().rfind("出力開始(Write) -- 1410-0-0:", 0), 0u);
}

TEST_F(Import, IdexxMorningHoursAndABrokenFile)
{
    std::string morning = kStation;
    morning.replace(morning.find("12:45:10 PM"), 11, "12:05:00 AM");
    morning.replace(morning.find("M/uL"), 4, "\"M/uL\""); // double quotes are cleaned off texts
    morning.replace(morning.find("lipemic"), 7, "&quot;lipemic&quot;");
    ASSERT_TRUE(WriteFileAtomic(in / "m.xml", morning));
    ASSERT_TRUE(WriteFileAtomic(in / "x.xml", "<message message_id=\"1\"><result"));
    h.ctx.settings.log = "1";
    ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 1u);
    auto files = h.Files();
    EXPECT_EQ(Fields(files[0][0])[1], "000500");
    EXPECT_EQ(Fields(files[0][0])[14], "M/uL");
    EXPECT_EQ(Fields(files[0][3])[13], "lipemic， please recheck");
    // The station writes no error line: a file that is not its XML is set aside whole.
    EXPECT_FALSE(fs::exists(in / "x.xml"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1410_1" / "x.xml"));
}

// A reference XML does not define, in a patient ID or a value, makes the file no XML: set aside whole
// with its reason, never stored with the reference as it stands.
TEST_F(Import, IdexxFileWithAnUndefinedReferenceIsSetAside)
{
    std::string patient = kStation, value = kStation;
    patient.replace(patient.find("00123"), 5, "&xx;");
    value.replace(value.find("5.2"), 3, "5&j;");
    ASSERT_TRUE(WriteFileAtomic(in / "p.xml", patient));
    ASSERT_TRUE(WriteFileAtomic(in / "v.xml", value));
    TwoTicks();
    EXPECT_TRUE(h.Files().empty());
    for (const char* name : {"p.xml", "v.xml"})
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1410_1" / name)) << name;
}

// Every call that finds station files lists their paths in the data folder, each ended by CR LF,
// whether they are ready yet or not; the list stays after the call, and a call that finds nothing
// leaves it as it was.
TEST_F(Import, IdexxListsThePathsFoundInItsWorkFile)
{
    const fs::path list = fs::path(h.ctx.baseFolder) / "WkData1410_1.txt";
    fs::create_directories(in / "a");
    ASSERT_TRUE(WriteFileAtomic(in / "r2.xml", kStation));
    ASSERT_TRUE(WriteFileAtomic(in / "a" / "r1.XML", kStation));
    ASSERT_TRUE(WriteFileAtomic(in / "note.txt", "x"));
    const std::string both = (in / "r2.xml").string() + "\r\n" + (in / "a" / "r1.XML").string() + "\r\n";
    std::string text;
    h.Tick();
    ASSERT_TRUE(ReadFileBytes(list, text));
    EXPECT_EQ(text, both);
    EXPECT_EQ(h.Tick().handedOver.size(), 2u);
    ASSERT_TRUE(ReadFileBytes(list, text));
    EXPECT_EQ(text, both);
    h.Tick();
    ASSERT_TRUE(ReadFileBytes(list, text));
    EXPECT_EQ(text, both);
    ASSERT_TRUE(WriteFileAtomic(in / "r3.xml", kStation));
    h.Tick();
    ASSERT_TRUE(ReadFileBytes(list, text));
    EXPECT_EQ(text, (in / "r3.xml").string() + "\r\n");
}

// A file of two patients' results: each goes over in a result file of its own, since the main
// program files a result file under its first line's patient.
TEST_F(Import, IdexxFileOfTwoPatientsGivesAFileForEach)
{
    const std::string result = R"(
 <result requisition_number="R" instrument="ProCyte_Dx">
  <run_dt>12/15/2026 09:45:10 AM</run_dt>
  <patient patient_id="ID" patient_species="CANINE"/>
  <assay_result assay_name="RBC"><result_value>V</result_value></assay_result>
 </result>)";
    auto one = [&](const std::string& id, const std::string& value) {
        std::string r = result;
        r.replace(r.find("ID"), 2, id);
        r.replace(r.find(">V<") + 1, 1, value);
        return r;
    };
    ASSERT_TRUE(WriteFileAtomic(in / "two.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<message message_id=\"1\">" +
                                                    one("111", "5.2") + one("222", "6.1") + "\n</message>\n"));
    ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 2u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 1u);
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(Fields(files[0][0])[3] + " " + Fields(files[0][0])[13], "111 5.2");
    EXPECT_EQ(Fields(files[1][0])[3] + " " + Fields(files[1][0])[13], "222 6.1");
}

struct Ace : Import {
    Ace() : Import("1030") {}
    void Put(const std::string& name, const std::string& item, const std::string& value, const std::string& unit)
    {
        const std::string text = "ACE,2026/1/5,x,09:05,a,b,c,000042\r\nl2\r\nl3\r\nl4\r\n" + item + "," + value + "," + unit + "\r\n";
        ASSERT_TRUE(WriteFileAtomic(in / name, ToCp932(text)));
    }
};

TEST_F(Ace, HbA1cInMmolPerMolIsWrittenInBothScales)
{
    struct Case {
        const char* lot;
        std::vector<std::pair<std::string, std::string>> want; // code, value
    } cases[] = {
        {"0", {{"1030060", "6.7"}, {"1030020", "6.2"}}},
        {"1", {{"1030060", "6.5"}, {"1030020", "6.1"}}},
        {"2", {{"1030020", "48"}}},
    };
    for (const Case& c : cases) {
        h.ctx.settings.lotPtn = c.lot;
        Put("RT001.csv", "hba1c", "48", "mmol/mol");
        ParseReport r = TwoTicks();
        ASSERT_EQ(r.handedOver.size(), 1u) << c.lot;
        auto lines = h.Lines();
        ASSERT_EQ(lines.size(), c.want.size()) << c.lot;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto f = Fields(lines[i]);
            EXPECT_EQ(f[7], c.want[i].first);
            EXPECT_EQ(f[13], c.want[i].second);
            EXPECT_EQ(f[0], "20260105");
            EXPECT_EQ(f[1], "090500");
            EXPECT_EQ(f[3], "42");
        }
    }
}

// Date forms, the names and units written, and one closing log line for all files of a call.
TEST_F(Ace, DatesNamesUnitsAndOneClosingLinePerCall)
{
    h.ctx.settings.lotPtn = "0";
    const auto put = [&](const std::string& name, const std::string& date, const std::string& item,
                         const std::string& value, const std::string& unit) {
        const std::string text = "ACE," + date + ",x,09:05,a,b,c,7\r\nl2\r\nl3\r\nl4\r\n" + item + "," + value + "," + unit + "\r\n";
        ASSERT_TRUE(WriteFileAtomic(in / name, ToCp932(text)));
    };
    put("RT1.csv", "26/12/5", "crp", "0.35", "mg/dL");
    put("RT2.csv", "2026-1-5", "HbA1c", "6.2", "%");
    put("RT3.csv", "2026/12/15", "HBA1C", "48", "MMOL/MOL");
    ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 3u);
    const auto files = h.Files();
    // code, name, value, unit, date of each line
    const std::vector<std::vector<std::string>> want[] = {
        {{"1030010", "CRP", "0.35", "mg/dL", "20261205"}},
        {{"1030020", "HbA1c", "6.2", "%", "20260105"}},
        {{"1030060", "HbA1c(NGSP)", "6.7", "%", "20261215"}, {"1030020", "HbA1c", "6.2", "%", "20261215"}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(files[i].size(), want[i].size()) << i;
        for (std::size_t k = 0; k < files[i].size(); ++k) {
            const auto f = Fields(files[i][k]);
            EXPECT_EQ((std::vector<std::string>{f[7], f[8], f[13], f[14], f[0]}), want[i][k]) << i;
        }
    }
    ASSERT_EQ(h.pane.size(), 1u);
    EXPECT_EQ(h.pane.front().rfind("出力完了(Write) -- 1030-7-", 0), 0u) << h.pane.front();

    // A folder of other programs' files: nothing, not even a log line.
    ASSERT_TRUE(WriteFileAtomic(in / "XX1.csv", "x"));
    h.pane.clear();
    r = TwoTicks();
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(h.pane.empty());
}

TEST_F(Ace, OutOfRangeMarksAreNotConvertedAndOtherFilesStay)
{
    h.ctx.settings.lotPtn = "0";
    Put("RT1.csv", "HbA1c", "LOW", "mmol/mol");
    Put("RT2.csv", "crp", "HIGH", "mg/dL");
    Put("RT3.csv", "XYZ", "1", "u");
    Put("other.csv", "CRP", "1", "mg/dL");
    ParseReport r = TwoTicks();
    // RT3.csv gives no line: it is set aside, and no empty file goes over for it.
    ASSERT_EQ(r.handedOver.size(), 2u);
    EXPECT_FALSE(r.failed);
    auto files = h.Files();
    ASSERT_EQ(files[0].size(), 1u);
    EXPECT_EQ(Fields(files[0][0])[13], "＜0");
    EXPECT_EQ(Fields(files[0][0])[9], "L");
    EXPECT_EQ(Fields(files[1][0])[7], "1030010");
    EXPECT_EQ(Fields(files[1][0])[13], "＞20");
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1030_1" / "RT3.csv"));
    EXPECT_TRUE(fs::exists(in / "other.csv"));
    EXPECT_FALSE(fs::exists(in / "RT1.csv"));
}

// A file cut short is no measurement of its patient: set aside whole with its reason, the good
// files beside it go over.
TEST_F(Ace, AFileCutShortIsSetAsideWhole)
{
    h.ctx.settings.lotPtn = "0";
    const auto put = [&](const std::string& name, const std::string& head, const std::string& fifth) {
        ASSERT_TRUE(WriteFileAtomic(in / name, ToCp932(head + "\r\nl2\r\nl3\r\nl4\r\n" + fifth + "\r\n")));
    };
    put("RT1.csv", "ACE,2026/1/5,x,09:05,a,b,c", "CRP,1.2,mg/dL");       // no patient field
    put("RT2.csv", "ACE,20260105,x,09:05,a,b,c,42", "CRP,1.2,mg/dL");    // a date without its parts
    put("RT3.csv", "ACE,2026/1/5,x,09:05,a,b,c,42", "CRP,1.2");          // a value without its unit
    put("RT4.csv", "ACE,2026/1/5,x,09:05,a,b,c,42", "XYZ");              // no item of the table: no line
    put("RT5.csv", "ACE,2026/1/5,x,09:05,a,b,c,42", "CRP,1.2,mg/dL");
    ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(Cells(Fields(h.Lines().at(0)), {4, 8, 14}), (std::vector<std::string>{"42", "1030010", "1.2"}));
    for (const char* name : {"RT1.csv", "RT2.csv", "RT3.csv", "RT4.csv"}) {
        EXPECT_FALSE(fs::exists(in / name)) << name;
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1030_1" / name)) << name;
    }
}

// Bytes that are not Shift_JIS text set the file aside whole; the raw copy of a file read names
// its place among the folder's CSV files in the stamp and after it; a missing folder is made.
TEST_F(Ace, UndecodableBytesSetTheFileAsideRawCopiesNameTheirPlace)
{
    h.ctx.settings.lotPtn = "0";
    h.ctx.settings.log = "1";
    Put("A.csv", "CRP", "1", "mg/dL");
    Put("RT4.csv", "CRP", "1.2", "mg/dL");
    ASSERT_TRUE(WriteFileAtomic(in / "RT5.csv", ToCp932("ACE,2026/1/5,x,09:05,a,b,c,000042\r\nl2\r\nl3\r\nl4\r\n") +
                                                   "CRP,\x82\xFF,mg/dL\r\n"));
    ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(Fields(h.Lines().at(0))[13], "1.2");
    EXPECT_FALSE(fs::exists(in / "RT5.csv"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1030_1" / "RT5.csv"));
    std::vector<std::string> raw;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(h.ctx.baseFolder) / "Slog"))
        if (e.is_regular_file() && e.path().extension() == ".csv")
            raw.push_back(e.path().filename().string());
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].substr(raw[0].size() - 13), "0002_0002.csv") << raw[0];

    fs::remove_all(in);
    h.Tick();
    EXPECT_TRUE(fs::is_directory(in));
}

} // namespace
} // namespace qz::parsers::test
