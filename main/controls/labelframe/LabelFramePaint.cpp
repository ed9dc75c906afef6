/*
 * Builds the frame's image in layers: the fill, an outline found pixel by pixel from the rounded
 * region, then the caption. The caption is clipped to the box from LabelFrameCaptionRect. WpXPLab
 * tests the pointer against that same box, so changing it moves both the print and the hit area.
 */
#include "main/controls/labelframe/LabelFramePaint.h"

#include "main/controls/OleColor.h"
#include "base/ui/RasterImage.h"
#include "base/paint/Raster.h"

#include <QPainter>

#include <algorithm>

namespace qz::controls {
namespace {

constexpr int kCornerEllipse = 12;

} // namespace

// The smallest frame, 27 x 21, leaves a 15 x 10 box at (7, 6); below 12 x 11 the size stops at
// zero.
QRect LabelFrameCaptionRect(int w, int h) { return QRect(7, 6, std::max(w - 12, 0), std::max(h - 11, 0)); }

QImage PaintLabelFrame(const LabelFrameFace& in)
{
    const int w = std::max(in.w, 0), h = std::max(in.h, 0);
    QImage img = NewFaceImage(w, h);
    if (img.isNull()) return img;
    paint::Raster r = RasterOver(img);
    r.Fill(in.backColor);
    const paint::Region frame = paint::Region::RoundRect(w, h, 0, 0, w + 1, h + 1, kCornerEllipse, kCornerEllipse);
    r.ClipTo(frame);
    // The outline: every pixel of the shape with a neighbour outside it.
    const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && frame.Contains(x, y); };
    // Neighbours beyond the image count as outside, so the straight sides are outlined too.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x, y) && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)))
                r.SetPixel(x, y, in.borderColor);

    if (!in.caption.isEmpty()) {
        const QRect box = LabelFrameCaptionRect(w, h);
        QPainter p(&img);
        p.setClipRect(box);
        p.setFont(in.font);
        p.setPen(OleColor(in.textColor));
        // Any code but 1 and 2 prints left.
        const Qt::Alignment align = in.alignment == 1 ? Qt::AlignRight : in.alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        p.drawText(box, static_cast<int>(align | Qt::AlignTop | Qt::TextSingleLine), in.caption);
    }
    return img;
}

} // namespace qz::controls
