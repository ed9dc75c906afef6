// Spirometers: block walks, result lines, the report beside them and its curve sections.
#include "tests/capture/parsers/PaneClosing.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/UnreadableFile.h"
#include "capture/common/ProcessNames.h"

#include "capture/common/BlockFile.h"
#include "capture/common/StartTables.h"
#include "capture/parsers/spirometer/SpirometerParsers.h"
#include "capture/parsers/spirometer/SpiroItems.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "capture/parsers/spirometer/SpiroWords.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;
using spirometer::BlockListNumbers;
using spirometer::HI101Edit;
using spirometer::SP350Edit;
using spirometer::HI801ModeOf;
using spirometer::NumberText;
using spirometer::SignedWord;
using spirometer::WordBlock;

// Cuts at CR LF. A line end at the very end adds no empty line, an empty line in between is kept,
// and a last piece without a line end still counts: "a\r\n\r\nb" gives "a", "" and "b". An empty
// text gives no line at all, which is how an empty report is recognised.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Builds the bytes of a curve block, each number as low byte then high byte, so 1948 becomes 9C
// 07. Bits above the sixteenth are dropped.
std::string Words(std::initializer_list<unsigned> words)
{
    std::string b;
    for (unsigned w : words) {
        b += static_cast<char>(w & 0xFF);
        b += static_cast<char>((w >> 8) & 0xFF);
    }
    return b;
}

std::vector<std::string> Cut(const std::string& line) { return qz::Split(line, ','); }

// A spirometer reception: block files in the instrument's block folder, one run, the report read
// back.
struct Spiro {
    // `h` has to stand before `folder`: members are initialised in the order they are declared,
    // and the folder's path is built from the context of `h`.
    Harness h;
    fs::path folder;

    Spiro(const std::string& code, const std::string& blockFolder)
        : h(code), folder(fs::path(h.ctx.baseFolder) / capture::ProcessName(h.ctx, capture::Kept::BlockFolder, blockFolder))
    {
        // The block folder is created by the constructor, so a test may leave blocks out and still
        // run the parser on an existing but empty folder.
        fs::create_directories(folder);
    }
    void Text(const std::string& name, const std::string& line)
    {
        // Text blocks are converted to code page 932 and ended with one CR LF. For bytes that are
        // no valid text, or for a block without a line end, use Bytes, which writes what it is
        // given.
        ASSERT_TRUE(WriteFileAtomic(folder / name, ToCp932(line + "\r\n")));
    }
    void Bytes(const std::string& name, const std::string& bytes) { ASSERT_TRUE(WriteFileAtomic(folder / name, bytes)); }
    ParseReport Run(std::vector<std::string> records = {})
    {
        // The report folder is emptied first, so Side finds only what this run wrote. The block
        // files are left alone: a second Run reads the same examination again, which several tests
        // rely on.
        std::error_code ec;
        fs::remove_all(h.ctx.jyusinDataPath2, ec);
        return h.Run(std::move(records));
    }
    // The report of the last run.
    std::vector<std::string> Side() const
    {
        // Expects exactly one file in the report folder. An empty report is a file too and gives
        // an empty list, but a report that was never written fails here, so a test that expects
        // none must look at the folder itself. The error code turns a folder that does not exist
        // into zero files instead of an exception.
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(h.ctx.jyusinDataPath2, ec))
            files.push_back(e.path());
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1)
            return {};
        std::string bytes;
        ReadFileBytes(files.front(), bytes);
        return SplitLines(FromCp932(bytes));
    }
    // Gives the first file found, which is the report as long as Run emptied the folder before.
    // Unlike Side it takes no error code, so the folder must exist or the iterator throws.
    fs::path SidePath() const
    {
        for (const auto& e : fs::directory_iterator(h.ctx.jyusinDataPath2))
            return e.path();
        return {};
    }
    bool Logged(const std::string& text) const
    {
        return std::any_of(h.pane.begin(), h.pane.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // True when a raw copy in Slog holds `bytes`.
    bool KeptRaw(const std::string& bytes) const
    {
        // Walks the whole tree under Slog and compares raw bytes, so blocks that are no valid text
        // can be looked for as well. A folder that does not exist ends the walk at once and counts
        // as nothing kept.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(fs::path(h.ctx.baseFolder) / "Slog", ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::string held;
            if (it->is_regular_file() && ReadFileBytes(it->path(), held) && held.find(bytes) != std::string::npos)
                return true;
        }
        return false;
    }
    // The report cannot be written: none of the reception's lines goes over and no completion is
    // said; the result file stays unfinished. The report's folder is then as before.
    void ExpectAReportThatCannotBeWrittenToKeepTheReception()
    {
        // Call this last in a test: it runs the blocks still lying in the folder once more, then
        // empties the pane and deletes Slog. Report path and log setting are saved here and put
        // back below.
        const std::string side = h.ctx.jyusinDataPath2, log = h.ctx.settings.log;
        const fs::path blocker = fs::path(h.ctx.baseFolder) / "blocker";
        // The report's folder is placed beneath a plain file. No directory can be created there,
        // so writing the report fails whatever rights the process has.
        ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
        h.ctx.jyusinDataPath2 = (blocker / "side").string();
        h.ctx.settings.log = "0";
        h.pane.clear();
        // This goes to the harness directly. The Run of this struct would first clear the report
        // folder, which for the length of this check is the path beneath the blocker.
        const ParseReport r = h.Run({});
        EXPECT_TRUE(r.handedOver.empty());
        EXPECT_FALSE(Logged("出力完了"));
        h.ctx.jyusinDataPath2 = side;
        h.ctx.settings.log = log;
        h.pane.clear();
        fs::remove(blocker);
        std::error_code ec;
        fs::remove_all(fs::path(h.ctx.baseFolder) / "Slog", ec);
    }
    // Counts every regular file below Slog. A test with the log setting "0" uses it to see that
    // refused data is kept although the slot keeps none.
    std::size_t RawCopies() const
    {
        std::size_t n = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(fs::path(h.ctx.baseFolder) / "Slog", ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            n += it->is_regular_file() ? 1 : 0;
        return n;
    }
};

// Lines of the report between a start marker and its end marker.
std::vector<std::string> Section(const std::vector<std::string>& side, const std::string& start, const std::string& end)
{
    auto a = std::find(side.begin(), side.end(), start);
    auto b = std::find(a, side.end(), end);
    EXPECT_NE(a, side.end()) << start;
    EXPECT_NE(b, side.end()) << end;
    if (a == side.end() || b == side.end())
        return {"<missing>"};
    return {a + 1, b};
}

// ---- shared pieces -------------------------------------------------------------------------------

TEST(SpiroLibrary, NumbersWordsAndModes)
{
    struct Num {
        double v;
        int digits;
        std::string text;
    };
    // Numbers are written in plain decimal form, never with an exponent: 1e-7 becomes 0.0000001.
    // Fifteen digits hide the binary rest of 0.1 + 0.2, and seven do so for a float. Trailing
    // zeros go and minus zero is written 0. 4294836225 is 65535 x 65535.
    for (const Num& c : std::vector<Num>{{0.1, 15, "0.1"}, {2.50, 15, "2.5"}, {0, 15, "0"}, {-0.37, 15, "-0.37"},
                                          {0.1 + 0.2, 15, "0.3"}, {-0.0, 15, "0"}, {12, 15, "12"},
                                          {1e-7, 15, "0.0000001"}, {static_cast<float>(0.3), 7, "0.3"},
                                          {static_cast<float>(12.34), 7, "12.34"}, {4294836225.0, 15, "4294836225"}})
        EXPECT_EQ(NumberText(c.v, c.digits), c.text) << c.v;

    // Here the number says how many decimals are kept at most, not how many digits: 12 with four
    // decimals stays 12, and -30.000000000000004 with none becomes -30.
    for (const Num& c : std::vector<Num>{{0.1, 2, "0.1"}, {2.50, 2, "2.5"}, {0, 2, "0"}, {-0.37, 2, "-0.37"},
                                          {-0.0, 2, "0"}, {12, 4, "12"}, {0.0005, 4, "0.0005"}, {-30.000000000000004, 0, "-30"},
                                          {static_cast<float>(0.3), 2, "0.3"}, {1234567.89, 2, "1234567.89"}})
        EXPECT_EQ(spirometer::RoundedText(c.v, c.digits), c.text) << c.v;

    // The quick paths write what the plain 15-digit form writes.
    std::mt19937 rng(7);
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        // Adding 0.1 again and again gathers rounding errors on purpose, which yields values whose
        // fifteen-digit form is harder to get right than that of typed-in numbers.
        sum += 0.1;
        const double values[] = {sum, -sum * 3.7, std::ldexp(static_cast<double>(rng()), -static_cast<int>(rng() % 40)),
                                 static_cast<double>(rng() % 100000) / 100};
        for (double v : values) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", v);
            // Values that printf writes with an exponent are left out, since NumberText never uses
            // that form and the two texts would differ without a fault.
            if (std::string(buf).find('e') == std::string::npos)
                ASSERT_EQ(NumberText(v), buf) << v;
        }
    }

    // Words are the little-endian pairs the hex-text helper gives; an odd last byte stands alone.
    const WordBlock b = WordBlock::FromBytes(std::string("\x34\x12\xFF\xFF\x07", 5));
    EXPECT_EQ(b.Words(), 3u);
    EXPECT_EQ(b.Word(0), 4660);
    EXPECT_EQ(b.Word(1), 65535);
    EXPECT_EQ(b.Word(2), 7);
    EXPECT_EQ(b.At(100), 0);
    // Checks the word reader against the helper that works on hex text: the low byte is the first
    // argument, the high byte the second.
    for (unsigned lo : {0u, 0x0Fu, 0x80u, 0xFFu})
        for (unsigned hi : {0u, 0x12u, 0xFFu}) {
            char l[3], h[3];
            std::snprintf(l, sizeof l, "%02X", lo);
            std::snprintf(h, sizeof h, "%02X", hi);
            EXPECT_EQ(WordBlock::FromBytes(std::string{static_cast<char>(lo), static_cast<char>(hi)}).Word(0),
                      capture::HexWordValue(l, h));
        }

    // The sign rule of the curve blocks, kept as the instruments' software has it.
    EXPECT_EQ(SignedWord(32896), 32896);
    EXPECT_EQ(SignedWord(32897), -32638);
    EXPECT_EQ(SignedWord(65535), 0);

    // Mode B needs all four fields after the first to be exactly "0". A 1 in any of them, too few
    // fields as in "05,0,0", or a blank before the zero as in "05, 0,0,0,0" gives H. Further
    // fields, like the 7, do not matter.
    EXPECT_EQ(HI801ModeOf("05,1,0,0,0,x"), "H");
    EXPECT_EQ(HI801ModeOf("05,0,0,0,1"), "H");
    EXPECT_EQ(HI801ModeOf("05,0,0,0,0,7"), "B");
    EXPECT_EQ(HI801ModeOf("05,0,0"), "H");
    EXPECT_EQ(HI801ModeOf("05, 0,0,0,0"), "H");
}

