// Chemistry parsers of fixed-column records and printed reports.
#include "tests/capture/parsers/ParserHarness.h"

#include "capture/common/BlockFile.h"
#include "capture/common/StartTables.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qz::parsers::test {
namespace {

// Indexes into the split line count from zero. In the checks below 0 is the date, 1 the time, 3
// the patient, 6 the sample number, 7 the item code, 8 its name, 9 the flag, 10 and 11 the limits,
// 13 the value and 14 the unit.
std::vector<std::string> F(const std::string& line) { return qz::Split(line, ','); }

TEST(S40, ItemGroupsFlagsAndErrorLines)
{
    // Columns count from 1. The groups are appended straight after the 48-column head, so the
    // first starts at column 49 and the next at 63; a head of another length would shift every
    // group.
    auto record = [](const std::string& kind, const std::string& count, const std::vector<std::string>& groups) {
        Record r(48);
        r.At(1, "\x02").At(2, kind).At(6, "000123").At(28, "240513").At(34, "0930").At(38, count);
        std::string s = r.str();
        for (const auto& g : groups)
            s += g;
        return s;
    };
    // A group is 14 columns: name in 1 to 5, value in 6 to 11, flag in 12. A value such as "
    // 12.30" fills its six columns exactly, so one more character would run into the flag.
    auto group = [](const std::string& name, const std::string& value, const std::string& flag) {
        return Record(14).At(1, name).At(6, value).At(12, flag).str();
    };
    Harness h("0500");
    // The head announces three groups but only two follow, and a line is still expected for the
    // third. The newline ahead of the start character must not shift the columns.
    h.Run({"\n" + record("R", "03", {group("HBA1C", " 12.30", "h"), group("Glu", "  <0.5", "*")})});
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 3u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20240513");
    EXPECT_EQ(f[1], "093000");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000000");
    EXPECT_EQ(f[7], "0500290");
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(f[13], "12.30");
    f = h.Fields(1);
    // A name without a table code goes over as sent in the code field. The flag "*" is dropped
    // where "h" became "H", and the half-width "<" is written full width.
    EXPECT_EQ(f[7], "Glu");
    EXPECT_EQ(f[9], "");
    EXPECT_EQ(f[13], "＜0.5");
    // This is the line of the announced third group, for which the record holds no text: its name
    // is empty.
    EXPECT_EQ(h.Fields(2)[8], "");

    // The kind "X" is refused although its count is good. The record after it has an accepted kind
    // and a count that is no number, so each error line is reached through its own check.
    h.Run({record("X", "01", {})});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器不明,0500,Analyser"});
    h.Run({record("B", "ab", {})});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査数データ異常,0500,Analyser"});
    // A record cut off inside its head hands over nothing, not even an error line.
    EXPECT_TRUE(h.Run({"\x02R12"}).handedOver.empty());
}

TEST(CHM4100PcMode, LayoutsAndTheCrpName)
{
    Harness h("1371");
    // This record carries no unit, so the "mg/dL" checked below has to come from the parser's
    // side, as does the "%" of the next record. The codes begin with 1370 although the parser is
    // 1371.
    h.Run({Record(80).At(1, "CRP").At(31, " 0.10").At(50, "000123").At(63, "24/05/13").At(74, "09:30")});
    auto f = h.Fields(0);
    EXPECT_EQ(f[5], "CrpUnit");
    EXPECT_EQ(f[7], "1370010");
    EXPECT_EQ(f[13], "0.10");
    EXPECT_EQ(f[14], "mg/dL");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[0], "20240513");
    EXPECT_EQ(f[1], "093000");
    // In the 85-column record the value and the patient ID stand five columns further right than
    // in the 80-column one: 31 becomes 36 and 50 becomes 55.
    h.Run({Record(85).At(1, "HbA1c").At(36, " <0.1").At(55, "7")});
    f = h.Fields(0);
    EXPECT_EQ(f[7], "1370020");
    // Here the "<" stays half width, unlike in the other parsers of this file that write it as
    // "＜".
    EXPECT_EQ(f[13], "<0.1");
    EXPECT_EQ(f[14], "%");
    // An empty record is answered with an error line for the main program, not with silence.
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,1371,Analyser"});
}

