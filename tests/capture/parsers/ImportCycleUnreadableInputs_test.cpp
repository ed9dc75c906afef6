// Every folder importer, given a file of its kind that it cannot take (a byte that is no text of
// the file's code, a line it cannot place), on disk with CR LF line ends: the file is never deleted
// with its data nowhere. It stays in the link folder (said so), or it lies in Quarantine with its
// reason, or its raw copy and an "ERROR:" line exist.
#include "tests/capture/parsers/LinkFolderFixture.h"

#include "capture/common/OptionFiles.h"
#include "capture/common/StartTables.h"
#include "capture/parsers/eye/EyeParsers.h"

#include <algorithm>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

// A byte that begins a Shift_JIS character and a comma that cannot end it.
const std::string kNotSjis = "\x82,";
// A byte that begins no UTF-8 sequence.
const std::string kNotUtf8 = "\xFF";

struct Row {
    const char* code;
    const char* what;
    std::vector<std::pair<std::string, std::string>> files; // name, bytes (lines end CR LF)
    void (*prepare)(Harness&) = nullptr;
    ParserRoutine routine = nullptr; // null: the code's importer
};

std::string CrLf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\r\n";
    return s;
}

// The slot's link folder, made under the data folder, with the slot's Log as given (null: as it is).
fs::path LinkFolder(Harness& h, const char* log = nullptr)
{
    if (log)
        h.ctx.settings.log = log;
    const fs::path in = fs::path(h.ctx.baseFolder) / "InData";
    fs::create_directories(in);
    h.ctx.settings.inData = in.string();
    return in;
}

// The log pane names the file.
bool Said(const Harness& h, const std::string& name)
{
    return std::any_of(h.pane.begin(), h.pane.end(), [&](const std::string& l) { return l.find(name) != std::string::npos; });
}

// The file lies in the code's Quarantine, and the log pane says so by its name.
bool SetAside(const Harness& h, const std::string& code, const std::string& name)
{
    return fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / (std::string(code) + "_1") / name) && Said(h, name);
}

const std::string kBp = "x,0042,c,d,e,f,g,128,80,64,2026/12/15 07:05:00";

