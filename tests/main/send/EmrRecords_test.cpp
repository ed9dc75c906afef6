#include <gtest/gtest.h>

#include "base/foundation/TextCodec.h"
#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class EmrRecordsTest : public ::testing::Test {
protected:
    EmrRecordsTest()
    {
        TableRow times10 = MasterRow("K3", "CRE", "0.5", "1.2");
        times10[kijyun::Multiplier] = "1";
        fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110"), MasterRow("K9", "HID", "", "", "1"), times10};
        fx.tables.henkan = {{"C4", "", "+", "陽性", "1"}};
        fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ ﾀﾛｳ", "1");
    }
    // Ten items, one excluded: the texts instruments store for over-range, ventilator, reagent-out
    // and unit-carrying results, a conversion row, a multiplier row and an item without a row.
    void AddRecord(std::vector<Item> extra = {})
    {
        fx.AddHeader("00000001", "0120", "123", "20240105", "", "2");
        std::vector<Item> items = {{"C1", "GLU", "120.50"},
                                 {"C2", "NA", "＜0.5", "L"},
                                 {"C3", "HID", "1"},
                                 {"C4", "URO", "+"},
                                 {"C5", "CRE", "0.1"},
                                 {"C6", "PLT", " ＞1000 ", "H"},
                                 {"C7", "VENT", "Ventilator"},
                                 {"C8", "TP", "試薬切れ"},
                                 {"C9", "ALB", "オーバー"},
                                 {"C10", "TG", "5mg/dL"}};
        items.insert(items.end(), extra.begin(), extra.end());
        fx.AddItems("00000001", items);
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    // Lines of a file as CP932 bytes, without CR LF.
    static std::vector<std::string> Lines(const std::filesystem::path& p)
    {
        return SendFixture::CrLfLines(SendFixture::Bytes(p));
    }
    static std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }
    static std::string Slot(const std::string& code, const std::string& value8, const std::string& end = "       ")
    {
        return Pad(code, 17) + value8 + end;
    }
    SendFixture fx;
};

const std::string kKana20 = "ﾔﾏﾀﾞ ﾀﾛｳ            ";

} // namespace

TEST_F(EmrRecordsTest, PlanetNextAndTakRecords)
{
    auto planet = fx.EnableTarget("PlanetNext");
    auto tak = fx.EnableTarget("TAK");
    fx.settings.Set("PlanetNext", "Kensa", "PN1");
    fx.settings.Set("TAK", "Kensa", "TK2");
    AddRecord();
    EXPECT_EQ(Send(), 0);

    const std::string kana = qz::ToCp932(kKana20);
    auto p = Lines(fx.OnlyFile(planet));
    EXPECT_EQ(fx.OnlyFile(planet).filename(), "0000000123_20260304090807.medis");
    ASSERT_EQ(p.size(), 2u);
    const std::string planetHead = "A1PN1   123       20240105  2024010500000001    " + kana + std::string(10, ' ');
    EXPECT_EQ(p[0], planetHead + Slot("K1", "120.50  ") + Slot("C2", "<0.5    ") + Slot("C4", qz::ToCp932("陽性") + "    ") +
                        Slot("K3", "1.0     ") + Slot("C6", ">1000   ") + std::string(18, ' '));
    EXPECT_EQ(p[1], planetHead + Slot("C7", "Venti   ") + Slot("C8", "siyaku  ") + Slot("C9", " over   ") +
                        Slot("C10", "5       ") + std::string(32, ' ') + std::string(18, ' '));
    EXPECT_EQ(p[1].size(), 256u);

    auto t = Lines(fx.OnlyFile(tak));
    EXPECT_EQ(fx.OnlyFile(tak).filename(), "R20260304.txt");
    ASSERT_EQ(t.size(), 2u);
    const std::string takHead = "A1TK2   20240105123       " + std::string(22, ' ') + kana + std::string(10, ' ');
    EXPECT_EQ(t[0].substr(0, 78), takHead);
    EXPECT_EQ(t[0].substr(78, 64), Slot("K1", "  120.50") + Slot("C2", "    <0.5"));
    EXPECT_EQ(t[1].substr(78 + 64, 32), Slot("C9", "    over"));

    // The day's file collects every send of the day.
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Lines(fx.OnlyFile(tak)).size(), 4u);
}

TEST_F(EmrRecordsTest, LabotecRecordsMarksAndName)
{
    auto out = fx.EnableTarget("Labotec");
    fx.settings.Set("Labotec", "Kensa", "LB");
    fx.settings.Set("Labotec", "Keta", "7");
    AddRecord({{"C11", "EMPTY", "  "}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "20260304090807_0000123_01.dat");
    auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    const std::string head = "A1LB    202401050000123     " + std::string(20, ' ') + qz::ToCp932(kKana20) + "E" +
                             std::string(9, ' ');
    // GLU judged high; NA low by the instrument's mark alone (its flag stays blank); PLT without a
    // row marked high by the instrument.
    EXPECT_EQ(lines[0], head + Slot("K1", "120.50  ", "H      ") + Slot("C2", "<0.5    ") +
                            Slot("C4", qz::ToCp932("陽性") + "    ") + Slot("K3", "1.0     ") +
                            Slot("C6", ">1000   ") + "240105    " + "132  3" + "  ");
    EXPECT_EQ(lines[1], head + Slot("C7", "Venti   ") + Slot("C8", "siyaku  ") + Slot("C9", " over   ") +
                            Slot("C10", "5       ") + Slot("C11", "        ", "B      ") + "240105    " + "      " + "  ");
    // Another send in the same second gets its own file by the running number.
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.FilesIn(out).size(), 2u);
    // A fixed file takes no number of the counter.
    fx.settings.Set("Labotec", "File", "lab.dat");
    const auto before = fx.counters.sendFileSeq;
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.counters.sendFileSeq, before);
    EXPECT_TRUE(std::filesystem::exists(out / "lab.dat"));
}

