#include "main/patients/linked/PatientLists.h"

#include "base/database/Kanjya.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/base/database/DbFixture.h"
#include "tests/support/UnfinishedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using namespace qz::patients;

namespace {

// Reads back what the instruments would: the XML with lxml (byte-order mark, one line), the CSV
// with the csv module in CP932. One line per file, in name order.
constexpr const char* kReader = R"PY(
import csv, glob, os, sys
from lxml import etree
root = sys.argv[1]
sys.stdout.reconfigure(encoding='utf-8')
for path in sorted(glob.glob(os.path.join(root, 'in', 'PDATA', 'DATA', '*.xml'))):
    raw = open(path, 'rb').read()
    assert raw.startswith(b'\xef\xbb\xbf<?xml version="1.0" encoding="UTF-8"?>'), raw[:40]
    assert b'\n' not in raw and b'\r' not in raw
    stem = os.path.basename(path)[:-4]
    idx = os.path.join(root, 'in', 'PDATA', 'INDEX', stem + '.idx')
    assert os.path.getsize(idx) == 0
    p = etree.fromstring(raw).find('Data').find('Patient')
    birth = p.find('BirthDay')
    print('xml', stem, p.get('ID'), p.findtext('Name'), p.findtext('Kana'), p.findtext('Sex') or '-',
          '-' if birth is None else birth.text or '')
for path in sorted(glob.glob(os.path.join(root, 'rosyu', '*.csv'))):
    raw = open(path, 'rb').read()
    assert raw.endswith(b'\r\n') and raw.count(b'\n') == 1
    for row in csv.reader(open(path, encoding='cp932', newline='')):
        print('csv', os.path.basename(path), '|'.join(row))
)PY";

struct ListTest : qz::test::DbTest {
    fs::path product = dir.root() / "qzn" / "public_html" / "data";
    fs::path local = dir.dataFolder();
    fs::path in = dir.root() / "in", rosyu = dir.root() / "rosyu";
    std::vector<std::string> logged;
    ListSetup setup;
    // 2026-12-17 10:20:30 local time, for every file name.
    InstrumentPatientFiles files{[] { return std::chrono::system_clock::from_time_t(qz::test::LocalTime(2026, 12, 17, 10, 20, 30)); },
                                 [this](const std::string& m) { logged.push_back(m); }};

    void SetUp() override
    {
        DbTest::SetUp();
        fs::create_directories(product);
        setup.productData = product;
        setup.localFolder = local;
        setup.log = [this](const std::string& m) { logged.push_back(m); };
    }
    // No patients, no local copies or set-aside files, nothing seen or logged yet.
    void Fresh()
    {
        db.exec("DELETE FROM T_KANJYA");
        fs::remove_all(local);
        fs::create_directories(local);
        setup.memory = std::make_shared<ListMemory>();
        logged.clear();
    }
    void Put(const std::string& name, const std::string& utf8)
    {
        ASSERT_TRUE(qz::WriteFileAtomic(product / name, qz::ToCp932(utf8)));
    }
    std::vector<std::string> Patients()
    {
        return rows("SELECT KANJYAID, SHIMEI, SHIMEIKANA, SEX, IFNULL(BIRTHYMD,''), IFNULL(KOMOKU01,''),"
                    " IFNULL(KOMOKU02,''), IFNULL(KOMOKU08,'') FROM T_KANJYA ORDER BY KANJYAID");
    }
    std::string ReadBack()
    {
        const fs::path script = dir.root() / "read.py", out = dir.root() / "read.txt";
        std::ofstream(script) << kReader;
        const std::string cmd = "/usr/bin/python3 " + script.string() + " " + dir.root().string() + " > " +
                                out.string() + " 2>&1";
        const int rc = std::system(cmd.c_str());
        std::string text;
        qz::ReadFileBytes(out, text);
        return rc == 0 ? text : "failed: " + text;
    }
};

} // namespace

