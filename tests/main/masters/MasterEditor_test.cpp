#include "main/masters/MasterEditor.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Dates.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/ReadText.h"
#include "tests/support/TempDataDir.h"

#include "tests/support/FailingWrites.h"

#include <gtest/gtest.h>

namespace qz::masters {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

const system_clock::time_point kNow = system_clock::from_time_t(1706693405);

struct MasterEditorTest : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path folder;
    void SetUp() override
    {
        folder = dir.dataFolder();
        fs::create_directories(folder);
    }
    void Put(std::string_view name, const std::vector<std::string_view>& lines)
    {
        ASSERT_TRUE(WriteTableFile(folder / std::string(name), lines));
    }
    std::string Text(std::string_view name) { return qz::test::ReadCp932Text(folder / std::string(name)); }
    MasterEditor Open(const MasterFile& file)
    {
        SettingsTable t;
        LoadTable(t, file.rule, folder);
        return MasterEditor(file, std::move(t), folder);
    }
};

CheckEnv KnownInstrument()
{
    CheckEnv env;
    env.instrumentKnown = [](std::string_view code) { return code == "0530"; };
    return env;
}

// One row per file: five data lines, an edit of row 4, an appended row and the lines they become.
struct FileCase {
    const MasterFile* file;
    std::vector<std::string_view> fixture;  // without the header
    Values edit, append;
    std::string editedLine, appendedLine;
    std::vector<std::string> numbers;  // "No." of rows 1, 4, 5
};

std::vector<FileCase> FileCases()
{
    return {
        {&KijyunFile(),
         {"001,AST,10,40,10,35,,0,0,,U/L,,,,,", "002,ALT", "003,γ-GTP", "004,ＬＤ,120,240,,,,,,,,,,X13,X14,0.0",
          "005,Na,,,,,,,,,,,,,,"},
         {"004", "LD", "", "100", "200", "", "1", "2360", "", "", "", "1", "U/L"},
         {"006", "ＣＲＰ", "", "0", "0.3", "L", "0", "", "0", "0.3", "E", "0", "mg/dL"},
         "004,LD,100,200,,,,1,1,2360,U/L,,,X13,X14,0.0",
         "006,ＣＲＰ,0,0.3,0,0.3,,0,0,,mg/dL,L,E,,,",
         {"1", "4", "5"}},
        {&HenkanFile(),
         {"A,a,+,陽性,0,", "B,b,-,陰性,1,", "C,c,x,y,0,", "D,d,±,擬陽性,1,", "E,e,1,2,0,"},
         {"D", "d", "+-", "", "0"},
         {"F", "f", "", "ND", "1"},
         "D,d,+-,,0,",
         "F,f,,ND,1,",
         {"0001", "0004", "0005"}},
        {&EntryFile(),
         {"E1,身長,,", "E2,体重,,", "E3,尿糖,2,-_+_++", "E4,尿蛋白,2,-_+", "E5,メモ,1,"},
         {"E4", "尿蛋白", "2", "- ±　+"},
         {"E6", "色", "", ""},
         "E4,尿蛋白,2,-_±_+",
         "E6,色,,",
         {"0001", "0004", "0005"}},
        {KomokuFile("1610"),
         {"1610,001,TSH,1610010", "1610,002,FT3,1610020", "1610,003,FT4,1610030", "1610,004,CEA,1610040",
          "1610,005,AFP,1610050"},
         {"004", "CEA2", "1610041"},
         {"006", "PSA", "1610060"},
         "1610,004,CEA2,1610041",
         "1610,006,PSA,1610060",
         {"0001", "0004", "0005"}},
        {&GluFile(),
         {"9000010,血糖", "9000020,GLU", "9000030,BS", "9000040,血糖2", "9000050,血糖3"},
         {"9000041", "空腹時血糖"},
         {"9000060", "食後血糖"},
         "9000041,空腹時血糖",
         "9000060,食後血糖",
         {"0001", "0004", "0005"}},
        {&OrderToshibaFile(),
         {"0530,T1,AST,", "0530,T2,ALT,", "0530,T3,GTP,", "0530,T4,LDH,", "0530,T5,CRE,"},
         {"0530", "T44", "LD"},
         {"0530", "T6", "UA"},
         "0530,T44,LD,",
         "0530,T6,UA,",
         {"0001", "0004", "0005"}},
        {&Komoku2380File(),
         {"身長,身長", "体重,体重", "収縮期血圧,収縮期血圧", "拡張期血圧,BP-L", "HbA1c(NGSP値),HbA1c"},
         {"拡張期血圧", "拡張期"},
         {},
         "拡張期血圧,拡張期",
         "",
         {"0001", "0004", "0005"}},
    };
}

