// Eye devices on serial lines (CT-90A, CT-1, KR-8800) and the KR-1 / KR-800 XML files: their result
// lines, the 12-hour clock, the pressure flags and the eye chart beside the lines.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

// The chart lines in the side-file folder, as fields.
std::vector<std::vector<std::string>> Charts(const Harness& h)
{
    // A googletest ASSERT needs a void function, so a missing line end is reported by EXPECT and
    // the loop goes on. Charts stay in the folder over several runs of one harness, so the list
    // also holds those of earlier runs.
    std::vector<std::vector<std::string>> out;
    for (const std::string& text : h.SideFileTexts()) {
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        out.push_back(Split(text.substr(0, text.size() - 2), ','));
    }
    return out;
}

// The value behind a token of a chart line.
std::string After(const std::vector<std::string>& chart, const std::string& token, std::size_t n = 1)
{
    // The first field equal to the token counts, and n picks the nth field behind it: "R0" with n
    // = 2 is the cylinder of that reading. A token at the very end gives "?" and a missing one "no
    // " plus its name, so neither can pass for an empty value.
    for (std::size_t i = 0; i < chart.size(); ++i)
        if (chart[i] == token)
            return i + n < chart.size() ? chart[i + n] : "?";
    return "no " + token;
}

// ---- CT-90A -----------------------------------------------------------------------------------

std::string Ct90aShort(const std::string& ampm, const std::string& hour)
{
    // Positions count from 1. The clock has its mark at 23, the hour at 26 and the minutes at 29,
    // and each eye's letter stands directly in front of its five-character value. There is no
    // patient ID in the short form, so the lines carry 0 for it.
    return Record(60).At(2, "CT-90A").At(13, "13/05/20").At(23, ampm).At(26, hour).At(29, "15").At(33, "R").At(34, "  >60")
        .At(42, "L").At(43, "   08").str();
}

TEST(Ct90a, ShortAndLongFormsWithTheTwelveHourClock)
{
    Harness h("0560");
    h.Run({Ct90aShort("PM", "03")});
    ASSERT_EQ(h.Lines().size(), 4u);
    // PM 03:15 becomes 151500, the bare greater-than sign becomes full-width, and the left eye's
    // 08 loses its zero. The last two lines go over although their values are empty.
    EXPECT_EQ(Cells(h.Fields(0), {1, 2, 4, 8, 9, 14, 15}),
              (std::vector<std::string>{"20130520", "151500", "0", "0560010", "RT", "＞60", ""}));
    EXPECT_EQ(Cells(h.Fields(1), {8, 14}), (std::vector<std::string>{"0560020", "8"}));
    EXPECT_EQ(Cells(h.Fields(2), {8, 9, 14}), (std::vector<std::string>{"0560030", "入力方法", ""}));
    EXPECT_EQ(Cells(h.Fields(3), {8, 9, 14}), (std::vector<std::string>{"0560040", "コメント", ""}));

    // One character more is the long form: the patient ID and everything behind it move.
    const std::string longRec = Record(61).At(2, "CT-90A").At(29, "000123").At(61, "13/05/20").At(71, "PM")
                                    .At(74, "03").At(77, "15").At(80, "R").At(81, "   12.5").str();
    // Date and clock sit 48 positions further on than in the short form (13 to 61, 23 to 71), the
    // eye letter and its value 47 (33 to 80, 34 to 81). This record names no left eye, so three
    // lines remain of the four.
    h.Run({longRec});
    ASSERT_EQ(h.Lines().size(), 3u);
    EXPECT_EQ(Cells(h.Fields(0), {1, 2, 4, 14}), (std::vector<std::string>{"20130520", "151500", "123", "12.5"}));

    // Twelve is the special hour: PM12 stays 12 and AM12 becomes 00, where adding 12 to each PM
    // hour would give 24. With a blank mark the hour is taken as it stands, and an hour that is
    // not a number passes through unchanged.
    const std::pair<std::string, std::string> clock[] = {
        {"PM12", "121500"}, {"AM12", "001500"}, {"AM07", "071500"}, {"  07", "071500"}, {"PMxx", "xx1500"}};
    for (const auto& [mark, hm] : clock) {
        h.Run({Ct90aShort(mark.substr(0, 2), mark.substr(2))});
        EXPECT_EQ(h.Fields(0)[1], hm) << mark;
    }
}

TEST(Ct90a, NoDataAndOtherInstruments)
{
    // The three codes answer alike: an empty record and a record of an unknown model each give a
    // single line, which names the code and the instrument in place of a result.
    for (const char* code : {"0560", "0565", "1640"}) {
        Harness h(code);
        h.Run({""});
        EXPECT_EQ(h.Lines(), (std::vector<std::string>{"ERROR:受信データなし。," + std::string(code) + ",Analyser"}));
        h.Run({Record(80).At(2, "TONO").str()});
        EXPECT_EQ(h.Lines(), (std::vector<std::string>{"ERROR:検査機器不明。," + std::string(code) + ",Analyser"}));
    }
}

// The mode-5 layout shared by CT-90A mode 5 and CT-1.
std::string Mode5(const std::string& model, const std::string& rightAverage, const std::string& leftAverage)
{
    // The left block is the right one moved by 24 positions: letter 80 to 104, readings 82 to 106,
    // average 100 to 124. Readings and averages are four characters wide. An empty average leaves
    // that eye out of the record, letter and readings included.
    Record r(127);
    r.At(2, model).At(29, "00012345").At(55, "0042").At(63, "24/05/14").At(72, "PM").At(75, "03").At(78, "25");
    if (!rightAverage.empty())
        r.At(80, "R").At(82, "  14  16  15").At(100, rightAverage);
    if (!leftAverage.empty())
        r.At(104, "L").At(106, "  14").At(124, leftAverage);
    return r.str();
}

