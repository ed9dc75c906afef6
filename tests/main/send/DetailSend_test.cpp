/*
 * Sends chosen items of one stored record through DataSendMeisaiReport and checks the result code,
 * the writers that ran and the files written. A send passes the header checks and, where it
 * applies, the re-send question before a target runs; then the QZ_Base link file goes first and
 * the YUYAMA file second. The fixture joins a SendFixture with a LinkedProductStandIn, which
 * records page calls, pauses and sounds instead of performing them. Tests change shared settings
 * between sends, so each send depends on what was set before it.
 */
#include <gtest/gtest.h>

#include "main/send/detail/DataSendMeisai.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;
namespace fs = std::filesystem;

namespace {

// Both targets are on from the start, since the yuyama member enables YUYAMA while it is
// initialised. A test that wants the link file alone has to switch YUYAMA off, and the other way
// round.
class DetailSendTest : public ::testing::Test {
protected:
    DetailSendTest() { fx.AddPatient("123", "山田花子", "ﾔﾏﾀﾞ ﾊﾅｺ", "2"); }
    // A record of the eye instrument 2211 with three items.
    void AddEyeRecord(const std::string& key = "00000001")
    {
        fx.AddHeader(key, "2211", "123", "20260304", "", "", "091500");
        // KOMOKU03 is written directly after the exam date in the link file, giving "2026/03/04B",
        // and KOMOKU04 becomes the field before the exam time.
        fx.SetHeader(key, "KOMOKU03", "B");
        fx.SetHeader(key, "KOMOKU04", "ORD-9");
        fx.AddItems(key, {{"C1", "R", "1.25", "", "", "", "", "before"},
                          {"C2", "L", "2.5", "H", "1", "2", "D"},
                          {"C3", "AX", "90"}});
    }
    // By default C3 is not ticked, so a file that contains it shows that the choice of items was
    // ignored.
    SendReport Send(const std::vector<std::string>& codes = {"C1", "C2"}, const std::string& key = "00000001")
    {
        return DataSendMeisaiReport(fx.env, key, codes);
    }
    static std::vector<std::string> Names(const SendReport& r)
    {
        std::vector<std::string> n;
        for (const auto& w : r.runs) n.push_back(w.writer);
        return n;
    }
    // Counts both target folders together, so a test can compare before and after a send without
    // knowing which target wrote.
    size_t FilesWritten() { return fx.FilesIn(labo).size() + fx.FilesIn(yuyama).size(); }

    SendFixture fx;
    LinkedProductStandIn product{fx};
    FakePages& pages = product.pages;
    const fs::path& labo = product.labo;
    const fs::path yuyama = fx.EnableTarget("YUYAMA");
    std::vector<std::chrono::milliseconds>& slept = product.slept;
    std::vector<std::string>& sounds = product.sounds;
};

} // namespace

TEST_F(DetailSendTest, HeaderChecksInTheirOrder)
{
    // Puts instrument 0999 on the no-output list. Here the list is tested before the patient ID
    // and before any target runs, whereas in the full send's test NoOutputListAfterLinkFile the
    // link file has already been written.
    fx.tables.outData = {{"1", "0999"}};
    struct Case {
        const char* name;
        std::string kiki, id, ymd;
        // A NULL instrument code and an empty one differ: NULL stops the send with NoInstrument,
        // while an empty string passes.
        bool kikiNull;
        SendResultCode code;
    } cases[] = {
        {"no header", "", "", "", false, code::NoHeaderDispatch},
        {"no instrument before a missing ID", "", "", "20260304", true, code::NoInstrument},
        {"no-output instrument before a missing ID", "0999", " ", "20260304", false, code::OnNoOutputList},
        {"blank patient ID", "0120", "  ", "20260304", false, code::NoPatientId},
        {"patient ID 0", "0120", "0000", "20260304", false, code::PatientIdZero},
        {"no exam date", "0120", "123", " ", false, code::NoExamDate},
        {"an empty instrument code passes", "", "123", "20260304", false, code::Ok},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One digit is appended to seven, which keeps the key at eight characters for up to ten
        // cases.
        const std::string key = "0000010" + std::to_string(n++);
        // The first case stores nothing, so its key finds no header.
        if (c.code != code::NoHeaderDispatch) {
            fx.AddHeader(key, c.kiki, c.id, c.ymd);
            fx.AddItems(key, {{"C1", "GLU", "1"}});
            if (c.kikiNull) fx.SetHeaderNull(key, "KENSAKIKICD");
        }
        // Counted afresh for each case, so files left by another case do not matter.
        const size_t before = FilesWritten();
        SendReport r = Send({"C1"}, key);
        EXPECT_EQ(r.result, c.code);
        if (c.code != code::Ok) {
            EXPECT_TRUE(r.runs.empty());
            EXPECT_EQ(FilesWritten(), before);
        } else {
            EXPECT_EQ(Names(r), (std::vector<std::string>{"QZ_BASEEDITMeisai", "YuyamaEditMeisai"}));
        }
    }
}