const Row kRows[] = {
    {"1790", "a byte that is not Shift_JIS", {{"fr_2_a.csv", CrLf({kBp, "x,0043" + kNotSjis + "c,d,e,f,g,1,2,3,2026/12/15 07:05:00"})}}},
    {"1790", "a reading short of its kind's fields", {{"fr_2_a.csv", CrLf({kBp, "x,0043,c,d,e,f,g,128,80,64"})}}},
    {"1020", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<ID>1</ID>", "<Height>15" + kNotSjis + "</Height>"})}}},
    {"1020", "a closing tag on the next line", {{"a.xml", CrLf({"<ID>1</ID>", "<Height>158.5", "</Height>"})}}},
    {"2740", "a byte that is not UTF-8", {{"a.xml", CrLf({"<ID>1</ID>", "<Weight>5" + kNotUtf8 + "kg</Weight>"})}}},
    {"1490", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"x,00123,x,45,2012/05/08,10:30:15,x,x,x,x,0.8" + kNotSjis})}},
     [](Harness& h) { h.ctx.settings.outPtn = "0"; }},
    {"0690", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"x,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"2110", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"x,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"2390", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"1850", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"1721", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"20240501,00123" + kNotSjis + ",,,,3.5"})}}},
    {"2820", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"2024/01/05 09:03,x,00123" + kNotSjis + ",,,,170.5"})}}},
    {"2820", "a measurement dated in another form", {{"a.csv", CrLf({"2024-01-05 09:03,x,00123,,,,,170.5"})}}},
    {"3020", "a byte that is not Shift_JIS", {{"a.txt", CrLf({"DF-70", "00123" + kNotSjis, "2024/01/05"})}}},
    {"3160", "a byte that is not UTF-8", {{"a.csv", CrLf({"1. ID,2. Height", "00123,17" + kNotUtf8})}}},
    {"2270", "a data file byte that is not Shift_JIS", {{"Kekka01.ctl", CrLf({"x"})}, {"Kekka01.csv", CrLf({"20240105,0930,00123" + kNotSjis + "1,2"})}}},
    {"2790", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,x,x,0.45,x,2026/12/15 10:15:30"})}}},
    {"2790", "a data line short of its date", {{"a.csv", CrLf({"1,00123,x,x,x,0.45,x,2026/12/15 10:15:30", "2,7,x"})}}},
    {"2860", "a reading short of its columns", {{"a.csv", CrLf({"1,2,3"})}}},
    {"2370", "a byte that is not Shift_JIS", {{"a.dat", CrLf({"PID|1||00123" + kNotSjis, "OBX|1|ST|FLUA^A||1|||||||||20261215"})}}},
    {"2190", "a byte that is not Shift_JIS", {{"a.dat", CrLf({"00123" + kNotSjis + "20261215"})}}},
    {"9012", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"2024/03/05,000123,ｶﾅ,1,K1,AST" + kNotSjis + ",1,9,0,30,mg/dL"})}}},
    {"9012", "a line without an item", {{"a.csv", CrLf({"2024/03/05,000123,ｶﾅ,1,K1,AST,,1,9,0,30,mg/dL", "2024/03/05,000123"})}}},
    {"9012", "a date no calendar has", {{"a.csv", CrLf({"2026/13/45,000123,ｶﾅ,1,K1,AST,,1,9,0,30,mg/dL"})}}},
    {"9000", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"head", "2024/03/05,00123" + kNotSjis + "x,x,AST,30"})}}},
    {"1630", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"00123,2024/03/05" + kNotSjis + "x,x,AST,30"})}}},
    {"9020", "a byte that is not Shift_JIS", {{"Kekka1.ctl", CrLf({"x"})}, {"Kekka1.csv", CrLf({"2024/03/05,0930,00123" + kNotSjis})}}},
    {"2530", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<Data><ID>00123" + kNotSjis + "</ID></Data>"})}}},
    {"2530", "declared UTF-8, written in Shift_JIS", {{"a.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + ToCp932("<Data><ID>テスト</ID></Data>") + "\r\n"}}},
    {"2890", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<Exam><PatientID>7" + kNotSjis + "</PatientID></Exam>"})}}},
    {"2890", "a date in another form", {{"a.xml", CrLf({"<Exam><ExamDate>2024-03-05</ExamDate><OD><IOPg>11</IOPg></OD></Exam>"})}}},
    {"2210", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<Data><ID>00123" + kNotSjis + "</ID></Data>"})}}},
    {"2710", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"[PT_ID],00123" + kNotSjis})}}},
    {"2720", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"[PT_ID],00123" + kNotSjis})}}},
    {"2690", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"[PT_ID],00123" + kNotSjis})}}},
    {"1645", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<Data><ID>00123" + kNotSjis + "</ID></Data>"})}}},
    {"1820", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<Data><ID>00123" + kNotSjis + "</ID></Data>"})}}},
    {"1520", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"x,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"2120", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"x,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"2330", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"1910", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"2200", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"2610", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"3080", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"9060", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"9090", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
    {"9990", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
};

TEST(UnreadableInputs, NoFolderImportDeletesAFileItCouldNotTake)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        Harness h(row.code);
        const fs::path in = LinkFolder(h, "1");
        if (row.prepare)
            row.prepare(h);
        for (const auto& [name, bytes] : row.files)
            ASSERT_TRUE(WriteFileAtomic(in / name, bytes));
        h.Tick(row.routine);
        h.Tick(row.routine);
        bool errorLine = false;
        for (const auto& file : h.Files())
            errorLine = errorLine || std::any_of(file.begin(), file.end(),
                                                 [](const std::string& l) { return l.rfind("ERROR:", 0) == 0; });
        const bool rawCopy = fs::exists(fs::path(h.ctx.baseFolder) / "Slog");
        for (const auto& [name, bytes] : row.files) {
            const bool kept = fs::exists(in / name) && Said(h, name);
            EXPECT_TRUE(kept || SetAside(h, row.code, name) || (errorLine && rawCopy)) << name;
        }
    }
}

// Files of a folder importer's pattern but not of the instrument's layout, from which no result
// line comes: with the slot's Log off there is no raw copy, so they go aside to Quarantine, said by
// name, instead of leaving with their empty result files. A file of no bytes goes aside as well, said
// "Size=0のため出力なし".
TEST(UnreadableInputs, AFileThatGaveNoResultIsSetAsideNotDeleted)
{
    const std::string shortCsv = ToCp932("2026/12/16,402,ｶﾅ\r\nx\r\n,,,\r\n");
    std::string fields;
    for (int n = 0; n < 3; ++n)
        fields += "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\r\n";
    const std::string cutXml = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<Data><Patient><ID>12345</ID><Result><Item>";
    const std::vector<std::pair<std::string, std::string>> csvs = {{"short.csv", shortCsv}, {"fields.csv", fields}};
    // Lines in another separator than the export's.
    const std::string semicolons = "head\r\n2024/03/05;00123;x;x;AST;30\r\n";
    const std::pair<const char*, std::vector<std::pair<std::string, std::string>>> rows[] = {
        {"1721", {{"short.csv", shortCsv}, {"fields.csv", fields}, {"short.txt", shortCsv}, {"cut.xml", cutXml}}},
        {"1850", csvs}, {"1910", csvs}, {"2310", csvs}, {"2675", csvs}, {"2690", csvs},
        {"2720", csvs}, {"2770", csvs}, {"2820", csvs}, {"3160", csvs},
        // Importers whose empty result files go over as any other: the input still goes aside, and
        // no empty file goes over for it.
        {"9000", {{"semi.csv", semicolons}}},
        {"9030", {{"semi.csv", semicolons}}},
        {"1630", {{"head.csv", "ID,NAME\r\n"}}},
        {"2370", {{"a.dat", "MSH|^~\\&|AG1\r\n"}}},
        {"2190", {{"a.dat", "\r\n\r\n"}}},
        {"2200", {{"semi.csv", semicolons}}},
        {"9012", {{"head.csv", "Date,ID,ｶﾅ,No,Code,Name\r\n"}}},
        {"2790", {{"head.csv", "No,ID,a,b,c,AGEs,d,Date\r\n"}}},
    };
    for (const auto& [code, files] : rows) {
        SCOPED_TRACE(code);
        Harness h(code);
        const fs::path in = LinkFolder(h, "0");
        for (const auto& [name, bytes] : files)
            ASSERT_TRUE(WriteFileAtomic(in / name, bytes));
        const std::string empty = "empty" + fs::path(files.front().first).extension().string();
        ASSERT_TRUE(WriteFileAtomic(in / empty, ""));
        h.Tick();
        h.Later(10); // the file of no bytes has stayed so for the while
        h.Tick();
        h.Later(60); // a document cut before its end is taken as it is once left so a minute
        h.Tick();
        // Nothing goes over, an empty result file least of all, and each input is kept aside, the
        // file of no bytes said as an empty output is.
        EXPECT_TRUE(h.Files().empty());
        for (const auto& [name, bytes] : files) {
            EXPECT_TRUE(SetAside(h, code, name)) << name;
        }
        EXPECT_FALSE(fs::exists(in / empty));
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / (std::string(code) + "_1") / empty));
        bool said = false;
        for (const std::string& line : h.pane) {
            said = said || line.rfind("Size=0のため出力なし -- ", 0) == 0;
            EXPECT_NE(line.rfind("出力完了", 0), 0u) << line;  // nothing went over
        }
        EXPECT_TRUE(said);
    }
}

