#include "capture3/parsers/Capture3Parsers.h"
#include "base/foundation/AtomicFile.h"
#include "tests/capture/parsers/PaneClosing.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace qz::capture3;
using qz::parsers::ParseInput;
using qz::parsers::test::Harness;
namespace fs = std::filesystem;

// A text record: six header characters, the record code, the body, ETX and a check character.
std::string TextRecord(const std::string& code, const std::string& body) { return "\x02" "00001" + code + body + "\x03" "7"; }

const std::string kSubject = "MACHINE\t\tSP-390\r\nIDNO.\t\t00123\r\nDATE\t\t2026-12-16\r\nTIME\t\t10:20:30\r\n"
                             "GENDER\t\t1\r\nHEIGHT\tcm\t170\r\nLAGE\t\t40\r\n";
const std::string kResults = "VC\tL\t4.00\t3.80\t95\t\t\t0\r\n"
                             "FEV1\tL\t3.50\t3.0\t85\t3.1\t88\t0\r\n"
                             "FEV1%G\t%\t80\t75\t\t76\t\t0\r\n"
                             "V50\t\t\t2.0\t80\t2.1\t\t0\r\n"
                             "V25\t\t\t0.8\t60\t0.7\t\t0\r\n";

std::string Word(unsigned w) { return {static_cast<char>(w & 255), static_cast<char>(w >> 8)}; }

// A VC curve: N at byte 10, S at byte 12, samples from byte 48.
std::string VcCurve(unsigned scale, const std::vector<unsigned>& samples)
{
    std::string b(48, '\0');
    b.replace(10, 2, Word(static_cast<unsigned>(samples.size())));
    b.replace(12, 2, Word(scale));
    for (unsigned s : samples) b += Word(s);
    return b;
}

// An FVC curve: N at byte 10, A at byte 12, B at 16, C at 18, sample pairs from byte 54.
std::string FvcCurve(unsigned a, unsigned b, unsigned c, const std::vector<std::pair<unsigned, unsigned>>& samples)
{
    std::string bytes(54, '\0');
    bytes.replace(10, 2, Word(static_cast<unsigned>(samples.size())));
    bytes.replace(12, 2, Word(a));
    bytes.replace(16, 2, Word(b));
    bytes.replace(18, 2, Word(c));
    for (const auto& [first, second] : samples) bytes += Word(first) + Word(second);
    return bytes;
}

struct Spiro {
    Harness h{"3130"};
    ParseInput in;
    fs::path folder() const { return fs::path(h.ctx.baseFolder) / "c3130_1"; }  // slot 1's folder

    Spiro()
    {
        h.ctx.entryKey = "K";
        fs::create_directories(folder());
        EXPECT_TRUE(qz::WriteFileAtomic(folder() / "c3130_9999.txt", "0000,c3130_0000.txt,\r\n"));
    }
    void Text(const std::string& code, const std::string& body)
    {
        in.rows.push_back({code, "c3130_" + code + ".txt", TextRecord(code, body)});
    }
    void Dat(const std::string& code, int n, const std::string& bytes)
    {
        char name[64];
        std::snprintf(name, sizeof name, "c3130_%s_%04d.dat", code.c_str(), n);
        EXPECT_TRUE(qz::WriteFileAtomic(folder() / name, bytes));
        in.rows.push_back({code, name, ""});
    }
    qz::parsers::ParseReport Run() { return h.RunInput(SP390_TCPEdit, in); }
};

std::string Field(const std::vector<std::string>& lines, const std::string& name, std::size_t at, Harness& h)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto f = h.Fields(i);
        if (f[8] == name) return f[at];
    }
    return "(none)";
}