TEST(ListRules, BirthDatesAndSexWords)
{
    const std::pair<const char*, const char*> births[] = {
        {"1980/1/5", "19800105"}, {" 1980-1-5 ", "19800105"}, {"19800105", "19800105"},
        {"1980/1", "1980/1"},      {"198/a/5", "0198a05"},     {"", ""},
    };
    for (auto [in, want] : births) EXPECT_EQ(ListBirthDate(in), want) << in;
    struct Sex {
        const char* in;
        bool seiEmpty;
        const char* want;
    };
    const Sex sexes[] = {
        {" 男.", false, "1"}, {"女性", false, "2"}, {"オス", false, "1"}, {"猫", false, "2"},
        {"M", false, "M"},    {"f", false, "f"},    {"性", true, ""},     {"性", false, "性"},
    };
    for (const Sex& s : sexes) EXPECT_EQ(ListSexWord(s.in, s.seiEmpty), s.want) << s.in;
}

// A line too short to be a record and a line without a patient ID are kept as read in the
// quarantine folder, with a log line; the good line beside them is stored.
TEST_F(ListTest, LinesWithoutAPatientAreKeptAside)
{
    struct List {
        const char* name;
        std::string good, shortLine, noId;
        ListRun (*read)(qz::sql::Database&, const ListSetup&, InstrumentPatientFiles&);
    };
    const List lists[] = {
        {"name.csv", "7,カナ,名,1980/1/5,,男", "8,カナ,名", ",カナ,空,1980/1/5,,男",
         [](qz::sql::Database& d, const ListSetup& s, InstrumentPatientFiles&) { return NameCsvRead(d, s); }},
        {"uke.csv", "7,カナ,男,名", "8,カナ", ",カナ,男,空", UkeCsvRead},
    };
    for (const List& l : lists) {
        SCOPED_TRACE(l.name);
        Fresh();
        ASSERT_TRUE(qz::WriteFileAtomic(product / l.name,
                                        qz::ToCp932(l.good + "\r\n" + l.shortLine + "\r\n\r\n" + l.noId + "\r\n")));
        l.read(db, setup, files);
        l.read(db, setup, files);
        EXPECT_EQ(rows("SELECT KANJYAID FROM T_KANJYA"), (std::vector<std::string>{"7"}));
        std::string kept;
        EXPECT_TRUE(qz::ReadFileBytes(local / "Quarantine" / "Patient" / l.name, kept));
        EXPECT_EQ(kept, qz::ToCp932(l.shortLine + "\r\n" + l.noId + "\r\n"));
        ASSERT_FALSE(logged.empty());
        EXPECT_NE(logged.back().find("取込まなかった患者行を退避"), std::string::npos) << logged.back();
        fs::remove(product / l.name);
    }
}