TEST(VetScan, BothLayoutsRangesAndNoonHours)
{
    // The blocks follow the 254-column head directly. The year has a field of its own at column
    // 37, apart from month and day at 31, and the hour, minute and AM or PM are three separate
    // fields too.
    auto layout1 = [](const std::string& hour, const std::string& half, const std::vector<std::string>& blocks) {
        Record r(254);
        r.At(12, "VETSCAN").At(31, "12/15").At(37, "26").At(49, hour).At(52, "05").At(55, half).At(97, "000123");
        std::string s = r.str();
        for (const auto& b : blocks)
            s += b;
        return s + "x";
    };
    // A block is 28 columns: name from 1, value from 5, range from 12, unit from 22. It has no
    // flag column, so the flags checked below can only come from comparing the value with the
    // range.
    auto block1 = [](const std::string& name, const std::string& value, const std::string& range) {
        return Record(28).At(1, name).At(5, value).At(12, range).At(22, "g/dL").str();
    };
    Harness h("1400");
    h.Run({"", layout1("12", "PM", {block1("ALB", "2.1", "2.5-4.0"), block1("CA++", "4.5", "-1.0-4.0"),
                                     block1("CA", "4.0", "2.5-4.0"), block1("HEM", "", ""), block1("GLU", "1", "")})});
    auto lines = h.Lines();
    // Five blocks give three lines: the HEM block ends the record, so the GLU block after it is
    // not read although it has a value.
    ASSERT_EQ(lines.size(), 3u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "120500");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[7], "1400010");
    // 2.1 is below the lower limit 2.5. The limits are written as numbers, not as printed text,
    // which is why 4.0 comes out as "4".
    EXPECT_EQ(f[9], "L");
    EXPECT_EQ(f[10], "2.5");
    EXPECT_EQ(f[11], "4");
    f = h.Fields(1);
    EXPECT_EQ(f[7], "1400070");
    // A leading dash is a sign, not the separator: "-1.0-4.0" gives -1 and 4, and 4.5 is above 4,
    // hence the H.
    EXPECT_EQ(f[10], "-1");
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(h.Fields(2)[7].rfind("CA ", 0), 0u); // layout 1 has no CA row: the block text names it
    // The value 4.0 equals the upper limit of 2.5-4.0, and a value on its limit gets no flag.
    EXPECT_EQ(h.Fields(2)[9], "");

    h.Run({"", layout1("12", "AM", {})});
    EXPECT_TRUE(h.Files().empty()); // no line: no empty result goes over

    // The first two parts of a range are its limits; a million is written in digits.
    h.Run({"", layout1("09", "AM", {block1("GLU", "120", "70-110-x"), block1("BUN", "99", "0-1000000")})});
    ASSERT_EQ(h.Lines().size(), 2u);
    // Cells counts columns from 1 while Fields is indexed from 0, so 10, 11 and 12 here are the
    // flag and limits seen as f[9], f[10] and f[11] above. 120 is above 110 and gives H.
    EXPECT_EQ(Cells(h.Fields(0), {10, 11, 12}), (std::vector<std::string>{"H", "70", "110"}));
    EXPECT_EQ(Cells(h.Fields(1), {10, 11, 12}), (std::vector<std::string>{"", "0", "1000000"}));

    // A mark ends the record unless the block names ALB, the first row tried: a GLU block that also
    // holds LIP ends it, an ALB block with the same mark is read.
    h.Run({"", layout1("09", "AM", {block1("ALB", "3.0", "2.5-4.0").substr(0, 22) + "LIP   ",
                                    block1("GLU", "90", "70-110").substr(0, 22) + "LIP   ", block1("BUN", "9", "")})});
    // Each marked block keeps its first 22 characters and gains six, so it is still 28 columns and
    // the blocks after it stay aligned. ALB is written, GLU ends the record, and BUN behind it is
    // lost, which leaves one line.
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Fields(0)[7], "1400010");

    // The second layout has a 241-column head and 30-column blocks, with the value at column 6 and
    // the range at 14. The month is a name, matched here in small letters, and a patient ID that
    // is no number is kept as it is. This layout does have a code for CA.
    Harness v("0880");
    Record r2(241);
    r2.At(11, "VetScan").At(62, "05").At(65, "mar").At(69, "2026").At(133, "DOG1");
    v.Run({"", r2.str() + Record(30).At(1, "CA").At(6, "9.5").At(14, "8.0-11.0").str() + "x"});
    f = v.Fields(0);
    EXPECT_EQ(f[0], "20260305");
    EXPECT_EQ(f[3], "DOG1");
    EXPECT_EQ(f[7], "0880150");
    // Text without the instrument's name gives the wrong-instrument error. Only the start of the
    // line is compared.
    v.Run({"", std::string(30, 'x')});
    EXPECT_EQ(v.Lines()[0].rfind("ERROR:検査機器が違います。", 0), 0u);
}

