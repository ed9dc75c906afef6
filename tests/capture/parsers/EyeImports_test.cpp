// The JOIA eye XML imports (KensaDataEdit2210 family and MR-6000) on a real link folder.
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/PaneClosing.h"

#include "capture/common/CaptureLog.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <fstream>
#include <tuple>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

// The text with one element a line, as the devices write their files (CR LF): a line break before
// every tag that follows a tag, except the closing tag of an element just opened.
std::string OneTagALine(const std::string& xml)
{
    std::string out;
    std::size_t lastTag = std::string::npos;
    const auto isTag = [&](std::size_t at) {
        return at + 1 < xml.size() && xml[at] == '<' &&
               (std::isalpha(static_cast<unsigned char>(xml[at + 1])) || xml[at + 1] == '/' || xml[at + 1] == '?');
    };
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (isTag(i) && i > 0 && xml[i - 1] == '>' && lastTag != std::string::npos &&
            (xml[i + 1] != '/' || xml[lastTag + 1] == '/'))
            out += "\r\n";
        if (isTag(i))
            lastTag = i;
        out += xml[i];
    }
    return out;
}

// A JOIA file: header, then the measurement body as given, one element a line.
std::string Joia(const std::string& model, const std::string& type, const std::string& body,
                 const std::string& patient = "<nsCommon:Patient><nsCommon:ID>00123</nsCommon:ID></nsCommon:Patient>")
{
    return OneTagALine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<Data xmlns:nsCommon=\"c\" xmlns:nsREF=\"r\" xmlns:nsKM=\"k\" xmlns:nsTM=\"t\">\r\n"
                       "<nsCommon:Common><nsCommon:ModelName>" +
                       model +
                       "</nsCommon:ModelName>\r\n"
                       "<nsCommon:Date>2024-01-15</nsCommon:Date><nsCommon:Time>10:30:15</nsCommon:Time>\r\n" +
                       patient + "</nsCommon:Common>\r\n" +
                       (type.empty() ? "<Body>" : "<nsCommon:Measure type=\"" + type + "\">") + body +
                       (type.empty() ? "</Body>" : "</nsCommon:Measure>") + "</Data>\r\n");
}

std::string Ref(const std::string& sph, const std::string& cyl, const std::string& ax, const std::string& se = {})
{
    return "<nsREF:Sphere unit=\"D\">" + sph + "</nsREF:Sphere><nsREF:Cylinder unit=\"D\">" + cyl +
           "</nsREF:Cylinder><nsREF:Axis unit=\"deg\">" + ax + "</nsREF:Axis>" +
           (se.empty() ? "" : "<nsREF:SE unit=\"D\">" + se + "</nsREF:SE>");
}

std::string Km(const std::string& r1, const std::string& r2)
{
    return "<nsKM:R1><nsKM:Radius unit=\"mm\">" + r1 + "</nsKM:Radius><nsKM:Power unit=\"D\">43.25</nsKM:Power>"
           "<nsKM:Axis unit=\"deg\">180</nsKM:Axis></nsKM:R1><nsKM:R2><nsKM:Radius unit=\"mm\">" + r2 +
           "</nsKM:Radius></nsKM:R2><nsKM:Cylinder><nsKM:Power unit=\"D\">-0.50</nsKM:Power>"
           "<nsKM:Axis unit=\"deg\">90</nsKM:Axis></nsKM:Cylinder><nsKM:Average><nsKM:Radius unit=\"mm\">9.99"
           "</nsKM:Radius></nsKM:Average>";
}

std::string List(const std::string& ns, const std::string& no, const std::string& inner)
{
    return "<" + ns + ":List No=\"" + no + "\">" + inner + "</" + ns + ":List>";
}

std::string Iop(const std::string& v) { return "<nsTM:IOP_mmHg unit=\"mmHg\">" + v + "</nsTM:IOP_mmHg>"; }

struct EyeImport : ::testing::Test {
    Harness h{"2210"};
    fs::path in;
    void Use(const std::string& code)
    {
        h.ctx.mcd = code;
        in = fs::path(h.ctx.baseFolder) / "in";
        fs::create_directories(in);
        h.ctx.settings.inData = in.string();
    }
    void SetUp() override { Use("2210"); }
    void Drop(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(in / name, std::ios::binary);
        out << bytes;
    }
    // Two ticks: the first sees the files, the second takes them.
    ParseReport Import()
    {
        h.Tick();
        return h.Tick();
    }
    static std::string Field(const std::string& line, std::size_t n) { return qz::Split(line, ',').at(n - 1); }
    static std::vector<std::string> SideFields(const std::string& line)
    {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(Field(line, 17), bytes));
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        return qz::Split(bytes.substr(0, bytes.size() - 2), ',');
    }
};

TEST_F(EyeImport, RefractionFileGivesItsItemsAndChart)
{
    Drop("A.XML", Joia("TONOREF III", "REF",
                       "<nsREF:R>" + List("nsREF", "1", Ref("-1.00", "-0.25", "175")) +
                           List("nsREF", "2", Ref("-1.50", "-0.75", "5")) +
                           "<nsREF:Median>" + Ref(" <7 ", "-0.50", "180", "-1.50") + "</nsREF:Median></nsREF:R>"
                           "<nsREF:VD unit=\"mm\">12.0</nsREF:VD><nsREF:PD><nsREF:Distance unit=\"mm\">64"
                           "</nsREF:Distance></nsREF:PD>"));
    const ParseReport r = Import();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_TRUE(fs::is_empty(in));
    const std::vector<std::string> lines = h.Lines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(Field(lines[0], 8), "2210010");
    EXPECT_EQ(Field(lines[0], 14), "");
    EXPECT_EQ(Field(lines[16], 9), "REF_R_SPH");
    EXPECT_EQ(Field(lines[16], 14), "＜7");
    EXPECT_EQ(Field(lines[19], 14), "-1.50");
    EXPECT_EQ(Field(lines[24], 14), "64");
    for (const std::string& line : lines) {
        EXPECT_EQ(Field(line, 1), "20240115");
        EXPECT_EQ(Field(line, 2), "103015");
        EXPECT_EQ(Field(line, 4), "123");
        EXPECT_EQ(Field(line, 5), "2210");
        EXPECT_EQ(Field(line, 16), "HVE");
    }
    const std::vector<std::string> side = SideFields(lines[0]);
    ASSERT_EQ(side.size(), 355u);
    EXPECT_EQ(side[0], "2024/01/15");
    EXPECT_EQ(side[24], " <7 "); // as read
    EXPECT_EQ(side[267], "R0");
    EXPECT_EQ(side[268], "-1.00");
    EXPECT_EQ(side[272], "-1.50");
    EXPECT_EQ(side[348], "-1.50");
    EXPECT_EQ(side[352], "64");
    EXPECT_EQ(side[354], "12.0");
}

TEST_F(EyeImport, TonometryListNumbersReadWholeAndTheBlockStartsAfreshPerFile)
{
    h.ctx.settings.crpName = "TonoUnit";
    const std::string tm = "<nsTM:TM><nsTM:R><nsTM:Average>" + Iop("15.0") + "</nsTM:Average>" +
                           List("nsTM", "01", Iop("14")) + List("nsTM", "2", Iop("16")) + List("nsTM", "3", Iop("15")) +
                           List("nsTM", "10", Iop("30")) + "</nsTM:R></nsTM:TM>";
    Drop("a.xml", Joia("ARK-1a", "TM",
                       tm + "<nsTM:CorrectedIOP><nsTM:R>" + Iop("16.5") + "</nsTM:R><nsTM:L>" + Iop("<5") +
                           "</nsTM:L></nsTM:CorrectedIOP>"));
    Drop("b.xml", Joia("TL-7000", "TM", tm));
    Import();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 4u); // main, tonometry, main, tonometry
    EXPECT_EQ(files[0].size(), 25u);
    ASSERT_EQ(files[1].size(), 4u);
    EXPECT_EQ(Field(files[1][0], 5), "2211");
    EXPECT_EQ(Field(files[1][0], 6), "TonoUnit");
    EXPECT_EQ(Field(files[1][0], 8), "2210260");
    EXPECT_EQ(Field(files[1][0], 14), "15.0/14/16/15");
    EXPECT_EQ(Field(files[1][0], 17), "");
    EXPECT_EQ(Field(files[1][1], 14), "///");
    EXPECT_EQ(Field(files[1][2], 14), "16.5");
    EXPECT_EQ(Field(files[1][3], 14), "＜5");
    ASSERT_EQ(files[3].size(), 4u);
    EXPECT_EQ(Field(files[3][2], 14), ""); // no corrected pressure in the second file
}

// Pachymetry lists are the 2210 family's; the MR-6000 reads no such list. A value whose closing tag
// is not on its line, one met before any list, or one under a list number that is no number makes
// the file no file of the device: it is set aside.
TEST_F(EyeImport, PachymetryListsAndFilesThatAreNotTheDevices)
{
    const std::string pachy = "<PachyR><PachyList No = \"1\"><CCT_mm>0.55</CCT_mm></PachyList><PachyAverage>"
                              "<CCT_mm>0.56</CCT_mm></PachyAverage></PachyR>";
    Drop("p.xml", Joia("TONOREF III", "TM", pachy));
    Import();
    ASSERT_EQ(h.Files().size(), 2u); // the 25 items, empty, and the tonometry file
    const auto tono = h.Files()[1];
    ASSERT_EQ(tono.size(), 2u);
    EXPECT_EQ(Field(tono[0], 9), "PachyR");
    EXPECT_EQ(Field(tono[0], 14), "0.56/0.55//");
    EXPECT_EQ(Field(tono[1], 14), "///");

    Use("2670");
    Drop("p.xml", Joia("MR-6000", "TM", pachy));
    Import();
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(fs::is_empty(in));

    // A list past the table's end is kept and not written: the table grows.
    Use("2210");
    Drop("past.xml", Joia("TONOREF III", "TM", "<PachyL><PachyList No =\"11\"><CCT_mm>0.55</CCT_mm></PachyList></PachyL>"));
    Import();
    ASSERT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(Field(h.Files()[1][1], 9), "PachyL");
    EXPECT_EQ(Field(h.Files()[1][1], 14), "///");

    const std::pair<const char*, std::string> bad[] = {
        {"close.xml", "<nsREF:R>" + List("nsREF", "1", "<nsREF:Sphere unit=\"D\">-1.00\r\n</nsREF:Sphere>") + "</nsREF:R>"},
        {"early.xml", "<nsREF:R>" + Ref("-1.00", "", "") + List("nsREF", "1", Ref("-2.00", "", "")) + "</nsREF:R>"},
        {"list.xml", "<PachyL><PachyList No =\"x\"><CCT_mm>0.55</CCT_mm></PachyList></PachyL>"},
        {"tm.xml", "<nsTM:TM><nsTM:L>" + Iop("15") + "</nsTM:L></nsTM:TM>"},
    };
    for (const auto& [name, body] : bad) {
        SCOPED_TRACE(name);
        Drop(name, Joia("TONOREF III", "REF", body));
        Import();
        EXPECT_TRUE(h.Files().empty());
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2210_1" / name));
    }
}

