/*
 * Loads settings tables from files in a temporary data folder and compares the rows, counts, log
 * lines and messages that come out. Most tests put a file in the folder, call a read method of the
 * fixture's one table holder and then look at its cells; one loads every listed rule directly into
 * a table of its own. The holder keeps its tables, logs and messages through a whole test, so a
 * later step sees what an earlier one left unless it is cleared or reloaded. Files with
 * undecodable bytes are written raw, past the fixture's encoding helper.
 */
#include "base/foundation/SettingsTables.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// GoogleTest builds a new fixture for each test, so no table, log line or file name carries over
// from one test to the next; within a test everything is shared.
class TablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.root();
        tables.setDataFolder(folder);
        // The first handler gets log lines, the second gets messages. Both capture the fixture by
        // address, which holds as long as the tables are a member of it.
        tables.setEvents({[this](const std::string& l) { logs.push_back(l); },
                          [this](const std::string& m) { messages.push_back(m); }});
    }
    // The text is given in UTF-8 and stored as CP932. A failed ASSERT leaves only this helper, not
    // the calling test, which runs on after it.
    void Put(const std::string& name, const std::string& utf8) { ASSERT_TRUE(WriteFileAtomic(folder / name, ToCp932(utf8))); }
    std::string Get(const std::string& name)
    {
        std::string b;
        ReadFileBytes(folder / name, b);
        return FromCp932(b);
    }
    // Numbers start at 1 as the table rows do, so where no line is skipped the first field equals
    // its row: with no prefix, row 1000 holds "1000".
    static std::string Numbered(int n, const std::string& prefix = "")
    {
        std::string s;
        for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + ",x,y,z\r\n";
        return s;
    }

    // Declared first and so destroyed last: the folder object outlives the tables that were
    // pointed at it.
    test::TempDataDir dir;
    std::filesystem::path folder;
    SettingsTables tables;
    std::vector<std::string> logs, messages;
};

} // namespace

TEST_F(TablesTest, ReferenceTableFollowsTheReadingScheme)
{
    // Six lines give five rows, since the first is a comment. The fifth line ends in a bare line
    // feed and the last has no line end at all; both still count.
    Put("QZ_KIJYUN.DAT",
        "'検査コード,検査名\r\n"
        " 'x,blank before quote\r\n"
        "\r\n"
        "001 , GLU ,  70 ,110\r\n"
        "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n"
        "last");
    tables.KijyunRead();
    const auto& t = tables.KijyunData;
    ASSERT_EQ(t.Count(), 5);
    EXPECT_EQ(t.Cell(1, 0), "'x");             // only the very first character marks a comment
    EXPECT_EQ(t.Cell(2, 0), "");               // a blank line is a counted, empty row
    EXPECT_EQ(t.Cell(3, 1), "GLU");            // fields trimmed
    EXPECT_EQ(t.Cell(3, 4), "");               // missing fields stay empty
    EXPECT_EQ(t.Cell(4, 15), "15");
    EXPECT_EQ(t.Cell(4, 16), "");              // fields past the stored columns are dropped
    EXPECT_EQ(t.Cell(5, 0), "last");
    // Asking for a cell outside the table is allowed and gives an empty text.
    EXPECT_EQ(t.Cell(999, 99), "");

    // Missing file: emptied, count kept (KIJYUN) or set to 0 (NDHENKAN).
    std::filesystem::remove(folder / "QZ_KIJYUN.DAT");
    // The reference t still names the holder's own table, so it shows the reload. The count of 5
    // now stands over empty rows: for this table a count above 0 does not prove that a file was
    // read.
    tables.KijyunRead();
    EXPECT_EQ(t.Count(), 5);
    EXPECT_EQ(t.Cell(3, 1), "");
    Put("QZ_NDHENKAN.DAT", "a,b\r\n");
    tables.NdHenkanRead();
    EXPECT_EQ(tables.NdHenkanData.Count(), 1);
    std::filesystem::remove(folder / "QZ_NDHENKAN.DAT");
    tables.NdHenkanRead();
    EXPECT_EQ(tables.NdHenkanData.Count(), 0);
    EXPECT_TRUE(logs.empty());  // a missing table is normal: nothing is logged
}