TEST(Ct90aMode5, PressuresFlaggedAgainstNineToTwentyOne)
{
    Harness h("0565");
    // 23 lies above 21 and gives H, 8 lies below 9 and gives L. The value puts the average first
    // and then three places for readings, so the left eye's single 14 yields 8/14// with the empty
    // places kept. Item codes begin with 0560, not with the device's own 0565.
    h.Run({Mode5("CT-90A", "  23", "   8")});
    ASSERT_EQ(h.Lines().size(), 3u);
    EXPECT_EQ(Cells(h.Fields(0), {1, 2, 4, 5, 8, 9, 10, 11, 12, 14, 15}),
              (std::vector<std::string>{"20240514", "152500", "12345", "0565", "0560010", "RT", "H", "9", "21",
                                        "23/14/16/15", "mmHg"}));
    EXPECT_EQ(Cells(h.Fields(1), {8, 10, 14}), (std::vector<std::string>{"0560020", "L", "8/14//"}));
    EXPECT_EQ(Cells(h.Fields(2), {8, 9, 10, 11, 14, 15}),
              (std::vector<std::string>{"0560040", "コメント", "", "", "15:25", ""}));
    // 21 is the limit itself and stays unflagged, but the limits are sent all the same. With the
    // left eye left out, one pressure line and the time line remain.
    h.Run({Mode5("CT-90A", "  21", "")});
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(Cells(h.Fields(0), {10, 11, 12}), (std::vector<std::string>{"", "9", "21"}));
}

TEST(Ct1, SerialRecordWithSampleNumberAndSourceCode)
{
    Harness h("1640");
    // ID mode 2 takes the patient from the context, so P-7 goes over although the record carries
    // 00012345. The sample number comes from the record and keeps its zeros.
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P-7";
    h.Run({Mode5("CT-1", "  22", "")});
    ASSERT_EQ(h.Lines().size(), 2u);
    // The same record layout gives an empty unit under this code, where 0565 gives mmHg.
    EXPECT_EQ(Cells(h.Fields(0), {4, 7, 8, 10, 14, 15, 16}),
              (std::vector<std::string>{"P-7", "0042", "1640010", "H", "22/14/16/15", "", "HVE"}));
    EXPECT_EQ(Cells(h.Fields(1), {8, 14, 16}), (std::vector<std::string>{"1640040", "15:25", "HVE"}));
}

// ---- KR-8800 ----------------------------------------------------------------------------------

std::string Kr8800(std::size_t length = 1719)
{
    // The left eye repeats the right one 816 positions later: readings from 79 and from 895, the
    // representative refraction at 319 and at 1135. Ten readings of 24 characters fill the space
    // in front of the representative (79 + 10 * 24 = 319). A length under 1719 gives the header
    // alone.
    Record r(length);
    r.At(1, "@KR-8900").At(29, "000123").At(60, "2013_04_05").At(71, "PM").At(74, "07").At(77, "30");
    if (length < 1719)
        return r.str();
    // right eye: reading 1 with a spherical equivalent, reading 2 without, the representative without
    r.At(79 + 3, " -1.25 -0.50180 -1.50").At(79 + 24 + 3, " -1.00 -0.25 90      ").At(319, " -1.25 -0.50180      ");
    // Ten keratometry slots of 41 characters start at 340, and the representative follows at 340 +
    // 10 * 41 = 750. The columns touch: 7.80, 43.25 and 180 can be told apart by their widths
    // alone, so each blank in these strings has to stay.
    r.At(340 + 1, " 7.8043.25180 7.7043.75 90      -0.50 90");
    r.At(750, " 7.7543.50 10 7.6544.00100      -0.50100");
    r.At(895 + 240, " +0.50 -0.25 45 +0.25");
    r.At(1711, "62.0").At(1715, "12.00");
    return r.str();
}

TEST(Kr8800, CarrierLineAndEyeChart)
{
    Harness h("0630");
    h.Run({Kr8800()});
    ASSERT_EQ(h.Lines().size(), 1u);
    const auto f = h.Fields(0);
    EXPECT_EQ(Cells(f, {1, 2, 4, 8, 9, 14, 15, 16}),
              (std::vector<std::string>{"20130405", "193000", "123", "", "", "", "", "HVM"}));
    const auto charts = Charts(h);
    ASSERT_EQ(charts.size(), 1u);
    // Index 16 counts from 0, so this is the field behind the HVM that Cells reads as number 16.
    // It holds the path of the chart file.
    EXPECT_EQ(fs::path(f[16]).parent_path(), fs::path(h.ctx.jyusinDataPath2));
    const auto& c = charts[0];
    EXPECT_EQ(c.size(), 355u);
    EXPECT_EQ(c[0], "2013/04/05");
    // Tokens without a number hold the representative values, here the keratometry from position
    // 750. Numbered tokens hold the single readings counted from 0, so RH0 and R0 below are
    // reading 1 of the record.
    EXPECT_EQ(Cells(c, {2, 3, 4, 5}), (std::vector<std::string>{"RH", "7.75", "43.50", "10"}));
    EXPECT_EQ(After(c, "RR"), "-0.50");
    EXPECT_EQ(After(c, "R", 1), "-1.25");
    EXPECT_EQ(After(c, "L", 1), "+0.50");
    EXPECT_EQ(After(c, "RH0"), "7.80");
    EXPECT_EQ(After(c, "R0", 2), "-0.50");
    EXPECT_EQ(After(c, "R1", 3), "90");
    EXPECT_EQ(After(c, "ref.SE_R"), "-1.50"); // the last reading that had one
    EXPECT_EQ(After(c, "ref.SE_L"), "+0.25"); // the representative's
    EXPECT_EQ(After(c, "PD"), "62.0");
    EXPECT_EQ(c.back(), "12.00");
}

