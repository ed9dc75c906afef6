#include "charcode/JudgeCode.h"

#include <gtest/gtest.h>

#include <string>

namespace morvik {
namespace {

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct JudgeCase {
    const char* label;
    std::string bytes;
    bool blnBin;
    const char* answer;
};

TEST(JudgeCode, AnswersTheBestFittingCode)
{
    const JudgeCase cases[] = {
        {"ascii ties, SJIS wins", "Hello, World\r\n", false, "SJIS"},
        {"empty input ties everywhere", "", false, "SJIS"},
        {"cp932 kanji", "\x93\xfa\x96\x7b\x8c\xea", false, "SJIS"},
        {"jis escapes", "\x1b\x24\x42\x24\x22\x1b\x28\x42", false, "JIS"},
        {"jis katakana", "\x1b\x28\x49\x31\x32\x33\x1b\x28\x42", false, "JIS"},
        {"euc kanji", "\xc6\xfc\xcb\xdc\xb8\xec", false, "EUC"},
        {"euc three-byte", "\x8f\xb0\xa1", false, "EUC"},
        {"utf-8", "\xe6\x97\xa5\xe6\x9c\xac", false, "UTF8"},
        {"utf-7 run", "+ZeVnLIqe-", false, "UTF7"},
        {"utf-16le kanji and letter", std::string("\xad\x8a\x41\x00", 4), false, "UNICODE"},
        {"controls without bin switch", std::string("\x01\x02\x03\x04\x00\x05", 6), false, "SJIS"},
        {"controls with bin switch", std::string("\x01\x02\x03\x04\x00\x05", 6), true, "BIN"},
        {"text with bin switch", "plain text", true, "SJIS"},
    };
    for (const auto& c : cases) EXPECT_EQ(JudgeCode(B(c.bytes), c.blnBin), c.answer) << c.label;
}

TEST(JudgeCode, ScoresOfKnownSamples)
{
    const Bytes ascii = B("ABC xyz 123\r\n");
    for (double s : {ScoreSJIS(ascii), ScoreJIS(ascii), ScoreEUC(ascii), ScoreUTF8(ascii)}) EXPECT_DOUBLE_EQ(s, 50);
    EXPECT_LE(ScoreUTF7(ascii), 50);
    EXPECT_LE(ScoreUNICODE(ascii), 50);

    EXPECT_DOUBLE_EQ(ScoreJIS(B("\x1b\x24\x42\x24\x22\x1b\x28\x42")), 100);

    const Bytes utf8 = B("\xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_DOUBLE_EQ(ScoreUTF8(utf8), 100);
    EXPECT_NEAR(ScoreSJIS(utf8), 83.3333333, 1e-6);

    const Bytes controls(6, 0x01);
    EXPECT_DOUBLE_EQ(ScoreBIN(controls), 100);
    EXPECT_LE(ScoreSJIS(controls), 25);

    // A bad Shift_JIS trail byte and a bad EUC pair take points away.
    EXPECT_LT(ScoreSJIS(B("\x81\x20")), 0);
    EXPECT_LT(ScoreEUC(B("\xa1\x20")), 0);
    EXPECT_LT(ScoreEUC(B("\x8f\xa1\x20")), 0);
}

TEST(JudgeCode, UnfinishedSequencesAddNothing)
{
    EXPECT_DOUBLE_EQ(ScoreSJIS(B("A\x81")), 25);         // lead byte last
    EXPECT_DOUBLE_EQ(ScoreEUC(B("A\xa1")), 25);
    EXPECT_DOUBLE_EQ(ScoreUTF8(B("A\xe6\x97")), 100.0 / 6);  // lead and one trail at the end
    EXPECT_DOUBLE_EQ(ScoreJIS(B("A\x1b\x24")), 200.0 / 6);    // escape cut off scores nothing
    EXPECT_DOUBLE_EQ(ScoreUTF7(B("+ZeVnLIqe")), 0);           // run never closed
    EXPECT_DOUBLE_EQ(ScoreUTF7(B("+-")), 100);
    EXPECT_DOUBLE_EQ(ScoreUTF7(B("+AB-")), 0);                // too short a run
    EXPECT_DOUBLE_EQ(ScoreUTF7(B("+AAA-")), 100);
    EXPECT_DOUBLE_EQ(ScoreUTF7(B("+AAB-")), 0);               // padding bits not zero
    EXPECT_DOUBLE_EQ(ScoreUNICODE(B("A")), 0);                // odd byte without partner
}

TEST(JudgeCode, OnlyTheFirstHundredThousandBytesDecide)
{
    Bytes b(kJudgeWindow - 1, 'a');
    // A sequence that starts inside the window completes beyond it.
    b.push_back(0xe6);
    b.push_back(0x97);
    b.push_back(0xa5);
    EXPECT_DOUBLE_EQ(ScoreUTF8(b), (99999.0 + 6) * 100 / (100000.0 * 2));
    const std::string before = JudgeCode(b);
    const double sjisBefore = ScoreSJIS(b);
    // Anything after position 100,004 changes nothing.
    for (int i = 0; i < 5000; ++i) b.push_back(0x1b);
    b.resize(kJudgeWindow + 5);
    Bytes tail = b;
    tail.insert(tail.end(), 20000, 0x00);
    EXPECT_EQ(JudgeCode(tail, true), JudgeCode(b, true));
    EXPECT_EQ(JudgeCode(b), before);
    EXPECT_DOUBLE_EQ(ScoreSJIS(b), sjisBefore);
}

TEST(JudgeCode, UnicodeUnitRules)
{
    struct UnitCase {
        std::uint8_t b0, b1;
        double points;
    };
    const UnitCase cases[] = {
        {0x42, 0x30, 2},    // hiragana that looks like two ASCII bytes
        {0x00, 0x4E, 1.5},  // one of them below 0x20
        {0xE5, 0x65, 4},    // kanji
        {0x41, 0x00, 4},    // ASCII letter
        {0x0D, 0x00, 4},    // CR
        {0x01, 0x00, 1},    // other control
        {0x3F, 0x00, 0},    // the question mark itself
        {0x00, 0xD8, 0},    // lone surrogate: no CP932 form
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ScoreUnicodeUnit(Bytes{c.b0, c.b1}, 0), c.points) << int(c.b0) << "," << int(c.b1);
}

} // namespace
} // namespace morvik
