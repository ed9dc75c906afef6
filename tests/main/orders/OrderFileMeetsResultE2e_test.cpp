// QZ_Varnet started offscreen with a slot whose order link reads order-product files: the order
// file is stored at a tick, and a result file of that slot carrying the label number then takes
// the order's number and patient into its header.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/QueryText.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <initializer_list>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qz::test::WaitFor;

constexpr auto Query = &qz::test::QueryText;

std::string Log(const fs::path& data)
{
    std::string bytes;
    qz::ReadFileBytes(data / "QZ_Varnet.log", bytes);
    return qz::FromCp932(bytes);
}

// An ASCII fixed-column record: each text at its 1-based position, blanks between.
std::string Fixed(std::initializer_list<std::pair<std::size_t, std::string>> at, std::size_t width = 0)
{
    std::string line;
    for (const auto& [pos, text] : at) {
        if (line.size() < pos - 1 + text.size()) line.resize(pos - 1 + text.size(), ' ');
        line.replace(pos - 1, text.size(), text);
    }
    if (line.size() < width) line.resize(width, ' ');
    return line;
}

// The data folder of a site whose settings file holds `count` slots, their sections `slots`
// (UTF-8, CR LF), with `folders` made.
fs::path Site(const qz::test::TempDataDir& dir, int count, const std::string& slots,
              std::initializer_list<fs::path> folders)
{
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    for (const fs::path& f : folders) fs::create_directories(f);
    qz::WriteFileAtomic(data / "QZ_Varnet.ini", qz::ToCp932("[User]\r\nMCCnt=" + std::to_string(count) +
                                                            "\r\nAppPath=" + data.string() + "\r\n" + slots));
    return data;
}

