#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>

#include "base/database/Kanjya.h"
#include "main/database/KensaEdit.h"
#include "main/database/PendingSends.h"
#include "main/send/DataSend.h"
#include "main/send/core/WriterRegistry.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

// Writers that record their calls and return preset codes.
struct FakeWriters {
    WriterRegistry reg;
    std::vector<std::string> calls;
    std::vector<std::string> kikiSeen;
    std::map<std::string, SendResultCode> codes;

    explicit FakeWriters(std::vector<std::string> names)
    {
        for (const auto& n : names)
            reg.Add(n, [this, n](SendContext& c) {
                calls.push_back(n + (c.patientIdText.empty() ? "" : ":" + c.patientIdText));
                kikiSeen.push_back(c.kikiCd);
                if (n == "QUALISEdit2") c.kikiCd = "9999";   // a writer cannot change what later ones see
                auto it = codes.find(n);
                return it == codes.end() ? SendResultCode(0) : it->second;
            });
    }
};

class DataSendTest : public ::testing::Test {
protected:
    DataSendTest()
        : fake({"QZ_BASEEDIT", "QZ_BASEEDIT2", "QZ_BASEEDIT2675", "WOLFEdit", "AstroEdit", "AstroEdit2",
                "YuyamaEdit", "YuyamaEdit2", "QUALISEdit", "QUALISEdit2", "FujitsuEdit", "IPPOEdit",
                "KenshinEdit", "Kenshin2Edit", "MedicomEdit", "DynaEdit"})
    {
        fx.env.writers = &fake.reg;
    }
    SendResultCode Send(const std::string& key = "00000001", const std::string& mode = "1")
    {
        return DataSend(fx.env, key, mode);
    }
    void On(const char* section, const char* value = "1") { fx.settings.Set(section, "Output", value); }
    // WOLF and IPPO on, and record 00000001 of patient 123 stored; IPPO will fail with 17.
    void WolfAndFailingIppo()
    {
        qz::db::CreatePendingSendsTable(fx.db);
        On("WOLF");
        On("IPPO");
        fx.AddHeader("00000001", "0120", "123", "20260304");
        fake.codes = {{"IPPOEdit", 17}};
    }

    SendFixture fx;
    FakeWriters fake;
};

} // namespace

TEST_F(DataSendTest, EntryChecks)
{
    EXPECT_EQ(Send("99999999"), 2);
    fx.AddHeader("00000001", "0120", "123", "20260304");
    fx.SetHeaderNull("00000001", "KENSAKIKICD");
    EXPECT_EQ(Send(), 1);
    fx.SetHeader("00000001", "KENSAKIKICD", "  ");
    EXPECT_EQ(Send(), 1);
    fx.SetHeader("00000001", "KENSAKIKICD", "0120");
    fx.SetHeader("00000001", "KENSAYMD", " ");
    EXPECT_EQ(Send(), 18);
    fx.SetHeader("00000001", "KANJYAID", "");
    EXPECT_EQ(Send(), 3);   // patient ID tested before the date
    fx.SetHeader("00000001", "KANJYAID", "000");
    EXPECT_EQ(Send(), 4);
    fx.SetHeader("00000001", "KENSAYMD", "20260304");
    fx.SetHeader("00000001", "KANJYAID", "A12");
    EXPECT_EQ(Send(), code::NothingSent);   // checks passed, but no target is on
    EXPECT_TRUE(fake.calls.empty());
    // A header query that cannot run fails the instrument-code check.
    fx.db.exec("DROP TABLE T_KENSAHEAD");
    EXPECT_EQ(Send(), 1);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(DataSendTest, LinkRoadsByPatientId)
{
    On("QZ_Base");
    On("WOLF");
    fx.AddHeader("00000001", "0120", "000123", "20260304");
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"QZ_BASEEDIT:123", "WOLFEdit:123"}));

    fake.calls.clear();
    fx.settings.Set("User", "ID0", "1");
    fx.SetHeader("00000001", "KANJYAID", "0");
    fake.codes["QZ_BASEEDIT2"] = 8;
    EXPECT_EQ(Send(), 8);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"QZ_BASEEDIT2"}));

    fake.calls.clear();
    fx.SetHeader("00000001", "KANJYAID", "A12");
    fx.settings.Set("User", "ID0", "0");
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"WOLFEdit"}));
}

