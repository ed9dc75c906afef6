#include "main/controls/bevel/BevelPaint.h"

#include "main/controls/OleColor.h"
#include "base/ui/RasterImage.h"
#include "base/paint/ColorMath.h"
#include "base/paint/Raster.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qz::controls {
namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kButtonShadow = 0x80000010;
constexpr int kDashDotDot = 4;
// The colour a transparent bevel clears to before drawing (R, G, B 255, 0, 255).
constexpr std::uint32_t kMaskColour = 0x00FF00FF;

// Every colour the bevel draws: a colour that cannot be translated draws yellow.
std::uint32_t BevelRgb(std::uint32_t ole) { return paint::TranslateOle(ole).value_or(0x0000FFFF); }

// The on/off runs of the desktop's one-pixel pen styles; empty for a solid pen.
std::vector<int> DashRuns(int lineStyle)
{
    switch (lineStyle) {
    case 1: return {18, 6};
    case 2: return {3, 3};
    case 3: return {9, 6, 3, 6};
    case 4: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

// A one-pixel line of a pen style in a plain colour, without its end point. The dash pattern
// starts `phase` pixels in and `phase` is left where the line ended it, so the sides of one
// outline share one pattern.
void StyledLine(paint::Raster& r, int lineStyle, int x1, int y1, int x2, int y2, std::uint32_t colour, int& phase)
{
    if (lineStyle == 5) return;
    const std::vector<int> runs = DashRuns(lineStyle);
    if (runs.empty()) return r.Line(x1, y1, x2, y2, colour);
    const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    const int sx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0, sy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
    int period = 0;
    for (int run : runs) period += run;
    for (int i = 0; i < n; ++i) {
        int at = (phase + i) % period, k = 0;
        while (at >= runs[static_cast<std::size_t>(k)]) at -= runs[static_cast<std::size_t>(k++)];
        if (k % 2 == 0) r.SetPixel(x1 + i * sx, y1 + i * sy, colour);
    }
    phase = (phase + n) % period;
}

struct Pen {
    paint::Raster& r;
    int lineStyle;

    // A line of its own: the dash pattern starts afresh.
    void Line(int x1, int y1, int x2, int y2, std::uint32_t ole) const
    {
        int phase = 0;
        StyledLine(r, lineStyle, x1, y1, x2, y2, BevelRgb(ole), phase);
    }
};

Qt::PenStyle QtPenStyle(int lineStyle)
{
    switch (lineStyle) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// Ellipses and rounded rectangles in the box left..right-1, top..bottom-1 (the desktop's rule).
void Curve(QImage& img, int lineStyle, std::uint32_t ole, int left, int top, int right, int bottom, int corner)
{
    if (right - left < 1 || bottom - top < 1) return;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(OleColor(BevelRgb(ole)), 0, QtPenStyle(lineStyle));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRect box(left, top, right - left - 1, bottom - top - 1);
    if (corner == 0) p.drawEllipse(box);
    else p.drawRoundedRect(box, corner / 2.0, corner / 2.0);
}

} // namespace

void GuiLineTo(LineDc& hDC, int X1, int Y1, int X2, int Y2, int LnWidth, std::uint32_t LineColor, int bStyle)
{
    if (X1 >= 0) {
        hDC.x = X1;
        hDC.y = Y1;
    }
    if (hDC.image && !hDC.image->isNull()) {
        if (LnWidth > 1) {
            // A pen wider than one pixel draws solid with round ends, whatever its style.
            if (bStyle != 5) {
                QPainter p(hDC.image);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setPen(QPen(OleColor(LineColor), LnWidth, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(hDC.x, hDC.y, X2, Y2);
            }
        } else {
            // Each call makes a new pen, so its dash pattern starts afresh.
            paint::Raster r = RasterOver(*hDC.image);
            int phase = 0;
            StyledLine(r, bStyle, hDC.x, hDC.y, X2, Y2, LineColor, phase);
        }
    }
    hDC.x = X2;
    hDC.y = Y2;
}

QImage PaintBevel(const BevelFace& in)
{
    QImage img = NewFaceImage(std::max(in.w, 0), std::max(in.h, 0));
    if (img.isNull()) return img;
    if (in.transparent) img.fill(0u);
    else img.fill(OleColor(BevelRgb(in.backColor)));
    paint::Raster r = RasterOver(img);
    const int W = in.w, H = in.h;

    std::uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    if (in.style == 1) {
        c0 = c1 = kWhite;
        c2 = c3 = kButtonShadow;
    } else if (in.style == 0) {
        c0 = c1 = kButtonShadow;
        c2 = c3 = kWhite;
    }
    const Pen pen{r, in.lineStyle};
    const auto box = [&](const Pen& p, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        p.Line(0, 0, W, 0, a);
        p.Line(0, 0, 0, H, b);
        p.Line(W - 1, 0, W - 1, H, c);
        p.Line(0, H - 1, W, H - 1, d);
    };
    switch (in.shape) {
    case 0: box(pen, c0, c1, c2, c3); break;
    case 1: pen.Line(0, H - 2, W, H - 2, c0); pen.Line(0, H - 1, W, H - 1, c3); break;
    case 2: pen.Line(0, 0, W, 0, c0); pen.Line(0, 1, W, 1, c3); break;
    case 3: pen.Line(0, 0, 0, H, c0); pen.Line(1, 0, 1, H, c3); break;
    case 4: pen.Line(W - 1, 0, W - 1, H, c3); pen.Line(W - 2, 0, W - 2, H, c0); break;
    case 5: box(Pen{r, kDashDotDot}, 0, 0, 0, 0); break;
    case 6:
        pen.Line(0, 0, W - 1, 0, c0);
        pen.Line(0, 1, W, 1, c3);
        pen.Line(0, 1, 0, H, c0);
        pen.Line(1, 1, 1, H, c3);
        pen.Line(W - 1, 1, W - 1, H, c3);
        pen.Line(W - 2, 1, W - 2, H, c0);
        pen.Line(0, H - 2, W - 1, H - 2, c0);
        pen.Line(0, H - 1, W - 1, H - 1, c3);
        break;
    case 7: {
        // The rectangle's outline, columns 0..W-1 and rows 0..H-1, as one path round from the
        // top-left corner: a dashed pen runs its pattern on across the corners.
        const std::uint32_t colour = BevelRgb(in.outlineColor);
        int phase = 0;
        StyledLine(r, in.lineStyle, 0, 0, W - 1, 0, colour, phase);
        StyledLine(r, in.lineStyle, W - 1, 0, W - 1, H - 1, colour, phase);
        StyledLine(r, in.lineStyle, W - 1, H - 1, 0, H - 1, colour, phase);
        StyledLine(r, in.lineStyle, 0, H - 1, 0, 0, colour, phase);
        break;
    }
    case 8:
        Curve(img, in.lineStyle, c3, 1, 1, W + 1, H - 1, 0);
        Curve(img, in.lineStyle, c0, 0, 0, W, H - 2, 0);
        break;
    case 9: Curve(img, in.lineStyle, in.outlineColor, 0, 0, W, H, 0); break;
    case 10: {
        // The focus rectangle: every other pixel of the border inverts the background, which is
        // the mask colour while transparent (so the dots show green).
        const std::uint32_t dot = (in.transparent ? kMaskColour : BevelRgb(in.backColor)) ^ 0x00FFFFFF;
        for (int x = 0; x < W; ++x)
            for (int y : {0, H - 1})
                if ((x + y) % 2 == 0) r.SetPixel(x, y, dot);
        for (int y = 1; y < H - 1; ++y)
            for (int x : {0, W - 1})
                if ((x + y) % 2 == 0) r.SetPixel(x, y, dot);
        break;
    }
    case 11:
        Curve(img, in.lineStyle, c0, 0, 0, W - 2, H - 1, 12);
        Curve(img, in.lineStyle, c3, 1, 1, W - 1, H, 11);
        break;
    case 12: Curve(img, in.lineStyle, in.outlineColor, 0, 0, W, H, 12); break;
    default: break;
    }
    return img;
}

} // namespace qz::controls