// The eye, bone, spirometer and paired-file importers read a file (or a control file and its data
// file) as one examination. One that gives no result, one that is no whole document and one holding
// a byte that is no text of its code go aside whole to Quarantine with their reason, said by name;
// nothing of them is handed over, an empty result least of all, and nothing is deleted unkept (Log
// is off). A tonometer file of no value still gives its time comment, so it has no such row.
TEST(UnreadableInputs, AnExaminationFileOfNoResultOrUnreadableGoesAsideWhole)
{
    const Row rows[] = {
        // Eye
        {"1645", "a closing tag on the next line", {{"a.xml", CrLf({"<nsCommon:ModelName>CT-1", "</nsCommon:ModelName>"})}}},
        {"1645", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<Data><ID>00123" + kNotSjis + "</ID></Data>"})}}},
        {"1820", "a closing tag on the next line", {{"a.xml", CrLf({"<nsCommon:ModelName>KR-1", "</nsCommon:ModelName>"})}}},
        {"1820", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<Data><ID>00123" + kNotSjis + "</ID></Data>"})}}},
        {"2530", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<Data><ID>00123" + kNotSjis + "</ID></Data>"})}}},
        {"2890", "no result", {{"a.xml", CrLf({"<Exam><PatientID>7</PatientID></Exam>"})}}},
        {"2890", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<Exam><PatientID>7" + kNotSjis + "</PatientID></Exam>"})}}},
        {"2710", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"[PT_ID],00123" + kNotSjis})}}},
        {"1040", "no pressure", {{"a.xml", CrLf({"<Data><Patient><ID>00123</ID></Patient></Data>"})}}},
        {"1045", "no pressure", {{"a.xml", CrLf({"<Data><Patient><ID>00123</ID></Patient></Data>"})}}},
        {"2670", "a tonometry of no value", {{"a.xml", CrLf({"<Ophthalmology><nsCommon:Common><nsCommon:ModelName>MR-6000</nsCommon:ModelName></nsCommon:Common><nsTM:Measure type=\"TM\"></nsTM:Measure></Ophthalmology>"})}}},
        // Bone
        {"1020", "no result", {{"a.xml", CrLf({"<ID>1</ID>"})}}},
        {"1020", "a byte that is not Shift_JIS", {{"a.xml", CrLf({"<ID>1</ID>", "<Height>15" + kNotSjis + "</Height>"})}}},
        {"2740", "no result", {{"a.xml", CrLf({"<ID>1</ID>"})}}},
        {"2740", "a byte that is not UTF-8", {{"a.xml", CrLf({"<ID>1</ID>", "<Weight>5" + kNotUtf8 + "kg</Weight>"})}}},
        {"1520", "no result", {{"a.csv", CrLf({"x,00123"})}}},
        {"1520", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"x,00123" + kNotSjis + "x,2012/05/08"})}}},
        {"2120", "no result", {{"a.csv", CrLf({"x,00123"})}}},
        {"2120", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"x,00123" + kNotSjis + "x,2012/05/08"})}}},
        {"2390", "no data line", {{"a.csv", CrLf({"ID,Name,Sex"})}}},
        {"1490", "blank lines", {{"a.csv", "\r\n \r\n"}}, [](Harness& h) { h.ctx.settings.outPtn = "0"; }},
        {"2390", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"1,00123" + kNotSjis + "x,2012/05/08"})}}},
        // Spirometer
        {"1721", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"20240501,00123" + kNotSjis + ",,,,3.5"})}}},
        {"2820", "a byte that is not Shift_JIS", {{"a.csv", CrLf({"2024/01/05 09:03,x,00123" + kNotSjis + ",,,,170.5"})}}},
        // A control file and its data file
        {"2270", "no known item code", {{"Kekka01.ctl", CrLf({"x"})}, {"Kekka01.csv", CrLf({"20240105,0930,00123,9999,1"})}}},
        {"2270", "a data file byte that is not Shift_JIS", {{"Kekka01.ctl", CrLf({"x"})}, {"Kekka01.csv", CrLf({"20240105,0930,00123" + kNotSjis + "1,2"})}}},
        {"9020", "no known item code", {{"Kekka1.ctl", CrLf({"x"})}, {"Kekka1.csv", CrLf({"2024/03/05,0930,00123,14,5"})}}},
        {"9020", "a byte that is not Shift_JIS", {{"Kekka1.ctl", CrLf({"x"})}, {"Kekka1.csv", CrLf({"2024/03/05,0930,00123" + kNotSjis})}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        Harness h(row.code);
        const fs::path in = LinkFolder(h, "0");
        if (row.prepare)
            row.prepare(h);
        for (const auto& [name, bytes] : row.files)
            ASSERT_TRUE(WriteFileAtomic(in / name, bytes));
        h.Tick();
        h.Tick();
        for (const auto& file : h.Files()) {
            EXPECT_FALSE(file.empty()) << "an empty result went over";
            for (const std::string& line : file)
                EXPECT_EQ(line.rfind("ERROR:", 0), 0u) << line;
        }
        for (const auto& [name, bytes] : row.files) {
            EXPECT_TRUE(SetAside(h, row.code, name)) << name;
            EXPECT_FALSE(fs::exists(in / name)) << name;
        }
    }
}

