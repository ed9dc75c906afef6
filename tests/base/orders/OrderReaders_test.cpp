#include "base/database/ImportedFiles.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "base/orders/OrderReaders.h"
#include "tests/base/orders/OrderFixture.h"
#include "tests/support/UnfinishedFile.h"

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <map>

namespace {

namespace fs = std::filesystem;
using namespace qz::orders;
using qz::test::OrderTest;
using qz::test::Table;

// A fixed-column record: each text placed at its 1-based character position, blanks between.
std::string Fixed(std::map<int, std::string> at, std::size_t width = 0)
{
    std::u32string line;
    for (const auto& [pos, text] : at) {
        std::u32string t = qz::ToU32(text);
        if (line.size() < static_cast<std::size_t>(pos - 1)) line.resize(pos - 1, U' ');
        line.replace(pos - 1, t.size(), t);
    }
    if (line.size() < width) line.resize(width, U' ');
    return qz::FromU32(line);
}

class ReaderTest : public OrderTest {
public:
    void SetUp() override
    {
        OrderTest::SetUp();
        in = dir.root() / "orders";
        fs::create_directories(in);
        env.results = [this]() -> qz::sql::Database& { return db; };
        env.openOrderDb = [this]() -> qz::sql::Database& {
            if (orderDbBroken) throw std::runtime_error("unable to open");
            return orders;
        };
        env.log = [this](const std::string& m) { logs.push_back(m); };
        env.printLabel = [this](const Label& l) { labels.push_back(l.kanjyaId); };
        env.clock = [] { return std::chrono::system_clock::from_time_t(qz::test::LocalTime(2024, 5, 6, 7, 8, 9)); };
        readers = std::make_unique<OrderReaders>(env);
        setup.dataFolder = dir.dataFolder();
        setup.toshiba = &toshiba, setup.hitachi = &hitachi, setup.yuyama = &yuyama;
        setup.dyna = &dyna, setup.racco = &racco;
    }

