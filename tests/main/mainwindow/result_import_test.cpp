#include "main/mainwindow/ResultImport.h"

#include "base/database/ImportedFiles.h"
#include "base/database/KensaHead.h"
#include "main/database/PendingSends.h"
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sha256.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/UnfinishedFile.h"

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qz::mainwindow;

namespace {

// date,time,entry key,patient,code,name,sample,item code,item name,value
std::string Line(const std::string& pid, const std::string& code = "1900", const std::string& item = "WBC",
                 const std::string& entry = "")
{
    return "20261216,101500," + entry + "," + pid + "," + code + ",CBC,000001," + item + "," + item + ",5.2";
}

// A rack-mode result line: field 26 names the rack position whose entered patient it takes.
std::string RackLine(const std::string& position, const std::string& item = "WBC")
{
    std::string line = Line("999", "1900", item);
    for (int field = 11; field <= 26; ++field) line += ",";
    return line + position;
}

struct ImportFixture : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    fs::path in = data / "QZ_CommOut";
    qz::sql::Database db;
    std::vector<std::string> sent;
    std::map<std::string, int> sendCodes;  // patient ID -> code the fake dispatcher answers
    std::vector<std::string> logs;
    ImportConfig config;

    void SetUp() override
    {
        fs::create_directories(in);
        db = qz::sql::Database(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
        qz::db::CreateResultsSchema(db);
        config.handOver = in;
        config.asideFolder = data / "QZ_CommOutNG";
        config.slotTable[1] = {"1900", "0", "0", "0", "0"};
    }

    ImportHooks Hooks()
    {
        ImportHooks h;
        h.send = [this](const std::string& key) {
            sent.push_back(key);
            return sendCodes[Column(key, "KANJYAID")];
        };
        h.log = [this](const std::string& m) { logs.push_back(m); };
        return h;
    }

    // Two scans, as two timer ticks: the first sees the files, the second takes those that stayed
    // the same. What both stored, moved aside or dropped, and what is left waiting.
    static ImportSummary Poll(ResultImporter& importer, const ImportConfig& config)
    {
        const ImportSummary a = importer.Run(config);
        ImportSummary b = importer.Run(config);
        b.found = a.found || b.found;
        b.stored += a.stored;
        b.movedAside += a.movedAside;
        b.dropped += a.dropped;
        return b;
    }
    ImportSummary Poll(ResultImporter& importer) { return Poll(importer, config); }

    // A result file as the capture programs write it: its last line ended too.
    void Drop(const fs::path& file, std::string utf8Lines)
    {
        if (!utf8Lines.empty() && !utf8Lines.ends_with("\n")) utf8Lines += "\r\n";
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(qz::WriteFileAtomic(file, qz::ToCp932(utf8Lines)));
    }
    std::string Column(const std::string& key, const std::string& column)
    {
        qz::sql::Statement st(db, "SELECT " + column + " FROM T_KENSAHEAD WHERE KEYNO = ?");
        st.bind(1, key);
        return st.step() ? st.text(0) : "<none>";
    }
    std::vector<std::string> Keys()
    {
        std::vector<std::string> keys;
        qz::sql::Statement st(db, "SELECT KEYNO FROM T_KENSAHEAD ORDER BY KEYNO");
        while (st.step()) keys.push_back(st.text(0));
        return keys;
    }
    int Items(const std::string& key)
    {
        qz::sql::Statement st(db, "SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO = ?");
        st.bind(1, key);
        st.step();
        return static_cast<int>(st.int64(0));
    }
};

} // namespace

TEST(ResultFileNames, SlotChoice)
{
    std::array<ImportSlot, 11> slots{};
    slots[3].mcd = "1900";
    slots[5].mcd = "1900";
    slots[6].mcd = "2360";
    struct Case { const char* name; int slot; } cases[] = {
        {"1900-5-2026121610150000001~QZB.csv", 5},   // the name's slot keeps its settings
        {"1900-3-2026121610150000001~QZB.csv", 3},
        {"1900-7-2026121610150000001~QZB.csv", 3},   // slot 7 is no 1900: first match
        {"1900-T-2026121610150000001~QZB.CSV", 3},
        {"2360-A-B-2026121610150000001~QZB.csv", 6},
        {"0001-1-2026121610150000001~QZB.csv", 0},
        {"result.csv", 0},
        {"1900-5-x.csv", 5},
        {"1900_5_2026~QZB.csv", 3},
        {"1900.csv", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(SlotOfFile(c.name, slots), c.slot) << c.name;
}

TEST(ResultFileParse, LimitsAndWorkingValues)
{
    std::string thirty = Line("7");
    for (int i = 10; i < 30; ++i) thirty += ",f" + std::to_string(i);
    ParsedResultFile p = ParseResultFile(thirty + "\r\n", "1900");
    EXPECT_EQ(p.data.at(0, 25), "f25");
    EXPECT_EQ(p.data.at(0, 26), "");
    ParsedResultFile q = ParseResultFile(thirty + "\r\n", "2360");
    EXPECT_EQ(q.data.at(0, 27), "f27");
    EXPECT_EQ(q.extra27, "f26");

    std::string many;
    for (int i = 0; i < 1200; ++i) many += Line(std::to_string(i)) + "\r\n";
    ParsedResultFile m = ParseResultFile(many, "1900");
    EXPECT_EQ(m.lineCount, 1200);
    EXPECT_EQ(m.data.lineCount(), 1200);  // no line is left behind
    EXPECT_EQ(m.kanjyaId, "1199");  // working values of the last line read

    // Blank lines at the end do not blank the date; an error line ends the reading.
    EXPECT_EQ(ParseResultFile(Line("7") + "\r\n\r\n  \r\n", "1900").ymd, "20261216");
    ParsedResultFile e = ParseResultFile(Line("7") + "\r\nERROR:受信データなし。,1900,CBC\r\n" + Line("8"), "1900");
    EXPECT_TRUE(e.error);
    EXPECT_EQ(e.errText, "ERROR:受信データなし。");
    EXPECT_EQ(e.errName, "CBC");
}

TEST_F(ImportFixture, GateScanOrderEmptyFilesAndLinks)
{
    ResultImporter importer(db, Hooks());
    Drop(in / "sub" / "1900-1-00000000000000000002~QZB.csv", Line("2"));
    EXPECT_FALSE(Poll(importer).found);  // only in a subfolder: waits
    EXPECT_TRUE(Keys().empty());

    Drop(in / "1900-1-00000000000000000001~QZB.csv", Line("1"));
    Drop(in / "sub" / "deeper" / "1900-1-00000000000000000003~QZB.csv", Line("3"));
    Drop(in / "1900-1-00000000000000000009~QZB.csv", "");
    Drop(in / "other.csv", Line("99"));
    Drop(data / "outside" / "1900-1-00000000000000000004~QZB.csv", Line("4"));
    fs::create_symlink(data / "outside" / "1900-1-00000000000000000004~QZB.csv", in / "1900-1-00000000000000000004~QZB.csv");

    ImportSummary r = Poll(importer);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.stored, 4);
    EXPECT_EQ(r.dropped, 1);
    auto keys = Keys();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(Column(keys[0], "KANJYAID"), "1");  // the folder's own files first, by name
    EXPECT_EQ(Column(keys[1], "KANJYAID"), "99"); // every "*.csv" is a result file, whatever its name
    EXPECT_EQ(Column(keys[2], "KANJYAID"), "2");
    EXPECT_EQ(Column(keys[3], "KANJYAID"), "3");
    EXPECT_EQ(Items(keys[0]), 1);
    EXPECT_FALSE(fs::exists(in / "other.csv"));
    EXPECT_TRUE(fs::exists(data / "outside" / "1900-1-00000000000000000004~QZB.csv"));
    EXPECT_FALSE(fs::exists(in / "1900-1-00000000000000000001~QZB.csv"));
    EXPECT_FALSE(fs::exists(in / "1900-1-00000000000000000009~QZB.csv"));
}

// The scan that finds files names them in "WkData.txt" of the data folder, in the order they are
// taken: one path a line with CR LF, and one more CR LF at the end.
TEST_F(ImportFixture, TheFilesOfAScanAreListedInTheDataFolder)
{
    config.dataFolder = data;
    ResultImporter importer(db, Hooks());
    Drop(in / "sub" / "1900-1-00000000000000000002~QZB.csv", Line("2"));
    Drop(in / "1900-1-00000000000000000001~QZB.csv", Line("1"));
    Drop(in / "1900-1-00000000000000000009~QZB.csv", "");
    ASSERT_EQ(Poll(importer).stored, 2);
    std::string list;
    ASSERT_TRUE(qz::ReadFileBytes(data / "WkData.txt", list));
    EXPECT_EQ(list, (in / "1900-1-00000000000000000001~QZB.csv").string() + "\r\n" +
                        (in / "1900-1-00000000000000000009~QZB.csv").string() + "\r\n" +
                        (in / "sub" / "1900-1-00000000000000000002~QZB.csv").string() + "\r\n\r\n");
}

// The gate asks for any "*.csv" in the folder itself, of any case and name: such a file lets the
// subfolders' results in, and is imported itself first.
TEST_F(ImportFixture, AnyCsvInTheFolderItselfOpensTheGateToItsSubfolders)
{
    ResultImporter importer(db, Hooks());
    Drop(in / "sub" / "1900-1-00000000000000000002~QZB.csv", Line("2"));
    Drop(in / "notes.txt", "x");
    EXPECT_FALSE(Poll(importer).found);  // no "*.csv" in the folder itself

    Drop(in / "Other.CSV", Line("99"));
    ImportSummary r = Poll(importer);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.stored, 2);
    auto keys = Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(Column(keys[0], "KANJYAID"), "99");
    EXPECT_EQ(Column(keys[1], "KANJYAID"), "2");
    EXPECT_FALSE(fs::exists(in / "sub" / "1900-1-00000000000000000002~QZB.csv"));
    EXPECT_FALSE(fs::exists(in / "Other.CSV"));
    EXPECT_TRUE(fs::exists(in / "notes.txt"));
}