TEST_F(TablesTest, CountsStopAtTheStoredRowsAndUnreadableFilesLeaveAnEmptyTable)
{
    Put("QZ_HENKAN.DAT", Numbered(1005));
    tables.HenkanRead();
    EXPECT_EQ(tables.HenkanData.Count(), 1000);
    EXPECT_EQ(tables.HenkanData.Cell(1000, 0), "1000");
    EXPECT_EQ(tables.HenkanData.Cell(1001, 0), "");

    Put("QZ_ENTRY.DAT", Numbered(85));
    tables.EntryRead();
    EXPECT_EQ(tables.EntryData.Count(), 80);
    EXPECT_EQ(tables.EntryData.Cell(85, 0), "85");  // kept, not offered

    Put("QZ_ORDER_RACCO.DAT", Numbered(600, "c") + "1,2,3,4,5,6,7\r\n");
    tables.OrderRaccoRead();
    EXPECT_EQ(tables.OrderRaccoTable.Count(), 500);

    // A folder where the file should be: cannot be read.
    std::filesystem::create_directories(folder / "QZ_GLU.DAT");
    // A count set beforehand shows that the failed read itself brings it to 0; an untouched table
    // could not tell the difference.
    tables.GluData.SetCount(3);
    tables.GluRead();
    EXPECT_EQ(tables.GluData.Count(), 0);
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find("QZ_GLU.DAT"), std::string::npos);
}

TEST_F(TablesTest, PerFileCommentAndBlankRules)
{
    // One comment line, one blank line, one data line. A count of 3 means both of the first two
    // became rows, 2 means one of them did, and 1 means neither, so the count is also the row of
    // the data line.
    const std::string text = "'comment,x,y\r\n\r\n 1 , A ,B,C,D,E,F\r\n";
    // Member pointers let one loop drive every reader with its table. The first column is 1 for
    // tables that store a line's first field in column 1, and 0 for the others.
    struct Case { const char* file; void (SettingsTables::*read)(); SettingsTable SettingsTables::*table;
                  int count; int firstDataRow; int firstColumn; };
    const Case cases[] = {
        {"QZ_ORDER_HITACHI.DAT", &SettingsTables::OrderHitachiRead, &SettingsTables::OrderHitachiTable, 3, 3, 1},
        {"QZ_OPTION0670.DAT", &SettingsTables::Option0670Read, &SettingsTables::Option0670Table, 3, 3, 1},
        {"QZ_ORDER_DYNA.DAT", &SettingsTables::OrderDynaRead, &SettingsTables::OrderDynaTable, 2, 2, 1},
        {"QZ_ORDER_TOSHIBA.DAT", &SettingsTables::OrderToshibaRead, &SettingsTables::OrderToshibaTable, 1, 1, 1},
        {"QZ_OPTION9080.DAT", &SettingsTables::Option9080Read, &SettingsTables::Option9080Table, 1, 1, 1},
        {"QZ_OUTDATA.DAT", &SettingsTables::OutDataRead, &SettingsTables::OutData, 1, 1, 0},
        {"QZ_GLU.DAT", &SettingsTables::GluRead, &SettingsTables::GluData, 2, 2, 0},
        {"QZ_SIMACHART.DAT", &SettingsTables::SimaChartRead, &SettingsTables::SimaChartData, 1, 1, 0},
        {"QZ_SENDOTHER.DAT", &SettingsTables::SendOtherRead, &SettingsTables::SendOtherData, 1, 1, 0},
    };
    for (const auto& c : cases) {
        Put(c.file, text);
        (tables.*c.read)();
        const SettingsTable& t = tables.*c.table;
        EXPECT_EQ(t.Count(), c.count) << c.file;
        EXPECT_EQ(t.Cell(c.firstDataRow, c.firstColumn), "1") << c.file;
        EXPECT_EQ(t.Cell(c.firstDataRow, c.firstColumn + 1), "A") << c.file;
    }
    EXPECT_EQ(tables.OrderHitachiTable.Cell(1, 1), "'comment");  // no comment rule: a row
    EXPECT_EQ(tables.OrderHitachiTable.Cell(3, 4), "");          // three fields kept
    // The same data line keeps its fourth field here: with fields stored from column 1, "1", "A",
    // "B", "C" stand in columns 1 to 4.
    EXPECT_EQ(tables.OrderDynaTable.Cell(2, 4), "C");

    // Uses the row "1", "A" that the loop above loaded. The stored fields were trimmed on reading
    // but the arguments are compared as given, so " A" finds nothing.
    EXPECT_EQ(tables.OutDataCheck("1", "A"), 1);
    EXPECT_EQ(tables.OutDataCheck("2", "A"), 0);  // the kind must match too
    EXPECT_EQ(tables.OutDataCheck("1", " A"), 0);

    // The item-record table keeps columns 0 to 100 of a line; later fields are dropped.
    std::string wide = "1234567";
    // The leading text takes column 0, so number i lands in column i; 101 and 102 are the fields
    // past the limit.
    for (int i = 1; i <= 102; ++i) wide += "," + std::to_string(i);
    Put("QZ_SIMACHART.DAT", wide + "\r\n");
    tables.SimaChartRead();
    EXPECT_EQ(tables.SimaChartData.Cell(1, 100), "100");
    EXPECT_EQ(tables.SimaChartData.Cell(1, 101), "");
}

