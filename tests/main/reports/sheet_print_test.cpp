// Result sheets printed to PDF files and read back with pdftotext: texts at their cells, pages,
// the printer each sheet goes to.
#include "base/foundation/Settings.h"
#include "main/reports/SheetPrinter.h"
#include "tests/main/reports/PdfText.h"
#include "tests/main/send/SendFixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace qz::reports;
using qz::reports::test::PdfPages;
using qz::reports::test::PdfWords;
using qz::reports::test::WordAt;
using qz::send::test::Item;

namespace {

struct SheetPrintTest : ::testing::Test {
    qz::send::test::SendFixture f;
    qz::Settings settings;
    std::string current;
    fs::path out = f.Folder("out");

    SheetPrintContext ctx() { return {f.db, settings, current}; }
    std::string Pdf(const std::string& name) { return (out / name).string(); }
    void Slot(int n, const std::string& mcd, const std::string& print, const std::string& device)
    {
        const std::string sec = "MC" + std::to_string(n);
        settings.Set(sec, "Mcd", mcd);
        settings.Set(sec, "Print", print);
        settings.Set(sec, "PDevice", device);
    }
};

} // namespace

TEST_F(SheetPrintTest, StandardSheetOnTheSlotPrinterContinuesOnASecondPage)
{
    f.AddHeader("00000001", "0100", "123", "20240315", "", "", "091530");
    f.SetHeader("00000001", "KENSAKIKINAME", "AnalyzerX");
    f.AddPatient("123", "Yamada", "ﾔﾏﾀﾞ", "1");
    std::vector<Item> items;
    for (int i = 1; i <= 80; ++i) items.push_back({"C" + std::to_string(i), "Item" + std::to_string(i), "V" + std::to_string(i), i == 1 ? "H" : "", "", "", "mg/dL"});
    f.AddItems("00000001", items);
    Slot(1, "0100", "1", Pdf("auto.pdf"));

    EXPECT_EQ(KensaPrint(ctx(), "00000001", "1"), "");
    EXPECT_EQ(current, Pdf("auto.pdf"));
    const auto words = PdfWords(Pdf("auto.pdf"));
    EXPECT_EQ(WordAt(words, 1, 1, 1), "検査名称：AnalyzerX");
    EXPECT_EQ(WordAt(words, 1, 1, 2), "検査日：2024/03/15");
    EXPECT_EQ(WordAt(words, 1, 1, 5), "(123)");
    EXPECT_EQ(WordAt(words, 1, 1, 6), std::string(40, '-'));
    EXPECT_EQ(WordAt(words, 1, 1, 7), "Item1");
    EXPECT_EQ(WordAt(words, 1, 15, 7), "V1");
    EXPECT_EQ(WordAt(words, 1, 25, 7), "H");
    EXPECT_EQ(WordAt(words, 1, 27, 7), "mg/dL");
    // A4 holds lines to 69 on a page without margins: item 63 is the last of page 1.
    EXPECT_EQ(WordAt(words, 1, 15, 69), "V63");
    EXPECT_EQ(WordAt(words, 2, 15, 1), "V64");
    EXPECT_EQ(WordAt(words, 2, 15, 17), "V80");
    EXPECT_EQ(PdfPages(Pdf("auto.pdf")), 2);

    // Unit and flag left out: the 28-hyphen rule; the next job gets the next file.
    settings.Set("User", "FlgPrint", "1");
    settings.Set("User", "TaniPrint", "1");
    EXPECT_EQ(KensaPrint(ctx(), "00000001", "1"), "");
    const auto second = PdfWords(Pdf("auto-2.pdf"));
    EXPECT_EQ(WordAt(second, 1, 1, 6), std::string(28, '-'));
    EXPECT_EQ(WordAt(second, 1, 25, 7), "");
    EXPECT_EQ(WordAt(second, 1, 27, 7), "");
}

