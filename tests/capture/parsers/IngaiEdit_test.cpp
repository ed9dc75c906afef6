// The MEDIS-format outside-lab import of code 9010 and the MEDIS records it reads.
#include "tests/capture/parsers/MedisFixture.h"

#include "capture/parsers/folderimport/MedisReader.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;
using folderimport::CutMedisRecords;

struct Ingai : MedisImport {
    void SetUp() override
    {
        Use("9010");
        Patients({}); // the results database the import reads the patients from
        h.memory.takeAtOnce = true;
        h.ctx.entryKey = "E1";
        Table("QZ_OPTION9010.DAT", {"K1,x,x,AST,x,U/L,x,M21,MTO,MFROM,F21,FTO,FFROM,1000010", "K1,x,x,LATER"});
    }
};

TEST(MedisRecords, CutByBytesWithLineEndsRemoved)
{
    // 600 bytes: 1-255, 257-511 and 513-600; bytes 256 and 512 are never read.
    std::string bytes;
    for (int i = 0; i < 600; ++i)
        bytes += static_cast<char>('A' + i % 26);
    auto recs = CutMedisRecords(bytes);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].Bytes(), bytes.substr(0, 255));
    EXPECT_EQ(recs[1].Bytes(), bytes.substr(256, 255));
    EXPECT_EQ(recs[2].Bytes(), bytes.substr(512));

    // CR LF, a lone CR and a lone LF all go; a double-byte name shifts no later position.
    Record r = MedisImport::Rec("123");
    MedisImport::Slot(r, 1, "K1", "12.5", "E", "3");
    const std::string raw = r.str();
    recs = CutMedisRecords(raw.substr(0, 40) + "\n" + raw.substr(40, 100) + "\r" + raw.substr(140) + "\r\n" + raw);
    ASSERT_EQ(recs.size(), 2u);
    for (const auto& rec : recs) {
        EXPECT_EQ(rec.Size(), 255u);
        EXPECT_EQ(Trim(rec.Cut(9, 10)), "123");
        EXPECT_EQ(rec.Cut(19, 14), "ヤマダ　タロウ");
        EXPECT_EQ(rec.Date(), "20240305");
        EXPECT_EQ(rec.Time(), "090000");
        EXPECT_EQ(rec.ItemSlot(1).code, "K1");
        EXPECT_EQ(rec.ItemSlot(1).value, "<=12.5");
        EXPECT_EQ(rec.Flag(1), "H");
    }
}

TEST(MedisRecords, HoursQualifiersAndFlags)
{
    const struct {
        const char* hour;
        const char* time;
    } hours[] = {{"  ", "000000"}, {"00", "000000"}, {"09", "090000"}, {"23", "230000"}};
    for (const auto& c : hours)
        EXPECT_EQ(folderimport::MedisRecord(MedisImport::Rec("1", "20240305", c.hour).str()).Time(), c.time) << c.hour;

    const struct {
        const char* qualifier;
        const char* flag;
        const char* value;
        const char* text;
    } slots[] = {{"L", "1", "<0.5", "異常値"}, {"E", "2", "<=0.5", "L"}, {"U", "3", ">=0.5", "H"},
                 {"o", "4", ">0.5", "パニック値"}, {"O", "5", "0.5", ""}, {" ", " ", "0.5", ""}};
    for (const auto& c : slots) {
        Record r = MedisImport::Rec("1");
        MedisImport::Slot(r, 2, "K1", " 0.5", c.qualifier, c.flag);
        const folderimport::MedisRecord rec(r.str().substr(0, 255));
        EXPECT_EQ(rec.ItemSlot(2).value, c.value) << c.qualifier;
        EXPECT_EQ(rec.Flag(2), c.text) << c.flag;
    }
}

// A record that gives nothing, beside one that goes over: its log line names its own patient, not
// the one of the record read after it.
TEST_F(Ingai, ARecordThatGivesNothingIsLoggedUnderItsOwnPatient)
{
    Patients({{"123", "1"}, {"456", "2"}});
    Record d = Rec("123");
    Slot(d, 2, "K1", "1"); // slot 1 blank: the record gives nothing
    Record c = Rec("456");
    Slot(c, 1, "K1", "5");
    Drop("a.dat", Join({d, c}));
    h.Tick();
    EXPECT_TRUE(PaneHas("1レコード目: 取り込める結果がありません 】9010-123-"));
    EXPECT_FALSE(PaneHas("1レコード目: 取り込める結果がありません 】9010-456-"));
}

