/*
 * Stores small records in a fixture, sends them through DataSend and compares the written files,
 * character by character or byte by byte, with the expected text. Most tests share the record
 * built by AddSmallRecord and the master and conversion rows of FileOutTest; cases that need other
 * settings use a fresh SendFixture, so that no file or row carries over. The fixture's clock
 * stands still, which fixes the file names and makes repeated sends meet the same name. Tests that
 * send twice therefore remove the first file or expect the second text to be appended. A last test
 * compares whole files with stored ones.
 */
#include <gtest/gtest.h>

#include "main/database/Doujitu.h"
#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"
#include "tests/support/TempDataDir.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

// One record: a master row (code, name, limits, unit, flag), an item without one (its own flag), a
// left-out item, a conversion row and a value holding the format's separators.
void AddSmallRecord(SendFixture& fx, const std::string& id, const std::string& ymd, const std::string& sex,
                    std::vector<Item> extra = {})
{
    // The empty status and the sex are passed by position; an empty sex leaves the patient's own
    // row to supply it.
    fx.AddHeader("00000001", "0120", id, ymd, "", sex);
    // C1 gets code, name, limits and unit from its master row, so its own unit "g" must not appear
    // in the files. C2 has no row and shows its own flag and unit. C3 is dropped through the row
    // named HID, C4 goes through the conversion table, and C5 holds comma, quote, < and & at once.
    std::vector<Item> items = {{"C1", "GLU", "120.50", "", "", "", "g"},
                               {"C2", "NA", "＜0.5", "L", "1", "2", "mEq"},
                               {"C3", "HID", "1"},
                               {"C4", "URO", "+"},
                               {"C5", "NOTE", "a,\"b\"<&"}};
    // Extra items go behind the fixed five, so their lines come last in the expected texts.
    items.insert(items.end(), extra.begin(), extra.end());
    fx.AddItems("00000001", items);
}

class FileOutTest : public ::testing::Test {
protected:
    FileOutTest()
    {
        // The "1" in the HID row marks it as left out, so C3 must be absent from each layout.
        fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110", "0", "血糖", "mg/dL"), MasterRow("K9", "HID", "", "", "1")};
        fx.tables.henkan = {{"C4", "", "+", "陽性", "1"}};
    }
    void AddRecord(const std::string& id = "123", const std::string& ymd = "20240105", std::vector<Item> extra = {})
    {
        AddSmallRecord(fx, id, ymd, "", std::move(extra));
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    SendFixture fx;
};

} // namespace

TEST_F(FileOutTest, WolfLines)
{
    auto out = fx.EnableTarget("WOLF");
    fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "2");
    AddRecord();
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "000123-20260304090807.csv");
    // C2 carries the limits 1 and 2 in the stored item, yet its limit columns stay empty: they are
    // filled from the master row alone. This layout has no quotes, so the comma inside C5 is
    // written as the wide ， to keep the column count.
    EXPECT_EQ(fx.ReadText(file), "2024/01/05,123,ﾔﾏﾀﾞ,女性,K1,血糖,H,70,110,,120.50,mg/dL,HVM\r\n"
                                 "2024/01/05,123,ﾔﾏﾀﾞ,女性,C2,NA,L,,,,＜0.5,mEq,HVM\r\n"
                                 "2024/01/05,123,ﾔﾏﾀﾞ,女性,C4,URO,,,,,陽性,,HVM\r\n"
                                 "2024/01/05,123,ﾔﾏﾀﾞ,女性,C5,NOTE,,,,,a，\"b\"<&,,HVM\r\n");
    // A second send in the same second appends; units can be left out.
    fx.settings.Set("User", "TaniSend", "1");
    // The search text begins with a CR LF and has an empty unit. The first send's K1 line opens
    // the file and has mg/dL, so only an appended second block can match.
    EXPECT_EQ(Send(), 0);
    EXPECT_NE(fx.ReadText(file).find("\r\n2024/01/05,123,ﾔﾏﾀﾞ,女性,K1,血糖,H,70,110,,120.50,,HVM\r\n"), std::string::npos);
}