TEST(SP390_TCPEdit, ExaminationResultsLungAgeRatiosAndCurves)
{
    Spiro s;
    s.in.rows.push_back({"0000", "c3130_0000.txt", "control"});
    s.Text("0101", kSubject);
    s.Text("0103", "ABC\r\n");
    s.Text("0102", "Tech\r\n");
    s.Text("0201", kResults);
    const std::string curve = VcCurve(10, {100, 50, 0});
    s.Dat("0301", 1, curve.substr(0, 20));  // one record over two blocks
    s.Dat("0301", 2, curve.substr(20));
    s.Text("0303", "ignored");
    s.Run();
    const auto lines = s.h.Lines();
    ASSERT_FALSE(lines.empty());
    const auto first = s.h.Fields(0);
    EXPECT_EQ(first[0], "20261216");
    EXPECT_EQ(first[1], "102030");
    EXPECT_EQ(first[3], "123");
    EXPECT_EQ(first[4], "3130");
    EXPECT_EQ(first[7].substr(0, 4), "1150");
    EXPECT_FALSE(first[16].empty()); // the report's path
    EXPECT_EQ(Field(lines, "肺年齢", 13, s.h), "69.357");
    EXPECT_EQ(Field(lines, "V50/V25", 13, s.h), "2.5");
    EXPECT_EQ(Field(lines, "%V50/V25", 13, s.h), "133.33");
    const auto sides = s.h.SideFileTexts();
    ASSERT_EQ(sides.size(), 1u);
    const std::string& side = sides[0];
    EXPECT_NE(side.find("MACHINE,SP-390,\r\nIDNO.,00123,\r\nDATE,2026-12-16,\r\n"), std::string::npos) << side;
    EXPECT_NE(side.find("ABC,判読コメント\r\n"), std::string::npos);
    EXPECT_NE(side.find("Tech,技師コメント\r\n"), std::string::npos); // cut like the others: no control bytes
    EXPECT_NE(side.find("QZB-VC-START\r\n0,0\r\n0.1,0.05\r\n0.2,0.1\r\nQZB-VC-END\r\n"), std::string::npos) << side;
    EXPECT_EQ(side.find("LAGE"), std::string::npos);
    std::string hex;
    ASSERT_TRUE(qz::ReadFileBytes(s.folder() / "c3130_Hakei_0301.txt", hex));
    EXPECT_EQ(hex.size(), curve.size() * 4); // both blocks, one line of two digits per byte
    EXPECT_EQ(hex.substr(40, 8), "03\r\n00\r\n");
}

TEST(SP390_TCPEdit, GenderThatIsNoNumberKeepsTheSexAndCurveCopiesKeepTheirRecordCode)
{
    Spiro s;
    s.h.ctx.settings.log = "1";
    s.Text("0101", kSubject + "GENDER\t\tM\r\n");
    s.Text("0201", kResults);
    s.Dat("0301", 1, VcCurve(10, {100, 50, 0}));
    s.Run();
    // Still the male lung age of the subject's GENDER 1.
    EXPECT_EQ(Field(s.h.Lines(), "肺年齢", 13, s.h), "69.357");
    bool dat = false;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(s.h.ctx.baseFolder) / "Slog"))
        dat = dat || e.path().filename().string().ends_with("_0301.dat");
    EXPECT_TRUE(dat);
}

// The raw copies of one transmission share the stamp taken when it is handed on: the clock's
// fourteen digits and "0000". Each text record is kept under its record code; a code that is
// handled by nothing ("0104", "0303") is not kept either.
TEST(SP390_TCPEdit, RawCopiesShareOneStampAndNameTheirRecordCode)
{
    Spiro s;
    s.h.ctx.settings.log = "1";
    s.Text("0000", "CONTROL");
    s.Text("0101", kSubject);
    s.Text("0104", "NOTHING");
    s.Text("0201", kResults);
    s.Dat("0303", 1, VcCurve(10, {1}));
    s.Run();
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(s.h.ctx.baseFolder) / "Slog"))
        if (e.is_regular_file())
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"3130-01-202612161020300000_0000.txt", "3130-01-202612161020300000_0101.txt",
                                               "3130-01-202612161020300000_0201.txt"}));
}