TEST_F(ImportFixture, ErrorLineGivesOneStatus99Header)
{
    Drop(in / "1900-1-00000000000000000001~QZB.csv",
         Line("1") + "\r\n" + Line("1") + "\r\n" + Line("1") + "\r\nERROR:受信データなし。,1900,CBC\r\n");
    ResultImporter importer(db, Hooks());
    Poll(importer);
    auto keys = Keys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(Column(keys[0], "STATUS"), "99");
    EXPECT_EQ(Items(keys[0]), 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(fs::is_empty(in));
}

TEST_F(ImportFixture, AutomaticSendSetsStatusByCode)
{
    // The patient test is on the file's ID as text: "00" is sent, and the dispatcher's code for the
    // stored ID 0 gives status 35; with order link 8 and no order found the record has no ID and
    // is sent all the same.
    struct Case { std::string pid; std::string stored; std::string id0; std::string orderPt; int code; std::string status; bool sent; } cases[] = {
        {"11", "11", "0", "0", 0, "30", true},
        {"12", "12", "0", "0", 5, "35", true},
        {"13", "13", "0", "0", 92, "90", true},
        {"0", "0", "0", "0", 0, "20", false},
        {"0", "0", "1", "0", 4, "35", true},
        {"00", "0", "0", "0", 4, "35", true},
        {"14", "", "0", "8", 4, "35", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        sent.clear();
        sendCodes[c.stored] = c.code;
        config.id0 = c.id0;
        config.slotTable[1].orderPt = c.orderPt;
        // Each case's own measurement: the same text again would be a resend.
        ++n;
        Drop(in / ("1900-1-0000000000000000000" + std::to_string(n) + "~QZB.csv"), Line(c.pid, "1900", "I" + std::to_string(n)));
        ImportHooks h = Hooks();
        h.orderSearch = [](std::string_view, std::string_view, std::string_view, std::string_view, std::string& no,
                           std::string& pid) {
            no.clear();
            pid.clear();
            return true;   // looked up, no order found
        };
        ResultImporter importer(db, h);
        Poll(importer);
        std::string key = Keys().back();
        EXPECT_EQ(Column(key, "KANJYAID"), c.stored) << c.pid << "/" << c.orderPt;
        EXPECT_EQ(Column(key, "STATUS"), c.status) << c.pid << "/" << c.id0 << "/" << c.orderPt;
        EXPECT_EQ(sent.size(), c.sent ? 1u : 0u) << c.pid;
    }
}

TEST_F(ImportFixture, ARecordStoredForSendingIsSentAfterTheProgramDiedBeforeTheSend)
{
    Drop(in / "1900-1-00000000000000000001~QZB.csv", Line("11"));
    Drop(in / "1900-1-00000000000000000002~QZB.csv", Line("0"));   // not sent: ID 0
    // The program dies after the records' commit, before its first send.
    EXPECT_EXIT(
        {
            qz::sql::Database own(data / "QZ_Varnet.hvm");
            ImportHooks h;
            h.send = [](const std::string&) -> int { ::_exit(9); };
            ResultImporter importer(own, h);
            Poll(importer, config);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    const std::vector<std::string> keys = Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(fs::is_empty(in));
    EXPECT_EQ(Column(keys[0], "STATUS"), "20");

    // The next start sends it, once, with nothing left in the folder to remind it.
    sendCodes["11"] = 0;
    ResultImporter importer(db, Hooks());
    Poll(importer);
    EXPECT_EQ(sent, (std::vector<std::string>{keys[0]}));
    EXPECT_EQ(Column(keys[0], "STATUS"), "30");
    EXPECT_EQ(Column(keys[1], "STATUS"), "20");
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [&](const std::string& l) { return l.rfind("未送信のため自動送信 :" + keys[0] + ":", 0) == 0; }),
              1);
    ResultImporter again(db, Hooks());
    Poll(again);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ImportFixture, ARecordWhosePendingSendCannotBeMarkedIsNotKeptUnsent)
{
    // The database refuses the pending mark: the record must not stay stored without it (it would
    // never be sent, and its file is gone); it goes with its mark, the file is set aside, and a
    // rack entry the record would have taken stays for it.
    qz::db::CreatePendingSendsTable(db);
    const fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    std::string rackLine = Line("999");
    for (int field = 11; field <= 26; ++field) rackLine += ",";
    rackLine += "3";
    struct Case { const char* idEntry; std::string line; std::string stored; } cases[] = {
        {"0", Line("11"), "11"},
        {"4", rackLine, "4711"},   // rack mode: position 3 holds the patient
    };
    for (const Case& c : cases) {
        db.exec("DELETE FROM T_KENSAHEAD; DELETE FROM T_KENSABODY; DELETE FROM T_SENDPENDING");
        db.exec("CREATE TRIGGER refuse_mark BEFORE INSERT ON T_SENDPENDING BEGIN SELECT RAISE(ABORT, 'refused'); END");
        sent.clear();
        config.slotTable[1] = {"1900", "0", c.idEntry, "0", "0"};
        qz::db::RackTable rack;
        rack.ids[3] = "4711";
        ImportHooks h = Hooks();
        h.rack = &rack;
        Drop(file, c.line);
        ResultImporter importer(db, h);
        const ImportSummary r = Poll(importer);
        EXPECT_EQ(r.stored, 0) << c.idEntry;
        EXPECT_EQ(r.movedAside, 1) << c.idEntry;
        EXPECT_TRUE(Keys().empty()) << c.idEntry;
        EXPECT_TRUE(sent.empty()) << c.idEntry;
        EXPECT_EQ(rack.ids[3], "4711") << c.idEntry;
        EXPECT_FALSE(fs::exists(file));
        ASSERT_TRUE(fs::exists(config.asideFolder / file.filename()));

        // Once the mark can be written, the file set aside is a new one to the import, and is sent.
        db.exec("DROP TRIGGER refuse_mark");
        fs::rename(config.asideFolder / file.filename(), file);
        ResultImporter next(db, h);
        Poll(next);
        ASSERT_EQ(Keys().size(), 1u) << c.idEntry;
        EXPECT_EQ(Column(Keys()[0], "KANJYAID"), c.stored);
        EXPECT_EQ(sent, Keys()) << c.idEntry;
    }
}

TEST_F(ImportFixture, TwoSlotsOfOneCodeKeepTheirOwnSettings)
{
    config.slotTable[1] = {"1900", "0", "0", "1", "0"};  // sends only on demand
    config.slotTable[2] = {"1900", "0", "0", "0", "0"};  // sends at once
    Drop(in / "1900-2-00000000000000000001~QZB.csv", Line("21"));
    Drop(in / "1900-1-00000000000000000002~QZB.csv", Line("11"));
    ResultImporter importer(db, Hooks());
    Poll(importer);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Column(sent[0], "KANJYAID"), "21");
}

TEST_F(ImportFixture, HeaderKeyRules)
{
    // Two files of one patient and day for code 9050 land in one header.
    config.slotTable[1] = {"9050", "0", "0", "1", "0"};
    Drop(in / "9050-1-00000000000000000001~QZB.csv", Line("5", "9050", "A"));
    Drop(in / "9050-1-00000000000000000002~QZB.csv", Line("5", "9050", "B"));
    ResultImporter importer(db, Hooks());
    Poll(importer);
    auto keys = Keys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(Items(keys[0]), 2);

    // Entry mode 3 with an order link: the entry key names the header, whose patient wins.
    config.slotTable[1] = {"1900", "1", "3", "1", "0"};
    Drop(in / "1900-1-00000000000000000003~QZB.csv", Line("77", "1900", "WBC", keys[0]));
    Poll(importer);
    EXPECT_EQ(Keys().size(), 1u);
    EXPECT_EQ(Column(keys[0], "KANJYAID"), "5");
    // Entry mode 3 without an order link: a new header.
    config.slotTable[1] = {"1900", "0", "3", "1", "0"};
    Drop(in / "1900-1-00000000000000000004~QZB.csv", Line("77", "1900", "RBC", keys[0]));
    Poll(importer);
    EXPECT_EQ(Keys().size(), 2u);

    // An entry key without its leading zeros still names the header; one that names no header
    // gets a key of the allocator and keeps the file's patient.
    config.slotTable[1] = {"1900", "1", "3", "1", "0"};
    Drop(in / "1900-1-00000000000000000005~QZB.csv", Line("78", "1900", "RBC", "1"));
    Poll(importer);
    ASSERT_EQ(Keys().size(), 2u);
    EXPECT_EQ(Column(keys[0], "KANJYAID"), "5");
    Drop(in / "1900-1-00000000000000000006~QZB.csv", Line("79", "1900", "RBC", "999"));
    Drop(in / "1900-1-00000000000000000007~QZB.csv", Line("80", "1900", "RBC", "X1"));
    Poll(importer);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"00000001", "00000002", "00000003", "00000004"}));
    EXPECT_EQ(Column("00000003", "KANJYAID"), "79");
    EXPECT_EQ(Column("00000004", "KANJYAID"), "80");
}