// The instrument's H/L stands in whenever the judgement set no flag, also when the reference row
// gave bounds (a value inside them); the link file and Clipla take it only without bounds.
TEST_F(FileOutTest, InstrumentFlagWheneverTheJudgementSetNone)
{
    auto wolf = fx.EnableTarget("WOLF");
    auto clipla = fx.EnableTarget("Clipla");
    fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "2");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    // 100 lies inside 70-110, so the judgement gives no flag and the instrument's H is all there
    // is. The lower-case h of C2 is not taken as a flag by either target.
    fx.AddItems("00000001", {{"C1", "GLU", "100", "H"}, {"C2", "NA", "1.5", "h"}});
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(fx.OnlyFile(wolf)), "2024/01/05,123,ﾔﾏﾀﾞ,女性,K1,血糖,H,70,110,,100,mg/dL,HVM\r\n"
                                              "2024/01/05,123,ﾔﾏﾀﾞ,女性,C2,NA,,,,,1.5,,HVM\r\n");
    EXPECT_EQ(fx.ReadText(fx.OnlyFile(clipla)), "20240105,123,ﾔﾏﾀﾞ,,K1,血糖,,70,110,,100,mg/dL\r\n"
                                                "20240105,123,ﾔﾏﾀﾞ,,C2,NA,,,,,1.5,\r\n");
}

TEST_F(FileOutTest, WolfNameAndDateFromOutsideText)
{
    // A numeric ID is brought to six digits in the name, so 00123 becomes 000123, while 1234567 is
    // longer and stays whole. In ../x the two dots and the slash each become "_". The date 2024015
    // has seven digits and leaves its column empty.
    struct Case { const char* id; const char* ymd; const char* name; const char* firstField; } cases[] = {
        {"00123", "20240105", "000123-20260304090807.csv", "2024/01/05"},
        {"1234567", "2024015", "1234567-20260304090807.csv", ""},
        {"A12", "20240105", "A12-20260304090807.csv", "2024/01/05"},
        {"../x", "20240105", "___x-20260304090807.csv", "2024/01/05"},
    };
    for (const auto& c : cases) {
        SendFixture f;
        auto out = f.EnableTarget("WOLF");
        f.AddHeader("00000001", "0120", c.id, c.ymd);
        f.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 0) << c.id;
        auto file = f.OnlyFile(out);
        // The name uses the rewritten ID, but the line below must still carry the ID exactly as
        // stored.
        EXPECT_EQ(file.filename(), c.name);
        // A patient without a row: empty kana and sex.
        EXPECT_EQ(f.ReadText(file), std::string(c.firstField) + "," + c.id + ",,,C1,A,,,,,1,,HVM\r\n");
    }
}

TEST_F(FileOutTest, PscQuotedLines)
{
    auto out = fx.EnableTarget("PSC");
    fx.settings.Set("PSC", "Company", "ACME");
    // A kana name made of blanks counts as missing and is replaced by the layout's fixed name.
    fx.AddPatient("123", "山田", "  ", "1");
    AddRecord();
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "20260304090807.csv");
    // Because the fields are quoted, the comma in C5 stays and its quotes are doubled, where the
    // unquoted layouts put a wide comma and leave the quotes alone.
    EXPECT_EQ(fx.ReadText(file),
              "\"2024/01/05\",\"123\",\"ﾊﾙｳﾞｪﾑｰﾙ\",\"M\",\"K1\",\"血糖\",\"H\",\"70\",\"110\",\"\",\"120.50\",\"mg/dL\",\"ACME\"\r\n"
              "\"2024/01/05\",\"123\",\"ﾊﾙｳﾞｪﾑｰﾙ\",\"M\",\"C2\",\"NA\",\"L\",\"\",\"\",\"\",\"＜0.5\",\"mEq\",\"ACME\"\r\n"
              "\"2024/01/05\",\"123\",\"ﾊﾙｳﾞｪﾑｰﾙ\",\"M\",\"C4\",\"URO\",\"\",\"\",\"\",\"\",\"陽性\",\"\",\"ACME\"\r\n"
              "\"2024/01/05\",\"123\",\"ﾊﾙｳﾞｪﾑｰﾙ\",\"M\",\"C5\",\"NOTE\",\"\",\"\",\"\",\"\",\"a,\"\"b\"\"<&\",\"\",\"ACME\"\r\n");
}