// A later list of the same name keeps its lines beside the first copy (the next free name), never
// over it. Lines that cannot be kept (the quarantine folder cannot be made) leave the list untaken:
// the short list stays in the data folder, the register is not marked as read, and the run once
// that is put right keeps them.
TEST_F(ListTest, KeptLinesNeverReplaceEarlierOnesAndAListWhoseLinesCannotBeKeptStays)
{
    const fs::path quarantine = local / "Quarantine" / "Patient";
    auto kept = [&](const std::string& name) {
        std::string bytes;
        EXPECT_TRUE(qz::ReadFileBytes(quarantine / name, bytes)) << name;
        return qz::FromCp932(bytes);
    };
    struct List {
        const char* name;
        std::string good, noId;
        ListRun (*read)(qz::sql::Database&, const ListSetup&, InstrumentPatientFiles&);
    };
    const List lists[] = {
        {"name.csv", "7,カナ,名,1980/1/5,,男", ",カナ,空,1980/1/5,,男",
         [](qz::sql::Database& d, const ListSetup& s, InstrumentPatientFiles&) { return NameCsvRead(d, s); }},
        {"uke.csv", "7,カナ,男,名", ",カナ,男,空", UkeCsvRead},
    };
    for (const List& l : lists) {
        SCOPED_TRACE(l.name);
        auto take = [&](const std::string& text) {
            setup.memory = std::make_shared<ListMemory>();
            Put(l.name, text);
            l.read(db, setup, files);
            return l.read(db, setup, files);
        };
        Fresh();
        take(l.good + "\r\n" + l.noId + "\r\n");
        take(l.good + "\r\n" + l.noId + "二\r\n");
        EXPECT_EQ(kept(l.name), l.noId + "\r\n");
        EXPECT_EQ(kept(fs::path(l.name).stem().string() + "_1.csv"), l.noId + "二\r\n");

        Fresh();
        fs::create_directories(quarantine.parent_path());
        ASSERT_TRUE(qz::WriteFileAtomic(quarantine, "a file where the folder goes"));
        EXPECT_TRUE(take(l.good + "\r\n" + l.noId + "\r\n").failed);
        ASSERT_FALSE(logged.empty());
        EXPECT_NE(logged.back().find("退避できません"), std::string::npos) << logged.back();
        fs::remove(quarantine);
        EXPECT_FALSE(l.read(db, setup, files).failed);
        EXPECT_EQ(kept(l.name), l.noId + "\r\n");
        EXPECT_FALSE(fs::exists(local / "uke.csv"));
        EXPECT_EQ(rows("SELECT KANJYAID FROM T_KANJYA"), (std::vector<std::string>{"7"}));
        fs::remove(product / l.name);
    }
}

TEST_F(ListTest, NameCsvIsReadOnlyWhenItChanged)
{
    Put("name.csv", "00123,ヤマダ タロウ,山田 太郎,1980/1/5,東京,男\r\n"
                    "P2,スズキ,鈴木 花子,1990-2-3,, 女.\r\n"
                    "P3,エム,エム,,,M\r\n"
                    "too,short,line,,\r\n");
    const std::vector<std::string> want = {"00123|山田 太郎|ヤマダ タロウ|1|19800105|||東京",
                                           "P2|鈴木 花子|スズキ|2|19900203|||", "P3|エム|エム|M||||"};

    // The first run only sees it (the product may still be writing it); a database that cannot
    // take the rows leaves the register to be read again.
    {
        qz::sql::Database bare(dir.root() / "bare.hvm");
        const ListRun first = NameCsvRead(bare, setup);
        EXPECT_TRUE(first.waiting);
        EXPECT_FALSE(first.failed);
        EXPECT_TRUE(NameCsvRead(bare, setup).failed);
        EXPECT_FALSE(fs::exists(local / "name.csv"));
    }
    EXPECT_EQ(NameCsvRead(db, setup).stored, 3);
    EXPECT_EQ(Patients(), want);
    EXPECT_EQ(NameCsvRead(db, setup).stored, 0);

    // A newer time stamp (once it stays), or the local copy removed (the menu item), reads it again.
    fs::last_write_time(product / "name.csv", fs::last_write_time(product / "name.csv") + std::chrono::seconds(2));
    EXPECT_TRUE(NameCsvRead(db, setup).waiting);
    EXPECT_EQ(NameCsvRead(db, setup).stored, 3);
    EXPECT_EQ(NameCsvRead(db, setup).stored, 0);
    fs::remove(local / "name.csv");
    EXPECT_EQ(NameCsvRead(db, setup).stored, 3);
    EXPECT_TRUE(fs::exists(product / "name.csv"));

    // Not located: nothing to read.
    fs::remove(local / "name.csv");
    EXPECT_EQ(NameCsvRead(db, ListSetup{{}, local, false, {}, {}}).stored, 0);
}

