/*
 * Checks the layout of result sheets as data, with no printer involved: a page is a list of texts,
 * each with a column, a line and a size. The sheet tests build a record with Record, change the
 * fields under test, pass it to StandardSheet or SpecialForm, and look up cells of the returned
 * pages. The remaining tests cover the steps around the layout: which printer the settings give an
 * instrument, and which file name a PDF device takes next.
 */
#include "main/reports/ResultSheet.h"

#include "base/foundation/Settings.h"
#include "main/foundation/PrintTarget.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace qz::reports;
using qz::IsPdfFileDevice;
using qz::NextPdfFile;

namespace {

// Gives a complete header, so a test only has to clear the part it wants missing. Date and time
// are raw digits that the sheet formats: 20240315 becomes 2024/03/15 and 091530 becomes 09:15:30.
SheetRecord Record(std::string kiki, std::vector<SheetItem> items)
{
    SheetRecord r;
    r.hasHeader = true;
    r.kikiCd = std::move(kiki);
    r.kikiName = "テスト機器";
    r.ymd = "20240315";
    r.hm = "091530";
    r.kentaiNo = "0012";
    r.kanjyaId = "123";
    r.name = "山田太郎";
    r.kana = "ﾔﾏﾀﾞ ﾀﾛｳ";
    r.items = std::move(items);
    return r;
}

// The text at (x, y) of a page, or "-" when there is none.
std::string At(const SheetPage& page, int x, int y)
{
    for (const SheetText& t : page)
        if (t.x == x && t.y == y) return t.text;
    return "-";
}

} // namespace

TEST(StandardSheet, HeaderItemsAndRuleByColumnSettings)
{
    SheetRecord r = Record("0100", {{"01", "WBC", "6.5", "H", "10^3/uL"}, {"02", "RBC", "", "  ", ""},
                                    {"03", "", "4.2", "", "g/dL"}});
    const SheetPages pages = StandardSheet(r, {});
    ASSERT_EQ(pages.size(), 1u);
    const SheetPage& p = pages[0];
    EXPECT_EQ(At(p, 1, 1), "検査名称：テスト機器");
    EXPECT_EQ(At(p, 1, 2), "検査日：2024/03/15");
    EXPECT_EQ(At(p, 1, 3), "検査時間：09:15:30");
    EXPECT_EQ(At(p, 1, 4), "検体番号：0012");
    EXPECT_EQ(At(p, 1, 5), "(123) 山田太郎");
    // Each line shows only its own item's fields; a flag of blanks is empty.
    EXPECT_EQ(At(p, 1, 7), "WBC");
    EXPECT_EQ(At(p, 15, 7), "6.5");
    EXPECT_EQ(At(p, 25, 7), "H");
    EXPECT_EQ(At(p, 27, 7), "10^3/uL");
    EXPECT_EQ(At(p, 15, 8), "-");
    EXPECT_EQ(At(p, 25, 8), "-");
    EXPECT_EQ(At(p, 27, 8), "-");
    EXPECT_EQ(At(p, 1, 9), "-");
    EXPECT_EQ(At(p, 27, 9), "g/dL");

    // The unit column alone decides the full width: 40 with it, 33 with only the flag, 28 with
    // neither. Flag and unit keep columns 25 and 27 even when the other is switched off.
    struct Case { bool flag, unit; std::size_t rule; } cases[] = {
        {true, true, 40}, {true, false, 33}, {false, true, 40}, {false, false, 28}};
    for (const Case& c : cases) {
        StandardOptions o;
        o.flagColumn = c.flag;
        o.unitColumn = c.unit;
        const SheetPage q = StandardSheet(r, o).at(0);
        EXPECT_EQ(At(q, 1, 6), std::string(c.rule, '-')) << c.flag << c.unit;
        EXPECT_EQ(At(q, 25, 7), c.flag ? "H" : "-");
        EXPECT_EQ(At(q, 27, 7), c.unit ? "10^3/uL" : "-");
    }
}

