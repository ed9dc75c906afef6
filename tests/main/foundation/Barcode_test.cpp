/*
 * Checks label planning and bar layout as plain numbers, without drawing anything.
 * PlanBarcodeLabel turns settings, ID, order and sample into label data, a caption and positions;
 * EncodeBarcode turns that data into bars, and LayoutBarcode places them on the label. The first
 * test covers the choices made in planning, the second the geometry for several weights,
 * alignments and resolutions.
 */
#include "main/foundation/Barcode.h"
#include "base/foundation/Settings.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qz {
namespace {

// Settings that pass both early checks, output target and printer name, so a test meets only the
// rule it changes.
BarcodeSettings Printing(const std::string& style)
{
    BarcodeSettings s;
    s.out = "0";
    s.printer = "Label";
    s.style = style;
    return s;
}

// Knows a single ID; any other gives an empty name, which the caption must cope with.
std::string NameOf(const std::string& id) { return id == "123" ? "検査　太郎" : ""; }

} // namespace

TEST(Barcode, LabelFollowsTheSettings)
{
    BarcodeSettings screen;  // defaults: BarOut "1"
    EXPECT_EQ(PlanBarcodeLabel(screen, "123", "", "", NameOf).message, kBarOutMessage);
    BarcodeSettings noPrinter = Printing("3");
    noPrinter.printer = "";
    EXPECT_EQ(PlanBarcodeLabel(noPrinter, "123", "", "", NameOf).message, kBarPrinterMessage);

    // The data comes from the sample if it is not blank, else from the order, else from the ID:
    // "456" with sample "   " gives 456, with "S-9" it gives S-9. EAN numbers are trimmed and
    // filled with zeros to 7 or 12 digits, but "12a" is passed on unchanged and refused only by
    // EncodeBarcode. checkDigit stays false for EAN and CODE-128 even when the setting is on,
    // since those symbols carry their own check.
    struct Case { std::string style, check, start, stop; const char* id; const char* order; const char* sample;
                  std::string data; bool checkDigit; };
    const Case cases[] = {
        {"1", "1", "A", "A", "123", "", "", "000000000123", false},
        {"0", "0", "A", "A", " 123 ", "", "", "0000123", false},
        {"0", "0", "A", "A", "1234567890", "", "", "1234567890", false},  // a longer number keeps its digits
        {"1", "0", "A", "A", "12a", "", "", "12a", false},
        {"4", "1", "A", "B", "123", "", "", "A123B", true},
        {"2", "1", "A", "A", "123", "", "", "123", true},
        {"3", "1", "A", "A", "123", "456", "   ", "456", true},
        {"5", "1", "A", "A", "123", "456", "S-9", "S-9", false},
    };
    for (const auto& c : cases) {
        BarcodeSettings s = Printing(c.style);
        s.check = c.check;
        s.start = c.start;
        s.stop = c.stop;
        BarcodeLabel l = PlanBarcodeLabel(s, c.id, c.order, c.sample, NameOf);
        EXPECT_TRUE(l.message.empty());
        EXPECT_TRUE(l.print);
        EXPECT_EQ(l.data, c.data) << c.style << " " << c.id;
        EXPECT_EQ(l.checkDigit, c.checkDigit) << c.style;
    }

    BarcodeSettings named = Printing("3");
    named.name = "1";
    named.startX = "120";
    named.startY = "300";
    BarcodeLabel l = PlanBarcodeLabel(named, "123", "456", "   ", NameOf);
    EXPECT_TRUE(l.withName);
    // A blank sample is passed over as data, yet its three spaces still appear in the caption, and
    // the order number does not.
    EXPECT_EQ(l.caption, "   (123)検査　太郎 [   ]");
    // The name line sits 955 units below startY, 300 + 955 = 1255, and starts at startX.
    EXPECT_DOUBLE_EQ(l.nameTop, 1255);
    EXPECT_DOUBLE_EQ(l.nameLeft, 120);
    EXPECT_EQ(PlanBarcodeLabel(named, "999", "", "", NameOf).caption, "(999) ");
    named.out = "2";
    EXPECT_FALSE(PlanBarcodeLabel(named, "123", "", "", NameOf).print);  // prepared, not printed

    Settings settings;
    settings.Set("BarCode", "BarDpi", "3");
    settings.Set("BarCode", "BarOut", "0");
    BarcodeSettings read = BarcodeSettingsFrom(settings);
    EXPECT_EQ(read.dpi, "3");
    EXPECT_EQ(read.out, "0");
    EXPECT_EQ(read.style, "3");  // unset keys take the defaults
}