TEST_F(DataSendTest, ImageInstrumentsGoOnlyToTheirWriter)
{
    On("WOLF");
    fx.AddHeader("00000001", "2695", "123", "20260304", "30");
    fx.settings.Set("User", "ReSend", "1");
    ResendAnswer no(false);
    fx.env.prompt = &no;
    EXPECT_EQ(Send(), code::NothingSent);
    EXPECT_TRUE(fake.calls.empty());
    On("QZ_Base");
    fake.codes["QZ_BASEEDIT2675"] = 9;
    EXPECT_EQ(Send(), 9);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"QZ_BASEEDIT2675:123"}));
    EXPECT_TRUE(no.asked.empty());
}

TEST_F(DataSendTest, ResendQuestion)
{
    On("WOLF");
    fx.settings.Set("User", "ReSend", "1");
    fx.AddHeader("00000001", "0120", "123", "20260304", "30");
    ResendAnswer cancel(false);
    fx.env.prompt = &cancel;
    EXPECT_EQ(Send(), 0);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(cancel.asked, (std::vector<std::string>{"確認|送信済ですが再度送信しますか。患者ID= 123"}));

    ResendAnswer ok(true);
    fx.env.prompt = &ok;
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fake.calls.size(), 1u);

    fx.SetHeader("00000001", "STATUS", "35");
    ResendAnswer never(false);
    fx.env.prompt = &never;
    Send();
    EXPECT_TRUE(never.asked.empty());
}

TEST_F(DataSendTest, NoOutputListAfterLinkFile)
{
    On("QZ_Base");
    On("WOLF");
    fx.tables.outData = {{"1", "0120"}};
    fx.AddHeader("00000001", "0120", "123", "20260304");
    EXPECT_EQ(Send(), 23);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"QZ_BASEEDIT:123"}));
}

TEST_F(DataSendTest, ResultCodeCombinations)
{
    // The first failure of any writer that ran decides; 15 ("not served") counts as not run.
    struct Case { SendResultCode link, wolf, ippo, kenshin, expected; } cases[] = {
        {0, 0, 0, 0, 0},
        {0, 17, 0, 0, 17},
        {0, 0, 17, 0, 17},
        {9, 0, 0, 0, 9},
        {0, 10, 17, 0, 10},
        {0, 0, 0, 15, 0},
        {0, 0, 8, 15, 8},
    };
    On("QZ_Base");
    On("WOLF");
    On("IPPO");
    On("Kenshin");
    fx.AddHeader("00000001", "0120", "123", "20260304");
    for (const auto& c : cases) {
        fake.codes = {{"QZ_BASEEDIT", c.link}, {"WOLFEdit", c.wolf}, {"IPPOEdit", c.ippo}, {"KenshinEdit", c.kenshin}};
        fake.calls.clear();
        SendReport r = DataSendReport(fx.env, "00000001", "1");
        EXPECT_EQ(r.result, c.expected) << c.link << c.wolf << c.ippo << c.kenshin;
        EXPECT_EQ(fake.calls.size(), 4u);   // every writer still runs
        EXPECT_EQ(r.runs.size(), c.kenshin == 15 ? 3u : 4u);
    }
}

TEST_F(DataSendTest, FormatChoicesSendModeAndContext)
{
    On("ASTRO");
    On("YUYAMA");
    On("QUALIS");
    On("FUJITSU");
    On("MEDICOM");
    On("Kenshin2");
    fx.settings.Set("YUYAMA", "Format", "3");
    fx.AddHeader("00000001", "9010", "123", "20260304");
    EXPECT_EQ(Send("00000001", "1"), 0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"AstroEdit2:123", "QUALISEdit2:123", "FujitsuEdit:123"}));
    // The instrument code QUALISEdit2 changed in its context copy does not reach the next writer.
    EXPECT_EQ(fake.kikiSeen.back(), "9010");
    fake.calls.clear();
    EXPECT_EQ(Send("00000001", "2"), 0);
    EXPECT_EQ(fake.calls.back(), "Kenshin2Edit:123");
}

TEST_F(DataSendTest, MissingWriterIsLoggedAndNotCounted)
{
    On("PSC");
    fx.AddHeader("00000001", "0120", "123", "20260304");
    EXPECT_EQ(Send(), code::NothingSent);
    ASSERT_EQ(fx.log.size(), 1u);
    EXPECT_NE(fx.log[0].find("PSCEdit"), std::string::npos);
}

