/*
 * Runs the health-check export on records stored for the test and checks what reaches the disk: a
 * run folder holding schema copies, an index and the XML documents under DATA. Kenshin3Bench
 * supplies the settings, the output folder and the helpers that store a patient and a record
 * header; a test adds items and then sends. The first tests pin exact bytes and the fixed layout,
 * the later ones the order of the checks and what remains after a refusal or a failed write.
 * Patient and header must be stored before the send, since their absence is itself a reported
 * error.
 */
#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"
#include "main/send/healthcheck/HealthCheckWriters.h"
#include "tests/main/send/HealthCheckFolder.h"
#include "tests/support/TempDataDir.h"

using namespace qz::send;
using namespace qz::send::test;
namespace fs = std::filesystem;

namespace {

// Key, name and value of each item. The values include an ampersand that needs escaping, an empty
// symptom text and a second pair of blood pressure readings, so the byte comparison covers these
// paths too. A changed value here needs a changed expected file.
const std::vector<Item> kFullRecord = {
    {"9060000", "採血時間(食後)", "1"}, {"9060010", "身長", "160.5"},     {"9060020", "体重", "55.0"},
    {"9060030", "BMI", "21.4"},          {"9060040", "腹囲", "78.0"},      {"9060060", "既往歴内容", "高血圧 & 糖尿病"},
    {"9060080", "自覚症状内容", ""},    {"9060100", "他覚症状内容", "所見なし"}, {"9060150", "尿蛋白", "+/-"},
    {"9060160", "尿糖", "-"},            {"9060190", "収縮期血圧", "121"}, {"9060200", "拡張期血圧", "80"},
    {"9060210", "収縮期血圧２", "124"},  {"9060220", "拡張期血圧２", "81"}, {"9060240", "赤血球数", "450"},
    {"9060250", "ヘモグロビン", "13.5"}, {"9060260", "ヘマトクリット", "40.1"}, {"9060290", "AST", "20"},
    {"9060300", "ALT", "18"},            {"9060310", "γ-GT", "25"},        {"9060350", "中性脂肪", "98.0"},
    {"9060360", "HDL", "60"},            {"9060370", "LDL", "110"},         {"9060380", "空腹時血糖", "98"},
    {"9060390", "HbA1c", "5.4"},         {"9060520", "医師の診断", "4"},   {"9060540", "健診実施医師名", "医師 一郎"},
    {"9060550", "服薬1", "2"},           {"9060560", "服薬2", "1"},        {"9060570", "服薬3", "2"},
    {"9060580", "喫煙", "0"},            {"9060590", "メタボ判定", "予備群該当"}, {"9060600", "保健指導レベル", "なし"},
    {"9060610", "その他", "x"},
};

// Protected inheritance lets a test body use fx, out, Patient, Record and Send directly. Tests
// that loop over cases create a local bench instead, because folders, log and counters would
// otherwise carry over from case to case.
class HealthCheckCdaTest : public ::testing::Test, protected Kenshin3Bench {};

} // namespace

TEST_F(HealthCheckCdaTest, DocumentMatchesTheExpectedBytes)
{
    Patient("1001", "19700401");
    Record("00000001", "1001", "20240501");
    fx.AddItems("00000001", kFullRecord);
    // Turns on the archive copy that the last expectation of this test looks for under Sout.
    fx.settings.Set("User", "LogSave", "1");
    ASSERT_EQ(Send("00000001"), 0) << (fx.log.empty() ? "" : fx.log[0]);
    // The folder name joins the institution code 1310000001, the insurer number 06139999 and the
    // date 20260304. The document name starts with h and repeats the institution code and the
    // date. Both depend on the fixture's fixed clock, so the paths can be written out here.
    const fs::path run = out / "1310000001_06139999_20260304_1";
    const fs::path doc = run / "DATA" / "h13100000012026030401000000.xml";
    ASSERT_TRUE(fs::exists(doc));
    EXPECT_EQ(SendFixture::Bytes(doc), SendFixture::Bytes(qz::test::Fixture("send/kenshin3_expected.xml")));
    // The index repeats the folder's two numbers as sender and receiver, and its record count has
    // to agree with the one document in DATA.
    EXPECT_EQ(SendFixture::Bytes(run / "ix08_V08.xml"),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<index xmlns=\"urn:example:checkup:index\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:schemaLocation=\"urn:example:checkup:index ./XSD/ix08_V08.xsd\">\r\n"
              "  <interactionType code=\"6\" />\r\n"
              "  <creationTime value=\"20260304\" />\r\n"
              "  <sender>\r\n"
              "    <id root=\"1.2.392.200119.6.102\" extension=\"1310000001\" />\r\n"
              "  </sender>\r\n"
              "  <receiver>\r\n"
              "  <id root=\"1.2.392.200119.6.101\" extension=\"06139999\" />\r\n"
              "  </receiver>\r\n"
              "  <serviceEventType code=\"1\" />\r\n"
              "  <totalRecordCount value=\"1\" />\r\n"
              "</index>\r\n");
    // The schemas are copied with their subfolders, because the index refers to its schema by the
    // relative path ./XSD/ix08_V08.xsd.
    for (const char* copy : {"su08_V08.xml", "XSD/ix08_V08.xsd", "XSD/hc08_V08.xsd", "XSD/coreschemas/voc_hcgv08.xsd"})
        EXPECT_TRUE(fs::exists(run / copy)) << copy;
    EXPECT_EQ(fx.counters.RunDocumentCount, 1);
    EXPECT_EQ(fx.counters.RunTotalCount, 1);
    // The document alone is archived, under the record's instrument and the letter A.
    EXPECT_EQ(SendFixture::Bytes(fx.temp.dataFolder() / "Sout" / "202603" / "9060-20260304090807A_00000001.txt"),
              SendFixture::Bytes(doc));
}