    // Empty tables, folders and settings, and readers that have seen nothing.
    void reset()
    {
        db.exec("DELETE FROM T_KENSAHEAD; DELETE FROM T_KENSABODY; DELETE FROM T_ORDER; DELETE FROM T_KANJYA;"
                "DELETE FROM T_IMPORTEDFILE; DELETE FROM T_PENDINGWRITE");
        orders.exec("DELETE FROM T_ORDER; DELETE FROM T_IMPORTEDFILE; DELETE FROM T_PENDINGWRITE");
        fs::remove_all(in);
        fs::create_directories(in);
        fs::remove_all(dir.dataFolder() / "OLog");
        OrderSetup fresh;
        fresh.dataFolder = setup.dataFolder;
        fresh.toshiba = setup.toshiba, fresh.hitachi = setup.hitachi, fresh.yuyama = setup.yuyama;
        fresh.dyna = setup.dyna, fresh.racco = setup.racco;
        setup = fresh;
        readers = std::make_unique<OrderReaders>(env);
    }
    void slot(int n, std::string mcd, std::string pt, std::string name = "")
    {
        setup.slotTable[n].mcd = std::move(mcd);
        setup.slotTable[n].orderPt = std::move(pt);
        setup.slotTable[n].name = std::move(name);
    }
    void put(const std::string& name, const std::string& utf8) { qz::WriteFileAtomic(in / name, qz::ToCp932(utf8)); }
    // An order-code map as a site writes it (CP932, CR LF, fields: instrument code, the outside
    // system's test code, ...), loaded by the program's own loader.
    qz::SettingsTable map(const qz::TableRule& rule, const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        qz::WriteFileAtomic(dir.dataFolder() / std::string(rule.fileName), qz::ToCp932(text));
        qz::SettingsTables t(dir.dataFolder());
        const std::string_view f = rule.fileName;
        if (f == qz::table_rules::OrderToshiba().fileName) return t.OrderToshibaRead(), t.OrderToshibaTable;
        if (f == qz::table_rules::OrderHitachi().fileName) return t.OrderHitachiRead(), t.OrderHitachiTable;
        if (f == qz::table_rules::OrderYuyama().fileName) return t.OrderYuyamaRead(), t.OrderYuyamaTable;
        if (f == qz::table_rules::OrderDyna().fileName) return t.OrderDynaRead(), t.OrderDynaTable;
        return t.OrderRaccoRead(), t.OrderRaccoTable;
    }
    // One tick sees the files, the next takes the stable ones.
    OrderReadResult twice(const std::string& kind, int n = 1, const std::string& link = "1")
    {
        readers->Read(kind, n, in, link, setup);
        return readers->Read(kind, n, in, link, setup);
    }
    int archived() const
    {
        std::error_code ec;
        int n = 0;
        for (fs::recursive_directory_iterator it(dir.dataFolder() / "OLog", ec), end; !ec && it != end;
             it.increment(ec))
            n += it->is_regular_file() ? 1 : 0;
        return n;
    }
    bool logged(const std::string& part) const
    {
        for (const auto& l : logs)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    fs::path in;
    OrderEnv env;
    OrderSetup setup;
    qz::SettingsTable toshiba, hitachi, yuyama, dyna, racco;
    std::unique_ptr<OrderReaders> readers;
    std::vector<std::string> logs, labels;
    bool orderDbBroken = false;
};

std::string O1(const std::string& order, int patientAt, const std::string& patient, const std::string& ymd)
{
    return Fixed({{1, "O1"}, {9, order}, {patientAt, patient}, {132, ymd}});
}

// One order file of each link, what it gives and where it goes.
struct LinkCase {
    const char* kind;
    std::function<void(ReaderTest&)> prepare;
    const char* file;
    std::string content;
    std::string query;       // on the results database ("r") or the order database ("o")
    char where;
    std::vector<std::string> expected;
    bool updates = true;     // raises the update flag
    const char* status = "オーダデータ更新中。";
    int copies = 1;          // archive copies in OLog
};

const std::vector<LinkCase>& LinkCases()
{
    const std::string headers = "SELECT KENSAKIKICD, KOMOKU04, KANJYAID, KENSAYMD, STATUS, KOMOKU07 FROM T_KENSAHEAD "
                                "ORDER BY KEYNO";
    static const std::vector<LinkCase> cases = {
        {"1", [](ReaderTest& t) { t.slot(1, "0040", "1", "poch"); }, "q.txt",
         O1("Q1", 85, "00123", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "0000301"}}) + "\r\n", headers, 'r',
         {"0040|Q1|123|20240506|0|1"}},
        {"2", [](ReaderTest& t) { t.slot(1, "1321", "0", ""), t.setup.slotTable[1].orderPt2 = "2"; }, "i.TXT",
         O1("I1", 70, "55", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "9999"}, {54, "0020"}}) + "\r\n",
         headers, 'r', {"1321|I1|55|20240506|0|1"}},
        {"3", [](ReaderTest& t) { t.slot(2, "0010", "3"); }, "0001uke.txt", "12345,a,b,c,d,0010\r\n1,a,b,c,d, 0010\r\n",
         "SELECT KENSAKIKICD, KOMOKU04 = KEYNO, KANJYAID, KENSAYMD FROM T_KENSAHEAD", 'r',
         {"0010|1|12345|20240506"}},
        {"5", [](ReaderTest& t) { t.slot(1, "1721", "5"), t.slot(2, "2390", "5"); }, "k.csv",
         " 20240506 ,K5,00123,カナ,名前,1,19800102\r\nshort,line\r\n",
         "SELECT KENSAKIKICD, RENBAN, ORDERCD, KANJYAID, SEX, KENSACNT, KENTAI_NYOU FROM T_ORDER ORDER BY 1", 'r',
         {"1721|0000|K5|00123|1|0|1", "2390|0000|K5|00123|1|0|1"}},
        {"6", [](ReaderTest& t) {
             t.slot(3, "0100", "6");
             t.toshiba = t.map(qz::table_rules::OrderToshiba(), {"'検査機器コード,検査コード,検査名", "0100,T01,x"});
         }, "IRAI1.dat",
         O1("T1", 70, "P6", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "T01"}, {54, "T01"}}) + "\r\n",
         headers, 'r', {"0100|T1|P6|20240506|0|1"}},
        {"7", [](ReaderTest& t) { t.slot(1, "0110", "7"), t.hitachi = t.map(qz::table_rules::OrderHitachi(), {"0110,H01"}); }, "a.dat",
         Fixed({{1, "O1"}, {9, "H1"}, {85, "P7"}, {132, "240506"}}, 256) + Fixed({{1, "O2"}, {60, "H01"}}),
         headers, 'r', {"0110|H1|P7|20240506|0|1"}},
        {"8", [](ReaderTest& t) { t.slot(1, "0200", "8"); }, "o.labo",
         "Date:2024/05/06,barcode:777,orderNo:O8,ID:00123,よみ:カナ,名前:名前,sex:オス,Age:5\r\nI1,,,,,,,0200\r\nI2\r\n",
         "SELECT KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD, KANJYAID, SEX, KANJYAINFO, KENSACNT, KENSA1, KENSA2, "
         "KENTAI_NYOU FROM T_ORDER", 'o', {"20240506|0001|0200|O8|00123|1|777|2|I1|I2|1"}, false, "", 0},
        {"9", [](ReaderTest& t) { t.slot(1, "0120", "9"), t.yuyama = t.map(qz::table_rules::OrderYuyama(), {" 0120 , Y01 ,名"}); }, "y.TXT",
         Fixed({{1, "O1"}, {9, "20240506-1"}, {85, "P9"}}) + "\r\n" + Fixed({{1, "O2"}, {29, "Y01"}}) + "\r\n",
         headers, 'r', {"0120|20240506-1|P9|20240506|0|1"}},
        {"10",
         [](ReaderTest& t) {
             t.slot(1, "0300", "10"), t.slot(2, "0400", "0");
             t.dyna = t.map(qz::table_rules::OrderDyna(), {"'comment", "0300,D1,I1,x", "0400,D2,I2"});
         },
         "dynaOrder1.TXT",
         "SRJ,x\r\nKJJ,D10,00123,,2024/05/06,10:30,名前,カナ,1,40,,医師\r\nKSJ,D1\r\nKSJ,D2\r\nKSJ,D1\r\nKSJ,ZZ\r\n",
         "SELECT KENSAKIKICD, RENBAN, KENSAHM, SEX, KENSACNT, KENSA1, KENSA2 FROM T_ORDER ORDER BY 1", 'o',
         {"0300|000001|103000|男性|2|I1|I1", "0400|000001|103000|男性|1|I2|"}, true, "", 0},
        {"11",
         [](ReaderTest& t) {
             t.slot(1, "0500", "11");
             t.racco = t.map(qz::table_rules::OrderRacco(), {"0500,R1,I1,装置,項目,S1"});
         },
         "r.txt",
         Fixed({{1, "O1"}, {9, "R11"}, {60, "医師"}, {85, "00042"}, {100, "カナ"}, {120, "2"}, {122, "33"},
                {132, "240506"}, {138, "1030"}}) +
             "\r\n" + Fixed({{1, "O2"}, {29, "R1"}, {54, "??"}}) + "\r\n",
         "SELECT KENSAYMD, RENBAN, KENSAKIKICD, KANJYAID, SEX, KENSAHM, KENSA1, KENSA1_2, KANJYAINFO FROM T_ORDER",
         'o', {"20240506|0001|0500|42|女性|103000|I1|S1|000001"}, true, ""},
    };
    return cases;
}