TEST_F(ImportFixture, PassingDatabaseFailureKeepsTheFileForTheNextTick)
{
    fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    Drop(file, Line("1") + "\r\n" + Line("1", "1900", "RBC"));
    ResultImporter importer(db, Hooks());
    {
        qz::sql::Database other(data / "QZ_Varnet.hvm");
        other.exec("BEGIN IMMEDIATE");
        ImportSummary r = Poll(importer);
        EXPECT_EQ(r.waiting, 1);
        EXPECT_TRUE(fs::exists(file));
        EXPECT_TRUE(Keys().empty());
        other.exec("ROLLBACK");
    }
    Poll(importer);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(Keys().size(), 1u);
    EXPECT_EQ(Items(Keys()[0]), 2);
}

TEST_F(ImportFixture, RefusedFileIsMovedAsideWithNothingHalfStored)
{
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON T_KENSABODY WHEN NEW.RENBAN = '0002' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    Drop(file, Line("1") + "\r\n" + Line("1", "1900", "RBC"));
    Drop(in / "1900-1-00000000000000000002~QZB.csv", ",101500,,3,1900,CBC,1,WBC,WBC,1");  // no date
    ResultImporter importer(db, Hooks());
    ImportSummary r = Poll(importer);
    EXPECT_EQ(r.movedAside, 2);
    EXPECT_TRUE(Keys().empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(data / "QZ_CommOutNG" / file.filename()));
    EXPECT_TRUE(fs::exists(data / "QZ_CommOutNG" / "1900-1-00000000000000000002~QZB.csv"));
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].rfind("取込できないため退避 :1900-1-00000000000000000001~QZB.csv:", 0), 0u);
}

TEST_F(ImportFixture, AFileThatCannotBeMovedAsideStaysAndSaysSo)
{
    // A plain file where the aside folder belongs: nothing can be moved there.
    Drop(config.asideFolder, "x");
    const fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    Drop(file, ",101500,,3,1900,CBC,1,WBC,WBC,1");  // no date: not a result
    ResultImporter importer(db, Hooks());
    const ImportSummary r = Poll(importer);
    EXPECT_EQ(r.movedAside, 0);
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("取込できず退避もできない :1900-1-00000000000000000001~QZB.csv:", 0), 0u) << logs[0];
    // Not tried again while the program runs.
    EXPECT_EQ(importer.Run(config).movedAside + importer.Run(config).waiting, 0);
    EXPECT_EQ(logs.size(), 1u);
    EXPECT_TRUE(Keys().empty());
}

TEST_F(ImportFixture, ACallDuringAnImportStoresNothingTwice)
{
    Drop(in / "1900-1-00000000000000000001~QZB.csv", Line("1"));
    Drop(in / "1900-1-00000000000000000002~QZB.csv", Line("2"));
    ResultImporter* self = nullptr;
    int inner = 0;
    ImportHooks h = Hooks();
    h.send = [&](const std::string&) {
        ImportSummary r = self->Run(config);  // e.g. the re-display command while a send waits
        inner += r.stored;
        return 0;
    };
    ResultImporter importer(db, h);
    self = &importer;
    Poll(importer);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(Keys().size(), 2u);
}

constexpr const char* kFoundAfterCrash = "取込後の削除前に終了していたため削除(取込済み) :";

