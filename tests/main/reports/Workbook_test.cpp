/*
 * Exercises the workbook writer from cell addresses up to printing and pictures. The fixture makes
 * a fresh two-sheet template per test. A test opens sheet "MASTER", edits it in memory, and saves
 * or prints a copy, which is then read back by a separate program as a map of facts. The template
 * itself is never the target of a save, and one test compares its bytes to prove it stays
 * unchanged.
 */
#include "main/reports/Workbook.h"
#include "main/reports/WorkbookOutput.h"

#include <gtest/gtest.h>

#include <QImage>

#include "base/foundation/AtomicFile.h"
#include "tests/main/reports/XlsxTool.h"
#include "tests/support/TempDataDir.h"

namespace fs = std::filesystem;
using namespace qz::reports;
using qz::reports::test::CellValue;
using qz::reports::test::ReadSheet;

namespace {

// A template like an installation's: a sheet before "MASTER", captions in shared strings, a bold
// cell, a number format, a merged patient cell and a formula that reads a filled cell.
const char* kTemplate = R"({"sheets": ["Cover", "MASTER"],
  "cells": {"A1": "caption", "C2": "old date", "A5": "old", "B6": 12, "E8": "keep", "A9": "x"},
  "bold": ["C2", "D4"], "formats": {"A10": "0.0"}, "merge": ["C6:E7"],
  "formula": {"F1": "=A10*2"}})";

struct WorkbookTest : ::testing::Test {
    qz::test::TempDataDir dir;
    // Members are initialised in declaration order, so dir has to stay above the two paths built
    // from it.
    fs::path tpl = dir.root() / "EXL01.xlsx";
    fs::path out = dir.root() / "filled.xlsx";
    void SetUp() override { qz::reports::test::MakeTemplate(tpl, kTemplate); }
};

TEST(CellAddress, NamesAndNumbersBothWays)
{
    const struct {
        const char* a1;
        // Columns count in base 26 with A as 1 and no zero digit: AZ is 26 + 26 = 52, BA is 2 * 26
        // + 1 = 53, and XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column of an xlsx sheet.
        // XFE is one past it and has to be refused.
        int row, col;
    } cases[] = {{"A1", 1, 1}, {"Z9", 9, 26}, {"AA14", 14, 27}, {"AZ3", 3, 52}, {"BA3", 3, 53}, {"XFD1048576", 1048576, 16384}};
    for (const auto& c : cases) {
        CellRef r;
        ASSERT_TRUE(ParseCellRef(c.a1, r)) << c.a1;
        EXPECT_EQ(r, (CellRef{c.row, c.col})) << c.a1;
        EXPECT_EQ(CellName(r), c.a1);
    }
    for (const char* bad : {"", "A", "1", "A0", "1A", "A1:B2", "A-1", "XFE1"}) {
        CellRef r;
        EXPECT_FALSE(ParseCellRef(bad, r)) << bad;
    }
}

TEST(CellValueType, OnlyPlainDecimalsBecomeNumbers)
{
    // The limit is 15 digits in total, counted on both sides of the point, which is what a double
    // holds exactly in decimal: 1234567.89012345 has 7 + 8 and passes, 12345678.90123456 has 8 + 8
    // and stays text. Leading zeros stay text too, or an ID such as 007 would lose them.
    for (const char* n : {"0", "12", "-3", "0.5", "123.40", "-0.25", "123456789012345", "1234567.89012345"})
        EXPECT_TRUE(IsPlainNumber(n)) << n;
    for (const char* t : {"", "007", "1e3", "1,000", "+5", ".5", "5.", "12 ", " 12", "2024/05/01", "H", "-", "１２",
                          "1234567890123456", "12345678.90123456"})
        EXPECT_FALSE(IsPlainNumber(t)) << t;
}