// The registry reads a fixed layout: every entry, battery component and author block stands in
// every document, an item the record lacks as an empty value.
TEST_F(HealthCheckCdaTest, EveryEntryIsWrittenWithEmptyValues)
{
    // Counts the occurrences of a text. The search resumes one byte after the last hit, so
    // overlapping hits would count as well.
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    Patient("1001", "19700401");
    Record("00000001", "1001", "20240501");
    // Only a first systolic reading; the entry form's "0" for an unanswered sampling time and
    // medication; a full-width urine mark no list row names.
    fx.AddItems("00000001", {{"9060190", "収縮期血圧", "130"}, {"9060000", "採血時間", "0"}, {"9060550", "服薬1", "0"},
                             {"9060150", "尿蛋白", "＋"}});
    ASSERT_EQ(Send("00000001"), 0);
    const std::string doc =
        SendFixture::Bytes(out / "1310000001_06139999_20260304_1" / "DATA" / "h13100000012026030401000000.xml");
    // Four stored items still give the full 36 entries and three battery components, so the number
    // of entries does not depend on the record.
    EXPECT_EQ(count(doc, "<entry>"), 36u);
    EXPECT_EQ(count(doc, "<entryRelationship typeCode=\"COMP\">"), 3u);
    // From the first laboratory entry to the end: 195 lines, the last one ended by CR LF too.
    const std::size_t lab = doc.rfind("<entry>", doc.find("<!--採血時間(食後)-->"));
    // The backward search from the sampling-time comment finds the entry tag that encloses it, so
    // the 195 lines start with that opening tag. Counting CR LF pairs also notices a line that
    // ends in a bare LF.
    EXPECT_EQ(count(doc.substr(lab), "\r\n"), 195u);
    // The closing tag has 19 characters and CR LF adds two, which makes the 21 bytes compared.
    EXPECT_EQ(doc.substr(doc.size() - 21), "</ClinicalDocument>\r\n");
    // The uneven spacing around the equals signs is part of the expected bytes and must not be
    // tidied. The single reading of 130 is written as it is, while the two entries with a
    // methodCode show 0 because a second reading is missing. The stored "0" for medication is
    // kept, but smoking, which was not stored, is empty. The height has no blank after its equals
    // sign, so the count of empty values below does not include it.
    for (const char* line : {
             "<value xsi:type=\"PQ\" value =\"\" unit=\"cm\" />",
             "<value xsi:type=\"PQ\" value = \"\" unit=\"kg\" />",
             "<value xsi:type=\"CD\" code=\"2\" codeSystem=\"1.2.392.200119.6.2001\" />",
             "<value xsi:type=\"ST\"> </value>",
             "<value xsi:type=\"PQ\" value = \"130\" unit=\"mm[Hg]\" />",
             "<value xsi:type=\"PQ\" value = \"0\" unit=\"mm[Hg]\" />\r\n              <methodCode code=\"9A75500009\" />",
             "<value xsi:type=\"PQ\" value = \"0\" unit=\"mm[Hg]\" />\r\n              <methodCode code=\"9A76500009\" />",
             "<value xsi:type=\"CD\" code = \"0\" codeSystem=\"1.2.392.200119.6.2202\"/>",
             "<code code=\"1A010000000191111\" displayName=\"尿蛋白\" />\r\n"
             "              <value xsi:type=\"CD\" code = \"\" codeSystem=\"1.2.392.200119.6.2102\"/>\r\n"
             "              <!--1:試験紙法（機械読み取り）-->",
             "<value xsi:type=\"CD\" code = \"\" codeSystem=\"1.2.392.200119.6.1008\"/>",
             "<value xsi:type=\"ST\"></value>\r\n              <author>",
             "<name></name>",
             "<code code=\"9N701000000000011\" displayName=\"服薬1(血圧)\" />\r\n"
             "              <value xsi:type=\"CD\" code = \"0\" codeSystem=\"1.2.392.200119.6.2003\"/>",
             "<code code=\"9N736000000000011\" displayName=\"喫煙\" />\r\n"
             "              <value xsi:type=\"CD\" code = \"\" codeSystem=\"1.2.392.200119.6.2003\"/>",
             "<code code=\"2A030000001930101\" displayName=\"血色素量(ヘモグロビン値)\"/>\r\n"
             "                  <value xsi:type=\"PQ\" value = \"\" unit=\"g/dL\" />",
         })
        EXPECT_NE(doc.find(line), std::string::npos) << line;
    // Six body readings, eight laboratory values, the optional glucose and the three components.
    EXPECT_EQ(count(doc, "value = \"\""), 6u + 8u + 1u + 3u);
}

