// The two 256-byte record targets with a kana name field: NDSoft (its own conversion table) and
// FALCO (right-aligned values, "2" high and "3" low, the abnormal mark kept for the rest of a send,
// a file another program holds).
#include "base/foundation/TextCodec.h"
#include "tests/main/send/HeldFile.h"
#include "tests/main/send/StoredRecord.h"
#include "tests/main/send/TargetTest.h"
#include "tests/support/TempDataDir.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

std::string B(size_t n) { return std::string(n, ' '); }
// CP932 bytes of a text, as the records hold it.
std::string S(std::string_view utf8) { return qz::ToCp932(utf8); }

// The record bytes of the file a send left in `dir`, without the line ends.
std::vector<std::string> Records(const SendFixture& fx, const std::filesystem::path& dir)
{
    return SendFixture::CrLfLines(SendFixture::Bytes(fx.OnlyFile(dir)));
}

class NdSoftTest : public TargetTest {
protected:
    NdSoftTest() : TargetTest("NDSoft", {MasterRow("K1", "GLU", "70", "110")}) { fx.settings.Set("NDSoft", "Kensa", "LAB1"); }
};

class FalcoTest : public TargetTest {
protected:
    FalcoTest() : TargetTest("FALCO", {MasterRow("K1", "GLU", "70", "110")})
    {
        fx.settings.Set("FALCO", "Kensa", "FAL1");
    }
};

} // namespace

TEST(NdSoftFalcoGolden, StoredRecord)
{
    struct Case { const char* section; const char* kensa; const char* golden; const char* name; } cases[] = {
        {"NDSoft", "LAB1", "send/ndsoft_expected.txt", "LAB1-20260304090807-00000001-PC1.txt"},
        {"FALCO", "FAL1", "send/falco_expected.dat", "20260304090807.dat"},
    };
    for (const auto& c : cases) {
        SendFixture fx;
        auto out = fx.EnableTarget(c.section);
        fx.settings.Set(c.section, "Kensa", c.kensa);
        fx.env.computerName = "PC1";
        AddStoredRecord(fx);
        fx.tables.ndHenkan = {{"C6", "VENT", "", "", "2", "ND06"}};
        ASSERT_EQ(DataSend(fx.env, "00000001", "1"), 0) << c.section;
        auto file = fx.OnlyFile(out);
        EXPECT_EQ(file.filename(), c.name);
        EXPECT_EQ(SendFixture::Bytes(file), SendFixture::Bytes(qz::test::Fixture(c.golden))) << c.section;
    }
}

TEST_F(NdSoftTest, OwnConversionRows)
{
    using Rows = std::vector<TableRow>;
    struct Case {
        const char* name;
        Rows rows;
        const char* value;
        const char* slot;   // code (17) and value (8) of the first slot; null: no record
    } cases[] = {
        {"code only", {{"C1", "", "", "", "2", "ND1"}}, "5", "ND1              5       "},
        {"whole value", {{"C1", "", "+", "POS", "0", "ND2"}}, "+", "ND2              POS     "},
        {"first that applies", {{"C1", "", "-", "NEG", "0", "X"}, {"C1", "", "", "", "2", "ND3"}}, "+",
         "ND3              +       "},
        {"part of the value", {{"C1", "", "mg", "", "1", "ND4"}}, "5 mg", "ND4              5       "},
        {"not exported", {{"C1", "", "", "", "2", "ND5", "1"}}, "5", nullptr},
        {"no row: the master's code", {{"C2", "", "", "", "2", "ND6"}}, "5", "K1               5       "},
    };
    for (const auto& c : cases) {
        fx.db.exec("DELETE FROM T_KENSABODY");
        ClearOut();
        fx.tables.ndHenkan = c.rows;
        fx.AddItems("00000001", {{"C1", "GLU", c.value}});
        EXPECT_EQ(Send(), 0) << c.name;
        if (!c.slot) {
            EXPECT_TRUE(fx.FilesIn(out).empty()) << c.name;
            EXPECT_EQ(fx.log.back(), "0|Size=0のため出力なし -- 2026-03-04 09:08:07");
            continue;
        }
        auto records = Records(fx, out);
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].substr(78, 25), c.slot) << c.name;
    }
}