TEST_F(EyeImport, GatesGiveTheirErrorLines)
{
    struct Case {
        const char* model;
        const char* type;
        const char* line;
    };
    const Case cases[] = {
        {"CT-1", "TM", "ERROR:検査機器不明。kiki=CT-1,2210,Analyser"},
        {"OPD-Scan", "", "ERROR:検査種別タグエラー。Type=,2210,Analyser"},
        {"Handy", "XX", "ERROR:検査種別タグエラー。Type=XX,2210,Analyser"},
    };
    for (const Case& c : cases) {
        Drop("g.xml", Joia(c.model, c.type, ""));
        Import();
        EXPECT_EQ(h.Lines(), std::vector<std::string>{c.line}) << c.model;
        EXPECT_TRUE(fs::is_empty(in));
    }
}

TEST_F(EyeImport, MeasurementRowsCountPerEye)
{
    h.ctx.settings.meisaiOut = "1";
    std::string right, left, ref;
    for (int n = 1; n <= 3; ++n)
        right += List("nsKM", std::to_string(n), Km("7." + std::to_string(n), "7.9"));
    for (int n = 1; n <= 2; ++n)
        left += List("nsKM", std::to_string(n), Km("8." + std::to_string(n), "8.9"));
    for (int n = 1; n <= 5; ++n)
        ref += List("nsREF", std::to_string(n), Ref("-" + std::to_string(n), "0", "0"));
    Drop("m.xml", Joia("TRK-2P", "KM",
                       "<nsKM:R>" + right + "<nsKM:Median>" + Km("7.80", "7.70") + "</nsKM:Median></nsKM:R><nsKM:L>" +
                           left + "</nsKM:L><nsREF:R>" + ref + "</nsREF:R>"));
    Import();
    const std::vector<std::string> lines = h.Lines();
    // 25 items, right keratometry 8 x 3, left 8 x 2, right refraction 4 x 5, left refraction none
    ASSERT_EQ(lines.size(), 25u + 24u + 16u + 20u);
    EXPECT_EQ(Field(lines[0], 14), "7.80");
    EXPECT_EQ(Field(lines[25], 8), "2210400");
    EXPECT_EQ(Field(lines[25], 9), "KRT_R_R1_1");
    EXPECT_EQ(Field(lines[27], 14), "7.3");
    EXPECT_EQ(Field(lines[49], 8), "2210480"); // first left row
    EXPECT_EQ(Field(lines[50], 9), "KRT_L_R1_2");
    EXPECT_EQ(Field(lines[50], 14), "8.2");
    EXPECT_EQ(Field(lines[65], 8), "2210560");
    EXPECT_EQ(Field(lines[69], 9), "REF_R_SPH_5");
    EXPECT_EQ(Field(lines[69], 8), "2210564");
    EXPECT_EQ(Field(lines[28], 9), "KRT_R_D1_1");
    for (const std::string& line : lines) // the average's radius is not kept
        EXPECT_EQ(line.find("9.99"), std::string::npos) << line;
    const std::vector<std::string> side = SideFields(lines[0]);
    EXPECT_EQ(side[47], "RH0");
    EXPECT_EQ(side[48], "7.1");
    EXPECT_EQ(side[48 + 22], "7.3"); // the third reading in group 2
}

TEST_F(EyeImport, MR6000TonometryAndPachymetryUnderItsOwnCode)
{
    Use("2670");
    h.ctx.settings.crpName = "MR-TM";
    Drop("t.xml", Joia("MR-6000", "TM",
                       "<nsTM:TM><nsTM:R>" + List("nsTM", "1", Iop("14")) + "</nsTM:R></nsTM:TM><nsTM:CorrectedIOP>"
                       "<nsTM:R>" + Iop("15") + "<nsTM:CCT unit=\"mm\">0.545</nsTM:CCT></nsTM:R></nsTM:CorrectedIOP>"));
    Import();
    auto files = h.Files();
    ASSERT_EQ(files.size(), 1u); // the empty refraction file is removed
    ASSERT_EQ(files[0].size(), 6u);
    EXPECT_EQ(Field(files[0][0], 5), "2671");
    EXPECT_EQ(Field(files[0][0], 8), "2670260");
    EXPECT_EQ(Field(files[0][0], 14), "/14//");
    EXPECT_EQ(Field(files[0][4], 9), "PachyR");
    EXPECT_EQ(Field(files[0][4], 14), "0.545///");
    EXPECT_EQ(Field(files[0][4], 15), "mm");
    bool removedEmpty = false;
    for (const std::string& line : h.pane)
        removedEmpty = removedEmpty || line.rfind("Size=0のため出力なし -- ", 0) == 0;
    EXPECT_TRUE(removedEmpty);

    Drop("x.xml", Joia("RT-7000", "REF", ""));
    Import();
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器不明。kiki=RT-7000,2670,Analyser"});
}

TEST_F(EyeImport, ReadingsPastTenAreLoggedNotFailed)
{
    Use("2670");
    h.ctx.settings.meisaiOut = "1";
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P9";
    std::string ref;
    for (int n = 1; n <= 11; ++n)
        ref += List("nsREF", std::to_string(n), Ref(std::to_string(n), "", ""));
    Drop("r.xml", Joia("MR-6000", "REF", "<nsREF:R>" + ref + "</nsREF:R>", ""));
    const ParseReport r = Import();
    EXPECT_FALSE(r.failed);
    const std::vector<std::string> lines = h.Lines();
    ASSERT_EQ(lines.size(), 25u + 40u);
    EXPECT_EQ(Field(lines[34], 9), "REF_R_SPH_10");
    EXPECT_EQ(Field(lines[34], 8), "2670569");
    EXPECT_EQ(Field(lines[0], 4), "P9"); // the operator's patient, also without an ID in the file
    EXPECT_TRUE(fs::is_empty(in));
    bool logged = false;
    for (const std::string& line : h.pane)
        logged = logged || line.find("表を超えた") != std::string::npos;
    EXPECT_TRUE(logged);
}

// A chart that cannot be written keeps the input for a later tick, nothing of it handed over.
TEST_F(EyeImport, SideFileThatCannotBeWrittenKeepsTheInput)
{
    h.ctx.jyusinDataPath2 = (fs::path(h.ctx.baseFolder) / "side-as-file").string();
    std::ofstream(h.ctx.jyusinDataPath2) << "x";
    const std::string ref = "<nsREF:R>" + List("nsREF", "1", Ref("1", "", "")) +
                            "<nsREF:Median>" + Ref("-1.25", "", "") + "</nsREF:Median></nsREF:R>";
    for (const auto& [code, model] : {std::pair<std::string, std::string>{"2210", "ARK-530A"}, {"1820", "KR-1"}}) {
        SCOPED_TRACE(code);
        Use(code);
        Drop("k.xml", Joia(model, "REF", ref));
        const ParseReport r = Import();
        EXPECT_TRUE(r.handedOver.empty());
        EXPECT_TRUE(fs::exists(in / "k.xml"));
        EXPECT_TRUE(h.Files().empty());
        fs::remove(in / "k.xml");
    }
}

} // namespace
} // namespace qz::parsers::test

namespace qz::parsers::test {
namespace {

TEST_F(EyeImport, HandyRefKImagesGroupedByPatientAndDay)
{
    Use("2920");
    h.ctx.settings.name = "HandyRef";
    for (const char* name : {"123_20240115_103015_a_b_M1.jpg", "123_20240115_103020.JPG", "123_20240116_090000_a_b_右眼.jpg",
                             "456_20240116_090500_x.jpg", "bad_name.jpg"})
        Drop(name, std::string("jpeg:") + name);
    h.Tick(eye::HandyRefKImageEdit);
    const ParseReport r = h.Tick(eye::HandyRefKImageEdit);
    EXPECT_EQ(r.handedOver.size(), 3u);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(files[0].size(), 2u);
    EXPECT_EQ(Field(files[0][0], 1), "20240115");
    EXPECT_EQ(Field(files[0][1], 2), "103015"); // the group's first time
    EXPECT_EQ(Field(files[0][0], 4), "123");
    EXPECT_EQ(Field(files[0][0], 5), "2925");
    EXPECT_EQ(Field(files[0][0], 6), "HandyRef(画像)");
    EXPECT_EQ(Field(files[0][1], 8), "2925020");
    EXPECT_EQ(Field(files[0][1], 9), "File02");
    EXPECT_EQ(Field(files[0][0], 17), "");
    const std::string first = Field(files[0][0], 14);
    EXPECT_EQ(first.substr(0, 8), "2920-M1-");
    EXPECT_EQ(Field(files[0][1], 14).substr(0, 7), "2920-Z-");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(fs::path(h.ctx.jyusinDataPath2) / first, bytes));
    EXPECT_EQ(bytes, "jpeg:123_20240115_103015_a_b_M1.jpg");
    EXPECT_EQ(files[1].size(), 1u);
    EXPECT_EQ(Field(files[1][0], 14).substr(0, std::string("2920-右眼-").size()), "2920-右眼-"); // readable
    EXPECT_EQ(Field(files[2][0], 4), "456");
    // The files go over after the last image: every closing line names the last group's patient.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 3u);
    for (const std::string& line : closing)
        EXPECT_EQ(line.rfind("出力完了(Write) -- 2920-456-", 0), 0u) << line;
    EXPECT_TRUE(fs::is_empty(in));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2920_1" / "bad_name.jpg"));
}

TEST_F(EyeImport, HandyRefKImagesPastTenWaitForTheNextTick)
{
    Use("2920");
    for (int n = 0; n < 12; ++n)
        Drop("7_20240115_1000" + std::to_string(10 + n) + ".jpg", "x");
    h.Tick(eye::HandyRefKImageEdit);
    h.Tick(eye::HandyRefKImageEdit);
    ASSERT_EQ(h.Lines().size(), 10u);
    EXPECT_EQ(Field(h.Lines()[9], 9), "File10");
    h.Tick(eye::HandyRefKImageEdit);
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(Field(h.Lines()[0], 2), "100020");
    EXPECT_TRUE(fs::is_empty(in));
}

} // namespace
} // namespace qz::parsers::test

