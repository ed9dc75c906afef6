/*
 * Follows order files from a text line to rows of T_ORDER. The first two tests call OrderLineRow
 * alone: fields by position, names turned into test codes, lines refused. The others let
 * OrderImport::Run work on a scratch folder, where one pass notes a file and a later one takes it,
 * and then compare the table, what is left on disk and the pane messages. The clock moves just
 * when a test changes now, so waiting times can be counted out exactly.
 */
#include "capture2/orders/OrderImport.h"
#include "capture2/orders/OrderTests.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Files.h"
#include "base/foundation/TextCodec.h"
#include "base/orders/OrderReaders.h"
#include "tests/capture2/orders/Capture2OrderFixture.h"
#include "tests/support/UnfinishedFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace qz::capture2;

// An order line: fields 0-20 as given, fields 21-39 filled with "x", then the test names.
std::string Line(const std::string& head, const std::vector<std::string>& tests)
{
    std::string line = head;
    // A head with n commas has n + 1 fields. kHead has 20 commas, so 19 fillers follow and the
    // first test name lands in field 40.
    int fields = 1;
    for (char c : head) fields += c == ',';
    while (fields < 40) line += ",x", ++fields;
    for (const std::string& t : tests) line += "," + t;
    return line;
}
const std::string kHead = "20261217,1,0930,S001,1650,山田 花子,ﾔﾏﾀﾞ ﾊﾅｺ,P01,2,45,DR,0900,0,INFO,F14,Z1,Z2,N,K1,K2,U";

std::vector<std::string> Codes(const OrderLine& l) { return l.row.items; }

TEST(OrderLineRow, TestNamesGoThroughTheTableOfTheirAnalyser)
{
    struct Case {
        const char* code;
        std::vector<std::string> names;
        std::vector<std::string> codes;
    };
    // Names are matched after outer blanks are trimmed, with case and character form kept: of " PT
    // ", "pt", "II" and "Ⅱ" the first gives 040 and the last 120. Unknown names drop out without
    // leaving a gap or a problem text, and a name given twice gives its code twice. Quotes are
    // part of the name, so a quoted PT matches nothing. The code depends on the analyser: AMH is
    // 989 for 1660 and 113 for 1730.
    const Case cases[] = {
        {"1650", {" PT ", "pt", "II", "Ⅱ"}, {"040", "120"}},
        {"1650", {"+Fbg", "-Fbg", "Fbg"}, {"500", "520", "060"}},
        {"1650", {"PT", "XYZ", "APTT", "PT"}, {"040", "050", "040"}},
        {"1650", {"\"PT\""}, {}},
        {"1650", {"ⅩⅡ", "ⅩⅠ"}, {"220", "210"}},
        {"1660", {"FERR", "TG", "TG-J・協和JSCC値", "TG Ⅱ"}, {"4290", "4282", "4282", "169"}},
        {"1660", {"AMH", "Na", "NA", "hCT", "HCT"}, {"989", "502"}},
        {"1730", {"AMH", "  TSH  ", "nothing", "FT4 Ⅱ", "FT4 II", "FT4Ⅱ"}, {"113", "1", "201"}},
        {"1660", {"HBSAG II", "HBSAG Ⅱ", "CROSSL（β-CTx）"}, {"250", "127"}},
        {"1190", {"WBC", "PCT", "HbA1c"}, {"1190010", "1190240"}},
        {"0980", {"HbA1c"}, {"0980010"}},
    };
    for (const Case& c : cases) {
        const auto table = OrderTestTableOf(c.code, c.code);
        OrderLine l = OrderLineRow(Line(kHead, c.names), table);
        EXPECT_EQ(l.problem, "") << c.code;
        EXPECT_EQ(Codes(l), c.codes) << c.code << " " << c.names.front();
        EXPECT_EQ(l.row.count, static_cast<std::int64_t>(c.codes.size()));
    }
}