TEST_F(DetailSendTest, ResendQuestion)
{
    fx.settings.Set("User", "ReSend", "1");
    // With YUYAMA off, a send that goes through adds exactly one file, which is what the files
    // column counts.
    fx.settings.Set("YUYAMA", "Output", "0");
    struct Case {
        const char* id;
        const char* status;
        bool answer;
        // The question shows the ID as a number: 00123 appears as 123, and A123 as nothing. Status
        // 30 asks and 35 does not.
        std::vector<std::string> asked;
        SendResultCode code;
        size_t files;
    } cases[] = {
        {"00123", "30", false, {"確認|送信済ですが再度送信しますか。患者ID= 123"}, code::Ok, 0},
        {"00123", "30", true, {"確認|送信済ですが再度送信しますか。患者ID= 123"}, code::Ok, 1},
        {"123", "35", false, {}, code::Ok, 1},
        // A non-numeric ID passes the checks with an empty number; the link file refuses it.
        {"A123", "30", true, {"確認|送信済ですが再度送信しますか。患者ID= "}, code::PatientIdNotNumeric, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + std::string(" ") + c.status);
        const std::string key = "0000020" + std::to_string(n++);
        fx.AddHeader(key, "0120", c.id, "20260304", c.status);
        fx.AddItems(key, {{"C1", "GLU", "1"}});
        ResendAnswer answer(c.answer);
        // The prompt points to an object that ends with this pass of the loop, so a new one must
        // be set before the next send. The code after the loop does so as well.
        fx.env.prompt = &answer;
        const size_t before = FilesWritten();
        EXPECT_EQ(Send({"C1"}, key).result, c.code);
        EXPECT_EQ(answer.asked, c.asked);
        EXPECT_EQ(FilesWritten() - before, c.files);
    }
    fx.settings.Set("User", "ReSend", "0");
    ResendAnswer never(false);
    fx.env.prompt = &never;
    // The first record still has status 30, so the setting alone suppresses the question. A
    // declined question would also return Ok; the empty list of questions is what shows that none
    // was asked.
    EXPECT_EQ(Send({"C1"}, "00000200").result, code::Ok);
    EXPECT_TRUE(never.asked.empty());
}

TEST_F(DetailSendTest, TargetsRunInOrderAndTheFirstFailureIsTheResult)
{
    // One record serves all the cases, as just the settings change between them.
    AddEyeRecord();
    struct Case {
        const char* link;
        const char* yuyama;
        // Formats 0, 1 and 2 choose the three detail writers, and an empty value counts as 0.
        // Format 3 has no detail writer, so YUYAMA is passed over without an error.
        const char* format;
        const char* pathLabo;   // "" with no BaseFolder: the link has no folder (10)
        std::vector<std::string> runs;
        SendResultCode code;
    } cases[] = {
        {"1", "0", "", "labo", {"QZ_BASEEDITMeisai"}, code::Ok},
        {"1", "1", "0", "labo", {"QZ_BASEEDITMeisai", "YuyamaEditMeisai"}, code::Ok},
        {"0", "1", "1", "labo", {"YuyamaEditMeisai2"}, code::Ok},
        {"0", "1", "2", "labo", {"YuyamaEditMeisai3"}, code::Ok},
        {"1", "1", "3", "labo", {"QZ_BASEEDITMeisai"}, code::Ok},
        // The YUYAMA file is written but the failed link file is what the window reports.
        {"1", "1", "", "", {"QZ_BASEEDITMeisai", "YuyamaEditMeisai"}, code::NoFolderSetting},
        // No target that takes single items: every check runs, 0, and no file.
        {"0", "0", "", "labo", {}, code::Ok},
        {"0", "1", "3", "labo", {}, code::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + c.yuyama + c.format + c.pathLabo);
        fx.settings.Set("QZ_Base", "Output", c.link);
        fx.settings.Set("YUYAMA", "Output", c.yuyama);
        fx.settings.Set("YUYAMA", "Format", c.format);
        // Tests the first character, so an empty path clears the setting. It is written in every
        // pass because the value from the case before would otherwise stay.
        fx.settings.Set("QZ_Base", "PathLabo", *c.pathLabo ? labo.string() : "");
        SendReport r = Send();
        // A failed link file does not stop YUYAMA: in the case without a folder both writers run,
        // and the earlier failure remains the result.
        EXPECT_EQ(r.result, c.code);
        EXPECT_EQ(Names(r), c.runs);
    }
}