TEST(StandardSheet, PatientLineAndMissingParts)
{
    SheetRecord r = Record("0100", {{"01", "WBC", "6.5", "", ""}});
    r.name.clear();   // an ID without a patient row
    // The blank between ID and name stays when the name is empty.
    EXPECT_EQ(At(StandardSheet(r, {}).at(0), 1, 5), "(123) ");
    r.kanjyaId.clear();
    SheetPage p = StandardSheet(r, {}).at(0);
    EXPECT_EQ(At(p, 1, 5), "-");
    EXPECT_EQ(At(p, 1, 6), std::string(40, '-'));

    // An empty instrument code prints nothing; a key without a header prints its items alone.
    r.kikiCd.clear();
    EXPECT_TRUE(StandardSheet(r, {}).empty());
    SheetRecord none;
    none.items = {{"01", "WBC", "6.5", "", ""}};
    p = StandardSheet(none, {}).at(0);
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(At(p, 1, 7), "WBC");
    EXPECT_TRUE(StandardSheet(SheetRecord{}, {}).empty());
}

TEST(StandardSheet, NamesCutToNineCharactersAndLinesPastThePageGoOn)
{
    SheetRecord r = Record("0100", {});
    for (int i = 0; i < 12; ++i) r.items.push_back({"c", "アルカリフォスファターゼ" + std::to_string(i), std::to_string(i), "", ""});
    StandardOptions o;
    o.lastLine = 10;
    // The default options leave this 13-character name whole. The limit of 9 set next counts
    // characters, not bytes, since each of these takes three bytes in UTF-8.
    EXPECT_EQ(At(StandardSheet(r, o).at(0), 1, 7), "アルカリフォスファターゼ0");
    o.nameChars = 9;
    const SheetPages pages = StandardSheet(r, o);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(At(pages[0], 1, 7), "アルカリフォスファ");
    EXPECT_EQ(At(pages[0], 15, 10), "3");
    // Continued from the top of the next page, header not repeated.
    EXPECT_EQ(At(pages[1], 15, 1), "4");
    EXPECT_EQ(At(pages[1], 15, 8), "11");
    // Eight items with a name and a value each make 16 texts, so nothing of the header is among
    // them.
    EXPECT_EQ(pages[1].size(), 16u);
}

TEST(SpecialForm, TheThreeFormsWithTheirExactTexts)
{
    // The items are given out of order on purpose: the form places each by its code on a fixed
    // line, under its own label instead of the item's name. Asterisks are dropped from values, so
    // "2+*" prints as "2+" and "**+" as "+".
    SheetPage urine = SpecialForm(Record("0850", {{"0850160", "蛋白", "2+*", "", ""}, {"0850050", "PH", "6.0", "", ""},
                                                  {"0850150", "糖", "-", "", ""}, {"0850210", "潜血", "**+", "", ""}}))
                          .at(0);
    struct Cell { int x, y; const char* text; } urineCells[] = {
        {4, 27, "ID  123"}, {4, 28, "山田太郎  様"}, {4, 29, "2024/03/15"},
        {1, 31, "ＰＨ"}, {10, 31, "6.0"}, {1, 32, "ウロビリ"}, {10, 32, "-"},
        {1, 33, "蛋　 白"}, {10, 33, "2+"}, {1, 34, "　糖　"}, {10, 34, "-"}, {1, 35, "潜　 血"}, {10, 35, "+"},
    };
    for (const Cell& c : urineCells) EXPECT_EQ(At(urine, c.x, c.y), c.text) << c.x << "," << c.y;
    for (const SheetText& t : urine) EXPECT_EQ(t.size, 11);

    SheetPage crp = SpecialForm(Record("0640", {{"0640010", "CRP", "0.3", "", ""}})).at(0);
    EXPECT_EQ(At(crp, 27, 8), "ﾔﾏﾀﾞ ﾀﾛｳ  様");
    EXPECT_EQ(At(crp, 13, 19), "0.3");
    EXPECT_EQ(At(crp, 34, 19), "0.3");

    // Glucose: the later of two values wins; the meal texts only with an item 9999.
    SheetRecord glu = Record("1300", {{"1300010", "GLU", "98", "", ""}, {"1300010", "GLU", "105", "", ""}});
    SheetPage g = SpecialForm(glu).at(0);
    struct SizedCell { int x, y; const char* text; int size; } gluCells[] = {
        {1, 3, "Ｉ　Ｄ  123", 11}, {1, 4, "氏　名  ﾔﾏﾀﾞ ﾀﾛｳ", 11}, {1, 5, "担当医  ", 11}, {1, 6, "採血日  2024/03/15", 11},
        {13, 41, "105", 11}, {29, 1, "2024/03/15", 9}, {29, 2, "ID 123", 9}, {29, 3, "ﾔﾏﾀﾞ ﾀﾛｳ", 9}, {33, 41, "105", 9},
    };
    for (const SizedCell& c : gluCells) {
        // At returns only the text, so the cell is searched for here to compare its size too. The
        // assertion after it must stop the test before a missing cell is dereferenced.
        auto it = std::find_if(g.begin(), g.end(), [&](const SheetText& t) { return t.x == c.x && t.y == c.y; });
        ASSERT_NE(it, g.end()) << c.x << "," << c.y;
        EXPECT_EQ(it->text, c.text);
        EXPECT_EQ(it->size, c.size);
    }
    for (auto [x, y] : {std::pair{1, 7}, {13, 42}, {29, 5}, {33, 42}}) EXPECT_EQ(At(g, x, y), "-");
    glu.items.push_back({"9999", "食後", "2", "", ""});
    g = SpecialForm(glu).at(0);
    // The text is built from the item's name and value: 食後 and 2 give [食後2h], in all four places.
    for (auto [x, y] : {std::pair{1, 7}, {13, 42}, {29, 5}, {33, 42}}) EXPECT_EQ(At(g, x, y), "[食後2h]");

    // Another instrument, or a key without a header, has no form.
    EXPECT_TRUE(SpecialForm(Record("0100", {{"0640010", "CRP", "0.3", "", ""}})).empty());
    SheetRecord none;
    // The code is one that has a form, so it is the missing header that leaves the result empty.
    none.kikiCd = "0850";
    EXPECT_TRUE(SpecialForm(none).empty());
    // Item 9999 belongs to the glucose form only.
    EXPECT_EQ(At(SpecialForm(Record("0850", {{"9999", "x", "2", "", ""}})).at(0), 1, 7), "-");
}