TEST(OrderLineRow, FieldsByPositionAndWhatIsNotAnOrder)
{
    const auto table = OrderTestTableOf("1650", "1650");
    OrderLine l = OrderLineRow(kHead + ",PT", table);  // 22 fields: no test field
    ASSERT_EQ(l.problem, "");
    EXPECT_EQ(l.row.ymd, "20261217");
    EXPECT_EQ(l.row.orderCd, "S001");
    EXPECT_EQ(l.row.kikiCd, "1650");
    EXPECT_EQ(l.row.kana, "ﾔﾏﾀﾞ ﾊﾅｺ");
    EXPECT_EQ(l.row.info, "INFO");
    EXPECT_EQ(l.row.zairyo1, "Z1");
    EXPECT_EQ(l.row.nyou, "U");
    EXPECT_EQ(l.row.count, 0);

    // A name in field 39 is not a test; the same name in field 40 is.
    std::string at39 = kHead;
    for (int f = 21; f < 39; ++f) at39 += ",x";
    EXPECT_EQ(OrderLineRow(at39 + ",PT", table).row.count, 0);
    EXPECT_EQ(OrderLineRow(at39 + ",x,PT", table).row.count, 1);

    // A quoted field holding a comma is cut there; a tab stays part of the field.
    EXPECT_EQ(OrderLineRow(Line(kHead, {"\"PT", "APTT\""}), table).row.count, 0);
    EXPECT_EQ(OrderLineRow(Line(kHead, {"\tPT"}), table).row.count, 0);

    // 80 names: all counted, 79 kept.
    OrderLine many = OrderLineRow(Line(kHead, std::vector<std::string>(80, "PT")), table);
    EXPECT_EQ(many.found, 80);
    // The count may exceed the number of codes kept, so whoever walks the KENSA columns by
    // KENSACNT needs a bound of its own.
    EXPECT_EQ(many.row.count, 80);
    EXPECT_EQ(many.row.items.size(), 79u);

    // The key fields are 0, 1, 3 and 4: day, number, order code and analyser code. A line that
    // lacks one of them or has it empty is refused.
    for (const char* bad : {"", "   ", "20261217,1,0930", "20261217,,0930,S001,1650", ",1,0930,S001,1650",
                            "20261217,1,0930,,1650", "20261217,1,0930,S001,"})
        EXPECT_NE(OrderLineRow(bad, table).problem, "") << bad;
}

class OrderImportTest : public qz::test::Capture2OrderTest {
protected:
    void SetUp() override
    {
        Capture2OrderTest::SetUp();
        in = dir.root() / "order_in";
        fs::create_directories(in);
        import = std::make_unique<OrderImport>(ctx, [this]() -> qz::sql::Database& { return orders; });
    }
    void put(const fs::path& rel, const std::string& utf8)
    {
        // Creates the subfolder when rel names one. The literals here are UTF-8, while the import
        // reads order files as CP932, hence the conversion.
        fs::create_directories((in / rel).parent_path());
        ASSERT_TRUE(qz::WriteFileAtomic(in / rel, qz::ToCp932(utf8)));
    }
    // The pass sees the files, the next takes the stable ones; a file of no bytes waits 10 s more.
    int twice(const char* routine)
    {
        // routine must name a member of the import, as the result is dereferenced directly. The
        // clock stands still between the two passes, so with the fixture's settings a file with
        // content is taken within the same second.
        const OrderImportMember& m = *OrderImportOf(routine);
        int stored = 0;
        if (OrderFileFind(1, in) == 1) stored += import->Run(m, in);
        if (OrderFileFind(1, in) == 1) stored += import->Run(m, in);
        return stored;
    }
    int afterTheEmptyWhile(const char* routine)
    {
        int stored = twice(routine);
        // With the fixture's start at second 5 the last pass runs at second 15, ten seconds after
        // the empty file was first seen.
        now.second += 10;
        if (OrderFileFind(1, in) == 1) stored += import->Run(*OrderImportOf(routine), in);
        return stored;
    }
    fs::path in;
    std::unique_ptr<OrderImport> import;
};

