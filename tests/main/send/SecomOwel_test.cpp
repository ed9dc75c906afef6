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
}

// A value over 12 bytes is cut to its first 12, to 11 where the 12th byte would split a double-byte
// character; the log keeps the value whole.
TEST_F(SecomOwelTest, ALongValueIsCutToTwelveBytes)
{
    fx.settings.Set("SECOMOwel", "Keta", "0");
    struct Case { const char* value; const char* written; } cases[] = {
        {"12345678901234", "123456789012"},
        {"123456789012", "123456789012"},
        {"1あいうえおか", "1あいうえお"},
        {"あいうえおかき", "あいうえおか"},
    };
    for (const auto& c : cases) {
        ClearOut();
        fx.db.exec("DELETE FROM T_KENSABODY");
        fx.AddItems("00000001", {{"C5", "L", c.value}});
        const size_t logged = fx.log.size();
        ASSERT_EQ(Send(), 0) << c.value;
        EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)), std::string("H1,123,20240105,0930,,0,1,,,1,60,C5,") + c.written + ",,\r\n")
            << c.value;
        const bool cut = std::string(c.value) != c.written;
        ASSERT_EQ(fx.log.size(), logged + (cut ? 1 : 0)) << c.value;
        if (cut) EXPECT_EQ(fx.log.back(), std::string("0|値を12バイトに切り詰め C5 ") + c.value + " -- SECOMOWELEdit :2026-03-04 09:08:07");
    }
}
