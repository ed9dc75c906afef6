#include <gtest/gtest.h>

#include "main/send/DataSend.h"
#include "main/send/emr/JDomeCodeMap.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class EmrRowsTest : public ::testing::Test {
protected:
    EmrRowsTest()
    {
        TableRow times10 = MasterRow("K3", "CRE", "0.5", "1.2");
        times10[kijyun::Multiplier] = "1";
        fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110", "0", "血糖", "mg/dL"), MasterRow("K9", "HID", "", "", "1"),
                            times10, MasterRow("K10", "HB", "", "")};
        fx.tables.henkan = {{"C4", "", "+", "陽性", "1"}};
    }
    // One record: a master row with code, name, limits and unit; an item without a row (stored
    // bounds and mark); an excluded item; a conversion row; a multiplier row; the texts
    // instruments store for over-range, ventilator and reagent-out results.
    void AddRecord(const std::string& id = "123", std::vector<Item> extra = {})
    {
        fx.AddHeader("00000001", "0120", id, "20240105");
        std::vector<Item> items = {{"C1", "GLU", "120.50", "", "", "", "g", "OPT1"},
                                   {"C2", "NA", "＜0.5", "L", "1", "2", "mEq"},
                                   {"C3", "HID", "1"},
                                   {"C4", "URO", "+"},
                                   {"C5", "CRE", "0.1"},
                                   {"C6", "PLT", "＞1000"},
                                   {"C7", "VENT", "Ventilator"},
                                   {"C8", "TP", "試薬切れ"}};
        items.insert(items.end(), extra.begin(), extra.end());
        fx.AddItems("00000001", items);
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    SendFixture fx;
};

// Fields of a line of a quoted CSV file (doubled quotes inside a field read as one).
std::vector<std::string> QuotedFields(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        EXPECT_EQ(line[i], '"') << line;
        std::string f;
        for (++i; i < line.size(); ++i) {
            if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                f += '"';
                ++i;
            } else if (line[i] == '"') {
                break;
            } else {
                f += line[i];
            }
        }
        out.push_back(f);
        i += 2;   // closing quote and comma
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text) { return SendFixture::CrLfLines(text); }

} // namespace

TEST_F(EmrRowsTest, DigiKarLinesOptionsAndSameDayMark)
{
    auto out = fx.EnableTarget("DigiKar");
    fx.settings.Set("DigiKar", "Kaisya", "ACME");
    fx.AddPatient("123", "山田", "ヤマダ", "2");
    AddRecord();
    // Items without an option text of their own (NULL) carry the record's same-day mark, never the
    // option of an earlier item.
    fx.db.exec("UPDATE T_KENSABODY SET \"OPTION\" = NULL WHERE KENSACD IN ('C2', 'C4')");
    fx.AddHeader("00000009", "0120", "123", "20240105", "30", "", "080000");
    fx.SetHeader("00000009", "DELETEFLG", "");
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "2026030409080700000001.txt");
    const std::string lead = "\"20240105\",\"123\",\"ヤマダ\",\"F\",";
    EXPECT_EQ(fx.ReadText(file),
              lead + "\"K1\",\"血糖\",\"H\",\"70\",\"110\",\"OPT1\",\"120.50\",\"mg/dL\",\"ACME\"\r\n" + lead +
                  "\"C2\",\"NA\",\"L\",\"\",\"\",\"after\",\"＜0.5\",\"mEq\",\"ACME\"\r\n" + lead +
                  "\"C4\",\"URO\",\"\",\"\",\"\",\"after\",\"陽性\",\"\",\"ACME\"\r\n" + lead +
                  "\"K3\",\"CRE\",\"\",\"0.5\",\"1.2\",\"\",\"1.0\",\"\",\"ACME\"\r\n" + lead +
                  "\"C6\",\"PLT\",\"\",\"\",\"\",\"\",\"＞1000\",\"\",\"ACME\"\r\n" + lead +
                  "\"C7\",\"VENT\",\"\",\"\",\"\",\"\",\"Ventilator\",\"\",\"ACME\"\r\n" + lead +
                  "\"C8\",\"TP\",\"\",\"\",\"\",\"\",\"試薬切れ\",\"\",\"ACME\"\r\n");

    // Sent again with a time before the earlier send's: not a later send of the day, so the
    // NULL options are empty; a blank company gives "HVM"; an unknown sex "M".
    std::filesystem::remove(file);
    fx.SetHeader("00000001", "KENSAHM", "070000");
    fx.settings.Set("DigiKar", "Kaisya", "  ");
    fx.db.exec("UPDATE T_KANJYA SET SEX = '9'");
    EXPECT_EQ(Send(), 0);
    auto lines = Lines(fx.ReadText(fx.OnlyFile(out)));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "\"20240105\",\"123\",\"ヤマダ\",\"M\",\"C2\",\"NA\",\"L\",\"\",\"\",\"\",\"＜0.5\",\"mEq\",\"HVM\"");
}

