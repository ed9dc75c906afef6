/*
 * Pins down the block-file writers and the small text helpers with literal inputs and results. The
 * writers work in a temporary folder and are judged by the bytes read back; the helpers are plain
 * string cases that need no fixture.
 */
#include "capture/common/BlockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CaptureFixture.h"

namespace qz::capture {
namespace {

namespace fs = std::filesystem;
using test::CaptureFixture;

TEST(BlockFile, TextAndByteBlocks) {
    CaptureFixture f;
    const fs::path dir = f.base() / "c290";
    fs::create_directories(dir);
    ASSERT_TRUE(RecordFileWrite(dir, "c290", "3", "ＡＢ"));
    std::string bytes;
    qz::ReadFileBytes(dir / "c290_3.txt", bytes);
    EXPECT_EQ(bytes, "\x82\x60\x82\x61\r\n");
    // The explicit length 3 is needed because the literal starts with a NUL: built from the
    // pointer alone, the string would be empty.
    ASSERT_TRUE(RecordFileWriteDat(dir, "c801", "1", std::string("\x00\x02\xff", 3)));
    qz::ReadFileBytes(dir / "c801_1.dat", bytes);
    EXPECT_EQ(bytes, std::string("\x00\x02\xff", 3));
    ASSERT_TRUE(RecordFileWriteDat(dir, "c801", "2", ""));
    EXPECT_EQ(fs::file_size(dir / "c801_2.dat"), 0u);
    EXPECT_FALSE(RecordFileWrite(f.base() / "none", "c290", "1", "x"));
}

TEST(BlockHelpers, HexAndMonths) {
    EXPECT_EQ(HexDigitValue("a"), 0);
    EXPECT_EQ(HexDigitValue("G"), 0);
    EXPECT_EQ(HexDigitValue("F"), 15);
    // The first and last characters are the two digits: a lone F serves as both, 15*16 + 15 = 255,
    // and 1F0 gives 1*16 + 0 = 16.
    EXPECT_EQ(HexByteValue("F"), 255);
    EXPECT_EQ(HexByteValue("1F0"), 16);
    // A lower-case digit counts as 0, so this is 7*16 + 0.
    EXPECT_EQ(HexByteValue("7f"), 112);
    // The low byte comes first: 0x1234 = 4660.
    EXPECT_EQ(HexWordValue("34", "12"), 4660);
    EXPECT_EQ(HexWordValue("FF", "FF"), 65535);
    EXPECT_EQ(MonthToNumber("Dec"), "12");
    EXPECT_EQ(MonthToNumber("jan"), "  ");
    EXPECT_EQ(MonthDateEdit("Jan"), "01");
    EXPECT_EQ(MonthDateEdit("jan"), "");
    EXPECT_EQ(StrUpper("abc-x"), "ABC-X");
}

TEST(BlockHelpers, NumberAndUnitParts) {
    struct Case { const char* in; const char* num; const char* unit; };
    const Case cases[] = {
        {"3.45L", "3.45", "L"},          {"  -12.5kg", "-12.5", "  -12.5kg"},
        {"-1.2 ", "-1.2", " "},          {"12:30", "12:30", ":30"},
        {"7.5 H", "7.5", " H"},          {"1.2.3", "1.2.3", ""},
        {"1..5", "1.5", ""},             {".5", "5", ""},
        {"..5", "5", ""},                {"abc", "", "abc"},
        {"12.3mg/dL", "12.3", "mg/dL"},  {"-", "-", ""},
        {"5 %", "5", " %"},              {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumericPart(c.in), c.num) << c.in;
        EXPECT_EQ(UnitPart(c.in), c.unit) << c.in;
    }
}

TEST(BlockHelpers, Cp932ByteCuts) {
    EXPECT_EQ(AnsiMid("AB漢字C", 3, 4), "漢字");
    EXPECT_EQ(AnsiMid("AB漢字C", 3), "漢字C");
    EXPECT_EQ(AnsiRight("AB漢字C", 3), "字C");
    // A double-byte character that the cut goes through is left out whole, never half of it.
    EXPECT_EQ(AnsiMid("漢字", 2, 2), "");
    // Positions count CP932 bytes from 1: bytes 2 to 5 are B, both bytes of 漢 and the first of 字.
    EXPECT_EQ(AnsiMid("AB漢字C", 2, 4), "B漢");
    EXPECT_EQ(AnsiMid("AB漢字C", 4, 4), "字C");
    EXPECT_EQ(AnsiRight("AB漢字C", 4), "字C");
    EXPECT_EQ(AnsiMid("AB", 5, 1), "");
}

} // namespace
} // namespace qz::capture