// The program killed between a group's commit and the removal of its files: the next start finds
// each file with its identity, removes it with a line that says so and stores nothing twice. Its
// identity goes with it: the same file put back afterwards is stored again, as is the same name
// with other contents.
TEST_F(ImportFixture, AFileFoundAgainAfterAKillBetweenItsCommitAndItsRemovalIsRemovedOnce)
{
    const fs::path first = in / "1900-1-00000000000000000001~QZB.csv";
    const fs::path second = in / "1900-1-00000000000000000002~QZB.csv";
    const std::string lines = Line("1") + "\r\n" + Line("1", "1900", "RBC") + "\r\n";
    Drop(first, lines);
    Drop(second, Line("2"));
    EXPECT_EXIT(
        {
            setenv("QZ_TEST_KILL_AT", "result-committed", 1);
            qz::sql::Database own(data / "QZ_Varnet.hvm");
            ResultImporter importer(own, {});
            Poll(importer, config);
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ASSERT_TRUE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));
    ASSERT_EQ(Keys().size(), 2u);

    ResultImporter restarted(db, Hooks());
    ImportSummary r = Poll(restarted);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.dropped, 2);
    EXPECT_TRUE(fs::is_empty(in));
    ASSERT_EQ(Keys().size(), 2u);
    EXPECT_EQ(Items(Keys()[0]), 2);
    for (const fs::path& f : {first, second})
        EXPECT_EQ(std::count_if(logs.begin(), logs.end(), [&](const std::string& l) {
                      return l.rfind(kFoundAfterCrash + f.filename().string() + ":", 0) == 0;
                  }),
                  1)
            << f;

    // A site that deleted a record and put its file back: stored again, as the first time.
    Drop(first, lines);
    EXPECT_EQ(Poll(restarted).stored, 1);
    Drop(first, Line("3"));
    EXPECT_EQ(Poll(restarted).stored, 1);
    EXPECT_EQ(Keys().size(), 4u);
    // Nothing of them is left to be taken for a file found after a crash.
    qz::sql::Statement identities(db, "SELECT COUNT(*) FROM T_IMPORTEDFILE");
    ASSERT_TRUE(identities.step());
    EXPECT_EQ(identities.int64(0), 0);
}

// A run that ended between a file's removal and the forgetting of its identity: the next start
// forgets the identities of the files that are no longer in the folder, so the same file put back
// later is stored.
TEST_F(ImportFixture, AnIdentityLeftForAFileThatIsGoneIsForgottenAtTheNextStart)
{
    const fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    Drop(file, Line("1"));
    std::string bytes;
    ASSERT_TRUE(qz::ReadFileBytes(file, bytes));
    qz::db::CreateImportedFilesTable(db);
    qz::db::MarkImported(db, qz::db::FileIdentity::Of(file.filename().string(), bytes), "20261216101500");
    fs::remove(file);
    ResultImporter restarted(db, Hooks());
    Poll(restarted);
    Drop(file, Line("1"));
    EXPECT_EQ(Poll(restarted).stored, 1);
    EXPECT_EQ(Keys().size(), 1u);
}

// Equal bytes are no proof of a resend: a control measured twice, a meter's value without a
// time. Two files of equal content under two names are two arrivals, in one scan and in two.
TEST_F(ImportFixture, TwoResultFilesOfEqualContentUnderTwoNamesAreTwoRecords)
{
    const std::string lines = Line("42") + "\r\n";
    Drop(in / "1900-1-00000000000000000001~QZB.csv", lines);
    Drop(in / "1900-1-00000000000000000002~QZB.csv", lines);
    ResultImporter importer(db, Hooks());
    ImportSummary r = Poll(importer);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.dropped, 0);
    Drop(in / "1900-1-00000000000000000003~QZB.csv", lines);
    EXPECT_EQ(Poll(importer).stored, 1);
    EXPECT_TRUE(fs::is_empty(in));
    EXPECT_EQ(Keys().size(), 3u);
    EXPECT_TRUE(std::none_of(logs.begin(), logs.end(),
                             [](const std::string& l) { return l.find("削除") != std::string::npos; }));
}

TEST_F(ImportFixture, EveryErrorFileGivesItsHeaderThoughItsTextIsTheSame)
{
    // A capture program writes the same error line for every reception it could not read: two
    // failed receptions are two files of one text, and each gives its status-99 header.
    const std::string error = "ERROR:受信データ異常。,1900,CBC\r\n";
    Drop(in / "1900-1-20261216101500000001~QZB.csv", error);
    ResultImporter importer(db, Hooks());
    EXPECT_EQ(Poll(importer).stored, 1);
    Drop(in / "1900-1-20261216111500000002~QZB.csv", error);
    Drop(in / "1900-1-20261216111500000003~QZB.csv", Line("7") + "\r\n" + error);
    ImportSummary r = Poll(importer);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.dropped, 0);
    qz::sql::Statement heads(db, "SELECT COUNT(*) FROM T_KENSAHEAD WHERE STATUS = '99'");
    ASSERT_TRUE(heads.step());
    EXPECT_EQ(heads.int64(0), 3);

    Drop(in / "1900-1-20261216111500000002~QZB.csv", error);
    r = Poll(importer);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.dropped, 0);
    EXPECT_EQ(Keys().size(), 4u);
}

TEST_F(ImportFixture, ASiteDatabaseOfTheBuildBeforeIsBroughtForwardAndKnowsTheFileItStored)
{
    // A results file as the build before made it: its side tables from their users' statements,
    // no schema version, and a result stored with an identity that holds the file's name.
    qz::sql::Database site(data / "site.hvm");
    qz::db::CreateResultsSchema(site);
    site.exec("DROP TABLE T_IMPORTEDFILE; DROP TABLE T_PENDINGWRITE; DROP TABLE T_SENDPENDING;"
              "DROP TABLE T_SENDDELIVERED; DROP TABLE T_SENDPLANNED;");
    site.exec("PRAGMA user_version = 0;"
              "CREATE TABLE T_IMPORTEDFILE_NEW (FILENAME TEXT NOT NULL, FILESIZE INTEGER NOT NULL, "
              "HASH TEXT NOT NULL, TOROKUYMD TEXT NOT NULL, PRIMARY KEY (FILENAME, FILESIZE, HASH)) WITHOUT ROWID;"
              "ALTER TABLE T_IMPORTEDFILE_NEW RENAME TO T_IMPORTEDFILE;"
              "CREATE TABLE IF NOT EXISTS T_PENDINGWRITE (ID INTEGER PRIMARY KEY AUTOINCREMENT, PATH TEXT NOT NULL, "
              "BYTES TEXT NOT NULL, APPEND INTEGER NOT NULL, MKDIR INTEGER NOT NULL, APPENDAT INTEGER);"
              "CREATE TABLE IF NOT EXISTS T_SENDPENDING (KEYNO TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;"
              "CREATE TABLE IF NOT EXISTS T_SENDDELIVERED (KEYNO TEXT NOT NULL, WRITER TEXT NOT NULL, "
              "PRIMARY KEY (KEYNO, WRITER)) WITHOUT ROWID;"
              "CREATE TABLE IF NOT EXISTS T_SENDPLANNED (KEYNO TEXT NOT NULL, WRITER TEXT NOT NULL, STEP INTEGER NOT NULL, "
              "KIND INTEGER NOT NULL, PATH TEXT NOT NULL, OTHER TEXT NOT NULL, BYTES BLOB NOT NULL, APPENDAT INTEGER, "
              "PRIMARY KEY (KEYNO, WRITER, STEP)) WITHOUT ROWID;");
    const std::string bytes = qz::ToCp932(Line("42") + "\r\n");
    {
        qz::sql::Statement st(site, "INSERT INTO T_IMPORTEDFILE VALUES (?1, ?2, ?3, '20261216101600')");
        st.bindAll(std::string("1900-1-00000000000000000001~QZB.csv"), static_cast<std::int64_t>(bytes.size()),
                   qz::Sha256Hex(bytes));
        st.run();
    }
    site.exec("INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, STATUS) VALUES ('00000001', '42', '20');"
              "INSERT INTO T_SENDPENDING VALUES ('00000001')");
    ASSERT_EQ(qz::db::SchemaVersion(site), 0);

    // The start brings it forward, once, and keeps what it held.
    qz::db::CreateResultsSchema(site);
    qz::db::UpgradeResultsSchema(site);
    qz::db::UpgradeResultsSchema(site);
    EXPECT_EQ(qz::db::SchemaVersion(site), qz::db::CurrentSchemaVersion());
    EXPECT_EQ(qz::db::PendingSends(site), std::vector<std::string>{"00000001"});

    // The file it stored and could not remove before it ended is known; the same content under
    // another name is another arrival.
    Drop(in / "1900-1-00000000000000000001~QZB.csv", Line("42"));
    Drop(in / "1900-1-00000000000000000002~QZB.csv", Line("42"));
    ResultImporter importer(site, Hooks());
    const ImportSummary r = Poll(importer);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.dropped, 1);
    qz::sql::Statement heads(site, "SELECT COUNT(*) FROM T_KENSAHEAD");
    ASSERT_TRUE(heads.step());
    EXPECT_EQ(heads.int64(0), 2);
}