TEST_F(SheetPrintTest, NoPrintWithoutTheSlotsPrinterOrItsPrintSetting)
{
    f.AddHeader("00000001", "0100", "123", "20240315");
    f.AddItems("00000001", {{"C1", "Item1", "V1"}});
    f.AddHeader("00000002", "0850", "123", "20240315");
    f.AddItems("00000002", {{"0850160", "蛋白", "2+*"}});
    current = Pdf("before.pdf");

    struct Case { const char* key; const char* kind; const char* print; std::string device; const char* status; } cases[] = {
        {"00000001", "1", "1", "", kNoPrinterText},
        {"00000001", "1", "1", "No Such Printer", kNoPrinterText},
        {"00000001", "1", "0", Pdf("x.pdf"), ""},
        {"00000001", "1", "2", Pdf("x.pdf"), ""},   // the standard sheet wants Print "1"
        {"00000001", "2", "2", Pdf("x.pdf"), ""},   // no form for this instrument
        {"00000002", "2", "0", Pdf("x.pdf"), ""},
    };
    for (const Case& c : cases) {
        Slot(1, "0100", c.print, c.device);
        Slot(2, "0850", c.print, c.device);
        EXPECT_EQ(KensaPrint(ctx(), c.key, c.kind), c.status) << c.key << " " << c.print << " " << c.device;
    }
    // The first slot of the instrument decides, even when a later one would print.
    Slot(1, "0100", "0", Pdf("x.pdf"));
    Slot(3, "0100", "1", Pdf("x.pdf"));
    EXPECT_EQ(KensaPrint(ctx(), "00000001", "1"), "");
    EXPECT_TRUE(f.FilesIn(out).empty());
    EXPECT_EQ(current, Pdf("before.pdf"));
}

TEST_F(SheetPrintTest, PrintButtonSheetsByPrintMode)
{
    f.AddHeader("00000001", "0100", "123", "20240315");
    f.AddItems("00000001", {{"C1", "ABCDEFGHIJKL", "V1"}});
    f.AddHeader("00000002", "0850", "123", "20240315");
    f.AddItems("00000002", {{"0850160", "蛋白", "2+*"}});
    Slot(1, "0100", "0", "");
    Slot(2, "0850", "1", Pdf("urine.pdf"));

    // Standard sheet on the printer of the dialog, names cut to nine characters.
    std::string printer = Pdf("dialog.pdf");
    for (const char* mode : {"1", ""}) {
        settings.Set("User", "PrintMode", mode);
        EXPECT_EQ(KensaPrint2({f.db, settings, printer}, "00000001"), "");
    }
    for (const char* file : {"dialog.pdf", "dialog-2.pdf"}) {
        const auto words = PdfWords(Pdf(file));
        EXPECT_EQ(WordAt(words, 1, 1, 7), "ABCDEFGHI") << file;
        EXPECT_EQ(WordAt(words, 1, 15, 7), "V1") << file;
    }
    // The forms go to the slot's printer, which becomes the chosen one.
    settings.Set("User", "PrintMode", "2");
    EXPECT_EQ(KensaPrint2({f.db, settings, printer}, "00000002"), "");
    EXPECT_EQ(printer, Pdf("urine.pdf"));
    const auto urine = PdfWords(Pdf("urine.pdf"));
    EXPECT_EQ(WordAt(urine, 1, 1, 33), "蛋");
    EXPECT_EQ(WordAt(urine, 1, 10, 33), "2+");
    EXPECT_EQ(WordAt(urine, 1, 4, 27), "ID");

    // PrintMode "0" prints nothing; "2" on another instrument neither.
    printer = Pdf("dialog.pdf");
    settings.Set("User", "PrintMode", "0");
    EXPECT_EQ(KensaPrint2({f.db, settings, printer}, "00000002"), "");
    settings.Set("User", "PrintMode", "2");
    EXPECT_EQ(KensaPrint2({f.db, settings, printer}, "00000001"), "");
    EXPECT_EQ(f.FilesIn(out).size(), 3u);
    // A chosen printer that is not installed.
    settings.Set("User", "PrintMode", "1");
    printer = "No Such Printer";
    EXPECT_EQ(KensaPrint2({f.db, settings, printer}, "00000001"), kNoPrinterText);
}