TEST(SlotPrinter, TheFirstSlotOfTheInstrumentDecides)
{
    qz::Settings s;
    s.Set("MC2", "Mcd", "0850");
    s.Set("MC2", "Print", "0");
    s.Set("MC2", "PDevice", "first");
    s.Set("MC5", "Mcd", "0850");
    s.Set("MC5", "Print", "1");
    s.Set("MC5", "PDevice", "second");
    s.Set("MC7", "Mcd", "0640");
    s.Set("MC7", "Print", "2");
    s.Set("MC7", "PDevice", "crp");
    // The last argument lists the Print values that count as printing. MC2 comes first for 0850
    // and has 0, so MC5 is not used although its 1 would match.
    EXPECT_EQ(SlotPrinter(s, "0850", {"1"})->kind, PrinterChoice::NoPrint);
    EXPECT_EQ(SlotPrinter(s, "0640", {"1"})->kind, PrinterChoice::NoPrint);
    auto forms = SlotPrinter(s, "0640", {"1", "2"});
    EXPECT_EQ(forms->kind, PrinterChoice::Device);
    EXPECT_EQ(forms->device, "crp");
    // No slot has this instrument, which gives an empty result, distinct from a slot that says not
    // to print.
    EXPECT_FALSE(SlotPrinter(s, "1300", {"1"}));
}

TEST(PrintTarget, PdfFileDevicesTakeTheNextFreeName)
{
    qz::test::TempDataDir temp;
    const std::string device = (temp.root() / "sheet.PDF").string();
    EXPECT_TRUE(IsPdfFileDevice(device));
    // A bare file name does not count, even with the right extension; the device accepted above
    // has a folder in front, and its extension may be in capitals.
    for (const char* name : {"sheet.pdf", "PDF", "Office Printer", ".pdf"}) EXPECT_FALSE(IsPdfFileDevice(name)) << name;
    EXPECT_EQ(NextPdfFile(device), temp.root() / "sheet.PDF");
    // The temporary stream closes at the end of the statement, so the file exists before
    // NextPdfFile looks for a free name.
    std::ofstream(temp.root() / "sheet.PDF") << "x";
    std::ofstream(temp.root() / "sheet-2.PDF") << "x";
    EXPECT_EQ(NextPdfFile(device), temp.root() / "sheet-3.PDF");
}