TEST_F(ImportFixture, AFailedStoreRecordsNoIdentity)
{
    // The identity goes with the rows: when the rows are refused, a later try stores the file.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON T_KENSABODY BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    Drop(file, Line("1"));
    ResultImporter importer(db, Hooks());
    EXPECT_EQ(Poll(importer).movedAside, 1);
    db.exec("DROP TRIGGER refuse");
    ASSERT_TRUE(fs::exists(data / "QZ_CommOutNG" / file.filename()));
    fs::rename(data / "QZ_CommOutNG" / file.filename(), file);
    EXPECT_EQ(Poll(importer).stored, 1);
    EXPECT_EQ(Keys().size(), 1u);
}

// Another tool that writes a result file in two pieces 8 s apart, as the program's hand-over
// folder rules take it: the first piece (cut inside its last line) waits for the rest, and the whole
// file is stored once; nothing goes aside. One left cut for a minute goes aside as cut.
TEST_F(ImportFixture, AFileWrittenInTwoPiecesIsStoredWholeOnce)
{
    config.ready = ImportConfig::HandOverRules();
    const fs::path file = in / "1900-1-00000000000000000007~QZB.csv";
    const std::string whole = qz::ToCp932(Line("1") + "\r\n" + Line("1", "1900", "PLT") + "\r\n");
    const std::size_t cut = whole.size() - 6;
    fs::create_directories(in);
    ASSERT_TRUE(qz::WriteFileAtomic(file, whole.substr(0, cut)));
    ResultImporter importer(db, Hooks());
    for (std::int64_t t : {0, 2, 4, 6, 8}) {
        config.now = t;
        EXPECT_EQ(importer.Run(config).stored, 0) << t;
    }
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << whole.substr(cut);
    }
    int stored = 0;
    for (std::int64_t t : {8, 10, 12, 14}) {
        config.now = t;
        stored += importer.Run(config).stored;
    }
    EXPECT_EQ(stored, 1);
    ASSERT_EQ(Keys().size(), 1u);
    EXPECT_EQ(Items(Keys()[0]), 2);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(data / "QZ_CommOutNG" / file.filename()));

    // Never finished: after a minute it is taken as it is, and goes aside as cut.
    const fs::path left = in / "1900-1-00000000000000000008~QZB.csv";
    ASSERT_TRUE(qz::WriteFileAtomic(left, whole.substr(0, cut)));
    for (std::int64_t t : {20, 30, 79})
        config.now = t, importer.Run(config);
    EXPECT_TRUE(fs::exists(left));
    config.now = 80;
    importer.Run(config);
    EXPECT_TRUE(fs::exists(data / "QZ_CommOutNG" / left.filename()));
}

// Every way a hand-over file can lie in the folder before its writer is done: a copy that pauses
// within the quiet time, a file a local process holds open for writing, one created empty and
// filled later, and one whose last line never gets its end. Nothing of it is stored before the
// writer is done; then it is stored whole, once. The capture programs end every line, so a last
// line left without its end is a cut file: it waits, and after the while goes aside whole.
TEST_F(ImportFixture, AHandOverFileIsStoredWholeOnceItsWriterIsDone)
{
    config.ready = ImportConfig::HandOverRules();
    enum Case { Paused, HeldOpen, EmptyFirst, LastLineUnended, Touched };
    int patient = 0;
    for (Case kind : {Paused, HeldOpen, EmptyFirst, LastLineUnended, Touched}) {
        SCOPED_TRACE(kind);
        // Each case a patient of its own, so that no case's result is another's resend.
        const std::string pid = std::to_string(++patient);
        const fs::path file = in / ("1900-1-0000000000000000001" + pid + "~QZB.csv");
        const std::string whole = qz::ToCp932(Line(pid) + "\r\n" + Line(pid, "1900", "PLT") + "\r\n");
        const std::string firstLine = qz::ToCp932(Line(pid) + "\r\n");
        if (kind == Touched) {
            // Whole, but its time touched every second without a change (a sync tool, say): stored
            // once its bytes stayed as they are for the longest wait.
            ASSERT_TRUE(qz::WriteFileAtomic(file, whole));
            ResultImporter importer(db, Hooks());
            const std::size_t keysBefore = Keys().size();
            const auto base = fs::last_write_time(file);
            int stored = 0;
            std::error_code ec;
            for (std::int64_t t = 0; t <= 70; ++t) {
                fs::last_write_time(file, base + std::chrono::seconds(t + 1), ec);
                config.now = t;
                const int now = importer.Run(config).stored;
                EXPECT_TRUE(now == 0 || t >= 60) << "stored while its bytes were new, at " << t;
                stored += now;
            }
            EXPECT_EQ(stored, 1);
            ASSERT_EQ(Keys().size(), keysBefore + 1);
            EXPECT_EQ(Items(Keys().back()), 2);
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        const std::string first = kind == EmptyFirst        ? std::string()
                                  : kind == LastLineUnended ? whole.substr(0, whole.size() - 2)
                                                            : firstLine;
        qz::test::UnfinishedFile writing(file, first, kind == HeldOpen);
        ASSERT_TRUE(writing.Laid());
        ResultImporter importer(db, Hooks());
        const std::size_t keysBefore = Keys().size();
        // The pause: 3 s of scans a second apart; the others far longer than the quiet time, within
        // the while a file of no bytes or a cut one is given.
        std::int64_t t = 0;
        const int scans = kind == Paused ? 4 : kind == EmptyFirst ? 3 : 6;
        for (int scan = 0; scan < scans; ++scan, t += kind == Paused ? 1 : kind == EmptyFirst ? 3 : 9) {
            config.now = t;
            const ImportSummary r = importer.Run(config);
            EXPECT_EQ(r.stored, 0) << t;
            EXPECT_EQ(r.dropped, 0) << t;
            EXPECT_EQ(r.movedAside, 0) << t;
        }
        EXPECT_EQ(Keys().size(), keysBefore) << "stored before its writer was done";
        EXPECT_TRUE(fs::exists(file));
        if (kind == LastLineUnended) {
            // Never ended: taken as it is once the while is over, and set aside whole as cut.
            for (; t <= 70; t += 5) {
                config.now = t;
                EXPECT_EQ(importer.Run(config).stored, 0) << t;
            }
            EXPECT_EQ(Keys().size(), keysBefore);
            EXPECT_FALSE(fs::exists(file));
            std::string aside;
            ASSERT_TRUE(qz::ReadFileBytes(data / "QZ_CommOutNG" / file.filename(), aside));
            EXPECT_EQ(aside, first);
            continue;
        }
        ASSERT_TRUE(writing.Finish(whole.substr(first.size())));
        int stored = 0;
        for (const std::int64_t end = t + 12; t <= end; ++t) {
            config.now = t;
            stored += importer.Run(config).stored;
        }
        EXPECT_EQ(stored, 1);
        ASSERT_EQ(Keys().size(), keysBefore + 1);
        EXPECT_EQ(Items(Keys().back()), 2);
        EXPECT_EQ(Column(Keys().back(), "KANJYAID"), pid);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(data / "QZ_CommOutNG" / file.filename()));
    }
}