TEST(SpiroLibrary, BlockListWalk)
{
    // The list begins after 27 characters: one control byte, nine characters and seventeen blanks.
    // Each place in it is four characters wide.
    const std::string head = "\x01" "xxxxx0000" + std::string(17, ' ');  // 27 characters
    struct Case {
        std::string list;
        std::vector<std::string> numbers;
    };
    std::string full;
    std::vector<std::string> hundred;
    for (int k = 1; k <= 101; ++k) {
        char e[5];
        std::snprintf(e, sizeof e, "%04d", k);
        full += e;
        if (k <= 100)
            hundred.push_back(e);
    }
    // A blank place ends the walk, except that a blank first place is passed over; two blank
    // places at the start therefore give nothing. Places that are no number, such as AB12, are
    // skipped and the walk goes on. At most 100 places are looked at, and the blank first one
    // counts: with it only 99 numbers of the long list remain.
    const Case cases[] = {
        {"010101020201030103020303    0102", {"0101", "0102", "0201", "0301", "0302", "0303"}},
        {"    0101    0102", {"0101"}},
        {"0101AB1209990102", {"0101", "0999", "0102"}},
        {"        0101", {}},
        {"", {}},
        {full, hundred},
        {"    " + full, std::vector<std::string>(hundred.begin(), hundred.begin() + 99)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlockListNumbers(head + c.list), c.numbers) << c.list;
}

// ---- SP-350COPD ----------------------------------------------------------------------------------

std::string Control(const std::string& list) { return "\x01" "23450000" + std::string(18, ' ') + list; }
// Ten characters stand before the content: the control byte, five characters and the four-digit
// block number. The parsers find the first name by that distance.
std::string TextBlock(const std::string& number, const std::string& content) { return "\x02" "XYZ01" + number + content; }

// Puts the five header words at byte 10 and the samples at byte `first`, which the tests set to 48
// for VC and MVV blocks and 54 for FVC blocks. `first` must be at least 20, or the header words
// would not fit before the samples.
std::string Sp350Curve(unsigned n, unsigned s, unsigned ka, unsigned kb, std::size_t first,
                       std::initializer_list<unsigned> words)
{
    std::string b(first, '\0');
    const std::string head = Words({n, s, 0, ka, kb});
    b.replace(10, head.size(), head);
    return b + Words(words);
}

TEST(SP350, ReceptionGivesResultLinesAndReport)
{
    Spiro s("0150", "c150");
    s.h.ctx.entryKey = "K77";
    // Seven blocks are listed, but for the last one, 0105, no file is written. It adds nothing to
    // lines or report and does not stop the reception.
    s.Text("c150_0000.txt", Control("0101010202010301030203030105"));
    s.Text("c150_0101.txt", TextBlock("0101", "MACHINE\t \tSP350\tIDNO.\t \t00123\tDATE\t \t2020-04-16\tTIME\t \t10:23\tGENDER\t \t1"));
    s.Text("c150_0102.txt", TextBlock("0102", "fine, as usual"));
    // Each group has seven fields: name, unit, predicted, measured, percentage and two more. The
    // measured value comes first in the report, and F(%VC) sends a code that becomes (+).
    s.Text("c150_0201.txt", TextBlock("0201", "VC\tL\t4.10\t3.52\t85.9\tx\ty\tF(%VC)\t\t\t1\t\t\t\tFEV1\tL\t3.00\t2.50\t83\t\t"));
    // With the scale 10, sample 300 is drawn at (500 - 300) x 10 / 10000 = 0.2 and sample 0 at
    // 0.5; the time goes on by 10 / 100 = 0.1.
    s.Bytes("c150_0301.dat", Sp350Curve(3, 10, 0, 0, 48, {500, 300, 0}));
    // FVC samples come in pairs of flow and volume. The second header word, 1, names the sample
    // whose volume 250 becomes zero. The pair 32897, 65535 reads as -32638 and 0 by the sign rule,
    // which gives the flow -3.26 and the volume (0 - 250) / 10000, rounded to -0.03.
    s.Bytes("c150_0302.dat", Sp350Curve(2, 1, 1, 1, 54, {100, 250, 32897, 65535}));
    s.Bytes("c150_0303.dat", Sp350Curve(3, 20, 0, 0, 48, {500, 300, 0}));
    ParseReport r = s.Run();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    EXPECT_FALSE(r.failed);
    const fs::path side = s.SidePath();
    const std::string tail = ",HVM," + side.string() + ",,";
    EXPECT_EQ(s.h.Lines(), (std::vector<std::string>{
                               "20200416,1023,K77,123,0150,Analyser,000000,0150010,VC,,,,,3.52,L" + tail,
                               "20200416,1023,K77,123,0150,Analyser,000000,0150020,Pred.VC,,,,,4.10,L" + tail,
                               "20200416,1023,K77,123,0150,Analyser,000000,0150030,%VC,,,,,85.9,%" + tail,
                               "20200416,1023,K77,123,0150,Analyser,000000,0150050,FEV1.0,,,,,2.50,L" + tail,
                               "20200416,1023,K77,123,0150,Analyser,000000,0150060,FEV1.0%,,,,,83,%" + tail,
                           }));
    // The comma in the technician's comment is written full width in the report, so the row keeps
    // its number of columns. The patient ID stays 00123 here, while the result lines carry 123.
    EXPECT_EQ(s.Side(), (std::vector<std::string>{
                            "MACHINE,SP350,", "IDNO.,00123,", "DATE,2020-04-16,", "TIME,10:23,", "GENDER,男性,",
                            "技師コメント,fine， as usual",
                            "VC,3.52,4.10,85.9,L", "F(%VC),(+),,,", "FEV1,2.50,3.00,83,L",
                            "QZB-VC-START", "0,0", "0.1,0.2", "0.2,0.5", "QZB-VC-END",
                            "QZB-FVC-START", "0,0.01", "-0.03,-3.26", "QZB-FVC-END",
                            "QZB-MVV-START", "0,0", "0.05,0.4", "0.1,1", "QZB-MVV-END",
                        }));
    EXPECT_TRUE(s.Logged("出力完了(Write) -- 0150-123-K77:"));
    EXPECT_EQ(r.kanjyaId, "123");
    EXPECT_EQ(r.entryKey, "K77");
    s.ExpectAReportThatCannotBeWrittenToKeepTheReception();
}

TEST(SP350, KeywordRecordRules)
{
    struct Case {
        std::string content, idEntry, patient;
        std::vector<std::string> side;
        std::string kanjyaId;
    };
    // Codes outside their table show as text of their own: 7 and -1 give "not determined" for
    // KANKI, and a letter gives an empty text, as does 3 for SMOKING. For the patient, a P9 from
    // the operator goes before the block's IDNO., ID entry mode 2 leaves the field empty, and a
    // block without IDNO. gives 0.
    const Case cases[] = {
        // A value field is tested for keywords as well: the model name makes a COPD line.
        {"MACHINE\t \tSP-350COPD\tx\t2", "0", "", {"MACHINE,SP-350COPD,", "COPD,中等症,x"}, "0"},
        {"KANKI\t%\t7\tKANKI\t\t-1\tKANKI\t\tA\tSMOKING\t\t3\tPSMK_YEAR\ty\t12", "0", "",
         {"KANKI,未判定(判定不能),%", "KANKI,未判定(判定不能),", "KANKI,,", "SMOKING,,", "PSMK_YEAR,12,y"}, "0"},
        {"IDNO.\t\t00123", "2", "", {"IDNO.,00123,"}, ""},
        {"IDNO.\t\t00123", "0", "P9", {"IDNO.,00123,"}, "P9"},
        {"AGE\t\t61", "2", "P9", {"AGE,61,"}, "0"},
    };
    for (const Case& c : cases) {
        // Each case gets a new fixture, so no patient, date or block of the case before can reach
        // this one.
        Spiro s("0150", "c150");
        s.h.ctx.settings.idEntry = c.idEntry;
        s.h.ctx.patientId = c.patient;
        s.Text("c150_0000.txt", Control("01010201"));
        s.Text("c150_0101.txt", TextBlock("0101", c.content));
        // A measurement block is added to every case only because the patient is read from a
        // result line, and a reception without an item writes none.
        s.Text("c150_0201.txt", TextBlock("0201", "VC\tL\t4.10\t3.52\t85.9\t\t"));
        s.Run();
        std::vector<std::string> side = s.Side();
        // Side must not be empty here; the VC block guarantees the one row that is taken off.
        side.pop_back();  // the VC line
        EXPECT_EQ(side, c.side) << c.content;
        EXPECT_EQ(s.h.Fields(0)[3], c.kanjyaId) << c.content;
        // Without block 0101 dates the lines carry none of an earlier examination.
        EXPECT_EQ(s.h.Fields(0)[0], "");
    }
}

TEST(SP350, MeasurementGroupsAndDamagedBlocksGoOn)
{
    Spiro s("0150", "c150");
    s.Text("c150_0000.txt", Control("0101010202010202020303010303"));
    // A keyword among the last two fields, a short comment, a group cut short, an MVV scale of 0.
    s.Text("c150_0101.txt", TextBlock("0101", "AGE\t\t61\tHEIGHT\t"));
    s.Text("c150_0102.txt", "short");
    // Three groups: FEV1 as the first name gives a row with an empty name and no result line,
    // FEV1%G without values still gives its row and line, and PEFR ends before its seventh field
    // and is passed over with a log line.
    s.Text("c150_0201.txt", TextBlock("0201", "FEV1\tL\t3.0\t2.1\t70\t\t\tFEV1%G\t%\t\t\t\t\t\tPEFR\tL/s\t5"));
    s.Text("c150_0202.txt", TextBlock("0202", "FVC\tL\t4\t0\t\t\t\tF(%VC)\t\t\t5\t\t\t"));
    s.Text("c150_0203.txt", "VC\tL\t1\t2\t3");  // no block number before the name: not read
    // A block of 40000 bytes is passed over whole: the report has no VC section at all for it, not
    // even an empty one.
    s.Bytes("c150_0301.dat", std::string(40000, '\x01'));
    s.Bytes("c150_0303.dat", Sp350Curve(2, 0, 0, 0, 48, {1, 2}));
    ParseReport r = s.Run();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(s.Side(), (std::vector<std::string>{"AGE,61,", ",2.1,3.0,70,L", "FEV1%G,,,,%", "FVC,0,4,,L", "F(%VC),,,,"}));
    const auto lines = s.h.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // An empty value still gives its line; a measured 0 stays 0.
    EXPECT_EQ(s.h.Fields(0)[8], "FEV1.0%G");
    EXPECT_EQ(s.h.Fields(0)[13], "");
    EXPECT_EQ(s.h.Fields(1)[13], "0");
    // Six blocks or keywords are logged, and the same six lead to the raw copies counted below.
    // The slot's setting does not matter for them, so nothing that was skipped is lost.
    for (const char* what : {"HEIGHT", "c150_0102", "c150_0201", "c150_0203 測定項目名不正", "c150_0301", "c150_0303"})
        EXPECT_TRUE(s.Logged(what)) << what;
    // What was passed over is kept as raw data although the slot keeps none.
    EXPECT_EQ(s.RawCopies(), 6u);
}

TEST(SP350, CurveSections)
{
    struct Case {
        std::string name;
        std::string block;
        std::vector<std::string> points;
    };
    // For VC, sample 300 at scale 20 gives 200 x 20 / 10000 = 0.4. For FVC the second header word
    // picks the sample whose volume is the origin: 0 picks none, so 10 and 20 stay; 1 picks the
    // first, so 2 becomes 0; 2 with only one sample lies outside and changes nothing.
    const Case cases[] = {
        {"0301", Sp350Curve(3, 20, 0, 0, 48, {500, 300, 0}), {"0,0", "0.2,0.4", "0.4,1"}},
        {"0302", Sp350Curve(2, 0, 10000, 10000, 54, {32896, 10, 65535, 20}), {"10,32896", "20,0"}},
        {"0302", Sp350Curve(1, 1, 10000, 10000, 54, {1, 2}), {"0,1"}},
        {"0302", Sp350Curve(1, 2, 10000, 10000, 54, {1, 2}), {"2,1"}},
        {"0301", Sp350Curve(0, 10, 0, 0, 48, {5}), {}},
        {"0301", Sp350Curve(2, 10, 0, 0, 48, {}), {"0,0", "0.1,0"}},  // points past the end read 0
        // MVV: the time goes on by 1 / s, the volume as for VC.
        {"0303", Sp350Curve(3, 20, 0, 0, 48, {500, 300, 0}), {"0,0", "0.05,0.4", "0.1,1"}},
    };
    for (const Case& c : cases) {
        Spiro s("0150", "c150");
        // The control list holds only the curve's number, so the section is the whole report and
        // the kind can be read from the last digit of the block.
        s.Text("c150_0000.txt", Control(c.name));
        s.Bytes("c150_" + c.name + ".dat", c.block);
        s.Run();
        const std::string kind = c.name == "0301" ? "VC" : c.name == "0302" ? "FVC" : "MVV";
        EXPECT_EQ(Section(s.Side(), "QZB-" + kind + "-START", "QZB-" + kind + "-END"), c.points) << c.name;
    }
    // A curve block that is not there gives an empty section and is not created.
    Spiro s("0150", "c150");
    s.Text("c150_0000.txt", Control("0303"));
    s.Run();
    EXPECT_EQ(s.Side(), (std::vector<std::string>{"QZB-MVV-START", "QZB-MVV-END"}));
    // Reading a block must not leave an empty file behind: a later run would take it for a block
    // that was received.
    EXPECT_FALSE(fs::exists(s.folder / "c150_0303.dat"));
    EXPECT_TRUE(s.h.Files().empty()); // no line: no empty result goes over
}

TEST(SP350, ControlFileAndCode0400)
{
    {
        Spiro s("0150", "c150");
        // Without a control file this parser stays silent, in contrast to the SP-370, which logs
        // an error for the same case.
        EXPECT_TRUE(s.Run().handedOver.empty());  // no control file: nothing at all
        EXPECT_TRUE(s.h.pane.empty());
    }
    {
        // A full list of 100 entries still finishes and hands over.
        Spiro s("0150", "c150");
        // One hundred entries fill the list completely, so there is no blank place to end the
        // walk; the limit on places has to do it.
        std::string list;
        for (int k = 0; k < 100; ++k)
            list += "0999";
        s.Text("c150_0000.txt", "old line\r\n" + Control(list));
        s.h.ctx.settings.log = "1";
        ParseReport r = s.Run();
        EXPECT_TRUE(r.handedOver.empty()); // no line: no empty result goes over
        EXPECT_EQ(s.RawCopies(), 1u);
    }
    {
        Spiro s("0150", "c150");
        s.Text("c150_0000.txt", Control("0201"));
        s.Text("c150_0201.txt", TextBlock("0201", "VC\tL\t4.10\t3.52\t85.9\t\t"));
        ParseReport r = s.Run();
        ASSERT_EQ(r.handedOver.size(), 1u);
        EXPECT_EQ(Cells(s.h.Fields(0), {8, 14}), (std::vector<std::string>{"0150010", "3.52"}));
        // The run names its work file first, the report second and the hand-over file last.
        const std::string report = fs::path(s.h.Fields(0)[16]).filename().string();
        // The last thirteen characters are a running number of five digits and "~QZB.csv". The
        // numbers fix the order in which the names are drawn, so creating the report name before
        // the work file would change both files' names.
        EXPECT_EQ(report.substr(report.size() - 13), "00002~QZB.csv");
        const std::string moved = r.handedOver[0].filename().string();
        EXPECT_EQ(moved.substr(moved.size() - 13), "00003~QZB.csv");
    }
    {
        // The SP-770COPD's record leaves no blocks: the examination an SP-350COPD left in the same
        // folder is not filed again under 0400 and this patient; the record is kept, the reception refused.
        Spiro s("0400", "c150");
        s.h.ctx.patientId = "777";
        s.h.ctx.settings.log = "0";
        s.Text("c150_0000.txt", Control("0201"));
        s.Text("c150_0201.txt", TextBlock("0201", "VC\tL\t4.10\t3.52\t85.9\t\t"));
        // For 0400 the examination arrives as a record passed to Run, not as blocks. The block
        // files written above are only there to prove that they are left unread and undeleted.
        ParseReport r = s.Run({"SP-770 RECORD"});
        ASSERT_EQ(r.handedOver.size(), 1u);
        EXPECT_TRUE(r.errorLine);
        ASSERT_EQ(s.h.Lines().size(), 1u);
        EXPECT_EQ(s.h.Lines()[0].rfind("ERROR:受信データ異常。", 0), 0u) << s.h.Lines()[0];
        EXPECT_EQ(s.RawCopies(), 1u);
        EXPECT_TRUE(fs::exists(s.folder / "c150_0201.txt"));
    }
}

// SP350Edit reads block files for the SP-350COPD (0150) and one plain record for the SP-770COPD
// (0400): each code runs it with its own registration, never with the other's.
TEST(SP350, EachCodeRunsWithItsOwnRegistration)
{
    // The same function is registered under two codes with different input kinds. A lookup by
    // function alone would be ambiguous, so both keys count, and looking up by the function's name
    // must lead to the same entry. A function that does not belong to the code gives a null
    // pointer.
    ASSERT_NE(FindMember("0150", SP350Edit), nullptr);
    ASSERT_NE(FindMember("0400", SP350Edit), nullptr);
    EXPECT_EQ(FindMember("0150", SP350Edit)->input, ParserInput::BlockFiles);
    EXPECT_EQ(FindMember("0400", SP350Edit)->input, ParserInput::Records);
    EXPECT_EQ(FindMember("0400", "SP350Edit"), FindMember("0400", SP350Edit));
    EXPECT_EQ(FindMember("0400", HI101Edit), nullptr);

    // A 0400 reception of a record beside bytes that did not decode: a parser of records reads
    // none of those bytes, so the frame refuses them (raw copy, error line) before the parser runs.
    // Run as a block reader they would go nowhere.
    Spiro s("0400", "c150");
    s.h.ctx.settings.log = "0";
    ParseInput input;
    input.records = {"SP-770 RECORD"};
    // Each undecoded piece is the raw bytes together with the reason that is reported. 0x82
    // followed by 0xFF is no Shift_JIS character.
    input.undecoded = {{"\x82\xFF", "受信データの文字コードが不正です"}};
    const ParseReport r = s.h.RunInput(SP350Edit, input);
    EXPECT_TRUE(r.errorLine);
    EXPECT_EQ(s.RawCopies(), 2u);  // the record SP350Edit refuses for 0400, and the bytes
}

// ---- HI-101 --------------------------------------------------------------------------------------

std::string Fields(const std::vector<std::string>& v)
{
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i)
        out += (i ? "," : "") + v[i];
    return out;
}

// Gives the first `size` fields of a standard HI-101 record. A larger size adds empty fields, a
// smaller one cuts the record short; the std::min keeps the copy inside the shorter of the two.
std::vector<std::string> Hi101Record(std::size_t size)
{
    std::vector<std::string> v(size);
    const std::vector<std::string> head = {"x", "y", "2024", "4", "5", "9", "7", "00-0123", "z", "2", "1", "0",
                                           "45", "170", "60", "120/80", "36.5", "40", "q", "1.8", "3.52", "3.80",
                                           "93", "2.1", "2.2"};
    std::copy_n(head.begin(), std::min(size, head.size()), v.begin());
    return v;
}

TEST(HI101, ExaminationGivesResultLinesReportAndWaveform)
{
    Spiro s("0230", "c230");
    s.h.ctx.entryKey = "E1";
    s.Text("c230_0001.txt", Fields(Hi101Record(25)));
    // Values of the second block are trimmed before they go on, so " 3.45 " becomes 3.45. The
    // field with a blank gives an empty row in the report. The letters x and y are shown in the
    // report but belong to no result item.
    s.Text("c230_0002.txt", "a,b, 3.45 , ,x,y,6");
    // After the VC curve one stray word and its marker are passed over. The MVV curve 500, 520,
    // 540 gives two points, 0 and 0.2, as its last word is not drawn. The VC curve after the drug
    // has a single sample, and the two curves behind it get empty sections.
    s.Bytes("c230_0003.dat", Words({300, 310, 305, 65535, 7, 65535, 2000, 1900, 65535, 2048, 1948, 65535, 500, 520,
                                    540, 65535, 400, 65535}));
    ParseReport r = s.Run();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    // Work file first, report second: the report carries the second number of the run.
    const std::string report = s.SidePath().filename().string();
    EXPECT_EQ(report.substr(report.size() - 13), "00002~QZB.csv");
    const std::string tail = ",HVM," + s.SidePath().string() + ",,";
    EXPECT_EQ(s.h.Lines(), (std::vector<std::string>{
                               "20240405,090700,E1,123,0230,Analyser,000000,0230040,FVC,,,,,3.52,L" + tail,
                               "20240405,090700,E1,123,0230,Analyser,000000,0230150,FVC(A),,,,,3.45,L" + tail,
                               "20240405,090700,E1,123,0230,Analyser,000000,0230160,FEV1.0(A),,,,,6,L" + tail,
                           }));
    // The report shows the time as 9:7:00 from the fields as they were sent, while the result
    // lines need fixed widths and carry 090700.
    EXPECT_EQ(s.Side(), (std::vector<std::string>{
                            "MACHINE,HI-101,", "DATE,2024-04-05,YYYY-MM-DD", "TIME,9:7:00,HH:MM:SS", "IDNO.,123,",
                            "GENDER,女性,", "RACE,白人,", "ADJUSTMENT,0,", "AGE,45,", "HEIGHT,170,cm", "WEIGHT,60,kg",
                            "B.P.,120/80,mmHg", "TEMP.,36.5,C", "HUMIDITY,40,%", "BSA,1.8,m2", "FVC,3.52,3.80,93,L",
                            "FVC(BD),3.45,,,L", "FVC(BD%),,,,%", "FEV0.5(BD),x,,,L", "FEV0.5(BD%),y,,,%", "FEV1(BD),6,,,L",
                            "QZB-VC-START", "0,0", "0.1,0.1", "0.2,0.05", "QZB-VC-END",
                            "QZB-FVC-START", "0,0", "1,1", "QZB-FVC-END",
                            "QZB-MVV-START", "0,0", "0.02,0.2", "QZB-MVV-END",
                            "QZB-VC-START(BD)", "0,0", "QZB-VC-END(BD)",
                            "QZB-FVC-START(BD)", "QZB-FVC-END(BD)",
                            "QZB-MVV-START(BD)", "QZB-MVV-END(BD)",
                        }));
    std::string hakei;
    // The waveform is also dumped as text beside the blocks, one word a line, markers included: 18
    // words make 18 lines and the fourth is the first 65535. The name carries the patient and the
    // harness's time of day.
    ASSERT_TRUE(ReadFileBytes(s.folder / "c230_123_102030_HAKEI.csv", hakei));
    EXPECT_EQ(SplitLines(hakei).size(), 18u);
    EXPECT_EQ(SplitLines(hakei)[3], "65535");
    s.ExpectAReportThatCannotBeWrittenToKeepTheReception();
}

TEST(HI101, ValueAndPatientRules)
{
    struct Value {
        std::string sent, written;  // "" written: no result line
    };
    // A sign of comparison is written full width, leading zeros go, and a value of only asterisks,
    // dashes or blanks gives no result line. A plain 0 is a measurement and is kept, and text such
    // as abc goes through unchanged.
    for (const Value& c : std::vector<Value>{{"3.10", "3.10"}, {"095", "95"}, {"0", "0"}, {"*", ""}, {"-------", ""},
                                              {" ", ""}, {"<0.10", "＜0.10"}, {">9", "＞9"}, {"abc", "abc"}}) {
        Spiro s("0230", "c230");
        auto v = Hi101Record(27);
        v[26] = c.sent;
        s.Text("c230_0001.txt", Fields(v));
        s.Run();
        const auto lines = s.h.AllLines();
        // The report shows what was sent whatever the result line makes of it.
        EXPECT_NE(std::find(s.Side().begin(), s.Side().end(), "FEV0.5,2.1,2.2,,L"), s.Side().end());
        // No waveform block is written in this test, so an error line is among all lines and must
        // not be counted. One result line is the FVC of the standard record; a second appears only
        // when field 26 gave a value.
        const std::size_t results = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("ERROR:", 0) != 0;
        });
        ASSERT_EQ(results, c.written.empty() ? 1u : 2u) << c.sent;
        if (!c.written.empty())
            EXPECT_EQ(Cut(lines[1])[13], c.written);
    }
    struct Patient {
        std::string field7, idEntry, patient, id;
    };
    // The hyphen is taken out of the ID and leading zeros go: 00-0123 becomes 123 and A-1 becomes
    // A1. An empty ID becomes 0. The operator's patient goes before the record's, and ID entry
    // mode 2 leaves the field empty.
    for (const Patient& c : std::vector<Patient>{{"00-0123", "0", "", "123"}, {"", "0", "", "0"}, {"A-1", "0", "", "A1"},
                                                 {"77", "0", "55", "55"}, {"77", "2", "", ""}}) {
        Spiro s("0230", "c230");
        s.h.ctx.settings.idEntry = c.idEntry;
        s.h.ctx.patientId = c.patient;
        auto v = Hi101Record(21);
        v[7] = c.field7;
        s.Text("c230_0001.txt", Fields(v));
        s.Run();
        EXPECT_EQ(Cut(s.h.AllLines().at(0))[3], c.id) << c.field7;
    }
}