TEST(Barcode, BarsAreWholeDotsInsideTheLabel)
{
    BarcodeSettings s = Printing("3");
    struct Case { std::string weight, align, dpi; double ratio; };
    // Weights 0, 1 and 2 stand for wide bars 2, 2.5 and 3 times the narrow one.
    const Case cases[] = {{"0", "0", "6", 2.0}, {"1", "2", "3", 2.5}, {"2", "5", "8", 3.0}, {"1", "3", "0", 2.5}};
    for (const auto& c : cases) {
        s.lineWeight = c.weight;
        s.align = c.align;
        s.dpi = c.dpi;
        s.startX = "100";
        s.startY = "50";
        BarcodeLabel l = PlanBarcodeLabel(s, "123", "", "", {});
        EncodedBars bars = EncodeBarcode(l.style, l.data, l.checkDigit);
        ASSERT_TRUE(bars.ok) << bars.error;
        ASSERT_TRUE(bars.twoWidths);
        BarLayout layout = LayoutBarcode(bars, l);
        ASSERT_FALSE(layout.bars.empty());
        // Size of one printer dot in label units, at 1440 units to the inch.
        double dot = 1440.0 / l.dpi;
        double narrow = 1e9, wide = 0;
        for (const Rect& b : layout.bars) {
            // The small addition keeps a value just under a multiple from leaving almost a whole
            // dot: with a dot of 2.4, 4.7999999 would give 2.3999999 instead of about 0.
            EXPECT_NEAR(std::fmod(b.x - 100 + 1e-6, dot), 0, 1e-3);
            EXPECT_GE(b.x, 100);
            EXPECT_LE(b.x + b.w, 100 + label::kControlWidth + 1e-6);
            EXPECT_DOUBLE_EQ(b.y, 50);
            narrow = std::min(narrow, b.w);
            wide = std::max(wide, b.w);
        }
        long n = std::lround(narrow / dot), w = std::lround(wide / dot);
        // Widths are compared in whole dots, so at ratio 2.5 a narrow bar of 2 dots needs a wide
        // bar of 5.
        EXPECT_EQ(w, std::lround(c.ratio * n)) << c.weight << " dpi " << l.dpi;
        // The blank space left of the first bar and right of the last one, measured within the
        // control's width.
        double first = layout.bars.front().x - 100, last = 100 + label::kControlWidth - (layout.bars.back().x + layout.bars.back().w);
        if (c.align == "3") { EXPECT_NEAR(first, 0, 1e-6); }                // left, no margin
        if (c.align == "2") { EXPECT_NEAR(first, 10 * narrow, 1e-6); }    // left with its quiet zone
        // Bars start on the dot grid counted from the left, so right alignment may leave a
        // remainder smaller than one dot.
        if (c.align == "5") { EXPECT_LT(last, dot); }                     // right, no margin
        if (c.align == "0") { EXPECT_NEAR(first, last, 2 * dot); }        // centred
        EXPECT_DOUBLE_EQ(layout.textBox.y, 50 + layout.bars.front().h);
        // The asterisks are CODE-39's start and stop characters, shown with the data.
        EXPECT_EQ(layout.text, "*123*");
    }
    // "1" turns the text line off, and the bars then take the full control height.
    s.showData = "1";
    BarcodeLabel hidden = PlanBarcodeLabel(s, "123", "", "", {});
    BarLayout noText = LayoutBarcode(EncodeBarcode(hidden.style, hidden.data, false), hidden);
    EXPECT_TRUE(noText.text.empty());
    EXPECT_DOUBLE_EQ(noText.bars.front().h, label::kControlHeight);

    EXPECT_FALSE(EncodeBarcode(1, "12a", false).ok);
    EXPECT_FALSE(EncodeBarcode(7, "123", false).ok);
    // A failed encoding must give an empty layout, so a caller that goes on regardless draws no
    // bars.
    EXPECT_TRUE(LayoutBarcode(EncodeBarcode(7, "123", false), hidden).bars.empty());
}

} // namespace qz