namespace qz::parsers::test {
namespace {

// The tonometer's file as it writes it: one element a line, CR LF.
std::string Ct800(const std::string& model, const std::string& right, const std::string& left,
                  const std::string& measure = "<nsTM:Measure type=\"TM\">")
{
    return "<?xml version=\"1.0\"?>\r\n<Data>\r\n <nsCommon:Common>\r\n  <nsCommon:No.>42</nsCommon:No.>\r\n"
           "  <nsCommon:ModelName>" + model + "</nsCommon:ModelName>\r\n  <nsCommon:Date>2015/04/01</nsCommon:Date>\r\n"
           "  <nsCommon:Time>09:05:30</nsCommon:Time>\r\n  <nsCommon:Patient>\r\n   <nsCommon:ID>00123</nsCommon:ID>\r\n"
           "  </nsCommon:Patient>\r\n </nsCommon:Common>\r\n " + measure + "\r\n  <nsTM:TM>\r\n" +
           (right.empty() ? "" : "   <nsTM:R>\r\n" + right + "   </nsTM:R>\r\n") +
           (left.empty() ? "" : "   <nsTM:L>\r\n" + left + "   </nsTM:L>\r\n") + "  </nsTM:TM>\r\n </nsTM:Measure>\r\n</Data>\r\n";
}

std::string Tono(const std::string& avg, const std::vector<std::string>& readings)
{
    std::string s = "    <nsTM:Average>\r\n     " + Iop(avg) + "\r\n    </nsTM:Average>\r\n";
    for (std::size_t n = 0; n < readings.size(); ++n)
        s += "    <nsTM:List No=\"" + std::to_string(n + 1) + "\">\r\n     " + Iop(readings[n]) + "\r\n    </nsTM:List>\r\n";
    return s;
}

TEST_F(EyeImport, CT800APressuresWithFlagsAndTheCommentLine)
{
    Use("2530");
    struct Case {
        std::string model, right, left;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"CT-800A", Tono("15", {"14", "16", "15", "19"}), Tono(" 23 ", {"22"}),
         {"20150401,090530,,123,2530,Analyser,42,2530010,RT,,9,21,,15/14/16/15,mmHg,HVM,,,",
          "20150401,090530,,123,2530,Analyser,42,2530020,LT,H,9,21,,23/22//,mmHg,HVM,,,",
          "20150401,090530,,123,2530,Analyser,42,2530040,コメント,,,,,09:05,,HVM,,,"}},
        {"CT-800", "", Tono("8", {}) + "    <nsTM:List No=\"11\">\r\n     " + Iop("30") + "\r\n    </nsTM:List>\r\n",
         {"20150401,090530,,123,2530,Analyser,42,2530020,LT,L,9,21,,8///,mmHg,HVM,,,",
          "20150401,090530,,123,2530,Analyser,42,2530040,コメント,,,,,09:05,,HVM,,,"}},
        // The file is text searched for its tags: a reading written "<5" is a value like any other.
        {"CT-800A", Tono("<5", {"<5"}), "",
         {"20150401,090530,,123,2530,Analyser,42,2530010,RT,,9,21,,＜5/＜5//,mmHg,HVM,,,",
          "20150401,090530,,123,2530,Analyser,42,2530040,コメント,,,,,09:05,,HVM,,,"}},
        {"", "", "", {"ERROR:検査機器不明。kiki=,2530,Analyser"}},
    };
    for (const Case& c : cases) {
        Drop("c.xml", Ct800(c.model, c.right, c.left));
        const ParseReport r = Import();
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(h.Lines(), c.lines) << c.model;
        EXPECT_TRUE(fs::is_empty(in));
    }
}

// The measure type is the three characters after the tonometry element's "type=", quotes removed;
// no other element's type counts.
TEST_F(EyeImport, CT800AMeasureTypeAndAClosingTagMissingFromItsLine)
{
    Use("2530");
    const struct {
        const char* measure;
        const char* line;
    } cases[] = {{"<nsTM:Measure type=\"REF\">", "ERROR:検査種別タグエラー。Type=RE,2530,Analyser"},
                 {"<nsTM:Measure type=TMX>", "ERROR:検査種別タグエラー。Type=TMX,2530,Analyser"},
                 {"<nsREF:Measure type=\"TM\">", "ERROR:検査種別タグエラー。Type=,2530,Analyser"}};
    for (const auto& c : cases) {
        Drop("c.xml", Ct800("CT-800A", Tono("15", {}), "", c.measure));
        Import();
        EXPECT_EQ(h.Lines(), std::vector<std::string>{c.line}) << c.measure;
        EXPECT_TRUE(fs::is_empty(in));
    }
    // A value whose closing tag is not on its line cannot be read: the file is set aside whole.
    std::string cut = Ct800("CT-800A", Tono("15", {"14"}), "");
    cut.replace(cut.find("</nsCommon:ID>"), 14, "\r\n</nsCommon:ID>");
    Drop("d.xml", cut);
    Import();
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2530_1" / "d.xml"));
}

TEST_F(EyeImport, CT800AShiftJisFileIsReadAsShiftJisAndBytesThatAreNotTextSetItAside)
{
    Use("2530");
    std::string file = Ct800("CT-800A", Tono("15", {"14"}), "");
    file.replace(file.find("00123"), 5, "テスト１２３");
    // No encoding named (the device's usual file): its Shift_JIS ID arrives whole.
    Drop("c.xml", qz::ToCp932(file));
    Import();
    ASSERT_FALSE(h.Lines().empty());
    EXPECT_EQ(Field(h.Lines().at(0), 4), "テスト１２３");
    EXPECT_TRUE(fs::is_empty(in));

    // Declared UTF-8 but written in Shift_JIS: nothing goes over, the file waits in Quarantine.
    std::string declared = qz::ToCp932(file);
    declared.replace(0, std::string("<?xml version=\"1.0\"").size(), "<?xml version=\"1.0\" encoding=\"UTF-8\"");
    Drop("d.xml", declared);
    Import();
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2530_1" / "d.xml"));
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.find("UTF-8 として読めない") != std::string::npos; }));
}

TEST_F(EyeImport, LinkFolderMadeAndTheDetailLogOfLogMeisai)
{
    const auto log = [&] {
        std::string bytes;
        ReadFileBytes(capture::CaptureLogPath(h.ctx), bytes);
        return qz::FromCp932(bytes);
    };
    const auto has = [&](const std::string& text) { return log().find(text) != std::string::npos; };
    Use("2530");
    // A missing link folder is made; the tick finds nothing in it and says nothing.
    fs::remove_all(in);
    h.Tick();
    EXPECT_TRUE(fs::is_directory(in));
    EXPECT_TRUE(h.pane.empty());

    Drop("a.xml", Ct800("CT-800A", Tono("15", {"14"}), ""));
    Import();
    EXPECT_FALSE(has("File Open(In)")) << "LogMeisai \"0\" writes no detail line";

    h.ctx.settings.logMeisai = "1";
    Drop("c.xml", Ct800("CT-800A", Tono("15", {"14"}), ""));
    const ParseReport r = Import();
    ASSERT_EQ(r.handedOver.size(), 1u);
    const std::string path = (in / "c.xml").string();
    // The result file's work path, as its opening line names it.
    const std::string opened = "File Open(Out) -- File:" + h.ctx.jyusinWKPath;
    const std::string text = log();
    const std::size_t at = text.find(opened);
    ASSERT_NE(at, std::string::npos);
    const std::size_t from = at + opened.size() - h.ctx.jyusinWKPath.size();
    const std::string work = text.substr(from, text.find("-2530-", from) - from);
    // Right eye only: its line and the comment line, numbered by their items.
    for (const std::string text : {"受診データSlog保存 -- File:" + path + "-2530-0-0:", "File Open(In) -- File:" + path + "-2530-",
                                   "File Close(In) -- File:" + path + "-2530-", "File Delete(In) -- File:" + path + "-2530-123-",
                                   "File Open(Out) -- File:" + work + "-2530-123-", "File Out(1) -- File:" + work + "-2530-123-",
                                   "File Out(3) -- File:" + work + "-2530-123-",
                                   "File Move -- File:" + work + "-" + r.handedOver[0].string() + "-2530-123-"})
        EXPECT_TRUE(has(text)) << text;
    EXPECT_FALSE(has("File Out(2)"));
    EXPECT_LT(log().find("File Move -- File:"), log().find("File Delete(In) -- File:"))
        << "the input goes only once its result file lies in the hand-over folder";
    // The detail lines go to the capture log alone.
    for (const std::string& l : h.pane)
        EXPECT_EQ(l.find("File:"), std::string::npos) << l;

    // The eye XML importers' own texts: "Start:" names no file.
    Use("2210");
    h.ctx.settings.logMeisai = "1";
    Drop("k.xml", "<?xml version=\"1.0\"?><Data><ModelName>XX</ModelName></Data>");
    Import();
    const std::string k = (in / "k.xml").string();
    for (const std::string text : {std::string("Start:-2210-"), "受信データ保存(xml):" + k + "-2210-", "受信データopen:" + k + "-2210-",
                                   "受信データclose:" + k + "-2210-", "出力データopen:" + h.ctx.jyusinWKPath,
                                   "出力データopen(ato):" + h.ctx.jyusinWKPath})
        EXPECT_TRUE(has(text)) << text;
    // A result file of an error line alone is not said to be closed; one of result lines is.
    EXPECT_FALSE(has("出力データclose:"));
    Drop("t.xml", Joia("TONOREF III", "TM", "<nsTM:R>" + List("nsTM", "1", Iop("15")) + "</nsTM:R>"));
    Import();
    EXPECT_TRUE(has("出力データclose:" + h.ctx.jyusinWKPath));
    EXPECT_NE(log().find("-1-2210-123-"), std::string::npos) << "the first result file of the input is number 1";
}

