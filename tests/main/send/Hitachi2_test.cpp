/*
 * Checks the CSV files that DataSend writes for the HITACHI2 target, byte for byte. Each test
 * stores items for the one record 00000001, sends it, and compares the file with kHead plus lines
 * built by Line. The fixture's clock stands still, so repeated sends meet the same file name;
 * tests that send more than once must either expect appended lines or empty the folder first.
 */
#include <gtest/gtest.h>

#include "base/foundation/Text.h"
#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

// The first line gives the column count, 52, and the second names those columns. Line must fill
// its fields in the same order.
const std::string kHead =
    "\"Ver20200416\",\"52\",\"20200416\"\r\n"
    "\"検査機器コード\",\"検査機器名\",\"施設コード\",\"施設名称\",\"診療科コード\",\"検査依頼医師名\",\"検査結果通番\","
    "\"患者番号(カルテ番号)\",\"患者氏名（漢字氏名）\",\"半角カナ氏名\",\"生年月日\",\"性別\",\"同意患者識別子\",\"身長\","
    "\"体重\",\"透析区分コード\",\"食事区分コード\",\"食事区分テキスト\",\"妊娠週数\",\"依頼者オーダID\",\"入外区分\","
    "\"検査依頼日時\",\"オーダコメント\",\"検体採取日時\",\"検体タイプ\",\"検体コメント\",\"尿量\",\"検査項目独自コード\","
    "\"検査項目名称\",\"検査項目見出し\",\"JLAC10コード\",\"レセプト電算コード\",\"検査実施日(受付日)\",\"検査結果状態\","
    "\"検査値\",\"結果値形態\",\"単位\",\"基準値区分\",\"基準値下限\",\"基準値上限\",\"異常フラグ\","
    "\"結果コメント１（コード）\",\"結果コメント１（内容）\",\"結果コメント２（コード）\",\"結果コメント２（内容）\",\"予備1\","
    "\"予備2\",\"予備3\",\"予備4\",\"予備5\",\"検査項目詳細名称\",\"予備6\"\r\n";

// Holds the values that change with the header rather than with the item. The defaults match the
// record made by Hitachi2Test; the fallback test overrides them.
struct Row {
    std::string id = "12345", order = "ORD1", when = "20240105101500";
};

// Builds the expected line of one item. Fields that no test varies are fixed here, and `when`
// fills three columns: request, sampling and examination time.
std::string Line(const Row& r, const std::string& code, const std::string& name, const std::string& value,
                 const std::string& unit, const std::string& cls, const std::string& low, const std::string& high,
                 const std::string& flag)
{
    std::vector<std::string> f = {"000000120", "AU 480", "9999999999", "病院", "01", "", "1", r.id, "山田", "ﾔﾏﾀﾞ",
                                  "19800101", "1", "Y", "", "", "", "", "", "", r.order, "2", r.when, "", r.when, "099",
                                  "", "", code, name, "E999", "", "", r.when, "F", value, "", unit, cls, low, high, flag};
    // The list above ends at the abnormal flag, column 41; the 11 comment and spare columns after
    // it are written as empty fields.
    f.resize(52);
    return QuotedLine(f);
}

class Hitachi2Test : public ::testing::Test {
protected:
    Hitachi2Test()
    {
        out = fx.EnableTarget("HITACHI2");
        fx.settings.Set("User", "HospName", "病院");
        // The master rows cover the cases of the range check: K1 has both limits, K9 is marked to
        // be left out, K4 has limits but no unit, and K5 has no lower limit and an upper one that
        // is not a number.
        fx.tables.kijyun = {MasterRow("K1", "GLU", "3.5", "5.0", "0", "血糖", "mmol"), MasterRow("K9", "HID", "", "", "1"),
                            MasterRow("K4", "Y", "1", "2"), MasterRow("K5", "W", "", "x")};
        fx.AddPatient("12345", "山田", "ﾔﾏﾀﾞ", "1");
        fx.AddHeader("00000001", "0120", "12345", "20240105");
        // The blanks around the name and the order number are deliberate: the lines must carry "AU
        // 480" and "ORD1" without them.
        fx.SetHeader("00000001", "KENSAKIKINAME", " AU 480 ");
        fx.SetHeader("00000001", "KOMOKU04", " ORD1 ");
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    SendFixture fx;
    std::filesystem::path out;
};

} // namespace