TEST_F(Ingai, RecordsBecomeLinesOnePerItemAndFilesByPatientAndDate)
{
    Patients({{"123", "1"}, {"456", "2"}});
    Record a = Rec("123");
    Slot(a, 1, "K1", "12.5", "E", "3");
    Slot(a, 2, "ZZ9", "<0.3", " ", "1");
    Record b = Rec("123", "20240305", "00");
    Slot(b, 1, "K1", " 7");
    Slot(b, 3, "K1", "99"); // behind a blank slot 2: never read
    Record c = Rec("456");
    Slot(c, 1, "K1", "        "); // no value: no line, the next slot is read
    Slot(c, 2, "K1", "5", "o", "4");
    Record d = Rec("123");
    Slot(d, 2, "K1", "1"); // slot 1 blank: the record gives nothing
    // A stray LF between two records moves nothing.
    Drop("a.dat", Join({a, b}) + "\n" + Join({c, d}));
    Record e = Rec("789");
    Slot(e, 1, "K1", "3");
    Drop("sub/b.DAT", Join({e}));
    Drop("note.txt", "x");

    const ParseReport r = h.Tick();
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u); // A+B, C, E: D's file holds no line and is no result to hand over
    ASSERT_EQ(files[0].size(), 3u);
    const auto first = F(files[0][0]);
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(first, (std::vector<std::string>{"20240305", "090000", "E1", "123", "9010", "Analyser", "000000",
                                               "1000010", "AST", "H", "MFROM", "MTO", "", "＜=12.5", "U/L", "HVM", "",
                                               "", "", "", "M21", "MFROM", "MTO", "FFROM", "FTO"}));
    // An unknown code keeps its own code and takes nothing of the item before it.
    EXPECT_EQ(Cells(F(files[0][1]), {8, 9, 10, 11, 12, 14, 15, 21, 22, 25}),
              (std::vector<std::string>{"ZZ9", "", "異常値", "", "", "＜0.3", "", "", "", ""}));
    EXPECT_EQ(Cells(F(files[0][2]), {2, 10, 14}), (std::vector<std::string>{"000000", "", "7"}));
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(Cells(F(files[1][0]), {4, 10, 11, 12, 14, 21}),
              (std::vector<std::string>{"456", "パニック値", "FFROM", "FTO", "＞5", "F21"}));
    EXPECT_TRUE(PaneHas("Size=0のため出力なし -- "));
    // D leaves with its input all the same: it is kept raw and said.
    EXPECT_TRUE(PaneHas("4レコード目: 取り込める結果がありません"));
    EXPECT_FALSE(h.RawCopyNames().empty());
    // No patient row: no bounds of either sex, the option row's columns still in 22 to 25.
    EXPECT_EQ(Cells(F(files[2][0]), {4, 11, 12, 21, 22, 25}),
              (std::vector<std::string>{"789", "", "", "", "MFROM", "FTO"}));

    EXPECT_FALSE(Exists("a.dat"));
    EXPECT_FALSE(Exists("sub/b.DAT"));
    EXPECT_TRUE(Exists("note.txt"));
    EXPECT_EQ(r.notice, "処理完了しました。");
    // Each unknown item is logged with its patient and told in a box of its own, before the outcome.
    EXPECT_TRUE(PaneHas("検査コードが存在してません -- ID:123-CD:ZZ9-:2026-12-16 10:20:30"));
    EXPECT_EQ(r.messages, std::vector<std::string>{"検査コードが存在してません -- ID:123-CD:ZZ9"});
}