TEST_F(EmrRowsTest, CliplaLinesBoundsAndSkippedItems)
{
    auto out = fx.EnableTarget("Clipla");
    fx.AddPatient("123", "山田", " ﾔﾏﾀﾞ ", "1");
    fx.tables.outData = {{"2", "C7"}};
    // A known item whose row has no bounds keeps the instrument's mark; a value holding a comma
    // cannot shift the fields.
    AddRecord("123", {{"C9", "HB", "18", "H"}, {"C10", "NOTE", "a,b"}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "2026030409080700000001.txt");
    const std::string lead = "20240105,123,ﾔﾏﾀﾞ,,";
    EXPECT_EQ(fx.ReadText(file), lead + "K1,血糖,H,70,110,,120.50,mg/dL\r\n" + lead + "C2,NA,L,1,2,,＜0.5,mEq\r\n" +
                                     lead + "C4,URO,,,,,陽性,\r\n" + lead + "K3,CRE,,0.5,1.2,,1.0,\r\n" + lead +
                                     "C6,PLT,,,,,＞1000,\r\n" + lead + "C8,TP,,,,,試薬切れ,\r\n" + lead +
                                     "K10,HB,H,,,,18,\r\n" + lead + "C10,NOTE,,,,,a，b,\r\n");
}

TEST_F(EmrRowsTest, CliplaRefusesPatientIdsThatAreNoNumbers)
{
    for (const char* id : {"A12", "12-3", "1E", ""}) {
        SendFixture f;
        auto out = f.EnableTarget("Clipla");
        f.settings.Set("User", "ID0", "1");   // lets a record without an ID reach the writers
        f.AddHeader("00000001", "0120", id, "20240105");
        f.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 5) << id;
        EXPECT_TRUE(f.FilesIn(out).empty()) << id;
        EXPECT_TRUE(f.log.empty() || f.log.back().find("CliplaEdit") == std::string::npos) << id;
    }
}

TEST_F(EmrRowsTest, CliplaTakesNumbersWithAnExponent)
{
    // The writers' number test allows an exponent: such a patient ID is sent as stored, and such a
    // value is multiplied (CRE: times 10) and keeps its decimals like any other number.
    auto out = fx.EnableTarget("Clipla");
    fx.AddHeader("00000001", "0120", "1E5", "20240105");
    fx.AddItems("00000001", {{"C5", "CRE", "1E-1"}, {"C9", "HB", "1.5E1"}});
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)), "20240105,1E5,,,K3,CRE,,0.5,1.2,,1.0,\r\n"
                                             "20240105,1E5,,,K10,HB,,,,,15.000,\r\n");
}

TEST(JDomeCodeMapTest, ColumnsAndAnswers)
{
    struct Case { const char* code; const char* in; const char* out; int column; } cases[] = {
        {"2380000", "1", "TRUE", 4},           {"2380000", "0", "FALSE", 4},
        {"2380000", "1 ", "", 4},              {"2380010", "170.5", "170.5", 9},
        {"2380030", "2", "～1年", 6},          {"2380030", "0", "", 6},
        {"2380040", "10", "不明", 11},         {"2380040", "11", "", 11},
        {"2380120", "3", "未評価", 19},        {"2380250", "2", "初回登録時から変化(新規イベント)あり", 32},
        {"2380310", "0", "0", 38},             {"2380320", "x", "x", 39},
        {"2380500", "＜12.5", "＜12.5", 57},   {"2380600", "3.2", "3.2", 68},
        {"2380610", "1", "-", 67},             {"2380610", "9", "9", 67},
        {"2380620", "1", "TRUE", 69},          {"2380800", "11", "不明", 87},
        {"2380830", "3", "不明（中断含む）", 90}, {"2380005", "1", "1", -1},
        {"0120001", "1", "1", -1},             {"2380840", "1", "1", -1},
    };
    for (const auto& c : cases) {
        std::string value = c.in;
        auto column = JDomeCodeMap(c.code, value);
        EXPECT_EQ(column.value_or(-1), c.column) << c.code << " " << c.in;
        EXPECT_EQ(value, c.out) << c.code << " " << c.in;
    }
}