TEST(CHM4100, EachResultKeepsItsOwnSample)
{
    Harness h("1370");
    // The number after the blocks is the index of the last one, not how many there are: these ten
    // blocks are 0 to 9. The twenty separators after the sample number put the time in field 23 of
    // the O record.
    h.RunBlocks({"\x05",
                 "H|\\^&|||CHM-4100^01^A^123",
                 "P|1|||00123^",
                 "O|1|12^1" + std::string(20, '|') + "20261215102030",
                 "R|1|^^^CRP|<0.1|mg/dL^x|0.00-0.30|<",
                 "P|2||||",
                 "O|2|13" + std::string(20, '|') + "20261215112233",
                 "R|1|^^^crp| 5.7 |mg/dL||H",
                 "L|1",
                 "\x04"},
                9);
    // Each sample in a result file of its own: the main program files a result file under its
    // first line's patient.
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 1u);
    ASSERT_EQ(files[1].size(), 1u);
    auto f = Split(files[0][0], ',');
    // The zeros in front of this patient ID are kept, where the fixed-column parsers above write
    // "123" for "000123". The sample number is cut at its "^" and filled to six digits: "12^1"
    // becomes "000012".
    EXPECT_EQ(f[3], "00123");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[1], "102030");
    EXPECT_EQ(f[7], "1370010");
    EXPECT_EQ(f[9], "L");
    // The limits are taken as text here, so "0.00" keeps its decimals.
    EXPECT_EQ(f[10], "0.00");
    EXPECT_EQ(f[11], "0.30");
    EXPECT_EQ(f[13], "＜0.1");
    // This comes from the last part of the H record's "CHM-4100^01^A^123", not from the sample's
    // own records.
    EXPECT_EQ(f[17], "123");
    f = Split(files[1][0], ',');
    // The second P record has an empty ID. It is written as "0" and must not inherit 00123 from
    // the sample before, or the result would be filed under the wrong patient.
    EXPECT_EQ(f[3], "0");
    EXPECT_EQ(f[6], "000013");
    // The table name is matched with its case: "crp" is not "CRP", so it stays as sent. The "H" in
    // its flag field gives no flag, while the "<" of the first result gave L.
    EXPECT_EQ(f[7], "crp");
    EXPECT_EQ(f[9], "");
    EXPECT_EQ(f[13], "5.7");
}