// Runs QZ_Varnet on a data folder until `done` holds (or the wait gives up), then ends it.
bool RunUntil(const fs::path& data, const std::function<bool()>& done)
{
    std::string program = (qz::test::BinDir() / "QZ_Varnet").string();
    char* argv[] = {program.data(), nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
    const bool ok = WaitFor(done);
    kill(pid, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return ok;
}

} // namespace

// Each link that translates the ordering system's codes through an order-code map: the map file
// and the order file written as a site writes them, read by the running program.
TEST(OrderRoad, MapLinksRegisterTheirOrdersFromTheMapFiles)
{
    struct Case {
        const char* link;
        const char* section;
        const char* mapFile;
        std::string map;
        std::vector<std::pair<std::string, std::string>> files;  // name, content (ASCII)
        const char* gone;                                        // the order file that must go
        const char* query;
        const char* db;
        std::string expected;
    };
    const std::string o1 = Fixed({{1, "O1"}, {9, "T1"}, {70, "P6"}, {132, "261216"}});
    const Case cases[] = {
        {"6", "TOSHIBA", "QZ_ORDER_TOSHIBA.DAT", "'検査機器コード,検査コード,検査名\r\n0100,T01,名\r\n",
         {{"IRAI1.dat", o1 + "\r\n" + Fixed({{1, "O2"}, {29, "T01"}}) + "\r\n"}}, "IRAI1.dat",
         "SELECT KOMOKU04 || '|' || KENSAKIKICD || '|' || KANJYAID FROM T_KENSAHEAD", "QZ_Varnet.hvm", "T1|0100|P6"},
        {"7", "HITACHI", "QZ_ORDER_HITACHI.DAT", "0100,H01,名\r\n",
         {{"a.dat", Fixed({{1, "O1"}, {9, "H1"}, {85, "P7"}, {132, "261216"}}, 256) + Fixed({{1, "O2"}, {29, "H01"}})},
          {"a.ctl", "1"}},
         "a.ctl", "SELECT KOMOKU04 || '|' || KENSAKIKICD || '|' || KANJYAID FROM T_KENSAHEAD", "QZ_Varnet.hvm",
         "H1|0100|P7"},
        {"10", "DYNA", "QZ_ORDER_DYNA.DAT", "'comment\r\n0100,D1,I1,x\r\n",
         {{"dynaOrder1.TXT", "KJJ,D10,P10,,2026/12/16,10:30,N,K,1,40,,DR\r\nKSJ,D1\r\n"}}, "dynaOrder1.TXT",
         "SELECT ORDERCD || '|' || KENSAKIKICD || '|' || KENSA1 FROM T_ORDER", "QZ_Varnet2.hvm", "D10|0100|I1"},
        {"11", "RACCO", "QZ_ORDER_RACCO.DAT", "0100,R1,I1,装置,項目,S1\r\n",
         {{"r.TXT", Fixed({{1, "O1"}, {9, "R11"}, {85, "42"}, {132, "261216"}, {138, "1030"}}) + "\r\n" +
                        Fixed({{1, "O2"}, {29, "R1"}}) + "\r\n"}},
         "r.TXT", "SELECT ORDERCD || '|' || KENSAKIKICD || '|' || KENSA1 || '|' || KENSA1_2 FROM T_ORDER",
         "QZ_Varnet2.hvm", "R11|0100|I1|S1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        qz::test::TempDataDir dir;
        const fs::path data = dir.dataFolder();
        const fs::path in = dir.root() / "orders";
        fs::create_directories(data);
        fs::create_directories(in);
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nMCCnt=1\r\nAppPath=" + data.string() + "\r\n[" + c.section +
                                        "]\r\nOrder=1\r\n[MC1]\r\nMcd=0100\r\nName=装置\r\nConnect=1\r\n"
                                        "IDEntry=0\r\nOrderPT=" + c.link + "\r\nOrderPath=" + in.string() + "\r\n"));
        qz::WriteFileAtomic(data / c.mapFile, qz::ToCp932(c.map));
        for (const auto& [name, content] : c.files) qz::WriteFileAtomic(in / name, content);
        const fs::path db = data / c.db;
        EXPECT_TRUE(RunUntil(data, [&] { return !fs::exists(in / c.gone) && !Query(db, c.query).empty(); }))
            << Log(data);
        EXPECT_EQ(Query(db, c.query), c.expected);
    }
}

TEST(OrderRoad, AnOrderFileMeetsTheResultThatCarriesItsLabelNumber)
{
    qz::test::TempDataDir dir;
    const fs::path in = dir.root() / "orders";
    const fs::path data = Site(dir, 1, "[MC1]\r\nMcd=1900\r\nName=血球\r\nConnect=0\r\nIDEntry=0\r\nOrderPT=8\r\nOrderPath=" +
                                           in.string() + "\r\n", {in});
    // Orders for no instrument of this site: the file stays, read again at every tick.
    qz::WriteFileAtomic(in / "other.txt", Fixed({{1, "O1"}, {9, "Q2"}, {85, "00124"}, {132, "261216"}}) + "\r\n" +
                                              Fixed({{1, "O2"}, {29, "0000999"}}) + "\r\n");
    qz::WriteFileAtomic(in / "o.labo",
                        qz::ToCp932("Date:2026/12/16,barcode:00042,orderNo:ORD1,ID:P777,よみ:カナ,名前:名前,sex:M,"
                                    "Age:3\r\nWBC,,,,,,,1900\r\n"));

    std::string program = (qz::test::BinDir() / "QZ_Varnet").string();
    char* argv[] = {program.data(), nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);

    const fs::path orders = data / "QZ_Varnet2.hvm";
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(in / "o.labo"); })) << Log(data);
    EXPECT_EQ(Query(orders, "SELECT ORDERCD || '|' || KANJYAINFO || '|' || KENSAKIKICD FROM T_ORDER"), "ORD1|00042|1900");

    fs::create_directories(data / "QZ_CommOut");
    qz::WriteFileAtomic(data / "QZ_CommOut" / "1900-1-2026121610150000001~QZB.csv",
                        "20261216,101500,,42,1900,CBC,000001,WBC,WBC,5.2\r\n");
    const fs::path results = data / "QZ_Varnet.hvm";
    EXPECT_TRUE(WaitFor([&] {
        return !Query(results, "SELECT KEYNO FROM T_KENSAHEAD WHERE KENSAKIKICD = '1900' AND STATUS = '20'").empty();
    })) << Log(data);
    EXPECT_EQ(Query(results, "SELECT KOMOKU04 || '|' || KANJYAID FROM T_KENSAHEAD WHERE KENSAKIKICD = '1900'"),
              "ORD1|P777");

    kill(pid, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

// Readers that share an order folder keep their own marks of the files they saw: two QUALIS
// slots on one folder, and one slot whose two links read two kinds of file from one folder that
// also holds a file staying there for other instruments.
TEST(OrderRoad, ReadersSharingAFolderEachWaitTheirOwnTickAndTakeTheirOwnKind)
{
    qz::test::TempDataDir dir;
    const fs::path in = dir.root() / "orders";
    const fs::path data = Site(dir, 2,
                               "[MC1]\r\nMcd=0040\r\nName=第一\r\nConnect=0\r\nIDEntry=0\r\nOrderPT=1\r\nOrderPath=" +
                                   in.string() + "\r\nOrderPT2=8\r\nOrderPath2=" + in.string() +
                                   "\r\n[MC2]\r\nMcd=0040\r\nName=第二\r\nConnect=0\r\nIDEntry=0\r\nOrderPT=1\r\nOrderPath=" +
                                   in.string() + "\r\n",
                               {in});
    qz::WriteFileAtomic(in / "q.txt", Fixed({{1, "O1"}, {9, "Q1"}, {85, "00123"}, {132, "261216"}}) + "\r\n" +
                                          Fixed({{1, "O2"}, {29, "0000301"}}) + "\r\n");
    // Orders for no instrument of this site: the file stays, read again at every tick.
    qz::WriteFileAtomic(in / "other.txt", Fixed({{1, "O1"}, {9, "Q2"}, {85, "00124"}, {132, "261216"}}) + "\r\n" +
                                              Fixed({{1, "O2"}, {29, "0000999"}}) + "\r\n");
    qz::WriteFileAtomic(in / "o.labo", qz::ToCp932("Date:2026/12/16,barcode:1,orderNo:ORD8,ID:P8,よみ:カナ,名前:名前,"
                                                   "sex:M,Age:3\r\nWBC,,,,,,,0040\r\n"));
    const fs::path results = data / "QZ_Varnet.hvm", orders = data / "QZ_Varnet2.hvm";
    EXPECT_TRUE(RunUntil(data, [&] { return !fs::exists(in / "q.txt") && !fs::exists(in / "o.labo"); })) << Log(data);
    // The lower slot registers the order with its own name; the other finds nothing.
    EXPECT_EQ(Query(results, "SELECT GROUP_CONCAT(KOMOKU04 || '|' || KENSAKIKINAME || '|' || KOMOKU07) FROM T_KENSAHEAD"),
              "Q1|第一|1");
    EXPECT_TRUE(fs::exists(in / "other.txt"));
    EXPECT_EQ(Query(orders, "SELECT ORDERCD || '|' || KENSAKIKICD || '|' || KENTAI_NYOU FROM T_ORDER"), "ORD8|0040|2");
}

// Two order-product slots: the first one's folder holds a file that names no instrument. It goes
// aside, so the folder holds no ".labo" file any more and the second slot is read at a later tick.
TEST(OrderRoad, AnOrderProductFileWithoutInstrumentNoLongerHoldsBackTheNextSlot)
{
    qz::test::TempDataDir dir;
    const fs::path first = dir.root() / "first", second = dir.root() / "second";
    const fs::path data = Site(dir, 2,
                               "[MC1]\r\nMcd=0100\r\nName=一\r\nConnect=0\r\nIDEntry=0\r\nOrderPT=8\r\nOrderPath=" +
                                   first.string() + "\r\n[MC2]\r\nMcd=0200\r\nName=二\r\nConnect=0\r\nIDEntry=0\r\n"
                                   "OrderPT=8\r\nOrderPath=" + second.string() + "\r\n",
                               {first, second});
    qz::WriteFileAtomic(first / "p.labo", "Date:2026/12/16,,orderNo:O9\r\nI1,,,,,,,0100\r\nI2,,,,,,,\r\n");
    qz::WriteFileAtomic(second / "o.labo", "Date:2026/12/16,,orderNo:O2,ID:P2\r\nI1,,,,,,,0200\r\n");
    const fs::path orders = data / "QZ_Varnet2.hvm";
    EXPECT_TRUE(RunUntil(data, [&] { return !fs::exists(second / "o.labo"); })) << Log(data);
    EXPECT_EQ(Query(orders, "SELECT GROUP_CONCAT(ORDERCD || '|' || KENSAKIKICD) FROM T_ORDER"), "O2|0200");
    EXPECT_TRUE(fs::exists(data / "Quarantine" / "Order" / "p.labo"));
    EXPECT_NE(Log(data).find("装置コードがない"), std::string::npos);
}
