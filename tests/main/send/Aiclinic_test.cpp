#include <gtest/gtest.h>

#include "base/foundation/TextCodec.h"
#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"
#include "tests/support/TempDataDir.h"

using namespace qz::send;
using namespace qz::send::test;

namespace fs = std::filesystem;

namespace {

struct AiclinicTest : ::testing::Test {
    AiclinicTest()
    {
        out = fx.EnableTarget("AICLINIC");
        fx.settings.Set("AICLINIC", "Kensa", "AI01");
        fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ ﾀﾛｳ", "1");
        fx.AddHeader("00000001", "0120", "123", "20240105");
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    // The records of the one file, each without its CR LF (fails when a record lacks one).
    std::vector<std::string> Records()
    {
        const std::string bytes = SendFixture::Bytes(fx.OnlyFile(out));
        EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n"));
        return SendFixture::CrLfLines(bytes);
    }
    static std::string Slot(const std::string& record, int k) { return record.substr(78 + 32 * k, 32); }

    SendFixture fx;
    fs::path out;
};

} // namespace

TEST_F(AiclinicTest, GoldenRecords)
{
    TableRow hb = MasterRow("K2", "HB", "", "");
    hb[kijyun::Multiplier] = "1";
    fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110"), hb, MasterRow("K3", "HID", "", "", "1")};
    fx.tables.henkan = {{"C4", "", "+", "陽性", "1"}};
    fx.AddItems("00000001", {{"C1", "GLU", " 12.30 ", "H"},
                             {"C2", "HB", "0.1"},
                             {"C3", "HID", "5"},
                             {"C4", "URO", "+", "L"},
                             {"C5", "NA", "＞100"},
                             {"C6", "VENT", "Ventilator"},
                             {"C7", "CRP", "試薬切れ"},
                             {"C8", "TP", ""}});
    ASSERT_EQ(Send(), 0) << (fx.log.empty() ? "" : fx.log.back());
    const fs::path file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "keka_20260304090807.dat");
    EXPECT_EQ(SendFixture::Bytes(file), SendFixture::Bytes(qz::test::Fixture("send/aiclinic_expected.dat")));
    const auto recs = Records();
    ASSERT_EQ(recs.size(), 2u);
    for (const auto& r : recs) {
        EXPECT_EQ(r.size(), 256u);
        EXPECT_EQ(r.substr(0, 78), recs[0].substr(0, 78));
    }
    EXPECT_EQ(recs[0].substr(0, 78), qz::ToCp932("A1AI01  20240105123         00000001            ﾔﾏﾀﾞ ﾀﾛｳ            E         "));
    EXPECT_EQ(Slot(recs[0], 0), "K1          H       12.30       ");
    EXPECT_EQ(Slot(recs[0], 1), "K2                    1.0       ");
    EXPECT_EQ(Slot(recs[0], 2), qz::ToCp932("C4          L        陽性       "));
    EXPECT_EQ(Slot(recs[0], 3), "C5                   >100       ");
    EXPECT_EQ(Slot(recs[0], 4), "C6                  Venti       ");
    EXPECT_EQ(Slot(recs[1], 0), "C7                 siyaku       ");
    EXPECT_EQ(Slot(recs[1], 1), "C8                              ");
    EXPECT_EQ(recs[1].substr(78 + 64), std::string(3 * 32 + 18, ' '));
}

// How many records the items make: five to a record, left-out items take no slot, and a send whose
// items are all left out leaves an empty file.
TEST_F(AiclinicTest, RecordsByItemCount)
{
    struct Case { int items; int leftOut; size_t records; } cases[] = {{5, 0, 1}, {6, 1, 1}, {6, 0, 2}, {2, 2, 0}};
    for (const auto& c : cases) {
        SendFixture f;
        auto dir = f.EnableTarget("AICLINIC");
        f.tables.kijyun = {MasterRow("X", "OUT", "", "", "1")};
        f.AddHeader("00000001", "0120", "123", "20240105");
        std::vector<Item> items;
        for (int i = 0; i < c.items; ++i) items.push_back({"C" + std::to_string(i), i < c.leftOut ? "OUT" : "IN", "1"});
        f.AddItems("00000001", items);
        ASSERT_EQ(DataSend(f.env, "00000001", "1"), 0) << c.items << "/" << c.leftOut;
        const std::string bytes = SendFixture::Bytes(f.OnlyFile(dir));
        EXPECT_EQ(bytes.size(), c.records * 258) << c.items << "/" << c.leftOut;
    }
}