TEST_F(DetailSendTest, LinkFileHoldsTheTickedItemsUnderTheRecordsInstrument)
{
    fx.settings.Set("YUYAMA", "Output", "0");
    fx.settings.Set("MC1", "Mcd", "2210");
    // The slot whose Mcd equals the record's instrument is used. MC2 matches 2211, so its sound is
    // the one expected below.
    fx.settings.Set("MC2", "Mcd", "2211");
    fx.settings.Set("MC2", "OutMode", "1");
    fx.settings.Set("MC2", "Wav", "1");
    fx.settings.Set("MC2", "WavFile", "eye.wav");
    // The row of another instrument comes first; the record's own instrument chooses the second.
    fx.tables.kijyun = {MasterRow("X0", "R", "0", "9", "0", "", "", "0120"),
                        MasterRow("K1", "R", "0", "1.2", "0", "右", "D", "2211")};
    AddEyeRecord();
    SendReport r = Send();
    ASSERT_EQ(r.result, code::Ok) << (fx.log.empty() ? "" : fx.log.back());
    auto files = fx.FilesIn(labo);
    ASSERT_EQ(files.size(), 1u);
    // The name joins the patient ID, the time 090807 and a six-digit number that starts at 000001.
    EXPECT_EQ(files[0].filename(), "123~090807000001~QZB.csv");
    // R has a master row, so its code, name, limits and unit come from there, and 1.25 above the
    // limit 1.2 gives "H". L has none and goes over with its own code, flag, limits 1 and 2, and
    // unit. The unticked C3 is absent.
    EXPECT_EQ(fx.ReadText(files[0]), "2026/03/04B,123,ﾔﾏﾀﾞ ﾊﾅｺ,女性,K1,右,H,0,1.2,before,1.25,D,HVE,ORD-9,091500\r\n"
                                     "2026/03/04B,123,ﾔﾏﾀﾞ ﾊﾅｺ,女性,C2,L,H,1,2,,2.5,D,HVE,ORD-9,091500\r\n");
    // PathLabo set: no page, but the slot's sound.
    EXPECT_TRUE(pages.calls.empty());
    EXPECT_EQ(sounds, (std::vector<std::string>{"eye.wav"}));

    // The next send in the same second gets the next number; no item ticked leaves an empty file.
    EXPECT_EQ(Send({"C9"}).result, code::Ok);
    files = fx.FilesIn(labo);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].filename(), "123~090807000002~QZB.csv");
    EXPECT_EQ(fx.Bytes(files[1]), "");
}

// The detail send passes an ID that is no plain number with an empty number; the link file takes
// the writers' number test, so an ID written with an exponent goes over as stored and a word does not.
TEST_F(DetailSendTest, AnIdWrittenWithAnExponentGoesOverAsStored)
{
    fx.settings.Set("YUYAMA", "Output", "0");
    // 1E5 reads as a number in exponent form, and it is written in that form, not as 100000.
    fx.AddHeader("00000001", "0120", "1E5", "20260304");
    fx.AddItems("00000001", {{"C1", "GLU", "1"}});
    EXPECT_EQ(Send({"C1"}).result, code::Ok) << (fx.log.empty() ? "" : fx.log.back());
    auto files = fx.FilesIn(labo);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "1E5~090807000001~QZB.csv");
    EXPECT_EQ(fx.ReadText(files[0]).substr(0, 15), "2026/03/04,1E5,");

    // An exponent without digits is no number, so the link file refuses this ID.
    fx.AddHeader("00000002", "0120", "1E", "20260304");
    fx.AddItems("00000002", {{"C1", "GLU", "1"}});
    EXPECT_EQ(Send({"C1"}, "00000002").result, code::PatientIdNotNumeric);
    // The refused send adds no file; the one counted is from the first record.
    EXPECT_EQ(fx.FilesIn(labo).size(), 1u);
}