// Stores one or two items per case and looks for the text they must produce in the document. A
// case checks just its own fragment; the rest of the document is left to the byte comparison
// above.
TEST_F(HealthCheckCdaTest, PreparedValues)
{
    struct Case {
        std::vector<Item> items;
        std::string expected;
    };
    // Urine marks and judgement texts become code numbers: "+++" gives 5 and the text 動機付け支援 gives
    // 2. The doctor's judgement goes the other way, from the stored 1 to the text 異常なし. Systolic
    // readings of 120 and 131 have the mean 125.5, written as 126. A past history of a single
    // blank is enough for code 1. The glucose case also pins its place as first entry of the
    // section for optional items.
    const std::vector<Case> cases = {
        {{{"9060000", "", "2"}}, "<value xsi:type=\"CD\" code = \"2\" codeSystem=\"1.2.392.200119.6.2202\"/>"},
        {{{"9060160", "", "+++"}}, "<value xsi:type=\"CD\" code = \"5\" codeSystem=\"1.2.392.200119.6.2102\"/>"},
        {{{"9060590", "", "基準該当"}}, "<value xsi:type=\"CD\" code = \"1\" codeSystem=\"1.2.392.200119.6.1008\"/>"},
        {{{"9060600", "", "動機付け支援"}}, "<value xsi:type=\"CD\" code = \"2\" codeSystem=\"1.2.392.200119.6.3001\"/>"},
        {{{"9060520", "", "1"}}, "<value xsi:type=\"ST\">異常なし</value>"},
        // The doctor is named even when no judgement was stored.
        {{{"9060540", "", "A&B"}}, "<value xsi:type=\"ST\"></value>\r\n              <author>"},
        {{{"9060540", "", "A&B"}}, "<name>A&amp;B</name>"},
        // Only & < > " become entities; an apostrophe stays as it is.
        {{{"9060540", "", "O'Hara \"<&>\""}}, "<name>O'Hara &quot;&lt;&amp;&gt;&quot;</name>"},
        {{{"9060580", "", "2"}}, "<value xsi:type=\"CD\" code = \"2\" codeSystem=\"1.2.392.200119.6.2003\"/>"},
        {{{"9060190", "", "120"}, {"9060210", "", "131"}}, "value = \"126\" unit=\"mm[Hg]\" />\r\n              <methodCode code=\"9A75500009\" />"},
        {{{"9060060", "", " "}}, "<value xsi:type=\"CD\" code=\"1\" codeSystem=\"1.2.392.200119.6.2001\" />"},
        {{{"9060380", "", "98"}}, "<title>任意追加項目</title>\r\n          <text />\r\n          <entry>\r\n            <!--空腹時血糖-->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new bench per case gives every send an empty output folder, so the first run folder is
        // the one just written and the document name stays the same.
        Kenshin3Bench b;
        b.Patient("1001", "19700401");
        b.Record("00000001", "1001", "20240501");
        b.fx.AddItems("00000001", c.items);
        ASSERT_EQ(b.Send("00000001"), 0);
        std::string doc = SendFixture::Bytes(b.RunFolders().at(0) / "DATA" / "h13100000012026030401000000.xml");
        EXPECT_NE(doc.find(c.expected), std::string::npos);
    }
}

TEST_F(HealthCheckCdaTest, ChecksInTheirOrder)
{
    // A birth of "-" stores no patient at all, and an empty exam stores no header. The log text is
    // given without the leading "0|" and the time, which the loop adds; it is empty where the send
    // succeeds.
    struct Case {
        std::string name, birth, exam, kind, status, insurer, kiki;
        bool items;
        SendResultCode code;
        std::string log;
    };
    // The log is compared byte for byte, and U+FF5E looks much like the wave dash U+301C. The
    // escape shows which of the two is meant.
    const std::string S90 = "年齢対象外(40以上\uFF5E74未満)(S90) -- Kenshin3Edit ";
    // Age is taken on the day of the examination: a birth on 1984-04-02 gives 40 on 2024-04-02 and
    // is accepted, one day earlier it gives 39 and is refused. At the upper end 74 passes and 75
    // does not. Some rows break several rules to show which is reported first: the dependant of 80
    // gets 90 for the age, not 92 for the kind, and a record with neither header nor items gets 7,
    // not 8. Month 13 counts as an age error, but a date with slashes as a missing birth date.
    const std::vector<Case> cases = {
        {"written", "19840402", "20240402", "1", "20", "06139999", "9060", true, 0, ""},
        {"other instrument", "19700101", "20240402", "1", "20", "06139999", "9050", true, 15, "対象検査機器以外(U15) -- Kenshin3Edit "},
        {"no header", "", "", "", "", "", "9060", false, 7, "検査データなし(S7) -- Kenshin3Edit "},
        {"slashed birth", "1970/01/01", "20240402", "1", "20", "06139999", "9060", true, 22, "生年月日データなし(S22) -- Kenshin3Edit "},
        {"no patient", "-", "20240402", "1", "20", "06139999", "9060", true, 22, "生年月日データなし(S22) -- Kenshin3Edit "},
        {"39 years", "19840402", "20240401", "1", "20", "06139999", "9060", true, 90, S90},
        {"74 years", "19490502", "20240501", "1", "20", "06139999", "9060", true, 0, ""},
        {"75 years", "19490501", "20240501", "1", "20", "06139999", "9060", true, 90, S90},
        {"month 13", "19841301", "20240501", "1", "20", "06139999", "9060", true, 90, S90},
        {"dependant of 80", "19440101", "20240501", "2", "20", "06139999", "9060", true, 90, S90},
        {"no kind", "19700101", "20240501", "", "20", "06139999", "9060", true, 91, "被保険者・被扶養者の入力なし(S91) -- Kenshin3Edit "},
        {"dependant", "19700101", "20240501", "2", "20", "06139999", "9060", true, 92, "被扶養者は出力出来ません(S92) -- Kenshin3Edit "},
        {"status 10", "19700101", "20240501", "1", "10", "06139999", "9060", true, 93, "検査済でないデータは出力出来ません(医師名未入力)(S93) -- Kenshin3Edit "},
        {"status 35", "19700101", "20240501", "1", "35", "06139999", "9060", true, 93, "検査済でないデータは出力出来ません(医師名未入力)(S93) -- Kenshin3Edit "},
        {"status 30", "19700101", "20240501", "1", "30", "06139999", "9060", true, 0, ""},
        {"leading zero", "19700101", "20240501", "1", "20", "6139999", "9060", true, 94, "保険者番号が対象外です。(S94) -- Kenshin3Edit "},
        {"no items", "19700101", "20240501", "1", "20", "06139999", "9060", false, 8, "検査データなし(S8) -- Kenshin3Edit "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kenshin3Bench b;
        if (c.birth != "-") b.Patient("1001", c.birth, c.kind, c.insurer);
        if (!c.exam.empty()) b.fx.AddHeader("00000001", c.kiki, "1001", c.exam, c.status);
        if (c.items) b.fx.AddItems("00000001", {{"9060010", "身長", "160"}});
        // Calls the writer directly, without DataSend. The patient ID and the examination date are
        // left empty in the context, and the accepted cases still succeed, so the writer takes
        // both from the stored record.
        SendContext ctx{b.fx.env, "00000001", c.kiki, "", "", "2"};
        EXPECT_EQ(Kenshin3Edit(ctx), c.code);
        if (c.code == 0) {
            EXPECT_TRUE(b.fx.log.empty());
            EXPECT_EQ(b.RunFolders().size(), 1u);
            continue;
        }
        // A refusal stops at the first failed check and logs one line. The size is asserted first
        // because the next line reads element 0.
        ASSERT_EQ(b.fx.log.size(), 1u);
        EXPECT_EQ(b.fx.log[0], "0|" + c.log + ":2026-03-04 09:08:07");
        // A refused record must leave no trace in the output: no run folder, and a total that has
        // not moved.
        EXPECT_TRUE(b.RunFolders().empty());
        EXPECT_EQ(b.fx.counters.RunTotalCount, 0);
    }
}

TEST_F(HealthCheckCdaTest, FolderFailuresAreReported)
{
    // The checks log their code's text alone; what could not be made has a line of its own before
    // the folder code's line.
    struct Case {
        std::string name, key, value;
        SendResultCode code;
        std::vector<std::string> log;
    };
    const std::string s17 = "出力フォルダなし(S17) -- Kenshin3Edit ";
    // The first two cases give a single line, the other two a line with the cause followed by the
    // general S17 line. The institution code becomes part of the folder name, so "../13" is
    // refused for not being digits before a path is built from it.
    const std::vector<Case> cases = {
        {"no path", "Path", "", 10, {"出力フォルダ指定なし(S10) -- Kenshin3Edit "}},
        {"missing path", "Path", "/nonexistent/out", 17, {s17}},
        {"institution not digits", "KikanCD", "../13", 17,
         {"機関コード・保険者番号が数字以外 KikanCD=../13 HokenNo=06139999 -- Kenshin3Edit ", s17}},
        {"no schemas", "AppPath", "/nonexistent/data", 17,
         {"スキーマの元ファイルなし /nonexistent/data/XSD/su08_V08.xml -- Kenshin3Edit ", s17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kenshin3Bench b;
        // AppPath belongs to the User section, the other two keys to Kenshin3. The setting is
        // replaced after the bench has filled in its working values, so one value is wrong per
        // case.
        b.fx.settings.Set(c.key == "AppPath" ? "User" : "Kenshin3", c.key, c.value);
        b.Patient("1001", "19700101");
        b.Record("00000001", "1001", "20240501");
        b.fx.AddItems("00000001", {{"9060010", "身長", "160"}});
        EXPECT_EQ(b.Send("00000001"), c.code);
        std::vector<std::string> expected;
        for (const std::string& l : c.log) expected.push_back("0|" + l + ":2026-03-04 09:08:07");
        // The whole log is compared, so an additional line or a changed order fails as well.
        EXPECT_EQ(b.fx.log, expected);
        EXPECT_TRUE(b.RunFolders().empty());
    }
    // An index schema without a namespace leaves no run folder behind either.
    Kenshin3Bench b;
    // Here the schema file exists, unlike in the missing-schema case, and it is the content that
    // makes the send fail. The bench is new because those of the loop are gone.
    qz::WriteFileAtomic(b.fx.temp.dataFolder() / "XSD" / "ix08_V08.xsd", "<schema/>");
    b.Patient("1001", "19700101");
    b.Record("00000001", "1001", "20240501");
    b.fx.AddItems("00000001", {{"9060010", "身長", "160"}});
    EXPECT_EQ(b.Send("00000001"), 17);
    EXPECT_TRUE(b.RunFolders().empty());
}

// Sends two records, the second while the index cannot be written. Documents and index must agree
// in number, so the second document has to disappear again.
TEST_F(HealthCheckCdaTest, DocumentTheIndexCannotCountIsTakenBack)
{
    Patient("1001", "19700101");
    for (const char* key : {"00000001", "00000002"}) {
        Record(key, "1001", "20240501");
        fx.AddItems(key, {{"9060010", "身長", "160"}});
    }
    ASSERT_EQ(Send("00000001"), 0);
    const fs::path run = RunFolders().at(0);
    fs::remove(run / "ix08_V08.xml");
    // A directory of the same name blocks the write whatever rights the test runs with, which a
    // read-only file would not do for an administrator.
    fs::create_directory(run / "ix08_V08.xml");   // the index can no longer be written
    EXPECT_EQ(Send("00000002"), 17);
    // Guards the index below: with fewer than two lines, size() - 2 would wrap around, as it is
    // unsigned. Further lines before the last two are allowed.
    ASSERT_GE(fx.log.size(), 2u);
    EXPECT_EQ(fx.log[fx.log.size() - 2], "0|ファイルを書込めません ix08_V08.xml -- Kenshin3Edit :2026-03-04 09:08:07");
    EXPECT_EQ(fx.log.back(), "0|出力フォルダなし(S17) -- Kenshin3Edit :2026-03-04 09:08:07");
    // The first document is still there and the second is gone, and the total stays at the 1
    // reached by the first send.
    EXPECT_EQ(fx.FilesIn(run / "DATA").size(), 1u);
    EXPECT_EQ(fx.counters.RunTotalCount, 1);
}