TEST_F(DataSendTest, SendWithoutAnyWriterIsNotASuccess)
{
    // A record is "sent" only when some writer delivered it; a declined re-send keeps "sent".
    struct Case {
        const char* name;
        const char* kiki;
        std::vector<const char*> on;
        SendResultCode kenshin;
        const char* status;
        bool declineResend;
        SendResultCode expected;
    } cases[] = {
        {"no target", "0120", {}, 0, "20", false, code::NothingSent},
        {"image instrument, link off", "2695", {"WOLF"}, 0, "20", false, code::NothingSent},
        {"only a writer that does not serve it", "0120", {"Kenshin"}, 15, "20", false, code::NothingSent},
        {"one writer", "0120", {"Kenshin"}, 0, "20", false, 0},
        {"failing writer", "0120", {"Kenshin"}, 17, "20", false, 17},
        {"re-send declined", "0120", {"WOLF"}, 0, "30", true, 0},
    };
    fx.settings.Set("User", "ReSend", "1");
    ResendAnswer no(false);
    fx.env.prompt = &no;
    for (const auto& c : cases) {
        SendFixture f;
        f.settings = fx.settings;
        f.env.prompt = &no;
        f.env.writers = &fake.reg;
        for (const char* section : c.on) f.settings.Set(section, "Output", "1");
        fake.codes = {{"KenshinEdit", c.kenshin}};
        f.AddHeader("00000001", c.kiki, "123", "20260304", c.status);
        const SendResultCode got = DataSend(f.env, "00000001", "1");
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(StatusForCode(got), c.expected < 0 ? "" : c.expected == 0 ? "30" : "35") << c.name;
    }
}

TEST_F(DataSendTest, AResumedSendGivesNoTargetThePendingRecordTwice)
{
    // The program ended after WOLF took the pending record and before IPPO did (IPPO's failure
    // stands for it): the send made again at the next start goes to IPPO only.
    WolfAndFailingIppo();
    fx.AddHeader("00000002", "0120", "456", "20260304");
    qz::db::MarkSendPending(fx.db, "00000001");
    EXPECT_EQ(Send("00000001"), 17);
    fake.codes.clear();
    fake.calls.clear();
    SendReport resumed = DataSendReport(fx.env, "00000001", "1");
    EXPECT_EQ(resumed.result, 0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"IPPOEdit:123"}));
    EXPECT_EQ(resumed.runs.size(), 2u);  // WOLF counts as delivered
    // Once the send that every target took has its status stored, its marks go with the pending
    // one: a send by hand later, and every send of a record that was never pending and went to every
    // target, reaches every target.
    qz::db::ClearSendPending(fx.db, "00000001", true);
    fake.calls.clear();
    EXPECT_EQ(Send("00000001"), 0);
    EXPECT_EQ(Send("00000002"), 0);
    EXPECT_EQ(Send("00000002"), 0);
    EXPECT_EQ(fake.calls.size(), 6u);
}

// A send that failed at IPPO, then only the patient's birth date corrected in the result detail:
// the send made again by hand gives WOLF, which took the old birth date, the record again.
TEST_F(DataSendTest, ARecordWhosePatientWasCorrectedGoesToEveryTargetAgain)
{
    WolfAndFailingIppo();
    fx.AddPatient("123", "", "", "");
    EXPECT_EQ(Send("00000001", "2"), 17);
    fake.codes.clear();
    fake.calls.clear();
    qz::db::HeadPatientEdit e;
    e.kanjyaId = "123";
    e.birthYmd = "19800102";   // was 19800101
    qz::db::KensaHeadKanjyaSet(fx.db, "00000001", e);
    EXPECT_EQ(Send("00000001", "2"), 0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"WOLFEdit:123", "IPPOEdit:123"}));
}

