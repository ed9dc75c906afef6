/*
 * Checks barcode printing from settings to result: a planned label is rendered to an image and
 * decoded again, and BarcodePrint is run against a PDF printer. The first test goes through
 * PlanBarcodeLabel and RenderBarcodeLabel for each type, so padding, check digits and bar widths
 * are judged by what a reader gets. The second adds one setting at a time, and each step depends
 * on those set before it.
 */
#include "main/foundation/BarcodePrint.h"
#include "base/foundation/Settings.h"
#include "tests/support/BarcodeDecode.h"
#include "tests/support/TempDataDir.h"

#include <QImage>
#include <QPrinter>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace qz {
namespace {
using qz::test::Decode;
} // namespace

TEST(BarcodePrint, EverySymbologyDecodesToItsDataAndCheckDigit)
{
    struct Case { std::string style, check, weight, dpi; std::string symbol, data; };
    const Case cases[] = {
        {"0", "0", "0", "6", "EAN-8", "00001236"},
        {"1", "0", "0", "6", "EAN-13", "0000000001236"},
        {"2", "0", "0", "6", "I2/5", "0123"},
        {"2", "1", "2", "3", "I2/5", "1236"},        // mod-10 check digit appended
        {"3", "0", "1", "6", "CODE-39", "123"},
        {"3", "1", "0", "5", "CODE-39", "1236"},     // mod-43 check character
        {"4", "0", "0", "6", "Codabar", "A123B"},
        {"5", "0", "0", "8", "CODE-128", "123"},
    };
    for (const auto& c : cases) {
        BarcodeSettings s;
        // Output "0" and a printer name are both needed, or planning ends with a message instead
        // of label data.
        s.out = "0";
        s.printer = "Label";
        s.style = c.style;
        s.check = c.check;
        // Set for every type, but only Codabar carries them in its data, as A123B.
        s.start = "A";
        s.stop = "B";
        s.lineWeight = c.weight;
        s.dpi = c.dpi;
        BarcodeLabel l = PlanBarcodeLabel(s, "123", "", "", {});
        auto decoded = Decode(RenderBarcodeLabel(l, l.dpi));
        ASSERT_EQ(decoded.size(), 1u) << c.style << " " << c.symbol;
        EXPECT_EQ(decoded[0].first, c.symbol);
        EXPECT_EQ(decoded[0].second, c.data) << c.symbol;
    }
}

TEST(BarcodePrint, PrintsToThePrinterOrReportsWhyNot)
{
    test::TempDataDir dir;
    Settings settings;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    auto file = dir.root() / "label.pdf";
    pdf.setOutputFileName(QString::fromStdString(file.string()));

    auto r = BarcodePrint(settings, "123", "", "", {}, &pdf);
    EXPECT_EQ(r.message, kBarOutMessage);
    EXPECT_FALSE(r.printed);
    // This has to be checked before the later call that does print creates the file.
    EXPECT_FALSE(std::filesystem::exists(file));

    settings.Set("BarCode", "BarOut", "0");
    r = BarcodePrint(settings, "123", "", "", {}, &pdf);
    EXPECT_EQ(r.message, kBarPrinterMessage);  // no printer set: asked for, not printed elsewhere

    settings.Set("BarCode", "BarPrinter", "LabelPrinter");
    settings.Set("BarCode", "BarName", "1");
    r = BarcodePrint(settings, "123", "", "", [](const std::string&) { return std::string("検査　太郎"); }, &pdf);
    EXPECT_TRUE(r.message.empty());
    EXPECT_TRUE(r.printed);
    std::ifstream in(file, std::ios::binary);
    // Filled with zero bytes, so a missing or short file fails the comparison.
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

} // namespace qz