TEST(HI101, ReportCodesAndShortRecords)
{
    auto v = Hi101Record(131);
    v[9] = "M";
    v[75] = "1.8";
    v[123] = "3";
    v[130] = "-1";
    v[121] = "2.5";  // a half goes to the even code
    Spiro s("0230", "c230");
    s.Text("c230_0001.txt", Fields(v));
    // The second block has 112 fields and its values start at field 2, so a full block gives 110
    // rows; the count below proves that none is lost or doubled.
    std::vector<std::string> second(112, "1");
    s.Text("c230_0002.txt", Fields(second));
    s.Run();
    const auto side = s.Side();
    // Codes that have no text give an empty cell, as the gender M does, and fields without a value
    // still give their row, so the report has the same rows whatever was measured.
    for (const char* line : {"GENDER,,", "V50/V25,1.8,,,", "F(V25/H),(++),,,", "KANKI,未判定(判定不能),,,",
                             "F(%VC),(+),,,", "V25/H,,,,L/s/m", "FEV3.0%,,,,L", "TV(BP),1,,,L", "V50/HT(BD)),1,,,L/s/m"})
        EXPECT_NE(std::find(side.begin(), side.end(), line), side.end()) << line;
    const std::size_t bd = std::count_if(side.begin(), side.end(), [](const std::string& l) {
        return l.find("(BD") != std::string::npos || l.find("(BP") != std::string::npos;
    });
    EXPECT_EQ(bd, 110u);
    // No waveform block: its error line names the file; the report keeps the rows.
    // It goes over in a file of its own, after the results'.
    EXPECT_EQ(s.h.Files().back(), std::vector<std::string>{"ERROR:受信データ(波形)なし。,0230,Analyser," +
                                                           (s.folder / "c230_0003.dat").string()});

    // An empty first block: only the error line, an empty report, the log line with "0".
    Spiro e("0230", "c230");
    // The file is there but holds only a line end. That counts as no data, and the patient and
    // entry key in the closing log line are both 0.
    e.Text("c230_0001.txt", "");
    e.Run();
    EXPECT_EQ(e.h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,0230,Analyser"});
    EXPECT_EQ(e.Side(), std::vector<std::string>{});
    EXPECT_TRUE(e.Logged("出力完了(Write) -- 0230-0-0:"));
}

TEST(HI101, WaveformScansKeepTheirCaps)
{
    // A VC curve without a marker is cut at its cap; the two words after it belong to no curve.
    std::string block;
    // 902 samples without a marker exceed the limit of 900 points. The samples lie between 100 and
    // 102, so none can be taken for an end marker.
    for (int k = 0; k < 902; ++k)
        block += Words({static_cast<unsigned>(100 + k % 3)});
    block += Words({9, 65535, 65535, 2000, 65535, 2048, 65535});
    Spiro s("0230", "c230");
    s.Text("c230_0001.txt", Fields(Hi101Record(10)));
    s.Bytes("c230_0003.dat", block);
    // Each dot and slash of the patient ID becomes an underscore, so ../x/y gives ___x_y in the
    // dump's name. Without that the name would lead out of the block folder.
    s.h.ctx.patientId = "../x/y";
    EXPECT_TRUE(s.Run().handedOver.empty()); // no line: no empty result goes over
    const auto side = s.Side();
    EXPECT_EQ(Section(side, "QZB-VC-START", "QZB-VC-END").size(), 900u);
    EXPECT_EQ(Section(side, "QZB-FVC-START", "QZB-FVC-END"), std::vector<std::string>{"0,0"});
    // The waveform file's name keeps only safe characters of the patient ID.
    EXPECT_TRUE(fs::exists(s.folder / "c230____x_y_102030_HAKEI.csv"));
    // Two blocks were written and one dump was added. A fourth file would mean that the second
    // block, which was not sent, had been created by reading it.
    EXPECT_EQ(std::distance(fs::directory_iterator(s.folder), fs::directory_iterator()), 3);
}

// ---- HI-801 --------------------------------------------------------------------------------------

const std::string kPatient801 = "p,2021,4,7,9,5,00123,q,1,3,0,45,170,60,120,36,40,a,1.7,98";

TEST(HI801, SpirometryReception)
{
    Spiro s("0260", "c801");
    s.h.ctx.entryKey = "E2";
    s.Text("c801_1.txt", "x,05");
    s.Text("c801_2.txt", kPatient801);
    s.Text("c801_3.txt", "m,1,1,1,,02.50,3.00,83,*******,0.5,<0.10");
    // Two markers in a row after the stray 5 change nothing: the scan looks for the next word that
    // is no marker, so the FVC curve still starts at 500. The block has 17 words, which is the
    // number of lines expected in the dump.
    s.Bytes("c801_4.dat", Words({100, 150, 120, 65535, 5, 65535, 65535, 500, 400, 65535, 2048, 1948, 65535, 10, 20,
                                 30, 65535}));
    ParseReport r = s.Run();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    const std::string tail = ",HVM," + s.SidePath().string() + ",,";
    EXPECT_EQ(s.h.Lines(), (std::vector<std::string>{
                               "20210407,090500,E2,123,0260,Analyser,000000,0260010,VC,,,,,2.50,L" + tail,
                               "20210407,090500,E2,123,0260,Analyser,000000,0260020,Pred.VC,,,,,3.00,L" + tail,
                               "20210407,090500,E2,123,0260,Analyser,000000,0260030,%VC,,,,,83,%" + tail,
                           }));
    EXPECT_EQ(s.Side(), (std::vector<std::string>{
                            "MACHINE,HI-801,", "IDNO.,123,", "DATE,2021/04/07,YYYY-MM-DD", "TIME,09:05,HH:MM:SS",
                            "GENDER,男性,", "RACE,東洋人,", "ADJUSTMENT,0,", "AGE,45,", "HEIGHT,170,cm", "WEIGHT,60,kg",
                            "B.P.,120,mmHg", "TEMP.,36,C", "HUMIDITY,40,%", "予測式セット,Asia5,", "BSA,1.7,m2",
                            "SpO2,98,%", "VC,02.50,3.00,83,L", "TV,*******,,,L", "ERV,0.5,,,L", "IRV,<0.10,,,L",
                            "QZB-VC-START", "0,0", "0.025,0.5", "0.05,0.2", "QZB-VC-END",
                            "QZB-FVC-START", "0,0", "1,1", "QZB-FVC-END",
                            "QZB-MVV-START", "0,0", "0.02,0.1", "QZB-MVV-END",
                            "QZB-VC-START(BD)", "QZB-VC-END(BD)", "QZB-FVC-START(BD)", "QZB-FVC-END(BD)",
                            "QZB-MVV-START(BD)", "QZB-MVV-END(BD)",
                        }));
    std::string hakei;
    // For this instrument the dump's name holds only the time and no patient, unlike the dumps of
    // the HI-101, HI-105 and HI-302.
    ASSERT_TRUE(ReadFileBytes(s.folder / "102030_HAKEI.csv", hakei));
    EXPECT_EQ(SplitLines(hakei).size(), 17u);
    EXPECT_EQ(r.kanjyaId, "123");
    EXPECT_EQ(r.entryKey, "E2");
    s.ExpectAReportThatCannotBeWrittenToKeepTheReception();
}

TEST(HI801, ErrorLinesPatientsAndCodes)
{
    struct Case {
        std::string id;
        bool patient;
        std::string first;
    };
    const std::string path1 = "/c801/c801_1.txt";
    // An empty first block and one without a kind field both count as no data, but only the second
    // names the block's path behind it. That path depends on the temporary folder, so just the
    // beginning of the line is compared. A wrong kind is named in the message.
    for (const Case& c : std::vector<Case>{{"", false, "ERROR:受信データなし。,0260,Analyser"},
                                           {"x,06", true, "ERROR:検査機器が違います。06,0260,Analyser"},
                                           {"x", false, "ERROR:受信データなし。,0260,Analyser,"}}) {
        Spiro s("0260", "c801");
        s.Text("c801_1.txt", c.id);
        if (c.patient)
            s.Text("c801_2.txt", kPatient801);
        s.Run();
        // One line in all: a kind that is not accepted stops the examination even when a complete
        // patient block is there.
        EXPECT_EQ(s.h.Lines().at(0).substr(0, c.first.size()), c.first) << c.id;
        EXPECT_EQ(s.h.Lines().size(), 1u);
    }
    {
        Spiro s("0260", "c801");
        s.Run();
        EXPECT_EQ(s.h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,0260,Analyser," + (s.folder / "c801_1.txt").string()});
        EXPECT_EQ(s.Side(), std::vector<std::string>{});
    }
    {
        // A patient block without an ID field still takes the operator's patient; codes by table.
        Spiro s("0260", "c801");
        s.h.ctx.patientId = "P5";
        s.Text("c801_1.txt", "x,05");
        s.Text("c801_2.txt", "p,2021,4,7,9,5");
        // The record is filled by index, and most of its 143 fields stay empty. This shows that
        // rows are written for fields without a value and that the codes set below are each looked
        // up in their own table.
        std::vector<std::string> m(143, "");
        m[0] = "m";
        m[1] = "1";
        m[2] = "0";
        m[3] = "0";
        m[5] = "0";
        m[132] = "9";
        m[134] = "0";
        m[139] = "x";
        m[142] = "2";
        s.Text("c801_3.txt", Fields(m));
        s.Run();
        const auto lines = s.h.AllLines();
        EXPECT_EQ(Cut(lines.at(0))[3], "P5");
        EXPECT_EQ(Cut(lines.at(0))[13], "0");  // a measured 0 stays 0
        // The error line goes over in a file of its own, after the results'.
        EXPECT_EQ(s.h.Files().back(), std::vector<std::string>{"ERROR:受信データ(波形)なし。,0260,Analyser," +
                                                               (s.folder / "c801_4.dat").string()});
        const auto side = s.Side();
        for (const char* line : {"KANKI,未測定,,,", "KAIZEN,,,,", "QC-,,,,", "COPD,ステージ０,,,", "COPDコメント,ステージ０,,,",
                                 "判読コメント,スパイロメトリは正常　慢性症状(咳嗽、\\喀\\痰\\),,,", "FEV1.0,,,,%", "V25/H,,,,L/s/m"})
            EXPECT_NE(std::find(side.begin(), side.end(), line), side.end()) << line;
    }
}

TEST(HI801, PressureAndRhinometryReception)
{
    Spiro s("0260", "c801");
    // With this setting pressures are converted from cmH2O to kPa: 30 x 0.0980665 is 2.94 and
    // 20.394 gives 2. The second run sets "0" and shows the same fields unconverted, with the
    // other unit.
    s.h.ctx.settings.tani = "1";
    s.h.ctx.settings.name2 = "HI-801B";
    s.Text("c801_1.txt", "x,05");
    s.Text("c801_2.txt", kPatient801);
    // Four zeros after the first field select the pressure and rhinometry examination; its
    // measurements then come from the fourth block and the curves from the fifth.
    s.Text("c801_3.txt", "x,0,0,0,0");
    std::vector<std::string> rec(60, "");  // the ETX ends the last field
    rec[0] = "\x02" "R";
    rec[8] = "30";
    rec[9] = "60";
    rec[10] = "50";
    rec[11] = "*";
    rec[12] = "5";
    rec[35] = "20.394";
    rec[58] = "1";
    // Only what stands between STX and ETX is the record. The text around it is put there to show
    // that it reaches no value.
    s.Bytes("c801_4.dat", "junk" + Fields(rec) + "\x03" "tail");
    // The four curves lie at fixed word positions: right pressure at 1800, right flow at 2824,
    // left pressure at 3848 and left flow at 4872, each region 1024 words long.
    std::vector<unsigned> w(5896, 0);
    // The largest sample, 5, is the origin and each step counts ten, so 2 gives -30. The word
    // 65532 is no sample: the point repeats the pressure before it and stays at 0. Three markers
    // in a row end the curve.
    const std::vector<unsigned> right = {5, 65532, 2, 65535, 65535, 65535};
    const std::vector<unsigned> rightFlow = {2048, 1948, 65535, 65535, 65535};
    // A single marker inside the curve does not end it. With 8 as the origin, 7 gives -10, the
    // marker repeats that -10, and 8 gives 0, so three points are expected.
    const std::vector<unsigned> left = {7, 65535, 8, 65535, 65535, 65535};
    std::copy(right.begin(), right.end(), w.begin() + 1800);
    std::copy(rightFlow.begin(), rightFlow.end(), w.begin() + 2824);
    std::copy(left.begin(), left.end(), w.begin() + 3848);
    std::fill(w.begin() + 4872, w.begin() + 4875, 65535);
    std::string bytes;
    for (unsigned x : w)
        bytes += Words({x});
    s.Bytes("c801_5.dat", bytes);
    ParseReport r = s.Run();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    // This examination has no result item, so one line with empty item fields is written. It
    // exists to carry the patient and the path of the report to the main program, and its device
    // name comes from the slot's second name.
    EXPECT_EQ(s.h.Lines(), std::vector<std::string>{"20210407,090500,,123,0260,HI-801B,000000,,,,,,,,,HVM," +
                                                    s.SidePath().string() + ",,"});
    const auto side = s.Side();
    for (const char* line : {"PExmax,2.94,5.88,4.9,kPa", "PExint,*,,,kPa･sec", "PExt,5,,,sec", "RmsPred,,,,",
                             "Anterior右鼻腔P(Peak)Ex,2,,,kPa/(L/s)", "Anterior左鼻腔P(50)Ext,0.1,,,kPa/(L/s)"})
        EXPECT_NE(std::find(side.begin(), side.end(), line), side.end()) << line;
    EXPECT_EQ(std::count_if(side.begin(), side.end(), [](const std::string& l) { return l.find("鼻腔") != std::string::npos; }),
              24);  // fields 35 to 59 less the unused 47
    ASSERT_GE(side.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(side.end() - 10, side.end()),
              (std::vector<std::string>{"QZB-ANT-RIGHT-START", "0,0", "0,1000", "-30,0", "QZB-ANT-RIGHT-END",
                                        "QZB-ANT-LEFT-START", "-10,0", "-10,0", "0,0", "QZB-ANT-LEFT-END"}));
    EXPECT_TRUE(fs::exists(s.folder / "102030_HAKEI.csv"));

    // Without the rhinometry block the result line stays and the error line follows it, in a file
    // of its own.
    fs::remove(s.folder / "c801_5.dat");
    s.h.ctx.settings.tani = "0";
    s.Run();
    EXPECT_EQ(s.h.Files().size(), 2u);
    const auto lines = s.h.AllLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ERROR:受信データ(波形)なし。,0260,Analyser," + (s.folder / "c801_5.dat").string());
    EXPECT_NE(std::find(s.Side().begin(), s.Side().end(), "PExmax,30,60,50,cmH2O"), s.Side().end());
}

TEST(HI801, APressureRecordByteThatIsNoCharacterOnItsOwnRefusesTheExamination)
{
    // Each byte of the measurement record is one character: a half-width katakana byte is one, the
    // first byte of a two-byte character (0x81, 0xE0) is none and must not reach a value as a guess.
    const struct {
        const char* value;
        bool refused;
    } rows[] = {{"3\xB1", false}, {"3\x81" "0", true}, {"\xE0", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        Spiro s("0260", "c801");
        s.Text("c801_1.txt", "x,05");
        s.Text("c801_2.txt", kPatient801);
        s.Text("c801_3.txt", "x,0,0,0,0");
        std::vector<std::string> rec(60, "");
        rec[0] = "\x02" "R";
        rec[8] = row.value;
        rec[9] = "60";
        // The record is written as raw bytes. Sending it through Text would convert it and change
        // exactly the bytes under test.
        s.Bytes("c801_4.dat", Fields(rec) + "\x03");
        s.Run();
        const bool logged = std::any_of(s.h.pane.begin(), s.h.pane.end(),
                                        [](const std::string& l) { return l.find("文字コード不正") != std::string::npos; });
        EXPECT_EQ(logged, row.refused);
        if (row.refused) {
            EXPECT_EQ(s.h.AllLines(), std::vector<std::string>{"ERROR:受信データ異常。,0260,Analyser"});
            std::error_code ec;
            // A refused examination must leave no report behind. The folder may not even have been
            // created, so both states are accepted.
            EXPECT_TRUE(!fs::exists(s.h.ctx.jyusinDataPath2, ec) || fs::is_empty(s.h.ctx.jyusinDataPath2, ec));
            EXPECT_GT(s.RawCopies(), 0u);  // the reception kept raw
        } else {
            const auto side = s.Side();
            // The byte 0xB1 stands for one half-width katakana character and stays in the value,
            // shown here after the conversion to UTF-8.
            EXPECT_NE(std::find(side.begin(), side.end(), "PExmax,3ｱ,60,,cmH2O"), side.end());
        }
    }
}

// ---- SP-370 --------------------------------------------------------------------------------------

struct Group370 {
    std::string name;
    std::array<std::string, 8> v;  // v[1] to v[7]
};

// A measurement table: the header and the first name in field 0, then seven values per group,
// the seventh followed by the next group's name in the same field.
std::string Table370(const std::string& number, const std::vector<Group370>& groups)
{
    // The first name belongs to the block's header field, and every later name is glued to the
    // seventh value of the group before: VC and FEV1 give "VC, tab, ..., tab, value 7 + FEV1, tab,
    // ...". A parser that expects a tab before each name would not find the second group.
    std::string line = TextBlock(number, groups.empty() ? "" : groups[0].name);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (int i = 1; i <= 6; ++i)
            line += "\t" + groups[g].v[i];
        line += "\t" + groups[g].v[7] + (g + 1 < groups.size() ? groups[g + 1].name : "");
    }
    return line;
}

TEST(SP370, ReceptionGivesResultLinesAndReport)
{
    Spiro s("1150", "c1150");
    s.h.ctx.entryKey = "K5";
    // 0402 is listed besides 0301, so this reception has a VC curve before the drug and an FVC
    // curve after it. 0999 names no known block and is passed over.
    s.Text("c1150_0000.txt", Control("0101010202010301040203030999"));
    // The keywords follow the values directly, so each value is cut by the width its keyword has.
    // LAGE is read over: the SP-370 report shows no row for it, while the SP-390Rhino report does.
    s.Text("c1150_0101.txt",
           TextBlock("0101", "MACHINE\t\tSP-370    IDNO.\t\t000123DATE\tYYYY-MM-DD\t2024-05-01TIME\t\t09:30:15GENDER\t\t"
                             "1AGE\t歳\t61LAGE\t\t70HEIGHT\tcm\t170.0WEIGHT\tkg\t65PSMK_YEAR\t年\t3COPD\t\t2F_%VC\t\t"
                             "(+)F_FEV1%G\t\t(-)F_%FEV1\t\t"));
    s.Text("c1150_0102.txt", TextBlock("0102", "good, repeatable"));
    // The table feeds the derived items. V50/V25 is 2.50 / 1.00 = 2.5 and its percentage 80 / 60 =
    // 133.33. The lung age uses the height 170.0 of the subject block and the FEV1 values 3.20 and
    // 3.30, giving 62.214 and 58.643.
    s.Text("c1150_0201.txt", Table370("0201", {{"VC", {"", "L", "3.85", "3.20", "83", "", "", ""}},
                                               {"FEV1", {"", "L", "3.50", "3.20", "85", "3.30", "88", ""}},
                                               {"FEV1%G", {"", "%", "80", "78.5", "98", "79", "99", ""}},
                                               {"V50", {"", "L/s", "3", "2.50", "80", "", "", ""}},
                                               {"V25", {"", "L/s", "1.2", "1.00", "60", "", "", ""}},
                                               {"F(%VC)", {"", "", "", "1", "", "0", "", "7"}},
                                               {"MVV", {"", "L/min", "100", "90", "90", "", "", ""}}}));
    // At scale 1 the differences are too small to show: (100 - 90) x 1 / 10000 is 0.001 and rounds
    // to 0, so only the time moves, by 0.01.
    s.Bytes("c1150_0301.dat", Sp350Curve(3, 1, 0, 0, 48, {100, 90, 95}));
    // The second header word makes the first sample's volume the origin: (30 - 10) x 100 / 10000 =
    // 0.2. The flow 65535 reads as 0.
    s.Bytes("c1150_0402.dat", Sp350Curve(2, 1, 100, 100, 54, {65535, 10, 100, 30}));
    ParseReport r = s.Run();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    EXPECT_FALSE(r.failed);
    const std::string head = "20240501,093015,K5,123,1150,Analyser,000000,";
    const std::string tail = ",HVM," + s.SidePath().string() + ",,";
    const std::vector<std::string> items = {
        "1150010,VC,,,,,3.20,L", "1150020,Pred.VC,,,,,3.85,L", "1150030,%VC,,,,,83,%",
        "1150090,FEV1.0,,,,,3.20,L", "1150100,FEV1.0%,,,,,85,%", "1150095,Pred.FEV1.0,,,,,3.50,L",
        "1150110,FEV1.0(A),,,,,3.30,L", "1150120,FEV1.0%(A),,,,,88,%",
        "1150130,FEV1.0%G,,,,,78.5,%", "1150133,Pred.FEV1.0%G,,,,,80,%", "1150136,%FEV1.0%G,,,,,98,%",
        "1150140,FEV1.0%G(A),,,,,79,%", "1150146,%FEV1.0%G(A),,,,,99,%",
        "1150150,肺年齢,,,,,62.214,", "1150160,肺年齢(A),,,,,58.643,",
        "1150280,V50,,,,,2.50,L/s", "1150290,%V50,,,,,80,%",
        "1150310,V25,,,,,1.00,L/s", "1150320,%V25,,,,,60,%",
        "1150340,V50/V25,,,,,2.5,", "1150350,%V50/V25,,,,,133.33,%"};
    std::vector<std::string> expected;
    for (const std::string& item : items)
        expected.push_back(head + item + tail);
    EXPECT_EQ(s.h.Lines(), expected);
    // Here the comma in the comment is kept as it was sent; the SP-350COPD writes it full width.
    // The two lung ages stand after the table rows and before the curves.
    EXPECT_EQ(s.Side(), (std::vector<std::string>{
                            "MACHINE,SP-370    ,", "IDNO.,000123,", "DATE,2024-05-01,YYYY-MM-DD", "TIME,09:30:15,",
                            "GENDER,男性,", "AGE,61,歳", "HEIGHT,170.0,cm", "WEIGHT,65,kg", "PSMK_YEAR,3,年",
                            "COPD,中等度,", "F_%VC,(+),", "F_FEV1%G,(-),", "F_%FEV1,,",
                            "技師コメント,good, repeatable",
                            "VC,3.20,3.85,83,L,,,", "FEV1,3.20,3.50,85,L,3.30,88,", "FEV1%G,78.5,80,98,%,79,99,",
                            "V50,2.50,3,80,L/s,,,", "V25,1.00,1.2,60,L/s,,,", "F(%VC),(+),,,,(-),,7",
                            "MVV,90,100,90,L/min,,,", "肺年齢,62.214,", "肺年齢(投薬後),58.643,",
                            "QZB-VC-START", "0,0", "0.01,0", "0.02,0", "QZB-VC-END",
                            "QZB-FVC-START(投薬後)", "0,0", "0.2,1", "QZB-FVC-END(投薬後)"}));
    EXPECT_TRUE(s.Logged("出力完了(Write) -- 1150-123-K5:"));
    s.ExpectAReportThatCannotBeWrittenToKeepTheReception();
}

TEST(SP370, LungAgeRules)
{
    struct Case {
        std::string sex;
        double height, fev1, p, g;
        std::string text;
    };
    // The age follows from sex, height and FEV1: 170 cm and 3.20 give (0.036 x 170 - 1.178 - 3.20)
    // / 0.028 = 62.214 for code 1. Whether an age beyond the limits is printed or replaced by a
    // text depends on the two percentages: 98.643 is replaced with 70 and 80 and with 60 and 99,
    // but printed with 60 and 100.
    const Case cases[] = {
        {"1", 170, 3.20, 85, 80, "62.214"}, {"2", 155, 2.50, 85, 80, "41.136"},
        {"1", 165, 2.00, 70, 80, "95歳以上"}, {"1", 165, 2.00, 60, 99, "95歳以上"}, {"1", 165, 2.00, 60, 100, "98.643"},
        {"1", 180, 5.50, 70, 80, "18歳未満"}, {"1", 180, 5.50, 60, 99, "-7.071"},
    };
    for (const Case& c : cases) {
        const auto age = spirometer::LungAge(c.sex, c.height, c.fev1);
        ASSERT_TRUE(age);
        EXPECT_EQ(spirometer::LungAgeText(*age, c.p, c.g), c.text) << c.height << " " << c.fev1;
    }
    // Without a known sex code there is no formula, so no age is given at all rather than a
    // default.
    EXPECT_FALSE(spirometer::LungAge("", 170, 3));
    EXPECT_FALSE(spirometer::LungAge("3", 170, 3));
}

TEST(SP370, ItemGroupsAndRatios)
{
    struct Case {
        std::vector<Group370> groups;
        std::vector<std::string> items;  // code,name,value,unit
        std::string logged;
    };
    // Only the names in the item table give lines: FEV1.0 is not one of them, as the instrument
    // sends FEV1. A value of "5." loses its point and a 0 stays. The ratio after the drug, 1 / 0.5
    // = 2, is still written when the one before cannot be formed because V25 is 0.
    const Case cases[] = {
        {{{"FVC", {"", "L", "4.10", "4.00", "98", "4.20", "99", ""}}},
         {"1150070,FVC,4.00,L", "1150075,%FVC,98,%", "1150072,Pred.FVC,4.10,L", "1150080,FVC(A),4.20,L",
          "1150085,%FVC(A),99,%"}},
        {{{"FEV1.0", {"", "L", "1", "2", "3", "", "", ""}}, {"F(FEV1%G)", {"", "", "", "2", "", "", "", ""}},
          {"MVV", {"", "", "1", "2", "3", "", "", ""}}},
         {}},
        // A measured zero keeps its record; a trailing point goes; a V50 without V25 gives no ratio.
        {{{"PEFR", {"", "L/s", "0", "5.", "0.50", "", "", ""}}, {"V50", {"", "", "", "2", "", "", "", ""}}},
         {"1150170,PEFR,5,L/sec", "1150180,Pred.PEFR,0,L/sec", "1150190,%PEFR,0.50,%", "1150280,V50,2,L/s"}},
        // A V25 of 0 gives no ratio: the item is passed over with a log line.
        {{{"V50", {"", "", "", "2", "", "1", "", ""}}, {"V25", {"", "", "", "0", "", "0.5", "", ""}},
          {"V25/H", {"", "", "", "0.3", "40", "", "", ""}}},
         {"1150280,V50,2,L/s", "1150300,V50(A),1,L/s", "1150310,V25,0,L/s", "1150330,V25(A),0.5,L/s",
          "1150360,V50/V25(A),2,", "1150370,V25-Ht,0.3,L/s/m", "1150380,%V25-Ht,40,%"},
         "V50/V25 除数0"},
        // Without the FEV1 group there is no lung age.
        {{{"FEV1%G", {"", "%", "", "70", "", "", "", ""}}}, {"1150130,FEV1.0%G,70,%"}},
    };
    for (const Case& c : cases) {
        Spiro s("1150", "c1150");
        s.Text("c1150_0000.txt", Control("01010201"));
        // Sex and height are given in every case, so a lung age would be written if the table
        // allowed it; that it does not appear is due to the FEV1 group alone.
        s.Text("c1150_0101.txt", TextBlock("0101", "GENDER\t\t1HEIGHT\tcm\t170\t"));
        // Only VC, FVC and MVV are known as the first group of a table.
        std::vector<Group370> groups = {{"VC", {}}};
        groups.insert(groups.end(), c.groups.begin(), c.groups.end());
        s.Text("c1150_0201.txt", Table370("0201", groups));
        s.Run();
        std::vector<std::string> items;
        for (std::size_t i = 0; i < s.h.AllLines().size(); ++i) {
            const auto f = s.h.AllFields(i);
            items.push_back(f[7] + "," + f[8] + "," + f[13] + "," + f[14]);
        }
        EXPECT_EQ(items, c.items) << c.groups.front().name;
        if (!c.logged.empty())
            EXPECT_TRUE(s.Logged(c.logged)) << c.logged;
    }
}

TEST(SP370, ControlListAndDamagedBlocks)
{
    {
        Spiro s("1150", "c1150");
        ParseReport r = s.Run();
        EXPECT_TRUE(r.handedOver.empty());
        EXPECT_TRUE(s.Logged("ERROR:制御ファイルデータなし(c1150_0000.txt)1150-0-0:"));
    }
    {
        Spiro s("1150", "c1150");
        // Here a blank first place with a number behind it counts as a disturbed reception: a log
        // line asks to check the line settings, and nothing is handed over.
        s.Text("c1150_0000.txt", Control("    0101"));
        EXPECT_TRUE(s.Run().handedOver.empty());
        EXPECT_TRUE(s.Logged("受信データ異常！！通信条件をお確かめ下さい。1150-"));
    }
    {
        // A full list of 100 places still finishes; letters are passed over; a keyword without its
        // value fields, a short comment and a group cut short are skipped with a log line.
        Spiro s("1150", "c1150");
        // The seven places written out hold one with letters and list 0102 twice; the loop fills
        // up to 400 characters, which are the 100 places.
        std::string list = "0101AB1201020203030303010102";
        while (list.size() < 400)
            list += "0999";
        s.Text("c1150_0000.txt", Control(list));
        s.Text("c1150_0101.txt", TextBlock("0101", "AGE\t\t61HEIGHT\t"));
        s.Text("c1150_0102.txt", "short");
        s.Text("c1150_0203.txt", TextBlock("0203", "VC\tL\t3\t2\t1"));
        s.Bytes("c1150_0301.dat", std::string(40000, '\x01'));
        ParseReport r = s.Run();
        EXPECT_TRUE(r.handedOver.empty()); // no line: no empty result goes over
        EXPECT_EQ(s.Side(), (std::vector<std::string>{"AGE,61,"}));
        for (const char* what : {"HEIGHT 値なし", "c1150_0102", "c1150_0203", "c1150_0301"})
            EXPECT_TRUE(s.Logged(what)) << what;
        // The VC block is refused and the FVC block is not listed; neither leads to a new file in
        // the block folder.
        EXPECT_FALSE(fs::exists(s.folder / "c1150_0302.dat"));
        // Without date or time in the keyword block the lines carry none of an earlier reception.
        EXPECT_TRUE(s.h.Files().empty());
    }
}

TEST(SP370, CurveSections)
{
    struct Case {
        std::string number, block;
        std::vector<std::string> points;
    };
    // The largest sample is the zero line, even when it is not the first: 0 and 50 at scale 100
    // give 0.5 and 0. A count of 0 gives an empty section. For FVC an origin of 0 or of 3 with two
    // samples is outside the curve, so the volumes 0.1 and 0.3 are not shifted.
    const Case cases[] = {
        {"0301", Sp350Curve(2, 100, 0, 0, 48, {0, 50}), {"0,0.5", "1,0"}},
        {"0401", Sp350Curve(0, 100, 0, 0, 48, {0, 50}), {}},
        {"0302", Sp350Curve(2, 0, 100, 100, 54, {65535, 10, 100, 30}), {"0.1,0", "0.3,1"}},
        {"0302", Sp350Curve(2, 3, 100, 100, 54, {65535, 10, 100, 30}), {"0.1,0", "0.3,1"}},
    };
    for (const Case& c : cases) {
        Spiro s("1150", "c1150");
        // 0101 has to be listed before the curve, as these two devices refuse an examination
        // without its subject block.
        s.Text("c1150_0000.txt", Control("0101" + c.number));
        s.Text("c1150_0101.txt", TextBlock("0101", "AGE\t\t61"));
        s.Bytes("c1150_" + c.number + ".dat", c.block);
        s.Run();
        // The last digit of the block number tells the kind of the curve, and a 4 as the second
        // digit marks the one recorded after the drug, so 0401 is a VC curve with the suffix.
        const std::string kind = c.number.back() == '1' ? "VC" : "FVC";
        const std::string after = c.number[1] == '4' ? "(投薬後)" : "";
        EXPECT_EQ(Section(s.Side(), "QZB-" + kind + "-START" + after, "QZB-" + kind + "-END" + after), c.points)
            << c.number;
    }
}

// ---- SP-390Rhino ---------------------------------------------------------------------------------

TEST(SP390, ReceptionGivesResultLinesReportAndDump)
{
    Spiro s("3120", "c3120");
    // The list has a place with letters between valid ones and names 0402, for which no block is
    // written.
    s.Text("c3120_0000.txt", Control("01010106XY12020103020402"));
    // The model name is cut at ten characters, so the report shows SP-390Rhin and the eleventh
    // letter is not taken for part of the next keyword. The time has no seconds and goes into the
    // lines as 1405.
    s.Text("c3120_0101.txt", TextBlock("0101", "MACHINE\t\tSP-390RhinoIDNO.\t\t0042DATE\t\t2024-06-03TIME\t\t"
                                               "14:05GENDER\t\t1LAGE\t\t55HEIGHT\tcm\t170BP_hPa\thPa\t1013\t"));
    s.Text("c3120_0106.txt", TextBlock("0106", "年齢相当"));
    s.Text("c3120_0201.txt", Table370("0201", {{"VC", {"", "L", "3.85", "3.20", "83", "", "", ""}},
                                               {"FEV1", {"", "L", "3.60", "3.50", "95", "3.40", "94", ""}},
                                               {"FEV1%G", {"", "%", "80", "78", "98", "77", "97", ""}},
                                               {"V50", {"", "L/s", "", "2.40", "61.0", "1.90", "", ""}},
                                               {"V25", {"", "L/s", "", "0.81", "38.0", "0.70", "", ""}}}));
    // The second sample is the origin, so the volumes 50, 75 and 125 give -0.25, 0 and 0.5. The
    // flow 32897 turns negative by the sign rule: -32638 / 100 = -326.38.
    const std::string fvc = Sp350Curve(3, 2, 100, 100, 54, {10, 50, 20, 75, 32897, 125});
    s.Bytes("c3120_0302.dat", fvc);
    ParseReport r = s.Run();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    std::vector<std::string> items;
    for (std::size_t i = 0; i < s.h.Lines().size(); ++i) {
        const auto f = s.h.Fields(i);
        EXPECT_EQ(f[0] + "," + f[1] + "," + f[3] + "," + f[4], "20240603,1405,42,3120");
        items.push_back(f[7] + "," + f[8] + "," + f[13] + "," + f[14]);
    }
    // This device sends the percentage of V50 and V25 after the value following the drug, unlike
    // the SP-370's order. The ratios are rounded to two places: 2.40 / 0.81 = 2.96, 1.90 / 0.70 =
    // 2.71 and 61.0 / 38.0 = 160.53 percent.
    EXPECT_EQ(items, (std::vector<std::string>{
                         "1150010,VC,3.20,L", "1150020,Pred.VC,3.85,L", "1150030,%VC,83,%",
                         "1150090,FEV1.0,3.50,L", "1150100,FEV1.0%,95,%", "1150095,Pred.FEV1.0,3.60,L",
                         "1150110,FEV1.0(A),3.40,L", "1150120,FEV1.0%(A),94,%",
                         "1150130,FEV1.0%G,78,%", "1150133,Pred.FEV1.0%G,80,%", "1150136,%FEV1.0%G,98,%",
                         "1150140,FEV1.0%G(A),77,%", "1150146,%FEV1.0%G(A),97,%",
                         "1150150,肺年齢,51.5,", "1150160,肺年齢(A),55.071,",
                         "1150280,V50,2.40,L/s", "1150300,V50(A),1.90,L/s", "1150290,%V50,61.0,%",
                         "1150310,V25,0.81,L/s", "1150330,V25(A),0.70,L/s", "1150320,%V25,38.0,%",
                         "1150340,V50/V25,2.96,", "1150360,V50/V25(A),2.71,", "1150350,%V50/V25,160.53,%"}));
    const std::vector<std::string> side = s.Side();
    const std::vector<std::string> head(side.begin(), side.begin() + 9);
    EXPECT_EQ(head, (std::vector<std::string>{"MACHINE,SP-390Rhin,", "IDNO.,0042,", "DATE,2024-06-03,", "TIME,14:05,",
                                              "GENDER,男性,", "LAGE,55,", "HEIGHT,170,cm", "BP_hPa,1013,hPa",
                                              "肺年齢コメント,年齢相当"}));
    EXPECT_EQ(Section(side, "QZB-FVC-START", "QZB-FVC-END"),
              (std::vector<std::string>{"-0.25,0.1", "0,0.2", "0.5,-326.38"}));
    // Listed but not sent: an empty section and an empty dump.
    EXPECT_EQ(Section(side, "QZB-FVC-START(投薬後)", "QZB-FVC-END(投薬後)"), std::vector<std::string>{});
    std::string dump;
    ASSERT_TRUE(ReadFileBytes(s.folder / "c3120_Hakei_0302.txt", dump));
    // The dump writes each byte as two hex digits and a line end, which makes four characters a
    // byte. Offset 40 is therefore byte 10, where the count 3 and the origin 2 stand as 03 00 02
    // 00.
    EXPECT_EQ(dump.size(), fvc.size() * 4);
    EXPECT_EQ(dump.substr(40, 16), "03\r\n00\r\n02\r\n00\r\n");
    EXPECT_EQ(dump.substr(dump.size() - 8), "7D\r\n00\r\n");
    ASSERT_TRUE(ReadFileBytes(s.folder / "c3120_Hakei_0402.txt", dump));
    EXPECT_TRUE(dump.empty());
    EXPECT_TRUE(s.Logged("出力完了(Write) -- 3120-42-"));
    // The whole report, byte for byte (QZ_UPDATE_GOLDEN=1 rewrites it; review the diff).
    std::string report, golden;
    ASSERT_TRUE(ReadFileBytes(s.SidePath(), report));
    const fs::path fixture = qz::test::Fixture("parsers/sp390_report.csv");
    // Rewriting comes before the comparison, so a run with the variable set always passes; it only
    // records the present output as the new expectation.
    if (std::getenv("QZ_UPDATE_GOLDEN"))
        ASSERT_TRUE(WriteFileAtomic(fixture, report));
    ASSERT_TRUE(ReadFileBytes(fixture, golden));
    EXPECT_EQ(report, golden);
}

// A measurement block whose first name stands at the very start of its line (its header is
// missing) cannot be read: it is passed over with a log line and kept raw, and a reception that
// gave nothing else hands over no empty result.
TEST(SP390, ATableWithoutItsHeaderIsKeptRawAndNoEmptyResultGoesOver)
{
    Spiro s("3120", "c3120");
    s.Text("c3120_0000.txt", Control("01010201"));
    s.Text("c3120_0101.txt", TextBlock("0101", "IDNO.\t\t0042DATE\t\t2024-06-03TIME\t\t14:05"));
    // The line has no ten characters in front of the name, so VC stands where the header should
    // be. The subject block itself is complete, which leaves the table as the only reason for the
    // empty result.
    s.Text("c3120_0201.txt", "VC\tL\t3.85\t3.20\t83\t\t\t");
    const ParseReport r = s.Run();
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(s.h.Files().empty());
    EXPECT_TRUE(s.Logged("c3120_0201 測定項目名不正"));
    EXPECT_TRUE(s.KeptRaw("VC\tL\t3.85\t3.20\t83"));
}

// The SP-370 and the SP-390Rhino: every result line carries the subject block's patient.
TEST(ListSpirometers, NoSubjectBlockNoExamination)
{
    struct Case {
        std::string list;
        bool subjectFile;
    };
    for (const std::string code : {"1150", "3120"}) {
        SCOPED_TRACE(code);
        const std::string c0 = "c" + code;
        // The first case has the subject file in the folder but not in the list, the second lists
        // it without a file. Both must give one error line, no report and one raw copy; a file
        // that merely lies there may stem from another examination.
        for (const Case& c : {Case{"0201", true}, Case{"01010201", false}}) {
            Spiro s(code, c0);
            s.h.ctx.settings.log = "0";
            s.Text(c0 + "_0000.txt", Control(c.list));
            if (c.subjectFile)
                s.Text(c0 + "_0101.txt", TextBlock("0101", "DATE\t\t2024-06-03\t"));
            s.Text(c0 + "_0201.txt", Table370("0201", {{"VC", {"", "L", "3.85", "3.20", "83", "", "", ""}}}));
            ParseReport r = s.Run();
            ASSERT_EQ(r.handedOver.size(), 1u) << c.list;
            EXPECT_TRUE(r.errorLine);
            ASSERT_EQ(s.h.Lines().size(), 1u);
            EXPECT_EQ(s.h.Lines()[0].rfind("ERROR:", 0), 0u) << s.h.Lines()[0];
            EXPECT_FALSE(fs::exists(s.h.ctx.jyusinDataPath2) && !fs::is_empty(s.h.ctx.jyusinDataPath2));
            EXPECT_EQ(s.RawCopies(), 1u);
        }
        // A block listed before the subject block is skipped with its raw data kept; the rest goes on.
        Spiro s(code, c0);
        s.h.ctx.settings.log = "0";
        // 0102 is listed before 0101 and is dropped, while 0103 behind it is kept. The comment
        // "early" may not appear in the report, since at that point no patient was known.
        s.Text(c0 + "_0000.txt", Control("010201010103"));
        s.Text(c0 + "_0101.txt", TextBlock("0101", "DATE\t\t2024-06-03\t"));
        s.Text(c0 + "_0102.txt", TextBlock("0102", "early"));
        s.Text(c0 + "_0103.txt", TextBlock("0103", "late"));
        ParseReport r = s.Run();
        EXPECT_TRUE(r.handedOver.empty()); // no line: no empty result goes over
        EXPECT_FALSE(r.errorLine);
        EXPECT_EQ(s.Side(), (std::vector<std::string>{",,", ",,", "DATE,2024-06-03,", "判読コメント,late"}));
        EXPECT_TRUE(s.Logged(c0 + "_0102 患者情報前"));
        EXPECT_EQ(s.RawCopies(), 1u);
    }
}

// ---- HI-105 --------------------------------------------------------------------------------------

// A block-3 record of `size` fields with the given fields set.
std::string Hi105Record(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& set)
{
    std::vector<std::string> v(size);
    for (const auto& [i, text] : set)
        v[i] = text;
    return Fields(v);
}

// The word that ends a curve in the HI-105 and HI-302 blocks. As a sample value it cannot occur.
constexpr unsigned M = 65535;

// Every curve of an examination, each after the separators its scan expects.
std::string Hi105Wave()
{
    // Forty words with the curves before and after the drug. The words 7, 8 and 5, 6 between
    // markers and the 999 ahead of the second VC curve belong to no curve and are there to be
    // passed over. The scans depend on the number of markers in between, so a marker added or left
    // out shifts every later curve.
    return Words({100, 90, 95, M, M, 7, 8, M, M, 2000, 2100, M, 2048, 2148, M, 500, 520, 540, M, M,
                  999, 300, 310, M, M, 5, 6, M, M, 1000, 1100, M, 1948, 2048, M, M, 400, 410, 420, M});
}

TEST(HI105, ExaminationGivesResultLinesReportAndCurves)
{
    Spiro s("0720", "c105");
    s.h.ctx.entryKey = "E7";
    // The kind is trimmed before it is compared, so " 06 " is accepted.
    s.Text("c105_1.txt", "x, 06 ");
    s.Text("c105_2.txt", "x,2020,1,2,9,5,000123,z,1,3,0,45,170,60,120,36.5,40,b,1.8,98,1960,01,02,1,3");
    // Blanks around the flag in field 1 are tolerated. Field 21 holds a measured 0 and must give
    // its line, field 23 shows the full-width sign in the line and the plain one in the report,
    // and the asterisks of field 62 appear only in the report.
    s.Text("c105_3.txt", Hi105Record(258, {{1, " 1 "}, {2, "1"}, {5, "3.20"}, {6, "3.50"}, {7, "91.4"}, {8, "0.45"},
                                           {15, "4.00"}, {16, "4.20"}, {17, "95"}, {21, "0"}, {23, "<0.10"},
                                           {62, "*******"}, {109, "65"}, {110, "3"}, {123, "1.5"}, {126, "2.10"},
                                           {127, "68"}, {133, "0"}, {134, "0"}, {136, "1"}, {137, "2"}, {138, "0"},
                                           {140, "3"}, {141, "1"}, {142, "4"}, {168, "78.5"}, {194, "1.2"}}));
    s.Bytes("c105_4.dat", Hi105Wave());
    ParseReport r = s.Run();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    EXPECT_FALSE(r.failed);
    const std::string head = "20200102,090500,E7,123,0720,Analyser,000000,";
    const std::string tail = ",HVM," + s.SidePath().string() + ",,";
    std::vector<std::string> expected;
    for (const char* item : {"0720010,VC,,,,,3.20,L", "0720020,Pred.VC,,,,,3.50,L", "0720030,%VC,,,,,91.4,%",
                             "0720040,FVC,,,,,4.00,L", "0720230,%FVC,,,,,95,%", "0720050,FEV1.0,,,,,0,L",
                             "0720060,FEV1.0%,,,,,＜0.10,%", "0720080,肺年齢,,,,,65,",
                             "0720180,FEV1.0%G(A),,,,,78.5,%", "0720340,V50/V25,,,,,1.2,L/s"})
        expected.push_back(head + item + tail);
    EXPECT_EQ(s.h.Lines(), expected);

    const std::vector<std::string> side = s.Side();
    ASSERT_GE(side.size(), 18u);
    EXPECT_EQ(std::vector<std::string>(side.begin(), side.begin() + 18),
              (std::vector<std::string>{"MACHINE,HI-105,", "IDNO.,123,", "DATE,2020/01/02,YYYY-MM-DD",
                                        "TIME,09:05,HH:MM:SS", "GENDER,男性,", "RACE,東洋人,", "ADJUSTMENT,0,",
                                        "AGE,45,", "HEIGHT,170,cm", "WEIGHT,60,kg", "B.P.,120,mmHg", "TEMP.,36.5,C",
                                        "HUMIDITY,40,%", "予測式セット,Pred06,", "BSA,1.8,m2", "SpO2,98,%",
                                        "生年月日,19600102,", "慢性呼吸不全合併,有り,"}));
    for (const char* line : {"慢性呼吸不全合併,呼吸困難度Ⅲ,", "VC,3.20,3.50,91.4,L", "TV,0.45,,,L", "FEV1,0,,<0.10,L",
                             "V50/V25,*******,,,", "肺年齢,65,,,", "肺年齢グループ,グループC,,,", "F(%VC),二次検査を要する,,,",
                             "じん肺判定VC,,,2.10,68,L", "TEIDO,,,,", "気道可逆性(評価),コメントなし,,,",
                             "QC-Extrapv%,ＯＫ,,,", "QC-PEF TIME,ＮＧ,,,", "QC-FET,未測定,,,", "QC-,,,,",
                             "QC-FVC,未測定,,,", "COPD,ステージ２,,,", "COPDコメント,ステージ２,,,",
                             "判読コメント,中等度の気流閉塞,,,", "FEV1%G(BD),78.5,,,%", "TV(BP),,,,L",
                             "FEV1.0(T)(BD%),,,,%"})
        EXPECT_NE(std::find(side.begin(), side.end(), line), side.end()) << line;
    // The smallest VC sample is zero, so 100, 90, 95 give 0.1, 0 and 0.05. For FVC the volume is
    // counted down from the largest, (2100 - 2000) / 100 = 1, and the flow is (2048 - sample) /
    // 100, so 2148 gives -1.
    EXPECT_EQ(Section(side, "QZB-VC-START", "QZB-VC-END"), (std::vector<std::string>{"0,0.1", "0.1,0", "0.2,0.05"}));
    EXPECT_EQ(Section(side, "QZB-FVC-START", "QZB-FVC-END"), (std::vector<std::string>{"1,0", "0,-1"}));
    EXPECT_EQ(Section(side, "QZB-MVV-START", "QZB-MVV-END"), (std::vector<std::string>{"0,0", "0.02,0.2"}));
    EXPECT_EQ(Section(side, "QZB-VC-START(BD)", "QZB-VC-END(BD)"), (std::vector<std::string>{"0,0", "0.1,0.1"}));
    EXPECT_EQ(Section(side, "QZB-FVC-START(BD)", "QZB-FVC-END(BD)"), (std::vector<std::string>{"1,1", "0,0"}));
    EXPECT_EQ(Section(side, "QZB-MVV-START(BD)", "QZB-MVV-END(BD)"), (std::vector<std::string>{"0,0", "0.02,0.1"}));
    EXPECT_EQ(side.back(), "QZB-MVV-END(BD)");
    // The word dump beside the blocks: one line per word.
    std::string dump;
    ASSERT_TRUE(ReadFileBytes(s.folder / "c105_123_102030_HAKEI.csv", dump));
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 40);
    EXPECT_TRUE(s.Logged("出力完了(Write) -- 0720-123-E7:"));
    s.ExpectAReportThatCannotBeWrittenToKeepTheReception();
}

TEST(HI105, KindHeaderAndShortRecords)
{
    struct Kind {
        std::string block1;
        std::string error;  // empty: the examination goes on
    };
    // The kind must be the text 06: neither 6 nor 006 passes, although they are the same number. A
    // first block without a second field is accepted, an empty one is not.
    for (const Kind& k : std::vector<Kind>{{"x,06", ""}, {"x", ""}, {"x,6", "ERROR:検査機器が違います。,0720,Analyser"},
                                           {"x,006", "ERROR:検査機器が違います。,0720,Analyser"},
                                           {"", "ERROR:受信データなし。,0720,Analyser"}}) {
        Spiro s("0720", "c105");
        s.Text("c105_1.txt", k.block1);
        s.Text("c105_2.txt", "x,2020,1,2,9,5,7");
        s.Run();
        if (k.error.empty()) {
            EXPECT_EQ(s.Side().at(1), "IDNO.,7,") << k.block1;
            EXPECT_TRUE(s.h.Files().empty()); // no line: no empty result goes over
        } else {
            EXPECT_TRUE(s.Side().empty()) << k.block1;
            EXPECT_EQ(s.h.Lines(), std::vector<std::string>{k.error});
        }
    }
    {
        // Fewer than seven header fields: no header lines and no patient from the command line;
        // a record ending inside a group loses that group's line and rows only, with a log line.
        Spiro s("0720", "c105");
        s.h.ctx.patientId = "P1";
        // No first block is written in this case, and the examination still goes on. The header
        // has six fields and so ends just before the patient ID.
        s.Text("c105_2.txt", "x,2020,1,2,9,5");
        // The record ends after field 16, so the FVC group lacks its third value. The VC group
        // gives its three lines; of the FVC group neither a line nor a row is written, as half a
        // group could be read as a complete one.
        s.Text("c105_3.txt", Hi105Record(17, {{5, "3.20"}, {6, "3.50"}, {7, "91"}, {8, "0.5"}, {15, "4.0"}, {16, "4.1"}}));
        s.Run();
        EXPECT_EQ(s.Side(), (std::vector<std::string>{"VC,3.20,3.50,91,L", "TV,0.5,,,L", "ERV,,,,L", "IRV,,,,L", "IC,,,,L",
                                                      "VC/HT,,,,L/m"}));
        EXPECT_EQ(s.h.Fields(0)[3], "0");
        EXPECT_EQ(s.h.Fields(0)[0], "20200102");
        EXPECT_EQ(s.h.Lines().size(), 3u);
        EXPECT_TRUE(s.Logged("c105_3 FVC 値不足"));
    }
    {
        // A patient ID with path characters still names its dump inside the block folder.
        Spiro s("0720", "c105");
        s.Text("c105_2.txt", "x,2020,1,2,9,5,../x");
        // The flags say that VC was recorded and FVC was not, which decides the sections that
        // appear in the report.
        s.Text("c105_3.txt", "x,1,0,x,x");
        // Seven bytes give three words and a rest: 01 02 is 513, 03 04 is 1027, 05 06 is 1541, and
        // the last byte stands alone as 7.
        s.Bytes("c105_4.dat", std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
        s.Run();
        std::vector<std::string> dumps;
        for (const auto& e : fs::directory_iterator(s.folder))
            if (e.path().filename().string().find("HAKEI") != std::string::npos)
                dumps.push_back(e.path().filename().string());
        ASSERT_EQ(dumps.size(), 1u);
        EXPECT_EQ(dumps[0].find('/'), std::string::npos);
        std::string dump;
        ReadFileBytes(s.folder / dumps[0], dump);
        EXPECT_EQ(dump, "513\r\n1027\r\n1541\r\n7\r\n");
        // VC recorded, FVC not: both MVV sections, no FVC section; the VC curve runs off the
        // block's end before its marker, so it is said and not drawn as if whole.
        const auto side = s.Side();
        EXPECT_EQ(std::find(side.begin(), side.end(), "QZB-VC-START"), side.end());
        EXPECT_TRUE(s.Logged("VC終端なし"));
        EXPECT_EQ(std::find(side.begin(), side.end(), "QZB-FVC-START"), side.end());
        EXPECT_NE(std::find(side.begin(), side.end(), "QZB-MVV-START(BD)"), side.end());
    }
}

TEST(HI105, WaveformScanCaps)
{
    // A VC curve filling its whole region stops at word 1200; the next scan starts one further.
    std::vector<unsigned> words(1200, 300);
    words.push_back(5);                                        // 1200: passed over by the cap
    words.insert(words.end(), {M, 9, 9, M, M, 2000, M, 2148}); // 1201.. : markers, FVC
    std::string bytes;
    for (unsigned w : words)
        bytes += Words({w});
    Spiro s("0720", "c105");
    s.Text("c105_3.txt", "x,1,1");
    s.Bytes("c105_4.dat", bytes);
    s.Run();
    const auto side = s.Side();
    EXPECT_EQ(Section(side, "QZB-VC-START", "QZB-VC-END").size(), 1200u);
    EXPECT_EQ(Section(side, "QZB-FVC-START", "QZB-FVC-END"), std::vector<std::string>{"0,-1"});
    EXPECT_EQ(Section(side, "QZB-MVV-START", "QZB-MVV-END"), std::vector<std::string>{});

    // A block that ends inside the VC curve, before any marker: the cut curve is said, not drawn.
    Spiro cut("0720", "c105");
    cut.Text("c105_3.txt", "x,1,1");
    // The three samples are followed by a single odd byte instead of a marker, so the curve has no
    // proven end.
    cut.Bytes("c105_4.dat", Words({100, 90, 95}) + "\x07");
    cut.Run();
    const auto cutSide = cut.Side();
    EXPECT_EQ(std::count(cutSide.begin(), cutSide.end(), "QZB-VC-START"), 0);
    EXPECT_TRUE(cut.Logged("VC終端なし"));
}

// ---- HI-302 --------------------------------------------------------------------------------------

// The curves of an HI-302 examination at their fixed word positions; every other word an end marker.
std::string Hi302Wave()
{
    // 36530 words, all markers at first, so any region that is not filled reads as empty.
    std::vector<unsigned> w(36530, M);
    const auto put = [&](std::size_t at, std::initializer_list<unsigned> words) {
        for (unsigned x : words)
            w[at++] = x;
    };
    put(0, {100, 150, 130});
    put(9392, {500, 400, 300});
    put(13488, {2048, 1948, 2148});
    put(17584, {300, 310, 305});
    // The word 7 at the start of this region is not drawn: the curve begins with 200, so 250 gives
    // 0.5 at 0.1.
    put(18934, {7, 200, 250});
    // Two volumes, but only one flow behind them. The first point gets (2048 - 1948) / 100 = 1 and
    // the second, whose flow word is a marker, gets 0.
    put(28326, {500, 400});
    put(28330, {1948});
    put(36518, {40, 42});
    std::string b;
    for (unsigned x : w)
        b += Words({x});
    return b;
}

TEST(HI302, ExaminationGivesResultLinesReportAndCurves)
{
    Spiro s("2250", "c2250");
    s.h.ctx.entryKey = "E9";
    s.h.ctx.settings.log = "1";
    // The block file holds an older line before the new one; the kind is taken from the last line.
    s.Text("c2250_1.txt", "old\r\n1,HI-302,10");
    std::vector<std::string> header(67);
    header[2] = "2009";
    header[3] = "1";
    header[4] = "5";
    header[5] = "9";
    header[6] = "3";
    header[7] = "0";
    header[9] = "000123";
    header[10] = "ヤマダ";
    header[11] = "1";
    header[12] = "3";
    header[29] = "170.5";
    header[36] = "98.6";
    header[38] = "1";
    header[39] = " b ";
    header[40] = "9";
    header[61] = "1960";
    header[62] = "4";
    // 0xFF bytes inside a header field are dropped, inside block 3 they become blanks.
    s.Bytes("c2250_2.txt", ToCp932(Fields(header)).replace(4, 0, "\xFF") + "\r\n");
    // The "@@" are replaced after the conversion, as a lone 0xFF could not be written in the
    // source text. In field 42 they become two blanks, and the value is still read as 0. Zeros in
    // front, as in 0091.4, go in the result line but not in the report.
    s.Bytes("c2250_3.txt",
            "\x02" + ReplaceAll(ToCp932(Hi105Record(556, {{2, "1"}, {3, "2"}, {15, "3.20"}, {16, "3.50"}, {17, "0091.4"},
                                               {18, "2.9"}, {19, "1"}, {20, "A"}, {42, "@@0"}, {110, "78.60"},
                                               {173, "7.5"}, {174, "<8.0"}, {175, "-------"}, {294, "52"},
                                               {333, "1.20"}, {334, "85"}, {341, "3"}, {358, "2"}, {359, "7"},
                                               {372, "4"}, {373, "5"}, {382, "2"}, {385, "------"},
                                               {403, "******"}, {404, "******"}, {430, "95"}, {436, "0"},
                                               {445, "2.31"}, {548, "1"}, {555, "x"}})),
                                   "@@", "\xFF") +
                "\r\n");
    s.Bytes("c2250_4.dat", Hi302Wave());
    ParseReport r = s.Run();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    std::vector<std::string> items;
    for (std::size_t i = 0; i < s.h.Lines().size(); ++i) {
        const auto f = s.h.Fields(i);
        EXPECT_EQ(f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," + f[15], "20090105,090300,E9,123,HVM");
        items.push_back(f[7] + "," + f[8] + "," + f[13] + "," + f[14]);
    }
    EXPECT_EQ(items, (std::vector<std::string>{
                         "2250010,VC,3.20,L", "2250020,Pred.VC,3.50,L", "2250030,%VC,91.4,%", "2250230,%FVC,0,%",
                         "2250070,FEV1.0%G,78.60,%", "2250090,PEFR,7.5,L/sec", "2250074,Pred.PEFR,＜8.0,L/sec",
                         "2250080,肺年齢,52,", "2250160,FEV1.0(A),******,L", "2250220,%PEFR(A),0,%",
                         "2250360,V50/V25(A),2.31,L/s"}));
    const std::vector<std::string> side = s.Side();
    const std::vector<std::string> head(side.begin(), side.begin() + 12);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "MACHINE,HI-302,", "IDNO.,123,", "DATE,2009/01/05,YYYY-MM-DD", "TIME,09:03:00,HH:MM:SS",
                        "NAME,ヤマダ,", "GENDER,男性,", "RACE,アジア,", "ADJUSTMENT,,", "ADJUSTMENT_Caucasian,,",
                        "ADJUSTMENT_African,,", "ADJUSTMENT_Asian,,", "ADJUSTMENT_Hispanic,,"}));
    for (const char* line :
         {"HEIGHT,170.5,cm", "TEMP.,98.6,F", "予測式セット,Knudson,", "予測式セット2,Pred12(LLN),", "予測式セット3,,",
          "生年月日,196004,", "SVC測定通常時の使用データ番号,,", "VC,3.20,3.50,0091.4,L", "VC_LLN,2.9,L",
          "VC_測定値とLLN値の比較結果,1,", "VC_使用予測式（成人or小児）,A,", "TV,,,,L", "FVC,,,0,L",
          "FEV1/FEV6%_使用予測式（成人or小児）,,", "FEV2.0%,,,,%", "PEFR,7.5,<8.0,-------,L/sec", "肺年齢,52,,,",
          "MVV43_LLN,,L", "じん肺判定VC,,1.20,85,L", "KANKI,閉塞性,,,", "QC-Extrapv%,ＮＧ,,,", "QC-PEF TIME,未測定,,,",
          "NHANES QC メッセージ,blast out harder,,,", "NHANES QC グレード,F,,,", "COPD,ステージ０,,,",
          "COPDコメント,ステージ０,,,", "判読コメント,スパイロメトリは正常,,,", "VC(BD%),------,,,%",
          "FEV1/HT(BD%),95,,,L/m", "FVC/HT(BD%),,,,%", "MVV43(BD%),,,,%", "MV-VR(BD%),,,,%"})
        EXPECT_NE(std::find(side.begin(), side.end(), line), side.end()) << line;
    // The same row name occurs twice in the report, once with a result and once empty. Both rows
    // have to be there, so they are counted instead of searched for.
    EXPECT_EQ(std::count(side.begin(), side.end(), "JRS-QC-Extrapv,ＯＫ,,,"), 1);
    EXPECT_EQ(std::count(side.begin(), side.end(), "JRS-QC-Extrapv,,,,"), 1);
    // Nothing after field 554 (field 555 holds "x").
    const auto vcStart = std::find(side.begin(), side.end(), "QZB-VC-START");
    ASSERT_NE(vcStart, side.begin());
    EXPECT_EQ(*(vcStart - 1), "JRS-QC-SVC,,,,");
    EXPECT_EQ(Section(side, "QZB-VC-START", "QZB-VC-END"), (std::vector<std::string>{"0,0", "0.1,0.5", "0.2,0.3"}));
    EXPECT_EQ(Section(side, "QZB-FVC-START", "QZB-FVC-END"), (std::vector<std::string>{"0,0", "1,1", "2,-1"}));
    EXPECT_EQ(Section(side, "QZB-MVV-START", "QZB-MVV-END"), (std::vector<std::string>{"0,0", "0.02,0.1"}));
    EXPECT_EQ(Section(side, "QZB-VC-START(BD)", "QZB-VC-END(BD)"), (std::vector<std::string>{"0,0", "0.1,0.5"}));
    EXPECT_EQ(Section(side, "QZB-FVC-START(BD)", "QZB-FVC-END(BD)"), (std::vector<std::string>{"0,1", "1,0"}));
    EXPECT_EQ(Section(side, "QZB-MVV-START(BD)", "QZB-MVV-END(BD)"), (std::vector<std::string>{"0,0"}));
    EXPECT_EQ(side.back(), "QZB-MVV-END(BD)");
    std::vector<fs::path> dumps;
    // The dump's name holds a time of day that the test cannot know, so it is found by its
    // beginning and checked by its length, with HHMMSS standing for the six digits.
    for (const auto& e : fs::directory_iterator(s.folder))
        if (e.path().filename().string().rfind("c2250_123_", 0) == 0)
            dumps.push_back(e.path());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].filename().string().size(), std::string("c2250_123_HHMMSS_HAKEI.csv").size());
    std::string dump;
    ASSERT_TRUE(ReadFileBytes(dumps[0], dump));
    EXPECT_EQ(dump.substr(0, 20), "100\r\n150\r\n130\r\n65535");
    EXPECT_TRUE(s.Logged("出力完了(Write) -- 2250-123-E9:"));

    // The raw copies of an examination are stamped with the time and the number of samples of the
    // process's previous MVV curve after bronchodilator ("0000" in a fresh process).
    s.Run();
    std::vector<std::string> copies;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(s.h.ctx.baseFolder) / "Slog"))
        if (e.path().filename().string().ends_with("_001.txt"))
            copies.push_back(e.path().filename().string().substr(e.path().filename().string().size() - 12, 4));
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies, (std::vector<std::string>{"0000", "0001"}));
    s.ExpectAReportThatCannotBeWrittenToKeepTheReception();
}

