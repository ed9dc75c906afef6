/*
 * Sends stored examination records to the Kenshin2 target and checks the quoted CSV file that
 * results. Kenshin2Bench switches the target on, fills its settings and reads the examinee line
 * back as numbered fields, so a test can name a field by its position. One test compares a whole
 * file, and the others look at single fields, the order of the checks, file names and the archive
 * copy. Examinee expects exactly one file in the folder, so a test that sends repeatedly removes
 * the earlier files first.
 */
#include <gtest/gtest.h>

#include "base/foundation/Sqlite.h"
#include "main/send/DataSend.h"
#include "main/send/healthcheck/HealthCheckWriters.h"
#include "tests/main/send/SendFixture.h"
#include "tests/support/TempDataDir.h"

using namespace qz::send;
using namespace qz::send::test;
namespace fs = std::filesystem;

namespace {

// Fields of a line of quoted fields (quotes inside doubled).
std::vector<std::string> QuotedFields(const std::string& line)
{
    // A small state machine: inside quotes a comma is ordinary text, outside it ends the field.
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // Two quotes in a row inside a field stand for one. The index moves past the second,
            // so "a""b" is read as a"b and the field stays open.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') cur += line[++i];
            else if (c == '"') quoted = false;
            else cur += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // No comma follows the last field, so it is added after the loop. An empty line therefore
    // gives one empty field.
    out.push_back(cur);
    return out;
}

// A send environment with the Kenshin2 target on and its settings filled.
struct Kenshin2Bench {
    Kenshin2Bench()
    {
        out = fx.EnableTarget("Kenshin2");
        // The first element names std::pair so that the type of the list can be deduced; the
        // braces after it are converted to that type.
        for (auto [k, v] : {std::pair{"KikanCD", "1310000001"}, {"SeikyuKikanName", "健診センター"},
                            {"SeikyuName", "支払基金"}, {"KenshinKbn", "1"}, {"KensaKbn", "2"}, {"SibuCD", "13"}})
            fx.settings.Set("Kenshin2", k, v);
    }
    // Stores a patient and then fills the office symbol and the insured number with an update,
    // which needs the row to exist already. Left out, both are stored as empty texts.
    void Patient(const std::string& id, const std::string& kana, const std::string& sex, const std::string& birth,
                 const std::string& office = "", const std::string& insured = "")
    {
        fx.AddPatient(id, "", kana, sex, birth);
        qz::sql::Statement st(fx.db, "UPDATE T_KANJYA SET KOMOKU03 = ?, KOMOKU04 = ? WHERE KANJYAID = ?");
        st.bindAll(office, insured, id);
        st.run();
    }
    SendResultCode Send(const std::string& key = "00000001") { return DataSend(fx.env, key, "2"); }
    // The fields of the examinee line of the one file written, 1-based (index 0 empty).
    std::vector<std::string> Examinee()
    {
        // The examinee line is the second of the file. The start skips the first CR LF, and the
        // length is reduced by 4 for that pair and the closing one. With the first pair at 10 in a
        // text of 50 bytes, 36 bytes from position 12 remain.
        std::string text = fx.ReadText(fx.OnlyFile(out));
        size_t first = text.find("\r\n");
        std::vector<std::string> f = QuotedFields(text.substr(first + 2, text.size() - first - 4));
        f.insert(f.begin(), "");
        return f;
    }

    SendFixture fx;
    fs::path out;
};

class HealthCheckCsvTest : public ::testing::Test, protected Kenshin2Bench {};

} // namespace