TEST_F(WorkbookTest, FillsCellsKeepingStylesAndLeavesTheTemplateAsItWas)
{
    std::string before;
    ASSERT_TRUE(qz::ReadFileBytes(tpl, before));
    Workbook wb;
    std::string err;
    ASSERT_TRUE(wb.open(tpl, "MASTER", err)) << err;
    EXPECT_EQ(wb.cellText({1, 1}), "caption");
    // The first range removes A5 and B6; the second shows that a lone address also counts as a
    // range.
    ASSERT_TRUE(wb.clearRange("A5:B8", err)) << err;
    ASSERT_TRUE(wb.clearRange("A9", err)) << err;
    const struct {
        const char* cell;
        const char* text;
    } writes[] = {
        {"C2", "報告日： 2024年05月01日"}, // bold cell keeps its font
        {"A10", "12.5"},                   // number, template format applies
        {"D6", "(0012) 山田　殿"},         // inside the merge: lands on C6
        {"D4", "007"},                     // leading zero stays text
        {"B20", "-3"},                     // new row after the last
        {"A3", "  測  定  値  "},          // new row between rows, blanks kept
        {"B1", "x"},                       // new cell between existing cells
        {"E8", ""},                        // empty clears
    };
    for (const auto& w : writes) ASSERT_TRUE(wb.setCell(w.cell, w.text, err)) << w.cell << err;
    // Row 6, column 3 is C6, the top left cell of the merge C6:E7. The text written to D6 has to
    // land there, since a merged area shows the value of that cell alone.
    EXPECT_EQ(wb.cellText({6, 3}), "(0012) 山田　殿");
    ASSERT_TRUE(wb.saveCopy(out, err)) << err;
    std::string closing;
    EXPECT_TRUE(wb.close(closing));
    // The first close succeeds and a second one reports false, as nothing is open any more.
    EXPECT_FALSE(wb.close(closing));

    std::string after;
    ASSERT_TRUE(qz::ReadFileBytes(tpl, after));
    EXPECT_EQ(after, before);

    const auto facts = ReadSheet(out, "MASTER");
    EXPECT_EQ(facts.at("cell C2"), "s\t報告日： 2024年05月01日");
    EXPECT_TRUE(facts.count("bold C2"));
    // D4 has a bold style but no value in the template, so the style has to be picked up from an
    // empty cell.
    EXPECT_TRUE(facts.count("bold D4"));
    EXPECT_EQ(facts.at("cell A10"), "n\t12.5");
    EXPECT_EQ(facts.at("format A10"), "0.0");
    EXPECT_EQ(facts.at("cell C6"), "s\t(0012) 山田　殿");
    EXPECT_FALSE(facts.count("cell D6"));
    EXPECT_TRUE(facts.count("merge C6:E7"));
    EXPECT_EQ(facts.at("cell D4"), "s\t007");
    EXPECT_EQ(facts.at("cell B20"), "n\t-3");
    // Leading and trailing blanks are lost in a sheet's XML unless they are marked as preserved,
    // so the text is compared with its blanks.
    EXPECT_EQ(CellValue(facts, "A3"), "  測  定  値  ");
    EXPECT_EQ(CellValue(facts, "A1"), "caption");
    EXPECT_EQ(CellValue(facts, "B1"), "x");
    // The formula has to stay a formula even though the cell it reads, A10, was filled.
    EXPECT_EQ(facts.at("cell F1"), "f\t=A10*2");
    // A cleared cell has to be absent from the facts, not present with an empty text; CellValue
    // would not tell the two apart.
    for (const char* cleared : {"A5", "B6", "A9", "E8"}) EXPECT_FALSE(facts.count(std::string("cell ") + cleared)) << cleared;
    EXPECT_EQ(CellValue(ReadSheet(out, "Cover"), "A1"), "other sheet Cover");
    EXPECT_EQ(facts.at("sheet Cover"), "visible");
}