TEST_F(FileOutTest, PscDateAndNameRules)
{
    // A date of eight characters gets its slashes; any other is written as stored. A patient
    // without a row gets the fixed name and no sex; an empty company an empty last field.
    struct Case { const char* ymd; const char* written; } cases[] = {
        {"20240105", "2024/01/05"}, {"2024/01/05", "2024/01/05"}, {"240105", "240105"}};
    // A fresh fixture per round lets the same record key be used again with another date.
    for (const auto& c : cases) {
        SendFixture f;
        auto out = f.EnableTarget("PSC");
        f.AddHeader("00000001", "0120", "77", c.ymd);
        f.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 0) << c.ymd;
        EXPECT_EQ(f.ReadText(f.OnlyFile(out)), "\"" + std::string(c.written) +
                                                   "\",\"77\",\"ﾊﾙｳﾞｪﾑｰﾙ\",\"\",\"C1\",\"A\",\"\",\"\",\"\",\"\",\"1\",\"\",\"\"\r\n");
    }
}

TEST_F(FileOutTest, OtherFormats)
{
    fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "1");
    // A listed code (the second format sends only these) and one that is not, though it holds it.
    AddRecord("123", "20240105", {{"1300010", "X", "7"}, {"013000100", "Y", "8"}});
    // Builds the expected text for all three formats. With all set to false just the listed code
    // 1300010 remains; 013000100 contains those digits but must not match.
    auto lines = [](const std::string& date, const std::string& id, bool all) {
        const std::string lead = date + ",101500," + id + ",ﾔﾏﾀﾞ,男性,";
        std::string text;
        if (all)
            text += lead + "K1,血糖,H,70,110,,120.50,mg/dL,HVM,,\r\n" + lead + "C2,NA,L,,,,＜0.5,mEq,HVM,,\r\n" + lead +
                    "C4,URO,,,,,陽性,,HVM,,\r\n" + lead + "C5,NOTE,,,,,a，\"b\"<&,,HVM,,\r\n";
        text += lead + "1300010,X,,,,,7,,HVM,,\r\n";
        if (all) text += lead + "013000100,Y,,,,,8,,HVM,,\r\n";
        return text;
    };
    // The second format adds slashes to the date and filters the items. The third fills the ID to
    // eight digits, in the lines and at the start of the name: 00000123 followed by
    // 20260304090807.
    struct Case { const char* format; const char* name; std::string text; } cases[] = {
        {"0", "20260304090807.txt", lines("20240105", "123", true)},
        {"1", "20260304090807.txt", lines("2024/01/05", "123", false)},
        {"2", "0000012320260304090807.csv", lines("20240105", "00000123", true)},
    };
    for (const auto& c : cases) {
        // The first two formats give the same file name, so each case gets its own folder to keep
        // OnlyFile valid.
        auto out = fx.Folder(std::string("other") + c.format);
        fx.settings.Set("OTHER", "Output", "1");
        fx.settings.Set("OTHER", "Path", out.string());
        fx.settings.Set("OTHER", "Format", c.format);
        EXPECT_EQ(Send(), 0) << c.format;
        auto file = fx.OnlyFile(out);
        EXPECT_EQ(file.filename(), c.name);
        EXPECT_EQ(fx.ReadText(file), c.text) << c.format;
    }
    // Another Format runs no OTHER writer.
    fx.settings.Set("OTHER", "Format", "3");
    // No other target is enabled, so with no writer for this format the send must report that
    // nothing was sent rather than success.
    EXPECT_EQ(Send(), code::NothingSent);
}