// A line with a byte that is not CP932 gives no text: in every table it takes the place of a row
// (an empty counted row, or no row where blank lines are passed over), is logged with its line
// number and is kept as it stands in the file.
TEST_F(TablesTest, ALineThatDoesNotDecodeIsRefusedInEveryTable)
{
    // The list is kept by hand: a rule that is not entered here is not tried by this test.
    const std::vector<const TableRule*> rules = {
        &table_rules::Kijyun(), &table_rules::Henkan(), &table_rules::NdHenkan(), &table_rules::Entry(),
        &table_rules::Glu(), &table_rules::OutData(), &table_rules::SimaChart(), &table_rules::SendOther(),
        &table_rules::Komoku2380(), &table_rules::Komoku9080(), &table_rules::Option9080(),
        &table_rules::SeqList(), &table_rules::Option0670(), &table_rules::OrderToshiba(),
        &table_rules::OrderHitachi(), &table_rules::OrderYuyama(), &table_rules::OrderDyna(),
        &table_rules::OrderRacco()};
    // In CP932 0x81 and 0x82 each open a two-byte character, and neither 0x20 nor 0xFF can be its
    // second byte. The readable fields around them must be lost too, as the whole line is refused.
    const std::string bad = "bad,\x81\x20x,\x82\xFF,z";
    for (const TableRule* rule : rules) {
        const std::string file(rule->fileName);
        SCOPED_TRACE(file);
        // Written directly, because Put would pass these bytes through the UTF-8 to CP932
        // conversion.
        ASSERT_TRUE(WriteFileAtomic(folder / file, "g1,a\r\n" + bad + "\r\ng3,c\r\n"));
        logs.clear();
        SettingsTable t;
        LoadTable(t, *rule, folder, {[this](const std::string& l) { logs.push_back(l); }, {}});
        const int c = rule->firstColumn;
        EXPECT_EQ(t.Cell(1, c), "g1");
        EXPECT_EQ(t.Cell(1, c + 1), "a");
        // Where blank lines are passed over, the bad line takes no row and g3 moves up to row 2;
        // elsewhere it holds row 2 and g3 stays in row 3.
        const int last = rule->skipBlank ? 2 : 3;
        EXPECT_EQ(t.Count(), last);
        EXPECT_EQ(t.Cell(last, c), "g3");
        EXPECT_EQ(t.Cell(last, c + 1), "c");
        // The scan goes over every row held, not just those counted, and past column 100, the
        // widest column kept. The bytes EF BF BD are the UTF-8 replacement character, which would
        // betray a line that was decoded with substitutes.
        for (int row = 0; row <= t.RowsHeld(); ++row)
            for (int col = 0; col <= 110; ++col) {
                EXPECT_EQ(t.Cell(row, col).find("\xEF\xBF\xBD"), std::string::npos) << row << "," << col;
                if ((row == 2 && !rule->skipBlank) || row > last) {
                    EXPECT_EQ(t.Cell(row, col), "") << row << "," << col;
                }
            }
        EXPECT_EQ(logs, std::vector<std::string>{"設定ファイルの2行目に読めない文字があるため読み込みません " +
                                                 (folder / file).string()});
        // A plain check instead of ASSERT: it avoids indexing an empty list and still lets the
        // remaining rules run.
        if (t.Refused().size() != 1u) {
            ADD_FAILURE() << t.Refused().size() << " lines refused";
            continue;
        }
        EXPECT_EQ(t.Refused()[0].bytes, bad);
        // A refused line without a row of its own carries the number of the row before it, here 1
        // for g1.
        EXPECT_EQ(t.Refused()[0].row, rule->skipBlank ? 1 : 2);
        EXPECT_EQ(t.Refused()[0].counted, !rule->skipBlank);
        // Looking up row 2 finds the refused line only when it was counted; otherwise row 2
        // belongs to g3 and the result is null.
        EXPECT_EQ(t.RefusedRow(2) != nullptr, !rule->skipBlank);
    }

    // A comment line needs only its first byte: with a bad byte it stays a comment, unlogged.
    // A reload forgets what the last one refused.
    ASSERT_TRUE(WriteFileAtomic(folder / "QZ_GLU.DAT", "'\x81\x20 header\r\n1,a\r\n"));
    logs.clear();
    tables.GluRead();
    EXPECT_EQ(tables.GluData.Count(), 1);
    EXPECT_EQ(tables.GluData.Cell(1, 1), "a");
    EXPECT_TRUE(tables.GluData.Refused().empty());
    EXPECT_TRUE(logs.empty());
}