TEST_F(OrderImportTest, FilesBelowTheFolderBecomeOrderRowsAndAreGone)
{
    // Three orders in two files: 1650a.csv gives S001 and S002, and sub/1650B.CSV gives S003, so
    // subfolders are searched and the case of the extension does not count. A1650.csv holds a good
    // line too, but its name does not begin with the analyser's code, so it must stay.
    put("1650a.csv", Line(kHead, {"PT", "Ⅱ"}) + "\r\n" +
                         Line("20261217,2,0931,S002,1650,B,ﾋﾞｰ,P02,1,50,,,,,,,,,,,", {"APTT"}) + "\r\n");
    put("sub/1650B.CSV", Line("20261216,1,1000,S003,1650,C,ｼｰ,P03,1,60,,,,,,,,,,,", {"Fbg"}) + "\r\n");
    put("sub/A1650.csv", Line("20261216,1,1000,S009,1650,D,ﾃﾞｨｰ,P09,1,60,,,,,,,,,,,", {"Fbg"}) + "\r\n");

    EXPECT_EQ(twice("OrderGet1650"), 3);
    EXPECT_EQ(orderRows("SELECT ORDERCD, KENSACNT, KENSA1, KENSA2, KANJYAKANA, KENTAICMT FROM T_ORDER ORDER BY ORDERCD"),
              (std::vector<std::string>{"S001|2|040|120|ﾔﾏﾀﾞ ﾊﾅｺ|20261217093005", "S002|1|050||ﾋﾞｰ|20261217093005",
                                        "S003|1|060||ｼｰ|20261217093005"}));
    EXPECT_FALSE(fs::exists(in / "1650a.csv"));
    EXPECT_FALSE(fs::exists(in / "sub/1650B.CSV"));
    EXPECT_TRUE(fs::exists(in / "sub/A1650.csv"));

    std::string work;
    ASSERT_TRUE(qz::ReadFileBytes(dir.dataFolder() / "WkOrder1650.txt", work));
    EXPECT_NE(work.find((in / "1650a.csv").string() + "\r\n"), std::string::npos);
    EXPECT_NE(work.find((in / "sub/1650B.CSV").string() + "\r\n"), std::string::npos);
    EXPECT_EQ(work.substr(work.size() - 4), "\r\n\r\n");

    const auto lines = paneLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "オーダデータ取得完了(Edit) -- 1650--:2026-12-17 09:30:05");
}

TEST_F(OrderImportTest, NothingHappensWithoutACsvDirectlyInTheFolder)
{
    // OrderFileFind looks for a csv in the folder itself, while Run searches below it by the
    // analyser's prefix. So sub/1650a.csv alone starts nothing, and other.csv, although not an
    // order file, opens the way for it: one order is stored and other.csv is left.
    put("sub/1650a.csv", Line(kHead, {"PT"}) + "\r\n");
    EXPECT_EQ(twice("OrderGet1650"), 0);
    EXPECT_TRUE(fs::exists(in / "sub/1650a.csv"));
    put("other.csv", "not an order file of this analyser\r\n");
    EXPECT_EQ(twice("OrderGet1650"), 1);
    EXPECT_TRUE(fs::exists(in / "other.csv"));
    EXPECT_FALSE(fs::exists(dir.dataFolder() / "WkOrder1190.txt"));
}