TEST(Kr8800, HeaderOnlyOtherModelAndNoData)
{
    Harness h("0630");
    // 78 characters end just before the first reading at 79. The record still counts as a
    // measurement: it gives its carrier line and a chart with the date filled in and the RH token
    // followed by an empty value.
    h.Run({Kr8800(78)});
    ASSERT_EQ(h.Lines().size(), 1u);
    ASSERT_EQ(Charts(h).size(), 1u);
    EXPECT_EQ(Charts(h)[0][0], "2013/04/05");
    EXPECT_EQ(After(Charts(h)[0], "RH"), "");

    h.Run({""});
    EXPECT_EQ(h.Lines()[0], "ERROR:受信データなし。,0630,Analyser");
    h.Run({Record(100).At(1, "@KR-7000").str()});
    EXPECT_EQ(h.Lines()[0], "ERROR:検査機器不明。,0630,Analyser");
    EXPECT_EQ(Charts(h).size(), 1u) << "no chart without a measurement";
}

// The measurement lives only in the chart: without it no carrier line goes over and the record is
// kept raw whatever Log says.
TEST(Kr8800, ChartThatCannotBeWrittenKeepsTheRecordRaw)
{
    Harness h("0630");
    // A regular file stands where a folder is needed, so the chart's folder cannot be created
    // below it. This makes the write fail without relying on access rights.
    const fs::path blocker = fs::path(h.ctx.baseFolder) / "blocker";
    ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
    h.ctx.jyusinDataPath2 = (blocker / "side").string();
    h.ctx.settings.log = "0";
    const ParseReport r = h.Run({Kr8800()});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(r.rawKept);
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Slog"));
    // The pane must not report a finished output, since nothing was handed over.
    for (const std::string& line : h.pane)
        EXPECT_EQ(line.find("出力完了"), std::string::npos) << line;
}

// ---- KR-1 / KR-800 XML --------------------------------------------------------------------------

std::string Kr1Xml(const std::string& model, const std::string& type, const std::string& body)
{
    // The measure element is nsREF even around a keratometry body, so the type attribute is what
    // tells the two apart. Patient ID and No. hold different numbers, so a mix-up of the two shows
    // in the result.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Ophthalmology xmlns:nsCommon="urn:c" xmlns:nsREF="urn:r" xmlns:nsKM="urn:k">
 <nsCommon:Common>
  <nsCommon:ModelName>)" + model + R"(</nsCommon:ModelName>
  <nsCommon:Date>2024-05-01</nsCommon:Date>
  <nsCommon:Time>14:35:20</nsCommon:Time>
  <nsCommon:Patient>
   <nsCommon:No.>0012</nsCommon:No.>
   <nsCommon:ID>000123</nsCommon:ID>
  </nsCommon:Patient>
 </nsCommon:Common>
 <nsREF:Measure type=")" + type + R"(">)" + body + R"(</nsREF:Measure>
</Ophthalmology>
)";
}

// The cylinder of the median starts with a bare less-than sign. That is not well-formed XML, and a
// strict XML parser would refuse the text. Entry numbers 01, 10 and 11 stand at the edges of a
// chart with ten places for readings.
const char* const kRefBody = R"(
  <nsREF:VD unit="mm">12.00</nsREF:VD>
  <nsREF:R>
   <nsREF:List No="01"><nsREF:Sphere unit="D">-1.00</nsREF:Sphere><nsREF:Cylinder unit="D">-0.25</nsREF:Cylinder>
    <nsREF:Axis unit="deg">175</nsREF:Axis></nsREF:List>
   <nsREF:List No="10"><nsREF:Sphere unit="D">-1.50</nsREF:Sphere></nsREF:List>
   <nsREF:List No="11"><nsREF:Sphere unit="D">-9.00</nsREF:Sphere></nsREF:List>
   <nsREF:Median><nsREF:Sphere unit="D">-1.25</nsREF:Sphere><nsREF:Cylinder unit="D"><20.00</nsREF:Cylinder>
    <nsREF:Axis unit="deg">180</nsREF:Axis><nsREF:SE unit="D">-1.50</nsREF:SE></nsREF:Median>
  </nsREF:R>
  <nsREF:PD><nsREF:Distance unit="mm">62</nsREF:Distance></nsREF:PD>
)";

// The list entry reaches just the chart, as LH0, while the result lines come from the median. The
// median's average radius of 7.70 gives no result line.
const char* const kKmBody = R"(
  <nsKM:L>
   <nsKM:List No="1"><nsKM:R1><nsKM:Radius unit="mm">7.80</nsKM:Radius></nsKM:R1></nsKM:List>
   <nsKM:Median>
    <nsKM:R1><nsKM:Radius unit="mm">7.75</nsKM:Radius><nsKM:Power unit="D">43.50</nsKM:Power><nsKM:Axis unit="deg">10</nsKM:Axis></nsKM:R1>
    <nsKM:R2><nsKM:Radius unit="mm">7.65</nsKM:Radius><nsKM:Power unit="D">44.00</nsKM:Power><nsKM:Axis unit="deg">100</nsKM:Axis></nsKM:R2>
    <nsKM:Average><nsKM:Radius unit="mm">7.70</nsKM:Radius></nsKM:Average>
    <nsKM:Cylinder><nsKM:Power unit="D">-0.50</nsKM:Power><nsKM:Axis unit="deg">100</nsKM:Axis></nsKM:Cylinder>
   </nsKM:Median>
  </nsKM:L>
)";

