/*
 * Paints the scheme button in layers, each over the last: the surface with its cut-corner frame,
 * the face's flat fill or gradient, the corner marks, the caption and the inner frame of the hot
 * or focus look. Surface lines count from the control's corner, face lines from the face's own
 * corner through a second raster on the same pixels. SchemeCaptionLines measures and
 * PaintSchemeButton prints; both split the text with CaptionLines, so rectangles and lines match
 * by index.
 */
#include "main/controls/schemebutton/SchemePaint.h"

#include "main/controls/OleColor.h"
#include "base/ui/RasterImage.h"
#include "base/paint/Raster.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace qz::controls {
namespace {

using paint::MakeRgb;
using paint::Raster;
using paint::Rgb;

constexpr int kTwipsPerPixel = 15;
constexpr std::uint32_t kButtonFace = 0x8000000F;
constexpr std::uint32_t kFrameDark = 0x00733C00;    // outer edges, corner marks
constexpr std::uint32_t kFrameLight = 0x00A8957A;   // cut corners
constexpr std::uint32_t kDisabledLine = 0x0090ABAB; // frame and caption when disabled
constexpr std::uint32_t kDisabledFace = 0x00E0E7E7;
constexpr Rgb kNearWhite{254, 254, 254};

struct FrameLine {
    int x1, y1, x2, y2;
    std::uint32_t colour;
};

// The inner frames of the hot and focus looks on a face w x h (pixels).
std::vector<FrameLine> HotFrame(int w, int h)
{
    // No line here lies on row 0, so over a focus frame that frame's line on row 0 stays visible.
    // Its other lines share their coordinates with lines of this list and are covered.
    return {{0, 1, w, 1, 0x008CDBFF},         {2, 2, w - 2, 2, 0x00CEF3FF},
            {0, 1, 0, h - 2, 0x006BCBFF},     {1, 1, 1, h - 2, 0x006BCBFF},
            {w - 1, 1, w - 1, h - 2, 0x006BCBFF}, {w - 2, 1, w - 2, h - 2, 0x006BCBFF},
            {0, h - 2, w, h - 2, 0x000096E7}, {1, h - 1, w - 1, h - 1, 0x000096E7}};
}

std::vector<FrameLine> FocusFrame(int w, int h)
{
    return {{0, 1, w, 1, 0x00F7D7BD},         {1, 0, w - 1, 0, 0x00FFE7CE},
            {0, 1, 0, h - 2, 0x00E7AE8C},     {1, 1, 1, h - 2, 0x00E7AE8C},
            {w - 1, 1, w - 1, h - 2, 0x00E7AE8C}, {w - 2, 1, w - 2, h - 2, 0x00E7AE8C},
            {0, h - 2, w, h - 2, 0x00EF826B}, {1, h - 1, w - 1, h - 1, 0x00EF826B}};
}

void Draw(Raster& r, const std::vector<FrameLine>& lines)
{
    // Lines go down in list order, so where two cross the later colour stays.
    for (const FrameLine& l : lines) r.Line(l.x1, l.y1, l.x2, l.y2, l.colour);
}

// The surface's frame with its cut corners, w x h the whole control.
void PaintSurface(Raster& r, int w, int h, bool enabled)
{
    const std::uint32_t edge = enabled ? kFrameDark : kDisabledLine;
    const std::uint32_t corner = enabled ? kFrameLight : kDisabledLine;
    Draw(r, {{2, 0, w - 2, 0, edge},          {2, h - 1, w - 2, h - 1, edge},
             {0, 2, 0, h - 2, edge},          {w - 1, 2, w - 1, h - 2, edge},
             {0, 1, 2, 2, corner},            {1, 0, 2, 2, corner},
             {w - 2, 0, w - 1, 2, corner},    {w - 1, 1, w - 1, 2, corner},
             {0, h - 2, 2, h - 1, corner},    {1, h - 1, 2, h - 1, corner},
             {w - 2, h - 1, w - 1, h - 1, corner}, {w - 1, h - 2, w - 1, h - 1, corner}});
}

void CornerMarks(Raster& r, int w, int h, std::uint32_t colour)
{
    Draw(r, {{0, 0, 1, 1, colour}, {w - 1, 0, w - 1, 1, colour}, {0, h - 1, 1, h - 1, colour},
             {w - 1, h - 1, w, h - 1, colour}});
}

QStringList CaptionLines(const QString& caption)
{
    // CR LF is reduced to LF first, or each split line would keep a trailing CR that is measured
    // and printed. A lone CR starts no new line.
    QString text = caption;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'));
}

} // namespace

std::optional<Rgb> SchemeEndColor(int colorScheme)
{
    // Without a colour the painter skips the gradient and the face keeps its flat fill.
    switch (colorScheme) {
    case 0: return Rgb{231, 231, 224};
    case 1: return Rgb{132, 171, 226};
    case 2: return Rgb{172, 186, 135};
    case 3: return Rgb{205, 204, 223};
    default: return std::nullopt;
    }
}