TEST_F(OrderImportTest, WhatIsNotAnOrderIsLoggedAndKeptWhileTheGoodLinesGoIn)
{
    // Each file: what it holds, the orders it gives, the lines kept aside from it ("" none), and
    // the log line that tells of them.
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> stored;
        std::string kept;
        std::string said;
    };
    const std::string good1 = Line(kHead, {"PT"});
    const std::string good2 = Line("20261217,2,0931,S002,1650,B,ﾋﾞｰ,P02,1,50,,,,,,,,,,,", {"APTT"});
    // A line without its key fields is set aside in the quarantine file and the rest goes in. A
    // blank line is reported but not kept, as it holds nothing to restore. An unknown test name
    // costs just that test: in the cut file PT gives a code, AP is reported, and S002 is still
    // stored.
    const Case cases[] = {
        {"empty", "", {}, "", "サイズ0のオーダファイルのため取込まない、退避 :"},
        {"short line", good1 + "\r\n20261217,9\r\n" + good2 + "\r\n", {"S001", "S002"}, "20261217,9\r\n",
         "オーダ行が不正なため取込まない(キー項目なし) :"},
        {"line without its order number", good1 + "\r\n20261217,3,0932,,1650,C\r\n" + good2 + "\r\n",
         {"S001", "S002"}, "20261217,3,0932,,1650,C\r\n", "オーダ行が不正なため取込まない(キー項目なし) :"},
        {"blank line", good1 + "\r\n\r\n" + good2 + "\r\n", {"S001", "S002"}, "",
         "オーダ行が不正なため取込まない(空行) :"},
        // A whole file whose last line has no end: the line is an order like the others.
        {"last line without its end", good1 + "\r\n" + good2, {"S001", "S002"}, "", ""},
        // The same with its last test name cut ("APTT" to "AP"): the name is no test of the table,
        // and is said, so that the order can be put right.
        {"last line cut", good1 + "\r\n" + Line("20261217,2,0931,S002,1650,B,ﾋﾞｰ,P02,1,50,,,,,,,,,,,", {"PT", "AP"}),
         {"S001", "S002"}, "", "検査項目表にない検査名のため送らない(AP) :"},
        {"test name not in the table", Line(kHead, {"PT", "XYZ"}) + "\r\n" + good2 + "\r\n", {"S001", "S002"}, "",
         "検査項目表にない検査名のため送らない(XYZ) :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, folder and pane, so rows and quarantine are cleared and
        // the pane is read from the index noted in before.
        orders.exec("DELETE FROM T_ORDER");
        fs::remove_all(dir.dataFolder() / "Quarantine");
        const std::size_t before = paneLines().size();
        put("1650a.csv", c.content);
        now.second = 5;
        EXPECT_EQ(c.content.empty() ? afterTheEmptyWhile("OrderGet1650") : twice("OrderGet1650"),
                  static_cast<int>(c.stored.size()));
        EXPECT_EQ(orderRows("SELECT ORDERCD FROM T_ORDER ORDER BY ORDERCD"), c.stored);
        EXPECT_FALSE(fs::exists(in / "1650a.csv"));
        std::string kept;
        const bool isKept = qz::ReadFileBytes(dir.dataFolder() / "Quarantine" / "Order" / "1650a.csv", kept);
        // A quarantine file is expected for an empty file, which is set aside as it is, and for
        // refused lines; otherwise there must be none.
        EXPECT_EQ(isKept, c.content.empty() || !c.kept.empty());
        if (!c.kept.empty()) {
            EXPECT_EQ(kept, c.kept);
        }
        int said = 0;
        const auto lines = paneLines();
        for (std::size_t n = before; n < lines.size(); ++n)
            said += !c.said.empty() && lines[n].find(c.said + (in / "1650a.csv").string()) == 0;
        EXPECT_EQ(said, c.said.empty() ? 0 : 1);
        ASSERT_FALSE(lines.empty());
        // The pass says it is done whatever the file held.
        EXPECT_EQ(lines.back(), "オーダデータ取得完了(Edit) -- 1650--:" + now.LogText());
    }
}

// An order file as it may lie in the folder before its writer is done: a copy that pauses within
// the slot's quiet time, a file a local process holds open for writing, one created empty and
// filled later. Nothing of it is read before the writer is done; then its orders go in whole, once.
// A whole file whose last line has no end gives that line too. Every member of the import, each
// with a test of its analyser's table.
TEST_F(OrderImportTest, AnOrderFileIsReadWholeOnceItsWriterIsDone)
{
    ctx.settings.quietSeconds = 5;
    // One test name and its expected code per analyser. at() below throws for a code missing here,
    // so a member added to kOrderImports for a new analyser needs an entry.
    const std::map<std::string, std::pair<std::string, std::string>> testOf = {
        {"1650", {"PT", "040"}}, {"1190", {"WBC", "1190010"}}, {"0980", {"HbA1c", "0980010"}},
        {"1660", {"FERR", "4290"}}, {"1730", {"TSH", "1"}}};
    enum Case { Paused, HeldOpen, EmptyFirst, LastLineUnended };
    std::map<Case, std::vector<std::string>> members;
    for (Case kind : {Paused, HeldOpen, EmptyFirst, LastLineUnended})
        for (const OrderImportMember& member : kOrderImports) {
            SCOPED_TRACE(std::string(member.routine) + " case " + std::to_string(kind));
            members[kind].emplace_back(member.routine);
            const std::string code(member.code);
            const auto& [name, testCode] = testOf.at(code);
            ctx.mcd = code;
            import = std::make_unique<OrderImport>(ctx, [this]() -> qz::sql::Database& { return orders; });
            std::string head = kHead;
            head.replace(head.find(",1650,"), 6, "," + code + ",");
            // Converted before it is cut, so both pieces are made of the bytes on disk and a cut
            // at half the length need not fall on a line end.
            const std::string whole = qz::ToCp932(
                Line(head, {name}) + "\r\n" + Line("20261217,2,0931,S002," + code + ",B,ﾋﾞｰ,P02,1,50,,,,,,,,,,,", {name}) +
                "\r\n");
            orders.exec("DELETE FROM T_ORDER");
            fs::remove_all(in);
            fs::create_directories(in);
            // Seconds are raised below without a carry into minutes. Starting at 0 keeps even
            // HeldOpen, whose last pass is at second 30, within the minute.
            now.second = 0;
            const fs::path file = in / (code + "a.csv");
            auto pass = [&] {
                if (OrderFileFind(1, in) == 1) import->Run(member, in);
            };
            const std::string first = kind == EmptyFirst        ? std::string()
                                      : kind == LastLineUnended ? whole.substr(0, whole.size() - 2)
                                                                : whole.substr(0, whole.size() / 2);
            qz::test::UnfinishedFile writing(file, first, kind == HeldOpen);
            ASSERT_TRUE(writing.Laid());
            if (kind != LastLineUnended) {
                // The pause: 3 s of passes a second apart; held open: longer than the quiet time;
                // empty: within the while a file of no bytes is given.
                const int step = kind == Paused ? 1 : 3;
                // Passes fall at seconds 0 to 3 for Paused, at 0 to 15 in steps of 3 for HeldOpen,
                // and at 0, 3 and 6 for EmptyFirst, which stays under the 10 s after which an
                // empty file is set aside.
                for (int n = 0; n < (kind == Paused ? 4 : kind == HeldOpen ? 6 : 3); ++n, now.second += step) pass();
                EXPECT_EQ(orderRows("SELECT ORDERCD FROM T_ORDER"), std::vector<std::string>{})
                    << "read before its writer was done";
                EXPECT_TRUE(fs::exists(file));
                EXPECT_FALSE(fs::exists(dir.dataFolder() / "Quarantine"));
                ASSERT_TRUE(writing.Finish(whole.substr(first.size())));
            }
            // Thirteen passes a second apart outlast both the quiet time and the 10 s. The file
            // must go in on one of them and not again on a later one, hence exactly two rows
            // below.
            for (const int end = now.second + 12; now.second <= end; ++now.second) pass();
            EXPECT_EQ(orderRows("SELECT ORDERCD, KENSACNT, KENSA1 FROM T_ORDER ORDER BY ORDERCD"),
                      (std::vector<std::string>{"S001|1|" + testCode, "S002|1|" + testCode}));
            EXPECT_FALSE(fs::exists(file));
            EXPECT_FALSE(fs::exists(dir.dataFolder() / "Quarantine"));
        }
    for (const auto& [kind, routines] : members) EXPECT_EQ(routines.size(), std::size(kOrderImports)) << kind;
}