TEST_F(MasterEditorTest, EachFileIsEditedAppendedToDeletedFromSavedAndReadBack)
{
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(std::string(c.file->rule.fileName));
        const std::string name(c.file->rule.fileName);
        std::vector<std::string_view> lines{"'old header"};
        lines.insert(lines.end(), c.fixture.begin(), c.fixture.end());
        Put(name, lines);
        const std::string before = Text(name);
        MasterEditor ed = Open(*c.file);
        ASSERT_EQ(ed.listedRows().size(), 5u);

        ed.markDeleted({2, 3});
        std::vector<std::string> numbers;
        for (int r : ed.listedRows()) numbers.push_back(ed.numberText(r));
        EXPECT_EQ(numbers, c.numbers);

        ed.load(4);
        EXPECT_TRUE(ed.editing());
        ASSERT_FALSE(ed.update(c.edit, KnownInstrument())) << "edit refused";
        if (!c.append.empty()) {
            ASSERT_FALSE(ed.update(c.append, KnownInstrument())) << "append refused";
            EXPECT_EQ(ed.table().Count(), 6);  // count + 1, never a freed number
        }
        EXPECT_TRUE(ed.changed());

        SaveOutcome out = ed.save(kNow);
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.backup, folder / (TimeStamp(kNow) + "_" + name));
        EXPECT_EQ(Text(out.backup.filename().string()), before);

        // Built by appends (GCC 12 warns falsely on a chain of string additions here).
        std::string expected(c.file->header);
        for (std::string_view l : {c.fixture[0], std::string_view(c.editedLine), c.fixture[4],
                                   std::string_view(c.appendedLine)}) {
            if (l.empty()) continue;
            expected += "\r\n";
            expected += l;
        }
        expected += "\r\n";
        EXPECT_EQ(Text(name), expected);

        // The loader reads the file back: rows numbered afresh, no marks.
        SettingsTable back;
        LoadTable(back, c.file->rule, folder);
        EXPECT_EQ(back.Count(), c.append.empty() ? 3 : 4);
        EXPECT_EQ(ed.table().Count(), back.Count());
        EXPECT_FALSE(ed.changed());
        EXPECT_EQ(ed.listedRows().size(), static_cast<size_t>(back.Count()));
        fs::remove(out.backup);
    }
}

// A line the loader could not read (a byte that is not CP932) is written back byte for byte at
// its place; deleting its row, or typing values into it, is what removes it.
TEST_F(MasterEditorTest, ALineThatCouldNotBeReadIsWrittenBackAsItWas)
{
    const std::string bad = "9,\x81\x20x,\x82\xFF";
    auto bytes = [](std::initializer_list<std::string_view> lines) {
        std::string b;
        for (std::string_view l : lines) {
            b += l;
            b += "\r\n";
        }
        return b;
    };
    auto cp = [](std::string_view utf8) { return ToCp932(utf8); };
    auto fileBytes = [&](const std::string& name) {
        std::string b;
        EXPECT_TRUE(ReadFileBytes(folder / name, b));
        return b;
    };
    for (const FileCase& c : FileCases()) {
        const std::string name(c.file->rule.fileName);
        SCOPED_TRACE(name);
        const bool row = !c.file->rule.skipBlank;  // the line is a row of its own
        ASSERT_TRUE(WriteFileAtomic(folder / name, cp(bytes({"'old header", c.fixture[0]})) + bytes({bad}) +
                                                       cp(bytes({c.fixture[3], c.fixture[4]}))));
        MasterEditor ed = Open(*c.file);
        ed.load(row ? 3 : 2);
        ASSERT_FALSE(ed.update(c.edit, KnownInstrument()));
        ASSERT_TRUE(ed.save(kNow).ok);
        const std::string head = cp(bytes({c.file->header, c.fixture[0]}));
        const std::string tail = cp(bytes({c.editedLine, c.fixture[4]}));
        EXPECT_EQ(fileBytes(name), head + bytes({bad}) + tail);
        // Read back: refused again, in its place.
        EXPECT_EQ(ed.table().Refused().size(), 1u);
        EXPECT_TRUE(!ed.table().Refused().empty() && ed.table().Refused()[0].row == (row ? 2 : 1));

        // Deleting its row removes it; a line that is no row stays after the row it followed.
        ed.markDeleted({row ? 2 : 1});
        ASSERT_TRUE(ed.save(kNow).ok);
        EXPECT_EQ(fileBytes(name), row ? head + tail : cp(bytes({c.file->header})) + bytes({bad}) + tail);
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename() != name) fs::remove(e.path());
    }

    // Values typed into its row replace it; a line before the first row stays first.
    ASSERT_TRUE(WriteFileAtomic(folder / "QZ_GLU.DAT", "1,a\r\n" + bad + "\r\n"));
    MasterEditor glu = Open(GluFile());
    glu.load(2);
    ASSERT_FALSE(glu.update({"2", "b"}));
    ASSERT_TRUE(glu.save(kNow).ok);
    EXPECT_EQ(fileBytes("QZ_GLU.DAT"), cp(bytes({GluFile().header, "1,a", "2,b"})));
    EXPECT_TRUE(glu.table().Refused().empty());

    ASSERT_TRUE(WriteFileAtomic(folder / "QZ_ORDER_TOSHIBA.DAT", bad + "\r\n0530,T1,AST,\r\n"));
    MasterEditor toshiba = Open(OrderToshibaFile());
    toshiba.markDeleted({1});
    ASSERT_TRUE(toshiba.save(kNow).ok);
    EXPECT_EQ(fileBytes("QZ_ORDER_TOSHIBA.DAT"), cp(bytes({OrderToshibaFile().header})) + bytes({bad}));
}