TEST(Hitachi7020, FilePerSampleAndOptionNames)
{
    Harness h("1350");
    // The option table gives the channel number 001 a name. The item code 1350210 checked below
    // belongs to that name, since the record itself sends only the number.
    h.ctx.Tables().option1350.AddRow({"001", "hba1c"});
    auto record = [](const std::string& sample, const std::string& id, const std::string& count,
                     const std::vector<std::string>& groups) {
        std::string s = Record(44).At(5, sample).At(14, id).At(42, count).str();
        for (const auto& g : groups)
            s += g;
        return s;
    };
    // A group is 10 columns: the channel in 1 to 3, the value in 4 to 9 and one alarm character in
    // 10.
    auto group = [](const std::string& code, const std::string& value, const std::string& alarm) {
        return Record(10).At(1, code).At(4, value).At(10, alarm).str();
    };
    h.RunBlocks({record("00012", "7", "3", {group("001", "  5.60", "H"), group("002", "      ", ""), group("099", "    12", "a")}),
                 record("00012", "7", "1", {group("001", "   5.7", "")}),
                 record("00013", "7", "1", {group("001", "   5.8", "")}),
                 record("00012", "7", "1", {group("001", "   5.9", "")}),
                 record("00012", "7", "zz", {group("001", "   6.0", "")}),
                 record("00012", "7", "+1", {group("001", "   6.1", "")}), // a signed count is a count
                 // The groups from 1 up to the count: one of "1.6".
                 record("00012", "7", "1.6", {group("001", "   6.2", ""), group("002", "   6.3", "")})},
                6);
    auto files = h.Files();
    // A file ends when the sample number changes from one record to the next. 00012, 00012, 00013,
    // 00012 gives three files, and the later 00012 records do not rejoin the first file.
    ASSERT_EQ(files.size(), 3u);
    // Group 002 has a blank value and gives no line, so the first record yields two lines and the
    // second record of the same sample adds the third.
    ASSERT_EQ(files[0].size(), 3u);
    auto f = F(files[0][0]);
    EXPECT_EQ(f[0], "20261216"); // the PC's date
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[7], "1350210");
    EXPECT_EQ(f[8], "hba1c");
    // The alarm character is not a high or low mark: "H" becomes this message in field 18 and the
    // flag stays empty. The "a" of channel 099 has no message.
    EXPECT_EQ(f[18], "第1標準液吸光度異常");
    EXPECT_EQ(f[9], "");
    f = F(files[0][1]);
    EXPECT_EQ(f[7], "099");
    EXPECT_EQ(f[18], "");
    EXPECT_EQ(files[1].size(), 1u);
    // The lines are 5.9, 6.1 and 6.2. The record whose count is "zz" adds none, yet it does not
    // end the file either.
    ASSERT_EQ(files[2].size(), 3u);
    EXPECT_EQ(F(files[2][1])[13], "6.1");
    EXPECT_EQ(F(files[2][2])[13], "6.2");
}

// A line among the records that is none (too short for its count and groups) gives no item; it is
// kept raw with its log line, not left to its block file alone, and the good records go over.
TEST(Hitachi7020, ALineThatIsNoRecordIsKeptRawAndSaid)
{
    Harness h("1350");
    const std::string good = Record(44).At(5, "00012").At(14, "7").At(42, "1").str() +
                             Record(10).At(1, "001").At(4, "   5.7").str();
    const ParseReport r = h.RunBlocks({good, "#?!garbage"}, 1);
    ASSERT_EQ(h.Files().size(), 1u);
    EXPECT_EQ(F(h.Files()[0][0])[13], "5.7");
    EXPECT_TRUE(r.rawKept);
    int said = 0;
    // Each log line holding the message adds one, so other log lines may stand in the pane but
    // this one must appear exactly once.
    for (const std::string& l : h.pane)
        said += l.find("受信データ破棄：形式不明のデータ -- 1350-") != std::string::npos;
    EXPECT_EQ(said, 1);
}

TEST(TBA25FR, MarkersSplitItemsAndTimesSplitFiles)
{
    Harness h("1380");
    h.ctx.Tables().option1380.AddRow({"T-CH", "T-CHO"});
    auto record = [](const std::string& time, const std::string& items) {
        // The items begin at column 50, directly behind the 49-column head. The time at column 43
        // decides which file a record joins.
        return Record(49).At(2, "R ").At(8, "000123").At(35, "20261215").At(43, time).str() + items;
    };
    h.RunBlocks({record("1020", "1Aast   12.5 1ST-CH 200  2S"),
                 record("1020", "ALT    30  "),
                 record("1125", "GLU    98  "),
                 "X other line"},
                3);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    // The markers 1A and 1S split the first record into "ast" and "T-CH", and the trailing 2S adds
    // no line. ALT arrives in a record of its own but with the same time 1020, so it is the third
    // line here, while 1125 opens the second file.
    ASSERT_EQ(files[0].size(), 3u);
    auto f = F(files[0][0]);
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "102000");
    EXPECT_EQ(f[7], "1380040");
    EXPECT_EQ(f[13], "12.5");
    EXPECT_EQ(F(files[0][1])[7], "1380070");
    EXPECT_EQ(F(files[0][1])[8], "T-CHO");
    EXPECT_EQ(F(files[1][0])[1], "112500");
}