// A hand-over file copied over a share that stalls at a line end longer than the quiet time is
// stored at the stall: its writer, on another machine, is invisible here. It then writes the rest
// into the file it kept open, or reopens the name and appends. Nothing is lost: the file is held
// until it stayed as it was read, what came after is stored on its own (each line names its
// patient) and said. A program ended while it held a file knows that file at its next start; the
// same file arriving again meanwhile is another arrival.
TEST_F(ImportFixture, AHandOverFileStalledPastTheQuietTimeLosesNothing)
{
    config.ready = ImportConfig::HandOverRules();
    enum Case { Kept, Reopened, Restarted, Arrived };
    int patient = 0;
    for (Case kind : {Kept, Reopened, Restarted, Arrived}) {
        SCOPED_TRACE(kind);
        logs.clear();
        const std::string pid = std::to_string(100 + ++patient);
        const fs::path file = in / ("1900-1-0000000000000000020" + pid + "~QZB.csv");
        const std::string first = qz::ToCp932(Line(pid) + "\r\n");
        const std::string rest = qz::ToCp932(Line(pid, "1900", "PLT") + "\r\n");
        ASSERT_TRUE(qz::WriteFileAtomic(file, first));
        const std::uint64_t inode = qz::FileMarkOf(file)->inode;
        auto importer = std::make_unique<ResultImporter>(db, Hooks());
        const std::size_t keysBefore = Keys().size();
        std::int64_t t = 0;
        int stored = 0;
        for (; t < 7; ++t) config.now = t, stored += importer->Run(config).stored;
        ASSERT_EQ(stored, 1) << "not taken at the stall";
        if (kind == Arrived) {
            // The same file again while the first is still held (a local process keeps that one
            // open): another arrival, stored again, never taken for the held one found again.
            int writer = -1;
            for (const fs::directory_entry& e : fs::directory_iterator(in)) writer = ::open(e.path().c_str(), O_WRONLY);
            ASSERT_GE(writer, 0);
            ASSERT_TRUE(qz::WriteFileAtomic(file, first));
            for (const std::int64_t end = t + 12; t <= end; ++t) config.now = t, stored += importer->Run(config).stored;
            EXPECT_EQ(stored, 2) << "taken for the held one";
            EXPECT_EQ(Keys().size(), keysBefore + 2);
            ::close(writer);
            for (const std::int64_t end = t + 12; t <= end; ++t) config.now = t, importer->Run(config);
            EXPECT_TRUE(fs::is_empty(in));
            continue;
        }
        if (kind == Restarted) {
            // Ended while the file is held; the next start finds it under the program's claimed name.
            importer = std::make_unique<ResultImporter>(db, Hooks());
            for (const std::int64_t end = t + 12; t <= end; ++t) config.now = t, stored += importer->Run(config).stored;
            EXPECT_EQ(stored, 1) << "stored twice";
            EXPECT_EQ(Keys().size(), keysBefore + 1);
            EXPECT_TRUE(fs::is_empty(in));
            continue;
        }
        if (kind == Kept) {
            // The writer's handle follows its file wherever the reader moved it.
            ASSERT_TRUE(qz::test::AppendByInode(in, inode, rest)) << "the file was removed at once after its store";
        } else {
            std::ofstream(file, std::ios::binary | std::ios::app) << rest;
        }
        for (const std::int64_t end = t + 20; t <= end; ++t) config.now = t, stored += importer->Run(config).stored;
        EXPECT_EQ(stored, 2);
        ASSERT_EQ(Keys().size(), keysBefore + 2);
        for (std::size_t k = keysBefore; k < Keys().size(); ++k) {
            EXPECT_EQ(Items(Keys()[k]), 1);
            EXPECT_EQ(Column(Keys()[k], "KANJYAID"), pid);
        }
        if (kind == Kept)
            EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) {
                return l.find("読込後に追加された") != std::string::npos;
            })) << "what came after was not said";
        EXPECT_TRUE(fs::is_empty(in));
        EXPECT_FALSE(fs::exists(data / "QZ_CommOutNG"));
    }
}

TEST_F(ImportFixture, EveryLineOfALongFileIsStored)
{
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += Line("1", "1900", "I" + std::to_string(i)) + "\r\n";
    Drop(in / "1900-1-00000000000000000001~QZB.csv", lines);
    ResultImporter importer(db, Hooks());
    EXPECT_EQ(Poll(importer).stored, 1);
    ASSERT_EQ(Keys().size(), 1u);
    EXPECT_EQ(Items(Keys()[0]), 5000);
}

TEST_F(ImportFixture, FilesThatAreNoResultsGoAsideWithTheirReason)
{
    const std::string good = Line("1") + "\r\n";
    // Written as they are (raw) or in CP932.
    struct Case { const char* what; std::string bytes; const char* reason; bool raw = false; } cases[] = {
        {"NUL bytes", std::string(16, '\0'), "1行目 制御文字", true},
        {"not CP932", qz::ToCp932(good) + "20261216,101500,,1,1900,\x85\xff,1,A,A,1\r\n", "文字コード不正", true},
        {"bare CR", good + "20261216,101500,,1,1900,CBC\r000001,WBC,WBC,5.2\r\n", "2行目 制御文字"},
        {"no real date", good + "20260230,101500,,1,1900,CBC,1,A,A,1\r\n", "2行目 日付不正"},
        {"date of other shape", "12/16/2026,101500,,1,1900,CBC,1,A,A,1\r\n", "1行目 日付不正"},
        {"code out of shape", good + "20261216,101500,,1,19,CBC,1,A,A,1\r\n", "2行目 機器コード不正"},
        {"too few fields", "20261216,101500\r\n", "1行目 機器コード不正"},
        // PLT "125" cut to "12" with the file: the value must not be stored as 12.
        {"last line cut", good + "20261216,101500,,1,1900,CBC,000001,PLT,PLT,12",
         "最終行に行末がありません(途中で切れています)"},
        {"cut after its last field", good + "20261216,101500,,1,1900,CBC,000001,PLT,PLT,125,x10^4",
         "最終行に行末がありません(途中で切れています)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        logs.clear();
        const std::string name = "1900-1-0000000000000000000" + std::to_string(++n) + "~QZB.csv";
        ASSERT_TRUE(qz::WriteFileAtomic(in / name, c.raw ? c.bytes : qz::ToCp932(c.bytes)));
        ResultImporter importer(db, Hooks());
        ImportSummary r = Poll(importer);
        EXPECT_EQ(r.movedAside, 1) << c.what;
        EXPECT_TRUE(fs::exists(data / "QZ_CommOutNG" / name)) << c.what;
        ASSERT_EQ(logs.size(), 1u) << c.what;
        EXPECT_EQ(logs[0].rfind("取込できないため退避 :" + name + ":" + c.reason + ":", 0), 0u) << logs[0];
    }
    EXPECT_TRUE(Keys().empty());

    // An empty time is allowed (the instrument gave none), as are blank lines inside the file; a
    // time of another shape is the instrument's and is stored as it came. "00000000" is the date
    // the capture programs write when the instrument sent none: such a result is stored too.
    Drop(in / "1900-1-00000000000000000010~QZB.csv", "20261216,,,1,1900,CBC,1,A,A,1\r\n\r\n" + Line("1"));
    Drop(in / "1900-1-00000000000000000011~QZB.csv", "20261216,10:15,,2,1900,CBC,1,A,A,1\r\n");
    Drop(in / "1900-1-00000000000000000012~QZB.csv", "00000000,101500,,3,1900,CBC,1,A,A,1\r\n");
    ResultImporter importer(db, Hooks());
    EXPECT_EQ(Poll(importer).stored, 3);
    ASSERT_EQ(Keys().size(), 3u);
    EXPECT_EQ(Column(Keys()[1], "KENSAHM"), "10:15");
    EXPECT_EQ(Column(Keys()[2], "KENSAYMD"), "00000000");
    EXPECT_EQ(Column(Keys()[2], "KANJYAID"), "3");
    EXPECT_FALSE(fs::exists(data / "QZ_CommOutNG" / "1900-1-00000000000000000012~QZB.csv"));
}

TEST_F(ImportFixture, TheWaitForTheDatabaseNamesItsCause)
{
    const fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    Drop(file, Line("1"));
    ResultImporter importer(db, Hooks());
    qz::sql::Database other(data / "QZ_Varnet.hvm");
    other.exec("BEGIN IMMEDIATE");
    EXPECT_EQ(Poll(importer).waiting, 1);
    other.exec("ROLLBACK");
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().rfind("データベースが使用できないため取込待ち ", 0), 0u) << logs.back();
    EXPECT_NE(logs.back().find("locked"), std::string::npos) << logs.back();
}

