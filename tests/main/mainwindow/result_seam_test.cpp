// The road of one result between the capture programs' writer and the main program: records made by
// the capture programs' own writer, handed over by their own hand-over, imported by the main
// program's import and read back by the stores' readers. Field by field, what the writer puts in a
// line must arrive in the column the readers take it from.
#include "main/mainwindow/ResultImport.h"

#include "base/database/KensaHead.h"
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/CaptureContext.h"
#include "capture/common/ResultFile.h"
#include "capture/common/ResultRecord.h"
#include "main/database/KensaRows.h"
#include "main/mainwindow/lists/ResultRows.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qz::mainwindow;
using qz::capture::ResultRecord;

namespace {

struct SeamFixture : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    qz::sql::Database db;
    qz::capture::CaptureProcess process;
    qz::capture::CaptureContext ctx;
    ImportConfig config;
    std::vector<std::string> logs;

    void SetUp() override
    {
        fs::create_directories(data);
        db = qz::sql::Database(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
        qz::db::CreateResultsSchema(db);
        process.now = [] { return qz::capture::LocalTime{2026, 12, 15, 14, 5, 33}; };
        ctx.process = &process;
        ctx.mcd = "0490";
        ctx.slot = "1";
        ctx.baseFolder = data.string();
        ctx.jyusinWKPath = (data / "QZ_CommWK").string();
        ctx.jyusinDataPath = (data / "QZ_CommOut").string();
        ctx.jyusinDataPath2 = (data / "QZ_CommOut2").string();
        ctx.settings.name = "XN-350";
        fs::create_directories(ctx.jyusinWKPath);
        fs::create_directories(ctx.jyusinDataPath);
        config.handOver = ctx.jyusinDataPath;
        config.asideFolder = data / "QZ_CommOutNG";
        config.slotTable[1] = {"0490", "0", "0", "", ""};
    }

    // Writes the records as one result file through the capture programs' hand-over.
    void HandOver(const std::vector<ResultRecord>& records)
    {
        qz::capture::ResultFile file(ctx);
        for (const ResultRecord& r : records) file.Add(r);
        ASSERT_TRUE(file.HandOver(qz::capture::EmptyRule::Skip).ok);
    }
    void HandOverLine(const std::string& line)
    {
        qz::capture::ResultFile file(ctx);
        file.AddLine(line);
        ASSERT_TRUE(file.HandOver(qz::capture::EmptyRule::Skip).ok);
    }
    std::vector<std::string> sent;
    qz::db::RackTable* rack = nullptr;

    ImportSummary Import()
    {
        ImportHooks hooks;
        hooks.log = [this](const std::string& m) { logs.push_back(m); };
        hooks.send = [this](const std::string& key) {
            sent.push_back(key);
            return 0;
        };
        hooks.rack = rack;
        ResultImporter importer(db, hooks);
        importer.Run(config);  // the first scan sees the files, the next takes them
        return importer.Run(config);
    }
    std::vector<std::string> Keys()
    {
        std::vector<std::string> keys;
        qz::sql::Statement st(db, "SELECT KEYNO FROM T_KENSAHEAD ORDER BY KEYNO");
        while (st.step()) keys.push_back(st.text(0));
        return keys;
    }
    std::string Head(const std::string& key, const std::string& column)
    {
        qz::sql::Statement st(db, "SELECT IFNULL(" + column + ", '<null>') FROM T_KENSAHEAD WHERE KEYNO = ?");
        st.bind(1, key);
        return st.step() ? st.text(0) : "<none>";
    }
    std::string Body(const std::string& key, int renban, const std::string& column)
    {
        qz::sql::Statement st(db, "SELECT IFNULL(" + column +
                                      ", '<null>') FROM T_KENSABODY WHERE KEYNO = ? AND CAST(RENBAN AS INTEGER) = ?");
        st.bind(1, key);
        st.bind(2, std::to_string(renban));
        return st.step() ? st.text(0) : "<none>";
    }
    ResultRecord Record()
    {
        ResultRecord r = qz::capture::NewResultRecord(ctx);
        r.kensaYmd = "20261215";
        r.kensaHm = "140533";
        r.kanjyaId = "123";
        r.kensaCd = "0490010";
        r.kensaName = "WBC";
        r.kensaDt = "5.2";
        return r;
    }
};

// Every field of the record, written by the writer, lands in the column the record's table names.
TEST_F(SeamFixture, EveryFieldArrivesInItsColumn)
{
    ctx.entryKey = "E77";
    ResultRecord r = Record();
    r.kensaYmd = "261215";      // a two-digit year becomes 2026
    r.kensaHm = "";             // no time: "000000"
    r.kanjyaId = " 00123 ";     // trimmed, number form
    r.kentaiNo = "12";          // six digits at least
    r.ijyoFlg = "L";
    r.kijyunFrom = "9";
    r.kijyunTo = "21";
    r.option = "前";
    r.kensaDt = "<0.3";
    r.tani = "mg/dL";
    r.gazouFile = ctx.jyusinDataPath2 + "/0490-R-2026121514053300001~QZB.csv";
    r.extra = "追加";
    r.comment = "測定範囲以下,再検";
    r.more = {"備考", "t21", "t22", "t23", "t24", "t25"};
    ResultRecord second = Record();
    second.kensaCd = "0490020";
    second.kensaName = "CRP";
    second.kensaDt = ">20";
    second.ijyoFlg = "H";
    HandOver({r, second});
    Import();

    const auto keys = Keys();
    ASSERT_EQ(keys.size(), 1u);
    const std::string k = keys[0];
    struct Cell { std::string column, expected; };
    const Cell head[] = {
        {"KENSAYMD", "20261215"}, {"KENSAHM", "000000"}, {"KOMOKU04", "E77"}, {"KANJYAID", "123"},
        {"KENSAKIKICD", "0490"}, {"KENSAKIKINAME", "XN-350"}, {"KENTAINO", "000012"},
        {"GAZOUFILE", r.gazouFile}, {"KOMOKU01", "追加"}, {"KOMOKU02", "備考"}, {"STATUS", "20"},
        {"DELETEFLG", "0"}, {"HENKOYMD", ""}, {"ERRMSG", ""},
    };
    for (const Cell& c : head) EXPECT_EQ(Head(k, c.column), c.expected) << c.column;
    EXPECT_EQ(Head(k, "TOROKUYMD").size(), 14u);
    const Cell item[] = {
        {"KENSACD", "0490010"}, {"KENSANAME", "WBC"}, {"IJYOFLG", "L"}, {"KIJYUNFROM", "9"}, {"KIJYUNTO", "21"},
        {"OPTION", "前"}, {"KENSADT", "＜0.3"}, {"TANI", "mg/dL"}, {"KAISYA", "HVM"}, {"KOMOKU07", "追加"},
        {"KOMOKU01", "測定範囲以下，再検"}, {"KOMOKU02", "t21"}, {"KOMOKU03", "t22"}, {"KOMOKU04", "t23"},
        {"KOMOKU05", "t24"}, {"KOMOKU06", "t25"}, {"RENBAN", "0001"},
    };
    for (const Cell& c : item) EXPECT_EQ(Body(k, 1, c.column), c.expected) << c.column;
    EXPECT_EQ(Body(k, 2, "KENSADT"), "＞20");
    EXPECT_EQ(Body(k, 2, "IJYOFLG"), "H");
    EXPECT_EQ(Body(k, 2, "RENBAN"), "0002");

    // The stores' own readers see the same.
    auto h = qz::db::KensaHeadRead(db, k);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kensaYmd, "20261215");
    EXPECT_EQ(h->kanjyaId, "123");
    EXPECT_EQ(h->komoku04, "E77");
    auto items = qz::db::KensaBodyRead(db, k);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].value, "＜0.3");
    EXPECT_EQ(items[0].komoku01, "測定範囲以下，再検");
    EXPECT_TRUE(fs::is_empty(ctx.jyusinDataPath));
}