// An AR-330 file as the device writes it: one element a line, CR LF; `body` the lines of the
// measure section.
// The detail lines (LogMeisai "1") of the output of a JOIA file, in the order they are said: the
// result file's opening, the side file, a line per item (and per measurement row, by its item),
// the close, and the tonometry file after it; the KR-1's result file is closed without a line.
TEST_F(EyeImport, JoiaOutputDetailLines)
{
    const auto labels = [&] {
        std::string bytes;
        ReadFileBytes(capture::CaptureLogPath(h.ctx), bytes);
        std::vector<std::string> out;
        for (const std::string& line : qz::Split(qz::FromCp932(bytes), '\n')) {
            const std::size_t text = line.find("出力データ");
            if (text != std::string::npos)
                out.push_back(line.substr(text, line.find(':', text) + 1 - text));
        }
        return out;
    };
    const std::vector<std::string> side = {"出力データopenG:", "出力データopenG(ato):", "出力データWrite(G):"};
    const auto times = [](std::size_t n, const std::string& text) { return std::vector<std::string>(n, text); };
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::string km = "<nsKM:R>" + List("nsKM", "1", Km("7.80", "7.70")) + "</nsKM:R>";
    const struct {
        std::string code, file;
        std::vector<std::string> said;
    } cases[] = {
        {"2210", Joia("TONOREF III", "TM", km + "<nsTM:TM><nsTM:R>" + List("nsTM", "1", Iop("15")) + "</nsTM:R></nsTM:TM>"),
         join({{"出力データopen:", "出力データopen(ato):"}, side, times(25, "出力データWrite:"),
               {"出力データWrite1:", "出力データWrite2:", "出力データWrite3:", "出力データWrite4:", "出力データWrite5:",
                "出力データWrite6:", "出力データWrite7:", "出力データWrite8:"},
               {"出力データclose:"},
               {"出力データopen眼圧:"}, times(4, "出力データWrite眼圧:"), {"出力データclose:"}})},
        // The KR-1 writes the medians it has: six of the right eye's keratometry.
        {"1820", Joia("KR-1", "KM", "<nsKM:R><nsKM:Median>" + Km("7.80", "7.70") + "</nsKM:Median></nsKM:R>"),
         join({{"出力データopen:", "出力データopen(ato):"}, side, times(6, "出力データWrite:")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Use(c.code);
        h.ctx.settings.logMeisai = "1";
        h.ctx.settings.meisaiOut = "1";
        std::filesystem::remove(capture::CaptureLogPath(h.ctx));
        Drop("a.xml", c.file);
        Import();
        EXPECT_EQ(labels(), c.said);
    }
}

std::string Ar330(const std::vector<std::string>& body)
{
    std::string text = "<?xml version=\"1.0\"?>\r\n<Data>\r\n<Common>\r\n<ModelName>AR-330</ModelName>\r\n"
                       "<Date>2024-03-05</Date>\r\n<Time>11:22:33</Time>\r\n<Patient>\r\n<No.>7</No.>\r\n"
                       "<ID></ID>\r\n<ID>00123</ID>\r\n<ID>999</ID>\r\n</Patient>\r\n</Common>\r\n<Measure>\r\n";
    for (const std::string& line : body)
        text += line + "\r\n";
    return text + "</Measure>\r\n<VD>13.75mm</VD>\r\n</Data>\r\n";
}

TEST_F(EyeImport, AR330MedianOnlyInTheSetOneEarChooses)
{
    Use("2650");
    const std::vector<std::string> body = {
        "<R>", "<AR>", "<ARList No = \"1\">", "<Sphere>-9</Sphere>", "</ARList>", "<ARMedian>",
        "<Sphere>-1.25</Sphere>", "<Cylinder>-0.50</Cylinder>", "<Axis>180</Axis>", "<SE>-1.50</SE>", "</ARMedian>",
        "<TrialLens>", "<ARMedian>", "<Sphere>-7</Sphere>", "</ARMedian>", "</TrialLens>", "</AR>", "</R>",
        // A reading off the scale comes with a bare "<".
        "<L>", "<AR>", "<ARMedian>", "<Sphere><-20.00</Sphere>", "</ARMedian>", "</AR>", "</L>",
        "<PD>", "<FarPD>64</FarPD>", "<NearPD>60</NearPD>", "</PD>"};
    for (const char* oneEar : {"0", "1"}) {
        h.ctx.oneEar = oneEar;
        Drop("a.xml", Ar330(body));
        Import();
        const std::vector<std::string> lines = h.Lines();
        ASSERT_EQ(lines.size(), 11u);
        const bool naked = std::string(oneEar) == "0";
        EXPECT_EQ(Field(lines[0], 8), naked ? "2650010" : "2650120");
        EXPECT_EQ(Field(lines[0], 9), naked ? "AR_R_SPH(裸眼)" : "AR_R_SPH(矯正)");
        EXPECT_EQ(Field(lines[0], 14), "-1.25");
        EXPECT_EQ(Field(lines[0], 7), "000007");
        EXPECT_EQ(Field(lines[0], 4), "123");
        EXPECT_EQ(Field(lines[0], 16), "HVE");
        EXPECT_EQ(Field(lines[4], 14), "＜-20.00");
        EXPECT_EQ(Field(lines[8], 14), "13.75");
        EXPECT_EQ(Field(lines[10], 8), naked ? "2650110" : "2650220");
        EXPECT_EQ(Field(lines[10], 14), "60");
        EXPECT_FALSE(h.Tick().endProgram);
    }
    // A measurement before any list or median, or under a list number that is none, cannot be
    // placed: the file is set aside whole.
    const std::pair<const char*, std::vector<std::string>> bad[] = {
        {"early.xml", {"<R>", "<AR>", "<Sphere>-1</Sphere>", "</AR>", "</R>"}},
        {"list.xml", {"<R>", "<AR>", "<ARList No = \"x\">", "<Sphere>-1</Sphere>", "</ARList>", "</AR>", "</R>"}},
    };
    for (const auto& [name, lines] : bad) {
        Drop(name, Ar330(lines));
        Import();
        EXPECT_TRUE(h.Files().empty()) << name;
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2650_1" / name)) << name;
    }
}

// The closing lines of a run name the patient and entry key of its last file that gave record
// lines: a last file of another model does not put the presets in their place.
TEST_F(EyeImport, AR330ClosingLinesNameTheLastFileWithRecordLines)
{
    Use("2650");
    h.ctx.entryKey = "K01";
    Drop("a1.xml", Ar330({}));
    Drop("a2.xml", "<Data>\r\n<ModelName>RM-9</ModelName>\r\n</Data>\r\n");
    h.pane.clear();
    ASSERT_EQ(Import().handedOver.size(), 2u);
    EXPECT_EQ(ClosingLinesOf(h.pane), std::vector<std::string>(2, "出力完了(Write) -- 2650-123-K01"));
}

TEST_F(EyeImport, AR330InIdModeTwoTakesTheOperatorsPatientAndEnds)
{
    Use("2650");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P1";
    Drop("a.xml", Ar330({}));
    h.Tick();
    const ParseReport r = h.Tick();
    EXPECT_TRUE(r.endProgram);
    EXPECT_EQ(Field(h.Lines()[0], 4), "P1");
    Drop("b.xml", "<Data>\r\n<ModelName>NT-530</ModelName>\r\n</Data>\r\n");
    Import();
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器不明。kiki=NT-530,2650,Analyser"});
}

// ---- Tomey CSV files and the ORA-G3 -------------------------------------------------------------

std::string Csv(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return ToCp932(text);
}

// The name of a generated attachment: instrument code, label, the fixed clock, a counter, ending.
::testing::AssertionResult Attachment(const std::string& name, const std::string& head, const std::string& ending)
{
    const std::string prefix = head + "-20261216102030";
    if (name.rfind(prefix, 0) == 0 && name.size() > ending.size() &&
        name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " is not " << prefix << "..." << ending;
}

TEST_F(EyeImport, TL7000LensValuesAndTheirImages)
{
    Use("2690");
    Drop("a.csv", Csv({"[PT_ID],000123", "[ST_DT],12/31/2023", "[ST_TM],12:10:00 PM", "[MC_NM],TL-7000",
                       "[POWER_L],-2.00,-0.25,90", "[POWER_R],-1.25,-0.50,180", "[POWER_R], -1.00 ", "[PD],62",
                       "[ADD_R],<1.00", "[FILES_N],4", "[FILE],a.jpg,1,R,b.JPG,2,,../x.jpg,3,L,c.png,4,前眼部"}));
    Drop("a.jpg", "A");
    Drop("b.JPG", "B");
    Drop("c.png", "C");
    std::ofstream(fs::path(h.ctx.baseFolder) / "x.jpg") << "X";
    Import();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (std::vector<std::string>{
                            "20231231,121000,,123,2690,Analyser,000000,2690010,R_球面屈折力,,,,,-1.00,,HVE,,,",
                            "20231231,121000,,123,2690,Analyser,000000,2690020,R_円柱屈折力,,,,,-0.50,,HVE,,,",
                            "20231231,121000,,123,2690,Analyser,000000,2690030,R_乱視軸角度,,,,,180,,HVE,,,",
                            "20231231,121000,,123,2690,Analyser,000000,2690040,R_加入度,,,,,<1.00,,HVE,,,",
                            "20231231,121000,,123,2690,Analyser,000000,2690180,L_球面屈折力,,,,,-2.00,,HVE,,,",
                            "20231231,121000,,123,2690,Analyser,000000,2690190,L_円柱屈折力,,,,,-0.25,,HVE,,,",
                            "20231231,121000,,123,2690,Analyser,000000,2690200,L_乱視軸角度,,,,,90,,HVE,,,",
                            "20231231,121000,,123,2690,Analyser,000000,2690370,瞳孔間距離,,,,,62,,HVE,,,"}));
    ASSERT_EQ(files[1].size(), 3u); // "../x.jpg" is refused
    const struct {
        const char* item;
        const char* head;
        const char* ending;
        const char* bytes;
    } images[] = {{"2690010", "2690-R", "~QZB.jpg", "A"}, {"2690020", "2690-Z", "~QZB.jpg", "B"},
                  {"2690030", "2690-前眼部", "~QZB.png", "C"}}; // a label stays readable
    for (std::size_t n = 0; n < 3; ++n) {
        const std::vector<std::string> f = qz::Split(files[1][n], ',');
        EXPECT_EQ(Cells(f, {1, 4, 5, 6, 8, 9, 15, 16, 17}),
                  (std::vector<std::string>{"20231231", "123", "2695", "Analyser(画像)", images[n].item,
                                            "File0" + std::to_string(n + 1), "", "HVE", ""}));
        EXPECT_TRUE(Attachment(f[13], images[n].head, images[n].ending));
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(fs::path(h.ctx.jyusinDataPath2) / f[13], bytes));
        EXPECT_EQ(bytes, images[n].bytes);
    }
    EXPECT_TRUE(fs::is_empty(in));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "x.jpg"));
}