TEST_F(Ingai, OneBackupUnderOutFileAndTheWorkFiles)
{
    const fs::path backup = fs::path(h.ctx.baseFolder) / "backup";
    h.ctx.settings.outPath = backup.string();
    h.ctx.settings.outFile = "medis.dat";
    std::vector<std::string> dropped;
    for (const char* name : {"1.dat", "2.dat", "3.dat"}) {
        DropBytes(name, Join({Rec(name)}));
        dropped.emplace_back();
        ASSERT_TRUE(ReadFileBytes(in / name, dropped.back()));
    }
    h.Tick();
    // With OutFile set, three inputs leave one copy: the third file's.
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(backup))
        copies.push_back(entry.path().filename().string());
    EXPECT_EQ(copies, (std::vector<std::string>{"medis.dat"}));
    std::string copy;
    ASSERT_TRUE(ReadFileBytes(backup / "medis.dat", copy));
    EXPECT_EQ(copy, dropped[2]);
    // The data folder keeps the list of the inputs and every record of the run, one a line.
    std::string list, records;
    ASSERT_TRUE(ReadFileBytes(fs::path(h.ctx.baseFolder) / "WkData9010_1.txt", list));
    EXPECT_EQ(list, (in / "1.dat").string() + "\r\n" + (in / "2.dat").string() + "\r\n" + (in / "3.dat").string() +
                        "\r\n\r\n");
    ASSERT_TRUE(ReadFileBytes(fs::path(h.ctx.baseFolder) / "WkData9010-2_1.txt", records));
    // Each file is one record of 256 characters and its CR LF; the record's 256th is not read.
    std::string want;
    for (const std::string& bytes : dropped)
        want += bytes.substr(0, 255) + "\r\n";
    EXPECT_EQ(records, want);

    // Without OutFile the copy is named by the time (month without its leading zero) and number.
    h.ctx.settings.outFile.clear();
    h.ctx.process->now = [] { return capture::LocalTime{2026, 3, 6, 7, 8, 9}; };
    Drop("4.dat", Join({Rec("4")}));
    h.Tick();
    EXPECT_TRUE(fs::exists(backup / "2026306070809" "0001.txt"));

    // Without OutPath there is no copy anywhere, and the log says so.
    h.ctx.settings.outPath.clear();
    Record five = Rec("5");
    Slot(five, 1, "K1", "30");
    Drop("5.dat", Join({five}));
    EXPECT_EQ(h.Tick().handedOver.size(), 1u);
    EXPECT_TRUE(PaneHas("OutPath未設定のためバックアップなし -- "));
}

TEST_F(Ingai, AnInputStaysUntilItsResultsWentOver)
{
    Record a = Rec("1");
    Slot(a, 1, "K1", "5");
    Drop("a.dat", Join({a, Rec("2")}));
    // The hand-over folder cannot be made (a file stands where its parent should be).
    const fs::path blocked = fs::path(h.ctx.jyusinDataPath).parent_path() / "blocked";
    ASSERT_TRUE(WriteFileAtomic(blocked, "x"));
    const std::string handOver = h.ctx.jyusinDataPath;
    h.ctx.jyusinDataPath = (blocked / "in").string();
    EXPECT_TRUE(h.Tick().failed);
    EXPECT_TRUE(Kept(in / "a.dat"));
    h.ctx.jyusinDataPath = handOver;
    // The second record gives no line: its empty file does not go over.
    EXPECT_EQ(h.Tick().handedOver.size(), 1u);
    EXPECT_FALSE(Kept(in / "a.dat"));
}

TEST_F(Ingai, NothingToReadIsNoData)
{
    Drop("other.csv", "x");
    // The records of the run before are gone at the start of this one, even when it reads nothing.
    ASSERT_TRUE(WriteFileAtomic(fs::path(h.ctx.baseFolder) / "WkData9010-2_1.txt", "old\r\n"));
    // Slot 2 of the code runs its own process beside this one: its records are its own.
    ASSERT_TRUE(WriteFileAtomic(fs::path(h.ctx.baseFolder) / "WkData9010-2_2.txt", "other\r\n"));
    ParseReport r = h.Tick();
    EXPECT_EQ(r.notice, "出力データがありません。");
    EXPECT_TRUE(PaneHas("出力データなし -- "));
    EXPECT_TRUE(Exists("other.csv"));
    EXPECT_FALSE(fs::exists(fs::path(h.ctx.baseFolder) / "WkData9010-2_1.txt"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "WkData9010-2_2.txt"));

    // A missing link folder is not "no data": the run-once import ends the program abnormally
    // after its own line.
    h.pane.clear();
    h.ctx.settings.inData = (in / "missing").string();
    r = h.Tick();
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(h.ctx.Process().abnormalEnd);
    EXPECT_NE(r.notice, "出力データがありません。");
    EXPECT_TRUE(PaneHas("対象となるフォルダが指定されていません(IngaiEdit) -- Error=0:9010-0-0:"));
    EXPECT_TRUE(PaneHas("プログラム異常終了 -- 【  】9010-"));
    EXPECT_FALSE(PaneHas("出力データなし"));
}

} // namespace
} // namespace qz::parsers::test
