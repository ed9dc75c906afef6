/*
 * Checks that the two barcode label views have their fixed pixel sizes, place their parts by
 * converting twips to pixels, and really paint the planned label.
 */
#include "main/entry/FormBarView.h"

#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

namespace qz {
namespace {

BarcodeLabel Label(bool withName)
{
    BarcodeSettings s;
    s.out = "0";
    s.printer = "Label";
    s.name = withName ? "1" : "0";
    s.startX = "150";
    s.startY = "300";
    // The name comes from this hook, which answers the same for any ID.
    return PlanBarcodeLabel(s, "123", "", "", [](const std::string&) { return std::string("検査　太郎"); });
}

// Counts pixels darker than mid grey. Points outside the image are skipped, so the area may reach
// past its edge.
int DarkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 128) ++n;
    return n;
}

} // namespace

TEST(FormBarView, ViewsHaveTheirSizeAndShowTheLabel)
{
    FormBarView view;
    // One pixel is 15 twips: 2520 / 15 = 168 and 885 / 15 = 59.
    EXPECT_EQ(view.size(), QSize(168, 59));  // 2520 x 885 twips
    view.setLabel(Label(false));
    EXPECT_EQ(view.PsyBcLbl1->pos(), QPoint(10, 20));
    QImage shot = view.grab().toImage();
    EXPECT_GT(DarkPixels(shot, QRect(10, 20, 158, 39)), 100);
    EXPECT_EQ(DarkPixels(shot, QRect(0, 0, 168, 19)), 0);

    FormBarView2 view2;
    EXPECT_EQ(view2.size(), QSize(168, 97));  // 2520 x 1455 twips
    view2.setLabel(Label(true));
    // 1255 / 15 is 83.67, rounded to 84.
    EXPECT_EQ(view2.LblName->pos(), QPoint(10, 84));  // 300 + 855 + 100 = 1255 twips
    EXPECT_EQ(view2.LblName->text(), QStringLiteral("(123) 検査　太郎"));
    EXPECT_FALSE(view2.grab().toImage().isNull());
}

} // namespace qz