TEST_F(EyeImport, TL7000ClockDateAndPatientPerCsv)
{
    Use("2690");
    h.ctx.patientId = "P9";
    Drop("a.csv", Csv({"[ST_TM],12:05:00 AM", "[ST_DT], ", "[POWER_R],1"}));
    Drop("b.csv", Csv({"[ST_TM],13:05:07", "[PT_ID],12", "[POWER_R],2"}));
    Drop("c.csv", Csv({"[ST_TM],1:05:07 PM", "[FILE],", "[POWER_R],"}));
    Import();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u); // c gives two empty files, deleted, and goes aside itself
    EXPECT_EQ(files[0], std::vector<std::string>{"20261216,000500,,P9,2690,Analyser,000000,2690010,R_球面屈折力,,,,,1,,HVE,,,"});
    EXPECT_EQ(files[1], std::vector<std::string>{",,,P9,2690,Analyser,000000,2690010,R_球面屈折力,,,,,2,,HVE,,,"});
    int empty = 0;
    for (const std::string& line : h.pane)
        empty += line.rfind("Size=0のため出力なし -- 2690-P9-", 0) == 0;
    EXPECT_EQ(empty, 2);
    EXPECT_TRUE(fs::is_empty(in));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2690_1" / "c.csv"));
}

TEST_F(EyeImport, MR6000ImageCsvListsItsFilesUnderTheirOwnKind)
{
    Use("2675");
    Drop("a.csv", Csv({"[PT_ID],7", "[ST_DT],3/5/2024", "[ST_TM],9:05:07 AM", "[FILES_N],2",
                       "[FILE],r.pdf,1,Report,i.jpg,2,Image"}));
    Drop("b.csv", Csv({"[PT_ID],", "[FILE],gone.png,1,X"}));
    Drop("c.csv", Csv({"[PT_ID],8"}));
    // Without its patient line it is the rest of a cut copy: set aside, never under patient "0".
    Drop("e.csv", Csv({"[FILE],e.jpg,1,Image"}));
    Drop("e.jpg", "E");
    Drop("r.pdf", "%PDF-R\n%%EOF\n");
    Drop("i.jpg", "I");
    Import();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u);
    const std::vector<std::string> first = qz::Split(files[0][0], ',');
    EXPECT_EQ(Cells(first, {1, 2, 4, 5, 6, 7, 8, 9, 16}),
              (std::vector<std::string>{"20240305", "090507", "7", "2675", "Analyser", "000000", "2675010", "File01", "HVE"}));
    EXPECT_TRUE(Attachment(first[13], "2675-Report", "~QZB.pdf"));
    const std::vector<std::string> second = qz::Split(files[0][1], ',');
    EXPECT_EQ(Cells(second, {8, 9}), (std::vector<std::string>{"2675020", "File02"}));
    EXPECT_TRUE(Attachment(second[13], "2675-Image", "~QZB.jpg")); // a JPEG stays a JPEG whatever OutPtn says
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.jyusinDataPath2) / second[13]));
    // A listed file that is not there still gets its line, naming no file (the main program would
    // look for one that was never written); nothing of the CSV before reaches it.
    const std::vector<std::string> missing = qz::Split(files[1][0], ',');
    EXPECT_EQ(Cells(missing, {1, 2, 4}), (std::vector<std::string>{"", "", "0"}));
    EXPECT_EQ(missing[13], "");
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
        return l.find("添付ファイルがないため添付なしで取り込みます: gone.png") != std::string::npos;
    }));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2675_1" / "e.csv"));
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
        return l.find("e.csv(患者IDの行がありません)") != std::string::npos;
    }));
    fs::remove(in / "e.jpg"); // left for its input, which went aside
    EXPECT_TRUE(fs::is_empty(in));

    for (const auto& [outPtn, listed, ending] : {std::tuple{"1", "s", "~QZB.jpg"}, {"2", "s.png", "~QZB.PNG"},
                                                 {"0", "s.PDF", "~QZB.pdf"}, {"", "s", "~QZB.pdf"}}) {
        h.ctx.settings.outPtn = outPtn;
        Drop("d.csv", Csv({"[PT_ID],5", std::string("[FILE],") + listed + ",1,S"}));
        Drop(listed, "%PDF-S\n%%EOF\n");
        Import();
        EXPECT_TRUE(Attachment(Field(h.Lines().at(0), 14), "2675-S", ending)) << outPtn;
    }
}

// A file moved out of the link folder for an input (an attachment, an image) stays with the input
// until the input's results go over: a side folder that cannot be made keeps the input with its
// files (its lines are not lost), and a result file that cannot be written brings the moved file
// back, so that the input read again finds it and its line names a file that exists.
TEST_F(EyeImport, MovedAttachmentsStayWithTheirInputUntilItsResultsGoOver)
{
    const fs::path blocker = fs::path(h.ctx.baseFolder) / "blocker";
    std::ofstream(blocker) << "x";
    struct Case {
        const char* code;
        ParserRoutine routine; // null: the code's importer
        std::vector<std::pair<std::string, std::string>> files;
        std::size_t field;     // of the attachment: 14 its name in the side folder, 17 its path
        std::string CaptureContext::*blocked;
    };
    const Case cases[] = {
        {"2675", nullptr, {{"a.csv", Csv({"[PT_ID],7", "[FILE],i.jpg,1,Image"})}, {"i.jpg", "I"}}, 14,
         &CaptureContext::jyusinDataPath2},
        {"2675", nullptr, {{"a.csv", Csv({"[PT_ID],7", "[FILE],i.jpg,1,Image"})}, {"i.jpg", "I"}}, 14,
         &CaptureContext::jyusinWKPath},
        {"2920", eye::HandyRefKImageEdit, {{"123_20240115_103015_a_b_M1.jpg", "J"}}, 14, &CaptureContext::jyusinWKPath},
        {"1490", nullptr, {{"00123_20120508103015.JPG", "JPEG"}}, 17, &CaptureContext::jyusinWKPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Use(c.code);
        h.ctx.settings.outPtn = c.code == std::string("1490") ? "0" : "1";
        const std::string kept = h.ctx.*c.blocked;
        h.ctx.*c.blocked = (blocker / "sub").string();
        for (const auto& [name, bytes] : c.files)
            Drop(name, bytes);
        h.Tick(c.routine);
        const ParseReport blocked = h.Tick(c.routine);
        EXPECT_TRUE(blocked.failed);
        EXPECT_TRUE(blocked.handedOver.empty());
        if (c.blocked == &CaptureContext::jyusinDataPath2) {
            // Polled again and again while the side folder stays unusable: said once, not per tick.
            h.Tick(c.routine);
            h.Tick(c.routine);
            EXPECT_EQ(std::count_if(h.pane.begin(), h.pane.end(),
                                    [](const std::string& l) { return l.find("添付ファイルの保存先を作れません") != std::string::npos; }),
                      1);
        }
        for (const auto& [name, bytes] : c.files)
            EXPECT_TRUE(fs::exists(in / name)) << name;
        h.ctx.*c.blocked = kept;
        h.Tick(c.routine);
        ASSERT_EQ(h.Lines().size(), 1u);
        const fs::path attachment = Field(h.Lines()[0], c.field);
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(c.field == 14 ? fs::path(h.ctx.jyusinDataPath2) / attachment : attachment, bytes));
        EXPECT_EQ(bytes, c.files.back().second);
        EXPECT_TRUE(fs::is_empty(in));
        EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), 1u); // nothing left over from the kept tick
        fs::remove_all(h.ctx.jyusinDataPath2);
    }
}

TEST_F(EyeImport, FT1000PressuresFlagsAndTheTimeComment)
{
    Use("2710");
    Drop("a.csv", Csv({"[PT_ID],000123", "[ST_DT],4/1/2015", "[ST_TM],3:05:30 PM", "[EXAM_NO],12", "[N_R],3",
                       "[IOP_R],1,14", "[IOP_R],2,16", "[IOP_R],3,15", "[IOP_R],4,40", "[IOP_R],21,50",
                       "[AVG_R], 15 ", "[IOP_L],1,22", "[AVG_L],23", "[IOP_L],0,<24"}));
    // A reading's number in any numeric form is that number, a half taken to the even one ("0.5" is
    // the average's place); one below 0 is no reading.
    Drop("b.csv", Csv({"[AVG_R],8", "[IOP_R],2.0,9", "[IOP_R],0.5,7", "[IOP_R],-1,5"}));
    Drop("c.csv", Csv({"[IOP_L],1,22", "[ST_TM],12:00:00 PM"}));
    Import();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], (std::vector<std::string>{
                            "20150401,150530,,123,2710,Analyser,000012,2710010,RT,,9,21,,15/14/16/15,mmHg,HVE,,,",
                            "20150401,150530,,123,2710,Analyser,000012,2710020,LT,,9,21,,＜24/22//,mmHg,HVE,,,",
                            "20150401,150530,,123,2710,Analyser,000012,2710040,コメント,,,,,15:05,,HVE,,,"}));
    EXPECT_EQ(files[1], (std::vector<std::string>{",,,0,2710,Analyser,000000,2710010,RT,L,9,21,,7//9/,mmHg,HVE,,,",
                                                  ",,,0,2710,Analyser,000000,2710040,コメント,,,,,:,,HVE,,,"}));
    EXPECT_EQ(files[2], std::vector<std::string>{",120000,,0,2710,Analyser,000000,2710040,コメント,,,,,12:00,,HVE,,,"});
    bool logged = false;
    for (const std::string& line : h.pane)
        logged = logged || line.rfind("測定番号20を超える測定値1件は出力しません -- 2710-123-", 0) == 0;
    EXPECT_TRUE(logged);
    bool below = false;
    for (const std::string& line : h.pane)
        below = below || line.rfind("測定番号が0未満の測定値1件は出力しません -- 2710-0-", 0) == 0;
    EXPECT_TRUE(below);
    // The files go over after the last CSV: every closing line names the patient it left.
    EXPECT_EQ(ClosingLinesOf(h.pane), std::vector<std::string>(3, "出力完了(Write) -- 2710-0-"));
}