TEST_F(EmrRowsTest, JDomeRowsAndHeading)
{
    auto out = fx.EnableTarget("J-Dome");
    fx.settings.Set("User", "HospCD", "H01");
    fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "2", "19800315");
    fx.tables.kijyun = {MasterRow("", "SMOKE", "", "", "1")};
    fx.AddHeader("00000001", "2380", "123", "20240105");
    fx.SetHeader("00000001", "TOROKUYMD", "20240105093000");
    fx.SetHeader("00000001", "HENKOYMD", "20240106101112");
    fx.AddItems("00000001", {{"2380000", "CONSENT", "1"},
                             {"2380540", "A1C", "6.1"},
                             {"0120001", "GLU", "99"},
                             {"2380060", "SMOKE", "1"},
                             {"2380020", "WEIGHT", "6\"5"},
                             {"2380540", "A1C", "6.5"},
                             {"2380030", "VISITS", "2"}});
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Send(), 0);   // the same second: the same file, no second heading
    auto lines = Lines(fx.ReadText(fx.OnlyFile(out)));
    EXPECT_EQ(fx.OnlyFile(out).filename(), "20260304090807.csv");
    ASSERT_EQ(lines.size(), 3u);
    auto heading = QuotedFields(lines[0]);
    ASSERT_EQ(heading.size(), 93u);
    EXPECT_EQ(heading[0], "患者ID");
    EXPECT_EQ(heading[61], "HbA1c(NGSP値）");
    EXPECT_EQ(heading[90], "外来受診が途切れた場合の理由");
    EXPECT_EQ(heading[92], "R");
    EXPECT_EQ(lines[1], lines[2]);
    auto row = QuotedFields(lines[1]);
    ASSERT_EQ(row.size(), 93u);
    std::vector<std::string> expected(93);
    expected[0] = "031235820736914";
    expected[1] = "2024/01/06 10:11";
    expected[2] = "H01";
    expected[4] = "TRUE";
    expected[5] = "2024/01/05";
    expected[6] = "～1年";
    expected[7] = "45";   // on the day of sending (2026-03-04), not on the visit day
    expected[8] = "女性";
    expected[10] = "6\"5";
    expected[61] = "6.5";  // the later row wins; the excluded smoking answer leaves its column empty
    expected[91] = "00000001";
    expected[92] = "R";
    EXPECT_EQ(row, expected);
}

TEST(JDomeHeaderTest, RegistrationTimeAgeAndDates)
{
    struct Case { const char* toroku; const char* henko; const char* birth; const char* ymd; const char* sex;
                  const char* time; const char* age; const char* date; const char* sexText; } cases[] = {
        // The age counts to the day of sending (the fixed clock: 2026-03-04), not to the visit.
        {"20240105093000", " ", "1980/03/15", "20240105", "1", "2024/01/05 09:30", "45", "2024/01/05", "男性"},
        {"", "", "1980-3-15", "20240314", "3", " :", "0", "2024/03/14", ""},
        {"20240105093000", "", "19800231", "2024015", "2", "2024/01/05 09:30", "0", "", "女性"},
        {"20240105093000", "", "19800305", "2024015", "1", "2024/01/05 09:30", "45", "", "男性"},
        {"20240105093000", "", "19800304", "20240314", "1", "2024/01/05 09:30", "46", "2024/03/14", "男性"},
    };
    for (const auto& c : cases) {
        SendFixture f;
        auto out = f.EnableTarget("J-Dome");
        f.AddPatient("7", "名", "ｶﾅ", c.sex, c.birth);
        f.AddHeader("00000001", "0120", "7", c.ymd);
        f.SetHeader("00000001", "TOROKUYMD", c.toroku);
        f.SetHeader("00000001", "HENKOYMD", c.henko);
        f.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 0) << c.birth;
        auto row = QuotedFields(Lines(f.ReadText(f.OnlyFile(out))).at(1));
        ASSERT_EQ(row.size(), 93u);
        EXPECT_EQ(row[1], c.time) << c.birth;
        EXPECT_EQ(row[7], c.age) << c.birth;
        EXPECT_EQ(row[5], c.date) << c.birth;
        EXPECT_EQ(row[8], c.sexText) << c.birth;
        // A record of another instrument fills no answer column.
        for (size_t i = 9; i <= 90; ++i) EXPECT_EQ(row[i], "") << i;
    }
}

TEST(EmrArchiveTest, EachWriterArchivesUnderItsLetter)
{
    // Labotec's generated name takes a number of the same counter before the copy does.
    struct Case { const char* section; const char* copy; } cases[] = {
        {"DigiKar", "0120-20260304090807S_00000001.txt"},   {"Clipla", "0120-20260304090807D_00000001.txt"},
        {"J-Dome", "0120-20260304090807O_00000001.txt"},    {"Labotec", "0120-20260304090807M_00000002.txt"},
        {"PlanetNext", "0120-20260304090807M_00000001.txt"}, {"TAK", "0120-20260304090807M_00000001.txt"},
    };
    for (const auto& c : cases) {
        SendFixture f;
        auto out = f.EnableTarget(c.section);
        f.settings.Set("User", "LogSave", "1");
        f.settings.Set("User", "AppPath", f.temp.dataFolder().string());
        f.AddHeader("00000001", "0120", "123", "20240105");
        f.AddItems("00000001", {{"C1", "A", "1"}});
        ASSERT_EQ(DataSend(f.env, "00000001", "1"), 0) << c.section;
        // The writer pauses 100 ms between closing its file and copying it.
        EXPECT_EQ(f.slept, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(100)}) << c.section;
        auto copies = f.FilesIn(f.temp.dataFolder() / "Sout" / "202603");
        ASSERT_EQ(copies.size(), 1u) << c.section;
        EXPECT_EQ(copies[0].filename(), c.copy);
        EXPECT_EQ(SendFixture::Bytes(copies[0]), SendFixture::Bytes(f.OnlyFile(out))) << c.section;
    }
}
