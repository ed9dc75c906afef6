// PocketChem and RM-805 records, and the uroflow data manager's files in a real link folder.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/Text.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Row = std::array<std::string, 5>;

// Flattens the result lines of the last run into rows of item code, name, flag, value and unit,
// which are columns 7, 8, 9, 13 and 14. A test can then compare a whole run in one assertion,
// including the order of the items; columns such as date and patient are checked apart through
// Fields.
std::vector<Row> Items(const Harness& h)
{
    std::vector<Row> out;
    for (const std::string& line : h.Lines()) {
        std::vector<std::string> f = qz::Split(line, ',');
        EXPECT_EQ(f.size(), 19u) << line;
        // A line of the wrong width has already failed the check above; padding it keeps the
        // indexing below within bounds, so the run still shows its remaining rows.
        f.resize(19);
        out.push_back({f[7], f[8], f[9], f[13], f[14]});
    }
    return out;
}

// Builds one 25-character item with its parts at fixed columns. An empty part leaves its place in
// the record, so later parts don't shift.
std::string PuItem(const std::string& name, const std::string& mark, const std::string& qual, const std::string& quant,
                   const std::string& unit)
{
    return Record(25).At(1, name).At(7, mark).At(8, qual).At(14, quant).At(20, unit);
}

// One report is run under the ordinary settings and again under another hospital code, then two
// reports that end in an error line. Each Run replaces what Lines and Fields return, so the
// assertions concern the latest run.
TEST(PU4010, HeaderItemsAndSiteMarks)
{
    const std::string header =
        Record(57).At(2, "VPU-4210").At(20, "PRO123").At(34, "2026/12/15").At(45, "10:15").At(54, "0012");
    // GLU carries both kinds of result and so gives two lines: 500 under 0850010, and "2+" as "++"
    // under 0850150 with "*" turned into H. KET has neither result and gives no line, nor does
    // "abc". PRO is sent after URO but comes out before it, so the output does not follow the
    // order of arrival.
    const std::vector<std::string> report = {header, PuItem("GLU", "*", "2+", "500", "mg/dL"),
                                             PuItem("URO", " ", "NORMAL", "0.1", "mg/dL"),
                                             PuItem("KET", " ", "", "", ""), "abc",
                                             PuItem("PRO", " ", "NEG.", "<10", "mg/dL") + "COM."};
    Harness h("0850");
    h.Run(report);
    // The patient ID holds "PRO": the item is still read behind the header.
    EXPECT_EQ(Items(h), (std::vector<Row>{{"0850010", "GLU", "", "500", "mg/dL"},
                                          {"0850150", "GLU(定性)", "H", "++", ""},
                                          {"0850020", "PRO", "", "＜10", "mg/dL"},
                                          {"0850160", "PRO(定性)", "", "-", ""},
                                          {"0850040", "URO", "", "0.1", "mg/dL"},
                                          {"0850180", "URO(定性)", "", "N", ""}}));
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "101500");
    EXPECT_EQ(f[3], "PRO123");
    // The sample number is padded to six digits, from "0012" to "000012".
    EXPECT_EQ(f[6], "000012");

    // For this hospital the qualitative value stays as sent with its mark appended, "2+" and "*"
    // giving "2+*", and the flag column is left empty instead of holding H.
    h.ctx.hospCD = "3023";
    h.Run(report);
    EXPECT_EQ(h.Fields(1)[13], "2+*");
    EXPECT_EQ(h.Fields(1)[9], "");

    h.Run({Record(57).At(2, "VPU-9999")});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:検査機器が違います。VPU-9999,0850,Analyser"});
    h.Run({""});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:受信データなし。,0850,Analyser"});
}

// Lays out a 31-character head: the start byte, the kind at column 2, the date at 4, the number at
// 10 and the patient at 13. The blocks follow directly, so their offsets depend on the head's
// exact length.
std::string Rm805(const std::string& kind, const std::string& blocks)
{
    return Record(31).At(1, "\x02").At(2, kind).At(4, "190416").At(10, "012").At(13, "000045").str() + blocks;
}