TEST(SP390_TCPEdit, FemaleLungAgeJudgementMarksAndARecordWithoutFields)
{
    Spiro s;
    s.h.ctx.settings.log = "1";
    s.Text("0101", "IDNO.\t\t5\r\nDATE\t\t2026-12-16\r\nTIME\t\t10:20:30\r\nGENDER\t\t2\r\nHEIGHT\tcm\t160\r\n");
    // The first line's name is read only when it is VC, FVC or MVV.
    s.Text("0201", "VC\tL\t4.00\t3.80\t95\t\t\t0\r\n"
                   "FEV1\tL\t3.0\t2.5\t85\t2.6\t88\t0\r\n"
                   "FEV1%G\t%\t80\t75\t\t76\t\t0\r\n"
                   "F(%VC)\t\t\t3\t\t\t\t0\r\n");
    s.Text("0202", "no fields at all");
    s.Run();
    EXPECT_EQ(Field(s.h.Lines(), "肺年齢", 13, s.h), "46.136");
    EXPECT_EQ(Field(s.h.Lines(), "F(%VC)", 13, s.h), "(none)") << "a judgement writes no result line";
    const auto sides = s.h.SideFileTexts();
    ASSERT_EQ(sides.size(), 1u);
    EXPECT_NE(sides[0].find("F(%VC),,,,,,,0"), std::string::npos) << sides[0];  // code 3: no mark
    EXPECT_EQ(sides[0].find("no fields"), std::string::npos);
    // The record without fields is still saved raw, under its own code.
    bool raw = false;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(s.h.ctx.baseFolder) / "Slog"))
        raw = raw || e.path().filename().string().ends_with("_0202.txt");
    EXPECT_TRUE(raw);
}

TEST(SP390_TCPEdit, SecondSubjectMissingSubjectAndMissingControlFile)
{
    Spiro two;
    two.Text("0101", kSubject);
    two.Text("0201", kResults);
    two.Text("0101", "IDNO.\t\t77\r\nDATE\t\t2026-12-17\r\n");
    two.Text("0201", kResults);
    two.Run();
    const auto files = two.h.Files();
    ASSERT_EQ(files.size(), 2u);  // the first examination is handed over, not lost
    EXPECT_EQ(two.h.SideFileTexts().size(), 2u);
    // One closing line for the transmission, naming the patient its end left.
    EXPECT_EQ(qz::parsers::test::ClosingLinesOf(two.h.pane), std::vector<std::string>{"出力完了(Write) -- 3130-77-K"});

    Spiro none;
    none.Text("0201", kResults);
    none.Run();
    ASSERT_EQ(none.h.Lines().size(), 1u);
    EXPECT_EQ(none.h.Lines()[0].rfind("ERROR:", 0), 0u);

    Spiro missing;
    fs::remove(missing.folder() / "c3130_9999.txt");
    missing.Text("0101", kSubject);
    auto r = missing.Run();
    EXPECT_TRUE(r.handedOver.empty());
    const auto logged = std::find_if(missing.h.pane.begin(), missing.h.pane.end(), [](const std::string& l) {
        return l.rfind("ERROR:制御ファイルデータなし(c3130_9999.txt)3130-0-0:", 0) == 0;
    });
    EXPECT_NE(logged, missing.h.pane.end());
    // What came is kept whatever the slot's Log says: the program goes on with the next transmission.
    bool kept = false;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(missing.h.ctx.baseFolder) / "Slog")) {
        std::string bytes;
        kept = kept || (e.is_regular_file() && qz::ReadFileBytes(e.path(), bytes) && bytes.find("IDNO.") != std::string::npos);
    }
    EXPECT_TRUE(kept);
}

