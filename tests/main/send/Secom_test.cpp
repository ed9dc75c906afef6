#include <gtest/gtest.h>

#include "tests/main/send/TargetTest.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

std::string B(size_t n) { return std::string(n, ' '); }

// The 263-byte head for hospital "H1", doctor "D1", the given ID field, date, time and counts.
std::string Head(const std::string& length, const std::string& id, const std::string& time, const std::string& count)
{
    const std::string date = "2024-01-05", doctor = "D1    ";
    return "2301" + length + "H1    " + id + B(4) + date + time + doctor + date + B(8) + "1201000" + B(3) + doctor + date +
           time + "1" + B(98) + time + B(50) + count;
}

std::string Field(const std::string& code8, const std::string& value12, const std::string& flag)
{
    return code8 + B(24) + value12 + flag + B(46) + "1" + B(3);
}

class SecomTest : public TargetTest {
protected:
    SecomTest()
        : TargetTest("SECOM", {MasterRow("K1", "GLU", "1.0", "4.0"), MasterRow("K2", "NA", "1", "4"),
                               MasterRow("K9", "HID", "", "", "1")})
    {
        fx.settings.Set("SECOM", "HospID", "H1");
        fx.settings.Set("SECOM", "DoctorID", "D1");
    }
};

} // namespace

TEST_F(SecomTest, HeadAndItemFields)
{
    fx.AddItems("00000001", {{"C1", "GLU", " 5.0 "}, {"C2", "NA", "3", "X"}, {"C3", "HID", "1"}, {"C4", "URO", "陰性", "L"}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "00000001-20260304090807.txt");
    const std::string line = Head("0548", "00123   ", "09:30:00", "3   ") + Field("K1      ", "5.0" + B(9), "H") +
                             Field("K2      ", "3" + B(11), "X") + Field("C4      ", "陰性" + B(8), "L") + "\r\n";
    EXPECT_EQ(fx.ReadText(file), line);
    EXPECT_EQ(fx.Bytes(file).size(), 548u + 2);
    // A fixed file collects a line per send.
    fx.settings.Set("SECOM", "File", "s.txt");
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(out / "s.txt"), line + line);
}

TEST_F(SecomTest, IdDigitsTimeAndEmptyRecord)
{
    fx.AddItems("00000001", {{"C3", "HID", "1"}});
    struct Case { const char* keta; const char* id; const char* hm; const char* idField; const char* time; } cases[] = {
        {"0", "123", "093000", "123     ", "09:30:00"},
        {"1", "00123", "093000", "123     ", "09:30:00"},
        {"8", "123", "0930", "00000123", "        "},
    };
    for (const auto& c : cases) {
        ClearOut();
        fx.settings.Set("SECOM", "Keta", c.keta);
        fx.SetHeader("00000001", "KANJYAID", c.id);
        fx.SetHeader("00000001", "KENSAHM", c.hm);
        EXPECT_EQ(Send(), 0) << c.keta;
        EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)), Head("0263", c.idField, c.time, "0   ") + "\r\n") << c.keta;
    }
}

TEST_F(SecomTest, RefusalsWriteNothing)
{
    // Keta is checked before anything is read; an ID or a value wider than its field is refused,
    // never cut into another patient's or another value.
    struct Case { const char* keta; const char* id; const char* value; const char* logged; } cases[] = {
        {"9", "123", "1", "桁数指定エラー(U16) -- SecomEdit "},
        {"0", "123456789", "1", "123456789"},
        {"0", "123", "1234567890123", "1234567890123"},
        {"0", "123", "オーバー(P)12345678", " over12345678"},   // converted first, then refused
    };
    for (const auto& c : cases) {
        SendFixture f;
        auto dir = f.EnableTarget("SECOM");
        f.settings.Set("SECOM", "Keta", c.keta);
        f.AddHeader("00000001", "0120", c.id, "20240105");
        f.AddItems("00000001", {{"C1", "A", c.value}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), code::DigitCountError) << c.value;
        EXPECT_NE(f.log.back().find(c.logged), std::string::npos) << f.log.back();
        EXPECT_TRUE(f.FilesIn(dir).empty()) << c.id;
    }
}