TEST_F(TablesTest, InitialDataAndColumnOrderRefuseALineThatDoesNotDecode)
{
    Put("QZ_KIJYUN.DAT", "x,existing\r\n");
    tables.KijyunRead();
    ASSERT_TRUE(WriteFileAtomic(folder / "2360.dat", "001,\"A\",1\r\n002,\"\x81\x20\",2\r\n003,C,3\r\n"));
    tables.KijyunSplit(folder / "2360.dat");
    const auto& k = tables.KijyunData;
    // One row was there before and the split appends three, the refused line included.
    ASSERT_EQ(k.Count(), 4);
    EXPECT_EQ(k.Cell(2, 1), "A");
    EXPECT_EQ(k.Cell(3, 0), "");  // an empty row in its place
    EXPECT_EQ(k.Cell(3, 1), "");
    EXPECT_EQ(k.Cell(4, 1), "C");
    EXPECT_TRUE(k.Refused().empty());  // no line of the reference table's own form
    ASSERT_EQ(logs, std::vector<std::string>{"設定ファイルの2行目に読めない文字があるため読み込みません " +
                                             (folder / "2360.dat").string()});

    // The column-order file counts the line, and it names no field.
    logs.clear();
    // The third line has a known field name but bad bytes in its position. It is refused as a
    // whole, so it does not end the reading as a position that is not a number would, and the
    // fourth line still sets its 5.
    ASSERT_TRUE(WriteFileAtomic(folder / "QZ_SEQ.DAT", ToCp932("検査日,2\r\n") + "\x82\xFF,9\r\n" + ToCp932("検査値,x") +
                                                           "\x81\x20\r\n" + ToCp932("単位,5\r\n")));
    tables.SeqCheck();
    EXPECT_EQ(tables.SeqCount, 4);
    EXPECT_EQ(tables.SeqPosition[0], 2);
    EXPECT_EQ(tables.SeqPosition[11], 5);
    EXPECT_TRUE(messages.empty());  // the unreadable position is no position that is not a number
    EXPECT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[1].find("3行目"), std::string::npos);
}

TEST_F(TablesTest, InitialDataFilesAreSplitAsCsvAndAppended)
{
    // Only commas outside quotes become colons, and the quotes stay in place.
    EXPECT_EQ(CommaToColon("a,\"b,c\",d"), "a:\"b,c\":d");
    EXPECT_EQ(SplitCsvLine("a,\"b,\"\"c\"\"\",d"), (std::vector<std::string>{"a", "b,\"c\"", "d"}));
    // A quote that is never closed runs to the end of the line, commas included.
    EXPECT_EQ(SplitCsvLine("a,\"b,c,d"), (std::vector<std::string>{"a", "b,c,d"}));

    Put("QZ_KIJYUN.DAT", "x,existing\r\n");
    tables.KijyunRead();
    Put("2360.dat", "'header\r\n001,\"Na,K\",1,2\r\n002,比:率,3,4\r\n\r\n");
    // (a colon separates fields as a comma does; a doubled quote is no quote at all)
    tables.KijyunSplit(folder / "2360.dat");
    // Splitting the same file again appends again; nothing is replaced. Each pass adds two data
    // rows and one blank row without the comment, so 1 + 3 + 3 = 7, and the missing file adds
    // none.
    tables.KijyunSplit(folder / "2360.dat");
    tables.KijyunSplit(folder / "missing.dat");
    const auto& t = tables.KijyunData;
    ASSERT_EQ(t.Count(), 7);
    EXPECT_EQ(t.Cell(2, 1), "Na,K");
    EXPECT_EQ(t.Cell(2, 3), "2");
    EXPECT_EQ(t.Cell(3, 1), "比");
    EXPECT_EQ(t.Cell(3, 2), "率");
    EXPECT_EQ(t.Cell(3, 3), "3");
    EXPECT_EQ(t.Cell(4, 0), "");
    EXPECT_EQ(t.Cell(5, 1), "Na,K");
    Put("2361.dat", "003,\"a\"\"b\",5\r\n");
    tables.KijyunSplit(folder / "2361.dat");
    // Unlike SplitCsvLine, which turns a doubled quote into one quote, this path drops both.
    EXPECT_EQ(t.Cell(8, 1), "ab");
    EXPECT_EQ(t.Cell(8, 2), "5");
}