TEST_F(OrderImportTest, APassThatFoundOnlyAnEmptyFileStillSaysItIsDone)
{
    put("1650z.csv", "");
    EXPECT_EQ(twice("OrderGet1650"), 0);
    EXPECT_TRUE(fs::exists(in / "1650z.csv")); // it may still be filled
    EXPECT_EQ(afterTheEmptyWhile("OrderGet1650"), 0);
    EXPECT_FALSE(fs::exists(in / "1650z.csv"));
    const auto lines = paneLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "オーダデータ取得完了(Edit) -- 1650--:2026-12-17 09:30:15");
}

TEST_F(OrderImportTest, ARewrittenOrderLosesItsOldTestsAndSecondValues)
{
    ctx.mcd = "1730";
    // Has the same day, number, analyser and order code as the line below, so the import replaces
    // this row. Were the old A left in KENSA1_2, the 1730 list would ask for ^^^1^A in place of
    // ^^^1.
    order("20261217", "1", "1730", "S001", "L1", "3", {"10", "20", "30"}, {"A", "B", "C"});
    put("1730a.csv", Line("20261217,1,0930,S001,1730,N,ｴﾇ,P01,2,45,,,,L1,,,,,,,", {"TSH"}) + "\r\n");
    EXPECT_EQ(twice("OrderGet1730"), 1);
    EXPECT_EQ(orderRows("SELECT KENSACNT, KENSA1, KENSA2, KENSA3, KENSA1_2, KENSA2_2, KANJYANM FROM T_ORDER"),
              (std::vector<std::string>{"1|1|||||N"}));
}