TEST_F(FileOutTest, OtherThirdFormatNamesTheFileByASafeId)
{
    auto out = fx.EnableTarget("OTHER");
    fx.settings.Set("OTHER", "Format", "2");
    fx.AddHeader("00000001", "0120", "../x", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    EXPECT_EQ(Send(), 0);
    // An ID that is not a number is not filled to eight digits; its four characters stay four,
    // with the dots and the slash replaced.
    EXPECT_EQ(fx.OnlyFile(out).filename(), "___x20260304090807.csv");
}

TEST_F(FileOutTest, SimazuLinesAndSameDaySequence)
{
    auto out = fx.EnableTarget("SIMAZU");
    // The stored sex 9 is neither 1 nor 2, and the layout is expected to write M for it.
    fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "9");
    AddRecord();
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "20260304090807.txt");
    const std::string lead = "\"20240105\",\"123\",\"ﾔﾏﾀﾞ\",\"M\",";
    // 0001 is the record's place among the patient's sent records of that day, repeated on each
    // line.
    EXPECT_EQ(fx.ReadText(file),
              lead + "\"K1\",\"血糖\",\"H\",\"70\",\"110\",\"0001\",\"120.50\",\"mg/dL\",\"HVM\",\"\",\"\"\r\n" + lead +
                  "\"C2\",\"NA\",\"L\",\"\",\"\",\"0001\",\"＜0.5\",\"mEq\",\"HVM\",\"\",\"\"\r\n" + lead +
                  "\"C4\",\"URO\",\"\",\"\",\"\",\"0001\",\"陽性\",\"\",\"HVM\",\"\",\"\"\r\n" + lead +
                  "\"C5\",\"NOTE\",\"\",\"\",\"\",\"0001\",\"a,\"\"b\"\"<&\",\"\",\"HVM\",\"\",\"\"\r\n");

    // Sent records of the same patient, day and instrument before this one's time count; later,
    // unsent, deleted and other instruments' records do not.
    struct Earlier { const char* key; const char* kiki; const char* hm; const char* status; const char* deleted; };
    // The flags are the ones the system stores: "0" on every header, "1" on a deleted one.
    const Earlier earlier[] = {{"00000011", "0120", "080000", "30", "0"}, {"00000012", "0120", "090000", "30", "0"},
                               {"00000013", "0120", "110000", "30", "0"}, {"00000014", "0120", "080000", "20", "0"},
                               {"00000015", "0120", "080000", "30", "1"}, {"00000016", "0990", "080000", "30", "0"}};
    // The record's own time is 101500. The ones at 080000 and 090000 count; the others fall out by
    // a later time, status 20, the delete flag or instrument 0990. Two earlier records make this
    // one number 0003.
    for (const auto& e : earlier) {
        fx.AddHeader(e.key, e.kiki, "123", "20240105", e.status, "", e.hm);
        fx.SetHeader(e.key, "DELETEFLG", e.deleted);
    }
    // The second send has the same file name, so the first text is removed before the new number
    // is looked for.
    std::filesystem::remove(file);
    EXPECT_EQ(Send(), 0);
    EXPECT_NE(fx.ReadText(fx.OnlyFile(out)).find(",\"0003\","), std::string::npos);

    // A count that cannot be made fails the writer, logged as what it is (not as a missing folder).
    SendContext ctx{fx.env, "00000001", "0120", "123", "20240105", "1"};
    SendReport report;
    // The writer is replaced by one that throws, which tests how the runner handles the exception
    // without breaking the database. The run must still be recorded, the result must not be 0, and
    // the exception's text must reach the log.
    RunSendWriter(ctx, "SimazuEdit", [](SendContext&) -> SendResultCode {
        throw qz::db::SameDayCheckError("システムエラー DoujituCheck no such table");
    }, report);
    ASSERT_EQ(report.runs.size(), 1u);
    EXPECT_NE(report.result, 0);
    EXPECT_EQ(fx.log.back(), "0|システムエラー DoujituCheck no such table -- SimazuEdit :2026-03-04 09:08:07");
}