TEST_F(TablesTest, DefaultItemTablesAreCreatedOnce)
{
    tables.KensaKomokuCheck("2360");
    tables.KensaKomokuCheck("2990");
    tables.KensaKomokuCheck("3000");
    tables.KensaKomokuCheck("2380");
    std::string k2360 = Get("QZ_KENSAKOMOKU.DAT");
    auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    // One heading line and 76 items.
    EXPECT_EQ(lines(k2360), 77);
    EXPECT_EQ(k2360.substr(0, k2360.find("\r\n", k2360.find("\r\n") + 2) + 2),
              "'検査機器コード,検査コード,検査名,検査コード(QZ_Varnet)\r\n2360,1,LD(LDH),2360010\r\n");
    EXPECT_NE(k2360.find("2360,76,Cl,2360760\r\n"), std::string::npos);
    std::string k2990 = Get("QZ_KENSAKOMOKU2990.DAT");
    EXPECT_NE(k2990.find("2990,37,HPAb,2990280\r\n"), std::string::npos);
    EXPECT_NE(k2990.find("2990,94,AI,2990370\r\n"), std::string::npos);
    // The two defaults differ only in the device code, which is replaced wherever it occurs, also
    // at the front of the last column: 2990280 becomes 3000280.
    EXPECT_EQ(ReplaceAll(k2990, "2990", "3000"), Get("QZ_KENSAKOMOKU3000.DAT"));
    EXPECT_FALSE(std::filesystem::exists(folder / "QZ_KENSAKOMOKU2380.DAT"));
    // An existing file is left alone even when it is empty: its presence decides, not its content.
    Put("QZ_KENSAKOMOKU.DAT", "");
    tables.KensaKomokuCheck("2360");
    EXPECT_EQ(Get("QZ_KENSAKOMOKU.DAT"), "");

    tables.KensaKomoku2380Read();
    EXPECT_EQ(tables.Komoku2380Table.Count(), 14);
    EXPECT_EQ(tables.Komoku2380Table.Cell(5, 1), "血糖(空腹時)");
    EXPECT_EQ(tables.Komoku2380Table.Cell(5, 2), "血糖(空腹時)");
    EXPECT_EQ(lines(Get("QZ_KENSAKOMOKU2380.DAT")), 15);
    Put("QZ_KENSAKOMOKU2380.DAT", "'J-DOME検査名,QZ_Base検査名\r\n身長,身長\r\n\r\n血糖(空腹時),GLU\r\n");
    tables.Komoku2380Table.SetCell(3, 31, "1");
    tables.KensaKomoku2380Read();
    // The heading is not counted but the blank line is, which puts GLU in row 3.
    EXPECT_EQ(tables.Komoku2380Table.Count(), 3);
    EXPECT_EQ(tables.Komoku2380Table.Cell(3, 2), "GLU");
    EXPECT_EQ(tables.Komoku2380Table.Cell(3, 31), "");  // editor marks do not survive a reload

    tables.KensaKomoku9080Read();
    EXPECT_EQ(tables.Komoku9080Table.Count(), 42);
    std::string k9080 = Get("QZ_KENSAKOMOKU9080.DAT");
    EXPECT_EQ(lines(k9080), 43);
    EXPECT_NE(k9080.find("\r\n身長,身長,,,,,\r\n"), std::string::npos);
    EXPECT_EQ(tables.Komoku9080Table.Cell(38, 1), "ＨＤＬｺﾚｽﾃﾛｰﾙ");

    // A default that cannot be written still gives the default rows for this run.
    SettingsTables nowhere(folder / "missing");
    nowhere.KensaKomoku9080Read();
    EXPECT_EQ(nowhere.Komoku9080Table.Count(), 42);
}