// A carrier line (the side file's path only) makes the header alone, whichever item writer the
// slot's order link chooses; an error line makes the status-99 header.
TEST_F(SeamFixture, CarrierAndErrorLines)
{
    int patient = 50;
    for (const std::string orderPt : {"0", "2", "5", "6"}) {
        SCOPED_TRACE("OrderPT " + orderPt);
        config.slotTable[1].orderPt = orderPt;
        ResultRecord carrier = qz::capture::NewResultRecord(ctx);
        carrier.kensaYmd = "20261215";
        carrier.kensaHm = "140533";
        carrier.kanjyaId = std::to_string(++patient);
        carrier.gazouFile = ctx.jyusinDataPath2 + "/0490-R-2026121514053300002~QZB.csv";
        HandOver({carrier});
        Import();
        const std::string k = Keys().back();
        EXPECT_EQ(Head(k, "GAZOUFILE"), carrier.gazouFile);
        EXPECT_EQ(Head(k, "KANJYAID"), std::to_string(patient));
        EXPECT_TRUE(qz::db::KensaBodyRead(db, k).empty());
    }

    HandOverLine(qz::capture::ErrorLine(ctx, "受信データなし。"));
    Import();
    const std::string k = Keys().back();
    EXPECT_EQ(Head(k, "STATUS"), "99");
    EXPECT_EQ(Head(k, "ERRMSG"), "ERROR:受信データなし。");
    EXPECT_EQ(Head(k, "KENSAKIKICD"), "0490");
    EXPECT_EQ(Head(k, "KENSAKIKINAME"), "XN-350");
    EXPECT_EQ(Head(k, "KENSAYMD").size(), 8u);
    EXPECT_EQ(Head(k, "KENSAHM").size(), 6u);
}