// A CSV whose patient, date or time line has no value, whose date is no month/day/year or whose
// 12-hour time lacks its seconds is no reading of the Tomey devices: it is set aside with its
// reason instead of being filed under a patient, date or time made up for it.
TEST_F(EyeImport, TomeyCsvWhoseHeaderIsNoReadingIsSetAside)
{
    const struct {
        const char* code;
        const char* header;
        const char* line;
        const char* reason;
    } cases[] = {
        {"2690", "[ST_TM],10:20 AM", "[POWER_R],-1.25", "[ST_TM] 時刻不正 10:20 AM"},
        {"2690", "[ST_TM],PM 7:30", "[POWER_R],-1.25", "[ST_TM] 時刻不正 PM 7:30"},
        {"2675", "[ST_TM],10:20 AM", "[FILE],i.jpg,1,Image", "[ST_TM] 時刻不正 10:20 AM"},
        {"2710", "[ST_TM],3:05 PM", "[AVG_R],15", "[ST_TM] 時刻不正 3:05 PM"},
        {"2710", "[ST_TM],9 AM", "[AVG_R],15", "[ST_TM] 時刻不正 9 AM"},
        {"2690", "[ST_DT],3/2024", "[POWER_R],-1.25", "[ST_DT] 日付不正 3/2024"},
        {"2675", "[ST_DT], ", "[FILE],i.jpg,1,Image", "[ST_DT] 日付不正"}, // only TL-7000 takes today
        {"2710", "[ST_DT],20240305", "[AVG_R],15", "[ST_DT] 日付不正 20240305"},
        // Three parts in another order, or no calendar date: no month/day/year of the device.
        {"2675", "[ST_DT],2026/12/31", "[FILE],i.jpg,1,Image", "[ST_DT] 日付不正 2026/12/31"},
        {"2690", "[ST_DT],2026/12/31", "[POWER_R],-1.25", "[ST_DT] 日付不正 2026/12/31"},
        {"2710", "[ST_DT],13/5/2024", "[AVG_R],15", "[ST_DT] 日付不正 13/5/2024"},
        {"2720", "[ST_DT],2/30/2024", "[PD],61", "[ST_DT] 日付不正 2/30/2024"},
        {"2690", "[PT_ID]", "[POWER_R],-1.25", "[PT_ID] 値なし"},
        {"2710", "[ST_TM]", "[AVG_R],15", "[ST_TM] 値なし"},
        {"2710", "[MC_NM]", "[AVG_R],15", "[MC_NM] 値なし"},
        {"2710", "[FM_IF]", "[AVG_R],15", "[FM_IF] 値なし"},
        {"2710", "[EXAM_NO]", "[AVG_R],15", "[EXAM_NO] 値なし"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.header);
        Use(c.code);
        h.pane.clear();
        Drop("a.csv", Csv({"[PT_ID],7", "[ST_DT],3/5/2024", "[ST_TM],1:05:07 PM", c.header, c.line}));
        Import();
        EXPECT_TRUE(h.Files().empty());
        EXPECT_FALSE(fs::exists(in / "a.csv"));
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / (std::string(c.code) + "_1") / "a.csv"));
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                                [&](const std::string& l) { return l.find(c.reason) != std::string::npos; }));
        fs::remove_all(fs::path(h.ctx.baseFolder) / "Quarantine");
    }
}

TEST_F(EyeImport, RT7000SectionsDataNumbersChartAndImages)
{
    Use("2720");
    Drop("a.csv", Csv({"[MC_NM],RT-7000", "[PT_ID],00042", "[ST_DT],3/5/2024", "[ST_TM],10:20:30", "[PD],61",
                       "[FM_IF],KERATO", "[INF_R],*", "[K1_R],7.80,43.25,180", "[INF_R],1", "[K1_R],7.82,43.12,178",
                       "[INF_L],X", "[K1_L],7.50,45.00,90", "[PD],99", "[FM_IF],REF", "[POWER_R],*,-1.25,-0.50,90",
                       "[POWER_L],A,-9,-9,9", "[POWER_L],B,-8,-8,8", "[POWER_L],0,-2.00,-0.75,10", "[VD],12.00",
                       "[PD],<55", "[FM_IF],TOPO", "[FILE],a.jpg,R", "[FM_IF],DIA", "[PPL_R],3.5", "[CRN_L],11.8",
                       "[FILE],b.jpg,"}));
    Drop("a.jpg", "A");
    Drop("b.jpg", "B");
    Import();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    const std::string chart = Field(files[0].at(0), 17);
    ASSERT_FALSE(chart.empty());
    std::vector<std::string> items;
    for (const std::string& line : files[0]) {
        EXPECT_EQ(Field(line, 17), chart);
        items.push_back(Field(line, 8) + "=" + Field(line, 14) + Field(line, 15));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"2720010=7.80mm", "2720020=43.25D", "2720030=180deg",
                                               "2720170=-1.25D", "2720180=-0.50D", "2720190=90deg",
                                               "2720210=-2.00D", "2720220=-0.75D", "2720230=10deg",
                                               "2720250=＜55mm"}));
    EXPECT_EQ(Cells(qz::Split(files[0][0], ','), {1, 2, 4, 5, 7, 9, 16}),
              (std::vector<std::string>{"20240305", "", "42", "2720", "000000", "KRT_R_R1", "HVE"}));
    EXPECT_EQ(files[1], (std::vector<std::string>{
                            "20240305,,,42,2720,Analyser,000000,2720320,PPL_R,,,,,3.5,mm,HVE," + chart + ",,",
                            "20240305,,,42,2720,Analyser,000000,2720350,CRN_L,,,,,11.8,mm,HVE," + chart + ",,"}));
    ASSERT_EQ(files[2].size(), 2u);
    for (std::size_t n = 0; n < 2; ++n) {
        const std::vector<std::string> f = qz::Split(files[2][n], ',');
        EXPECT_EQ(Cells(f, {5, 6, 8, 9, 15, 17}),
                  (std::vector<std::string>{"2725", "Analyser(画像)", n ? "2720020" : "2720010",
                                            n ? "File02" : "File01", "mm", ""}));
        EXPECT_TRUE(Attachment(f[13], n ? "2720-Z" : "2720-R", "~QZB.jpg"));
    }
    const std::vector<std::string> side = SideFields(files[0][0]);
    EXPECT_EQ(Cells(side, {1, 3, 4, 5, 48, 49, 50, 51}),
              (std::vector<std::string>{"2024/03/05", "7.80", "43.25", "180", "RH0", "7.82", "43.12", "178"}));
    EXPECT_EQ(side[352], "<55");
    EXPECT_EQ(side[354], "12.00");
    int rejected = 0;
    for (const std::string& line : h.pane)
        rejected += line.rfind("KERATO:[INF_L] データ番号数字以外 -- 2720-42-", 0) == 0 ||
                    line.rfind("REF:[POWER_L] データ番号数字以外 -- 2720-42-", 0) == 0;
    EXPECT_EQ(rejected, 2);
    EXPECT_TRUE(fs::is_empty(in));
}

// Images alone leave no unit on their lines; a file line that names no label is no line of the
// device, and its CSV waits aside with the files it lists left where they are.
TEST_F(EyeImport, RT7000ImagesAloneAndAFileLineWithoutItsLabel)
{
    Use("2720");
    Drop("a.csv", Csv({"[MC_NM],RT-7000", "[PT_ID],7", "[ST_DT],3/5/2024", "[ST_TM],10:20:30", "[FM_IF],TOPO",
                       "[FILE],a.jpg,R"}));
    Drop("a.jpg", "A");
    Import();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].size(), 1u);
    EXPECT_EQ(Cells(qz::Split(files[0][0], ','), {5, 8, 15}), (std::vector<std::string>{"2725", "2720010", ""}));

    Drop("b.csv", Csv({"[MC_NM],RT-7000", "[PT_ID],8", "[FM_IF],TOPO", "[FILE],b.jpg,L", "[FILE],c.jpg"}));
    Drop("b.jpg", "B");
    Import();
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2720_1" / "b.csv"));
    EXPECT_TRUE(fs::exists(in / "b.jpg"));
}

TEST_F(EyeImport, RT7000OtherModelSetAsideOnceAndSectionsWithoutReadings)
{
    Use("2720");
    Drop("a.csv", Csv({"[MC_NM],rt-7000", "[FM_IF],REF", "[POWER_R],*,1,2,3", "[FILE],a.jpg,R"}));
    Drop("a.jpg", "A");
    Drop("b.csv", Csv({"[FM_IF],DIA", "[PPL_L],3.1"}));
    Drop("c.csv", Csv({"[MC_NM],RT-7000", "[FM_IF],REF"}));
    Import();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:検査機器不明。kiki=rt-7000,2720,Analyser"});
    EXPECT_EQ(files[1], std::vector<std::string>{",,,0,2720,Analyser,000000,2720330,PPL_L,,,,,3.1,mm,HVE,,,"});
    EXPECT_TRUE(h.SideFileTexts().empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2720_1" / "a.csv"));
    EXPECT_TRUE(fs::exists(in / "a.jpg")); // the files it lists stay where the device left them
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_FALSE(fs::exists(in / "b.csv"));
    EXPECT_FALSE(fs::exists(in / "c.csv"));

    // A blank line after the section's head is a line of the section: the section is there, its
    // chart is written (empty) and its item file is empty.
    h.pane.clear();
    Drop("d.csv", Csv({"[MC_NM],RT-7000", "[FM_IF],REF", ""}));
    Import();
    EXPECT_TRUE(h.Files().empty());
    EXPECT_EQ(h.SideFileTexts().size(), 1u);
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.rfind("Size=0のため出力なし -- 2720-", 0) == 0; }));
}

// A CSV whose header has no value, whose date is no month/day/year or whose file count is no
// number is not the device's: it is set aside whole, with its reason, and nothing of it is filed.
TEST_F(EyeImport, RT7000CsvThatIsNotTheDevicesIsSetAsideUnread)
{
    Use("2720");
    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* reason;
    } cases[] = {
        {"date.csv", {"[MC_NM],RT-7000", "[ST_DT],3/2024", "[FM_IF],REF", "[POWER_R],*,1,2,3"}, "[ST_DT]"},
        {"blank.csv", {"[MC_NM],RT-7000", "[ST_DT], ", "[FM_IF],REF", "[POWER_R],*,1,2,3"}, "[ST_DT]"},
        {"files.csv", {"[MC_NM],RT-7000", "[FM_IF],TOPO", "[FILES_N],two", "[FILE],a.jpg,R"}, "[FILES_N]"},
        {"header.csv", {"[MC_NM],RT-7000", "[PT_ID]", "[FM_IF],REF", "[POWER_R],*,1,2,3"}, "[PT_ID]"},
        // A 12-hour time has three parts; data numbers lie within 0 to 100.
        {"am.csv", {"[MC_NM],RT-7000", "[ST_TM],10:20 AM", "[FM_IF],REF", "[POWER_R],*,1,2,3"}, "[ST_TM]"},
        {"pm.csv", {"[MC_NM],RT-7000", "[ST_TM],PM 3", "[FM_IF],REF", "[POWER_R],*,1,2,3"}, "[ST_TM]"},
        {"power.csv", {"[MC_NM],RT-7000", "[FM_IF],REF", "[POWER_R],*,1,2,3", "[POWER_L],101,1,2,3"}, "[POWER_L]"},
        {"minus.csv", {"[MC_NM],RT-7000", "[FM_IF],REF", "[POWER_R],-1,1,2,3"}, "[POWER_R]"},
        {"kerato.csv", {"[MC_NM],RT-7000", "[FM_IF],KERATO", "[INF_R],200", "[K1_R],7.80,43.25,180"}, "[K1_R]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.pane.clear();
        Drop(c.name, Csv(c.lines));
        Import();
        EXPECT_TRUE(h.Files().empty());
        EXPECT_TRUE(h.SideFileTexts().empty());
        EXPECT_FALSE(fs::exists(in / c.name));
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2720_1" / c.name));
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                                [&](const std::string& l) { return l.find(c.reason) != std::string::npos; }));
    }
    Drop("good.csv", Csv({"[MC_NM],RT-7000", "[ST_DT],3/5/2024", "[ST_TM],3:05:30 PM", "[FM_IF],REF", "[FILES_N],0",
                          "[POWER_R],*,1,2,3", "[POWER_R],100,4,5,6", "[POWER_L],0100,7,8,9"}));
    Import();
    ASSERT_EQ(h.Files().size(), 1u);
    EXPECT_EQ(Field(h.Files()[0][0], 1), "20240305");
    EXPECT_EQ(Field(h.Files()[0][0], 2), "150530");
}