TEST_F(ReaderTest, EveryLinkRegistersItsOrderFileThenArchivesAndRemovesIt)
{
    for (const LinkCase& c : LinkCases()) {
        SCOPED_TRACE(c.kind);
        reset();
        c.prepare(*this);
        put(c.file, c.content);
        OrderReadResult r = twice(c.kind);
        EXPECT_EQ(r.stored > 0, c.updates);
        EXPECT_EQ(r.statusText, c.status);
        EXPECT_EQ(c.where == 'r' ? rows(c.query) : orderRows(c.query), c.expected);
        EXPECT_FALSE(fs::exists(in / c.file));
        EXPECT_EQ(archived(), c.copies);

        // The same file with a byte that is not Shift_JIS: set aside whole with its reason, nothing
        // of it stored.
        reset();
        c.prepare(*this);
        logs.clear();
        std::string bytes = qz::ToCp932(c.content);
        bytes.insert(2, "\x81\x20");
        qz::WriteFileAtomic(in / c.file, bytes);
        twice(c.kind);
        EXPECT_EQ(c.where == 'r' ? rows(c.query) : orderRows(c.query), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(in / c.file));
        EXPECT_TRUE(fs::exists(dir.dataFolder() / "Quarantine" / "Order" / c.file));
        EXPECT_TRUE(logged("文字コードが不正"));
        fs::remove_all(dir.dataFolder() / "Quarantine");

        // The same file with no bytes: nothing stored, and the file is kept aside with a log line
        // rather than deleted unkept.
        reset();
        c.prepare(*this);
        logs.clear();
        put(c.file, "");
        EXPECT_EQ(twice(c.kind).emptied, 1);
        EXPECT_EQ(c.where == 'r' ? rows(c.query) : orderRows(c.query), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(in / c.file));
        EXPECT_TRUE(fs::exists(dir.dataFolder() / "Quarantine" / "Order" / c.file));
        EXPECT_TRUE(logged("サイズ0のオーダファイルのため取込まない、退避 :" + (in / c.file).string()));
        fs::remove_all(dir.dataFolder() / "Quarantine");
    }
}

// Every link's order file as it may lie in the folder before its writer is done: a copy that pauses
// within the quiet time, a file a local process holds open for writing, one created empty and
// filled later. Nothing of it is read before the writer is done; then it is stored whole, once,
// archived and removed. A whole file whose last line has no end gives that line too.
TEST_F(ReaderTest, AnOrderFileIsReadWholeOnceItsWriterIsDone)
{
    std::int64_t seconds = 0;
    env.ready = qz::ReadyFiles::Sound();
    env.seconds = [&seconds] { return seconds; };
    enum Case { Paused, HeldOpen, EmptyFirst, LastLineUnended, Touched };
    std::map<Case, std::vector<std::string>> members;
    for (Case kind : {Paused, HeldOpen, EmptyFirst, LastLineUnended, Touched})
        for (const LinkCase& c : LinkCases()) {
            const std::string whole = qz::ToCp932(c.content);
            if (kind == LastLineUnended && !whole.ends_with("\r\n")) continue;  // a file of records, not lines
            SCOPED_TRACE(std::string(c.kind) + " case " + std::to_string(kind));
            members[kind].push_back(c.kind);
            reset();
            c.prepare(*this);
            seconds = 0;
            auto tick = [&] { readers->Read(c.kind, 1, in, "1", setup); };
            auto nothingYet = [&] {
                EXPECT_EQ(c.where == 'r' ? rows(c.query) : orderRows(c.query), std::vector<std::string>{})
                    << "read before its writer was done";
                EXPECT_TRUE(fs::exists(in / c.file));
                EXPECT_EQ(archived(), 0);
                EXPECT_FALSE(fs::exists(dir.dataFolder() / "Quarantine"));
            };
            if (kind == Touched) {
                // Whole, but its time touched every second without a change (a sync tool, say): its
                // bytes stayed as they are, and it is read once they did for the longest wait.
                ASSERT_TRUE(qz::WriteFileAtomic(in / c.file, whole));
                const auto base = fs::last_write_time(in / c.file);
                std::error_code ec;
                for (; seconds < 40 && !ec; ++seconds) {
                    fs::last_write_time(in / c.file, base + std::chrono::seconds(seconds + 1), ec);
                    tick();
                }
                EXPECT_FALSE(ec) << "read at " << seconds;
                nothingYet();
                for (; seconds <= 70; ++seconds) {
                    fs::last_write_time(in / c.file, base + std::chrono::seconds(seconds + 1), ec);
                    tick();
                }
                EXPECT_EQ(c.where == 'r' ? rows(c.query) : orderRows(c.query), c.expected);
                EXPECT_FALSE(fs::exists(in / c.file));
                continue;
            }
            if (kind == LastLineUnended) {
                ASSERT_TRUE(qz::WriteFileAtomic(in / c.file, whole.substr(0, whole.size() - 2)));
                for (; seconds < 3; ++seconds) tick();
                nothingYet();
                for (; seconds <= 8; ++seconds) tick();
                EXPECT_EQ(c.where == 'r' ? rows(c.query) : orderRows(c.query), c.expected);
                EXPECT_FALSE(fs::exists(in / c.file));
                continue;
            }
            const std::string first = kind == EmptyFirst ? std::string() : whole.substr(0, whole.size() / 2);
            qz::test::UnfinishedFile writing(in / c.file, first, kind == HeldOpen);
            ASSERT_TRUE(writing.Laid());
            // The pause: 3 s of ticks a second apart; held open: far longer than the quiet time;
            // empty: within the while a file of no bytes is given.
            const std::int64_t step = kind == Paused ? 1 : kind == HeldOpen ? 9 : 3;
            for (int n = 0; n < (kind == Paused ? 4 : kind == HeldOpen ? 6 : 3); ++n, seconds += step) tick();
            nothingYet();
            ASSERT_TRUE(writing.Finish(whole.substr(first.size())));
            for (const std::int64_t end = seconds + 12; seconds <= end; ++seconds) tick();
            EXPECT_EQ(c.where == 'r' ? rows(c.query) : orderRows(c.query), c.expected);
            EXPECT_FALSE(fs::exists(in / c.file));
            EXPECT_EQ(archived(), c.copies);
            if (c.copies > 0) {
                std::error_code ec;
                for (fs::recursive_directory_iterator it(dir.dataFolder() / "OLog", ec), end; !ec && it != end;
                     it.increment(ec)) {
                    std::string copied;
                    if (it->is_regular_file() && qz::ReadFileBytes(it->path(), copied)) {
                        EXPECT_EQ(copied, whole) << "a copy in part was archived";
                    }
                }
            }
            EXPECT_FALSE(fs::exists(dir.dataFolder() / "Quarantine"));
        }
    const std::vector<std::string> every = {"1", "2", "3", "5", "6", "7", "8", "9", "10", "11"};
    EXPECT_EQ(members[Paused], every);
    EXPECT_EQ(members[HeldOpen], every);
    EXPECT_EQ(members[EmptyFirst], every);
    EXPECT_EQ(members[LastLineUnended], (std::vector<std::string>{"1", "2", "3", "5", "6", "8", "9", "10", "11"}));
    EXPECT_EQ(members[Touched], every);
}