TEST(HI302, KindBlockHeaderAndShortRecords)
{
    struct Case {
        std::string block1;  // "-": no block 1
        std::string error;   // empty: accepted
    };
    // A first line without a kind is accepted and so is " 10 " with blanks; 11 is refused, unless
    // a later line in the block says 10. In contrast to the HI-105, a first block that does not
    // exist is an error here.
    const Case cases[] = {
        {"1,HI-302", ""},        {"1,HI-302, 10 ", ""},  {"1,HI-302,11", "ERROR:検査機器が違います。,2250,Analyser"},
        {"1,x,11\r\n1,x,10", ""}, {"-", "ERROR:受信データなし。,2250,Analyser"}, {"", "ERROR:受信データなし。,2250,Analyser"},
    };
    for (const Case& c : cases) {
        Spiro s("2250", "c2250");
        if (c.block1 != "-")
            s.Text("c2250_1.txt", c.block1);
        // A header too short for its patient ID: no MACHINE line, no ID.
        s.Text("c2250_2.txt", "0,0,2024,12,1,10,20,30,x");
        ParseReport r = s.Run();
        ASSERT_EQ(r.handedOver.size(), c.error.empty() ? 0u : 1u); // no empty result goes over
        if (c.error.empty()) {
            EXPECT_TRUE(s.h.Files().empty()) << c.block1;
            EXPECT_TRUE(s.Side().empty());
            EXPECT_TRUE(s.Logged("Size=0のため出力なし -- 2250-0-0:"));  // nothing said written
        } else {
            EXPECT_EQ(s.h.Lines(), std::vector<std::string>{c.error}) << c.block1;
        }
    }
    // A record that ends early: the lines and items before the gap are kept, the gap is logged once,
    // and a record that ends inside the post-bronchodilator values is not a fault there.
    for (const std::size_t size : {174u, 521u}) {
        Spiro s("2250", "c2250");
        s.h.ctx.settings.log = "0";
        s.Text("c2250_1.txt", "1,HI-302,10");
        std::vector<std::pair<std::size_t, std::string>> set = {{15, "3.20"}, {173, "7.5"}};
        if (size > 520)
            set.push_back({520, "9"});
        s.Text("c2250_3.txt", Hi105Record(size, set));
        ParseReport r = s.Run();
        ASSERT_EQ(r.handedOver.size(), 1u);
        EXPECT_EQ(s.h.Lines().size(), size == 174 ? 1u : 2u);
        const std::vector<std::string> side = s.Side();
        if (size == 174) {
            EXPECT_TRUE(s.Logged("c2250_3 PEFR 以降 値不足"));
            EXPECT_EQ(s.RawCopies(), 1u);
            EXPECT_EQ(side.back(), "MMEF_使用予測式（成人or小児）,,");
        } else {
            EXPECT_FALSE(s.Logged("値不足"));
            EXPECT_EQ(side.back(), "MVV-AVI(BD%),,,,%");
        }
    }
}