TEST_F(ListTest, ReceptionAndRecentPatientsGoToEverySlotThatReadsPatientFiles)
{
    fs::create_directories(in);
    fs::create_directories(rosyu);
    // A 2200 slot whose folder is missing is passed over: the 2160 slot after it still gets every patient.
    const fs::path in2 = dir.root() / "in2";
    fs::create_directories(in2);
    setup.instruments = {{"1900", in, rosyu}, {"2200", {}, rosyu}, {"2160", in, {}}, {"2200", {}, dir.root() / "missing"},
                         {"2160", in2, {}}};
    qz::db::KanjyaSave(db, "002", "鈴木", "スズキ", "2", "", "");
    Put("uke.csv", "001,ヤマダ,男,山田 & <太郎>\r\n002,スズキ,性,鈴木\r\n");
    Put("recent_namel.csv", "003,サトウ,佐藤,1975/3/9,x,女\r\n");

    EXPECT_EQ(UkeCsvRead(db, setup, files).stored, 0);  // first seen: may still be written
    EXPECT_EQ(RecentNameCsvRead(db, setup, files).stored, 0);
    EXPECT_EQ(UkeCsvRead(db, setup, files).stored, 2);
    EXPECT_EQ(RecentNameCsvRead(db, setup, files).stored, 1);
    for (const char* f : {"uke.csv", "recent_namel.csv"}) {
        EXPECT_FALSE(fs::exists(product / f)) << f;
        EXPECT_FALSE(fs::exists(local / f)) << f;
    }
    // "性" is no sex: the stored one stays.
    EXPECT_EQ(Patients(), (std::vector<std::string>{"001|山田 & <太郎>|ヤマダ|1||||", "002|鈴木|スズキ|2||||",
                                                    "003|佐藤|サトウ|2|19750309|||"}));
    EXPECT_EQ(ReadBack(),
              "xml PDATA_20261217_102030_0001 001 山田 & <太郎> ヤマダ MALE -\n"
              "xml PDATA_20261217_102030_0003 002 鈴木 スズキ - -\n"
              "xml PDATA_20261217_102030_0005 003 佐藤 サトウ FEMALE 1975/03/09\n"
              "csv PDATA_2026121710203000001.csv 001|ヤマダ|山田 & <太郎>||1||||||\n"
              "csv PDATA_2026121710203000001_1.csv 003|サトウ|佐藤|1975/03/09|2||||||\n"
              "csv PDATA_2026121710203000002.csv 002|スズキ|鈴木||3||||||\n");
    EXPECT_EQ(files.xmlSequence(), 6);
    std::size_t xmlIn2 = 0;
    for (const auto& e : fs::directory_iterator(in2 / "PDATA" / "DATA")) xmlIn2 += e.path().extension() == ".xml";
    EXPECT_EQ(xmlIn2, 3u);
    EXPECT_EQ(logged.size(), 3u);   // the missing folder, once per patient

    // Placed first, the missing folder still leaves the later slots their files.
    setup.instruments = {{"2200", {}, dir.root() / "missing"}, {"2160", in, {}}, {"2200", {}, rosyu}};
    Put("uke.csv", "004,タナカ,男,田中\r\n");
    EXPECT_EQ(UkeCsvRead(db, setup, files).stored, 0);
    EXPECT_EQ(UkeCsvRead(db, setup, files).stored, 1);
    EXPECT_EQ(files.xmlSequence(), 7);
    const std::string back = ReadBack();
    EXPECT_NE(back.find("xml PDATA_20261217_102030_0007 004 田中 タナカ MALE -\n"), std::string::npos) << back;
    EXPECT_NE(back.find(".csv 004|タナカ|田中||1||||||\n"), std::string::npos) << back;
}

// Every text of the instrument's XML is written as XML text, the birth date too: its file stays a
// document the instrument can read.
TEST_F(ListTest, TheInstrumentsXmlHoldsEveryTextAsWritten)
{
    fs::create_directories(in);
    files.Write({{"2160", in, {}}}, ListPatient{"0&1", "山田 <太郎>", "ヤマダ", "1", "19&0<105"}, 1);
    EXPECT_EQ(ReadBack(), "xml PDATA_20261217_102030_0001 0&1 山田 <太郎> ヤマダ MALE 19&0/<1/05\n");
}