// Text that reaches the writer in a form other than UTF-8 (bytes an instrument sent, passed on
// undecoded) must not eat the commas between fields.
TEST_F(SeamFixture, UndecodedBytesInAFieldDoNotShiftTheFields)
{
    ResultRecord r = Record();
    r.kensaName = "\xFA";        // a CP932 lead byte alone
    r.tani = "\xC3";             // a half-width kana byte (a UTF-8 lead byte without its tail)
    r.comment = "\xE3\x81";      // a cut UTF-8 sequence
    HandOver({r});
    Import();
    const auto keys = Keys();
    ASSERT_EQ(keys.size(), 1u) << (logs.empty() ? "" : logs.back());
    EXPECT_EQ(Body(keys[0], 1, "KENSACD"), "0490010");
    EXPECT_EQ(Body(keys[0], 1, "KENSADT"), "5.2");
    EXPECT_EQ(Body(keys[0], 1, "KAISYA"), "HVM");
    EXPECT_EQ(Body(keys[0], 1, "KOMOKU07"), "");
}

// Dates that some instruments' parsers pass on as the instrument wrote them arrive in the form the
// lists and look-ups select on, so the record shows in that day's list.
TEST_F(SeamFixture, DatesInTheWritersFormsAreStoredAsYmd)
{
    struct Case { std::string written, stored; } cases[] = {
        {"20261215", "20261215"}, {"261216", "20261216"}, {"2026/12/17", "20261217"}, {"2026-12-18", "20261218"},
        {" 2026/12/19", "20261219"}, {"2026/1/5", "20260105"}, {"2026.12.20", "20261220"},
    };
    int patient = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ResultRecord r = Record();
        r.kensaYmd = c.written;
        r.kanjyaId = std::to_string(++patient);
        HandOver({r});
        Import();
        ASSERT_EQ(Keys().size(), static_cast<size_t>(patient)) << (logs.empty() ? "" : logs.back());
        const std::string k = Keys().back();
        EXPECT_EQ(Head(k, "KENSAYMD"), c.stored);
        const auto list = qz::lists::FillResultList(db, qz::lists::ListKind::Today, {}, c.stored);
        ASSERT_EQ(list.rows.size(), 1u);
        EXPECT_EQ(list.rows[0].keyNo, k);
        EXPECT_EQ(list.rows[0].kanjyaId, std::to_string(patient));
    }
    // Not a date in any form: kept aside, nothing stored.
    for (const std::string bad : {"2026/13/01", "12.34", "2026/12"}) {
        SCOPED_TRACE(bad);
        ResultRecord r = Record();
        r.kensaYmd = bad;
        HandOver({r});
        Import();
        EXPECT_EQ(Keys().size(), static_cast<size_t>(patient));
    }
    // "00000000" is what a parser writes when the instrument sent no date: such a result is stored.
    ResultRecord undated = Record();
    undated.kensaYmd = "00000000";
    undated.kanjyaId = std::to_string(++patient);
    HandOver({undated});
    Import();
    ASSERT_EQ(Keys().size(), static_cast<size_t>(patient));
    EXPECT_EQ(Head(Keys().back(), "KENSAYMD"), "00000000");
}