TEST(SpiroBlocks, ATextBlockThatIsNotShiftJisRefusesTheExaminationWhole)
{
    // 81 20 (a lead byte without its second) in the first text block each parser reads.
    const struct {
        const char* code;
        const char* folder;
        const char* block;
    } rows[] = {
        {"0150", "c150", "c150_0000.txt"},   {"0230", "c230", "c230_0001.txt"}, {"0260", "c801", "c801_1.txt"},
        {"0310", "c310", "c310_0000.txt"},   {"0720", "c105", "c105_1.txt"},    {"1150", "c1150", "c1150_0000.txt"},
        {"3120", "c3120", "c3120_0000.txt"}, {"2250", "c2250", "c2250_1.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        Spiro s(row.code, row.folder);
        // The refused block is kept raw even where the slot keeps no raw data.
        s.h.ctx.settings.log = "0";
        // The literal is split because the 5 behind \x20 would be read as a further hex digit. The
        // bytes stand in the middle of otherwise plausible data, so a parser that skipped them
        // would go on with a changed value.
        s.Bytes(row.block, "1,00123,\x81\x20" "5\r\n");
        s.Run();
        // One error line and nothing else: for each of the eight parsers the examination ends at
        // its first unreadable block.
        EXPECT_EQ(s.h.Lines(), std::vector<std::string>{std::string("ERROR:受信データ異常。,") + row.code + ",Analyser"});
        EXPECT_TRUE(std::any_of(s.h.pane.begin(), s.h.pane.end(),
                                [](const std::string& l) { return l.find("文字コード不正") != std::string::npos; }));
        EXPECT_TRUE(s.KeptRaw("1,00123,\x81\x20" "5"));
    }
}

TEST(HI302, ABlockThatIsNotShiftJisRefusesTheExamination)
{
    // The byte 0xFF is the instrument's filler and is dropped; 81 20 is no Shift_JIS at all.
    for (const int bad : {2, 3}) {
        Spiro s("2250", "c2250");
        s.h.ctx.settings.log = "0";
        s.Text("c2250_1.txt", "1,HI-302,10");
        std::string header = "0,0,2024,12,1,10,20,30,x,123";
        std::string record = Hi105Record(174, {{15, "3.20"}});
        (bad == 2 ? header : record).insert(5, "\x81\x20");
        s.Bytes("c2250_2.txt", header + "\r\n");
        s.Bytes("c2250_3.txt", record + "\r\n");
        ParseReport r = s.Run();
        ASSERT_EQ(r.handedOver.size(), 1u) << bad;
        EXPECT_EQ(s.h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,2250,Analyser"}) << bad;
        EXPECT_TRUE(s.KeptRaw("\x81\x20")) << bad;
    }
}

// ---- SP-310 --------------------------------------------------------------------------------------

// The control block: the count at characters 68 to 71, then places of eight characters.
std::string Control310(const std::vector<std::string>& places)
{
    char count[8];
    std::snprintf(count, sizeof count, "%04zu", places.size());
    std::string line = "\x01" + std::string(66, ' ') + count;
    for (const std::string& p : places)
        line += (p + "        ").substr(0, 8);
    return line;
}

// A table block: six characters per row from character 4.
std::string Rows310(const std::vector<std::string>& rows)
{
    std::string line = "\x02" "AB";
    for (const std::string& r : rows)
        line += (std::string(6, ' ') + r).substr(r.size());
    return line;
}

// An eleven-byte header with the number of samples at bytes 3 and 4, low byte first. VC and MVV
// samples follow as single bytes; the FVC block has two-byte words, which its test adds itself.
std::string Curve310(unsigned n, const std::string& samples)
{
    std::string b(11, '\0');
    b[3] = static_cast<char>(n & 0xFF);
    b[4] = static_cast<char>(n >> 8);
    return b + samples;
}

TEST(SP310, ReceptionInBlockOrder)
{
    Spiro s("0310", "c310");
    s.h.ctx.entryKey = "K3";
    // The blocks are listed out of order on purpose: VC before the header and MVV before FVC.
    // Report and lines still come in the fixed order, and the lines carry the date of the header
    // although it was listed second.
    s.Text("c310_0000.txt", Control310({"200", "100", "630", "210"}));
    Record header(70);
    header.At(4, "2024").At(9, "05").At(12, "01").At(14, " 09:30:15 ").At(24, "000123").At(36, " 45").At(39, "170.0");
    header.At(44, "1").At(45, "132.0").At(50, "2").At(51, "1").At(52, "36.5").At(56, "1").At(57, "  760").At(62, "1");
    header.At(63, "  40").At(70, "6");
    s.Text("c310_0100.txt", header.str());
    s.Text("c310_0200.txt", Rows310({"3.50", "1.10"}));
    // Blocks 202 and 212 hold the predicted values. They are not in the list; the parser reads
    // them along with 200 and 210.
    s.Text("c310_0202.txt", Rows310({"4.00", "0"}));
    s.Text("c310_0210.txt", Rows310({"4.00", "", "3.00"}));
    s.Text("c310_0212.txt", Rows310({"4.20", "", "3.50"}));
    // Each sample byte counts 1/32, so 00, 20 and 40 hex give 0, 1 and 2. An MVV sample takes
    // 0.02, while the same bytes as a VC curve go on by 0.2.
    s.Bytes("c310_0630.dat", Curve310(3, std::string("\x00\x20\x40", 3)));
    ParseReport r = s.Run();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    const std::string head = "20240501,093015,K3,123,0310,Analyser,000000,";
    const std::string tail = ",HVM," + s.SidePath().string() + ",,";
    std::vector<std::string> expected;
    // The percentages are computed, not sent: 3.50 / 4.00 is 87.5 percent, 3.00 / 3.50 is 85.71
    // and 3.00 / 4.00 is 75. In the report a predicted ERV of 0 leaves the percentage empty, as
    // there is nothing to divide by.
    for (const char* item : {"0310010,VC,,,,,3.50,L", "0310020,Pred.VC,,,,,4.00,L", "0310030,%VC,,,,,87.5,%",
                             "0310040,FVC,,,,,4.00,L", "0310050,FEV1.0,,,,,3.00,L", "0310060,FEV1.0%,,,,,85.71,%",
                             "0310070,FEV1.0%G,,,,,75,%"})
        expected.push_back(head + item + tail);
    EXPECT_EQ(s.h.Lines(), expected);
    const auto side = s.Side();
    // Twelve header rows, nine of the VC table, nineteen of the FVC table and five of the curve. A
    // table always writes all its rows, filled or not.
    ASSERT_EQ(side.size(), 12u + 9u + 19u + 5u);
    EXPECT_EQ(std::vector<std::string>(side.begin(), side.begin() + 14),
              (std::vector<std::string>{"MACHINE,SP-310,", "IDNO.,123,", "DATE,2024/05/01,YYYY-MM-DD",
                                        "TIME,09:30:15,HH:MM:SS", "GENDER,男性,", "AGE,45,", "HEIGHT,170.0,cm",
                                        "WEIGHT,132.0,lbs", "TEMP.,36.5,C", "B.P.,760,Torr", "HUMIDITY,40,%", "RACE,,",
                                        "VC,3.50,4.00,87.5,L", "ERV,1.10,0,,L"}));
    for (const char* line : {"FVC,4.00,4.20,95.24,L", "FEV1,3.00,3.50,85.71,L", "FEV1%G,75,83.33,90,%",
                             "FEV1%T,85.71,,,%", "FIF75-85%,,,,%"})
        EXPECT_NE(std::find(side.begin(), side.end(), line), side.end()) << line;
    EXPECT_EQ(std::vector<std::string>(side.end() - 5, side.end()),
              (std::vector<std::string>{"QZB-MVV-START", "0,0", "0.02,1", "0.04,2", "QZB-MVV-END"}));
    s.ExpectAReportThatCannotBeWrittenToKeepTheReception();
}

TEST(SP310, ListsCurvesAndNothingFromEarlierReceptions)
{
    {
        Spiro s("0310", "c310");
        EXPECT_TRUE(s.Run().handedOver.empty());  // no control block: nothing at all
    }
    {
        // Curves; a missing curve block is read as empty and not created; places after an empty
        // one, numbers listed twice and 999 change nothing.
        Spiro s("0310", "c310");
        s.Text("c310_0000.txt", Control310({"620", "600", "600", "999", "630", "", "230"}));
        s.Bytes("c310_0600.dat", Curve310(3, std::string("\x00\x20\x40", 3)));
        // The flows start at byte 11 and the volumes at byte 3011, whatever the number of samples,
        // so the space between is filled with zeros. The flow 2048 is the zero line, and 0 gives
        // 2048 x 0.007 below it, which is -14.34; the volume 400 gives 1.
        std::string fvc = Curve310(2, "");
        fvc += Words({2048, 0});
        fvc.resize(3011, '\0');
        fvc += Words({400, 0});
        s.Bytes("c310_0620.dat", fvc);
        ParseReport r = s.Run();
        EXPECT_TRUE(r.handedOver.empty()); // no line: no empty result goes over
        EXPECT_EQ(s.Side(), (std::vector<std::string>{"QZB-VC-START", "0,0", "0.2,1", "0.4,2", "QZB-VC-END",
                                                      "QZB-FVC-START", "1,0", "0,-14.34", "QZB-FVC-END",
                                                      "QZB-MVV-START", "QZB-MVV-END"}));
        EXPECT_FALSE(fs::exists(s.folder / "c310_0630.dat"));
        EXPECT_TRUE(s.h.Files().empty());
        // The finishing step moves nothing (no line: no empty result goes over) and says so; the
        // listed 999 runs it a second time, which says the completion line again.
        std::vector<std::string> closing;
        // The pane also holds other messages, so only the two closing forms are gathered, cut
        // before the part with patient and key.
        for (const std::string& l : s.h.pane)
            if (l.rfind("Size=0のため出力なし -- 0310-", 0) == 0 || l.rfind("出力完了(Write) -- 0310-", 0) == 0)
                closing.push_back(l.substr(0, l.find(" -- ")));
        EXPECT_EQ(closing, (std::vector<std::string>{"Size=0のため出力なし", "出力完了(Write)"}));
    }
    {
        // Without 999 in the list the closing line is said once.
        Spiro s("0310", "c310");
        s.Text("c310_0000.txt", Control310({"600"}));
        s.Bytes("c310_0600.dat", Curve310(1, std::string("\x00", 1)));
        s.Run();
        EXPECT_EQ(std::count_if(s.h.pane.begin(), s.h.pane.end(),
                                [](const std::string& l) { return l.rfind("Size=0のため出力なし -- 0310-", 0) == 0; }),
                  1);
    }
    {
        // The FVC table of a reception without a VC table has no FEV1%T, whatever came before; a
        // reception without a header has no date of an earlier one.
        Spiro s("0310", "c310");
        s.Text("c310_0000.txt", Control310({"100", "200"}));
        Record header(70);
        header.At(4, "2024").At(9, "05").At(12, "01").At(14, "093015").At(24, "7");
        s.Text("c310_0100.txt", header.str());
        s.Text("c310_0200.txt", Rows310({"2.00"}));
        s.Run();
        EXPECT_EQ(s.h.Fields(0)[0], "20240501");
        EXPECT_EQ(s.h.Fields(1)[13], "");  // Pred.VC without its block: written empty
        // The second run uses the same object and folder. Blocks 100 and 200 still lie there but
        // are no longer listed, so neither their date nor their VC value may show up in it.
        s.Text("c310_0000.txt", Control310({"210", "bad"}));
        s.Text("c310_0210.txt", Rows310({"4.00", "", "3.00"}));
        s.Run();
        const auto side = s.Side();
        EXPECT_NE(std::find(side.begin(), side.end(), "FEV1%T,,,,%"), side.end());
        EXPECT_EQ(s.h.Fields(0)[0], "");
        EXPECT_EQ(s.h.Fields(0)[3], "0");
        // A count that is not a number lists no block.
        s.Text("c310_0000.txt", "\x01" + std::string(66, ' ') + "00x1210     ");
        EXPECT_TRUE(s.Run().handedOver.empty());
        EXPECT_TRUE(s.Side().empty());
    }
}

// ---- Discom-21 -----------------------------------------------------------------------------------

// A record of `size` fields, the given ones set.
std::string Discom(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& set)
{
    std::vector<std::string> v(size);
    for (const auto& [i, text] : set)
        v[i] = text;
    return Fields(v);
}

// Adds each item with the flag "1" to the in-memory switch table, which takes the place of the
// QZ_OPTION file of the data folder. An item that is not added is off.
void SwitchOn(Harness& h, std::initializer_list<const char*> items)
{
    for (const char* item : items)
        h.ctx.Tables().option1720.AddRow({item, "1"});
}

TEST(Discom21, SerialRecordItemsByTheSwitch)
{
    struct Case {
        std::vector<std::pair<std::size_t, std::string>> fields;
        std::size_t size;
        std::vector<std::string> items;  // entry key, code, name, value
    };
    // The entry key comes from field 103 only, and CMD from the command line never appears, even
    // when the record is too short to have the field. The stage code 7 gives its own text, while 9
    // and -1 lie outside the table and give the last one. The second spelling "vc" switches on
    // nothing further.
    const Case cases[] = {
        {{{1, "20240501"}, {2, " 00123 "}, {17, "3.50"}, {18, "4.10"}, {19, "<10"}, {76, "4"}, {88, "7"}, {103, " K9 "}},
         110,
         {"K9,1720110,VC,3.50", "K9,1720130,%VC,＜10", "K9,1720700,換気分類,", "K9,1720820,COPD病期分類,Ⅳ期"}},
        {{{1, "2024051"}, {2, "A1"}, {17, "0"}, {88, "9"}}, 103,
         {",1720110,VC,0", ",1720130,%VC,", ",1720700,換気分類,", ",1720820,COPD病期分類,Ⅲ／Ⅳ期"}},
        // A switched-on item without a value still gets its line.
        {{{88, "-1"}, {85, "x"}}, 89,
         {",1720110,VC,", ",1720130,%VC,", ",1720700,換気分類,", ",1720820,COPD病期分類,Ⅲ／Ⅳ期"}},
    };
    for (const Case& c : cases) {
        Harness h("1720");
        h.ctx.entryKey = "CMD";
        SwitchOn(h, {"VC", "%VC", "換気分類", "COPD病期分類", "vc"});
        h.Run({Discom(c.size, c.fields)});
        std::vector<std::string> items;
        for (std::size_t i = 0; i < h.Lines().size(); ++i) {
            const auto f = h.Fields(i);
            items.push_back(f[2] + "," + f[7] + "," + f[8] + "," + f[13]);
        }
        EXPECT_EQ(items, c.items) << c.size;
    }
    Harness h("1720");
    SwitchOn(h, {"VC"});
    h.Run({Discom(104, {{1, "20240501"}, {2, "00123"}, {17, "3.5"}})});
    EXPECT_EQ(h.Fields(0), (std::vector<std::string>{"20240501", "000000", "", "123", "1720", "Analyser", "000000",
                                                     "1720110", "VC", "", "", "", "", "3.5", "", "HVM", "", "", ""}));
    // Nothing switched on: the empty result file is deleted; an empty record gives the error line.
    Harness none("1720");
    // The same object is used twice: first a valid record with no item switched on, then an empty
    // record. The two must not look alike, as only the second is an error.
    EXPECT_TRUE(none.Run({Discom(104, {{17, "3.5"}})}).handedOver.empty());
    EXPECT_TRUE(none.Run({""}).errorLine);
    EXPECT_EQ(none.Lines(), std::vector<std::string>{"ERROR:受信データなし。,1720,Analyser"});
}

TEST(Discom21, FolderImportWithOrders)
{
    Harness h("1721");
    SwitchOn(h, {"VC", "COPD病期分類"});
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    fs::create_directories(in / "sub");
    h.ctx.settings.inData = in.string();
    h.ctx.settings.orderPT = "5";
    {
        qz::sql::Database db(fs::path(h.ctx.baseFolder) / "QZ_Varnet.hvm");
        // The order is found by day, device and patient, and its code becomes the entry key of the
        // lines, with the blanks around O-1 removed. The second patient has no order, so that
        // line's key is empty and the log says so.
        db.exec("CREATE TABLE T_ORDER (KENSAYMD TEXT, RENBAN TEXT, KENSAKIKICD TEXT, ORDERCD TEXT, KANJYAID TEXT);"
                "INSERT INTO T_ORDER VALUES ('20240501', '0000', '1721', ' O-1 ', '123');");
    }
    // In files the fields are counted from 0, one less than in the serial record: date 0, ID 1, VC
    // 16, stage 87. Quotes around a value are removed, so "00123" finds the order of patient 123.
    const std::string a = Discom(102, {{0, "\"20240501\""}, {1, "\"00123\""}, {16, "3.5"}, {87, "2"}}) + "\r\n" +
                          Discom(102, {{0, "20240502"}, {1, "7"}, {16, "2.0"}}) + "\r\n";
    ASSERT_TRUE(WriteFileAtomic(in / "a.csv", ToCp932(a)));
    // Six fields hold a date and a patient but no item. A file in a subfolder is found as well,
    // and a file without an extension is left where it is.
    ASSERT_TRUE(WriteFileAtomic(in / "sub" / "b.txt", ToCp932(Discom(6, {{0, "20240501"}, {1, "9"}}))));
    ASSERT_TRUE(WriteFileAtomic(in / "noext", "x"));
    // A file is taken only once it stands still over a tick.
    EXPECT_TRUE(h.Tick().handedOver.empty());
    ParseReport r = h.Tick();
    // Two patients in one file: each in a result file of its own, as the main program files a
    // result file under its first line's patient.
    ASSERT_EQ(r.handedOver.size(), 2u) << r.failure;
    std::vector<std::vector<std::string>> items;
    // The lines are grouped by file, since the point is not only what is written but that the two
    // patients are kept apart.
    for (const auto& file : h.Files()) {
        items.emplace_back();
        for (const std::string& line : file) {
            const auto f = Split(line, ',');
            items.back().push_back(f[0] + "," + f[2] + "," + f[3] + "," + f[4] + "," + f[7] + "," + f[13]);
        }
    }
    EXPECT_EQ(items, (std::vector<std::vector<std::string>>{
                         {"20240501,O-1,123,1721,1720110,3.5", "20240501,O-1,123,1721,1720820,Ⅰ期"},
                         {"20240502,,7,1721,1720110,2.0", "20240502,,7,1721,1720820,"}}));
    EXPECT_FALSE(fs::exists(in / "a.csv"));
    // No item: its empty result deleted, the input set aside.
    EXPECT_FALSE(fs::exists(in / "sub" / "b.txt"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1721_1" / "b.txt"));
    EXPECT_TRUE(fs::exists(in / "noext"));
    // The files go over after the last input: each line names the last record read (9) and the
    // entry key of the last line written (no order: empty).
    EXPECT_EQ(HandOverLinesOf(h.pane),
              (std::vector<std::string>{"出力完了(Write) -- 1721-9-", "出力完了(Write) -- 1721-9-",
                                        "Size=0のため出力なし -- 1721-9-"}));
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
        return l.rfind("オーダデータなし -- 1721-20240502-1721-7:", 0) == 0;
    }));
    // The files found are listed in the data folder, one a line, with one more line end.
    std::string list;
    ASSERT_TRUE(ReadFileBytes(fs::path(h.ctx.baseFolder) / "WkData1720_1.txt", list));
    EXPECT_EQ(list, (in / "a.csv").string() + "\r\n" + (in / "sub" / "b.txt").string() + "\r\n\r\n");
    // A link folder that is not there is said in the routine's own line, once, and tried again at
    // every tick; the program goes on.
    h.ctx.settings.inData = (in / "gone").string();
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_EQ(std::count_if(h.pane.begin(), h.pane.end(), [](const std::string& l) {
                  return l.rfind("対象となるフォルダが指定されていません(Discom21_2Edit) -- Error=0:1721-", 0) == 0;
              }),
              1);
    fs::create_directories(in / "gone");
    ASSERT_TRUE(WriteFileAtomic(in / "gone" / "c.csv", ToCp932(Discom(102, {{0, "20240503"}, {16, "1"}}))));
    h.Tick();
    EXPECT_EQ(h.Tick().handedOver.size(), 1u);
}

TEST(Discom21, AnUnreadableInputStaysAndIsReadOnceItCanBe)
{
    Harness h("1721");
    SwitchOn(h, {"VC"});
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    fs::create_directories(in);
    h.ctx.settings.inData = in.string();
    ASSERT_TRUE(WriteFileAtomic(in / "a.csv", ToCp932(Discom(102, {{0, "20240501"}, {1, "1"}, {16, "3.5"}}))));
    ASSERT_TRUE(WriteFileAtomic(in / "b.csv", ToCp932(Discom(102, {{0, "20240501"}, {1, "2"}, {16, "2.5"}}))));
    const auto said = [&](const std::string& text) {
        return std::count_if(h.pane.begin(), h.pane.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    {
        UnreadableFile lock(in / "a.csv");
        // Taking the rights away has no effect for a process that may read everything. The test is
        // then skipped, as it would otherwise check nothing.
        if (!lock.Holds())
            GTEST_SKIP() << "this process reads every file";
        // The first tick only notes the files, the second takes them. One of the two inputs cannot
        // be opened at that point, and the other must not wait for it.
        h.Tick();
        const ParseReport r = h.Tick();
        // The other input goes on; the unreadable one is neither an empty file nor deleted.
        ASSERT_EQ(r.handedOver.size(), 1u);
        EXPECT_EQ(h.Fields(0)[3], "2");
        EXPECT_TRUE(fs::exists(in / "a.csv"));
        EXPECT_EQ(said("ファイル読込不可(a.csv) -- 1721-"), 1);
        EXPECT_EQ(said("Size=0のため出力なし"), 0);
        EXPECT_EQ(said("プログラム異常終了"), 0);
        EXPECT_TRUE(h.Tick().handedOver.empty());
        EXPECT_EQ(said("ファイル読込不可(a.csv)"), 1); // said once while it stays
    }
    // The lock ended with the block above. A single tick is enough now, since the file has not
    // changed while it could not be read.
    const ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(h.Fields(0)[3], "1");
    EXPECT_FALSE(fs::exists(in / "a.csv"));
}

// A code too large for a whole number has no text: its record is refused (kept raw, said, an error
// line of its own) instead of going over as a stage the instrument never gave.
TEST(Discom21, ACodeBeyondAWholeNumberRefusesItsRecord)
{
    Harness serial("1720");
    SwitchOn(serial, {"VC", "COPD病期分類"});
    // The stage code has eleven digits. The VC value beside it is valid, but the record is refused
    // as a whole, so no line of this patient goes over with one item left out.
    ParseReport r = serial.Run({Discom(104, {{1, "20240501"}, {2, "5"}, {17, "3.5"}, {88, "99999999999"}})});
    EXPECT_TRUE(r.errorLine);
    EXPECT_EQ(serial.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1720,Analyser"});
    // At the edge of a whole number the code is still looked up.
    serial.Run({Discom(104, {{1, "20240501"}, {2, "5"}, {88, "2147483647"}})});
    ASSERT_EQ(serial.Lines().size(), 2u);
    EXPECT_EQ(serial.Fields(1)[13], "Ⅲ／Ⅳ期");

    Harness h("1721");
    SwitchOn(h, {"VC", "COPD病期分類"});
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    fs::create_directories(in);
    h.ctx.settings.inData = in.string();
    // The first record is valid, the second has a code below the smallest whole number. In a file
    // the two are judged apart: the first goes over as a result and the second as an error line in
    // its own file.
    ASSERT_TRUE(WriteFileAtomic(in / "a.csv", ToCp932(Discom(102, {{0, "20240501"}, {1, "1"}, {16, "3.5"}}) + "\r\n" +
                                                      Discom(102, {{0, "20240501"}, {1, "2"}, {87, "-99999999999"}}) +
                                                      "\r\n")));
    h.Tick();
    r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 2u) << r.failure;
    const auto files = h.Files();
    EXPECT_EQ(Split(files.at(0).at(0), ',')[3], "1");
    EXPECT_EQ(files.at(1), std::vector<std::string>{"ERROR:受信データ異常。,1721,Analyser"});
    EXPECT_FALSE(fs::exists(in / "a.csv"));
    // A file of nothing but such records is set aside whole; nothing of it goes over.
    h.pane.clear();
    // The other coded item, field 75, is checked in the same way, although it is not switched on
    // for this run.
    ASSERT_TRUE(WriteFileAtomic(in / "b.csv", ToCp932(Discom(102, {{0, "20240501"}, {1, "3"}, {75, "12345678901"}}))));
    h.Tick();
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1721_1" / "b.csv"));
    EXPECT_TRUE(HandOverLinesOf(h.pane).empty());
}

TEST(Discom21, PdfImportAttachesTheReport)
{
    Harness h("1722");
    h.ctx.entryKey = "E2";
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    fs::create_directories(in / "sub");
    h.ctx.settings.inData = in.string();
    // An empty folder is answered with a log line of its own for this code.
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_NE(h.pane.back().find("出力データなし -- 1722-0-0:"), std::string::npos);
    // The name holds the ID in ten characters, then the day in eight and the time in four. Blanks
    // and zeros in front of the ID go, so it becomes 12345, while A000000001 stays as it is. The
    // time in the name is not used: the lines carry 000000.
    ASSERT_TRUE(WriteFileAtomic(in / "   0012345202405011030.pdf", "%PDF-1\n%%EOF\n"));
    ASSERT_TRUE(WriteFileAtomic(in / "sub" / "A000000001202405021200.PdF", "%PDF-2\n%%EOF\n"));
    h.Tick();
    ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 2u) << r.failure;
    const auto files = h.Files();
    std::vector<std::string> got;
    for (const auto& file : files) {
        ASSERT_EQ(file.size(), 1u);
        const auto f = Cut(file[0]);
        ASSERT_EQ(f.size(), 19u);
        // The PDF is read through the path in the result line, which proves that the line points
        // to the copy in the report folder and that the copy has the right content.
        std::string pdf;
        ReadFileBytes(f[16], pdf);
        EXPECT_EQ(fs::path(f[16]).parent_path(), fs::path(h.ctx.jyusinDataPath2));
        got.push_back(f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," + f[4] + "," + pdf);
    }
    // Sorted by date, so the comparison does not depend on the order in which the files were
    // handed over.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"20240501,000000,E2,12345,1722,%PDF-1\n%%EOF\n",
                                             "20240502,000000,E2,A000000001,1722,%PDF-2\n%%EOF\n"}));
    EXPECT_TRUE(fs::is_empty(in / "sub"));
    EXPECT_FALSE(fs::exists(in / "   0012345202405011030.pdf"));
    // Both closing lines name the last PDF's patient (the subfolder is walked after the folder).
    EXPECT_EQ(ClosingLinesOf(h.pane),
              std::vector<std::string>(2, "出力完了(Write) -- 1722-A000000001-E2"));
}