TEST_F(WorkbookTest, PrintCopyShowsOnlyTheSelectedSheetAndIsRemoved)
{
    Workbook wb;
    std::string err;
    ASSERT_TRUE(wb.open(tpl, "MASTER", err)) << err;
    ASSERT_TRUE(wb.setCell("B2", "first", err));
    qz::reports::test::RecordingOutput output;
    const fs::path work = dir.root() / "work";
    ASSERT_TRUE(PrintWorksheet(wb, output, "queue1", work, err)) << err;
    // The workbook stays open and editable after a print, so the second printout shows the new
    // value.
    ASSERT_TRUE(wb.setCell("B2", "second", err));
    ASSERT_TRUE(PrintWorksheet(wb, output, "", work, err)) << err;
    ASSERT_EQ(output.printed.size(), 2u);
    EXPECT_EQ(CellValue(output.printed[0], "B2"), "first");
    EXPECT_EQ(CellValue(output.printed[1], "B2"), "second");
    // Hiding the other sheet applies to the print copy; a copy made by saveCopy keeps Cover
    // visible.
    EXPECT_EQ(output.printed[0].at("sheet Cover"), "hidden");
    EXPECT_EQ(output.printed[0].at("sheet MASTER"), "visible");
    EXPECT_EQ(output.printers, (std::vector<std::string>{"queue1", ""}));
    // The recorder reads the copy during the print call, so it can be gone by now. is_empty throws
    // for a folder that does not exist, so this also shows that the work folder was created.
    EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(WorkbookTest, RefusesWhatItCannotOpenOrAddress)
{
    const fs::path notZip = dir.root() / "plain.xlsx";
    ASSERT_TRUE(qz::WriteFileAtomic(notZip, "not a workbook"));
    const struct {
        fs::path file;
        const char* sheet;
        const char* says;
    } cases[] = {
        {dir.root() / "missing.xlsx", "MASTER", "missing.xlsx"},
        {notZip, "MASTER", "plain.xlsx"},
        {tpl, "Master2", "no worksheet \"Master2\""},
    };
    // A wrong sheet name in a good file has to leave the workbook as closed as a missing file
    // does, with edits and saves refused and the message naming what was not found.
    for (const auto& c : cases) {
        Workbook wb;
        std::string err;
        EXPECT_FALSE(wb.open(c.file, c.sheet, err)) << c.file;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_FALSE(wb.isOpen());
        EXPECT_FALSE(wb.setCell("A1", "x", err));
        EXPECT_FALSE(wb.saveCopy(out, err));
    }
    Workbook wb;
    std::string err;
    ASSERT_TRUE(wb.open(tpl, "MASTER", err)) << err;
    // From here the workbook is open, so the refusals come from the arguments: row 0, a range
    // without its end, a picture file that is missing and one that is not a picture.
    EXPECT_FALSE(wb.setCell("A0", "x", err));
    EXPECT_FALSE(wb.clearRange("A1:", err));
    EXPECT_FALSE(wb.insertPicture({3, 4}, dir.root() / "none.jpg", err));
    EXPECT_FALSE(wb.insertPicture({3, 4}, notZip, err));
    EXPECT_NE(err.find("not a JPEG"), std::string::npos) << err;
}

TEST_F(WorkbookTest, PictureSitsAtItsCellAtItsOwnSize)
{
    const fs::path jpeg = dir.root() / "chest.jpg";
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::gray);
    // Setting the resolution keeps the expected size independent of QImage's default. At 96 dpi a
    // pixel is 914400 / 96 = 9525 EMU, so 40 x 30 pixels give 381000 x 285750.
    img.setDotsPerMeterX(3780); // 96 dpi
    img.setDotsPerMeterY(3780);
    ASSERT_TRUE(img.save(QString::fromStdString(jpeg.string()), "JPG"));

    Workbook wb;
    std::string err;
    ASSERT_TRUE(wb.open(tpl, "MASTER", err)) << err;
    // The position is row first, then column: {23, 4} is D23 and {2, 8} is H2.
    ASSERT_TRUE(wb.insertPicture({23, 4}, jpeg, err)) << err;
    ASSERT_TRUE(wb.insertPicture({2, 8}, jpeg, err)) << err; // a second one joins the same drawing
    ASSERT_TRUE(wb.setCell("A1", "with picture", err));
    ASSERT_TRUE(wb.saveCopy(out, err)) << err;

    const auto facts = ReadSheet(out, "MASTER");
    EXPECT_EQ(facts.at("image D23"), "381000\t285750"); // 40 x 30 px at 9525 EMU a pixel
    EXPECT_EQ(facts.at("image H2"), "381000\t285750");
    EXPECT_EQ(CellValue(facts, "A1"), "with picture");
}

} // namespace