TEST_F(ImportFixture, AutomaticSendComesAfterTheRecordIsCommittedAndItsFileGone)
{
    config.slotTable[1] = {"1900", "0", "0", "0", "0"};
    for (int n = 1; n <= 3; ++n)
        Drop(in / ("1900-1-0000000000000000000" + std::to_string(n) + "~QZB.csv"), Line(std::to_string(10 + n)));
    std::vector<std::string> seen;
    ImportHooks h = Hooks();
    h.send = [&](const std::string& key) {
        // Another connection sees the record, and its file is no longer waiting.
        qz::sql::Database other(data / "QZ_Varnet.hvm");
        qz::sql::Statement st(other, "SELECT KANJYAID FROM T_KENSAHEAD WHERE KEYNO = ?");
        st.bind(1, key);
        seen.push_back(st.step() ? st.text(0) : "<none>");
        EXPECT_EQ(std::distance(fs::directory_iterator(in), fs::directory_iterator()), 0);
        return 0;
    };
    ResultImporter importer(db, h);
    EXPECT_EQ(Poll(importer).stored, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"11", "12", "13"}));
    for (const std::string& key : Keys()) EXPECT_EQ(Column(key, "STATUS"), "30");
}

TEST_F(ImportFixture, AFullDatabaseLosesAndDoublesNothingOfAScan)
{
    // Many files of many items against a database that fills up part-way: whatever was not kept
    // stays in the folder, and the next scan stores it once.
    constexpr int kFiles = 150;
    for (int n = 0; n < kFiles; ++n) {
        std::string items;  // each file another patient's
        for (int i = 0; i < 40; ++i) items += Line(std::to_string(n + 1), "1900", "I" + std::to_string(i)) + "\r\n";
        char name[64];
        std::snprintf(name, sizeof name, "1900-1-%020d~QZB.csv", n);
        Drop(in / name, items);
    }
    qz::sql::Statement pages(db, "PRAGMA page_count");
    pages.step();
    const std::int64_t used = pages.int64(0);
    db.exec("PRAGMA max_page_count = " + std::to_string(used + 60));
    ResultImporter importer(db, Hooks());
    ImportSummary first = Poll(importer);
    EXPECT_GT(first.waiting, 0);
    const int left = static_cast<int>(std::distance(fs::directory_iterator(in), fs::directory_iterator()));
    EXPECT_EQ(left, first.waiting);
    EXPECT_EQ(static_cast<int>(Keys().size()), first.stored);

    db.exec("PRAGMA max_page_count = 1073741823");
    ImportSummary second = Poll(importer);
    EXPECT_EQ(first.stored + second.stored, kFiles);
    EXPECT_TRUE(fs::is_empty(in));
    ASSERT_EQ(Keys().size(), static_cast<size_t>(kFiles));
    for (const std::string& key : Keys()) EXPECT_EQ(Items(key), 40) << key;
}

TEST_F(ImportFixture, RackEntriesAreTakenOncePerScanAndClearedAfterTheCommit)
{
    // Rack mode: field 26 names the rack position whose entered patient the record takes.
    config.slotTable[1] = {"1900", "0", "4", "1", "0"};
    qz::db::RackTable rack;
    rack.ids[3] = "4711";
    rack.ids[5] = "4712";
    std::vector<int> cleared;
    rack.cleared = [&](int position) { cleared.push_back(position); };
    ImportHooks h = Hooks();
    h.rack = &rack;
    Drop(in / "1900-1-00000000000000000001~QZB.csv", RackLine("3"));
    Drop(in / "1900-1-00000000000000000002~QZB.csv", RackLine("3", "RBC"));
    ResultImporter importer(db, h);
    EXPECT_EQ(Poll(importer).stored, 2);
    auto keys = Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(Column(keys[0], "KANJYAID"), "4711");
    EXPECT_EQ(Column(keys[1], "KANJYAID"), "");  // the entry was taken by the first file
    EXPECT_EQ(cleared, (std::vector<int>{3}));
    EXPECT_EQ(rack.ids[3], "");
    EXPECT_EQ(rack.ids[5], "4712");
}

TEST_F(ImportFixture, ARackEntryStoredWhileTheGroupWaitsStaysForTheNextRecord)
{
    // The order look-up of the group's second record waits; meanwhile the operator stores a
    // patient at position 5, which no record of the group takes.
    config.slotTable[1] = {"1900", "8", "4", "1", "0"};
    qz::db::RackTable rack;
    rack.ids[3] = "4711";
    std::vector<int> cleared;
    rack.cleared = [&](int position) { cleared.push_back(position); };
    int lookUps = 0;
    ImportHooks h = Hooks();
    h.rack = &rack;
    h.orderSearch = [&](std::string_view, std::string_view id, std::string_view, std::string_view, std::string& no,
                        std::string& pid) {
        if (++lookUps == 2) rack.ids[5] = "4799";
        no.clear();
        pid = std::string(id);
        return true;
    };
    Drop(in / "1900-1-00000000000000000001~QZB.csv", RackLine("3"));
    Drop(in / "1900-1-00000000000000000002~QZB.csv", RackLine("7"));
    ResultImporter importer(db, h);
    EXPECT_EQ(Poll(importer).stored, 2);
    ASSERT_EQ(lookUps, 2);
    EXPECT_EQ(cleared, (std::vector<int>{3}));
    EXPECT_EQ(rack.ids[3], "");
    EXPECT_EQ(rack.ids[5], "4799");
}