// CT-1 files: the sample number stands where the device writes it, also outside the patient block;
// a list number that is no number or a pressure before any list sets the file aside.
TEST_F(EyeImport, CT1SampleNumberAnywhereAndFilesThatAreNotTheDevices)
{
    Use("1645");
    const auto list = [](const std::string& no, const std::string& v) {
        return "    <nsTM:List No=\"" + no + "\">\r\n     " + Iop(v) + "\r\n    </nsTM:List>\r\n";
    };
    Drop("a.xml", Ct800("CT-1", Tono("15", {}) + list("01", "14") + list("04", "<5"), ""));
    Import();
    ASSERT_EQ(h.Files().size(), 1u);
    EXPECT_EQ(Field(h.Files()[0][0], 7), "42");
    EXPECT_EQ(Field(h.Files()[0][0], 14), "15/14//");

    // A reading past the tenth has no place of the table and is not written.
    Drop("past.xml", Ct800("CT-1", list("11", "14"), ""));
    Import();
    ASSERT_EQ(h.Files().size(), 1u);
    EXPECT_EQ(h.Files()[0].size(), 1u);
    EXPECT_EQ(Field(h.Files()[0][0], 9), "コメント");

    const std::pair<const char*, std::string> bad[] = {
        {"list.xml", list("x", "14")},
        {"early.xml", "     " + Iop("14") + "\r\n" + list("01", "15")},
    };
    for (const auto& [name, right] : bad) {
        SCOPED_TRACE(name);
        Drop(name, Ct800("CT-1", right, ""));
        Import();
        EXPECT_TRUE(h.Files().empty());
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1645_1" / name));
    }
}

// An ORA-G3 file as the device writes it: one element a line, CR LF.
std::string OraG3(const std::vector<std::string>& lines)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Exam>\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text + "</Exam>\r\n";
}

TEST_F(EyeImport, ORAG3PressuresPerEyeEachFileOnItsOwn)
{
    Use("2890");
    Drop("a.xml", OraG3({"<ExamDate>3/5/2024</ExamDate>", "<ExamTime>9:05:07</ExamTime>", "<PatientID>007</PatientID>",
                         "<OS>", "<IOPg> 14.1 </IOPg>", "</OS>", "<OD>", "<Other/>", "<IOPg>15.2</IOPg>", "</OD>"}));
    // A pressure before any eye's section, or after one closed, is no reading.
    Drop("b.xml", OraG3({"<IOPg>9</IOPg>", "<OD>", "</OD>", "<IOPg>8</IOPg>"}));
    // A reading off the scale is written with a bare "<" or ">".
    Drop("c.xml", OraG3({"<OD>", "<IOPg><5</IOPg>", "</OD>", "<OS>", "<IOPg>>60</IOPg>", "</OS>"}));
    // A date or time in another form, or a value whose closing tag is not on its line: set aside,
    // not handed over without it.
    Drop("e.xml", OraG3({"<ExamDate>2024-03-05</ExamDate>", "<OD>", "<IOPg>11</IOPg>", "</OD>"}));
    Drop("f.xml", OraG3({"<ExamDate>3/5/2024</ExamDate>", "<ExamTime>9:05</ExamTime>", "<OD>", "<IOPg>11</IOPg>", "</OD>"}));
    Drop("h.xml", OraG3({"<ExamDate>2024/03/05</ExamDate>", "<OD>", "<IOPg>11</IOPg>", "</OD>"}));
    Drop("g.xml", OraG3({"<OD>", "<IOPg>11", "</IOPg>", "</OD>"}));
    const ParseReport r = Import();
    EXPECT_FALSE(r.endProgram);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (std::vector<std::string>{
                            "20240305,090507,,7,2890,Analyser,000000,2890010,RT,,,,,15.2///15.2,mmHg,HVE,,,",
                            "20240305,090507,,7,2890,Analyser,000000,2890020,LT,,,,,14.1///14.1,mmHg,HVE,,,"}));
    EXPECT_EQ(files[1], (std::vector<std::string>{
                            ",,,0,2890,Analyser,000000,2890010,RT,,,,,＜5///＜5,mmHg,HVE,,,",
                            ",,,0,2890,Analyser,000000,2890020,LT,,,,,＞60///＞60,mmHg,HVE,,,"}));
    // Each file goes over before the next is read, its closing line naming its own patient; the
    // file without a reading gives nothing.
    const std::vector<std::string> closing = HandOverLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 3u);
    EXPECT_EQ(closing[0].rfind("出力完了(Write) -- 2890-7-", 0), 0u);
    EXPECT_EQ(closing[1].rfind("Size=0のため出力なし -- 2890-0-", 0), 0u);
    EXPECT_EQ(closing[2].rfind("出力完了(Write) -- 2890-0-", 0), 0u);
    EXPECT_TRUE(fs::is_empty(in));
    for (const char* name : {"e.xml", "f.xml", "g.xml", "h.xml"})
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2890_1" / name)) << name;

    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P1";
    Drop("d.xml", OraG3({"<PatientID>5</PatientID>", "<OD>", "<IOPg>12</IOPg>", "</OD>"}));
    EXPECT_TRUE(Import().endProgram);
    EXPECT_EQ(Field(h.Lines().at(0), 4), "P1");
}

// ---- NIDEK lensmeters ---------------------------------------------------------------------------

// A lensmeter file, one element a line; `p` is the header prefix, `lm` the lens prefix, `sph` the
// sphere's spelling.
std::string Lens(const std::string& model, const std::string& p, const std::string& lm, const std::string& sph)
{
    const auto v = [&](const std::string& name, const std::string& attrs, const std::string& value) {
        return "<" + lm + name + attrs + ">" + value + "</" + lm + name + ">";
    };
    return OneTagALine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Data><" + p + "Common><" + p + "ModelName>" + model + "</" +
           p + "ModelName>\n<" + p + "Date>2019-05-10</" + p + "Date><" + p + "Time>09:30:15</" + p + "Time>\n<" + p +
           "Patient><" + p + "No.>12</" + p + "No.><" + p + "ID> 00123 </" + p + "ID></" + p + "Patient><" + p +
           "ID>999</" + p + "ID></" + p + "Common>\n<" + lm + "Measure>" + v("MeasureMode", "", "Auto") +
           v("DiopterStep", " unit=\"D\"", "0.25") + v("AddMode", "", "Near") + "\n<" + lm + "R>" +
           v(sph, " unit=\"D\"", "-1.25") + v("Cylinder", " unit=\"D\"", "-0.50") + v("Axis", " unit=\"deg\"", "180") +
           v("ADD", " unit=\"D\"", "<2.00") + v("PrismX", " unit=\"pri\" base=\"IN\"", "1.25") +
           v("ConfidenceIndex", "", "9") + "<Length unit=\"mm\">50</Length></" + lm + "R>\n<" + lm + "S>" +
           v(sph, " unit=\"D\"", "-9.00") + "</" + lm + "S>\n<" + lm + "L>" + v("Axis", " unit=\"deg\"", "5") +
           "</" + lm + "L></" + lm + "Measure></Data>\r\n");
}

TEST_F(EyeImport, LensmeterItemsSideFileAndModelGates)
{
    // The file's "S" lens follows its right lens: the LM-7P reader drops its sphere, the LM-1800
    // readers know no such lens and take it as the right lens's later value.
    const struct {
        std::string code, eyeFormat, file, itemCode;
        bool further; // length and the like reach the side file
        std::string sphereR;
    } cases[] = {
        {"3060", "0", Lens("LM-7P", "", "", "Sphere"), "3060", false, "-1.25"},
        {"3060", "1", Lens("LM-7Plus", "nsCommon:", "nsLM:", "Sphere"), "3060", false, "-1.25"},
        {"2340", "0", Lens("LM-1800PD", "nsCommon:", "nsLM:", "Sphere"), "2340", true, "-9.00"},
        {"2340", "0", Lens("LM-7P", "nsCommon:", "nsLM:", "Sphere"), "2340", true, "-9.00"},
        {"2341", "0", Lens("LM-1800P", "", "", "Sphare"), "2340", true, "-9.00"},
    };
    for (const auto& c : cases) {
        Use(c.code);
        h.ctx.settings.eyeFormat = c.eyeFormat;
        h.ctx.settings.laboOut = "0";
        Drop("a.xml", c.file);
        Import();
        const std::vector<std::string> lines = h.Lines();
        ASSERT_EQ(lines.size(), 8u) << c.code << " " << c.eyeFormat;
        std::vector<std::string> values;
        for (const std::string& line : lines) {
            EXPECT_EQ(Field(line, 5), c.code);
            EXPECT_EQ(Field(line, 17), Field(lines[0], 17));
            values.push_back(Field(line, 8) + " " + Field(line, 9) + " " + Field(line, 14) + " " + Field(line, 15));
        }
        const std::string& i = c.itemCode;
        // A reading off the scale is written with a bare "<", which the result file writes full-width.
        const std::string add = "＜2.00";
        EXPECT_EQ(values, (std::vector<std::string>{i + "010 SPH_R " + c.sphereR + " D", i + "020 CYL_R -0.50 D",
                                                    i + "030 AXS_R 180 deg", i + "040 ADD_R " + add + " D",
                                                    i + "050 SPH_L  D", i + "060 CYL_L  D", i + "070 AXS_L 5 deg",
                                                    i + "080 ADD_L  D"}));
        EXPECT_EQ(Cells(qz::Split(lines[0], ','), {1, 2, 4, 7, 16}),
                  (std::vector<std::string>{"20190510", "093015", c.code == "3060" ? "123" : "999", "000012", "HVM"}));
        const std::vector<std::string> side = SideFields(lines[0]);
        ASSERT_EQ(side.size(), 56u);
        EXPECT_EQ(Cells(side, {1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 18, 19, 25, 28, 29, 32, 44, 45, 50, 56}),
                  (std::vector<std::string>{"2019/05/10H", "09:30:15", "12", c.code == "3060" ? "00123" : "999",
                                            "Measurement conditions", "Auto", "0.25", "Near", "RLM", c.sphereR, "",
                                            "<2.00", "IN1.25", "9", "LLM", "5", "R_anydata",
                                            c.further ? "50" : "", "L_anydata", ""}));
        EXPECT_TRUE(fs::is_empty(in));
    }
}

