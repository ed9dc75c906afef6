#include <gtest/gtest.h>

#include "main/send/core/SendResult.h"
#include "main/send/values/Conversion.h"
#include "main/send/values/Judgement.h"
#include "main/send/values/VbText.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Text.h"

using namespace qz::send;

namespace {

TableRow Row(std::string name, std::string inst, std::string mFrom = "", std::string mTo = "",
             std::string fFrom = "", std::string fTo = "")
{
    TableRow r(16);
    r[kijyun::Name] = name;
    r[kijyun::Instrument] = inst;
    r[kijyun::MaleFrom] = mFrom;
    r[kijyun::MaleTo] = mTo;
    r[kijyun::FemaleFrom] = fFrom;
    r[kijyun::FemaleTo] = fTo;
    return r;
}

} // namespace

TEST(SendValues, ReferenceRowSearchTakesFirstApplyingRow)
{
    Table t(9, Row("X", ""));
    t[2] = Row("GLU", "");
    t[6] = Row("GLU", "0120");
    EXPECT_EQ(KijyunFind(t, "GLU", "0120"), 2);
    EXPECT_EQ(KijyunFind(t, "GLU", "0850"), 2);
    t[2] = Row("GLU", "0120");
    t[6] = Row("GLU", "");
    EXPECT_EQ(KijyunFind(t, "GLU", "0120"), 2);
    EXPECT_EQ(KijyunFind(t, "GLU", "0850"), 6);
    EXPECT_EQ(KijyunFind(t, "NONE", "0850"), -1);
    EXPECT_EQ(KijyunFind(t, "glu", "0850"), -1);
    // An empty line of the file is an empty row: no item, not even one without a name, finds it.
    t[4] = Row("", "");
    EXPECT_EQ(KijyunFind(t, "", "0850"), -1);
}

TEST(SendValues, NumericJudgementTable)
{
    struct Case {
        const char* sex; bool femaleForUnknown; const char* value; const char* flagBefore;
        int ret; const char* flag; const char* low; const char* high;
    } cases[] = {
        {"1", false, "＜5", "", 0, "L", "10", "20"},
        {"1", false, "＞300", "", 0, "H", "10", "20"},
        {"1", false, "陰性", "X", 1, "X", "10", "20"},
        {"1", false, "20", "", 0, "", "10", "20"},
        {"2", false, "25", "", 0, "H", "10", "20"},           // female columns empty: male ones
        {"ネコ", false, "25", "", 0, "H", "10", "20"},
        {"イヌ", false, "15", "", 0, "", "10", "20"},
        {"", true, "99", "", 0, "", "", ""},                  // unknown sex, KijyunInit: female, no fallback
    };
    TableRow row = Row("A", "", "10", "20", "", "");
    for (const auto& c : cases) {
        Judgement j;
        j.flag = c.flagBefore;
        EXPECT_EQ(KijyunHantei(row, c.sex, c.value, c.femaleForUnknown, j), c.ret) << c.value;
        EXPECT_EQ(j.flag, c.flag) << c.sex << " " << c.value;
        EXPECT_EQ(j.low, c.low) << c.sex;
        EXPECT_EQ(j.high, c.high) << c.sex;
    }
    // Single precision: 100.000001 equals 100.
    Judgement j;
    KijyunHantei(Row("A", "", "", "100"), "1", "100.000001", false, j);
    EXPECT_EQ(j.flag, "");
    // Female columns used when set.
    Judgement f;
    KijyunHantei(Row("A", "", "10", "20", "30", "40"), "2", "25", false, f);
    EXPECT_EQ(f.flag, "L");
    EXPECT_EQ(f.low, "30");
}

TEST(SendValues, JudgementWithKind)
{
    TableRow row = Row("A", "", "", "100");
    struct Case { const char* kind; const char* value; const char* flag; } cases[] = {
        {"L", "100", "H"}, {"E", "100", ""}, {"E", "101", "H"}, {"U", "99", "L"}, {"C", "999", ""}, {"", "101", "H"}};
    for (const auto& c : cases) {
        Judgement j;
        std::string sex = "M";
        KijyunHantei2(row, sex, c.value, c.kind, j);
        EXPECT_EQ(j.flag, c.flag) << c.kind << " " << c.value;
        EXPECT_EQ(sex, std::string(c.kind) == "C" ? "M" : "1");
    }
    Judgement j;
    std::string sex = "";
    KijyunHantei2(Row("A", "", "10", "20", "30", "40"), sex, "25", "", j);
    EXPECT_EQ(j.low, "10");   // no KijyunInit rule here: male bounds
}