// The writer goes on between the look that found a file whole and its read: the file is not read
// then, nor removed with what the writer still writes unread; it is read once it is still again.
TEST_F(ReaderTest, AnOrderFileThatChangesBeforeItsReadIsReadOnceStillAgain)
{
    std::int64_t seconds = 0;
    env.ready = qz::ReadyFiles::Sound();
    env.seconds = [&seconds] { return seconds; };
    const auto line = [](const char* code) { return qz::ToCp932(std::string(" 20240506 ,") + code + ",00123,カナ,名前,1,19800102\r\n"); };
    std::uint64_t inode = 0;
    bool armed = true;
    // The database is opened after the look that found the file whole and before its read (and at
    // the first call, to finish the writes an earlier run left): past it, the writer's next line lands there.
    env.results = [&]() -> qz::sql::Database& {
        if (seconds > 0 && std::exchange(armed, false)) {
            EXPECT_TRUE(qz::test::AppendByInode(in, inode, line("K6")));
        }
        return db;
    };
    reset();
    slot(1, "1721", "5");
    ASSERT_TRUE(qz::WriteFileAtomic(in / "k.csv", line("K5")));
    inode = qz::FileMarkOf(in / "k.csv")->inode;
    for (; armed && seconds < 30; ++seconds) readers->Read("5", 1, in, "1", setup);
    ASSERT_FALSE(armed);
    ASSERT_TRUE(qz::test::AppendByInode(dir.root(), inode, line("K7"))) << "removed with the writer still at it";
    for (const std::int64_t end = seconds + 30; seconds < end; ++seconds) readers->Read("5", 1, in, "1", setup);
    EXPECT_EQ(rows("SELECT ORDERCD FROM T_ORDER ORDER BY ORDERCD"), (std::vector<std::string>{"K5", "K6", "K7"}));
    EXPECT_TRUE(fs::is_empty(in));
}

// An order file copied over a share that stalls at a line end longer than the quiet time is taken
// at the stall: its writer, on another machine, is invisible here. It then writes the rest into the
// file it kept open, or reopens the name and appends. Nothing is lost: the file stays, held, until
// it stayed as it was read, and what came after is read on its own and said.
TEST_F(ReaderTest, AnOrderFileStalledPastTheQuietTimeLosesNothing)
{
    std::int64_t seconds = 0;
    env.ready = qz::ReadyFiles::Sound();
    env.seconds = [&seconds] { return seconds; };
    enum Case { Kept, Reopened };
    std::map<Case, std::vector<std::string>> members;
    std::map<Case, int> partsAside;
    const std::string kPartAside = "読込後に追加された部分から取り込めるオーダがありません、退避";
    for (Case kind : {Kept, Reopened})
        for (const LinkCase& c : LinkCases()) {
            const std::string whole = qz::ToCp932(c.content);
            // The stall at the line end nearest the middle; a file of one line has none to stall at.
            const std::size_t cut = whole.find("\r\n", whole.size() / 2);
            if (cut == std::string::npos || cut + 2 >= whole.size()) continue;
            SCOPED_TRACE(std::string(c.kind) + (kind == Kept ? " handle kept" : " reopened"));
            members[kind].push_back(c.kind);
            reset();
            c.prepare(*this);
            logs.clear();
            fs::remove_all(dir.dataFolder() / "Quarantine");
            seconds = 0;
            ASSERT_TRUE(qz::WriteFileAtomic(in / c.file, whole.substr(0, cut + 2)));
            const std::uint64_t inode = qz::FileMarkOf(in / c.file)->inode;
            for (; seconds < 7; ++seconds) readers->Read(c.kind, 1, in, "1", setup);
            // A file its reader keeps where it is (no instrument of its own yet) takes the rest as it is.
            const bool taken = !fs::exists(in / c.file);
            const std::string rest = whole.substr(cut + 2);
            if (kind == Kept) {
                // The writer's handle follows its file wherever the reader moved it (held, or set aside).
                ASSERT_TRUE(qz::test::AppendByInode(dir.root(), inode, rest)) << "the file was removed at once after its read";
            } else {
                std::ofstream(in / c.file, std::ios::binary | std::ios::app) << rest;
            }
            for (const std::int64_t end = seconds + 30; seconds <= end; ++seconds) readers->Read(c.kind, 1, in, "1", setup);
            // Every order goes in once, or what could not be read lies aside with its reason.
            const std::vector<std::string> got = c.where == 'r' ? rows(c.query) : orderRows(c.query);
            std::string aside;
            std::error_code ec;
            for (fs::directory_iterator it(dir.dataFolder() / "Quarantine" / "Order", ec), end; !ec && it != end; it.increment(ec)) {
                std::string bytes;
                if (qz::ReadFileBytes(it->path(), bytes)) aside += bytes;
            }
            if (aside.find(rest) != std::string::npos) {
                EXPECT_TRUE(logged("、退避 :")) << "set aside without a word";
            } else {
                for (const std::string& row : c.expected) EXPECT_EQ(std::count(got.begin(), got.end(), row), 1) << row;
            }
            if (logged(kPartAside)) ++partsAside[kind];
            if (kind == Kept && taken && !logged("取込まない、退避"))
                EXPECT_TRUE(logged("別の入力として取り込みます")) << "what came after was not said";
            std::vector<std::string> left;
            for (const fs::directory_entry& e : fs::directory_iterator(in)) left.push_back(e.path().filename().string());
            EXPECT_TRUE(left.empty() || (left == std::vector<std::string>{c.file} && logged("残す :"))) << "left unsaid";
        }
    EXPECT_EQ(members[Kept], members[Reopened]);
    EXPECT_EQ(members[Kept], (std::vector<std::string>{"1", "2", "3", "5", "6", "8", "9", "10", "11"}));
    // A part whose header went with the file before it is read alone and gives nothing: aside.
    EXPECT_GT(partsAside[Kept], 0);
    EXPECT_GT(partsAside[Reopened], 0);
}