// Numbers and identifiers that do not fit are refused with 16 and a log line naming them, never
// cut; a kana name
// with a full-width character is refused with 25 before the items and the folder are looked at.
TEST_F(AiclinicTest, RefusedRecords)
{
    struct Case { const char* what; const char* id; const char* kana; const char* value; SendResultCode code; const char* logged; } cases[] = {
        {"number of nine digits", "123", "ﾔﾏﾀﾞ", "123456789", code::DigitCountError, "値 123456789"},
        {"number made long by its conversion", "123", "ﾔﾏﾀﾞ", "9", code::DigitCountError, "値 999999999"},
        {"long patient ID", "12345678901", "ﾔﾏﾀﾞ", "1", code::DigitCountError, "患者ID 12345678901"},
        {"full-width kana, no items, no folder", "123", "ヤマダ", nullptr, code::FullWidthKana, ""},
    };
    for (const auto& c : cases) {
        SendFixture f;
        auto dir = f.EnableTarget("AICLINIC");
        f.AddPatient(c.id, "山田", c.kana, "1");
        f.AddHeader("00000001", "0120", c.id, "20240105");
        f.tables.henkan = {{"C1", "", "9", "999999999", "1"}};
        if (c.value) f.AddItems("00000001", {{"C1", "A", c.value}});
        else f.settings.Set("AICLINIC", "Path", "");
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), c.code) << c.what;
        ASSERT_FALSE(f.log.empty()) << c.what;
        EXPECT_NE(f.log.back().find(SendResultText(c.code)), std::string::npos) << c.what << " " << f.log.back();
        EXPECT_NE(f.log.back().find(c.logged), std::string::npos) << c.what << " " << f.log.back();
        EXPECT_TRUE(f.FilesIn(dir).empty()) << c.what;
    }
}

TEST_F(AiclinicTest, FixedFileTakesEverySend)
{
    fx.settings.Set("AICLINIC", "File", "aiclinic.dat");
    fx.settings.Set("AICLINIC", "Kensa", "");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    ASSERT_EQ(Send(), 0);
    ASSERT_EQ(Send(), 0);
    const auto recs = Records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0], recs[1]);
    EXPECT_EQ(recs[0].substr(0, 8), "A1      ");
    EXPECT_EQ(fx.OnlyFile(out).filename(), "aiclinic.dat");
}

// Words and flags keep the record's layout: a value of five full-width letters keeps its first four,
// a word the conversion lengthens is cut to the field, and a flag to its three characters; each cut
// is logged, and the record goes.
TEST_F(AiclinicTest, WordsAndFlagsWiderThanTheirFieldsAreCut)
{
    fx.tables.henkan = {{"C2", "", "+", "+++++++++", "1"}};
    fx.AddItems("00000001", {{"C1", "A", "ＡＢＣＤＥ"}, {"C2", "B", "+"}, {"C3", "C", "1", "HIGH"}});
    ASSERT_EQ(Send(), 0) << (fx.log.empty() ? "" : fx.log.back());
    const auto recs = Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].size(), 256u);
    const std::string blank15(15, ' '), blank7(7, ' ');
    EXPECT_EQ(Slot(recs[0], 0), qz::ToCp932("C1" + blank15 + "ＡＢＣＤ" + blank7));
    EXPECT_EQ(Slot(recs[0], 1), "C2" + blank15 + "++++++++" + blank7);
    EXPECT_EQ(Slot(recs[0], 2), "C3          HIG  " + blank7 + "1" + blank7);
    ASSERT_EQ(fx.log.size(), 3u);
    EXPECT_NE(fx.log[0].find("項目 C1 値を8バイトで切りました ＡＢＣＤＥ -- AICLINICEdit "), std::string::npos) << fx.log[0];
    EXPECT_NE(fx.log[1].find("項目 C2 値を8バイトで切りました +++++++++ -- AICLINICEdit "), std::string::npos) << fx.log[1];
    EXPECT_NE(fx.log[2].find("項目 C3 異常フラグを3バイトで切りました HIGH -- AICLINICEdit "), std::string::npos) << fx.log[2];
}

// A finding that holds a digit is still a finding: cut to the value's 8 bytes with a log line, and
// the record goes. A number, or a finding whose cut would read as a number, is refused with 16.
TEST_F(AiclinicTest, FindingsWithDigitsAreCutNumbersRefused)
{
    struct Case { const char* value; const char* slotValue; } cases[] = {
        {"陽性（３＋）", "陽性（３"},
        {"2倍希釈以上", " 2倍希釈"},
        {"溶血のため再検2回", "溶血のた"},
        {"1234567以上", nullptr},
        {"12,345,678", nullptr},
        {"<0.000001", nullptr},
        {"-12345678", nullptr},
        {"陽性 12345678", nullptr},
    };
    for (const Case& c : cases) {
        SendFixture f;
        const fs::path dir = f.EnableTarget("AICLINIC");
        f.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "1");
        f.AddHeader("00000001", "0120", "123", "20240105");
        f.AddItems("00000001", {{"C1", "A", c.value}});
        const SendResultCode got = DataSend(f.env, "00000001", "1");
        ASSERT_FALSE(f.log.empty()) << c.value;
        if (!c.slotValue) {
            EXPECT_EQ(got, code::DigitCountError) << c.value;
            EXPECT_NE(f.log.back().find(std::string("値 ") + c.value + " -- AICLINICEdit "), std::string::npos) << f.log.back();
            EXPECT_TRUE(f.FilesIn(dir).empty()) << c.value;
            continue;
        }
        ASSERT_EQ(got, 0) << c.value << " " << f.log.back();
        const std::string bytes = SendFixture::Bytes(f.OnlyFile(dir));
        ASSERT_EQ(bytes.size(), 258u) << c.value;
        EXPECT_EQ(bytes.substr(78 + 17, 8), qz::ToCp932(c.slotValue)) << c.value;
        EXPECT_NE(f.log.back().find(std::string("項目 C1 値を8バイトで切りました ") + c.value), std::string::npos) << f.log.back();
    }
}