TEST(RM805, KindsBlocksAndValueTables)
{
    Harness h("0910");
    // Each block has eight characters, the item in the first and the value in the seventh.
    // "7xxxxxGx" gives pH 7.5 and "9xxxxxAx" gives SG 1.015, while codes outside their tables, "g"
    // and "5", give 0.0 and 0.000. PRO with "+" keeps its line with an empty value. The item "A",
    // the blank item and the last block, cut after six characters, give no line, so ten blocks
    // make seven rows.
    h.Run({Rm805("01", "0xxxxx2x7xxxxxGx9xxxxxAx7xxxxxgx1xxxxx=xAxxxxx1x  xxxx1x9xxxxx5x6xxxxx+x5xxxxx")});
    EXPECT_EQ(Items(h), (std::vector<Row>{{"0910010", "URO", "", "2+", ""},
                                          {"0910080", "pH", "", "7.5", ""},
                                          {"0910100", "SG", "", "1.015", ""},
                                          {"0910080", "pH", "", "0.0", ""},
                                          {"0910020", "BLD", "", "+-", ""},
                                          {"0910100", "SG", "", "0.000", ""},
                                          {"0910070", "PRO", "", "", ""}}));
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20190416");
    EXPECT_EQ(f[1], "000000");
    EXPECT_EQ(f[3], "45");
    EXPECT_EQ(f[6], "012");

    // A patient given by the context takes precedence over the record's own 000045.
    h.ctx.patientId = "P9";
    h.Run({Rm805("01", "0xxxxx2x")});
    EXPECT_EQ(h.Fields(0)[3], "P9");
    // This kind's head is 23 characters long, so the helper's 31 are trimmed before the block is
    // added; otherwise the block would start eight columns late. P9 is still set in the context,
    // yet the patient comes out as 0.
    h.Run({Rm805("04", "").substr(0, 23) + "0xxxxx3x"}); // this kind keeps no patient
    EXPECT_EQ(h.Fields(0)[3], "0");
    EXPECT_EQ(h.Fields(0)[13], "3+");
    h.Run({Rm805("02", "0xxxxx2x")});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:転送コードエラー。CD=02,0910,Analyser"});
    h.Run({""});
    EXPECT_EQ(h.Lines(), Lines{"ERROR:受信データなし。,0910,Analyser"});
    // A record whose blocks give no line hands over no empty result.
    EXPECT_TRUE(h.Run({Rm805("01", "")}).handedOver.empty());
    EXPECT_TRUE(h.Files().empty());

    // This model's record has no start byte or kind, and its patient is eight digits wide. It has
    // a block code of its own, "@" for LEU, and the 777 at column 10 does not become the sample
    // number, which stays 000000.
    Harness g("0911");
    g.Run({Record(23).At(4, "190416").At(10, "777").At(13, "00000678").str() + "@xxxxx4x"});
    EXPECT_EQ(Items(g), (std::vector<Row>{{"0910110", "LEU", "", "4+", ""}}));
    EXPECT_EQ(g.Fields(0)[6], "000000");
    EXPECT_EQ(g.Fields(0)[3], "678");
}

// The uroflow data manager's folder: data files, pictures and the ticks that take them.
struct Uroflow : ::testing::Test {
    Harness h{"1340"};
    fs::path in;
    void SetUp() override
    {
        in = fs::path(h.ctx.baseFolder) / "uroflow";
        fs::create_directories(in / "sub");
        h.ctx.settings.inData = in.string();
    }
    // The assertion needs a function returning void, and its failure leaves this helper only, with
    // the test going on.
    static void Write(const fs::path& p, const std::string& text) { ASSERT_TRUE(WriteFileAtomic(p, ToCp932(text))); }
    // The fields of line n of file `file`: twenty, the last one the empty remark.
    std::vector<std::string> Fields(std::size_t file, std::size_t n) const { return qz::Split(h.Files().at(file).at(n), ','); }
};