TEST_F(DetailSendTest, LinkFilePageFollowsTheDetailInstrument)
{
    fx.settings.Set("YUYAMA", "Output", "0");
    // Without PathLabo the link file goes to public_html/QZ_Comm under BaseFolder, and the
    // product's page has to be called after it is written.
    fx.settings.Set("QZ_Base", "PathLabo", "");
    fx.settings.Set("QZ_Base", "BaseFolder", fx.Folder("qzn").string());
    struct Case {
        // The instrument decides the page address, the pause and the company field: 2211 gets the
        // data_eye address, one pause and HVE, while 0120 gets the plain address, no pause and
        // HVM.
        const char* kiki;
        // When the server is not running no page is called, but the code is the same as for a page
        // that timed out.
        bool running;
        PageOutcome outcome;
        SendResultCode code;
        std::vector<std::string> calls;
        size_t pauses;
        const char* company;
    } cases[] = {
        {"2211", true, PageOutcome::Done, code::Ok, {"/~qzn/labo_new1.cgi?data_eye=QZ_Comm"}, 1, ",HVE,"},
        {"0120", true, PageOutcome::Done, code::Ok, {"/~qzn/labo_new1.cgi?QZ_Comm"}, 0, ",HVM,"},
        {"0120", true, PageOutcome::TimedOut, code::WebServerDown, {"/~qzn/labo_new1.cgi?QZ_Comm"}, 0, ",HVM,"},
        {"0120", false, PageOutcome::Done, code::WebServerDown, {}, 0, ",HVM,"},
    };
    // The detail link always names this system, whatever the dispatcher's link is set to.
    fx.settings.Set("User", "KaisyaQZB", "OTHER");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kiki) + " " + std::to_string(n));
        const std::string key = "0000030" + std::to_string(n++);
        fx.AddHeader(key, c.kiki, "123", "20260304");
        fx.AddItems(key, {{"C1", "R", "1"}});
        pages.calls.clear();
        pages.running = c.running;
        pages.outcome = c.outcome;
        slept.clear();
        EXPECT_EQ(Send({"C1"}, key).result, c.code);
        EXPECT_EQ(pages.calls, c.calls);
        EXPECT_EQ(slept.size(), c.pauses);
        // The link file stays for the product, even when its page could not be called.
        const auto files = fx.FilesIn(fx.temp.root() / "qzn" / "public_html" / "QZ_Comm");
        // n was already raised for this case, so it equals the number of sends so far; the failed
        // ones left their file too.
        ASSERT_EQ(files.size(), static_cast<size_t>(n));
        EXPECT_NE(fx.ReadText(files.back()).find(c.company), std::string::npos);
    }
    // The last case found no running server. The log line carries the name QZ_BASEEDIT, although
    // the report lists this writer as QZ_BASEEDITMeisai.
    EXPECT_EQ(fx.log.back(), "0|Apache起動なし(S9) -- QZ_BASEEDIT :2026-03-04 09:08:07");
}

TEST_F(DetailSendTest, YuyamaLayoutsTakeOnlyTheTickedItems)
{
    fx.settings.Set("QZ_Base", "Output", "0");
    fx.settings.Set("YUYAMA", "Kensa", "ABC");
    fx.settings.Set("YUYAMA", "File", "");
    AddEyeRecord();
    for (const char* format : {"0", "1", "2"}) {
        SCOPED_TRACE(format);
        // The file of the previous layout is removed first, because OnlyFile expects a single one.
        for (const auto& f : fx.FilesIn(yuyama)) fs::remove(f);
        fx.settings.Set("YUYAMA", "Format", format);
        // The items are ticked in reverse order; the checks below look at which codes are present,
        // not at their sequence.
        ASSERT_EQ(Send({"C3", "C1"}).result, code::Ok) << (fx.log.empty() ? "" : fx.log.back());
        const std::string text = fx.ReadText(fx.OnlyFile(yuyama));
        EXPECT_NE(text.find("C1"), std::string::npos);
        EXPECT_NE(text.find("C3"), std::string::npos);
        EXPECT_EQ(text.find("C2"), std::string::npos);
    }
    // Each layout names itself in its log lines.
    fx.settings.Set("YUYAMA", "Path", "");
    for (const char* format : {"0", "1", "2"}) {
        fx.settings.Set("YUYAMA", "Format", format);
        // The link file is off, so this code can come from the YUYAMA writer alone.
        EXPECT_EQ(Send().result, code::NoFolderSetting);
        // The suffix matches the writer names: none for format 0, "2" for 1 and "3" for 2.
        EXPECT_EQ(fx.log.back(), std::string("0|出力フォルダ指定なし(S10) -- YuyamaEditMeisai") +
                                     (format[0] == '0' ? "" : format[0] == '1' ? "2" : "3") +
                                     " :2026-03-04 09:08:07");
    }
}
