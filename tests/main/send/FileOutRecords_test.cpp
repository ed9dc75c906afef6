// The 256-byte record targets and the quoted YUYAMA layout: record bytes, marks, value rewrites,
// company mapping and names.
#include <gtest/gtest.h>

#include "base/foundation/Text.h"
#include "main/send/DataSend.h"
#include "main/send/fileout/FileOutWriters.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

// One result slot of a fixed record: 17 for the code, 8 for the value and 7 blanks, 32 in all. The
// value is padded by its byte width, so 陽性, four bytes in CP932, gets four blanks.
std::string Slot(const std::string& code, const std::string& value)
{
    return qz::PadRight(code, 17, " ") + qz::PadRightB(value, 8, " ") + std::string(7, ' ');
}

// Every line of a file's CP932 bytes is exactly 256 bytes before its CR LF.
void ExpectRecordsOf256(const std::string& bytes, size_t records)
{
    // The scan runs over raw bytes because a double-byte character would make a character count
    // come out short.
    size_t count = 0, pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find("\r\n", pos);
        // A last record without its CR LF fails here. The assertion also has to leave the helper:
        // npos + 2 wraps round to 1, and the loop would scan the same bytes again without end.
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(end - pos, 256u) << "record " << count;
        pos = end + 2;
        ++count;
    }
    // An empty file never enters the loop, so this count is what catches it.
    EXPECT_EQ(count, records);
}

// Holds the master, conversion and no-output rows the tests share, but stores no record. Each test
// first sets up its target and then adds the record it needs, either the common one through
// AddRecord or its own.
class FileOutRecords : public ::testing::Test {
protected:
    FileOutRecords()
    {
        // The fifth value "1" of the second row is what keeps the item named HID out of the files;
        // GLU with "0" is written.
        fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110", "0", "血糖", "mg/dL"), MasterRow("K9", "HID", "", "", "1")};
        // Turns the stored "+" of item C4 into 陽性 before it reaches its slot.
        fx.tables.henkan = {{"C4", "", "+", "陽性", "1"}};
        fx.tables.outData = {{"2", "C9"}};
        fx.env.computerName = "PC1";
        fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "2");
    }
    // Seven written items (two records), an excluded one and one on the no-output list.
    void AddRecord(const std::string& kiki = "0010", const std::string& id = "123")
    {
        // Sex "2" ends up in the record head, and the time 093000 supplies the 09 where a layout
        // writes the hour.
        fx.AddHeader("00000001", kiki, id, "20240105", "", "2", "093000");
        // The values cover the rewrites to a slot of eight bytes: the wide ＞ becomes >, 12mg/dL
        // loses its unit, 試薬切れ becomes siyaku, オーバー(P) becomes " over" and Ventilator becomes
        // Venti. C3 and C9 drop out, so seven items remain: five fill the first record and two
        // start the second.
        fx.AddItems("00000001", {{"C1", "GLU", "120.50"},
                                 {"C2", "NA", "＞1000", "L"},
                                 {"C3", "HID", "1"},
                                 {"C4", "URO", "+"},
                                 {"C5", "TP", "12mg/dL"},
                                 {"C6", "ALB", "試薬切れ"},
                                 {"C7", "CRP", "オーバー(P)"},
                                 {"C8", "VENT", "Ventilator"},
                                 {"C9", "NOTE", "x"}});
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    std::string Slots() const
    {
        // The first record's 160 slot bytes, the same for both fixed-width targets. C3 is skipped
        // without leaving a gap, so C4 follows C2 directly.
        return Slot("K1", "120.50") + Slot("C2", ">1000") + Slot("C4", "陽性") + Slot("C5", "12") + Slot("C6", "siyaku");
    }
    SendFixture fx;
};

} // namespace

TEST_F(FileOutRecords, MedicomRecordsMarksAndRewrites)
{
    auto out = fx.EnableTarget("MEDICOM");
    fx.settings.Set("MEDICOM", "Kensa", "LAB1");
    AddRecord();
    ASSERT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "LAB1-20260304090807-00000001-PC1.txt");
    // The head adds up to 78 bytes: 2 + 6 for the Kensa + 10 for the ID + 1 for the sex, 29
    // blanks, 20 for the kana name, then E and 9 blanks.
    const std::string head = "A1LAB1  123       2" + std::string(29, ' ') + "ﾔﾏﾀﾞ" + std::string(16, ' ') + "E" +
                             std::string(9, ' ');
    // In the tail, 00 is the hour when no setting asks for it. "32   " holds one flag per slot: 3
    // for K1 above its limit, 2 for the L of C2. The 1 before it is blank in the second record,
    // where no slot has a flag; the three unused slots there are 96 blanks.
    EXPECT_EQ(fx.ReadText(file), head + Slots() + "20240105001" + "32   " + "  \r\n" + head + Slot("C7", " over") +
                                     Slot("C8", "Venti") + std::string(96, ' ') + "2024010500 " + "     " + "  \r\n");
    ExpectRecordsOf256(SendFixture::Bytes(file), 2);
    // The counter keeps two sends of one second apart.
    ASSERT_EQ(Send(), 0);
    EXPECT_EQ(fx.FilesIn(out).size(), 2u);
}