// A lens value belongs to the lens the last side element named, also once that element has closed;
// before the first one it belongs to none. The LM-7P's "S" element is a side of its own, whose
// values and those after it belong to no lens until the next side element; the LM-1800 has no such
// side, so the lens named before it holds.
TEST_F(EyeImport, LensmeterEyeMarkerHoldsUntilTheNextOne)
{
    const struct {
        std::string code, model, axisR, addR;
    } cases[] = {
        {"2340", "LM-1800P", "7", "1.00"},
        {"3060", "LM-7P", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Use(c.code);
        h.ctx.settings.laboOut = "0";
        h.ctx.settings.eyeFormat = "1";
        Drop("a.xml", "<?xml version=\"1.0\"?>\r\n<Data><nsCommon:ModelName>" + c.model +
                          "</nsCommon:ModelName>\r\n"
                          "<nsLM:Sphere unit=\"D\">-3.00</nsLM:Sphere>\r\n"
                          "<nsLM:R><nsLM:Sphere unit=\"D\">-1.25</nsLM:Sphere></nsLM:R>\r\n"
                          "<nsLM:Cylinder unit=\"D\">-0.75</nsLM:Cylinder>\r\n"
                          "<nsLM:S><nsLM:Axis unit=\"deg\">7</nsLM:Axis></nsLM:S>\r\n"
                          "<nsLM:ADD unit=\"D\">1.00</nsLM:ADD>\r\n"
                          "<nsLM:L><nsLM:Axis unit=\"deg\">5</nsLM:Axis></nsLM:L>\r\n"
                          "<nsLM:ADD unit=\"D\">2.00</nsLM:ADD>\r\n</Data>\r\n");
        Import();
        std::vector<std::string> values;
        for (const std::string& line : h.Lines())
            values.push_back(Field(line, 9) + " " + Field(line, 14));
        EXPECT_EQ(values, (std::vector<std::string>{"SPH_R -1.25", "CYL_R -0.75", "AXS_R " + c.axisR, "ADD_R " + c.addR,
                                                    "SPH_L ", "CYL_L ", "AXS_L 5", "ADD_L 2.00"}));
    }
}

// Prism X and Y: the base text behind the line's first "base=" (quotation marks removed) before the
// amount, which stands 16 characters past the start text behind a base of two characters and 17
// behind one of three.
TEST_F(EyeImport, LensmeterPrismBaseRule)
{
    const struct {
        std::string lines, x, y;
    } cases[] = {
        {"<nsLM:PrismX unit=\"pri\" base=\"IN\">1.25</nsLM:PrismX>", "IN1.25", ""},
        {"<nsLM:PrismY unit=\"pri\" base=\"OUT\">0.75</nsLM:PrismY>", "", "OUT0.75"},
        {"<nsLM:PrismX unit=\"pri\" base=\"IN\">1.25</nsLM:PrismX><nsLM:PrismY unit=\"pri\" base=\"UP\">0.50</nsLM:PrismY>",
         "IN1.25", "IN0.50"},
    };
    Use("2340");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Drop("a.xml", "<nsCommon:ModelName>LM-1800P</nsCommon:ModelName>\r\n<nsLM:R>\r\n" + c.lines + "\r\n");
        Import();
        ASSERT_EQ(h.Lines().size(), 1u);
        const std::vector<std::string> side = SideFields(h.Lines()[0]);
        ASSERT_EQ(side.size(), 56u);
        EXPECT_EQ(Cells(side, {25, 26}), (std::vector<std::string>{c.x, c.y}));
    }
}

// The detail lines (LogMeisai "1") of both file forms, in the order they are said.
TEST_F(EyeImport, LensmeterDetailLines)
{
    const auto labels = [&] {
        std::string bytes;
        ReadFileBytes(capture::CaptureLogPath(h.ctx), bytes);
        std::vector<std::string> out;
        for (const std::string& line : qz::Split(qz::FromCp932(bytes), '\n')) {
            const std::size_t text = line.find("】");
            if (text == std::string::npos)
                continue;
            const std::string t = line.substr(text + std::string("】").size());
            if (t.rfind("Start:", 0) == 0 || t.rfind("受信データ", 0) == 0 || t.rfind("出力データ", 0) == 0) {
                // The label, and whether it names the side file (G), the result file (W) or the input (I).
                const std::string subject = t.substr(t.find(':') + 1);
                const char* what = subject.rfind(h.ctx.jyusinDataPath2, 0) == 0 ? "G"
                                   : subject.rfind(h.ctx.jyusinWKPath, 0) == 0  ? "W"
                                   : subject.rfind(in.string(), 0) == 0         ? "I"
                                                                                : "";
                out.push_back(t.substr(0, t.find(':') + 1) + what);
            }
        }
        return out;
    };
    const std::vector<std::string> input = {"Start:", "受信データ保存(xml):I", "受信データopen:I", "受信データclose:I"};
    const struct {
        std::string code, laboOut, file;
        std::vector<std::string> output;
    } cases[] = {
        {"2340", "0", Lens("LM-1800PD", "nsCommon:", "nsLM:", "Sphere"),
         {"出力データopen:W", "出力データopenG:G", "出力データWrite(G):G", "出力データclose(G):G", "出力データWrite:W",
          "出力データWrite:W", "出力データWrite:W", "出力データWrite:W", "出力データWrite:W", "出力データWrite:W",
          "出力データWrite:W", "出力データWrite:W", "出力データclose:W"}},
        {"2340", "1", Lens("LM-1800PD", "nsCommon:", "nsLM:", "Sphere"),
         {"出力データopen:W", "出力データopenG:G", "出力データWrite(G):G", "出力データclose(G):G", "出力データWrite2:W",
          "出力データclose:W"}},
        {"2341", "1", Lens("LM-1800P", "", "", "Sphare"),
         {"出力データopen:W", "出力データopenG:W", "出力データopen(ato):W", "出力データWrite(G):G", "出力データclose:G",
          "出力データWrite:W", "出力データclose:W"}},
        {"3060", "1", Lens("LM-7P", "", "", "Sphere"),
         {"出力データopen:W", "出力データopenG:G", "出力データWrite(G):G", "出力データclose(G):G", "出力データWrite2:W",
          "出力データclose:W"}},
        // An error line is closed like any other output.
        {"2340", "1", Lens("LM-1800", "", "", "Sphere"), {"出力データopen:W", "出力データclose:W"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + " " + c.laboOut);
        Use(c.code);
        h.ctx.settings.logMeisai = "1";
        h.ctx.settings.laboOut = c.laboOut;
        h.ctx.settings.eyeFormat = "0";
        std::filesystem::remove(capture::CaptureLogPath(h.ctx));
        Drop("a.xml", c.file);
        Import();
        std::vector<std::string> expected = input;
        expected.insert(expected.end(), c.output.begin(), c.output.end());
        // The first tick only looked: it said "Start:" too.
        std::vector<std::string> said = labels();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.front(), "Start:");
        said.erase(said.begin());
        EXPECT_EQ(said, expected);
    }
}

TEST_F(EyeImport, LensmeterCarrierLineAndOtherForms)
{
    Use("3060");
    Drop("a.xml", Lens("LM-7P", "", "", "Sphere"));
    Import();
    const std::vector<std::string> carrier = h.Lines();
    ASSERT_EQ(carrier.size(), 1u); // LaboOut not "0": one line that carries the side file
    EXPECT_EQ(Cells(qz::Split(carrier[0], ','), {4, 8, 9, 14, 15, 16}),
              (std::vector<std::string>{"123", "", "", "", "", "HVM"}));
    EXPECT_EQ(SideFields(carrier[0]).size(), 56u);

    // A file of the other form or another model: its error line, no side file, the input gone.
    const struct {
        std::string code, eyeFormat, file, line;
    } refused[] = {
        {"3060", "1", Lens("LM-7P", "", "", "Sphere"), "ERROR:検査機器不明。kiki=,3060,Analyser"},
        {"3060", "0", Lens("lm-7p", "", "", "Sphere"), "ERROR:検査機器不明。kiki=lm-7p,3060,Analyser"},
        {"2341", "0", Lens("LM-7P", "", "", "Sphare"), "ERROR:検査機器不明。kiki=LM-7P,2341,Analyser"},
        {"2340", "0", Lens("LM-1800", "", "", "Sphere"), "ERROR:検査機器不明。kiki=,2340,Analyser"},
    };
    const std::size_t sides = h.SideFileTexts().size();
    for (const auto& c : refused) {
        Use(c.code);
        h.ctx.settings.eyeFormat = c.eyeFormat;
        Drop("b.xml", c.file);
        Import();
        EXPECT_EQ(h.Lines(), std::vector<std::string>{c.line});
        EXPECT_TRUE(fs::is_empty(in));
    }
    EXPECT_EQ(h.SideFileTexts().size(), sides);

    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P5";
    Use("3060");
    h.ctx.settings.eyeFormat = "0";
    Drop("c.xml", "<Data><ModelName>LM-7P</ModelName></Data>");
    Import();
    EXPECT_EQ(Cells(qz::Split(h.Lines().at(0), ','), {1, 2, 4, 7}), (std::vector<std::string>{"", "", "P5", ""}));

    // The LM-7P's patient block opened and closed on one line is closed when its number and ID are
    // looked for: neither is taken.
    h.ctx.settings.idEntry.clear();
    h.ctx.patientId.clear();
    Drop("d.xml", "<ModelName>LM-7P</ModelName>\r\n<Patient><No.>12</No.><ID>00123</ID></Patient>\r\n");
    Import();
    EXPECT_EQ(Cells(qz::Split(h.Lines().at(0), ','), {4, 7}), (std::vector<std::string>{"0", ""}));
    EXPECT_EQ(Cells(SideFields(h.Lines().at(0)), {3, 4}), (std::vector<std::string>{"", ""}));
}

} // namespace
} // namespace qz::parsers::test