TEST_F(OrderImportTest, AFileThatCannotBeStoredStays)
{
    put("1650a.csv", Line(kHead, {"PT"}) + "\r\n");
    // Searches the whole pane history, so it is of use only before the pass that succeeds.
    auto saidDone = [&] {
        for (const std::string& l : paneLines())
            if (l.find("オーダデータ取得完了") != std::string::npos) return true;
        return false;
    };
    orders.exec("DROP TABLE T_ORDER");
    EXPECT_EQ(twice("OrderGet1650"), 0);
    EXPECT_TRUE(fs::exists(in / "1650a.csv"));
    EXPECT_FALSE(saidDone()) << "nothing went in";
    // An order database that cannot be opened at all: the file stays, and nothing says it is done.
    OrderImport closed(ctx, []() -> qz::sql::Database& { throw std::runtime_error("no database"); });
    // Two passes, because the first would not take the file even with a working database. The
    // exception has to end inside Run, or the test would fail here.
    for (int pass = 0; pass < 2; ++pass) closed.Run(*OrderImportOf("OrderGet1650"), in);
    EXPECT_TRUE(fs::exists(in / "1650a.csv"));
    EXPECT_FALSE(saidDone());
    qz::db::CreateOrderSchema(orders);
    EXPECT_EQ(twice("OrderGet1650"), 1);
    EXPECT_FALSE(fs::exists(in / "1650a.csv"));
}

TEST_F(OrderImportTest, TheDataFolderIsNeverAnOrderFolder)
{
    // Run is called without asking OrderFileFind, so the refusal has to come from Run itself, on
    // the second pass as well, when the file would otherwise be taken.
    ASSERT_TRUE(qz::WriteFileAtomic(dir.dataFolder() / "1650a.csv", qz::ToCp932(Line(kHead, {"PT"}) + "\r\n")));
    const OrderImportMember& m = *OrderImportOf("OrderGet1650");
    import->Run(m, dir.dataFolder());
    EXPECT_EQ(import->Run(m, dir.dataFolder()), 0);
    EXPECT_TRUE(fs::exists(dir.dataFolder() / "1650a.csv"));
}

// Ostrel2 and the main program's order link 8 write the same order database at once, each through
// its own connection: every order arrives.
TEST_F(OrderImportTest, TwoProgramsWritingTheOrderDatabaseAtOnceLoseNoRow)
{
    const fs::path labo = dir.root() / "labo_in";
    fs::create_directories(labo);
    constexpr int kFiles = 20;
    // Twenty orders per side with different keys, so a lost insert shows as a count below 20 and
    // cannot be mistaken for a replaced row.
    for (int i = 0; i < kFiles; ++i) {
        put("1650_" + std::to_string(i) + ".csv",
            Line("20261217," + std::to_string(i) + ",0930,C" + std::to_string(i) + ",1650,N,K,P,1,1,,,,,,,,,,,",
                 {"PT"}) + "\r\n");
        ASSERT_TRUE(qz::WriteFileAtomic(labo / ("o" + std::to_string(i) + ".labo"),
                                        qz::ToCp932("Date:2026/12/17,,orderNo:L" + std::to_string(i) +
                                                    "\r\nI1,,,,,,,0200\r\n")));
    }
    std::thread mainProgram([&] {
        qz::sql::Database own(dir.dataFolder() / "QZ_Varnet2.hvm", qz::sql::OpenMode::ReadWrite);
        qz::orders::OrderEnv env;
        env.openOrderDb = [&]() -> qz::sql::Database& { return own; };
        qz::orders::OrderReaders readers(env);
        qz::orders::OrderSetup setup;
        setup.dataFolder = dir.dataFolder();
        setup.slotTable[1].mcd = "0200";
        setup.slotTable[1].orderPt = "8";
        // Reading goes on until the folder is empty, which gives a file left behind by a busy
        // database another try. The 50 rounds bound it, so a failure ends in a wrong count and not
        // in a hang.
        for (int tick = 0; tick < 50 && !fs::is_empty(labo); ++tick) readers.Read("8", 1, labo, "1", setup);
    });
    qz::sql::Database own(dir.dataFolder() / "QZ_Varnet2.hvm", qz::sql::OpenMode::ReadWrite);
    OrderImport ostrel2(ctx, [&]() -> qz::sql::Database& { return own; });
    for (int tick = 0; tick < 50 && OrderFileFind(1, in) == 1; ++tick) ostrel2.Run(*OrderImportOf("OrderGet1650"), in);
    // Must come before the counts, so that the other side's writes are finished, and before the
    // objects the thread refers to go out of scope.
    mainProgram.join();
    EXPECT_EQ(orderRows("SELECT COUNT(*) FROM T_ORDER WHERE KENSAKIKICD = '1650'"), std::vector<std::string>{"20"});
    EXPECT_EQ(orderRows("SELECT COUNT(*) FROM T_ORDER WHERE KENSAKIKICD = '0200'"), std::vector<std::string>{"20"});
}

} // namespace