TEST_F(ListTest, AListTheDatabaseCouldNotTakeIsKeptAndStoredNextRun)
{
    setup.animal = true;
    Put("uke.csv", "A1,ポチ,オス,ポチ\r\n");
    {
        qz::sql::Database bare(dir.root() / "bare.hvm");
        EXPECT_FALSE(UkeCsvRead(bare, setup, files).failed);  // first seen
        EXPECT_TRUE(UkeCsvRead(bare, setup, files).failed);
    }
    EXPECT_FALSE(fs::exists(product / "uke.csv"));
    EXPECT_TRUE(fs::exists(local / "uke.csv"));

    // The next run stores the kept list first; the product's new one once it stayed the same.
    Put("uke.csv", "A2,タマ,メス,タマ\r\n");
    EXPECT_EQ(UkeCsvRead(db, setup, files).stored, 1);
    EXPECT_EQ(UkeCsvRead(db, setup, files).stored, 1);
    EXPECT_FALSE(fs::exists(local / "uke.csv"));
    // Animal mode: KOMOKU01 the sex field as written, KOMOKU02 the name.
    EXPECT_EQ(Patients(), (std::vector<std::string>{"A1|ポチ|ポチ|1||オス|ポチ|", "A2|タマ|タマ|2||メス|タマ|"}));
}

TEST_F(ListTest, AListStillBeingWrittenWaitsUntilItStaysTheSame)
{
    for (const char* name : {"uke.csv", "name.csv"}) {
        SCOPED_TRACE(name);
        auto read = [&] { return std::string(name) == "uke.csv" ? UkeCsvRead(db, setup, files) : NameCsvRead(db, setup); };
        Put(name, "W1,ダブ,ダブ,,,男\r\n");
        EXPECT_EQ(read().stored, 0);
        {
            std::ofstream more(product / name, std::ios::app | std::ios::binary);
            more << qz::ToCp932("W2,ダブ,ダブ,,,男\r\n");
        }
        EXPECT_EQ(read().stored, 0);  // grew since the previous run
        EXPECT_EQ(read().stored, 2);  // the whole list, once it stayed the same
    }
}

// Each list as the product may really leave it: lines ended by a lone CR are read as lines, and a
// byte that is not Shift_JIS keeps the whole list out (a stored name never turns into garbage),
// the list set aside (the register: a copy of it) with its reason.
TEST_F(ListTest, EveryListReadsLoneCrLinesAndSetsAsideBytesThatAreNotShiftJis)
{
    struct List {
        const char* name;
        std::string (*line)(const std::string& id, const std::string& name);
        ListRun (*read)(qz::sql::Database&, const ListSetup&, InstrumentPatientFiles&);
    };
    const List lists[] = {
        {"name.csv", [](const std::string& id, const std::string& n) { return id + ",カナ," + n + ",1980/1/5,,男"; },
         [](qz::sql::Database& d, const ListSetup& s, InstrumentPatientFiles&) { return NameCsvRead(d, s); }},
        {"uke.csv", [](const std::string& id, const std::string& n) { return id + ",カナ,男," + n; }, UkeCsvRead},
        {"recent_namel.csv", [](const std::string& id, const std::string& n) { return id + ",カナ," + n + ",1980/1/5,,男"; },
         RecentNameCsvRead},
    };
    for (const List& l : lists) {
        SCOPED_TRACE(l.name);
        Fresh();
        qz::db::KanjyaSave(db, "100", "山田太郎", "ヤマダ", "1", "", "");
        auto twice = [&] {
            l.read(db, setup, files);
            return l.read(db, setup, files);
        };

        ASSERT_TRUE(qz::WriteFileAtomic(product / l.name, qz::ToCp932(l.line("100", "山田一郎") + "\r" +
                                                                      l.line("101", "二郎") + "\r" + l.line("102", "三郎") + "\r")));
        EXPECT_EQ(twice().stored, 3);
        EXPECT_EQ(rows("SELECT KANJYAID || '|' || SHIMEI FROM T_KANJYA ORDER BY 1"),
                  (std::vector<std::string>{"100|山田一郎", "101|二郎", "102|三郎"}));

        db.exec("DELETE FROM T_KANJYA");
        fs::remove_all(local);
        fs::create_directories(local);
        qz::db::KanjyaSave(db, "100", "山田太郎", "ヤマダ", "1", "", "");
        std::string bytes = qz::ToCp932(l.line("100", "山田太郎") + "\r\n" + l.line("103", "四郎") + "\r\n");
        bytes.insert(bytes.find(qz::ToCp932("田太郎")), "\x81\x20");
        ASSERT_TRUE(qz::WriteFileAtomic(product / l.name, bytes));
        const ListRun run = twice();
        EXPECT_TRUE(run.setAside);
        EXPECT_EQ(run.stored, 0);
        EXPECT_EQ(rows("SELECT KANJYAID || '|' || SHIMEI FROM T_KANJYA ORDER BY 1"),
                  (std::vector<std::string>{"100|山田太郎"}));
        std::string aside;
        EXPECT_TRUE(qz::ReadFileBytes(local / "Quarantine" / "Patient" / l.name, aside));
        EXPECT_EQ(aside, bytes);
        ASSERT_FALSE(logged.empty());
        EXPECT_NE(logged.back().find("文字コードが不正"), std::string::npos) << logged.back();
        fs::remove(product / l.name);
    }
}