// ---- MostGraph-02 --------------------------------------------------------------------------------

void ChangedAt(const fs::path& file, int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(MostGraph, PdfReportsWithTheirTechnician)
{
    Harness h("2800");
    h.ctx.entryKey = "E5";
    h.ctx.settings.mostCSV = "1";
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    h.ctx.settings.inData = in.string();
    // The first tick creates the link folder, so the files below can be written without creating
    // it here.
    EXPECT_TRUE(h.Tick().handedOver.empty());  // the link folder is made; nothing to do, nothing logged
    EXPECT_TRUE(fs::is_directory(in));
    ASSERT_TRUE(WriteFileAtomic(in / "0000012345_20240105.pdf", "%PDF-A\n%%EOF\n"));
    ChangedAt(in / "0000012345_20240105.pdf", 2024, 1, 5, 9, 3, 4);
    // Two columns are headed with the technician's name, one of them in quotes. The value of the
    // last one is taken, its quotes removed and the slash and dots dropped, because the name
    // becomes part of a file name.
    ASSERT_TRUE(WriteFileAtomic(in / "0000012345_1.csv", ToCp932("ID,\"検査技師\",検査技師\r\n1,x,\"山田/..太郎\"\r\n")));
    // A CSV belongs to a PDF only when the whole ID before the underscore agrees; 777 is merely
    // the beginning of 7770000000, so this file stays.
    ASSERT_TRUE(WriteFileAtomic(in / "777_2.csv", "unmatched"));
    ASSERT_TRUE(WriteFileAtomic(in / "7770000000.PDF", "%PDF-B\n%%EOF\n"));
    ChangedAt(in / "7770000000.PDF", 2024, 1, 6, 14, 3, 4);
    // This CSV belongs to the second PDF but has no technician column. It is used up all the same,
    // and the letter Z stands in the report's name instead.
    ASSERT_TRUE(WriteFileAtomic(in / "7770000000_3.csv", ToCp932("ID,name\r\n1,2\r\n")));
    h.Tick();
    ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 2u) << r.failure;
    std::vector<std::string> got;
    for (const auto& file : h.Files()) {
        ASSERT_EQ(file.size(), 1u);
        const auto f = Cut(file[0]);
        ASSERT_EQ(f.size(), 19u);
        std::string pdf;
        ReadFileBytes(f[16], pdf);
        const std::string name = fs::path(f[16]).filename().string();
        // The rest of the name is a changing stamp, so only the part up to the second hyphen is
        // compared. The search starts at 5, just after "2800-".
        got.push_back(f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," + f[4] + "," + f[15] + "," +
                      name.substr(0, name.find('-', 5) + 1) + "," + pdf);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"20240105,090304,E5,12345,2800,HVE,2800-山田太郎-,%PDF-A\n%%EOF\n",
                                             "20240106,140304,E5,7770000000,2800,HVE,2800-Z-,%PDF-B\n%%EOF\n"}));
    EXPECT_EQ(ClosingLinesOf(h.pane), std::vector<std::string>(2, "出力完了(Write) -- 2800-7770000000-E5"));
    // The PDFs and the CSVs that named (or failed to name) a technician are gone; the other stays.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(in))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"777_2.csv"});
}