TEST(FDC3030, TransmissionOverBlocksAndErrorLines)
{
    const std::string esc = "\x1b", vt = "\x0b", tab = "\t";
    const std::string header = esc + vt + "10-05-12" + tab + "x" + tab + "ID=000123" + vt;
    // Each item is five tab-separated fields closed by an ESC. The "=" inside the unit has to
    // disappear: "mg=/dL" is expected as "mg/dL".
    const std::string item1 = "12345x" + tab + "GLU-PS" + tab + "y" + tab + "mg=/dL" + tab + "98" + esc;
    const std::string item2 = "12345x" + tab + "XYZ-PS" + tab + "y" + tab + "U/L" + tab + "5.0" + esc + "end";
    Harness h("0160");
    // The blocks as the receive routine leaves them: c160/c160_0001.txt onwards.
    auto run = [&h](const std::vector<std::string>& blocks, int count) {
        const std::filesystem::path folder = std::filesystem::path(h.ctx.baseFolder) / "c160";
        // The folder is rebuilt for every run; otherwise block files of a longer earlier run would
        // still be there to be read.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (std::size_t n = 0; n < blocks.size(); ++n) {
            char number[8];
            std::snprintf(number, sizeof number, "%04zu", n);
            // An empty block writes no file, so the numbering has a gap, and the count passed on
            // is the last index, not the number of files.
            if (!blocks[n].empty())
                EXPECT_TRUE(capture::RecordFileWrite(folder, "c160", number, blocks[n]));
        }
        ParseInput input;
        input.blockCount = count;
        input.folder = folder;
        return h.RunInput(FindParser("0160")->run, input);
    };
    // The header is cut after five characters, in the middle of its date, and block 3 has no file.
    // Both items must still come out, so the parser has to join the blocks before it splits them.
    run({"", header.substr(0, 5), header.substr(5) + item1, "", item2}, 4);
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 2u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20100512");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[7], "0160090");
    EXPECT_EQ(f[14], "mg/dL");
    EXPECT_EQ(h.Fields(1)[7], "XYZ-PS");

    // Item fields are not trimmed one by one: a padded name is no table name and stays as sent.
    const std::string padded = "12345x" + tab + " GLU-PS" + tab + "y" + tab + " mg/dL" + tab + " 98" + esc + "end";
    run({"", header + padded}, 1);
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Fields(0)[7], " GLU-PS");
    EXPECT_EQ(h.Fields(0)[8], " GLU-PS");
    EXPECT_EQ(h.Fields(0)[14], " mg/dL");
    // The value is the exception: " 98" loses its blank, while the name and unit keep theirs.
    EXPECT_EQ(h.Fields(0)[13], "98");

    // One character ahead of the opening ESC makes the whole transmission an error line.
    run({"", "X" + header}, 1);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:通信データ異常です(H-0001)。一旦終了します。制御コード=11,0160,Analyser"});
    // A good header without a complete item gives no result. The empty output is deleted and
    // reported through deletedEmpty, not handed over.
    ParseReport r = run({"", header + "abc"}, 1);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(r.deletedEmpty);
    r = run({"", ""}, 1);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u); // nothing left behind in the work folder
}