TEST_F(ReaderTest, EveryIppoFileIsArchivedAndRemovedWhateverItNames)
{
    // A slot of 0760 measures the orders named 0180; one naming no instrument of an IPPO slot is
    // archived and removed all the same, silently, so that it never holds the folder.
    slot(2, "0760", "2", "FDC");
    put("a.txt", O1("I1", 70, "7", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "0180"}, {54, "0180"}}) + "\r\n");
    put("none.txt", O1("I2", 70, "8", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "0760"}, {54, "9999"}}) + "\r\n");
    const OrderReadResult r = twice("2", 2);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(rows("SELECT KENSAKIKICD, KENSAKIKINAME, KOMOKU04, KANJYAID FROM T_KENSAHEAD"),
              (std::vector<std::string>{"0760|FDC|I1|7"}));
    EXPECT_FALSE(fs::exists(in / "a.txt"));
    EXPECT_FALSE(fs::exists(in / "none.txt"));
    EXPECT_EQ(archived(), 2);
    EXPECT_TRUE(logs.empty());

    reset();
    slot(2, "0760", "2", "FDC");
    put("none.txt", O1("I3", 70, "9", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "9999"}}) + "\r\n");
    const OrderReadResult none = twice("2", 2);
    EXPECT_EQ(none.stored, 0);
    EXPECT_EQ(none.statusText, "");
    EXPECT_FALSE(fs::exists(in / "none.txt"));
    EXPECT_EQ(archived(), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T_KENSAHEAD"), (std::vector<std::string>{"0"}));
}

TEST_F(ReaderTest, LinksWithHeadersAlsoOpenThemAndTheSideFilesFollow)
{
    // Link 10: a waiting header per order row; untranslated records go on to the pass-on folder.
    slot(1, "0300", "10", "装置300");
    dyna = map(qz::table_rules::OrderDyna(), {"0300,D1,I1"});
    setup.dynaOutPath = dir.root() / "out";
    fs::create_directories(setup.dynaOutPath);
    put("dynaOrderA.txt", "SRJ,x\r\nKJJ,A1,77,,2024/05/06,10:30\r\nKSJ,D1\r\nKSJ,ZZ\r\nXXX,y\r\n");
    twice("10");
    EXPECT_EQ(rows("SELECT KENSAKIKICD, KENSAKIKINAME, KOMOKU04, KANJYAID, STATUS FROM T_KENSAHEAD"),
              (std::vector<std::string>{"0300|装置300|A1|77|0"}));
    std::string passed;
    qz::ReadFileBytes(setup.dynaOutPath / "dynaOrderA.txt", passed);
    EXPECT_EQ(passed, "SRJ,x\r\nKJJ,A1,77,,2024/05/06,10:30\r\nKSJ,ZZ\r\n");
    EXPECT_TRUE(logged("オーダデータ取得完了(OrderDyna) -- :"));

    // Link 7: the control file goes with its data file when the name ends in ".dat" as written;
    // the control file of a ".DAT" file stays.
    slot(2, "0110", "7");
    hitachi = map(qz::table_rules::OrderHitachi(), {"0110,H01"});
    const std::string seven =
        Fixed({{1, "O1"}, {9, "H2"}, {85, "P"}, {132, "240506"}}, 256) + Fixed({{1, "O2"}, {29, "H01"}});
    put("B.DAT", seven);
    put("B.ctl", "");
    put("c.dat", seven);
    put("c.ctl", "");
    twice("7", 2);
    EXPECT_FALSE(fs::exists(in / "B.DAT"));
    EXPECT_TRUE(fs::exists(in / "B.ctl"));
    EXPECT_FALSE(fs::exists(in / "c.dat"));
    EXPECT_FALSE(fs::exists(in / "c.ctl"));

    // Link 9: a receipt copy for the examination system of code 2190.
    slot(3, "0120", "9");
    slot(4, "2190", "0");
    setup.slotTable[4].orderXs = "1";
    setup.slotTable[4].orderPathRosyu = (dir.root() / "rosyu").string();
    yuyama = map(qz::table_rules::OrderYuyama(), {"0120,Y01"});
    const std::string order = O1("Y9", 85, "P", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "Y01"}}) + "\r\n";
    put("y.TXT", order);
    EXPECT_EQ(twice("9", 3).statusText, "連携フォルダが存在してません。");
    EXPECT_TRUE(fs::exists(in / "y.TXT"));  // kept until the receipt can be written
    fs::create_directories(dir.root() / "rosyu");
    twice("9", 3);
    std::string receipt;
    qz::ReadFileBytes(dir.root() / "rosyu" / "RECEIPT20240506070809.DAT", receipt);
    EXPECT_EQ(receipt, qz::ToCp932(order));
    EXPECT_FALSE(fs::exists(in / "y.TXT"));
}

// A receipt is named by the second its order file was taken in, and its lines follow the archive
// copy: two order files of one call read a second apart give a receipt each.
TEST_F(ReaderTest, EachReceiptTakesTheSecondItsOrderFileWasTakenIn)
{
    std::time_t now = qz::test::LocalTime(2024, 5, 6, 7, 8, 9);
    env.clock = [&now] { return std::chrono::system_clock::from_time_t(now++); };  // a second a look
    readers = std::make_unique<OrderReaders>(env);
    slot(3, "0120", "9");
    slot(4, "2190", "0");
    setup.slotTable[4].orderXs = "1";
    setup.slotTable[4].orderPathRosyu = (dir.root() / "rosyu").string();
    fs::create_directories(dir.root() / "rosyu");
    yuyama = map(qz::table_rules::OrderYuyama(), {"0120,Y01"});
    const std::string a = O1("Y1", 85, "P1", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "Y01"}}) + "\r\n";
    const std::string b = O1("Y2", 85, "P2", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "Y01"}}) + "\r\n";
    put("a.TXT", a);
    put("b.TXT", b);
    twice("9", 3);
    std::vector<std::string> receipts;
    for (const fs::path& f : qz::FileSearch(dir.root() / "rosyu", "*.dat").value_or(std::vector<fs::path>{})) {
        std::string bytes;
        qz::ReadFileBytes(f, bytes);
        receipts.push_back(bytes);
    }
    std::sort(receipts.begin(), receipts.end());
    EXPECT_EQ(receipts, (std::vector<std::string>{qz::ToCp932(a), qz::ToCp932(b)}));
}