TEST_F(FileOutTest, YuyamaLinesIdDigitsAndCompany)
{
    auto out = fx.EnableTarget("YUYAMA");
    // The patient's key is the ID as stored, with its zeros. The six digits in the file are made
    // while writing: 00123 becomes 000123.
    fx.AddPatient("00123", "山田", "ﾔﾏﾀﾞ", "2");
    fx.tables.outData = {{"2", "C5"}};
    AddRecord("00123");
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "20260304090807.txt");
    const std::string lead = "20240105,000123,ﾔﾏﾀﾞ,女性,";
    EXPECT_EQ(fx.ReadText(file), lead + "K1,血糖,H,70,110,,120.50,mg/dL,HVM,,\r\n" + lead +
                                     "C2,NA,L,,,,＜0.5,mEq,HVM,,\r\n" + lead + "C4,URO,,,,,陽性,,HVM,,\r\n");

    // The ID picture by Keta; any other text refuses before the items are read.
    struct Case { const char* keta; const char* id; const char* written; SendResultCode code; } cases[] = {
        {"99", "00123", "00123", 0}, {"3", "12345", "12345", 0},   {"8", "123", "00000123", 0},
        {"", "A-1", "A-1", 0},       {"11", "123", nullptr, 16},   {"06", "123", nullptr, 16},
        {"abc", "123", nullptr, 16},
    };
    for (const auto& c : cases) {
        SendFixture f;
        auto dir = f.EnableTarget("YUYAMA");
        f.settings.Set("YUYAMA", "Keta", c.keta);
        f.AddHeader("00000001", "0120", c.id, "20240105");
        if (c.code) f.settings.Set("YUYAMA", "Path", "");   // 16 comes before the item and folder checks
        else f.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), c.code) << c.keta;
        if (c.code) {
            // The log line is checked as well as the code, so that the refusal is known to come
            // from this writer and from the digit setting.
            EXPECT_EQ(f.log.back(), "0|桁数指定エラー(U16) -- YuyamaEdit :2026-03-04 09:08:07");
            continue;
        }
        EXPECT_EQ(f.ReadText(f.OnlyFile(dir)), "20240105," + std::string(c.written) + ",,,C1,A,,,,,1,,HVM,,\r\n");
    }

    // 9015/9016 take their slot's company; other instruments keep "HVM".
    for (const char* kiki : {"9015", "0120"}) {
        SendFixture f;
        auto dir = f.EnableTarget("YUYAMA");
        // The slot with its company is filled in for both instruments, so the second round proves
        // that the company is ignored there and not merely absent.
        f.settings.Set("MC2", "Mcd", kiki);
        f.settings.Set("MC2", "Kaisya", "LABX");
        f.AddHeader("00000001", kiki, "1", "20240105");
        f.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 0);
        EXPECT_EQ(f.ReadText(f.OnlyFile(dir)),
                  std::string("20240105,000001,,,C1,A,,,,,1,,") + (kiki == std::string("9015") ? "LABX" : "HVM") + ",,\r\n");
    }
}

// The bytes of every layout of the group (CP932, CR LF) from the one small record, with a
// double-byte kana name.
TEST_F(FileOutTest, GoldenFilesOfEveryLayout)
{
    // One target appears three times because its Format picks a different layout. Where the format
    // is empty, the empty text is still stored and must lead to the normal layout.
    struct Case { const char* section; const char* format; const char* fixture; } cases[] = {
        {"WOLF", "", "send/wolf_expected.csv"},
        {"SIMAZU", "", "send/simazu_expected.txt"},
        {"MEDICOM", "", "send/medicom_expected.txt"},
        {"YUYAMA", "0", "send/yuyama_expected.txt"},
        {"YUYAMA", "1", "send/yuyama2_expected.txt"},
        {"YUYAMA", "2", "send/yuyama3_expected.txt"},
        {"OTHER", "0", "send/other_expected.txt"},
        {"OTHER", "2", "send/other3_expected.txt"},
        {"PSC", "", "send/psc_expected.csv"},
    };
    for (const auto& c : cases) {
        SendFixture f;
        // Takes over the master and conversion rows of the shared fixture, since each case runs in
        // a fixture of its own.
        f.tables = fx.tables;
        // The computer name is part of one of the file names and has to be set before sending.
        f.env.computerName = "PC1";
        auto out = f.EnableTarget(c.section);
        f.settings.Set(c.section, "Format", c.format);
        f.settings.Set(c.section, "Kensa", "KS01");
        f.AddPatient("123", "山田花子", "ヤマダ　ハナコ", "2", "19800101");
        AddSmallRecord(f, "123", "20240105", "2");
        ASSERT_EQ(DataSend(f.env, "00000001", "1"), 0) << c.fixture << " " << (f.log.empty() ? "" : f.log.back());
        // Raw bytes are compared without decoding, so a change of encoding, padding or line ends
        // shows up even where the decoded text would look the same.
        EXPECT_EQ(SendFixture::Bytes(f.OnlyFile(out)), SendFixture::Bytes(qz::test::Fixture(c.fixture))) << c.fixture;
    }
}