std::vector<Rgb> SchemeGradientRows(const Rgb& from, const Rgb& to, int rows)
{
    std::vector<Rgb> out(static_cast<std::size_t>(std::max(rows, 0)));
    const int n = rows * kTwipsPerPixel;  // the last twip line, n, falls below the face
    if (n <= 0) return out;
    const float dr = static_cast<float>(to.r - from.r) / static_cast<float>(n);
    const float dg = static_cast<float>(to.g - from.g) / static_cast<float>(n);
    const float db = static_cast<float>(to.b - from.b) / static_cast<float>(n);
    float r = static_cast<float>(from.r), g = static_cast<float>(from.g), b = static_cast<float>(from.b);
    for (int y = 0; y < n; ++y) {
        out[static_cast<std::size_t>(y / kTwipsPerPixel)] = {paint::RoundHalfEven(r), paint::RoundHalfEven(g),
                                                             paint::RoundHalfEven(b)};
        r += dr;
        g += dg;
        b += db;
    }
    return out;
}

// A control 2 pixels wide or high, or smaller, gets an empty face, and the painter stops after the
// surface.
QRect SchemeFaceRect(int w, int h) { return QRect(1, 1, std::max(w - 2, 0), std::max(h - 2, 0)); }

std::vector<QRect> SchemeCaptionLines(const SchemeFace& in)
{
    std::vector<QRect> out;
    if (in.caption.isEmpty()) return out;
    const QRect face = SchemeFaceRect(in.w, in.h);
    const QFontMetrics fm(in.font);
    const QStringList lines = CaptionLines(in.caption);
    int widest = 0;
    // The widest line sets the first line's x, so a short first line above a longer one starts
    // further left than its own centre.
    for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
    // In twips: x = W / 2 - (TW / 2 + 20), y = H / 2 - 80.
    const double xTwips = face.width() * kTwipsPerPixel / 2.0 - (widest * kTwipsPerPixel / 2.0 + 20);
    const double yTwips = face.height() * kTwipsPerPixel / 2.0 - 80;
    // For a 193 x 99 control the face is 191 x 97. A widest line of 41 pixels gives 1432.5 - 327.5
    // = 1105 twips, so x is 74, and 727.5 - 80 = 647.5 twips, so y is 43; the first line then
    // starts at (75, 44). A caption wider than the face makes x negative, and the painter's clip
    // cuts it.
    const int x = paint::RoundHalfEven(xTwips / kTwipsPerPixel);
    const int y = paint::RoundHalfEven(yTwips / kTwipsPerPixel);
    for (int i = 0; i < lines.size(); ++i)
        out.emplace_back(face.left() + (i == 0 ? x : 0), face.top() + y + i * fm.height(),
                         fm.horizontalAdvance(lines[i]), fm.height());
    return out;
}

QImage PaintSchemeButton(const SchemeFace& in)
{
    QImage img = NewFaceImage(std::max(in.w, 0), std::max(in.h, 0));
    if (img.isNull()) return img;
    Raster surface = RasterOver(img);
    surface.Fill(kButtonFace);
    PaintSurface(surface, in.w, in.h, in.enabled);

    const QRect face = SchemeFaceRect(in.w, in.h);
    if (face.isEmpty()) return img;
    // The raster starts at the face's first pixel but keeps the whole image's row length in 32-bit
    // pixels as its stride; the face's own width would skew every row after the first.
    Raster r = Raster::Over(reinterpret_cast<std::uint32_t*>(img.scanLine(face.top())) + face.left(), face.width(),
                            face.height(), static_cast<int>(img.bytesPerLine() / 4));
    const int fw = face.width(), fh = face.height();
    r.Fill(in.enabled ? kButtonFace : kDisabledFace);
    const std::optional<Rgb> end = SchemeEndColor(in.colorScheme);
    if (in.enabled && end) {
        const bool pressed = in.look == SchemeLook::Pressed;
        // Pressing swaps the two ends and runs the same steps, so the face darkens towards the top
        // instead of the bottom.
        const std::vector<Rgb> rows = SchemeGradientRows(pressed ? *end : kNearWhite, pressed ? kNearWhite : *end, fh);
        for (int y = 0; y < fh; ++y) r.Line(0, y, fw, y, MakeRgb(rows[static_cast<std::size_t>(y)]));
    }
    // Disabled marks take the colour of the disabled fill and so do not show.
    CornerMarks(r, fw, fh, in.enabled ? kFrameDark : kDisabledFace);

    if (!in.caption.isEmpty()) {
        // The painter ends with this block, before the look's frame is written straight into the
        // pixels over the caption.
        QPainter p(&img);
        p.setClipRect(face);
        p.setFont(in.font);
        p.setPen(OleColor(in.enabled ? 0x00000000 : kDisabledLine));
        const QStringList lines = CaptionLines(in.caption);
        const std::vector<QRect> rects = SchemeCaptionLines(in);
        const int ascent = QFontMetrics(in.font).ascent();
        // Drawing text at a point places its baseline there, so the ascent is added to the
        // rectangle's top.
        for (std::size_t i = 0; i < rects.size(); ++i)
            p.drawText(QPoint(rects[i].left(), rects[i].top() + ascent), lines[static_cast<int>(i)]);
    }
    // The focus frame must come before the hot one, which would otherwise be covered by it.
    if (in.enabled && in.look == SchemeLook::Hot && in.overFocus) Draw(r, FocusFrame(fw, fh));
    if (in.enabled && in.look == SchemeLook::Hot) Draw(r, HotFrame(fw, fh));
    if (in.enabled && in.look == SchemeLook::Focused) Draw(r, FocusFrame(fw, fh));
    return img;
}

} // namespace qz::controls