TEST(Piccolo, XpressReportFlagsOnlyMarkedNumbers)
{
    Harness h("1330");
    h.Run({"05 Mar 2026           12:25 PM",
           Record().At(1, "Patient ID:").At(12, "000123").str(),
           "..........",
           Record().At(1, "ALB").At(7, "2.0").At(12, "*").At(14, "3.3").At(20, "5.5").At(26, "g/dL").str(),
           Record().At(1, "alb").At(7, "6.1").At(14, "3.3").At(20, "5.5").At(26, "g/dL").str(),
           Record().At(1, "CRE").At(7, "<5").At(12, "*").At(14, "3.3").At(20, "5.5").At(26, "mg").str(),
           Record().At(1, "QC").At(7, "OK").str(),
           Record().At(1, "HEM").At(7, "0").str(),
           Record().At(1, "Hem").At(7, "1").str()});
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 4u); // only "QC" and names beginning "HEM", as printed, are left out
    EXPECT_EQ(h.Fields(3)[8], "Hem");
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20260305");
    EXPECT_EQ(f[1], "122500");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[7], "1330020");
    EXPECT_EQ(f[9], "L");
    // 6.1 is above the limit 5.5 but has no "*" in column 12, so no flag is set. The mark only
    // permits the comparison, and the limits decide between L and H: the marked 2.0 is below 3.3.
    EXPECT_EQ(h.Fields(1)[9], "");
    EXPECT_EQ(h.Fields(2)[9], ""); // a marked value that is no number gets no flag
    EXPECT_EQ(h.Fields(2)[13], "＜5");

    // A day and an hour printed with one digit are written with two.
    h.Run({Record().At(1, " 5 Mar 2026").At(23, " 3: 5 PM").str(), "....",
           Record().At(1, "ALB").At(7, "4.0").str()});
    EXPECT_EQ(h.Fields(0)[0], "20260305");
    // 3 PM becomes hour 15, and the blank in front of the minute 5 becomes a zero.
    EXPECT_EQ(h.Fields(0)[1], "150500");

    h.Run({"x", "0012 SAMPLE ERROR"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:データエラー。ErrorCode= 0012:SAMPLE ERROR,1330,Analyser"});
    ParseReport r = h.Run({"nothing here"});
    EXPECT_TRUE(r.handedOver.empty());
    // The closing log line is written even when nothing was handed over.
    EXPECT_EQ(h.pane.back().rfind("出力完了(Write) -- ", 0), 0u);
}

// Two reports within the quiet time that ends a reception: the second one's date and patient lines
// are its head, never item lines of the first, and each report goes over on its own, under its own
// patient and date; one without a patient line has none, never the report's before it.
TEST(Piccolo, XpressReportsOfOneReceptionEachUnderTheirOwnHead)
{
    auto report = [](const std::string& date, const std::string& time, const std::string& patient,
                     const std::string& item, const std::string& value) {
        std::vector<std::string> lines{Record().At(1, date).At(23, time).str()};
        // An empty patient leaves the line out altogether, which is a different case from a
        // patient line with a blank ID.
        if (!patient.empty())
            lines.push_back(Record().At(1, "Patient ID:").At(12, patient).str());
        lines.push_back("..........");
        lines.push_back(Record().At(1, item).At(7, value).At(14, "3.3").At(20, "8.5").At(26, "g/dL").str());
        return lines;
    };
    Harness h("1330");
    struct Case {
        const char* name;
        std::vector<std::string> second;
        std::vector<std::string> wanted;  // date, time, patient, item code, value of the second file
    } cases[] = {
        {"another patient", report("17 Dec 2026", "03:15 PM", "000456", "TP", "7.2"),
         {"20261217", "151500", "456", "1330010", "7.2"}},
        {"the same patient and day", report("16 Dec 2026", "10:45 AM", "000123", "TP", "7.2"),
         {"20261216", "104500", "123", "1330010", "7.2"}},
        {"no patient line", report("17 Dec 2026", "03:15 PM", "", "TP", "7.2"),
         {"20261217", "151500", "", "1330010", "7.2"}},
    };
    // The first report is the same in each case. The second case differs in time alone, so a split
    // by patient or day would wrongly merge it into the first file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = report("16 Dec 2026", "10:30 AM", "000123", "ALB", "4.0");
        lines.insert(lines.end(), c.second.begin(), c.second.end());
        h.Run(lines);
        const auto files = h.Files();
        ASSERT_EQ(files.size(), 2u);
        ASSERT_EQ(files[0].size(), 1u);
        ASSERT_EQ(files[1].size(), 1u);
        const auto first = qz::Split(files[0][0], ','), second = qz::Split(files[1][0], ',');
        EXPECT_EQ((std::vector<std::string>{first[0], first[1], first[3], first[7], first[13]}),
                  (std::vector<std::string>{"20261216", "103000", "123", "1330020", "4.0"}));
        EXPECT_EQ((std::vector<std::string>{second[0], second[1], second[3], second[7], second[13]}), c.wanted);
    }
    // An error report after a whole report drops only its own lines: the report before it goes over.
    std::vector<std::string> lines = report("16 Dec 2026", "10:30 AM", "000123", "ALB", "4.0");
    for (const std::string& l : report("17 Dec 2026", "03:15 PM", "000456", "TP", "7.2"))
        lines.push_back(l);
    lines.push_back("0012 SAMPLE ERROR");
    h.Run(lines);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 1u);
    const auto kept = qz::Split(files[0][0], ',');
    EXPECT_EQ((std::vector<std::string>{kept[0], kept[3], kept[7], kept[13]}),
              (std::vector<std::string>{"20261216", "123", "1330020", "4.0"}));
    EXPECT_EQ(files[1], std::vector<std::string>{"ERROR:データエラー。ErrorCode= 0012:SAMPLE ERROR,1330,Analyser"});

    // Under the command line's patient both reports are that patient's, the second without a patient
    // line of its own too.
    h.ctx.patientId = "9";
    lines = report("16 Dec 2026", "10:30 AM", "000123", "ALB", "4.0");
    for (const std::string& l : report("17 Dec 2026", "03:15 PM", "", "TP", "7.2"))
        lines.push_back(l);
    h.Run(lines);
    files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files)
        EXPECT_EQ(qz::Split(file.at(0), ',')[3], "9");
}