// A folder importer's file of independent samples with one it cannot take: that sample is refused
// alone (a raw copy and an error line, though Log is off) and the good one goes over; the file is
// gone from the link folder, not set aside whole.
TEST(UnreadableInputs, OneBadSampleCostsOnlyItself)
{
    struct Sample {
        const char* code;
        const char* what;
        std::string name, bytes;
        const char* goodPatient;
        bool fileStays = false; // the instrument's own growing file
    };
    const std::string glutestShort = "1,2,3";
    const Sample rows[] = {
        {"1790", "a reading short of its kind's fields", "fr_2_a.csv",
         CrLf({kBp, "x,0043,c,d,e,f,g,128,80,64"}), "42"},
        {"2790", "a data line short of its date", "a.csv",
         CrLf({"1,00123,x,x,x,0.45,x,2026/12/15 10:15:30", "2,7,x"}), "123"},
        {"2860", "a reading short of its columns", "a.csv",
         CrLf({"7,456,x,x,x,x,x,x,x,x,112,1,x,2026/12/15,08:30:15,x", glutestShort}), "456"},
        {"9012", "a line without an item", "a.csv",
         CrLf({"2024/03/05,000123,kana,1,K1,AST,,1,9,0,30,mg/dL", "2024/03/05,000124"}), "123"},
        {"9012", "a line without its patient", "a.csv", CrLf({"2024/03/05,000123,kana,1,K1,AST,,1,9,0,30,mg/dL", "2024/03/05"}),
         "123"},
        {"1630", "a line without its patient", "a.csv", CrLf({"20240305,31,x,y,K1,N,,,,z,5", "20240305"}), "31"},
        {"2390", "a data line short of its fields", "a.csv",
         CrLf({"ID,x,Sex", "00123,x,M,x,x,2012/05/08,x,1.5,2.5,0.65", "00124,x,F"}), "123"},
        {"2390", "a data line whose date is no date", "a.csv",
         CrLf({"00123,x,M,x,x,2012/05/08,x,1.5,2.5,0.65", "00124,x,F,x,x,x,x,1.5,2.5,0.65"}), "123"},
        {"2820", "a measurement dated in another form", "a.csv",
         CrLf({"2024/01/05 09:03,x,00123,,,,,170.5", "2024-01-05 09:03,x,00124,,,,,170.5"}), "123"},
        {"3080", "a sample whose date lacks its day", "a.csv",
         CrLf({"h1", "h2", "123,2026/01/05,09:05,456,x,x,x,x,2.5", "124,2026/01,09:05,457,x,x,x,x,2.5"}), "456"},
        // A line that gives no item (one in another separator) is passed over, not refused: a line
        // cut after an item's name is.
        {"9000", "a line cut after an item's name", "a.csv",
         CrLf({"h", "20240305,1,x,11,,,,,,,,,TP,7.0", "20240305,2,x,12,,,,,,,,,TP,7.1,ALB"}), "11"},
        {"1570", "a line holding a byte that is not Shift_JIS", "m.csv",
         CrLf({"2026/12/15,9:05,12,00123,x,140,mmol/L,,4.1,mmol/L,",
               "2026/12/15,9:10,13,00124,x,13" + kNotSjis + "mmol/L,,4.0,mmol/L,"}),
         "123", true},
    };
    for (const Sample& row : rows) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        Harness h(row.code);
        const fs::path in = LinkFolder(h, "0");
        if (std::string(row.code) == "1570")
            h.ctx.Tables().history1570 = capture::OptionLoad1570(h.ctx.baseFolder);
        ASSERT_TRUE(WriteFileAtomic(in / row.name, row.bytes));
        h.Tick();
        h.Tick();
        bool good = false, errorLine = false;
        for (const auto& file : h.Files()) {
            EXPECT_FALSE(file.empty()) << "an empty result went over";
            for (const std::string& line : file) {
                errorLine = errorLine || line.rfind("ERROR:", 0) == 0;
                good = good || (line.rfind("ERROR:", 0) != 0 && Split(line, ',').at(3) == row.goodPatient);
            }
        }
        EXPECT_TRUE(good);
        EXPECT_TRUE(errorLine);
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Slog"));
        EXPECT_FALSE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine"));
        EXPECT_EQ(fs::exists(in / row.name), row.fileStays);
    }
}