TEST(SP390_TCPEdit, SubjectKeywordsCodesAndTheFvcCurve)
{
    Spiro s;
    s.h.ctx.patientId = "999";  // applied only through an IDNO. field
    s.Text("0101", "DATE\t\t2026-12-16\r\nTIME\t\t10:20:30\r\n"
                   "GENDER\t\t3\r\nHEIGHT\tcm\t170\r\nSMOKING\t\t3\r\nKANKI\t\t7\r\nCOPD\t\tX\r\nJINPAI\t\t1\r\n"
                   "PSMK_YEAR\tyear\t12\r\nPSMOKE\t\t1\r\nF_%VC\t\t0.85F_FEV1%G\r\nLAGE\t\t40\r\n");
    s.Text("0201", kResults);
    s.Dat("0302", 1, FvcCurve(1, 10000, 10000, {{5, 2}, {7, 3}, {65535, 65534}}));
    s.Run();
    const auto lines = s.h.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(s.h.Fields(0)[3], "0");  // no IDNO.: the command line's patient is not taken
    const auto sides = s.h.SideFileTexts();
    ASSERT_EQ(sides.size(), 1u);
    const std::string& side = sides[0];
    // A DATE before MACHINE and IDNO. writes their two held lines empty.
    EXPECT_EQ(side.rfind(",,\r\n,,\r\nDATE,2026-12-16,\r\nTIME,10:20:30,\r\n", 0), 0u) << side;
    for (const char* want : {"GENDER,,\r\n", "SMOKING,,\r\n", "KANKI,未判定(判定不能),\r\n", "COPD,,\r\n",
                             "JINPAI,F(+),\r\n", "PSMK_YEAR,12,year\r\n", "PSMOKE,あり,\r\n", "F_%VC,0.85,\r\n"})
        EXPECT_NE(side.find(want), std::string::npos) << want << "\n" << side;
    EXPECT_EQ(side.find("\r\nSMK_YEAR"), std::string::npos);
    // Value fields are tested too: F_%VC's value ends with the next keyword, whose text is the
    // LAGE field after it; LAGE itself writes nothing.
    EXPECT_NE(side.find("\r\nF_FEV1%G,,LAGE\r\n"), std::string::npos);
    EXPECT_EQ(side.find("\nLAGE"), std::string::npos);
    // GENDER 3 emptied the held sex: no lung age is judged for the results.
    EXPECT_EQ(Field(lines, "肺年齢", 13, s.h), "(none)");
    EXPECT_NE(side.find("QZB-FVC-START\r\n0,5\r\n1,7\r\n-3,0\r\nQZB-FVC-END\r\n"), std::string::npos) << side;
}

// A curve whose scale times a sample goes beyond 32-bit whole numbers is refused alone: no curve
// section, a log line; the examination's results and the other curves still go over.
TEST(SP390_TCPEdit, CurveScaledBeyond32BitsIsRefusedAlone)
{
    Spiro s;
    s.Text("0101", kSubject);
    s.Text("0201", kResults);
    s.Dat("0301", 1, VcCurve(65535, {65535, 0}));                  // 65535 x 65535
    s.Dat("0302", 1, FvcCurve(1, 65535, 10000, {{32896, 2}}));     // 65535 x 32896
    s.Dat("0401", 1, VcCurve(32767, {65535, 0}));                  // 32767 x 65535 fits
    s.Run();
    EXPECT_FALSE(s.h.Lines().empty());
    const auto sides = s.h.SideFileTexts();
    ASSERT_EQ(sides.size(), 1u);
    EXPECT_EQ(sides[0].find("QZB-VC-START\r\n"), std::string::npos) << sides[0];
    EXPECT_EQ(sides[0].find("QZB-FVC-START"), std::string::npos) << sides[0];
    EXPECT_NE(sides[0].find("QZB-VC-START(投薬後)\r\n0,0\r\n"), std::string::npos) << sides[0];
    std::size_t refused = 0;
    for (const std::string& line : s.h.pane) refused += line.find("波形値範囲超過") != std::string::npos;
    EXPECT_EQ(refused, 2u);
}

} // namespace