TEST(Piccolo, ClassicReadsTheLastLineReceived)
{
    Harness h("1780");
    h.RunBlocks({" 26/03/05          12:25 AM",
                 Record().At(1, "PATIENT #:").At(12, "42").str(),
                 "....",
                 Record().At(1, "LD").At(7, "6.1").At(11, "*").At(13, "3.3-5.5").At(23, "U/L").str(),
                 "INST QC: OK",
                 Record().At(1, "GLU").At(7, "9").str(),
                 "....",
                 Record().At(1, "XYZ").At(7, "").At(23, "u").str()},
                7);
    auto lines = h.Lines();
    // The two lines are LD and XYZ. GLU stands between the "INST QC" line and the next dotted line
    // and is skipped; the dotted line opens the items again. XYZ is the last block, and its empty
    // value does not drop it.
    ASSERT_EQ(lines.size(), 2u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20260305");
    // 12:25 AM is 25 minutes past midnight, so the hour 12 becomes 00.
    EXPECT_EQ(f[1], "002500");
    EXPECT_EQ(f[3], "42");
    EXPECT_EQ(f[7], "1780130");
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(h.Fields(1)[7], "XYZ");

    h.RunBlocks({Record().At(2, "26/03/05").At(20, " 9: 5 AM").str(), "....", Record().At(1, "GLU").At(7, "98").str()}, 2);
    EXPECT_EQ(h.Fields(0)[1], "090500");

    // The range gives its first two parts between dashes as the limits: 6.1 is above 5.5.
    h.RunBlocks({"....", Record().At(1, "LD").At(7, "6.1").At(11, "*").At(13, "3.3-5.5-9").str()}, 1);
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Fields(0)[10], "3.3");
    EXPECT_EQ(h.Fields(0)[11], "5.5");
    EXPECT_EQ(h.Fields(0)[9], "H");
}