// A file none of whose lines the importer can take is not the instrument's export: it goes aside
// whole with its reason, not refused line by line.
TEST(UnreadableInputs, AFileOfNothingButBadLinesGoesAsideWhole)
{
    const std::pair<const char*, std::pair<std::string, std::string>> rows[] = {
        {"1790", {"fr_2_b.csv", CrLf({"x,0043,c,d", "x,0044,c"})}},
        {"2790", {"b.csv", CrLf({"2,7,x", "3,8"})}},
        {"2860", {"b.csv", CrLf({"1,2,3"})}},
    };
    for (const auto& [code, file] : rows) {
        SCOPED_TRACE(code);
        Harness h(code);
        const fs::path in = LinkFolder(h);
        ASSERT_TRUE(WriteFileAtomic(in / file.first, file.second));
        h.Tick();
        h.Tick();
        EXPECT_TRUE(h.Files().empty());
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / (std::string(code) + "_1") / file.first));
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [&](const std::string& l) {
            return l.find(file.first) != std::string::npos && l.find("1行目") != std::string::npos;
        }));
    }
}

// The lines an importer of independent sample lines does not take into a result. Beside two good
// lines, each of them in turn: a stray line of another export, a line of a kind the reader does not
// read, and a record short of its columns. The good lines go over, nothing else goes over, and the
// odd line lies in a raw copy (the slot's Log is off) with a log line; nothing is handed over empty.
struct LineRow {
    const char* code;
    const char* file;
    std::string head; // lines before the samples (a header), CR LF ended
    std::string good1, value1, good2, value2;
    std::string shortRecord;
    void (*prepare)(Harness&) = nullptr;
    const char* companion = nullptr; // a control file that lets the input be taken
};