// The harness is made in the test because each test picks its own device code. Use must come
// before Put, as it creates the folder and sets the path Put writes to. A test that makes several
// harnesses calls Use for each, so that the path follows the new base folder.
struct EyeLinkFolder : ::testing::Test {
    void Use(Harness& h)
    {
        in = fs::path(h.ctx.baseFolder) / "InData";
        fs::create_directories(in);
        h.ctx.settings.inData = in.string();
    }
    // An ASSERT that fails in here leaves just this helper; the test that called it goes on.
    void Put(const std::string& name, const std::string& text) { ASSERT_TRUE(WriteFileAtomic(in / name, text)); }
    fs::path in;
};

TEST_F(EyeLinkFolder, Kr1RefractionAndKeratometryFiles)
{
    Harness h("1820");
    Use(h);
    Put("a.xml", Kr1Xml("KR-800PA", "REF", kRefBody));
    Put("b.XML", Kr1Xml("KR-1", "KM", kKmBody));
    // The first pass just notes a new file and the second one takes it, so the folder tests tick
    // twice before they look for results.
    h.Tick();
    h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_FALSE(fs::exists(in / "a.xml"));
    EXPECT_FALSE(fs::exists(in / "b.XML"));
    // The lines come from the median: the sphere is -1.25, not the -1.00 or -1.50 of the list
    // entries.
    std::vector<std::vector<std::string>> ref;
    for (const std::string& l : files[0])
        ref.push_back(Cells(Split(l, ','), {8, 9, 14, 15}));
    EXPECT_EQ(ref, (std::vector<std::vector<std::string>>{{"1820170", "REF_R_SPH", "-1.25", "D"},
                                                           {"1820180", "REF_R_CYL", "＜20.00", "D"},
                                                           {"1820190", "REF_R_AXIS", "180", "deg"},
                                                           {"1820200", "REF_R_SE", "-1.50", "D"},
                                                           {"1820250", "PD", "62", "mm"}}));
    EXPECT_EQ(Cells(Split(files[0][0], ','), {1, 2, 4, 7}),
              (std::vector<std::string>{"20240501", "143520", "123", "0012"}));
    std::vector<std::string> km;
    for (const std::string& l : files[1])
        km.push_back(Split(l, ',')[7] + "=" + Split(l, ',')[13]);
    EXPECT_EQ(km, (std::vector<std::string>{"1820090=7.75", "1820100=43.50", "1820110=10", "1820120=7.65",
                                            "1820130=44.00", "1820140=100", "1820150=-0.50", "1820160=100"}));
    const auto charts = Charts(h);
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(fs::path(Split(files[0][0], ',')[16]).parent_path(), fs::path(h.ctx.jyusinDataPath2));
    const auto& c = charts[0];
    // Entry 11 adds no group here: the chart keeps its usual size, and R9 below holds entry 10,
    // not the -9.00 of entry 11.
    EXPECT_EQ(c.size(), 355u);
    EXPECT_EQ(c[0], "2024/05/01");
    EXPECT_EQ(After(c, "R0"), "-1.00");
    EXPECT_EQ(After(c, "R9"), "-1.50");
    EXPECT_EQ(After(c, "ref.SE_R"), "-1.50");
    EXPECT_EQ(c.back(), "12.00");
    EXPECT_EQ(After(charts[1], "LH0"), "7.80");
    EXPECT_EQ(After(charts[1], "LR"), "-0.50");
}

TEST_F(EyeLinkFolder, Kr1OtherModelsTypesAndBrokenFiles)
{
    Harness h("1990");
    Use(h);
    // KR-8800 comes over the serial line and is no model for this import. The error lines quote
    // the model or type that was found, which is empty for c.xml.
    Put("a.xml", Kr1Xml("KR-8800", "REF", kRefBody));
    Put("b.xml", Kr1Xml("KR-800", "TM", kRefBody));
    // Another instrument's file names no model of these; a value whose closing tag is not on its
    // line is no value of the device's file: it is set aside.
    Put("c.xml", "<nsCommon:Common><nsCommon:Date>2024-05-01</nsCommon:Date></nsCommon:Common>\r\n");
    Put("d.xml", Kr1Xml("KR-1", "REF", "<nsREF:R>\r\n<nsREF:Median>\r\n<nsREF:Sphere unit=\"D\">-1.25\r\n"
                                       "</nsREF:Sphere>\r\n</nsREF:Median>\r\n</nsREF:R>\r\n"));
    h.Tick();
    h.Tick();
    const auto files = h.Files();
    // Four files went in. d.xml gives no result file, not even one with an error line, and shows
    // up just in the quarantine folder.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], (std::vector<std::string>{"ERROR:検査機器不明。kiki=KR-8800,1990,Analyser"}));
    EXPECT_EQ(files[1], (std::vector<std::string>{"ERROR:検査種別タグエラー。Type=TM,1990,Analyser"}));
    EXPECT_EQ(files[2], (std::vector<std::string>{"ERROR:検査機器不明。kiki=,1990,Analyser"}));
    EXPECT_TRUE(Charts(h).empty());
    // A file of which only its error line came is no result either: its bytes are kept aside with it.
    for (const char* name : {"a.xml", "b.xml", "c.xml", "d.xml"})
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1990_1" / name)) << name;
    // Files set aside must also leave the input folder, or a later pass would find them again.
    EXPECT_TRUE(fs::is_empty(in));
}

