/*
 * Checks that a raster over a QImage shares its pixels, that clipping and mask conversion cut the
 * same rounded corners, and that OLE colours convert to and from QColor.
 */
#include "main/controls/OleColor.h"
#include "base/ui/RasterImage.h"

#include <gtest/gtest.h>

namespace qz::controls {

TEST(RasterImage, RasterAndPainterShareOneImage)
{
    QImage img = NewFaceImage(6, 4);
    paint::Raster r = RasterOver(img);
    r.FillRect(0, 0, 6, 4, 0x00E6EBEC);
    // With the high bit set, the low byte is a system colour index: 15 resolves to (236, 233,
    // 216).
    r.Line(0, 1, 6, 1, 0x8000000F);
    EXPECT_EQ(QColor(img.pixel(3, 0)), OleColor(0x00E6EBEC));
    EXPECT_EQ(QColor(img.pixel(5, 1)), QColor(236, 233, 216));

    const paint::Region round = paint::Region::RoundRect(6, 4, 0, 0, 7, 5, 5, 5);
    ClipToRegion(img, round);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(2, 0)), 255);

    // The clip went through img, so equality shows that r sees the cleared alpha too.
    const QImage copy = ToImage(r);
    EXPECT_EQ(copy, img);

    const QRegion mask = ToQRegion(round);
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.contains(QPoint(2, 0)));
    EXPECT_TRUE(mask.contains(QPoint(3, 2)));
    EXPECT_FALSE(mask.contains(QPoint(5, 3)));
}

TEST(RasterImage, OleColoursBothWays)
{
    EXPECT_EQ(OleColor(0x00563412), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(OleColor(0x80000012), QColor(0, 0, 0));      // button text
    EXPECT_EQ(OleColor(0x800000FF), QColor(0, 0, 0));      // no such system colour
    // Red returns to the low byte and alpha 7 is dropped.
    EXPECT_EQ(OleValue(QColor(0x12, 0x34, 0x56, 7)), 0x00563412u);
    EXPECT_EQ(OleValue(QColor()), 0u);
}

} // namespace qz::controls