TEST_F(MasterEditorTest, SavesWithinOneSecondKeepEveryBackup)
{
    Put("QZ_GLU.DAT", {"'h", "1,a"});
    MasterEditor ed = Open(GluFile());
    ed.markDeleted({});
    ASSERT_TRUE(ed.save(kNow).ok);
    ed.markDeleted({1});
    SaveOutcome second = ed.save(kNow);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.backup, folder / (TimeStamp(kNow) + "-2_QZ_GLU.DAT"));
    EXPECT_EQ(Text(TimeStamp(kNow) + "_QZ_GLU.DAT"), "'h\r\n1,a\r\n");
    EXPECT_EQ(Text(second.backup.filename().string()), "'検査コード,検査名\r\n1,a\r\n");
    EXPECT_EQ(Text("QZ_GLU.DAT"), "'検査コード,検査名\r\n");
}

TEST_F(MasterEditorTest, NoFileMeansNoBackupAndClosingUnchangedWritesNothing)
{
    MasterEditor ed = Open(HenkanFile());
    EXPECT_FALSE(ed.changed());
    ASSERT_FALSE(ed.update({"A", "a", "1", "", "0"}));
    SaveOutcome out = ed.save(kNow);
    ASSERT_TRUE(out.ok);
    EXPECT_TRUE(out.backup.empty());
    EXPECT_EQ(Text("QZ_HENKAN.DAT"), "'検査コード,検査名,変換前,変換後,変換方法\r\nA,a,1,,0,\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(MasterEditorTest, AFailedWriteKeepsTheOldFileAndTheEdits)
{
    Put("QZ_KIJYUN.DAT", {"'h", "001,AST"});
    const std::string before = Text("QZ_KIJYUN.DAT");
    MasterEditor ed = Open(KijyunFile());
    ASSERT_FALSE(ed.update({"002", "ALT", "", "", "", "", "0", "", "", "", "", "0", ""}));
    SaveOutcome out;
    {
        qz::test::FailingWrites readOnly(folder);
        out = ed.save(kNow);
    }

    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.error.find("QZ_KIJYUN.DAT"), std::string::npos);
    EXPECT_EQ(Text("QZ_KIJYUN.DAT"), before);
    EXPECT_TRUE(ed.changed());
    EXPECT_EQ(ed.table().Count(), 2);
}

struct BadEntry {
    const MasterFile* file;
    Values values;
    std::string message;
    int field;
};

TEST_F(MasterEditorTest, BadEntriesAreRefusedWithTheirMessage)
{
    auto K = [](std::string mf, std::string mt, std::string wf = "", std::string wt = "", std::string g = "") {
        return Values{"001", "AST", "", mf, mt, "", "0", g, wf, wt, "", "0", ""};
    };
    const std::vector<BadEntry> cases{
        {&KijyunFile(), {"", "AST", "", "", "", "", "0", "", "", "", "", "0", ""}, "検査コードを入力してください。", 0},
        {&KijyunFile(), {"001", " ", "", "", "", "", "0", "", "", "", "", "0", ""}, "検査名を入力してください。", 1},
        {&KijyunFile(), K("x", "5"), "基準値(男性)を数値で指定してください(From)。", 3},
        {&KijyunFile(), K("10", ""), "基準値(男性)を指定してください(To)。", 4},
        {&KijyunFile(), K("10", "y"), "基準値(男性)を数値で指定してください(To)。", 4},
        {&KijyunFile(), K("１０", "20"), "基準値(男性)は半角で指定してください(From)。", 3},
        {&KijyunFile(), K("10", "5"), "基準値(男性)をFR～Toで指定してください。", 3},
        {&KijyunFile(), K("", "5"), "基準値(男性)を指定してください(From)。", 3},
        {&KijyunFile(), K("", "", "1", "２"), "基準値(女性)は半角で指定してください(To)。", 9},
        {&KijyunFile(), K("", "", "3", "2"), "基準値(女性)をFR～Toで指定してください。", 8},
        {&KijyunFile(), K("", "", "", "", "ab"), "該当検査を数値で指定してください。", 7},
        {&KijyunFile(), K("", "", "", "", "２３６０"), "該当検査は半角数字で指定してください。", 7},
        {&KijyunFile(), K("", "", "", "", "23"), "該当検査は４桁半角数字で指定してください。", 7},
        {&HenkanFile(), {"A", "a", " ", "", "0"}, "変換前後を入力してください。", 2},
        {&EntryFile(), {"E", "e", "2", " "}, "選択項目を入力してください。", 3},
        {KomokuFile("2360"), {"1", "LD", ""}, "検査コード(QZ_Varnet)を入力してください。", 2},
        {&OrderToshibaFile(), {"", "T", "n"}, "検査機器コード(QZ_Base側)を入力してください。", 0},
        {&OrderToshibaFile(), {" 053", "T", "n"}, "検査機器コード(QZ_Base側)が存在していません。", 0},
        {&OrderToshibaFile(), {"05300", "T", "n"}, "検査機器コード(QZ_Base側)は4ケタです。", 0},
        {&OrderToshibaFile(), {"053", "T", "n"}, "検査機器コード(QZ_Base側)は4ケタです。", 0},
        {&OrderToshibaFile(), {"0530", "", "n"}, "検査コード(カルテ側)を入力してください。", 1},
        {&Komoku2380File(), {"", "x"}, "J-DOME検査名を入力してください。", -1},
        {&Komoku2380File(), {"身長", ""}, "QZ_Base検査名を入力してください。", 1},
        // What the file cannot hold: a comma or a line break in any field, a "'" that would make
        // the line a comment.
        {&GluFile(), {"1", "a,b"}, "検査名に「,」(カンマ)は入力できません。", 1},
        {&HenkanFile(), {"A", "a", "1\r\n2", "", "0"}, "変更前データに改行は入力できません。", 2},
        {&GluFile(), {" 'x", "a"}, "検査ｺｰﾄﾞの先頭に「'」は入力できません。", 0},
        {&OrderToshibaFile(), {"0530", "T", "a,b"}, "検査名に「,」(カンマ)は入力できません。", 2},
        {&EntryFile(), {"E", "e", "2", "a,b c"}, "選択項目に「,」(カンマ)は入力できません。", 3},
        {KomokuFile("2360"), {"1", "LD", "2360,010"}, "検査コード(QZ_Varnet側)に「,」(カンマ)は入力できません。", 2},
    };
    for (const BadEntry& c : cases) {
        MasterEditor ed(*c.file, {}, folder);
        std::optional<CheckFailure> f = ed.update(c.values, KnownInstrument());
        ASSERT_TRUE(f) << c.message;
        EXPECT_EQ(f->message, c.message);
        EXPECT_EQ(f->field, c.field) << c.message;
        EXPECT_EQ(ed.table().Count(), 0) << c.message;
        EXPECT_FALSE(ed.changed()) << c.message;
    }
    // Both ranges empty, or a range given for one sex only, pass; "'" inside a field is text.
    MasterEditor ed(KijyunFile(), {}, folder);
    EXPECT_FALSE(ed.update(K("", "", "", "", "")));
    EXPECT_FALSE(ed.update(K("", "", "1.5", "1.5", "2360")));
    EXPECT_FALSE(ed.update(K("", "", "", "", "  ")));  // an instrument code of blanks is none
    EXPECT_FALSE(ed.update({"0'1", "it's", "", "", "", "", "0", "", "", "", "", "0", ""}));
    EXPECT_EQ(ed.table().Count(), 4);
}

TEST_F(MasterEditorTest, TheRowLimitIsRefusedWithAMessage)
{
    MasterEditor ed(EntryFile(), {}, folder);
    for (int i = 1; i <= 80; ++i) ASSERT_FALSE(ed.update({std::to_string(i), "n", "", ""}));
    std::optional<CheckFailure> f = ed.update({"E81", "n", "", ""});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->message, "登録できるデータは80件までです。");
    EXPECT_EQ(ed.table().Count(), 80);
    // A replaced row is no new row; a deleted one frees its place.
    ed.load(80);
    EXPECT_FALSE(ed.update({"E80", "m", "", ""}));
    ed.markDeleted({1});
    EXPECT_FALSE(ed.update({"E81", "n", "", ""}));
    EXPECT_EQ(ed.table().Count(), 81);
}