// Instrument 2360 names its sample's rack and position in fields 27 and 28: the files of one sample
// gather in one record, another rack's sample gets its own.
TEST_F(SeamFixture, RackFieldsOf2360GatherOneSample)
{
    ctx.mcd = "2360";
    config.slotTable[1] = {"2360", "0", "0", "", ""};
    auto sample = [&](const std::string& item, const std::string& rack, const std::string& pos) {
        ResultRecord r = Record();
        r.kensaCd = "2360" + item;
        r.kensaName = item;
        r.more = {"", "", "", "", "", "", "", rack, pos};
        return r;
    };
    HandOver({sample("010", "R01", "3")});
    Import();
    HandOver({sample("020", "R01", "3")});
    Import();
    HandOver({sample("010", "R02", "3")});
    Import();
    const auto keys = Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(Head(keys[0], "KOMOKU10"), "R01");
    EXPECT_EQ(Head(keys[0], "KOMOKU11"), "3");
    const auto items = qz::db::KensaBodyRead(db, keys[0]);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].code, "2360010");
    EXPECT_EQ(items[1].code, "2360020");
    EXPECT_EQ(Head(keys[1], "KOMOKU10"), "R02");
}

// A hand-over across file systems leaves a hidden temporary file in the hand-over folder until it
// commits: the import never takes it for a result file.
TEST_F(SeamFixture, AHandOverInProgressIsNotImported)
{
    qz::capture::ResultFile file(ctx);
    file.Add(Record());
    const auto work = qz::capture::WriteWorkFile(ctx, file.Lines());
    ASSERT_TRUE(work.ok);
    qz::capture::CopyToHandOver(ctx, work.workPath, [](qz::capture::CopyStep s) {
        return s == qz::capture::CopyStep::TempWritten;
    });
    ASSERT_FALSE(fs::is_empty(ctx.jyusinDataPath));
    Import();
    EXPECT_TRUE(Keys().empty());
    EXPECT_FALSE(fs::is_empty(ctx.jyusinDataPath));
    EXPECT_FALSE(fs::exists(config.asideFolder));
}

// The automatic send goes by the patient the record was stored with: in rack mode that is the
// patient entered for the rack position, not the ID the instrument sent.
TEST_F(SeamFixture, AutomaticSendGoesByTheStoredPatient)
{
    config.slotTable[1] = {"0490", "0", "4", "0", ""};
    qz::db::RackTable table;
    table.ids[3] = "4711";
    rack = &table;
    auto atPosition = [&](const std::string& instrumentId) {
        ResultRecord r = Record();
        r.kanjyaId = instrumentId;
        r.more = {"", "", "", "", "", "", "3"};  // field 26: rack position 3
        return r;
    };
    HandOver({atPosition("0")});
    Import();
    HandOver({atPosition("999")});  // the position's entry is used up: no patient
    Import();
    const auto keys = Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(Head(keys[0], "KANJYAID"), "4711");
    EXPECT_EQ(Head(keys[1], "KANJYAID"), "");
    EXPECT_EQ(sent, std::vector<std::string>{keys[0]});
    EXPECT_EQ(Head(keys[0], "STATUS"), "30");
    EXPECT_EQ(Head(keys[1], "STATUS"), "20");
}

// A second examination of the day gets the same-day letter also from an instrument that gives no
// time: the header is stored with "000000" and the check sees that time.
TEST_F(SeamFixture, SameDayLetterWithoutATime)
{
    config.ymdAdd = "2";  // letters from "a" on, the first record included
    for (int i = 0; i < 2; ++i) {
        // A parser's own line leaves the time empty; the second examination has its own value
        // (the same text again would be a resend).
        ResultRecord r = Record();
        if (i == 1) r.kensaDt = "5.3";
        std::string line = qz::capture::FormatResultRecord(ctx, r);
        ASSERT_EQ(line.substr(8, 8), ",140533,");
        HandOverLine(line.erase(9, 6));
        Import();
    }
    const auto keys = Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(Head(keys[0], "KENSAHM"), "000000");
    EXPECT_EQ(Head(keys[0], "KOMOKU03"), "a");
    EXPECT_EQ(Head(keys[1], "KOMOKU03"), "b");
}

} // namespace