// Without a sex in the header the patient's sex judges as stored: an unknown "9" takes the female
// bounds where User/KijyunInit says so, as a female patient's value does, while the header's own
// "9" counts as male. The Labotec record shows it in its mark.
TEST_F(EmrRecordsTest, PatientSexStandsWhenTheHeaderHasNone)
{
    auto written = [](const char* patientSex, const char* headerSex) {
        SendFixture fx;
        auto out = fx.EnableTarget("Labotec");
        fx.settings.Set("User", "KijyunInit", "1");
        TableRow row = MasterRow("K1", "GLU", "0", "10");
        row[kijyun::FemaleFrom] = "20";
        row[kijyun::FemaleTo] = "30";
        fx.tables.kijyun = {row};
        fx.AddPatient("123", "名", "ｶﾅ", patientSex);
        fx.AddHeader("00000001", "0120", "123", "20240105");
        if (headerSex) fx.SetHeader("00000001", "SEX", headerSex);
        else fx.SetHeaderNull("00000001", "SEX");
        fx.AddItems("00000001", {{"C1", "GLU", "15"}});
        EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
        return SendFixture::Bytes(fx.OnlyFile(out));
    };
    EXPECT_EQ(written("9", nullptr), written("2", nullptr));
    EXPECT_EQ(written("2", "9"), written("1", nullptr));
    EXPECT_NE(written("1", nullptr), written("2", nullptr));
}

TEST_F(EmrRecordsTest, RecordWritersRefuseWhatTheirFieldsCannotHold)
{
    struct Case {
        const char* section; const char* writer; const char* id; const char* kana; const char* value; const char* keta;
        SendResultCode code; const char* logged;
    } cases[] = {
        {"PlanetNext", "PLANETNEXTEdit", "123", "ヤマダ", "1", "", 25, "患者かなに全角あり(S25) -- PLANETNEXTEdit "},
        {"TAK", "TAKEdit", "123", "やまだ", "1", "", 25, "患者かなに全角あり(S25) -- TAKEdit "},
        {"Labotec", "LabotecEdit", "123", "ヤマダ", "1", "", 0, nullptr},
        {"PlanetNext", "PLANETNEXTEdit", "12345678901", "ｶﾅ", "1", "", 16, "桁数指定エラー(U16) 患者ID 12345678901 -- PLANETNEXTEdit "},
        {"TAK", "TAKEdit", "12345678901", "ｶﾅ", "1", "", 16, "桁数指定エラー(U16) 患者ID 12345678901 -- TAKEdit "},
        {"Labotec", "LabotecEdit", "1234567890123", "ｶﾅ", "1", "", 16, "桁数指定エラー(U16) 患者ID 1234567890123 -- LabotecEdit "},
        {"PlanetNext", "PLANETNEXTEdit", "123", "ｶﾅ", "1234567890", "", 16, "桁数指定エラー(U16) 項目 C1 値 1234567890 -- PLANETNEXTEdit "},
        // A word is no number: cut to its field with a log line, and the record goes.
        {"Labotec", "LabotecEdit", "123", "ｶﾅ", "++++", "", 0, "項目 C1 値を8バイトで切りました 陽性陽性陽性陽性 -- LabotecEdit "},
        {"Labotec", "LabotecEdit", "123", "ｶﾅ", "1", "99", 16, "桁数指定エラー(U16) -- labotecEdit "},
        {"Labotec", "LabotecEdit", "123", "ｶﾅ", "1", "11", 16, "桁数指定エラー(U16) -- labotecEdit "},
    };
    for (const auto& c : cases) {
        SendFixture f;
        auto out = f.EnableTarget(c.section);
        f.settings.Set(c.section, "Keta", c.keta);
        f.tables.henkan = {{"C1", "", "+", "陽性", "1"}};
        f.AddPatient(c.id, "名", c.kana, "1");
        f.AddHeader("00000001", "0120", c.id, "20240105");
        f.AddItems("00000001", {{"C1", "A", c.value}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), c.code) << c.writer << " " << c.id << " " << c.value;
        if (!c.logged) continue;
        EXPECT_EQ(f.FilesIn(out).empty(), c.code != 0) << c.writer;
        ASSERT_FALSE(f.log.empty());
        EXPECT_EQ(f.log.back(), std::string("0|") + c.logged + ":2026-03-04 09:08:07");
    }
}