TEST_F(MasterEditorTest, ChoicesAreStoredWithUnderscoresAndShownWithBlanks)
{
    MasterEditor ed(EntryFile(), {}, folder);
    ASSERT_FALSE(ed.update({"E1", "尿糖", "2", "-  +　++_+++"}));
    EXPECT_EQ(ed.table().Cell(1, 3), "-__+_++_+++");
    EXPECT_EQ(ed.listCells(1), (std::vector<std::string>{"E1", "尿糖", "行う", "-  + ++ +++"}));
    EXPECT_EQ(ed.load(1)[3], "-  + ++ +++");
    ASSERT_FALSE(ed.update({"E2", "尿糖", "", "x"}));
    EXPECT_EQ(ed.listCells(2)[2], " ");
}

TEST_F(MasterEditorTest, ItemTablesListOnlyTheirCodeAndKeepOtherLines)
{
    Put("QZ_KENSAKOMOKU3150.DAT", {"'h", "3150,1,A,3150010", "", "9999,9,Z,9999090", "3150,2,B,3150020"});
    MasterEditor ed = Open(*KomokuFile("3150"));
    EXPECT_EQ(ed.listedRows(), (std::vector<int>{1, 4}));
    ASSERT_FALSE(ed.update({"3", "C", "3150030"}));
    EXPECT_EQ(ed.table().Cell(5, 1), "3150");
    ASSERT_TRUE(ed.save(kNow).ok);
    EXPECT_EQ(Text("QZ_KENSAKOMOKU3150.DAT"),
              "'検査機器コード,検査コード,検査名,検査コード(QZ_Varnet)\r\n3150,1,A,3150010\r\n9999,9,Z,9999090\r\n"
              "3150,2,B,3150020\r\n3150,3,C,3150030\r\n");
    EXPECT_EQ(KomokuFile("2380"), nullptr);
}