// The same send, and the patient's row written again where no record is edited: an import of the
// patient file, the main list's registration, a delete. A target that took the old name, kana, sex,
// birth date or patient fields gets the record again; a write that changed nothing a target takes
// (the same values, blanks around them, a free attribute no writer sends) keeps the marks.
TEST_F(DataSendTest, APatientChangedOutsideTheRecordGoesToEveryTargetAgain)
{
    using qz::db::KanjyaSave;
    const std::vector<std::string> both{"WOLFEdit:123", "IPPOEdit:123"}, ippo{"IPPOEdit:123"};
    std::array<std::string, 13> komoku{}, unsent{};
    komoku[0] = "12345678";   // KOMOKU03
    unsent[6] = "bar-9";      // KOMOKU09
    unsent[12] = "free";      // KOMOKU15
    struct Case {
        const char* name;
        std::function<void(qz::sql::Database&)> change;
        std::vector<std::string> resent;
    } cases[] = {
        {"birth date imported", [](auto& db) { KanjyaSave(db, "123", "", "", "", "1980/01/02", ""); }, both},
        {"kana registered", [](auto& db) { KanjyaSave(db, "123", "", "ﾔﾏﾀﾞ", "", "", ""); }, both},
        {"patient field imported",
         [&](auto& db) { qz::db::KanjyaSaveFull(db, "123", "", "", "", "", komoku); }, both},
        {"patient deleted", [](auto& db) { qz::db::KanjyaDelete(db, "123"); }, both},
        {"same values again", [](auto& db) { KanjyaSave(db, "123", "山田", "", "1", "19800101", ""); }, ippo},
        {"blanks around the name", [](auto& db) { KanjyaSave(db, "123", "山田 ", "", "", "", ""); }, ippo},
        {"fields no target sends",
         [&](auto& db) { qz::db::KanjyaSaveFull(db, "123", "", "", "", "", unsent); }, ippo},
        {"species registered", [](auto& db) { qz::db::KanjyaSaveKomoku(db, "123", "", "", "", "犬", "", ""); }, ippo},
        {"another patient", [](auto& db) { KanjyaSave(db, "456", "", "", "", "19900101", ""); }, ippo},
    };
    for (const auto& c : cases) {
        SendFixture f;
        f.settings = fx.settings;
        f.env.writers = &fake.reg;
        qz::db::CreatePendingSendsTable(f.db);
        f.settings.Set("WOLF", "Output", "1");
        f.settings.Set("IPPO", "Output", "1");
        f.AddHeader("00000001", "0120", "123", "20260304");
        f.AddPatient("123", "山田", "", "1");
        f.AddPatient("456", "", "", "");
        fake.codes = {{"IPPOEdit", 17}};
        EXPECT_EQ(DataSend(f.env, "00000001", "2"), 17) << c.name;
        fake.codes.clear();
        fake.calls.clear();
        c.change(f.db);
        EXPECT_EQ(DataSend(f.env, "00000001", "2"), 0) << c.name;
        EXPECT_EQ(fake.calls, c.resent) << c.name;
    }
}

TEST_F(DataSendTest, MarksThatCannotBeForgottenAreLoggedAndTheSendStands)
{
    WolfAndFailingIppo();
    EXPECT_EQ(Send("00000001", "2"), 17);
    ASSERT_TRUE(qz::db::TargetDelivered(fx.db, "00000001", "WOLFEdit"));
    fx.db.exec("CREATE TRIGGER kept BEFORE DELETE ON T_SENDDELIVERED BEGIN SELECT RAISE(ABORT, 'disk I/O'); END");
    fake.codes.clear();
    fx.log.clear();
    EXPECT_EQ(Send("00000001", "2"), 0);
    ASSERT_EQ(fx.log.size(), 1u);
    EXPECT_NE(fx.log[0].find("disk I/O -- 00000001 "), std::string::npos) << fx.log[0];
}

// A writer ended by a failure it did not catch (a file system or database error) counts as failed
// with the code of a failed step of its own (a file writer's 17, a database target's 13), and the
// log gives the reason in its own words.
TEST(RunSendWriter, AWriterThatThrowsIsRecordedWithItsOwnFailureCodeAndTheReasonLogged)
{
    struct Case {
        const char* writer;
        SendResultCode failure;
    } cases[] = {{"WOLFEdit", code::NoFolder}, {"DynaEdit2", code::DynaOpenError}, {"DynaEdit3", code::DynaOpenError}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        EXPECT_EQ(BuiltInWriters().FailureCode(c.writer), c.failure);
        SendFixture fx;
        SendContext ctx{fx.env, "00000001", {}, {}, {}, "1"};
        SendReport report;
        const auto throws = [](SendContext&) -> SendResultCode { throw std::runtime_error("disk gone"); };
        EXPECT_TRUE(RunSendWriter(ctx, c.writer, throws, report, BuiltInWriters().FailureCode(c.writer)));
        EXPECT_EQ(report.result, c.failure);
        ASSERT_EQ(fx.log.size(), 1u);
        EXPECT_EQ(fx.log[0], std::string("0|disk gone -- ") + c.writer + " :2026-03-04 09:08:07");
    }
}