// ---- NT-530 XML ----------------------------------------------------------------------------------

// An NT-530 file as the device writes it: one element a line, CR LF.
std::string Nt530(const std::string& patient, int rightReadings)
{
    // The right readings count up from 14, so a wrong order shows. The left entries have no
    // number, so just their order can tell them apart. The ID 999 behind the eyes stands outside a
    // patient block and must not become the patient.
    std::string right;
    for (int i = 0; i < rightReadings; ++i)
        right += "<NTList No=\"" + std::to_string(i + 1) + "\">\r\n<mmHg>" + std::to_string(14 + i) +
                 "</mmHg>\r\n</NTList>\r\n";
    return "<?xml version=\"1.0\"?>\r\n<NT_530>\r\n<Date>2024/05/14</Date>\r\n<Time>14:35:20</Time>\r\n" + patient +
           "<R>\r\n" + right + "<NTAverage>\r\n<mmHg>15</mmHg>\r\n</NTAverage>\r\n</R>\r\n"
           "<L>\r\n<NTList>\r\n<mmHg>16</mmHg>\r\n</NTList>\r\n<NTList>\r\n<mmHg>18</mmHg>\r\n</NTList>\r\n"
           "<NTAverage>\r\n<mmHg>17</mmHg>\r\n</NTAverage>\r\n</L>\r\n<ID>999</ID>\r\n</NT_530>\r\n";
}

TEST_F(EyeLinkFolder, Nt530ItemsPerValueAndPerEye)
{
    // Code 1040 sends a line per value, the averages first and then the readings of both eyes in
    // turn; 1045 joins the values of an eye, average first. The left eye has two readings: 1040
    // leaves the line for LT3 out, while 1045 keeps the place empty (17/16/18/).
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"1040", {"1040010 RT_Ave 15", "1040050 LT_Ave 17", "1040020 RT1 14", "1040060 LT1 16", "1040030 RT2 15",
                  "1040070 LT2 18", "1040040 RT3 16", "1040090 コメント 14:35"}},
        {"1045", {"1045010 RT 15/14/15/16", "1045020 LT 17/16/18/", "1045030 コメント 14:35"}}};
    for (const auto& [code, expect] : cases) {
        Harness h(code);
        Use(h);
        Put("a.xml", Nt530("<Patient>\r\n<ID>000123</ID>\r\n</Patient>\r\n", 10)); // readings past the third are not written
        Put("b.xml", Nt530("", 1));
        h.Tick();
        h.Tick();
        const auto files = h.Files();
        ASSERT_EQ(files.size(), 2u) << code;
        std::vector<std::string> got;
        for (const std::string& l : files[0]) {
            const auto f = Split(l, ',');
            got.push_back(f[7] + " " + f[8] + " " + f[13]);
            // The std::string makes this a comparison of text, because code is a char pointer and
            // two pointers would be compared by address. Flag and lower limit stay empty for this
            // device.
            EXPECT_EQ(Cells(f, {1, 2, 4, 10, 11, 16}),
                      (std::vector<std::string>{"20240514", "143520", "123", "", "", code == std::string("1040") ? "HVM" : "HVE"}));
        }
        EXPECT_EQ(got, expect) << code;
        EXPECT_EQ(Split(files[1][0], ',')[3], "0") << "the second file has no patient block";
    }
}

// A reading off the scale comes with a bare "<" or ">" (full-width in the result); a value is
// taken as written between its tags, a reference too; a value whose closing tag is not on its
// line sets the file aside.
TEST_F(EyeLinkFolder, Nt530ValuesAsWrittenAndAClosingTagMissingFromItsLine)
{
    Harness h("1045");
    Use(h);
    Put("a.xml", "<?xml version=\"1.0\"?>\r\n<NT_530>\r\n<R>\r\n<NTList>\r\n<mmHg><5</mmHg>\r\n</NTList>\r\n"
                 "<NTAverage>\r\n<mmHg><5</mmHg>\r\n</NTAverage>\r\n</R>\r\n<L>\r\n<NTAverage>\r\n"
                 "<mmHg>&gt;60</mmHg>\r\n</NTAverage>\r\n</L>\r\n</NT_530>\r\n");
    Put("b.xml", "<NT_530>\r\n<R>\r\n<NTAverage>\r\n<mmHg>15\r\n</mmHg>\r\n</NTAverage>\r\n</R>\r\n</NT_530>\r\n");
    h.Tick();
    h.Tick();
    ASSERT_EQ(h.Files().size(), 1u);
    // Average first, then the one reading, then two empty places. In the left eye's line the
    // entity goes over undecoded and gets no full-width sign.
    EXPECT_EQ(Split(h.Files()[0][0], ',')[13], "＜5/＜5//");
    EXPECT_EQ(Split(h.Files()[0][1], ',')[13], "&gt;60///");
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1045_1" / "b.xml"));
}