// The link folder of a slot that reads the technician CSVs, made.
fs::path TechnicianLinkFolder(Harness& h)
{
    h.ctx.settings.mostCSV = "1";
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    h.ctx.settings.inData = in.string();
    fs::create_directories(in);
    return in;
}

TEST(MostGraph, ATechnicianCsvThatIsNotShiftJisIsSetAsideAndNamesNoOne)
{
    Harness h("2800");
    const fs::path in = TechnicianLinkFolder(h);
    ASSERT_TRUE(WriteFileAtomic(in / "0000012345.pdf", "%PDF-A\n%%EOF\n"));
    // The name breaks off in a lead byte without its second. The PDF is still handed over, with Z
    // in place of a name, as the report matters more than who made it.
    ASSERT_TRUE(WriteFileAtomic(in / "0000012345_1.csv", ToCp932("ID,検査技師\r\n1,山") + "\x81\x20" + "\r\n"));
    h.Tick();
    ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    ASSERT_EQ(h.Files().size(), 1u);
    const auto f = Cut(h.Files()[0][0]);
    ASSERT_EQ(f.size(), 19u);
    EXPECT_EQ(fs::path(f[16]).filename().string().substr(0, 7), "2800-Z-");
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2800_1" / "0000012345_1.csv"));
    EXPECT_FALSE(fs::exists(in / "0000012345_1.csv"));
}