TEST_F(Hitachi2Test, VersionTitlesAndItemLines)
{
    // Each item aims at one rule. 6.1 lies above 5.0 and gets U and H, while 4.0 lies inside and
    // gets "-". The full-width ＜ becomes <. Flags stored with the item stay, so Y keeps its H. HID
    // gives no line, "Ventilator" is cut to five characters, and "012.30mg/dL" loses its leading
    // zero and its unit.
    fx.AddItems("00000001", {{"C1", "GLU", " 6.1 "},
                             {"C1", "GLU", "4.0"},
                             {"C3", "X", "＜0.5", "L", "", "", "g"},
                             {"C4", "Y", "<0.5", "H"},
                             {"C5", "W", "7"},
                             {"C9", "HID", "1"},
                             {"C6", "Z", "Ventilator"},
                             {"C7", "Q", "012.30mg/dL"},
                             {"C8", "N", "a\"b"}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    // The blank inside "AU 480" becomes an underscore in the name, though the lines keep it.
    EXPECT_EQ(file.filename(), "K000000120_AU_480_20260304090807.csv");
    const Row r;
    // Items with a master row go out under its code, as C1 does under K1; items without one, such
    // as C3, keep their own code and have no limits.
    const std::string lines = Line(r, "K1", "血糖", "6.1", "mmol", "U", "3.5", "5.0", "H") +
                              Line(r, "K1", "血糖", "4.0", "mmol", "-", "3.5", "5.0", "") +
                              Line(r, "C3", "X", "<0.5", "g", "", "", "", "L") +
                              Line(r, "K4", "Y", "<0.5", "", "U", "1", "2", "H") + Line(r, "K5", "W", "7", "", "", "", "x", "") +
                              Line(r, "C6", "Z", "Venti", "", "", "", "", "") +
                              Line(r, "C7", "Q", "12.30", "", "", "", "", "") +
                              Line(r, "C8", "N", "a\"\"b", "", "", "", "", "");
    EXPECT_EQ(fx.ReadText(file), kHead + lines);
    // A second send in the same second appends its lines without a second head.
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(file), kHead + lines + lines);
}

TEST_F(Hitachi2Test, PatientNumberOrderAndTimeFallbacks)
{
    // HID is left out by its master row, so each successful send writes the single line of C6.
    fx.AddItems("00000001", {{"C9", "HID", "1"}, {"C6", "Z", "1"}});
    fx.SetHeader("00000001", "KOMOKU04", " ");
    fx.SetHeader("00000001", "KENSAHM", "");
    // `keta` sets the width of the patient number. Unset, 123 is padded to 00123; 8 gives
    // 00012345; 3 does not shorten 12345; 0 gives 012345; 99 leaves 00123 as stored. 11 and "A"
    // are refused with 16, and a null `written` marks these cases.
    struct Case { const char* keta; const char* id; const char* written; SendResultCode code; } cases[] = {
        {"", "12345", "12345", 0},    {"", "123", "00123", 0},     {"3", "12345", "12345", 0},
        {"8", "12345", "00012345", 0}, {"0", "12345", "012345", 0}, {"99", "00123", "00123", 0},
        {"11", "123", nullptr, 16},   {"A", "123", nullptr, 16},
    };
    for (const auto& c : cases) {
        // Without this the next case would append to the file of the one before, as the name
        // depends on a clock that does not move.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        fx.settings.Set("HITACHI2", "Keta", c.keta);
        fx.SetHeader("00000001", "KANJYAID", c.id);
        EXPECT_EQ(Send(), c.code) << c.keta;
        if (!c.written) {
            EXPECT_TRUE(fx.FilesIn(out).empty()) << c.keta;
            continue;
        }
        Row r;
        r.id = c.written;
        // With a blank order number the record key stands in, padded from 00000001 to ten digits;
        // with no time of day, the date is followed by six zeros.
        r.order = "0000000001";
        r.when = "20240105000000";
        std::string line = Line(r, "C6", "Z", "1", "", "", "", "", "");
        // The patient's own fields come from the patient row, which only "12345" has.
        if (std::string(c.id) != "12345") line = qz::ReplaceAll(line, "\"山田\",\"ﾔﾏﾀﾞ\",\"19800101\",\"1\"", "\"\",\"\",\"\",\"\"");
        EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)), kHead + line) << c.keta;
    }
}

TEST_F(Hitachi2Test, FullWidthKanaRefusedAndEmptyRecordKeepsHead)
{
    // The only item is one that the master leaves out, so neither send has a line to write. The
    // first must still be refused for the kana name before a file is made, and the second must
    // leave a file with just the head.
    fx.AddItems("00000001", {{"C9", "HID", "1"}});
    fx.AddPatient("777", "山田", "ヤマダ", "1");
    fx.SetHeader("00000001", "KANJYAID", "777");
    EXPECT_EQ(Send(), code::FullWidthKana);
    EXPECT_TRUE(fx.FilesIn(out).empty());
    fx.SetHeader("00000001", "KANJYAID", "12345");
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)), kHead);
}