TEST_F(Uroflow, DataFileAndPictureGoOverTogether)
{
    // Pairs end at a line break or at "|", so UDATE and UTIME share a line. Of all these pairs
    // three become result lines: UVOL, UFPEAK and UERR. The empty UNOTE and the line without a
    // comma give none, and TYPE, PID, UDATE, UTIME and UID fill the common columns.
    Write(in / "sub" / "m1.csv", "TYPE,FT01\r\nPID,00123\r\nUDATE,24/05/01|UTIME,10:15:30\r\nUID,7\r\nUVOL,250\r\n"
                                 "UFPEAK,18.5\r\nUNOTE,\r\nnonsense\r\nUERR,*\r\nUFUNIT,x\r\nUVOLLFT,99\r\n");
    ASSERT_TRUE(WriteFileAtomic(in / "sub" / "m1.JPG", "JPEGDATA"));
    // UVOL stands before the unknown type and is already a result when XX01 is met. The error
    // follows it, and the UFPEAK after the error gives no line.
    Write(in / "m2.CSV", "UVOL,1|TYPE,XX01|UFPEAK,2\r\n");
    h.ctx.settings.log = "1";
    EXPECT_TRUE(h.Tick().handedOver.empty()); // first sight: may still be written
    ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 3u);
    // Raw copies: the run's stamp followed by "0000", then the file's number.
    std::vector<std::string> raw;
    // The last 13 characters, as in "0000_0001.csv", leave out the part that depends on the clock.
    // The walk has no fixed order, hence the sort; the picture has no copy here.
    for (const auto& e : fs::recursive_directory_iterator(fs::path(h.ctx.baseFolder) / "Slog"))
        if (e.is_regular_file())
            raw.push_back(e.path().filename().string().substr(e.path().filename().string().size() - 13));
    std::sort(raw.begin(), raw.end());
    EXPECT_EQ(raw, (std::vector<std::string>{"0000_0001.csv", "0000_0002.csv"}));

    // The folder's own file first, then the subfolder's; the error line goes over in a file of its
    // own after the result line it follows, since the main program stores nothing of a file with one.
    ASSERT_EQ(h.Files()[0].size(), 1u);
    auto first = Fields(0, 0);
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ((std::vector<std::string>{first[0], first[1], first[3], first[6], first[7], first[13], first[14], first[19]}),
              (std::vector<std::string>{"", "000000", "0", "000000", "1340010", "1", "ml", ""}));
    EXPECT_EQ(h.Files()[1], std::vector<std::string>{"ERROR:種別エラー。:XX01,1340,Analyser"});
    ASSERT_EQ(h.Files()[2].size(), 3u);
    auto f = Fields(2, 0);
    ASSERT_EQ(f.size(), 20u);
    // The date loses its slashes but keeps its two-digit year.
    EXPECT_EQ(f[0], "240501");
    EXPECT_EQ(f[1], "101530");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000007");
    EXPECT_EQ(f[13], "250");
    EXPECT_EQ(Fields(2, 1)[13], "18.5");
    EXPECT_EQ(Fields(2, 1)[14], "ml/s");
    EXPECT_EQ(Fields(2, 2)[8], "エラー");
    EXPECT_EQ(Fields(2, 2)[13], "配水圧変動ｴﾗｰ。");
    // The picture moves to the second data folder under a new name with a lower-case extension,
    // and the result lines refer to it by full path in column 16.
    const fs::path picture = f[16];
    EXPECT_EQ(picture.parent_path(), fs::path(h.ctx.jyusinDataPath2));
    EXPECT_EQ(picture.filename().string().substr(picture.filename().string().size() - 8), "~QZB.jpg");
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(picture, bytes));
    EXPECT_EQ(bytes, "JPEGDATA");
    EXPECT_EQ(Fields(2, 2)[16], f[16]);
    EXPECT_FALSE(fs::exists(in / "sub" / "m1.csv"));
    EXPECT_FALSE(fs::exists(in / "sub" / "m1.JPG"));
    EXPECT_FALSE(fs::exists(in / "m2.CSV"));
}