TEST_F(NdSoftTest, HeadTailAndMarks)
{
    fx.AddItems("00000001", {{"C1", "GLU", "50"}, {"C2", "NA", "3", "H"}, {"C3", "K", "4"}});
    ASSERT_EQ(Send(), 0);
    auto records = Records(fx, out);
    ASSERT_EQ(records.size(), 1u);
    const std::string& r = records[0];
    ASSERT_EQ(r.size(), 256u);
    EXPECT_EQ(r.substr(0, 78), "A1LAB1  20240105123       " + B(22) + S("ﾔﾏﾀﾞ") + B(16) + "E" + B(9));
    EXPECT_EQ(r.substr(78 + 32, 32), "C2               3       " + B(7));
    EXPECT_EQ(r.substr(174, 64), B(64));
    // Low by the master "2", the instrument's high "3", the record marked.
    EXPECT_EQ(r.substr(238), "20240105  123     ");
}

// Values and IDs that would have to be cut are refused (16, logged) and nothing is written.
TEST_F(NdSoftTest, WideFieldsAreRefused)
{
    struct Case { const char* id; const char* value; const char* logged; } cases[] = {
        {"123", "123456789", "123456789"},
        {"123", "オーバー(P)1234", " over1234"},   // converted first, then too wide
        {"12345678901", "1", "12345678901"},
    };
    for (const auto& c : cases) {
        fx.db.exec("DELETE FROM T_KENSABODY");
        ClearOut();
        fx.SetHeader("00000001", "KANJYAID", c.id);
        fx.AddItems("00000001", {{"C1", "A", c.value}});
        EXPECT_EQ(Send(), code::DigitCountError) << c.value;
        EXPECT_NE(fx.log.back().find(c.logged), std::string::npos) << fx.log.back();
        EXPECT_TRUE(fx.FilesIn(out).empty()) << c.value;
    }
}

// The kana field of 20 bytes: both keep the longest beginning of whole characters that fits.
TEST(NdSoftFalcoKana, KanaField)
{
    struct Case { const char* section; const char* kana; const char* field; } cases[] = {
        {"NDSoft", "", "                    "},
        {"NDSoft", "アイウエオカキクケコ", "アイウエオカキクケコ"},
        {"NDSoft", "ｱｲｳｴｵｶｷｸｹｺｻｼ", "ｱｲｳｴｵｶｷｸｹｺｻｼ        "},
        {"NDSoft", "ｱアイウエオカキクケコ", "ｱアイウエオカキクケ "},
        {"NDSoft", "アイウエオカキクケコサシ", "アイウエオカキクケコ"},
        {"NDSoft", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉ", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ"},
        {"FALCO", "", "                    "},
        {"FALCO", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃ", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃ "},
        {"FALCO", "アイウエオ", "アイウエオ          "},
        {"FALCO", "アイウエオカキクケコサシ", "アイウエオカキクケコ"},
        {"FALCO", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉ", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ"},
        {"FALCO", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ"},
        {"FALCO", "ｱアイウエオカキクケコ", "ｱアイウエオカキクケ "},
    };
    {
        for (const auto& c : cases) {
            const char* section = c.section;
            SendFixture fx;
            auto out = fx.EnableTarget(section);
            fx.AddPatient("123", "名", c.kana, "1");
            fx.AddHeader("00000001", "0120", "123", "20240105");
            fx.AddItems("00000001", {{"C1", "A", "1"}});
            ASSERT_EQ(DataSend(fx.env, "00000001", "1"), 0) << section << c.kana;
            auto records = Records(fx, out);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].size(), 256u) << section << c.kana;
            EXPECT_EQ(qz::FromCp932(records[0].substr(48, 20)), c.field) << section << c.kana;
        }
    }
}