TEST_F(MasterEditorTest, InitialDataIsAppendedOnlyWhenTheFileCanHoldIt)
{
    Put("2360.dat", {"'head", "\"101\",\"TP\",\"6.5\",\"8.0\"", "102:ALB,3.8,5.2", ""});
    Put("3000.dat", {"201,\"Na,K\",1,2"});
    SettingsTables good, bad;
    good.KijyunSplit(folder / "2360.dat");
    bad.KijyunSplit(folder / "3000.dat");

    MasterEditor ed(KijyunFile(), {}, folder);
    ASSERT_FALSE(ed.update({"001", "AST", "", "", "", "", "0", "", "", "", "", "0", ""}));
    std::optional<CheckFailure> refused = ed.append(bad.KijyunData);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "1行目: 検査名に「,」(カンマ)は入力できません。");
    EXPECT_EQ(ed.table().Count(), 1);

    ASSERT_FALSE(ed.append(good.KijyunData));
    ASSERT_EQ(ed.table().Count(), 4);
    EXPECT_EQ(ed.listCells(2)[0], "101");
    EXPECT_EQ(ed.listCells(2)[2], "6.5～8.0");
    EXPECT_EQ(ed.table().Cell(3, 0), "102");      // a colon separates fields as a comma does
    EXPECT_EQ(ed.table().Cell(3, 1), "ALB");
    EXPECT_EQ(ed.listCells(4)[0], "");            // an empty line is an empty row

    SettingsTable full;
    full.SetCount(1000);
    EXPECT_EQ(ed.append(full)->message, "登録できるデータは1000件までです。");
    EXPECT_EQ(ed.table().Count(), 4);
}

} // namespace
} // namespace qz::masters