// A technician CSV still being written is not read: its PDF waits until the CSV has stood still over
// a tick, and then takes the whole name.
TEST(MostGraph, APdfWaitsForItsTechnicianCsvToStandStill)
{
    Harness h("2800");
    const fs::path in = TechnicianLinkFolder(h);
    ASSERT_TRUE(WriteFileAtomic(in / "0000012345.pdf", "%PDF-A\n%%EOF\n"));
    // This tick sees the PDF alone, so from here on the PDF itself has stood still and only the
    // CSV can hold it back.
    h.Tick();
    const fs::path csv = in / "0000012345_1.csv";
    // The first version is cut off inside the quotes, as if the other program were still writing.
    // Reading it now would put half a name on the report.
    ASSERT_TRUE(WriteFileAtomic(csv, ToCp932("ID,検査技師\r\n1,\"山")));
    EXPECT_TRUE(h.Tick().handedOver.empty()); // the CSV is new
    ASSERT_TRUE(WriteFileAtomic(csv, ToCp932("ID,検査技師\r\n1,\"山田\"\r\n")));
    EXPECT_TRUE(h.Tick().handedOver.empty()); // the CSV changed since
    EXPECT_TRUE(fs::exists(in / "0000012345.pdf"));
    EXPECT_TRUE(fs::exists(csv));
    const ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    const auto f = Cut(h.Files()[0][0]);
    ASSERT_EQ(f.size(), 19u);
    const std::string name = fs::path(f[16]).filename().string();
    EXPECT_EQ(name.substr(0, name.find('-', 5) + 1), "2800-山田-");
    EXPECT_FALSE(fs::exists(csv));
}

// A PDF taken away after the listing is passed over without a word; the copy of a PDF is on disk
// (flushed with its result file) while the PDF is still in the link folder.
TEST(MostGraph, APdfGoneBeforeItsTurnIsPassedOverAndACopyIsDurableBeforeItsPdfGoes)
{
    Harness h("2800");
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    h.ctx.settings.inData = in.string();
    fs::create_directories(in);
    ASSERT_TRUE(WriteFileAtomic(in / "1111111111.pdf", "%PDF-1\n%%EOF\n"));
    ASSERT_TRUE(WriteFileAtomic(in / "2222222222.pdf", "%PDF-2\n%%EOF\n"));
    h.Tick();
    std::vector<std::pair<fs::path, bool>> copies; // each copy flushed, and whether its PDF was there
    // The hook is called for each file or folder flushed to disk. Only files in the report folder
    // count here, which are the copies of the PDFs.
    h.ctx.Process().synced = [&](Synced what, const fs::path& path) {
        if (what != Synced::File || path.parent_path() != fs::path(h.ctx.jyusinDataPath2))
            return;
        // Held by the tick, the PDFs lie under its claimed names until they go.
        const auto there = [&](const std::string& name) {
            for (const auto& e : fs::directory_iterator(in))
                if (e.path().filename().string().find(name) != std::string::npos)
                    return e.path();
            return fs::path();
        };
        // Notes at the moment of the flush whether the original is still there. If it were deleted
        // first, a power cut in between could lose both.
        copies.emplace_back(path, !there("1111111111.pdf").empty());
        // Removing the second PDF from inside the hook is what makes it vanish between the listing
        // and its turn.
        if (const fs::path other = there("2222222222.pdf"); !other.empty())
            fs::remove(other); // gone before its turn
    };
    const ParseReport r = h.Tick();
    // The hook refers to local variables of this test and is taken off before they go.
    h.ctx.Process().synced = nullptr;
    ASSERT_EQ(r.handedOver.size(), 1u) << r.failure;
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].second);
    EXPECT_EQ(Cut(h.Files()[0][0])[16], copies[0].first.string());
    EXPECT_FALSE(fs::exists(in / "1111111111.pdf"));
    EXPECT_EQ(h.FilesIn(h.ctx.jyusinDataPath2), 1u);
    for (const std::string& line : h.pane)
        EXPECT_EQ(line.find("添付ファイル作成不可"), std::string::npos) << line;
}

TEST(MostGraph, CsvMeasurementsOneResultFileEach)
{
    Harness h("2820");
    h.ctx.entryKey = "E6";
    const fs::path in = fs::path(h.ctx.baseFolder) / "in";
    h.ctx.settings.inData = in.string();
    // Most of the 363 columns stay empty. The filled ones are spread from the height at 7 to the
    // last column, which shows that the item table reaches to the end of the row.
    std::vector<std::string> full(363);
    full[0] = "2024/01/05 09:03";
    full[2] = "\"00123\"";
    full[7] = "170.5";
    full[8] = "0";
    full[22] = "1.50";
    full[362] = "<0.5";
    std::vector<std::string> second(9);
    second[0] = "2024/01/06 14:10";
    second[2] = "7";
    second[8] = "60";
    // Between the two good rows stand the header, an empty line and a row of three fields, which
    // are all passed over. The last row has a valid date and the patient 8 but no value; it gives
    // no result file, yet its patient is the one named in the closing lines.
    const std::string text = "date,x,id,a,b,c,d,height\r\n" + Fields(full) + "\r\n\r\n1,2,3\r\n" + Fields(second) +
                             "\r\n" + Fields(std::vector<std::string>{"2024/01/07 10:00", "", "8", "", "", "", "", ""}) + "\r\n";
    fs::create_directories(in);
    ASSERT_TRUE(WriteFileAtomic(in / "m1.CSV", ToCp932(text)));
    EXPECT_TRUE(h.Tick().handedOver.empty());  // taken once it stands still
    ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 2u) << r.failure;  // the line without any value gave nothing
    std::vector<std::string> got;
    for (const auto& file : h.Files())
        for (const std::string& line : file) {
            const auto f = Cut(line);
            got.push_back(f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," + f[7] + "," + f[8] + "," + f[13] + "," +
                          f[14] + "," + f[15]);
        }
    EXPECT_EQ(got, (std::vector<std::string>{
                       "20240105,090300,E6,123,2820010,身長,170.5,cm,HVE", "20240105,090300,E6,123,2820020,体重,0,kg,HVE",
                       "20240105,090300,E6,123,2820030,R5,1.50,cmH20/L/s,HVE",
                       "20240105,090300,E6,123,2820270,TV,＜0.5,L,HVE", "20240106,141000,E6,7,2820020,体重,60,kg,HVE"}));
    EXPECT_FALSE(fs::exists(in / "m1.CSV"));
    // The files go over after the run's last line: each says the patient that line left.
    EXPECT_EQ(HandOverLinesOf(h.pane),
              (std::vector<std::string>{"出力完了(Write) -- 2820-8-E6", "出力完了(Write) -- 2820-8-E6",
                                        "Size=0のため出力なし -- 2820-8-E6"}));

    // A measurement dated in another form cannot be placed: it is refused alone (kept raw, said, an
    // error file of its own) and the measurement beside it goes over; a file of nothing but such
    // measurements is set aside whole, not deleted.
    for (const char* date : {"2024/1/5 9:03", "2024-01-05 09:03"}) {
        second[0] = date;
        ASSERT_TRUE(WriteFileAtomic(in / "m2.CSV", ToCp932(Fields(full) + "\r\n" + Fields(second) + "\r\n")));
        h.Tick();
        // Two files go over: the result of the good row and, after it, the error line for the
        // other.
        EXPECT_EQ(h.Tick().handedOver.size(), 2u) << date;
        const auto files = h.Files();
        EXPECT_EQ(files.at(1), (std::vector<std::string>{"ERROR:受信データ異常。,2820,Analyser"})) << date;
        EXPECT_FALSE(fs::exists(in / "m2.CSV")) << date;
        EXPECT_FALSE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine")) << date;
        ASSERT_TRUE(WriteFileAtomic(in / "m3.CSV", ToCp932(Fields(second) + "\r\n")));
        h.Tick();
        EXPECT_TRUE(h.Tick().handedOver.empty()) << date;
        EXPECT_FALSE(fs::exists(in / "m3.CSV")) << date;
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2820_1" / "m3.CSV")) << date;
        // The quarantine folder is removed at the end of the round, because the next date first
        // checks that a file with one good row creates none.
        fs::remove_all(fs::path(h.ctx.baseFolder) / "Quarantine");
    }
}

} // namespace
} // namespace qz::parsers::test

namespace qz::parsers::test {
namespace {

// The raw copy of every input carries its number at the end of the stamp and again after it.
TEST(Discom21, RawCopiesCarryTheInputsNumberTwice)
{
    const struct Case {
        const char* code;
        const char* first;
        const char* second;
        const char* extension;
    } cases[] = {{"1721", "a.csv", "b.csv", "csv"}, {"1722", "0000000001202405011030.pdf", "0000000002202405011030.pdf", "pdf"}};
    // Both importers are run with two inputs each, since one input could not show whether the
    // number goes up from file to file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Harness h(c.code);
        const fs::path in = fs::path(h.ctx.baseFolder) / "in";
        fs::create_directories(in);
        h.ctx.settings.inData = in.string();
        h.ctx.settings.log = "1";
        // The report importer's inputs are PDFs.
        const std::string text = c.extension == std::string("pdf")
                                     ? std::string("%PDF-1\n%%EOF\n")
                                     : ToCp932(Discom(102, {{0, "20240501"}, {1, "7"}, {16, "2.0"}}) + "\r\n");
        ASSERT_TRUE(WriteFileAtomic(in / c.first, text));
        ASSERT_TRUE(WriteFileAtomic(in / c.second, text));
        h.Tick();
        h.Tick();
        const std::vector<std::string> copies = h.RawCopyNames();
        // The stamp begins with code and slot and the harness's fixed date and time. The number of
        // the input follows directly and once more after the underscore, so the first copy ends in
        // 0001_0001 and the second in 0002_0002.
        const std::string stem = std::string(c.code) + "-01-20261216102030";
        EXPECT_EQ(copies, (std::vector<std::string>{stem + "0001_0001." + c.extension, stem + "0002_0002." + c.extension}));
    }
}

} // namespace
} // namespace qz::parsers::test