// A cell the device wrote with blanks only is a value: its line goes over with the value trimmed
// (empty); only a cell never written gives no line.
TEST_F(EyeLinkFolder, Nt530ACellOfBlanksStillWritesItsLine)
{
    // Code 1045 trims the joined text, not each cell: two blanks for the average, one for reading
    // 1 and the 14 are joined by slashes, and the trim takes just the blanks in front, so the one
    // of reading 1 survives. The left eye's cells hold no character at all and count as not
    // written, so it gets no line.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"1040", {"1040010 RT_Ave ", "1040020 RT1 ", "1040030 RT2 14", "1040090 コメント 14:35"}},
        {"1045", {"1045010 RT / /14/", "1045030 コメント 14:35"}}};
    for (const auto& [code, expect] : cases) {
        Harness h(code);
        Use(h);
        Put("a.xml", "<?xml version=\"1.0\"?>\r\n<NT_530>\r\n<Date>2024/05/14</Date>\r\n<Time>14:35:20</Time>\r\n"
                     "<R>\r\n<NTList No=\"1\">\r\n<mmHg> </mmHg>\r\n</NTList>\r\n<NTList No=\"2\">\r\n"
                     "<mmHg>14</mmHg>\r\n</NTList>\r\n<NTAverage>\r\n<mmHg>  </mmHg>\r\n</NTAverage>\r\n</R>\r\n"
                     "<L>\r\n<NTList No=\"1\">\r\n<mmHg></mmHg>\r\n</NTList>\r\n<NTAverage>\r\n<mmHg></mmHg>\r\n"
                     "</NTAverage>\r\n</L>\r\n</NT_530>\r\n");
        h.Tick();
        h.Tick();
        const auto files = h.Files();
        ASSERT_EQ(files.size(), 1u) << code;
        std::vector<std::string> got;
        for (const std::string& l : files[0]) {
            const auto f = Split(l, ',');
            got.push_back(f[7] + " " + f[8] + " " + f[13]);
        }
        EXPECT_EQ(got, expect) << code;
    }
}

TEST_F(EyeLinkFolder, Nt530InIdModeTwoEndsAfterATickThatReadAFile)
{
    Harness h("1040");
    Use(h);
    // In this mode the end signal needs a file that was really read. The empty pass and the pass
    // that first sees a.xml both return false, so the program does not end before the result is
    // out.
    h.ctx.settings.idEntry = "2";
    EXPECT_FALSE(h.Tick().endProgram); // nothing there
    Put("a.xml", Nt530("", 1));
    EXPECT_FALSE(h.Tick().endProgram); // seen, not yet taken
    EXPECT_TRUE(h.Tick().endProgram);
    EXPECT_EQ(h.Files().size(), 1u);
}

// ---- CT-1 XML ------------------------------------------------------------------------------------

// A CT-1 file as the device writes it: one element a line, CR LF.
std::string Ct1Xml(const std::string& model, const std::string& measure, const std::string& eyes)
{
    // An empty measure drops the closing tag along with the opening one, so such a file stays
    // balanced and differs just in the missing element.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Ophthalmology>\r\n<nsCommon:Common>\r\n"
           "<nsCommon:ModelName>" + model + "</nsCommon:ModelName>\r\n<nsCommon:Date>2024-05-14</nsCommon:Date>\r\n"
           "<nsCommon:Time>09:05:00</nsCommon:Time>\r\n<nsCommon:Patient>\r\n<nsCommon:No.>7</nsCommon:No.>\r\n"
           "<nsCommon:ID>00012</nsCommon:ID>\r\n</nsCommon:Patient>\r\n</nsCommon:Common>\r\n" +
           (measure.empty() ? "" : measure + "\r\n") + eyes + (measure.empty() ? "" : "</nsTM:Measure>\r\n") +
           "</Ophthalmology>\r\n";
}

std::string Ct1Iop(const std::string& entry, const std::string& value)
{
    // An empty entry number makes the average element, any other text a list entry with that
    // number.
    const std::string open = entry.empty() ? "<nsTM:Average>" : "<nsTM:List No=\"" + entry + "\">";
    const std::string close = entry.empty() ? "</nsTM:Average>" : "</nsTM:List>";
    return open + "\r\n<nsTM:IOP_mmHg unit=\"mmHg\">" + value + "</nsTM:IOP_mmHg>\r\n" + close + "\r\n";
}

TEST_F(EyeLinkFolder, Ct1LanEyesFlaggedAndGates)
{
    Harness h("1645");
    Use(h);
    // 25 is above 21 and 7 is below 9, so one file covers both flags. The left eye has an average
    // but no readings and comes out as 7///.
    const std::string both = "<nsTM:R>\r\n" + Ct1Iop("01", "14") + Ct1Iop("02", "16") + Ct1Iop("03", "15") +
                             Ct1Iop("", "25") + "</nsTM:R>\r\n<nsTM:L>\r\n" + Ct1Iop("", "7") + "</nsTM:L>\r\n";
    Put("a.xml", Ct1Xml("CT-1P", "<nsTM:Measure type=\"TM\">", both));
    // Both refused files hold complete eyes, so the model name or the missing type alone stops
    // them. CT-1P in a.xml is accepted.
    Put("b.xml", Ct1Xml("CT-90", "<nsTM:Measure type=\"TM\">", both));
    Put("c.xml", Ct1Xml("CT-1", "", both));
    h.Tick();
    h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(files[0].size(), 3u);
    // Item codes begin with 1640 while field 5 names the device as 1645, so the two must be kept
    // apart when items are matched.
    EXPECT_EQ(Cells(Split(files[0][0], ','), {1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 14, 15, 16}),
              (std::vector<std::string>{"20240514", "090500", "12", "1645", "7", "1640010", "RT", "H", "9", "21",
                                        "25/14/16/15", "mmHg", "HVM"}));
    EXPECT_EQ(Cells(Split(files[0][1], ','), {8, 10, 14}), (std::vector<std::string>{"1640020", "L", "7///"}));
    EXPECT_EQ(Cells(Split(files[0][2], ','), {8, 10, 11, 14, 15}),
              (std::vector<std::string>{"1640040", "", "", "09:05", ""}));
    EXPECT_EQ(files[1], (std::vector<std::string>{"ERROR:検査機器不明。kiki=CT-90,1645,Analyser"}));
    EXPECT_EQ(files[2], (std::vector<std::string>{"ERROR:検査種別タグエラー。Type=,1645,Analyser"}));
}