// Reception lists of one call that runs past midnight are all dated the day the call began.
TEST_F(ReaderTest, ReceptionListHeadersOfOneCallTakeTheDayTheCallBegan)
{
    int calls = 0, lastBeforeMidnight = 1 << 30;
    env.clock = [&] {
        ++calls;
        return std::chrono::system_clock::from_time_t(calls > lastBeforeMidnight
                                                          ? qz::test::LocalTime(2024, 5, 7, 0, 0, 1)
                                                          : qz::test::LocalTime(2024, 5, 6, 23, 59, 59));
    };
    readers = std::make_unique<OrderReaders>(env);
    slot(2, "0010", "3");
    put("0001uke.txt", "11,a,b,c,d,0010\r\n");
    put("0002uke.txt", "22,a,b,c,d,0010\r\n");
    readers->Read("3", 2, in, "1", setup);  // first look: nothing is steady yet
    lastBeforeMidnight = calls + 1;          // the call's own first look at the clock
    readers->Read("3", 2, in, "1", setup);
    EXPECT_EQ(rows("SELECT KANJYAID, KENSAYMD FROM T_KENSAHEAD ORDER BY KEYNO"),
              (std::vector<std::string>{"11|20240506", "22|20240506"}));
}

TEST_F(ReaderTest, FilesThatCannotBeStoredStayAndNothingIsStoredTwice)
{
    slot(1, "0040", "1", "poch");
    const std::string qualis = O1("Q1", 85, "1", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "0000301"}}) + "\r\n";

    // A file still growing waits for a tick at which it stands still.
    put("g.txt", qualis);
    readers->Read("1", 1, in, "1", setup);
    put("g.txt", qualis + "\r\n");
    EXPECT_EQ(readers->Read("1", 1, in, "1", setup).stored, 0);
    EXPECT_TRUE(fs::exists(in / "g.txt"));
    EXPECT_EQ(readers->Read("1", 1, in, "1", setup).stored, 1);

    // An unmatched file stays and is logged once.
    slot(1, "0041", "1");
    put("u.txt", qualis);
    twice("1");
    readers->Read("1", 1, in, "1", setup);
    EXPECT_TRUE(fs::exists(in / "u.txt"));
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const std::string& l) { return l.find("u.txt") != std::string::npos; }),
              1);
    fs::remove(in / "u.txt");

    // An archive copy that cannot be made keeps no order waiting: the file is stored and removed,
    // and its copy is made, once, at a later call.
    slot(1, "0040", "1");
    fs::remove_all(dir.dataFolder() / "OLog");
    qz::WriteFileAtomic(dir.dataFolder() / "OLog", "blocks the folder");
    put("c.txt", qualis);
    readers->Read("1", 1, in, "1", setup);
    fs::create_hard_link(in / "c.txt", dir.root() / "c.keep");  // the same file, as if never deleted
    readers->Read("1", 1, in, "1", setup);
    EXPECT_FALSE(fs::exists(in / "c.txt"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T_KENSAHEAD"), (std::vector<std::string>{"2"}));
    EXPECT_TRUE(logged("ファイルが書込めないため次回に書込み"));
    fs::remove(dir.dataFolder() / "OLog");
    twice("1");
    twice("1");
    EXPECT_EQ(archived(), 1);

    // The very file stored before, found again (its delete failed, or the program stopped after
    // the commit), is removed, not registered again.
    fs::create_hard_link(dir.root() / "c.keep", in / "c.txt");
    twice("1");
    EXPECT_FALSE(fs::exists(in / "c.txt"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T_KENSAHEAD"), (std::vector<std::string>{"2"}));
    EXPECT_TRUE(logged("登録済みのオーダファイルのため削除"));
    // The same order file delivered again (a new copy, same name and bytes) registers it again.
    put("c.txt", qualis);
    twice("1");
    EXPECT_FALSE(fs::exists(in / "c.txt"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T_KENSAHEAD"), (std::vector<std::string>{"3"}));

    // An order database that cannot be opened leaves the files for a later tick.
    slot(2, "0200", "8");
    orderDbBroken = true;
    put("o.labo", "Date:2024/05/06,,orderNo:O8\r\nI1,,,,,,,0200\r\n");
    twice("8", 2);
    EXPECT_TRUE(fs::exists(in / "o.labo"));
    orderDbBroken = false;
    readers->Read("8", 2, in, "1", setup);
    EXPECT_FALSE(fs::exists(in / "o.labo"));

    // A link-8 file without instrument code is set aside; a cancel line removes the order.
    put("n.labo", "Date:2024/05/06,,orderNo:O9\r\nI1\r\n");
    twice("8", 2);
    EXPECT_FALSE(fs::exists(in / "n.labo"));
    EXPECT_TRUE(fs::exists(dir.dataFolder() / "Quarantine" / "Order" / "n.labo"));
    put("s.labo", "O8.stop\r\n");
    twice("8", 2);
    EXPECT_TRUE(orderRows("SELECT * FROM T_ORDER").empty());

    // Folders the readers must never empty.
    for (const fs::path& bad : {fs::path(), fs::path("/"), dir.dataFolder(), dir.dataFolder().parent_path()})
        EXPECT_EQ(readers->Read("1", 1, bad, "1", setup).stored, 0) << bad;
    EXPECT_TRUE(logged("オーダフォルダの指定が不正なため読込まない"));
}

// What a file gives besides its rows (hand-over lines, a receipt, a pass-on file, the archive copy)
// is written once its rows are committed: a file whose store fails, read again at every tick, writes
// none of it until it is stored, and then each once.
TEST_F(ReaderTest, FilesWrittenBesideTheRowsAreWrittenOnceTheRowsAreCommitted)
{
    const fs::path side = dir.root() / "side";
    struct Case {
        const char* kind;
        std::function<void(ReaderTest&)> prepare;
        const char* file;
        std::string content;
        char failIn;            // the database whose insert fails while the file is read: 'r' or 'o'
        const char* failTable;
        const char* written;    // below `side`
        std::string bytes;      // what it must hold (CP932)
        int copies;             // archive copies in OLog
    };
    const std::string yuyama = O1("Y9", 85, "P", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "Y01"}}) + "\r\n";
    const Case cases[] = {
        {"5", [&](ReaderTest& t) { t.slot(1, "1721", "5"), t.setup.kanjaFile = side / "kanja.txt"; }, "k.csv",
         "20240506,K1,P1,カナ,山田,1,19800102\r\n", 'r', "T_IMPORTEDFILE", "kanja.txt",
         qz::ToCp932("P1,カナ,山田,1980/01/02,,男性\r\n"), 1},
        {"9",
         [&](ReaderTest& t) {
             t.slot(1, "0120", "9"), t.slot(2, "2190", "0");
             t.setup.slotTable[2].orderXs = "1";
             t.setup.slotTable[2].orderPathRosyu = side.string();
             t.yuyama = t.map(qz::table_rules::OrderYuyama(), {"0120,Y01"});
         },
         "y.TXT", yuyama, 'r', "T_IMPORTEDFILE", "RECEIPT20240506070809.DAT", qz::ToCp932(yuyama), 1},
        {"10",
         [&](ReaderTest& t) {
             t.slot(1, "0300", "10"), t.setup.dynaOutPath = side;
             t.dyna = t.map(qz::table_rules::OrderDyna(), {"0300,D1,I1"});
         },
         "dynaOrderA.txt", "SRJ,x\r\nKJJ,A1,77,,2024/05/06,10:30\r\nKSJ,D1\r\nKSJ,ZZ\r\n", 'o', "T_IMPORTEDFILE",
         "dynaOrderA.txt", "SRJ,x\r\nKJJ,A1,77,,2024/05/06,10:30\r\nKSJ,ZZ\r\n", 0},
        {"11",
         [&](ReaderTest& t) {
             t.slot(1, "0500", "11");
             t.racco = t.map(qz::table_rules::OrderRacco(), {"0500,R1,I1,装置,項目,S1"});
         },
         "r.txt", O1("R1", 85, "7", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "R1"}}) + "\r\n", 'o', "T_ORDER",
         nullptr, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        reset();
        fs::remove_all(side);
        fs::create_directories(side);
        c.prepare(*this);
        qz::sql::Database& failing = c.failIn == 'r' ? db : orders;
        qz::db::CreateImportedFilesTable(failing);
        failing.exec(std::string("CREATE TRIGGER fail BEFORE INSERT ON ") + c.failTable +
                     " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        put(c.file, c.content);
        for (int tick = 0; tick < 5; ++tick) readers->Read(c.kind, 1, in, "1", setup);
        EXPECT_TRUE(fs::exists(in / c.file));
        failing.exec("DROP TRIGGER fail");
        readers->Read(c.kind, 1, in, "1", setup);
        EXPECT_FALSE(fs::exists(in / c.file));
        std::vector<fs::path> written;
        for (const auto& e : fs::directory_iterator(side)) written.push_back(e.path());
        if (c.written) {
            ASSERT_EQ(written, std::vector<fs::path>{side / c.written});
            std::string bytes;
            qz::ReadFileBytes(written[0], bytes);
            EXPECT_EQ(bytes, c.bytes);
        } else {
            EXPECT_TRUE(written.empty());
        }
        EXPECT_EQ(archived(), c.copies);
    }
}

TEST_F(ReaderTest, FixedColumnOrdersOpenHeadersPerInstrumentAndListTheirFiles)
{
    slot(1, "0100", "6", "装置A");
    slot(2, "0200", "0", "装置B");
    toshiba = map(qz::table_rules::OrderToshiba(), {"'検査機器コード,検査コード,検査名", "", "0100,T01,a", "0200,T01,b",
                                                    "0300,T03,c"});
    // T01 twice: the second takes the next map row of the code; T03's instrument has no slot.
    put("IRAI1.dat", O1("A1", 70, "00123", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "T01"}, {54, "T01"}, {79, "T03"}}) +
                         "\r\n" + O1("B1", 70, "9", "") + "\r\n");
    OrderReadResult r = twice("6");
    EXPECT_EQ(rows("SELECT KOMOKU04, KANJYAID, KENSAYMD, KENSAKIKICD, KENSAKIKINAME FROM T_KENSAHEAD ORDER BY KEYNO"),
              (std::vector<std::string>{"A1|123|20240506|0100|装置A", "A1|123|20240506|0200|装置B"}));
    EXPECT_EQ(r.stored, 2);  // each "O1" record updates, also the one without codes
    EXPECT_EQ(r.statusText, "オーダデータ更新中。");
    EXPECT_TRUE(logs.empty());
    std::string list;
    qz::ReadFileBytes(dir.dataFolder() / "WkOrderT.txt", list);
    EXPECT_EQ(list, (in / "IRAI1.dat").string() + "\r\n\r\n");

    // A file without "O1" records changes nothing but is consumed.
    put("IRAI2.dat", "xx\r\n");
    r = twice("6");
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.statusText, "");
    EXPECT_FALSE(fs::exists(in / "IRAI2.dat"));

    // The same order file delivered twice gives two sets of waiting headers.
    const std::string again = O1("C1", 70, "5", "240506") + "\r\n" + Fixed({{1, "O2"}, {29, "T01"}}) + "\r\n";
    put("IRAI3.dat", again);
    twice("6");
    put("IRAI3.dat", again);
    twice("6");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T_KENSAHEAD WHERE KOMOKU04 = 'C1'"), (std::vector<std::string>{"2"}));
}