TEST(SpotReader, FilePerMeasurement)
{
    Harness h("0290");
    // The report's labelled lines, each value in its fixed width.
    auto piece = [](const std::string& id, const std::string& result) {
        // The labels sit at fixed columns, and the blank at column 82 gives the line its full
        // width even when the result is empty.
        return Record().At(1, "ID: " + id).At(25, "DATE: 05 Mar 2010").At(43, "TIME: 09:05").At(55, "RESULT: " + result).At(82, " ").str();
    };
    h.RunBlocks({"", "HEADING ", piece("000123", "BNP 18.40 pg/mL"), "", piece("7", "BNP <5.0 pg/mL"), piece("8", "")}, 5);
    auto files = h.Files();
    // Two files from three measurements: the heading and the empty block between them are passed
    // over, and the measurement of ID 8 has no result and gives no file.
    ASSERT_EQ(files.size(), 2u);
    auto f = F(files[0][0]);
    EXPECT_EQ(f[0], "20100305");
    EXPECT_EQ(f[1], "090500");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[7], "0290010");
    EXPECT_EQ(f[13], "18.40");
    EXPECT_EQ(F(files[1][0])[13], "＜5.0");

    ParseReport r = h.RunBlocks({"", "no label"}, 1);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.pane.back().rfind("受信データなし。-- 0290-0-0:", 0), 0u);
}

TEST(SP4430, PrintLinesModesAndTwoLineItems)
{
    Harness h("0670");
    h.RunBlocks({Record().At(2, "26/12/15").At(15, "10:30").str(),
                 Record().At(5, "0000012345").str(),
                 Record().At(1, "GLU").At(7, "OVER").At(15, "500").str(),
                 " MULTI:Panel1",
                 Record(12).At(1, "T-CHO").str(),
                 "215.0 mg/dL",
                 Record().At(1, "Ca").At(8, "9.2").At(14, "mg/dL").At(20, " ").str(),
                 " SINGLE",
                 Record().At(1, "XYZ").At(7, "CAN'T MEAS").At(18, " ").str()},
                8);
    auto lines = h.Lines();
    // T-CHO prints its name on one line and its value on the next, so the two become one result,
    // and the date, patient and mode lines give none.
    ASSERT_EQ(lines.size(), 4u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "103000");
    EXPECT_EQ(f[3], "12345");
    EXPECT_EQ(f[7], "0670160");
    // The printed "OVER" becomes the sign "＞" in front of the number.
    EXPECT_EQ(f[13], "＞500");
    EXPECT_EQ(f[17], "");
    f = h.Fields(1);
    EXPECT_EQ(f[7], "0670080");
    EXPECT_EQ(f[13], "215.0");
    EXPECT_EQ(f[14], "mg/dL");
    // The panel name given after "MULTI:" stays on each following item until the "SINGLE" line
    // clears it: GLU before it and XYZ after it have none.
    EXPECT_EQ(f[17], "Panel1");
    EXPECT_EQ(h.Fields(2)[8], "CA");
    EXPECT_EQ(h.Fields(2)[7], "0670170");
    // The apostrophe is taken out of the text value.
    EXPECT_EQ(h.Fields(3)[13], "CANT MEAS");
    EXPECT_EQ(h.Fields(3)[17], "");
}

// A value line splits at its first blank as it stands: a leading blank leaves the value empty, and
// a value line without any blank cannot be read.
TEST(SP4430, ValueLinesSplitAtTheirFirstBlank)
{
    const std::string head0 = Record().At(2, "26/12/15").At(15, "10:30").str();
    const std::string head1 = Record().At(5, "0000012345").str();
    {
        Harness h("0670");
        h.RunBlocks({head0, head1, Record(12).At(1, "GLU").str(), "  55 mg/dL ", Record(12).At(1, "TG").str(),
                     "120.5 mg/dL"},
                    5);
        const auto lines = h.Lines();
        // "  55 mg/dL " begins with a blank, so its value part is empty and GLU gives no line.
        // Reading goes on, and TG is still written.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(Cells(h.Fields(0), {8, 14, 15}), (std::vector<std::string>{"0670100", "120.5", "mg/dL"}));
    }
    {
        Harness h("0670");
        const ParseReport r = h.RunBlocks({head0, head1, Record(12).At(1, "GLU").str(), "55.0mg/dL_x"}, 3);
        // The unreadable value counts as a handled case: the parser reports no failure and writes
        // an error line in place of the result.
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,0670,Analyser"});
    }
}

} // namespace
} // namespace qz::parsers::test