// The error item's codes have their texts; the measured items keep their values, whatever they are.
TEST_F(Uroflow, ErrorTextsBelongToTheErrorItemOnly)
{
    // The value 2 appears under three items, and only UERR turns it into a text. Repeated UERR
    // lines each give a result, and 7, which has no text, passes through as sent.
    Write(in / "m3.csv", "TYPE,FT01\r\nUVOLLFT,2\r\nUTPRD,*\r\nUNOTE,2\r\nUERR,*\r\nUERR,2\r\nUERR,7\r\n");
    h.Tick();
    ASSERT_EQ(h.Tick().handedOver.size(), 1u);
    std::vector<std::pair<std::string, std::string>> items;
    for (std::size_t n = 0; n < h.Files().at(0).size(); ++n)
        items.emplace_back(Fields(0, n)[7], Fields(0, n)[13]);
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"1340030", "2"},
                                                                       {"1340050", "*"},
                                                                       {"1340100", "2"},
                                                                       {"1340110", "配水圧変動ｴﾗｰ。"},
                                                                       {"1340110", "便器洗浄＆おしり洗浄検出｡"},
                                                                       {"1340110", "7"}}));
}

// A data file that is not CP932 text is set aside whole with its picture left; nothing goes over.
TEST_F(Uroflow, UndecodableFileIsSetAside)
{
    // Written as raw bytes because Write would encode the text first. 0x82 opens a two-byte
    // character in CP932 and 0xFF cannot complete it, so decoding fails.
    ASSERT_TRUE(WriteFileAtomic(in / "m4.csv", "TYPE,FT01\r\nPID,\x82\xFF\r\nUVOL,250\r\n"));
    h.Tick();
    EXPECT_TRUE(h.Tick().handedOver.empty());
    EXPECT_FALSE(fs::exists(in / "m4.csv"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "1340_1" / "m4.csv"));
}

TEST_F(Uroflow, GrowingFilesWaitAndFailedHandOversKeepBoth)
{
    // The file is written in place and later appended to, so its size differs between the first
    // two ticks and the wait starts again.
    std::ofstream(in / "m3.csv", std::ios::binary) << "UVOL,1\r\n";
    ASSERT_TRUE(WriteFileAtomic(in / "m3.JPG", "JPEG"));
    h.Tick();
    std::ofstream(in / "m3.csv", std::ios::app | std::ios::binary) << "UFPEAK,2\r\n";
    EXPECT_TRUE(h.Tick().handedOver.empty()); // grew since the last tick

    const std::string handOver = h.ctx.jyusinDataPath;
    const fs::path blocker = fs::path(h.ctx.baseFolder) / "blocker";
    ASSERT_TRUE(WriteFileAtomic(blocker, "x"));
    // A folder cannot be created beneath a regular file, so the hand-over fails whatever rights
    // the test runs with.
    h.ctx.jyusinDataPath = (blocker / "sub").string();
    EXPECT_TRUE(h.Tick().failed);
    EXPECT_TRUE(Kept(in / "m3.csv"));
    EXPECT_TRUE(fs::exists(in / "m3.JPG"));

    h.ctx.jyusinDataPath = handOver;
    // One tick is enough after the failure: the files are unchanged and need no second sighting.
    // Both lines, UVOL and UFPEAK, arrive.
    ParseReport r = h.Tick();
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(h.Lines().size(), 2u);
    EXPECT_FALSE(fs::exists(in / "m3.csv"));
    EXPECT_FALSE(fs::exists(in / "m3.JPG"));
}

TEST_F(Uroflow, RootAndDataFolderAreRefused)
{
    Write(fs::path(h.ctx.baseFolder) / "settings.csv", "UVOL,1\r\n");
    // The root contains the program's folder, and the "/." spelling names that same folder, so a
    // plain comparison of strings would miss both.
    for (const std::string& folder : {std::string("/"), h.ctx.baseFolder, h.ctx.baseFolder + "/."}) {
        h.ctx.settings.inData = folder;
        // Clearing the memory lets the message appear again for each folder; with the old state
        // kept, the count of one below would not hold.
        h.memory = {};
        h.pane.clear();
        h.Tick();
        EXPECT_TRUE(h.Tick().handedOver.empty()) << folder;
        ASSERT_EQ(h.pane.size(), 1u) << folder; // said once, not at every tick
        EXPECT_NE(h.pane[0].find("対象フォルダにプログラムのフォルダがあるため使用できません Folder="), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "settings.csv"));
}

} // namespace
} // namespace qz::parsers::test