TEST_F(ReaderTest, RaccoFilesOfOneCallAreStoredTogether)
{
    slot(1, "0500", "11");
    racco = map(qz::table_rules::OrderRacco(), {"'map", "0500,R1,I1,装置,項目,", "0500,R2,I2,装置,項目2,"});
    auto order = [](const std::string& code) {
        return Fixed({{1, "O1"}, {9, "R9"}, {85, "7"}, {132, "240506"}, {138, "1030"}}) + "\r\n" +
               Fixed({{1, "O2"}, {29, code}}) + "\r\n";
    };
    // Two files of one call for the same order number: deleted once, then both lines stored.
    put("a.txt", order("R1"));
    put("b.txt", order("R2"));
    twice("11");
    EXPECT_EQ(orderRows("SELECT RENBAN, KENSA1 FROM T_ORDER ORDER BY 1"),
              (std::vector<std::string>{"0001|I1", "0002|I2"}));
    EXPECT_EQ(archived(), 2);
    EXPECT_FALSE(fs::exists(in / "a.txt"));
    EXPECT_FALSE(fs::exists(in / "b.txt"));
    EXPECT_TRUE(logged("オーダデータ取得完了(OrderRacco) -- :"));
}

TEST_F(ReaderTest, HealthCheckLinesNeverBorrowValuesAndHandOverSafely)
{
    slot(1, "1721", "5");
    slot(2, "2390", "0");
    setup.slotTable[2].orderPt2 = "5";  // a second link only: no rows of its own
    setup.kanjaFile = dir.root() / "kanja.txt";
    setup.barOrderOut = true;
    // A birth field of four characters in eight bytes is no date of eight characters.
    put("k.csv", "20240506,K1,P1,カナ,山田,2,19800102\r\n20240506,K2\r\n20240506,K3,P3,ｶﾅ,名前,M,1980/01/02\r\n"
                 "20240506,K4,P4,カナ,名,1,ab平成\r\n");
    twice("5");
    EXPECT_EQ(rows("SELECT ORDERCD, KANJYAID, SEX FROM T_ORDER ORDER BY 1"),
              (std::vector<std::string>{"K1|P1|2", "K3|P3|M", "K4|P4|1"}));
    EXPECT_EQ(rows("SELECT KANJYAID, BIRTHYMD FROM T_KANJYA ORDER BY 1"),
              (std::vector<std::string>{"P1|19800102", "P3|19800102", "P4|<null>"}));
    std::string handOver;
    qz::ReadFileBytes(setup.kanjaFile, handOver);
    EXPECT_EQ(qz::FromCp932(handOver), "P1,カナ,山田,1980/01/02,,女性\r\nP3,ｶﾅ,名前,,,\r\nP4,カナ,名,,,男性\r\n");
    EXPECT_EQ(labels, (std::vector<std::string>{"P1", "P3", "P4"}));
    EXPECT_TRUE(logged("項目数が不足"));
}

