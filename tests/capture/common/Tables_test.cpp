/*
 * Checks how the capture side reads its settings files: option files, item tables and the SEQ
 * positions, each put into a fresh CaptureFixture folder and loaded from there. A loader turns
 * file lines into a SettingsTable whose rows and columns count from 1, and the tests look at it
 * through Count, Cell and FindRow. What differs between files is pinned here: whether a "'" line
 * takes a row, and whether a missing file gives an empty table or a built-in one, which may also
 * be written out. The later tests follow a line that does not decode from the loader through
 * RefusedLines to the log pane, and SeqLoad up to the ProgramEnd it throws.
 */
#include <gtest/gtest.h>

#include "CaptureFixture.h"
#include "base/foundation/AppendOnce.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ItemTables.h"
#include "capture/common/OptionFiles.h"
#include "capture/common/SeqLoad.h"
#include "capture/common/StartTables.h"

namespace qz::capture {
namespace {

namespace fs = std::filesystem;
using test::CaptureFixture;

// The tests' literals are UTF-8 but the loaders read CP932, so text goes through here. The whole
// file is replaced, so a second write in one test leaves nothing of the first.
void WriteCp932(const fs::path& p, const std::string& utf8) { qz::WriteFileAtomic(p, qz::ToCp932(utf8)); }

TEST(OptionFiles, LineRules) {
    CaptureFixture f;
    WriteCp932(f.base() / "QZ_OPTION1350.DAT",
               " 01 , ALB ,x,y,z,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\r\n"
               "\r\n"
               "'03,\"a,b\"\r\n"
               "04\r\n"
               "\t05 ,\tALB\r\n");
    const SettingsTable t = OptionLoad1350(f.base());
    ASSERT_EQ(t.Count(), 5);  // the empty line and the "'" line take rows here
    EXPECT_EQ(t.Cell(1, 1), "01");
    EXPECT_EQ(t.Cell(1, 2), "ALB");
    EXPECT_EQ(t.Cell(1, 3), "");  // only the filled columns are kept
    EXPECT_EQ(t.Cell(2, 1), "");
    EXPECT_EQ(t.Cell(3, 1), "'03");
    EXPECT_EQ(t.Cell(3, 2), "\"a");  // no quoting: cut at the comma
    EXPECT_EQ(t.Cell(4, 2), "");
    // FindRow answers with the row number, counted from 1, so 0 is free to mean "not found".
    EXPECT_EQ(t.FindRow(1, "04"), 4);
    // Fields lose their blanks only: a tab stays part of the field, so the code is not "05".
    EXPECT_EQ(t.FindRow(1, "05"), 0);
    EXPECT_EQ(t.Cell(5, 1), "\t05");
    EXPECT_EQ(t.Cell(5, 2), "\tALB");
}

TEST(OptionFiles, CommentsOnlyIn9050AndReloadStartsEmpty) {
    CaptureFixture f;
    WriteCp932(f.base() / "QZ_OPTION9050.DAT", "'title\r\nA1,x,name,y,mg,1,2,3,4\r\n");
    WriteCp932(f.base() / "QZ_OPTION9010.DAT", "'title\r\nA1\r\n");
    // The "'" title takes no row in 9050, so A1 is row 1 there; the same title in 9010 is itself
    // row 1.
    SettingsTable lab = OptionLoad9050(f.base());
    ASSERT_EQ(lab.Count(), 1);
    EXPECT_EQ(lab.Cell(1, 9), "4");
    EXPECT_EQ(OptionLoad9010(f.base()).Cell(1, 1), "'title");

    WriteCp932(f.base() / "QZ_OPTION9050.DAT", "B1\r\n");
    lab = OptionLoad9050(f.base());
    EXPECT_EQ(lab.Cell(1, 9), "");  // nothing of the longer old line survives
    // A missing file is an ordinary case for an option table: the load gives no rows and does not
    // throw.
    fs::remove(f.base() / "QZ_OPTION9050.DAT");
    EXPECT_EQ(OptionLoad9050(f.base()).Count(), 0);
    EXPECT_EQ(OptionLoad2190(f.base()).Count(), 0);
}

// A site's table longer than the rows the tables used to hold is read whole: the row after the old
// last one is stored and found, so a look-up never runs past the table or misses the site's row.
TEST(OptionFiles, TablesGrowPastTheirOldRowCounts) {
    struct Case {
        const char* file;
        SettingsTable (*load)(const fs::path&);
        // The row count to be passed: each file gets five lines more than this.
        int oldRows;
    };
    const Case cases[] = {
        {"QZ_OPTION9000.DAT", OptionLoad9000, 1000},    {"QZ_OPTION9000_2.DAT", OptionLoad9000_2, 1000},
        {"QZ_OPTION9030.DAT", OptionLoad9030, 1000},    {"QZ_OPTION1350.DAT", OptionLoad1350, 1000},
        {"QZ_OPTION1380.DAT", OptionLoad1380, 1000},    {"QZ_OPTION1720.DAT", OptionLoad1720, 200},
        {"QZ_OPTION2190.DAT", OptionLoad2190, 200},     {"QZ_OPTION2140.DAT", OptionLoad2140, 1000},
        {"QZ_OPTION9010.DAT", OptionLoad9010, 20000},   {"QZ_OPTION9050.DAT", OptionLoad9050, 20000},
        {"QZ_OPTION9060.DAT", OptionLoad9060, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CaptureFixture f;
        std::string text;
        // Numbered from 1 like the rows, so a row's name tells its place: with 1000 old rows,
        // "item1001" must be found in row 1001.
        for (int i = 1; i <= c.oldRows + 5; ++i) text += "item" + std::to_string(i) + ",1,2\r\n";
        WriteCp932(f.base() / c.file, text);
        const SettingsTable t = c.load(f.base());
        EXPECT_EQ(t.Count(), c.oldRows + 5);
        const std::string next = "item" + std::to_string(c.oldRows + 1);
        EXPECT_EQ(t.FindRow(1, next), c.oldRows + 1);
        EXPECT_EQ(t.Cell(c.oldRows + 1, 2), "1");
    }
}

TEST(OptionFiles, History1570RemembersAndAppends) {
    CaptureFixture f;
    // No file exists yet, so the history starts empty; the first Append below creates it.
    OptionHistory1570 h = OptionLoad1570(f.base());
    const OptionHistory1570::Key k{"2020/01/01", "10:00", "12", "345"};
    EXPECT_FALSE(h.Contains(k));
    // The padded fields are stored without their blanks, so the unpadded key matches both in
    // memory and after a reload. The line in the file ends with a comma after the fourth field.
    ASSERT_TRUE(h.Append({" 2020/01/01", "10:00 ", "12", "345"}));
    EXPECT_TRUE(h.Contains(k));
    EXPECT_EQ(CaptureFixture::ReadText(f.base() / "QZ_OPTION1570.DAT"), "2020/01/01,10:00,12,345,\r\n");
    EXPECT_TRUE(OptionLoad1570(f.base()).Contains(k));  // a later run skips it too

    // Append has to end this open line before it adds its own. Otherwise both records would run
    // together into one row, and the reload below would count 1 instead of 2.
    WriteCp932(f.base() / "QZ_OPTION1570.DAT", "a,b,c,d,");  // edited by hand, no last line end
    OptionHistory1570 edited = OptionLoad1570(f.base());
    ASSERT_TRUE(edited.Append(k));
    EXPECT_EQ(OptionLoad1570(f.base()).Table().Count(), 2);
}

TEST(ItemTables, Builtin1730InMemoryOnly) {
    CaptureFixture f;
    // Without a file the built-in 78 rows are used, and, unlike 2770 below, they are not written
    // to the folder.
    const SettingsTable t = DataLoad1730(f.base());
    ASSERT_EQ(t.Count(), 78);
    EXPECT_EQ(t.Cell(3, 1), "FT4");
    EXPECT_EQ(t.Cell(3, 2), "125");
    EXPECT_EQ(t.Cell(3, 3), "1730030");
    EXPECT_EQ(t.Cell(62, 2), "99999");
    EXPECT_EQ(t.Cell(78, 3), "1730780");
    EXPECT_FALSE(fs::exists(f.base() / "QZ_DATA1730.DAT"));

    // A site's file takes the place of the whole built-in table, not just of the rows it names: 3
    // rows remain of 78. TSH and T4 both carry number 1, and FindRow gives the first of them, row
    // 2 after the title.
    WriteCp932(f.base() / "QZ_DATA1730.DAT", "'名前,番号,コード\r\nTSH , 1 , 1730010,x\r\nT4,1,1730020\r\n");
    const SettingsTable s = DataLoad1730(f.base());
    ASSERT_EQ(s.Count(), 3);  // the title line is a row here
    EXPECT_EQ(s.FindRow(2, "1"), 2);
    EXPECT_EQ(s.Cell(2, 1), "TSH");
}

TEST(ItemTables, Builtin2770FileWrittenOnce) {
    CaptureFixture f;
    // The built-in table includes its title line as row 1, so the 74 rows are the title and 73
    // items, and ESSスコア stands in row 2.
    const SettingsTable t = DataLoad2770(f.base());
    ASSERT_EQ(t.Count(), 74);
    EXPECT_EQ(t.Cell(1, 2), "検査名");
    int output = 0;
    // Each comparison adds 0 or 1, so this counts the items whose fourth cell is "1". There must
    // be just one, and the check after the loop tells which.
    for (int r = 1; r <= t.Count(); ++r) output += t.Cell(r, 4) == "1";
    EXPECT_EQ(output, 1);
    EXPECT_EQ(t.Cell(t.FindRow(2, "無呼吸低呼吸指数(AHI)"), 4), "1");
    EXPECT_EQ(t.Cell(2, 3), "0");  // ESSスコア: the last field is the unit
    EXPECT_EQ(t.Cell(70, 1), "2770790");
    EXPECT_EQ(t.FindRow(2, "SpO2分布[  0～ 49%]"), 47);
    const std::string file = CaptureFixture::ReadText(f.base() / "QZ_DATA2770.DAT");
    EXPECT_EQ(file.rfind("'検査コード,検査名,出力フラグ(1:出力する）\r\n2770010,ESSスコア,0\r\n", 0), 0u);

    WriteCp932(f.base() / "QZ_DATA2770.DAT", "2770010,ESS,,1\r\n");
    EXPECT_EQ(DataLoad2770(f.base()).Count(), 1);  // a site's file is never replaced
}

TEST(ItemTables, Komoku1610AndEmptyTables) {
    CaptureFixture f;
    // The table does not keep the file's column order. The file line "1610,001,TSH,1610010"
    // becomes name "TSH", test code "001" and item code "1610010"; the leading instrument code is
    // left out.
    const SettingsTable t = KomokuLoad1610(f.base());
    ASSERT_EQ(t.Count(), 132);
    EXPECT_EQ(t.Cell(1, 1), "TSH");
    EXPECT_EQ(t.Cell(1, 2), "001");
    EXPECT_EQ(t.Cell(1, 3), "1610010");
    EXPECT_EQ(t.Cell(t.FindRow(2, "504"), 3), "1610460");
    EXPECT_EQ(t.Cell(131, 3), "1610660");
    EXPECT_EQ(t.Cell(132, 1), "HbA1c");
    EXPECT_EQ(t.Cell(t.FindRow(2, "928"), 3), "1610665");  // the analyser's HbA1c test has its own item
    const std::string file = CaptureFixture::ReadText(f.base() / "QZ_KENSAKOMOKU1610.DAT");
    EXPECT_EQ(file.rfind("'検査機器コード,検査コード,検査名,検査コード(QZ_Varnet)\r\n1610,001,TSH,1610010\r\n", 0), 0u);

    // 3000 has no built-in rows: without a file the table stays empty and none is written.
    EXPECT_EQ(KomokuLoad3000(f.base()).Count(), 0);
    EXPECT_FALSE(fs::exists(f.base() / "QZ_KENSAKOMOKU3000.DAT"));
    // Comment lines take no row in this table, so a file of nothing else counts as empty.
    WriteCp932(f.base() / "QZ_KENSAKOMOKU3150.DAT", "'a\r\n'b\r\n");
    EXPECT_EQ(KomokuLoad3150(f.base()).Count(), 0);
    WriteCp932(f.base() / "QZ_DATA2760.DAT", "'c\r\n");
    EXPECT_EQ(DataLoad2760(f.base()).Count(), 0);

    std::string text = "'header\r\n";
    // 600 items after a title that takes no row. This table, unlike the option files, stops at 500
    // rows, so item 500 is the last one kept.
    for (int i = 1; i <= 600; ++i) text += "3000, " + std::to_string(i) + " ,N,3000" + std::to_string(i) + "\r\n";
    WriteCp932(f.base() / "QZ_KENSAKOMOKU3000.DAT", text);
    const SettingsTable k = KomokuLoad3000(f.base());
    EXPECT_EQ(k.Count(), 500);
    EXPECT_EQ(k.Cell(500, 2), "500");
}

// A line with a byte that is not CP932 (81 20, 82 FF) gives no cell text: it keeps its place as an
// empty row, so the rows after it keep their numbers, and the start load logs it once. Where "'"
// starts a comment, a comment line with such a byte is passed over as any comment.
TEST(SettingsTables, ALineThatDoesNotDecodeTakesItsPlaceEmptyAndIsLoggedOnce) {
    using Table = const SettingsTable& (*)(const StartTables&);
    // Pairs an instrument code with the file its start load reads and the StartTables member it
    // fills. The numbers need not agree: 1721 goes with QZ_OPTION1720.DAT and 9017 with
    // QZ_SEQ.DAT. The last field tells whether "'" starts a comment in that file.
    const struct {
        const char* code;
        const char* file;
        Table table;
        bool comments;
    } rows[] = {
        {"9000", "QZ_OPTION9000.DAT", [](const StartTables& t) -> const SettingsTable& { return t.option9000; }, false},
        {"9000", "QZ_OPTION9000_2.DAT", [](const StartTables& t) -> const SettingsTable& { return t.option9000_2; }, false},
        {"9030", "QZ_OPTION9030.DAT", [](const StartTables& t) -> const SettingsTable& { return t.option9030; }, false},
        {"1350", "QZ_OPTION1350.DAT", [](const StartTables& t) -> const SettingsTable& { return t.option1350; }, false},
        {"1380", "QZ_OPTION1380.DAT", [](const StartTables& t) -> const SettingsTable& { return t.option1380; }, false},
        {"1721", "QZ_OPTION1720.DAT", [](const StartTables& t) -> const SettingsTable& { return t.option1720; }, false},
        {"2190", "QZ_OPTION2190.DAT", [](const StartTables& t) -> const SettingsTable& { return t.option2190; }, false},
        {"2140", "QZ_OPTION2140.DAT", [](const StartTables& t) -> const SettingsTable& { return t.option2140; }, false},
        {"1570", "QZ_OPTION1570.DAT", [](const StartTables& t) -> const SettingsTable& { return t.history1570.Table(); }, false},
        {"1730", "QZ_DATA1730.DAT", [](const StartTables& t) -> const SettingsTable& { return t.data1730; }, false},
        {"2770", "QZ_DATA2770.DAT", [](const StartTables& t) -> const SettingsTable& { return t.data2770; }, false},
        {"2760", "QZ_DATA2760.DAT", [](const StartTables& t) -> const SettingsTable& { return t.data2760; }, true},
        {"1610", "QZ_KENSAKOMOKU1610.DAT", [](const StartTables& t) -> const SettingsTable& { return t.komoku1610; }, true},
        {"3000", "QZ_KENSAKOMOKU3000.DAT", [](const StartTables& t) -> const SettingsTable& { return t.komoku3000; }, true},
        {"3150", "QZ_KENSAKOMOKU3150.DAT", [](const StartTables& t) -> const SettingsTable& { return t.komoku3150; }, true},
        {"2360", "QZ_KENSAKOMOKU.DAT", [](const StartTables& t) -> const SettingsTable& { return t.komoku; }, true},
        {"2990", "QZ_KENSAKOMOKU2990.DAT", [](const StartTables& t) -> const SettingsTable& { return t.komoku2990; }, true},
        {"9017", "QZ_SEQ.DAT", [](const StartTables& t) -> const SettingsTable& { return t.seq.table; }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        CaptureFixture f;
        f.ctx.mcd = row.code;
        const fs::path file = f.base() / row.file;
        const std::string comment = row.comments ? "'\x81\x20 note\r\n" : "";
        // Written as raw bytes, since these are not valid CP932 and cannot come out of a
        // conversion. All fields of a good line are alike, so the checks hold whichever columns a
        // table takes from the file.
        qz::WriteFileAtomic(file, comment + "A1,A1,A1,A1\r\nB\x81\x20,\x82\xFF,q,q\r\nC3,C3,C3,C3\r\n");
        const StartTables t = LoadStartTables(f.ctx);
        // A reference into t, so t has to live as long as the table is looked at.
        const SettingsTable& table = row.table(t);
        ASSERT_EQ(table.Count(), 3);
        EXPECT_EQ(table.FindRow(1, "A1"), 1);
        EXPECT_EQ(table.FindRow(1, "C3"), 3);
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(table.Cell(2, c), "") << c;
        EXPECT_EQ(table.RefusedLines(), std::vector<int>{row.comments ? 3 : 2});
        const std::string said = "設定ファイルの" + std::to_string(row.comments ? 3 : 2) +
                                 "行目に読めない文字があるため読み込みません " + file.string() + " -- ";
        // Only the start of each log line is compared; what follows " -- " is left open.
        EXPECT_EQ(std::count_if(f.pane.begin(), f.pane.end(),
                                [&](const std::string& l) { return l.rfind(said, 0) == 0; }), 1);
        // EF BF BD is U+FFFD, the replacement character: the unreadable bytes must not reach the
        // log in that form.
        for (const std::string& l : f.pane) EXPECT_EQ(l.find("\xEF\xBF\xBD"), std::string::npos) << l;
    }
}

// The tables the importers load at every tick log such a line once while the program runs, and the
// 1570 history reads a line added to it by the same rule.
TEST(SettingsTables, ATableLoadedAtEveryTickLogsItsUnreadableLineOnce) {
    CaptureFixture f;
    qz::WriteFileAtomic(f.base() / "QZ_OPTION9050.DAT", "'title\r\nA1,x\r\n\x81\x20,y\r\n");
    // Every pass loads a new table with the same refused line, so the memory of what was logged
    // cannot sit in the table itself.
    for (int tick = 0; tick < 3; ++tick) LogRefusedLines(f.ctx, OptionLoad9050(f.base()));
    ASSERT_EQ(f.pane.size(), 1u);
    EXPECT_EQ(f.pane[0].rfind("設定ファイルの3行目に読めない文字があるため読み込みません ", 0), 0u);

    qz::WriteFileAtomic(f.base() / "QZ_OPTION1570.DAT", "2020/01/01,10:00,12,345,\r\n");
    OptionHistory1570 h = OptionLoad1570(f.base());
    // Added past the history object, which takes the lines in only at Refresh. The unreadable one
    // becomes the empty row 2, and the good one after it is still found.
    ASSERT_TRUE(qz::AppendToFile(f.base() / "QZ_OPTION1570.DAT", "2020/01/02,\x81\x20,1,2,\r\n2020/01/03,11:00,1,2,\r\n"));
    h.Refresh();
    ASSERT_EQ(h.Table().Count(), 3);
    EXPECT_EQ(h.Table().Cell(2, 1), "");
    EXPECT_TRUE(h.Contains({"2020/01/03", "11:00", "1", "2"}));
    EXPECT_EQ(h.Table().RefusedLines(), std::vector<int>{2});
}

TEST(SeqLoad, BuiltinFileAndPositions) {
    CaptureFixture f;
    SeqPositions s = SeqLoad(f.ctx);
    EXPECT_EQ(s.Count(), 15);
    // Fields are indexed from 0 but positions count from 1, which leaves 0 to mean that a field
    // has no position.
    for (int i = 0; i < SeqField::Count; ++i) EXPECT_EQ(s.pos[i], i + 1);
    const std::string file = CaptureFixture::ReadText(f.base() / "QZ_SEQ.DAT");
    EXPECT_EQ(file.rfind("'検査コード,順番\r\n検査日,1\r\n", 0), 0u);
    EXPECT_NE(file.find("\r\n検査時間,15\r\n"), std::string::npos);

    WriteCp932(f.base() / "QZ_SEQ.DAT",
               "検査値,11\r\n検査値,4\r\n備考,abc\r\n検査日 ,11.5\r\n検査名,10.5\r\n検査 日,3\r\n単位,40000\r\n");
    s = SeqLoad(f.ctx);
    // 検査値 is listed twice, 11 and then 4: the later line wins.
    EXPECT_EQ(s.pos[SeqField::KensaDt], 4);
    // 11.5 becomes 12 while 10.5 below becomes 10, so halves go to the even number. The blank
    // after 検査日 is dropped, but 検査 日 with a blank inside is another name, so its 3 does not
    // replace the 12.
    EXPECT_EQ(s.pos[SeqField::KensaYmd], 12);
    EXPECT_EQ(s.pos[SeqField::KensaName], 10);
    EXPECT_EQ(s.pos[SeqField::Tani], 0);  // too large for the position: not taken
    EXPECT_EQ(s.pos[SeqField::KanjyaId], 0);
}

TEST(SeqLoad, PositionsInEveryNumberForm) {
    // Exponents, hex and octal, full-width digits: all numbers to the settings files' number test.
    const struct { const char* position; int expected; } cases[] = {
        {"1e1", 10}, {"&H0B", 11}, {"&o17", 15}, {"３", 3}, {"　１２　", 12}, {"2.5E0", 2}, {"-1", -1}};
    // A position that counts as a number is taken without a log line, even -1; 2.5E0 gives 2 by
    // the same rounding to even.
    for (const auto& c : cases) {
        CaptureFixture f;
        WriteCp932(f.base() / "QZ_SEQ.DAT", std::string("検査値,") + c.position + "\r\n");
        SeqPositions s;
        ASSERT_NO_THROW(s = SeqLoad(f.ctx)) << c.position;
        EXPECT_EQ(s.pos[SeqField::KensaDt], c.expected) << c.position;
        EXPECT_TRUE(f.pane.empty()) << c.position;
    }
}

// An unfinished number (1e, &H) is as bad as text, and a line with no position field is treated
// like one with an empty position.
TEST(SeqLoad, NonNumericPositionEndsTheProgram) {
    for (const char* line : {"検査値,abc\r\n", "検査値,\r\n", "検査値\r\n", "検査値,1e\r\n", "検査値,&H\r\n",
                             "検査値,&HG\r\n", "検査値,1 2\r\n"}) {
        CaptureFixture f;
        WriteCp932(f.base() / "QZ_SEQ.DAT", line);
        // The end comes as an exception, so the log line and the abnormalEnd mark must both be set
        // before it leaves SeqLoad.
        EXPECT_THROW(SeqLoad(f.ctx), ProgramEnd) << line;
        ASSERT_FALSE(f.pane.empty());
        EXPECT_EQ(f.pane[0], "ERROR:SEQデータの順番が数字でない 0490--:2026-12-15 14:05:33");
        EXPECT_TRUE(f.process.abnormalEnd);
    }
}

} // namespace
} // namespace qz::capture