// A record of the laboratory system's fixed columns (2190): date at 1, patient at 17, one result block.
std::string LabDat(const std::string& patient, const std::string& code, const std::string& value)
{
    return Record(238).At(1, "20261215").At(17, patient).At(79, code).At(96, value);
}

// A line of the regional health-check CSV (9090): date in column 4, sample in 6, patient in 12 and
// the results from column 41 on.
std::string Tokutei(const std::string& date, const std::string& patient, const std::vector<std::string>& results)
{
    std::vector<std::string> cols(70);
    cols[3] = date;
    cols[5] = "1";
    cols[11] = patient;
    for (std::size_t i = 0; i < results.size(); ++i)
        cols[40 + i] = results[i];
    std::string line;
    for (std::size_t i = 0; i < cols.size(); ++i)
        line += (i ? "," : "") + cols[i];
    return line;
}

// A data line of the sperm motility analyser (3080): number, date, time, patient, four columns, values.
std::string Smas(const std::string& number, std::size_t values, int first)
{
    std::string line = number + ",2026/12/15,10:00,P,x,x,x,x";
    for (std::size_t n = 0; n < values; ++n)
        line += "," + std::to_string(first + static_cast<int>(n));
    return line;
}

// A line of the Benus α export (1520): patient in column 2, time in 17, eight values from 19 on.
std::string BenusAlpha(const std::string& patient, int first)
{
    std::vector<std::string> f(26, "x");
    f[1] = patient;
    f[16] = "2024-05-01 09:15:30";
    for (int i = 0; i < 8; ++i)
        f[18 + i] = std::to_string(first + i);
    std::string line;
    for (const auto& x : f)
        line += (line.empty() ? "" : ",") + x;
    return line;
}