TEST_F(TablesTest, ColumnOrderFile)
{
    // No column-order file has been put in the folder yet, so the positions are the defaults: the
    // field at index i gets i + 1.
    tables.SeqCheck();
    EXPECT_EQ(tables.SeqCount, 16);
    for (size_t i = 0; i < kSeqFieldNames.size(); ++i) EXPECT_EQ(tables.SeqPosition[i], static_cast<int>(i) + 1);
    tables.SeqRead();
    EXPECT_EQ(tables.SeqList.Count(), 15);
    EXPECT_EQ(tables.SeqList.Cell(1, 1), "検査日");

    Put("QZ_SEQ.DAT", "検査日,2\r\n 検査値 , 3.5 \r\n検査日,4\r\n\r\n");
    tables.SeqCheck();
    // The repeated field and the blank line both count.
    EXPECT_EQ(tables.SeqCount, 4);
    EXPECT_EQ(tables.SeqPosition[0], 4);   // the later line counts
    EXPECT_EQ(tables.SeqPosition[10], 4);  // halves go to the even number
    EXPECT_EQ(tables.SeqPosition[1], 2);   // not listed: keeps its value

    Put("QZ_SEQ.DAT", "単位,9\r\n検査値,x\r\n性別,7\r\n");
    tables.SeqCheck();
    // The count falls to 0 on a position that is not a number, yet the 9 read before that line
    // stays in force. The count therefore does not tell whether positions were changed.
    EXPECT_EQ(tables.SeqCount, 0);
    EXPECT_EQ(tables.SeqPosition[11], 9);
    EXPECT_EQ(tables.SeqPosition[3], 4);   // after the bad line nothing is read
    ASSERT_EQ(messages, std::vector<std::string>{"検査値順番が数字でない。"});

    std::string many;
    for (int i = 0; i < 120; ++i) many += "x,1\r\n";
    Put("QZ_SEQ.DAT", many);
    tables.SeqCheck();
    EXPECT_EQ(tables.SeqCount, 100);
}

TEST_F(TablesTest, UrineNamesAndTheStartUpOrder)
{
    EXPECT_EQ(tables.NyouKomokuKind("1840", "URO(定性)"), 0);  // not filled yet
    tables.NyouKomokuSet();
    EXPECT_EQ(tables.NyouKomokuData.Count(), 130);
    EXPECT_EQ(tables.NyouKomokuKind("1840", "URO(定性)"), 2);
    EXPECT_EQ(tables.NyouKomokuKind("1840", "GLU(定性)"), 1);
    EXPECT_EQ(tables.NyouKomokuKind("0250", "PH(定性)"), 0);
    // Both code and name must match: "URO" is a name in the table, but not under this code.
    EXPECT_EQ(tables.NyouKomokuKind("9999", "URO"), 0);
    EXPECT_EQ(tables.NyouKomokuData.Cell(24, 1), "URO");
    EXPECT_EQ(tables.NyouKomokuData.Cell(24, 2), "1");
    EXPECT_EQ(tables.NyouKomokuData.Cell(130, 1), "A/C(定性)");

    Settings s;
    s.Set("MC1", "Mcd", "2380");
    s.Set("MC2", "Mcd", "9017");
    s.Set("User", "Entry", "0");
    s.Set("HITACHI", "Order", "1");
    // All three files hold one row, so the differing counts below come from the settings and not
    // from what is in the folder.
    Put("QZ_ENTRY.DAT", "1,a\r\n");
    Put("QZ_ORDER_HITACHI.DAT", "1,a\r\n");
    Put("QZ_ORDER_YUYAMA.DAT", "1,a\r\n");
    // A second holder is needed because the fixture's one already has its urine names filled,
    // which would hide that LoadAtStart leaves them empty with these settings.
    SettingsTables fresh(folder);
    EXPECT_TRUE(fresh.LoadAtStart(s));
    EXPECT_EQ(fresh.Komoku2380Table.Count(), 14);
    EXPECT_EQ(fresh.SeqCount, 16);
    EXPECT_EQ(fresh.OrderHitachiTable.Count(), 1);
    EXPECT_EQ(fresh.OrderYuyamaTable.Count(), 0);
    EXPECT_EQ(fresh.EntryData.Count(), 0);
    EXPECT_EQ(fresh.NyouKomokuData.Count(), 0);
}

} // namespace qz