TEST(SendValues, UrineMarks)
{
    struct Case { const char* inst; const char* name; const char* mark; const char* hosp; const char* flag; } cases[] = {
        {"0850", "URO(定性)", "-", "", "L"},
        {"0850", "PRO(定性)", "-", "", ""},
        {"0850", "PRO(定性)", "2+", "", "H"},
        {"0850", "PRO(定性)", "+-", "3730", "H"},
        {"0850", "PRO(定性)", "+-", "", ""},
        {"0850", "URO(定性)", "+-", "3730", ""},
        {"0850", "GLU", "3+", "", ""},
    };
    // The send reads the program's one urine item table, as the start-up fills it.
    qz::SettingsTables tables;
    tables.NyouKomokuSet();
    const SendTables filled = SendTablesFrom(tables);
    ASSERT_EQ(filled.nyouKomoku.size(), 130u);
    const SendTables empty = SendTablesFrom(qz::SettingsTables{});
    for (const auto& c : cases) {
        Judgement j;
        TeiseiHantei(filled.nyouKomoku, c.inst, c.name, c.mark, c.hosp, j);
        EXPECT_EQ(j.flag, c.flag) << c.name << " " << c.mark;
        // A table the start-up left empty (the judgement off) knows no item: no mark at all.
        Judgement none;
        TeiseiHantei(empty.nyouKomoku, c.inst, c.name, c.mark, c.hosp, none);
        EXPECT_EQ(none.flag, "") << c.name << " " << c.mark;
    }
    EXPECT_EQ(NyouKomokuKind(filled.nyouKomoku, "1840", "URO(定性)"), 2);
    EXPECT_EQ(NyouKomokuKind(filled.nyouKomoku, "1840", "GLU(定性)"), 1);
    EXPECT_EQ(NyouKomokuKind(filled.nyouKomoku, "0250", "PH(定性)"), 0);
}

TEST(SendValues, MultiplierGolden)
{
    struct Case { int code; float v; const char* out; } cases[] = {
        {1, 0.1f, "1.0"}, {2, 0.001f, "0.10"}, {3, 0.0001f, "0.1"}, {3, 0.0002f, "0.2"},
        {1, 1.23f, "12.3"}, {4, 5, "0.5"}, {6, 5, "0.005"}, {7, 12.5f, "12.5"}, {8, 1.5f, "39"},
        {9, 100, "18"}, {10, 1.234f, "3.58"}, {9, -1, "-0.18"}, {11, 7.5f, "7.5"}, {0, 7.5f, "7.5"},
        {6, 0.05f, "5E-05"}, {3, 20000, "2E+07"},
    };
    for (const auto& c : cases) EXPECT_EQ(BairituHenkan(c.code, c.v), c.out) << c.code << " " << c.v;
}

// A conversion that overflows stops there: the value keeps its single text, and a value text that
// does not fit a single at all stays as it was sent.
TEST(SendValues, AMultiplierThatOverflowsKeepsTheValue)
{
    struct Case { int code; float v; const char* out; } cases[] = {
        {1, 3e38f, "3E+38"}, {3, -1e36f, "-1E+36"}, {8, 2e37f, "2E+37"},
    };
    for (const auto& c : cases) EXPECT_EQ(BairituHenkan(c.code, c.v), c.out) << c.code << " " << c.v;
    struct Text { int code; const char* in; const char* out; } texts[] = {
        {2, "12.5", "1250"}, {2, "1E39", "1E39"}, {2, "-5E40", "-5E40"}, {2, "H", "H"}, {3, "3E+38", "3E+38"},
    };
    for (const auto& t : texts) {
        std::string value = t.in;
        BairituApply(t.code, value);
        EXPECT_EQ(value, t.out) << t.code << " " << t.in;
    }
}