namespace {

TEST_F(ImportFixture, AFileStillBeingWrittenIsReadWholeOnceItStaysTheSame)
{
    // Another tool writes the file line by line into the hand-over folder; each scan is one tick.
    const fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    auto lines = [](int from, int to) {
        std::string text;
        for (int i = from; i < to; ++i) text += Line("1", "1900", "I" + std::to_string(i)) + "\r\n";
        return text;
    };
    Drop(file, lines(0, 28));
    ResultImporter importer(db, Hooks());
    ImportSummary r = importer.Run(config);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.waiting, 1);
    {
        std::ofstream more(file, std::ios::app | std::ios::binary);
        more << qz::ToCp932(lines(28, 50));
    }
    EXPECT_EQ(importer.Run(config).stored, 0);  // grew since the last scan
    EXPECT_TRUE(Keys().empty());
    EXPECT_EQ(importer.Run(config).stored, 1);
    ASSERT_EQ(Keys().size(), 1u);
    EXPECT_EQ(Items(Keys()[0]), 50);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ImportFixture, AFileThatChangedAfterItWasReadIsNotRemoved)
{
    // The order look-up runs between the read and the removal: the writer adds a line meanwhile.
    const fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    config.slotTable[1] = {"1900", "8", "0", "0", "0"};
    bool append = true;
    ImportHooks h = Hooks();
    h.orderSearch = [&](std::string_view, std::string_view id, std::string_view, std::string_view, std::string& no,
                        std::string& pid) {
        if (append) {
            std::ofstream more(file, std::ios::app | std::ios::binary);
            more << qz::ToCp932(Line("1", "1900", "RBC") + "\r\n");
            append = false;
        }
        no.clear();
        pid = std::string(id);
        return true;
    };
    Drop(file, Line("1") + "\r\n");
    ResultImporter importer(db, h);
    EXPECT_EQ(Poll(importer).stored, 1);
    ASSERT_EQ(Keys().size(), 1u);
    EXPECT_EQ(Items(Keys()[0]), 1);  // what was read
    EXPECT_TRUE(fs::exists(file));
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().rfind("取込後に変更されたため削除しない :1900-1-00000000000000000001~QZB.csv", 0), 0u)
        << logs.back();
    // Nothing is lost: the whole file is read once it stays the same (into the same header: the
    // order link finds it by patient, date and instrument), and then removed.
    EXPECT_EQ(Poll(importer).stored, 1);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(Keys().size(), 1u);
    EXPECT_EQ(Items(Keys()[0]), 2);
}

} // namespace

namespace {

// A result file of `lines` lines whose item codes and names carry their line numbers (the names in
// kanji, so that the CP932 text decodes to more bytes than it has); an empty line stands at index
// `blankAt`, and blank lines follow the last one.
// `pad` characters of an upper range value make each line that much longer.
std::string ManyLines(int lines, int blankAt, std::size_t pad = 0)
{
    std::string text;
    const std::string upper = pad ? "," + std::string(pad, '9') : std::string();
    for (int i = 0; i < lines; ++i)
        text += i == blankAt ? "\r\n" : Line("100001", "1900", "I" + std::to_string(i)) + ",項目" + std::to_string(i) + upper + "\r\n";
    return text + "\r\n \r\n";
}

long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string want = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(want, 0) == 0) return std::atol(line.c_str() + want.size());
    return -1;
}

} // namespace

// The items of a big file are read and stored a part at a time: every line lands in its order, the
// empty line at a part's first place included, across the parts and the blocks the text is
// decoded in; the blank lines at the end add nothing. The import holds little more than the
// file's bytes meanwhile.
TEST_F(ImportFixture, ABigFileIsStoredLineForLineWithoutHoldingItsLinesAtOnce)
{
    constexpr int kLines = 9997;  // the most items a record has places for: many parts of items
    constexpr int kBlank = 4096;
    const fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    Drop(file, ManyLines(kLines, kBlank, 330));   // about 4 MB: many decoded blocks
    const auto size = static_cast<long>(fs::file_size(file));
    ResultImporter importer(db, Hooks());
    importer.Run(config);

    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long idle = StatusKb("VmRSS");
    EXPECT_EQ(importer.Run(config).stored, 1);
    const long peak = StatusKb("VmHWM");

    auto keys = Keys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_FALSE(fs::exists(file));
    qz::sql::Statement st(db, "SELECT KENSACD, IJYOFLG, KIJYUNFROM FROM T_KENSABODY WHERE KEYNO = ? ORDER BY rowid");
    st.bind(1, keys[0]);
    int i = 0, wrong = 0;
    for (; st.step(); ++i) {
        const bool blank = i == kBlank;
        if (st.text(0) != (blank ? "" : "I" + std::to_string(i)) || st.text(1) != (blank ? "" : "5.2") ||
            st.text(2) != (blank ? "" : "項目" + std::to_string(i)))
            ++wrong;
    }
    EXPECT_EQ(i, kLines);
    EXPECT_EQ(wrong, 0);
    qz::sql::Statement name(db, "SELECT KENSANAME, RENBAN FROM T_KENSABODY WHERE KEYNO = ? AND KENSACD = 'I9996'");
    name.bind(1, keys[0]);
    ASSERT_TRUE(name.step());
    EXPECT_EQ(name.text(0), "I9996");
    EXPECT_EQ(name.text(1), "9997");

#if !defined(__SANITIZE_ADDRESS__)
    // At most four times the file above the idle program (a whole copy as lines took ten).
    if (idle > 0 && peak > 0) {
        EXPECT_LT((peak - idle) * 1024, 4 * size) << "peak " << peak << " kB, idle " << idle << " kB";
    }
#endif
}

// One item more than a record has four-digit places for: the file goes aside whole with its
// reason, and nothing of it is stored.
TEST_F(ImportFixture, AFileOfMoreItemsThanARecordHoldsGoesAsideWhole)
{
    Drop(in / "1900-1-00000000000000000001~QZB.csv", ManyLines(9998, -1));
    ResultImporter importer(db, Hooks());
    const ImportSummary r = Poll(importer);
    EXPECT_EQ(r.movedAside, 1);
    EXPECT_TRUE(Keys().empty());
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find("9997"), std::string::npos) << logs.back();
}

// A bad byte far into a big file still sends the file aside as text that does not decode.
TEST_F(ImportFixture, ABadByteInALaterBlockSendsTheFileAside)
{
    const fs::path file = in / "1900-1-00000000000000000001~QZB.csv";
    Drop(file, ManyLines(20000, -1));
    std::ofstream(file, std::ios::binary | std::ios::app) << "20261216,101500,,1,1900,CBC,000001,X,\x82\r\n";
    ResultImporter importer(db, Hooks());
    const ImportSummary r = Poll(importer);
    EXPECT_EQ(r.movedAside, 1);
    EXPECT_TRUE(Keys().empty());
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find("文字コード不正"), std::string::npos) << logs.back();
}

// Asked to end while a big file's items are being written: nothing of the scan's group is kept, the
// files stay where they are, and the next start stores each of them whole, once.
TEST_F(ImportFixture, AnEndRequestInTheMiddleOfAFileKeepsNothingAndTheNextStartStoresItWhole)
{
    constexpr int kLines = 9997;
    Drop(in / "1900-1-00000000000000000001~QZB.csv", ManyLines(kLines, -1));
    Drop(in / "1900-1-00000000000000000002~QZB.csv", Line("2") + "\r\n");
    Drop(in / "1900-1-00000000000000000003~QZB.csv", Line("3") + "\r\n");
    auto rows = [this] {
        qz::sql::Statement st(db, "SELECT COUNT(*) FROM T_KENSABODY");  // the import's own rows too
        st.step();
        return st.int64(0);
    };
    {
        ImportHooks hooks = Hooks();
        hooks.stop = [&] { return rows() > 0; };  // as soon as the first items are written
        ResultImporter importer(db, std::move(hooks));
        const ImportSummary r = Poll(importer);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.stored, 0);
    }
    EXPECT_TRUE(Keys().empty());
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(in), fs::directory_iterator()), 3);

    ResultImporter next(db, Hooks());
    EXPECT_EQ(Poll(next).stored, 3);
    auto keys = Keys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(Items(keys[0]), kLines);
    EXPECT_EQ(Items(keys[1]), 1);
    EXPECT_EQ(Items(keys[2]), 1);
    EXPECT_TRUE(fs::is_empty(in));
}
