#include <gtest/gtest.h>

#include "tests/main/send/TargetTest.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class SecomOwelTest : public TargetTest {
protected:
    SecomOwelTest() : TargetTest("SECOMOwel", {MasterRow("K1", "GLU", "1.0", "4.0"), MasterRow("K9", "HID", "", "", "1")})
    {
        fx.settings.Set("SECOMOwel", "HospID", " H1 ");
        fx.settings.Set("SECOMOwel", "Keta", "5");
    }
};

} // namespace

TEST_F(SecomOwelTest, HeadAndItemGroups)
{
    fx.AddItems("00000001", {{"C1", "GLU", "5.0"}, {"C2", "GLU", "2.0", "H"}, {"C3", "HID", "1"}, {"C4", "X", "試薬切れ", "*"}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "00000001-20260304090807.csv");
    EXPECT_EQ(fx.ReadText(file), "H1,00123,20240105,0930,,0,1,,,1,60,K1,5.0,H,,K1,2.0,H,,C4,siyaku,*,\r\n");
}

TEST_F(SecomOwelTest, DigitsTimesAndRefusals)
{
    fx.AddItems("00000001", {{"C3", "HID", "1"}});
    struct Case { const char* keta; const char* hm; const char* head; SendResultCode code; } cases[] = {
        {"0", "", "H1,123,20240105,0000,,0,1,,,1,60\r\n", 0},
        {"10", "0930", "H1,0000000123,20240105,0930,,0,1,,,1,60\r\n", 0},
        {"11", "093000", nullptr, 16},
        {"A", "093000", nullptr, 16},
        {"", "093000", "H1,123,20240105,0930,,0,1,,,1,60\r\n", 0},
    };
    for (const auto& c : cases) {
        ClearOut();
        fx.settings.Set("SECOMOwel", "Keta", c.keta);
        fx.SetHeader("00000001", "KENSAHM", c.hm);
        EXPECT_EQ(Send(), c.code) << c.keta;
        if (c.head) {
            EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)), c.head) << c.keta;
        } else {
            EXPECT_EQ(fx.log.back(), "0|桁数指定エラー(U16) -- SecomOWELEdit :2026-03-04 09:08:07");
            EXPECT_TRUE(fx.FilesIn(out).empty());
        }
    }
    // A value the target would cut is refused instead.
    ClearOut();
    fx.AddItems("00000001", {{"C5", "L", "12345678901234"}});
    EXPECT_EQ(Send(), code::DigitCountError);
    EXPECT_NE(fx.log.back().find("12345678901234"), std::string::npos);
    EXPECT_TRUE(fx.FilesIn(out).empty());
}