TEST(SendValues, ConversionRowsApplyOnceInTableOrder)
{
    // Matching rows 2 and 6 (counted from 1): start rows 1 and 2 find row 2, start rows 3 to 6 find
    // row 6, start row 7 finds nothing.
    Table t(7, TableRow{"OTHER", "", "", "", "0"});
    t[1] = {"1010001", "", "1", "11", "1"};
    t[5] = {"1010001", "", "+-", "±", "1"};
    EXPECT_EQ(HenkanFind(t, "1010001", 0), 1);
    EXPECT_EQ(HenkanFind(t, "1010001", 1), 1);
    EXPECT_EQ(HenkanFind(t, "1010001", 2), 5);
    EXPECT_EQ(HenkanFind(t, "1010001", 6), -1);
    std::string v = " 1+- ";
    ApplyConversions(t, "1010001", v);   // row 2 ("1" -> "11"), then row 6
    EXPECT_EQ(v, "11±");

    // A part-of-value row "+" -> "++" acts once wherever it sits: the value does not grow with the
    // number of rows before it.
    Table grow(4, TableRow{"OTHER", "", "", "", "0"});
    grow[2] = {"1010001", "", "+", "++", "1"};
    std::string plus = "+";
    ApplyConversions(grow, "1010001", plus);
    EXPECT_EQ(plus, "++");
    // Two rows of the code act one after the other, the second on the first's result.
    grow[3] = {"1010001", "", "++", "陽性", "1"};
    plus = "+";
    ApplyConversions(grow, "1010001", plus);
    EXPECT_EQ(plus, "陽性");
    grow[3] = {"OTHER", "", "", "", "0"};
    // A whole-value row acts once however often it is applied.
    grow[2] = {"1010001", "", "+", "++", "0"};
    plus = "+";
    ApplyConversions(grow, "1010001", plus);
    EXPECT_EQ(plus, "++");

    TableRow whole{"C", "", "+-", "±", "0"};
    std::string a = "+-", b = "1+-";
    HenkanApply(whole, a);
    HenkanApply(whole, b);
    EXPECT_EQ(a, "±");
    EXPECT_EQ(b, "1+-");
    // A part-of-value row finds an empty text to replace in every value that is not empty: the
    // value is trimmed and nothing else.
    TableRow emptyPart{"C", "", "", "X", "1"};
    std::string padded = " 12 ", none;
    HenkanApply(emptyPart, padded);
    HenkanApply(emptyPart, none);
    EXPECT_EQ(padded, "12");
    EXPECT_EQ(none, "");
    TableRow ndEmptyPart{"C", "", "", "X", "1", "OUT"};
    std::string ndPadded = " 12 ", ndNone, ndCode = "keep";
    EXPECT_FALSE(NDHenkanApply(ndEmptyPart, ndNone, ndCode));
    EXPECT_EQ(ndCode, "keep");
    EXPECT_TRUE(NDHenkanApply(ndEmptyPart, ndPadded, ndCode));
    EXPECT_EQ(ndPadded, "12");
    EXPECT_EQ(ndCode, "OUT");

    TableRow nd2{"C", "", "x", "y", "2", "OUT"};
    TableRow nd0{"C", "", "x", "y", "0", "OUT"};
    std::string val = "z", outCode = "keep";
    EXPECT_FALSE(NDHenkanApply(nd0, val, outCode));
    EXPECT_EQ(outCode, "keep");
    EXPECT_TRUE(NDHenkanApply(nd2, val, outCode));
    EXPECT_EQ(val, "z");
    EXPECT_EQ(outCode, "OUT");
}