// Without the hand-over file's folder the orders and the patients are stored all the same, the
// folder is not made, and the order file goes as always, without a word.
TEST_F(ReaderTest, HealthCheckWithoutTheHandOverFolderStoresTheOrdersQuietly)
{
    slot(1, "1721", "5");
    setup.kanjaFile = dir.root() / "DRS" / "kanja.txt";
    put("k.csv", "20240506,K1,P1,カナ,山田,1,19800102\r\n");
    twice("5");
    EXPECT_EQ(rows("SELECT ORDERCD, KANJYAID FROM T_ORDER"), (std::vector<std::string>{"K1|P1"}));
    EXPECT_EQ(rows("SELECT KANJYAID FROM T_KANJYA"), (std::vector<std::string>{"P1"}));
    EXPECT_FALSE(fs::exists(dir.root() / "DRS"));
    EXPECT_FALSE(fs::exists(in / "k.csv"));
    EXPECT_EQ(logs, std::vector<std::string>{});
}

// Order link 8 takes each header value as written once its key text is gone, each item code as
// written, and the instrument from the last item line with an eighth field, an empty one included
// (a file left without one is set aside).
TEST_F(ReaderTest, QZOrderFieldsAsWrittenAndTheLastInstrumentField)
{
    slot(1, "0200", "8");
    put("o.labo", "Date:2024/05/06,barcode: 777 ,orderNo:O8,ID: 00123,よみ:カナ,名前:山田 花子 ,sex:メス,Age:5\r\n"
                  " I1 ,,,,,,,0100\r\nI2,,,,,,,0200\r\nI3\r\n");
    twice("8");
    EXPECT_EQ(orderRows("SELECT KENSAYMD, KANJYAINFO, ORDERCD, KANJYAID, KANJYANM, SEX, KENSACNT, KENSA1, KENSA2, "
                        "KENSAKIKICD FROM T_ORDER"),
              (std::vector<std::string>{"20240506| 777 |O8| 00123|山田 花子 |2|3| I1 |I2|0200"}));

    put("p.labo", "Date:2024/05/06,,orderNo:O9\r\nI1,,,,,,,0200\r\nI2,,,,,,,\r\n");
    twice("8");
    // Its instrument field is empty: not filed under 0200, and set aside with its reason rather than
    // left to hold the folder.
    EXPECT_FALSE(fs::exists(in / "p.labo"));
    EXPECT_TRUE(fs::exists(dir.dataFolder() / "Quarantine" / "Order" / "p.labo"));
    EXPECT_TRUE(logged("装置コードがない"));
    EXPECT_EQ(orderRows("SELECT COUNT(*) FROM T_ORDER WHERE ORDERCD = 'O9'"), (std::vector<std::string>{"0"}));
}

// Order link 8 cancels only with ".stop" as written: a file whose order number holds ".STOP" is an
// order (stored under that number), and a cancel line names its order number with every ".stop"
// taken out; lines may end with a lone CR.
TEST_F(ReaderTest, QZOrderCancelLineIsCaseSensitive)
{
    slot(1, "0200", "8");
    put("o.labo", "Date:2024/5/6,barcode:1,orderNo:S1.STOP,ID:7,よみ:,名前:,sex:X\rI1,,,,,,,0200\rI2,,,,,,,0200\r");
    twice("8");
    EXPECT_EQ(orderRows("SELECT KENSAYMD, ORDERCD, SEX, KENSACNT, KENSAKIKICD FROM T_ORDER"),
              (std::vector<std::string>{"202456|S1.STOP|X|2|0200"}));
    put("c.labo", "S1.STOP.stop\r\n");
    twice("8");
    EXPECT_EQ(orderRows("SELECT COUNT(*) FROM T_ORDER"), (std::vector<std::string>{"0"}));
    EXPECT_FALSE(fs::exists(in / "c.labo"));
}

} // namespace