TEST_F(FalcoTest, ValuesMarksAndTheKeptAbnormalMark)
{
    fx.AddItems("00000001", {{"C1", "A", "ab"},
                             {"C2", "B", ""},
                             {"C3", "C", "Ventilator"},
                             {"C4", "D", "12345678"},
                             {"C5", "E", "1"},
                             {"C6", "F", "＜5", "H"},   // not a number: the instrument's mark
                             {"C7", "GLU", "200"},
                             {"C8", "GLU", "10"},
                             {"C9", "G", "12 "},        // taken with its blanks
                             {"C10", "H", "y"},
                             {"C11", "I", "z"}});
    ASSERT_EQ(Send(), 0);
    auto records = Records(fx, out);
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) EXPECT_EQ(r.size(), 256u);
    EXPECT_EQ(records[0].substr(0, 78),
              "A1FAL1  012020240105123     20240105123         " + S("ﾔﾏﾀﾞ") + B(16) + "E" + B(9));
    auto value = [&](size_t record, size_t slot) { return records[record].substr(78 + 32 * slot + 17, 8); };
    EXPECT_EQ(value(0, 0), "      ab");
    EXPECT_EQ(value(0, 1), B(8));
    EXPECT_EQ(value(0, 2), "   Venti");
    EXPECT_EQ(value(0, 3), "12345678");
    EXPECT_EQ(value(1, 0), "      <5");
    EXPECT_EQ(records[1].substr(78 + 32, 17), "K1" + B(15));
    EXPECT_EQ(value(1, 3), "     12 ");
    // Before the first marked item the mark is blank; from its record on it stays "1".
    EXPECT_EQ(records[0].substr(238), "2024010509      " + B(2));
    EXPECT_EQ(records[1].substr(238), "20240105091223  " + B(2));
    EXPECT_EQ(records[2].substr(238), "20240105091     " + B(2));
    EXPECT_EQ(records[2].substr(78 + 32, 128), B(128));
}

TEST_F(FalcoTest, HourFieldIsTheTimesFirstTwoCharactersOrBlanks)
{
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    const std::pair<const char*, const char*> cases[] = {{"093015", "09"}, {"93", "93"}, {"9", "  "}, {"", "  "}};
    for (const auto& [hm, hour] : cases) {
        ClearOut();
        fx.SetHeader("00000001", "KENSAHM", hm);
        ASSERT_EQ(Send(), 0) << hm;
        EXPECT_EQ(Records(fx, out)[0].substr(238, 10), std::string("20240105") + hour) << hm;
    }
}

TEST_F(FalcoTest, SampleField)
{
    fx.settings.Set("MC1", "Mcd", "0120");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    struct Case { const char* outMode; const char* k03; const char* k05; const char* k08; const char* sample; } cases[] = {
        {"1", "S3", "", "", "012020240105123S3   "},
        {"0", "S3", "", "", "012020240105123     "},
        {"1", "S3", "S5", "", "012020240105123S5   "},
        {"0", "", "S5", "S8", "012020240105123S8   "},
        {"0", "", "123456", "", nullptr},   // 21 characters: refused, not cut
    };
    for (const auto& c : cases) {
        ClearOut();
        fx.settings.Set("MC1", "OutMode", c.outMode);
        fx.SetHeader("00000001", "KOMOKU03", c.k03);
        fx.SetHeader("00000001", "KOMOKU05", c.k05);
        fx.SetHeader("00000001", "KOMOKU08", c.k08);
        if (!c.sample) {
            EXPECT_EQ(Send(), code::DigitCountError);
            EXPECT_NE(fx.log.back().find("012020240105123123456"), std::string::npos) << fx.log.back();
            EXPECT_TRUE(fx.FilesIn(out).empty());
            continue;
        }
        ASSERT_EQ(Send(), 0) << c.sample;
        EXPECT_EQ(Records(fx, out)[0].substr(8, 20), c.sample);
    }
}

TEST_F(FalcoTest, WaitsForAFileAnotherProgramHolds)
{
    fx.settings.Set("FALCO", "File", "f.dat");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    ExpectRefusedWhileHeldThenWritten(fx, out / "f.dat", "FALCOEdit", [this] { return Send(); });
    EXPECT_EQ(Send(), 0);   // the fixed file collects the records of every send
    EXPECT_EQ(SendFixture::Bytes(out / "f.dat").size(), 2u * 258);
}