TEST(SendValues, NumberTextsAndMasks)
{
    EXPECT_EQ(PadToBytes("ABC", 6), "ABC   ");
    EXPECT_EQ(PadToBytes("全角", 6), "全角  ");
    EXPECT_EQ(PadToBytes("ABCDEFG", 6), "ABCDEFG");
    EXPECT_EQ(qz::DecimalMask(5, 3), "#0.00");
    EXPECT_EQ(qz::DecimalMask(4, 1), ".000");
    EXPECT_EQ(qz::DecimalMask(4, 5), "###0");
    EXPECT_EQ(qz::DecimalMask(4, 0), "####");
    EXPECT_EQ(qz::DecimalPos("12."), 0);
    EXPECT_EQ(qz::DecimalPos("12.5"), 3);
    struct Case { const char* in; const char* out; } keep[] = {
        {"12.50", "12.50"}, {"12", "12"}, {"12.", "12."}, {"0.5", "0.5"}, {"-1.25", "-1.25"}, {"abc.d", "abc.d"}, {".5", ".5"}};
    for (const auto& c : keep) EXPECT_EQ(KeepDecimals(c.in), c.out) << c.in;
    EXPECT_EQ(qz::FormatNumber("12.50", "0.0"), "12.5");
    EXPECT_EQ(qz::FormatNumber("1234.5", "#,##0.00"), "1,234.50");
    EXPECT_EQ(qz::FormatNumber("0", "#"), "");
    EXPECT_EQ(PlainNumber("000123"), "123");
    EXPECT_EQ(PlainNumber("12345678901234567890"), "12345678901234567890");
    EXPECT_EQ(PlainNumber("A12"), "");
    EXPECT_TRUE(qz::IsNumeric(" -1.5 "));
    EXPECT_FALSE(qz::IsNumeric("1E5"));          // an identifier, never read as 100000
    EXPECT_EQ(PlainNumber("1E5"), "");
    // The writers' numbers may carry an exponent: a value is multiplied, judged and keeps its decimals.
    EXPECT_EQ(ToNumber("1E2"), 100.0);
    EXPECT_EQ(ToNumber(" -1.5e1 "), -15.0);
    EXPECT_EQ(ToNumber("1E"), std::nullopt);
    EXPECT_EQ(CellInt("1E1"), 10);
    EXPECT_EQ(KeepDecimals("1.5E2"), "150.000");
    EXPECT_EQ(KeepDecimals("2.50E1"), "25.0000");
    EXPECT_FALSE(qz::IsNumeric("1.2.3"));
    EXPECT_FALSE(qz::IsNumeric(""));
    EXPECT_EQ(SendResultText(90), "年齢対象外(40以上～70未満)(S90)");
    EXPECT_EQ(SendResultText(26), "");
}

#include "base/foundation/SettingsTables.h"
#include "tests/support/TempDataDir.h"

TEST(SendValues, ProgramTablesSeenBySend)
{
    qz::SettingsTables t;
    t.KijyunData.SetCell(1, kijyun::Name, "GLU");
    t.KijyunData.SetCell(1, kijyun::Format, "0.0");
    t.KijyunData.SetCount(1);
    t.OutData.SetCell(1, 0, "1");
    t.OutData.SetCell(1, 1, "0120");
    t.OutData.SetCount(1);
    t.SimaChartData.SetCell(1, 0, "K1");
    t.SimaChartData.SetCell(1, 21, "ATTR21");
    t.SimaChartData.SetCount(1);
    t.SeqPosition[0] = 2;
    t.SeqCount = 16;
    SendTables s = SendTablesFrom(t);
    ASSERT_EQ(s.simaChart.size(), 1u);
    EXPECT_EQ(Cell(s.simaChart[0], 0), "K1");
    EXPECT_EQ(Cell(s.simaChart[0], 21), "ATTR21");
    ASSERT_EQ(s.kijyun.size(), 1u);
    EXPECT_EQ(Cell(s.kijyun[0], kijyun::Format), "0.0");
    EXPECT_EQ(KijyunFind(s.kijyun, "GLU", "0120"), 0);
    EXPECT_TRUE(OutDataCheck(s, "1", "0120"));
    EXPECT_EQ(s.seq.positions[0], 2);
    EXPECT_EQ(s.seq.lineCount, 16);
}

TEST(SendValues, OptionMapOfAFileReachesTheSendByItsFields)
{
    // The option map keeps a line's first field in its column 1; the send reads (extra text, name).
    qz::test::TempDataDir dir;
    std::filesystem::create_directories(dir.dataFolder());
    ASSERT_TRUE(qz::WriteTableFile(dir.dataFolder() / "QZ_OPTION0670.DAT", {"A1,GLU"}));
    qz::SettingsTables t(dir.dataFolder());
    t.Option0670Read();
    SendTables s = SendTablesFrom(t);
    ASSERT_EQ(s.option0670.size(), 1u);
    EXPECT_EQ(s.option0670[0], (TableRow{"A1", "GLU"}));
}