TEST_F(FileOutRecords, MedicomHourCompanyAndEmptySends)
{
    // hourAndMark is null where no file may appear. Otherwise it joins the two hour digits and the
    // mark: OutMode "1" gives 09 from the time 093000, OutMode "0" with TimeOutPut "1" gives two
    // blanks, and neither setting gives 00. The long ID has eleven characters for a field of ten
    // and ends in 16; the missing company folder ends in 17.
    struct Case {
        const char* name;
        const char* outMode;      // slot of instrument 0010
        const char* timeOutPut;
        const char* id;
        bool mapped, mappedFolderMissing, allSkipped;
        SendResultCode code;
        const char* hourAndMark;  // positions 247-249 of the first record
    } cases[] = {
        {"slot hour", "1", "", "123", false, false, false, 0, "091"},
        {"blank hour", "0", "1", "123", false, false, false, 0, "  1"},
        {"mapped company", "", "", "123", true, false, false, 0, "001"},
        {"mapped folder missing", "", "", "123", true, true, false, 17, nullptr},
        {"long ID", "", "", "12345678901", false, false, false, 16, nullptr},
        {"no record", "", "", "123", false, false, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        SendFixture f;
        // C1 is on the no-output list, so the item added second, C2, decides whether a record
        // exists at all. The case that skips everything simply leaves C2 out.
        f.tables.outData = {{"2", "C1"}};
        auto out = f.EnableTarget("MEDICOM");
        f.settings.Set("MEDICOM", "Kensa", "LAB1");
        f.settings.Set("MEDICOM", "TimeOutPut", c.timeOutPut);
        f.settings.Set("MC1", "Mcd", "0010");
        f.settings.Set("MC1", "OutMode", c.outMode);
        auto other = f.temp.root() / "other";
        if (c.mapped) {
            // The folder has to be made here, because the send does not create a missing company
            // folder but fails with 17.
            if (!c.mappedFolderMissing) std::filesystem::create_directories(other);
            f.settings.Set("MEDICOM", "KaisyaCnt", "1");
            f.settings.Set("MEDICOM", "KaisyaIn1", "HVM");   // a NULL company stands for HVM
            f.settings.Set("MEDICOM", "KaisyaOut1", "AB1234");
            f.settings.Set("MEDICOM", "KaisyaPath1", other.string());
        }
        f.AddHeader("00000001", "0010", c.id, "20240105", "", "1", "093000");
        f.AddItems("00000001", {{"C1", "A", "1", "H"}});
        if (!c.allSkipped) f.AddItems("00000001", {{"C2", "B", "2", "H"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), c.code) << c.name;
        if (!c.hourAndMark) {
            EXPECT_TRUE(f.FilesIn(out).empty()) << c.name;
            if (c.allSkipped) {
                // Leaving out every item is no error: the result is 0 and the log alone tells why
                // there is no file.
                EXPECT_EQ(f.log.back(), "0|Size=0のため出力なし -- 2026-03-04 09:08:07");
            }
            if (c.mappedFolderMissing) {
                // The whole log is compared, so the line naming the company's folder must come
                // first, followed by the general folder error and nothing else.
                EXPECT_EQ(f.log, (std::vector<std::string>{
                                     "0|会社別の出力フォルダなし " + other.string() + " -- MedicomEdit :2026-03-04 09:08:07",
                                     "0|出力フォルダなし(S17) -- MedicomEdit :2026-03-04 09:08:07"}));
            }
            // OnlyFile below needs a file, which these cases do not have.
            continue;
        }
        // A mapped company moves the file to its own folder and also replaces the Kensa, both at
        // the start of the name and in the record head.
        auto file = f.OnlyFile(c.mapped ? other : out);
        EXPECT_EQ(file.filename().string().substr(0, 7), c.mapped ? "AB1234-" : "LAB1-20") << c.name;
        const std::string text = SendFixture::Bytes(file);
        EXPECT_EQ(text.substr(2, 6), c.mapped ? "AB1234" : "LAB1  ") << c.name;
        // Offset 246 is position 247 counted from one: 78 head bytes, 160 slot bytes and 8 date
        // bytes come before it.
        EXPECT_EQ(text.substr(246, 3), c.hourAndMark) << c.name;
    }
    // Instrument 9010 never goes to MEDICOM.
    SendFixture f;
    auto out = f.EnableTarget("MEDICOM");
    f.AddHeader("00000001", "9010", "1", "20240105");
    f.AddItems("00000001", {{"C1", "A", "1"}});
    DataSend(f.env, "00000001", "1");
    EXPECT_TRUE(f.FilesIn(out).empty());
}

// A send whose every item is left out makes no file, yet its generated name and its archive step
// each take a number of the running count, as a send that made a file does; nothing is copied.
TEST_F(FileOutRecords, MedicomSendWithoutRecordStillCountsItsNumbers)
{
    auto out = fx.EnableTarget("MEDICOM");
    // LogSave turns on the archive copy and AppPath is the folder under which Sout is made.
    fx.settings.Set("User", "LogSave", "1");
    fx.settings.Set("User", "AppPath", fx.temp.dataFolder().string());
    fx.tables.outData = {{"2", "C1"}};
    fx.AddHeader("00000001", "0010", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    // Starting at 41 makes both steps visible: the generated name takes 42 and the archive step
    // 43, although neither leaves a file.
    fx.counters.sendFileSeq = 41;
    ASSERT_EQ(Send(), 0);
    EXPECT_TRUE(fx.FilesIn(out).empty());
    EXPECT_FALSE(std::filesystem::exists(fx.temp.dataFolder() / "Sout"));
    EXPECT_EQ(fx.counters.sendFileSeq, 43);
    // The next send's file and copy go on from there.
    fx.AddItems("00000001", {{"C2", "B", "2"}});
    ASSERT_EQ(Send(), 0);
    // No Kensa is set in this test, which is why the name begins with the bare hyphen.
    EXPECT_EQ(fx.OnlyFile(out).filename(), "-20260304090807-00000044-PC1.txt");
    EXPECT_TRUE(std::filesystem::exists(fx.temp.dataFolder() / "Sout" / "202603" / "0010-20260304090807M_00000045.txt"));
}

TEST_F(FileOutRecords, YuyamaFixedWidthRecords)
{
    auto out = fx.EnableTarget("YUYAMA");
    fx.settings.Set("YUYAMA", "Format", "1");
    fx.settings.Set("YUYAMA", "Kensa", "LAB123");
    AddRecord();
    ASSERT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "20260304090807.txt");
    // Here the ID is a number filled with zeros to twelve digits, and date plus ID appear twice: 8
    // + 20 + 20 + 20 for the kana name + 10 gives the same 78 bytes before the first slot.
    const std::string head = "A1LAB123" + std::string("20240105000000000123") + "20240105000000000123" + "ﾔﾏﾀﾞ" +
                             std::string(16, ' ') + "E" + std::string(9, ' ');
    // The hour 09 is written without any slot setting, unlike in the other fixed-width target;
    // marks and flags follow the same rules in both.
    EXPECT_EQ(fx.ReadText(file), head + Slots() + "20240105091" + "32   " + "  \r\n" + head + Slot("C7", " over") +
                                     Slot("C8", "Venti") + std::string(96, ' ') + "2024010509 " + "     " + "  \r\n");
    ExpectRecordsOf256(SendFixture::Bytes(file), 2);

    // An ID that is not a number keeps the field's width; only the ticked items are sent; a value
    // wider than its field refuses the record.
    SendFixture f;
    auto dir = f.EnableTarget("YUYAMA");
    f.AddHeader("00000001", "0010", "A-12", "20240105");
    // C3 has nine characters for a value field of eight. The filtered call below succeeds because
    // C3 is not picked, and the unfiltered one fails on it.
    f.AddItems("00000001", {{"C1", "A", "1"}, {"C2", "B", "2"}, {"C3", "C", "123456789"}});
    // Patient ID and date are left empty in the context, yet the record must show A-12, so the
    // writer has to get them from the stored record.
    SendContext ctx{f.env, "00000001", "0010", "", "", "1"};
    ASSERT_EQ(YuyamaEdit2(ctx, [](const ResultItem& it) { return it.code == "C2"; }), 0);
    const std::string bytes = SendFixture::Bytes(f.OnlyFile(dir));
    // Offset 16 lies behind A1, the six Kensa bytes and the eight date digits.
    EXPECT_EQ(bytes.substr(16, 12), "A-12        ");
    EXPECT_EQ(bytes.substr(78, 32), Slot("C2", "2"));
    ExpectRecordsOf256(bytes, 1);
    // The clock stands still, so another send would use the same file name. With the old file
    // gone, the last check proves that a refused record leaves nothing behind.
    std::filesystem::remove(f.OnlyFile(dir));
    EXPECT_EQ(YuyamaEdit2(ctx), 16);
    EXPECT_EQ(f.log.back(), "0|桁数指定エラー(U16) 項目 C3 値 123456789 -- YuyamaEdit2 :2026-03-04 09:08:07");
    EXPECT_TRUE(f.FilesIn(dir).empty());
}

// The header's sex judges the values, a number other than 1 and 2 as 1; a header without one
// leaves the patient's sex as stored, so with User/KijyunInit "1" a stored "0" takes the female
// bounds.
TEST_F(FileOutRecords, YuyamaFixedWidthJudgesByTheHeaderSexElseThePatients)
{
    struct Case {
        const char* patientSex;
        const char* headerSex;    // nullptr: NULL
        const char* markAndFlag;  // positions 249 and 250
    } cases[] = {
        {"0", nullptr, "13"},     // female 10-20: 50 is high
        {"1", nullptr, "12"},     // male 70-110: 50 is low
        {"2", "3", "12"},         // the header's 3 reads as 1
        {"1", "2", "13"},
    };
    for (const Case& c : cases) {
        SendFixture f;
        auto out = f.EnableTarget("YUYAMA");
        f.settings.Set("YUYAMA", "Format", "1");
        f.settings.Set("User", "KijyunInit", "1");
        // The value 50 lies between the two ranges, above the female 10-20 and below the male
        // 70-110. Whichever sex is used therefore shows in the flag, 3 for high or 2 for low.
        TableRow row = MasterRow("K1", "GLU", "70", "110");
        row[kijyun::FemaleFrom] = "10";
        row[kijyun::FemaleTo] = "20";
        f.tables.kijyun = {row};
        f.AddPatient("123", "名", "ｶﾅ", c.patientSex);
        f.AddHeader("00000001", "0010", "123", "20240105");
        if (c.headerSex) f.SetHeader("00000001", "SEX", c.headerSex);
        else f.SetHeaderNull("00000001", "SEX");
        f.AddItems("00000001", {{"C1", "GLU", "50"}});
        ASSERT_EQ(DataSend(f.env, "00000001", "1"), 0);
        // Offset 248 is position 249, the mark, and the flag of the first slot follows it.
        EXPECT_EQ(SendFixture::Bytes(f.OnlyFile(out)).substr(248, 2), c.markAndFlag)
            << c.patientSex << " " << (c.headerSex ? c.headerSex : "NULL");
    }
}

TEST_F(FileOutRecords, YuyamaQuotedLines)
{
    auto out = fx.EnableTarget("YUYAMA");
    fx.settings.Set("YUYAMA", "Format", "2");
    // Blanks around the key are dropped and three characters are kept, so " ABCD " gives ABC in
    // the lines and in the file name.
    fx.settings.Set("YUYAMA", "Kensa", " ABCD ");
    // This setting must have no influence: the name is still built from the key and the time.
    fx.settings.Set("YUYAMA", "File", "ignored.txt");
    // A row with a lower limit alone. The limit 135 is written with an empty upper one, and the
    // value, which is not a number, gets no flag.
    fx.tables.kijyun.push_back(MasterRow("K2", "NA", "135", ""));
    fx.AddHeader("00000001", "0010", "123", "20240105");
    // The value 1"4,0 holds both characters that matter to a quoted layout: the quote is doubled
    // and the comma stays as it is.
    fx.AddItems("00000001", {{"C1", "GLU", "120.50"}, {"C2", "NA", "1\"4,0"}, {"C3", "HID", "1"}, {"C9", "N", "x"}});
    ASSERT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "ABC20260304090807.txt");
    const std::string lead = R"("ABC","20240105","0000000123","0000000123","0000000123","ﾔﾏﾀﾞ","19800101","2","","","","20240105","2","",)";
    EXPECT_EQ(fx.ReadText(file),
              lead + R"("K1","血糖","1","","","","","","H","","120.50","mg/dL","","-","70","110","","","","","","")" + "\r\n" +
                  lead + R"("K2","NA","1","","","","","","","","1""4,0","","","-","135","","","","","","","")" + "\r\n");

    // The file name begins with the same three characters as the lines, Japanese ones too; what
    // could leave the folder becomes "_".
    const std::pair<const char*, const char*> keys[] = {{"湯山A.1", "湯山A"}, {"./a", "__a"}};
    for (const auto& [key, start] : keys) {
        // The last round's file has to go first, or OnlyFile would find two under different names.
        std::filesystem::remove(file);
        fx.settings.Set("YUYAMA", "Kensa", key);
        ASSERT_EQ(Send(), 0) << key;
        file = fx.OnlyFile(out);
        EXPECT_EQ(file.filename().string(), std::string(start) + "20260304090807.txt");
        if (std::string(key) == "湯山A.1")
            EXPECT_EQ(fx.ReadText(file).rfind("\"湯山A\",", 0), 0u);
    }
}