// A reception list copied over a share that stalls at a line end longer than the quiet time is taken
// at the stall: the product, on another machine, is invisible here. It then writes the rest into the
// file it kept open, or reopens the name and appends. Nothing is lost: the list is held until it
// stayed as it was read, and what came after is taken as a list of its own and said. A hold left by
// a run that was killed is put back at the next start and read again (the upsert makes it harmless).
TEST_F(ListTest, AListStalledPastTheQuietTimeLosesNothing)
{
    std::int64_t seconds = 0;
    setup.ready = qz::ReadyFiles::Sound();
    setup.seconds = [&seconds] { return seconds; };
    auto runFor = [&](std::int64_t span) {
        for (const std::int64_t end = seconds + span; seconds < end; ++seconds) UkeCsvRead(db, setup, files);
    };
    auto productEmpty = [&] { return fs::is_empty(product) && !fs::exists(local / "uke.csv"); };
    const std::vector<std::string> first{"001|山田|ヤマダ|1||||"};
    for (const char* how : {"handle kept", "reopened", "killed"}) {
        SCOPED_TRACE(how);
        const std::string kind = how;
        Fresh();
        Put("uke.csv", "001,ヤマダ,男,山田\r\n");
        const std::uint64_t inode = qz::FileMarkOf(product / "uke.csv")->inode;
        runFor(7);
        ASSERT_EQ(Patients(), first) << "not taken at the stall";
        const std::string rest = qz::ToCp932("002,スズキ,女,鈴木\r\n");
        if (kind == "handle kept") {
            // The writer's handle follows its file wherever the reader moved it.
            ASSERT_TRUE(qz::test::AppendByInode(dir.root(), inode, rest)) << "the list was removed at once after its read";
        } else if (kind == "reopened") {
            std::ofstream(product / "uke.csv", std::ios::app | std::ios::binary) << rest;
        } else {
            db.exec("DELETE FROM T_KANJYA");
            setup.memory = std::make_shared<ListMemory>();   // the next start
        }
        runFor(20);
        EXPECT_EQ(Patients(), kind == "killed" ? first : (std::vector<std::string>{first[0], "002|鈴木|スズキ|2||||"}));
        if (kind == "handle kept") {
            EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& l) {
                return l.find("読込後に追加された") != std::string::npos;
            })) << "what came after was not said";
        }
        EXPECT_TRUE(productEmpty());
    }
}