// ---- LM-500 -------------------------------------------------------------------------------------

std::string Lm500(const std::vector<std::string>& records, const std::string& lead = "    ")
{
    // The default lead of four blanks puts the STX at the fifth character. The character \x17
    // closes each record, so the word behind the last one belongs to no record and gives no line.
    std::string s = lead + "\x02" "IDNIDEK/LM-500\x17";
    for (const std::string& r : records)
        s += r + "\x17";
    return s + "trailer";
}

TEST(Lm500, RecordsContinuationsAndPrisms)
{
    Harness h("1810");
    // A record without a letter continues the one before it: +2.50 after A becomes ADD2, and +0.25
    // after NR becomes NSPH2-R. The third value +9.99 has no item left and is dropped. The three P
    // records go to PRISM, PRISM2 and PRISM again, and ZZ gives nothing.
    h.Run({Lm500({" R -1.25 -0.50000", " L +0.75", "A +2.00", "+2.50", "+9.99", "P  1.50", "P  2.00", "P  0.50",
                  "PR 1.00", "NR-1.00", " +0.25", "B 180", "ZZ"})});
    std::vector<std::string> got;
    for (const std::string& l : h.Lines()) {
        const auto f = Split(l, ',');
        got.push_back(f[7] + " " + f[8] + " " + f[13] + " " + f[14]);
    }
    // An R or L record gives three lines even when it is short: L has just a sphere, so cylinder
    // and axis go over empty but with their units. Axis 000 becomes 0, and +0.75 loses its plus
    // sign.
    EXPECT_EQ(got, (std::vector<std::string>{"1810040 SPH-R -1.25 D", "1810050 CYL-R -0.50 D", "1810060 AXIS-R 0 °",
                                             "1810070 SPH-L 0.75 D", "1810080 CYL-L  D", "1810090 AXIS-L  °",
                                             "1810130 ADD 2.00 D", "1810160 ADD2 2.50 D", "1810250 PRISM 1.50 ",
                                             "1810280 PRISM2 2.00 ", "1810250 PRISM 0.50 ", "1810260 PRISM-R 1.00 ",
                                             "1810200 NSPH-R -1.00 D", "1810230 NSPH2-R 0.25 D",
                                             "1810310 BASE 180 °"}));
    // The transmission carries no date, time, patient or sample number, so none of these fields
    // can come from it.
    const auto f = h.Fields(0);
    EXPECT_EQ(Cells(f, {1, 2, 4, 7, 16}), (std::vector<std::string>{"20261216", "102030", "0", "000000", "HVM"}));
}

TEST(Lm500, ShortTransmissionsAndInstrumentErrors)
{
    Harness h("1810");
    ParseReport r = h.Run({"1234567"});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(h.pane.empty()) << "seven characters leave no trace";
    // Eight characters are enough for an error line, where the seven above leave nothing. The
    // literals are split behind \x02 because D and E are hex digits and would be read as part of
    // the escape.
    const std::pair<std::string, std::string> cases[] = {
        {"12345678", "ERROR:検査機器が違います。 ,1810,Analyser"},
        {"\x02" "IE0001\x17x", "ERROR:初期化エラー。 IE,1810,Analyser"},
        {"\x02" "DE0001\x17x", "ERROR:測定エラー。 DE,1810,Analyser"},
        {"\x02" "IDNIDEX/LM\x17x", "ERROR:検査機器が違います。 IDNIDEX,1810,Analyser"}};
    for (const auto& [rec, line] : cases) {
        h.Run({rec});
        EXPECT_EQ(h.Lines(), (std::vector<std::string>{line})) << rec;
    }
    // STX at 1 and at 5: the data begin behind the fifth character.
    h.Run({"\x02" "xyz\x02" "IDNIDEK\x17 R -1.00\x17"});
    EXPECT_EQ(h.Lines().size(), 3u);
    h.pane.clear();
    // A valid header without records is no error: nothing goes over, and the pane gets a single
    // line. The clear above keeps the messages of the earlier runs out of that count.
    r = h.Run({Lm500({})});
    EXPECT_TRUE(r.handedOver.empty());
    ASSERT_EQ(h.pane.size(), 1u);
    EXPECT_EQ(h.pane[0].rfind("Size=0のため出力なし -- 1810-0-0:", 0), 0u);
}

// ---- Tonoref II ---------------------------------------------------------------------------------

std::string Tonoref(const std::string& id, const std::string& refRight, bool withDate = true, bool withTono = true)
{
    // Each section starts with STX and ends with \x17: the refraction, then @DKM, then @DNT.
    // refRight follows PD62 directly and has to bring its own leading comma. The left eye has two
    // entries in @DNT, the second with just two values.
    std::string s = "\x02" "TONOREF II," + id + (withDate ? ",DA2013.04.05 09:30" : "") + ",VD12.00,PD62";
    s += refRight + ",OL +0.50 -0.25 45\x17" "\x02" "@DKM, R 7.80 7.70 10, R 7.82 7.72 12,DR43.2543.75 10      -0.50";
    s += ", L 7.60 7.50 90";
    if (withTono)
        s += "\x17" "\x02" "@DNT, R 22.0/ 23.0/ 22.0/ 22.3, L 8.0/ 9.0/ 8.0/  8.5, L 10.0/ 11.0";
    return s + "\x17";
}