TEST_F(HealthCheckCsvTest, RecordMatchesTheExpectedFile)
{
    // The quote inside the kana has to come out doubled. The items below add a value with a "<"
    // sign, an empty result, two glucose codes and a text with a line break, all settled by the
    // byte comparison.
    Patient("123", "ﾔﾏﾀﾞ\"ﾀﾛｳ", "1", "19890510", "1234");
    fx.AddHeader("00000001", "9050", "123", "20240605");
    fx.AddItems("00000001", {{"9Z5300000990920", "身長", "5"},
                             {"9Z5310000990920", "体重", "60.0"},
                             {"9Z5380000990920", "収縮期", "128"},
                             {"9Z5390000990920", "拡張期", "7.25"},
                             {"9Z5340000990920", "視力", "1.2"},
                             {"3F0500000022901", "TC", "215"},
                             {"3F0150000022901", "TG", "<30"},
                             {"1A0100000001901", "尿蛋白", "+-"},
                             {"1A0200000001901", "尿糖", ""},
                             {"9Z9900000000007", "腹囲", "84.9"},
                             {"3D0100000022262", "血糖1", "95"},
                             {"3D0100000022901", "血糖2", "101"},
                             {"9050010", "診察", "異常なし"},
                             {"9Z5360000990920", "聴力", "1"},
                             {"9050020", "血圧評価", "要\r\n観察"},
                             {"9Z9900000000006", "胸囲", "88"}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    // The time comes first here, and the ID is filled with zeros to eight digits.
    EXPECT_EQ(file.filename(), "20260304090807-00000123.csv");
    EXPECT_EQ(SendFixture::Bytes(file), SendFixture::Bytes(qz::test::Fixture("send/kenshin2_expected.csv")));
    EXPECT_TRUE(fx.log.empty());
}

TEST_F(HealthCheckCsvTest, ValueFormsAndEras)
{
    // A case stores one item and lists the fields to check as pairs of 1-based position and
    // expected text.
    struct Case {
        std::string code, value, examDate, birth, sex;
        std::vector<std::pair<int, std::string>> fields;
    };
    // Most numbers get two decimals, with -5.005 rounded away from zero to -5.01. For sex 2 a
    // waist of 89.9 puts 3 in field 295, while 90 leaves it empty, as does a missing sex. The era
    // changes between 2019-04-30, year 31 of era 4, and 2019-05-01, the first year of era 5,
    // written 元; births on 1989-01-07 and 1989-01-08 test the change before it. Urine grades
    // become eight-digit codes, such as 00000300 for "+".
    const std::vector<Case> cases = {
        {"9Z5300000990920", "", "20240605", "19800101", "1", {{22, "0"}, {23, ""}}},
        {"3F0500000022901", "-5.005", "20240605", "19800101", "1", {{74, "1"}, {75, "-5.01"}}},
        {"9Z9900000000005", "0.7", "20240605", "19800101", "1", {{51, "1"}, {52, "0.70"}}},
        {"9M0410000920920", "89.9", "20240605", "19800101", "2", {{30, "1"}, {31, "89.90"}, {295, "3"}}},
        {"9M0410000920920", "90", "20240605", "19800101", "2", {{295, ""}}},
        {"9Z9900000000007", "85.0", "20240605", "19800101", "1", {{31, "85.0"}, {295, ""}}},
        {"9Z9900000000007", "80", "20240605", "19800101", "", {{295, ""}}},
        {"1A1000000001901", "-", "20190501", "19890108", "1", {{178, "1"}, {179, "00000100"}, {16, "5"}, {17, "元"}, {5, "4"}, {6, "元"}}},
        {"1A1000000001901", "2+", "20190430", "19890107", "1", {{179, "00000400"}, {16, "4"}, {17, "31"}, {5, "3"}, {6, "64"}}},
        {"1A1000000001901", "+5", "20240605", "20200301", "1", {{179, "00000500"}, {5, "5"}, {6, "02"}, {7, "03"}, {8, "01"}}},
        {"1A1000000001901", "+", "20240605", "1980/01/01", "1", {{179, "00000300"}, {5, ""}, {6, ""}, {7, "/0"}, {8, "01"}}},
        // A result outside the grades is left empty, never coded with another grade.
        {"1A1000000001901", "±", "20240605", "19800101", "1", {{178, "0"}, {179, ""}}},
        {"9050080", "要精検", "20240605", "19800101", "1", {{188, "要精検"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + " " + c.value);
        Kenshin2Bench t;
        t.Patient("7", "ｶﾅ", c.sex, c.birth);
        t.fx.AddHeader("00000001", "9050", "7", c.examDate);
        t.fx.AddItems("00000001", {{c.code, "x", c.value}});
        ASSERT_EQ(t.Send(), 0);
        auto f = t.Examinee();
        // 366 fields and the empty one at index 0. The assertion comes first because the checks
        // below index the vector directly.
        ASSERT_EQ(f.size(), 367u);
        for (auto [field, expected] : c.fields) EXPECT_EQ(f[static_cast<size_t>(field)], expected) << field;
        // The grade that matches nothing is logged with its code and value, yet the send still
        // returns 0.
        if (c.value == "±")
            EXPECT_EQ(t.fx.log, (std::vector<std::string>{"0|定性値が区分にありません(1A1000000001901 ±) -- Kenshin2Edit "
                                                           ":2026-03-04 09:08:07"}));
    }
}

TEST_F(HealthCheckCsvTest, ChecksInTheirOrder)
{
    struct Case {
        std::string kiki;
        bool header, items;
        std::string path;   // "" empty, "missing", else the target folder
        SendResultCode code;
        std::string log;
    };
    // The rows show the order by failing several checks at once: without header, items and path
    // the answer is 7, with a header 8, and with items too 10.
    const std::vector<Case> cases = {
        {"2390", true, true, "out", 15, "対象検査機器以外(U15) -- Kenshin2Edit "},
        {"9050", false, false, "", 7, "検査データなし(S7) -- Kenshin2Edit "},
        {"9050", true, false, "", 8, "検査データなし(S8) -- Kenshin2Edit "},
        {"9050", true, true, "", 10, "出力フォルダ指定なし(S10) -- Kenshin2Edit "},
        {"9050", true, true, "missing", 17, "出力フォルダなし(S17) -- Kenshin2Edit "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        Kenshin2Bench t;
        if (c.header) t.fx.AddHeader("00000001", c.kiki, "7", "20240605");
        if (c.items) t.fx.AddItems("00000001", {{"9050010", "診察", "1"}});
        // The missing path lies inside the bench's own folder, so a writer that created it would
        // be noticed by the last check of the loop.
        if (c.path != "out") t.fx.settings.Set("Kenshin2", "Path", c.path.empty() ? "" : (t.out / "none").string());
        SendContext ctx{t.fx.env, "00000001", c.kiki, "7", "20240605", "2"};
        EXPECT_EQ(Kenshin2Edit(ctx), c.code);
        ASSERT_EQ(t.fx.log.size(), 1u);
        EXPECT_EQ(t.fx.log[0], "0|" + c.log + ":2026-03-04 09:08:07");
        EXPECT_TRUE(t.fx.FilesIn(t.out).empty());
        EXPECT_FALSE(fs::exists(t.out / "none"));
    }
}

TEST_F(HealthCheckCsvTest, PatientValuesAndFileNames)
{
    // No patient ID (sent with ID0): no patient values and nothing between "-" and ".csv".
    fx.settings.Set("User", "ID0", "1");
    fx.AddHeader("00000001", "9050", " ", "20240605");
    fx.AddItems("00000001", {{"9050010", "診察", "1"}});
    ASSERT_EQ(Send(), 0);
    auto f = Examinee();
    for (int i : {4, 5, 6, 7, 8, 9, 12, 13}) EXPECT_EQ(f[static_cast<size_t>(i)], "") << i;
    EXPECT_EQ(fx.OnlyFile(out).filename(), "20260304090807-.csv");
    // Clears the folder, since the next part calls Examinee and OnlyFile again.
    fs::remove(fx.OnlyFile(out));

    // An unknown patient: empty values, zero office symbol and insured number.
    fx.SetHeader("00000001", "KANJYAID", "0042");
    ASSERT_EQ(Send(), 0);
    f = Examinee();
    EXPECT_EQ(f[4], "");
    // Without a patient row the office symbol becomes eight zeros and the insured number seven.
    EXPECT_EQ(f[12], "00000000");
    EXPECT_EQ(f[13], "0000000");
    EXPECT_EQ(fx.OnlyFile(out).filename(), "20260304090807-00000042.csv");

    // A send in the same second never replaces the earlier file.
    ASSERT_EQ(Send(), 0);
    auto files = fx.FilesIn(out);
    ASSERT_EQ(files.size(), 2u);
    // The name for 09:08:07 is taken, so the second file moves on by one second to 090808.
    EXPECT_EQ(files[1].filename(), "20260304090808-00000042.csv");
    for (const auto& p : files) fs::remove(p);

    // A stored ID cannot leave the folder; office symbols with letters stay as they are.
    Patient("../x", "ｶﾅ", "2", "19800101", "AB12", "77");
    fx.SetHeader("00000001", "KANJYAID", "../x");
    ASSERT_EQ(Send(), 0);
    EXPECT_EQ(fx.OnlyFile(out).filename(), "20260304090807-___x.csv");
    f = Examinee();
    // The symbol AB12 is not filled with zeros because it has letters, while the insured number 77
    // becomes 0000077.
    EXPECT_EQ(f[12], "AB12");
    EXPECT_EQ(f[13], "0000077");
}

TEST_F(HealthCheckCsvTest, ReferenceRowKeysTheItemAndArchiveCopy)
{
    // The stored glucose item has the key 9050999, which differs from the row's code, so the two
    // meet through the name 血糖. Its value then lands in the fields of the row's code. The TC row
    // differs in its "1", and that item is left out although its key matches.
    fx.tables.kijyun = {MasterRow("3D0100000022901", "血糖", "", "", "0", "", "", "9050"),
                        MasterRow("3F0500000022901", "TC", "", "", "1", "", "", "9050")};
    fx.AddHeader("00000001", "9050", "7", "20240605");
    fx.AddItems("00000001", {{"9050999", "血糖", "98"}, {"3F0500000022901", "TC", "200"}});
    fx.settings.Set("User", "LogSave", "1");
    fx.settings.Set("User", "AppPath", fx.temp.dataFolder().string());
    // The counter is raised before use, so 41 gives the archive copy the number 00000042.
    fx.counters.sendFileSeq = 41;
    ASSERT_EQ(Send(), 0);
    auto f = Examinee();
    EXPECT_EQ(f[134], "1");
    EXPECT_EQ(f[135], "98.00");
    EXPECT_EQ(f[74], "0");   // left out by its reference row
    EXPECT_TRUE(fs::exists(fx.temp.dataFolder() / "Sout" / "202603" / "9050-20260304090807R_00000042.txt"));
}