// Whether a raw copy under Slog holds `text`.
bool KeptRaw(const Harness& h, const std::string& text)
{
    const fs::path slog = fs::path(h.ctx.baseFolder) / "Slog";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(slog, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string bytes;
        if (it->is_regular_file() && ReadFileBytes(it->path(), bytes) && bytes.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void LoadTable(Harness& h, const char* name, const std::string& text)
{
    ASSERT_TRUE(WriteFileAtomic(fs::path(h.ctx.baseFolder) / name, ToCp932(text)));
    *h.ctx.Process().tables = capture::LoadStartTables(h.ctx);
}

TEST(UnreadableInputs, ALineAnImportDidNotTakeIsKeptRawAndSaid)
{
    const LineRow rows[] = {
        {"1630", "a.csv", "", "20240305,31,x,y,K1,N,,,,z,5", "5", "20240305,32,x,y,K1,N,,,,z,6", "6", "20240305,33"},
        {"9012", "a.csv", "", "20240305,51,ｶﾅ,1,K1,AST,,1,9,0,5,mg/dL,", "5", "20240305,52,ｶﾅ,1,K1,AST,,1,9,0,6,mg/dL,",
         "6", "20240305,53"},
        {"9000", "a.csv", "h\r\n", "20240305,1,x,11,,,,,,,,,TP,7.0", "7.0", "20240305,2,x,12,,,,,,,,,TP,7.1", "7.1",
         "20240305,3"},
        {"9030", "a.csv", "", "20240305,1,21,,,,,,,,,101,,5", "5", "20240305,2,22,,,,,,,,,101,,6", "6", "20240305,3",
         [](Harness& h) { LoadTable(h, "QZ_OPTION9030.DAT", "101,a,b,AST,U/L,10,40\r\n"); }},
        {"1790", "fr_2_a.csv", "", kBp, "128", "x,0043,c,d,e,f,g,129,81,65,2026/12/15 07:06:00", "129", "x,0044"},
        {"2200", "a.csv", "", "20261215,08:30,100,x,x,x,0,1,000456", "100", "20261215,12:00,110,x,x,x,2,8,7", "110",
         "20261215,13:00"},
        {"2610", "a.csv", "", "20261215,08:30,100,x,x,x,02,3,1", "100", "20261215,10:30,110,x,x,x,1,3,1", "110",
         "20261215,13:00"},
        {"2790", "a.csv", "No,ID,a,b,c,AGEs,d,Date\r\n", "1,8,x,x,x,0.45,x,2026/12/15 10:15:30", "0.45",
         "2,9,x,x,x,0.5,x,2026/12/15 10:20:00", "0.5", "4,7,x"},
        {"2860", "a.csv", "", "7,5,x,x,x,x,x,x,x,x,112,1,x,2026/12/15,08:30:15,", "112",
         "9,6,x,x,x,x,x,x,x,x,120,0,x,2026/12/15,08:31:15,", "120", "1,2,3"},
        {"2310", "a.csv", "", "2026/12/15,000123,x,x,x,Glu,x,x,x,x,98,x,x,9:05:07", "98",
         "2026/12/15,5,x,x,x,Glu,x,x,x,x,99,x,x,10:00:00", "99", "2026/12/15,7"},
        {"2300", "TEST01.csv", "", "7,20261215101530,x,x,001,99,,00,0,", "99", "8,20261215101530,x,x,008,0.4,,x,1,N",
         "0.4", "7,20261215"},
        {"2190", "a.dat", "", LabDat("000123", "A01", "7.2"), "7.2", LabDat("000124", "A01", "6.9"), "6.9",
         LabDat("000125", "", "").substr(0, 40),
         [](Harness& h) { LoadTable(h, "QZ_OPTION2190.DAT", "A01,総蛋白,g/dL\r\n"); }},
        {"2980", "m1.csv", "", "x,2026/12/15,09:30,x,12,x,x,x,x,x,x,x,000,2,Flu_a", "陽性",
         "x,2026/12/15,09:40,x,13,x,x,x,x,x,x,x,000,1,RSV", "陰性", "x,2026/12/15,11:00,x,A7,x,x,x,x,x,x,x,000,2",
         nullptr, "m1.ctrl"},
        {"9090", "a.csv", Tokutei("日付", "ID", {"血糖"}) + "\r\n", Tokutei("2024/3/5", "123", {"95"}), "95",
         Tokutei("2024/3/5", "124", {"96"}), "96", "2024/3/5,x,x,x"},
        {"3080", "a.csv", "header 1\r\nheader 2\r\n", Smas("AB-1", 12, 1), "1", Smas("AB-2", 12, 5), "5", Smas("7", 0, 0)},
        {"2260", "r.csv", "ID,a,b,c,date,ratio,heart,thorax\r\n", "42,x,y,z,2024/05/01 09:30:15,52.3%,140mm,280mm",
         "52.3", "43,x,y,z,2024/05/02 10:11:12,48.1%,130mm,270mm", "48.1", "44,x"},
        {"1520", "m.csv", "", BenusAlpha("42", 10), "10", BenusAlpha("43", 20), "20", "short,line"},
        {"2120", "a.csv", "", "\"00123\",1,3,2024-05-01 09:15:30,65,45.5,1540.0,,<250,95,-1.2,0.5,x,y,40,1500,z", "45.5",
         "\"00124\",1,3,2024-05-01 09:25:30,65,46.5,1540.0,,<250,95,-1.2,0.5,x,y,40,1500,z", "46.5", "\"00125\",1,3"},
        {"2390", "a.csv", "\"ID\",\"x\",\"SEX\"\r\n", "\"00123\",x,\"男性\",065,x,H027/04/01,R6,2.50,3.10,0.650", "2.5",
         "124,x,女性,70,x,2015/4/1,R5,2.6,3.1,0.6,085", "2.6", "125,x"},
        {"1490", "a.csv", "", "x,00123,x,45,2012/05/08,10:30:15,x,x,x,x,0.876,1234.5,,-1.2", "0.876",
         "x,00124,x,45,2012/05/08,10:40:15,x,x,x,x,0.9,1234.5,,-1.2", "0.9", "x,00125",
         [](Harness& h) { h.ctx.settings.outPtn = "0"; }},
        {"3160", "a.csv", "ID,TestDate/Time,Weight\r\n", "7,20240503080910,70.0", "70.0", "8,20240503081010,71.0",
         "71.0", "9,20240503081110"},
        {"2270", "kekka01.csv", "", "2024/05/01,09:30,42,1101,170.5", "170.5", "2024/05/01,09:31,43,1101,160.5", "160.5",
         "2024/05/01,09:32", nullptr, "kekka01.ctl"},
        {"1450", "a.csv", "header\r\n", "7,x,x,x,2026/12/15 09:30:45,3.80,4.02,x,0.1,x,x,5.20", "3.80",
         "8,x,x,x,2026/12/15 09:40:45,3.90,4.02,x,0.1,x,x,5.20", "3.90", "9,x"},
        {"2370", "a.dat", "MSH|^~\\&|AG1\r\nPID|1||7\r\n", "OBX|1|ST|FLUA^A||1|||||||||20261215", "陰性",
         "OBX|2|ST|FLUB^B||2|||||||||20261215", "陽性", "OBX|3"},
    };
    const std::pair<const char*, std::string> odd[] = {
        {"a stray line", "TRAILER,END,2"},
        {"a line of another kind", "H|\\^&|||HOST|||||P|1"},
        {"a short record", ""},
    };
    for (const LineRow& row : rows) {
        for (const auto& [what, given] : odd) {
            SCOPED_TRACE(std::string(row.code) + ": " + what);
            const std::string line = given.empty() ? row.shortRecord : given;
            Harness h(row.code);
            const fs::path in = LinkFolder(h, "0");
            if (row.prepare)
                row.prepare(h);
            ASSERT_TRUE(WriteFileAtomic(in / row.file, ToCp932(row.head + CrLf({row.good1, line, row.good2}))));
            if (row.companion)
                ASSERT_TRUE(WriteFileAtomic(in / row.companion, ""));
            h.Tick();
            h.Tick();
            bool found1 = false, found2 = false;
            for (const auto& file : h.Files()) {
                EXPECT_FALSE(file.empty());
                for (const std::string& l : file) {
                    if (l.rfind("ERROR:", 0) == 0)
                        continue;
                    const std::vector<std::string> f = Split(l, ',');
                    ASSERT_GT(f.size(), 13u) << l;
                    found1 = found1 || f[13] == row.value1;
                    found2 = found2 || f[13] == row.value2;
                    EXPECT_EQ(l.find("TRAILER"), std::string::npos) << l;
                    EXPECT_EQ(l.find("HOST"), std::string::npos) << l;
                }
            }
            EXPECT_TRUE(found1 && found2) << ::testing::PrintToString(h.Files());
            EXPECT_FALSE(fs::exists(in / row.file));
            EXPECT_TRUE(KeptRaw(h, line));
            EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(), [](const std::string& l) {
                return l.find("処理エラー") != std::string::npos;
            }));
        }
    }
}

// The importers that take a file as it is, as the attachment of a carrier line: a file of no bytes
// is no examination. Nothing goes over for it; it is said and set aside.
TEST(UnreadableInputs, AnAttachmentOfNoBytesIsSetAsideNotHandedOver)
{
    const struct {
        const char *code, *name;
        void (*prepare)(Harness&);
    } rows[] = {
        {"9070", "FX_01_20261216_093000_ID00123.ECG", nullptr},
        {"1450", "00123_20261216_093000.jpg", [](Harness& h) { h.ctx.settings.outPtn = "1"; }},
        {"1490", "00123_20120508103015.jpg", [](Harness& h) { h.ctx.settings.outPtn = "0"; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        Harness h(row.code);
        const fs::path in = LinkFolder(h, "0");
        if (row.prepare)
            row.prepare(h);
        ASSERT_TRUE(WriteFileAtomic(in / row.name, ""));
        h.Tick();
        h.Later(10);
        h.Tick();
        EXPECT_TRUE(h.Files().empty());
        EXPECT_TRUE(SetAside(h, row.code, row.name));
        EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                                [](const std::string& l) { return l.rfind("Size=0のため出力なし -- ", 0) == 0; }));
    }
}

} // namespace
} // namespace qz::parsers::test