TEST(Tonoref2, PressuresChartAndPatient)
{
    Harness h("0890");
    // The first right-eye entry is the representative, here the error, so the two OR entries
    // behind it are readings 1 and 2. The ID loses its NO and the leading zeros: NO0001234 gives
    // 1234.
    h.Run({Tonoref("NO0001234", ",ER,OR -1.25 -0.50180,OR  005 -0.25  5")});
    ASSERT_EQ(h.Lines().size(), 3u);
    EXPECT_EQ(Cells(h.Fields(0), {1, 2, 4, 8, 9, 10, 11, 12, 14, 15}),
              (std::vector<std::string>{"20130405", "093000", "1234", "0890010", "RT", "H", "9", "21", "22.3/22/23/22",
                                        "mmHg"}));
    // The second left entry overwrites place by place: 8, 9, 8 and then 10, 11 leave 10, 11, 8,
    // while the average 8.5 of the first entry stays. It lies below 9, hence the L.
    EXPECT_EQ(Cells(h.Fields(1), {8, 10, 14}), (std::vector<std::string>{"0890020", "L", "8.5/10/11/8"}));
    EXPECT_EQ(Cells(h.Fields(2), {8, 9, 10, 11, 14, 15}),
              (std::vector<std::string>{"0890040", "コメント", "", "", "09:30", ""}));
    const auto charts = Charts(h);
    ASSERT_EQ(charts.size(), 1u);
    const auto& c = charts[0];
    EXPECT_EQ(c.size(), 355u);
    EXPECT_EQ(c[0], "2013/04/05");
    // The representative is put together from two entries: the radius 7.8 from the first R entry,
    // the power 43.25 from DR. Trailing zeros go here, while the KR-8800 chart keeps them.
    EXPECT_EQ(Cells(c, {2, 3, 4, 5}), (std::vector<std::string>{"RH", "7.8", "43.25", "10"}));
    EXPECT_EQ(After(c, "RR"), "-0.5");
    EXPECT_EQ(After(c, "R"), "") << "an error line first leaves the representative empty";
    EXPECT_EQ(After(c, "R1"), "-1.25");
    EXPECT_EQ(After(c, "R2"), "5");
    EXPECT_EQ(After(c, "L"), "0.5");
    EXPECT_EQ(After(c, "RH1"), "7.82");
    EXPECT_EQ(After(c, "PD"), "62");
    EXPECT_EQ(c.back(), "12.00");
    EXPECT_NE(fs::path(h.Fields(0)[16]).filename().string().find("-T-"), std::string::npos);

    // The chart cannot be written: the pressures do not go over without it; the record is kept raw.
    const fs::path blocker = fs::path(h.ctx.baseFolder) / "blocker";
    ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
    h.ctx.jyusinDataPath2 = (blocker / "side").string();
    h.ctx.settings.log = "0";
    // The folder is removed first, so finding it afterwards proves that this run kept the record.
    fs::remove_all(fs::path(h.ctx.baseFolder) / "Slog");
    const ParseReport r = h.Run({Tonoref("NO0001234", ",ER,OR -1.25 -0.50180,OR  005 -0.25  5")});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Slog"));
}

TEST(Tonoref2, MissingSectionsTextIdsAndErrors)
{
    Harness h("0890");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P-9";
    // Without a date and an @DNT section the three lines still go over: date and time as zeros,
    // the right eye as /// with no flag but with its lower limit 9, and the time line as a lone
    // colon.
    h.Run({Tonoref("", "", false, false)});
    ASSERT_EQ(h.Lines().size(), 3u);
    EXPECT_EQ(Cells(h.Fields(0), {1, 2, 4, 10, 11, 14}),
              (std::vector<std::string>{"00000000", "000000", "P-9", "", "9", "///"}));
    EXPECT_EQ(h.Fields(2)[13], ":");

    // A second harness is needed, since ID mode 2 on the first would take the patient from the
    // context and hide the ID in the record.
    Harness plain("0890");
    plain.Run({Tonoref("NOA-12", ",OR -1.00 -0.25 90,ER,OR -2.00 -0.50 10")});
    EXPECT_EQ(plain.Fields(0)[3], "A-12") << "a text ID is kept";
    // An error behind the representative shows as Err in its own reading, whereas an error as the
    // first entry leaves an empty value.
    EXPECT_EQ(After(Charts(plain)[0], "R1"), "Err");
    EXPECT_EQ(After(Charts(plain)[0], "R2"), "-2");
    plain.Run({""});
    EXPECT_EQ(plain.Lines()[0], "ERROR:受信データなし。,0890,Analyser");
    plain.Run({"\x02" "AR-1\x17"});
    EXPECT_EQ(plain.Lines()[0], "ERROR:検査機器不明。,0890,Analyser");
    // The two error runs add no chart, so the one from the valid run is still alone.
    EXPECT_EQ(Charts(plain).size(), 1u);
}

// Eleven refraction readings give eleven groups of that kind.
TEST(Tonoref2, ReadingsPastTheTenthAddGroups)
{
    Harness h("0890");
    // The first of the twelve entries becomes the representative, which leaves eleven readings.
    // Ten fit the usual 355 fields, and the eleventh adds four more: its token and three values.
    std::string refs;
    for (int i = 0; i < 12; ++i)
        refs += ",OR -1.00 -0.25 90";
    h.Run({Tonoref("NO1", refs)});
    const auto c = Charts(h)[0];
    EXPECT_EQ(c.size(), 355u + 4u);
    EXPECT_EQ(After(c, "R11"), "-1");
}

} // namespace
} // namespace qz::parsers::test
