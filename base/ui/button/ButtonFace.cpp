#include "base/ui/button/ButtonFace.h"

#include "base/ui/RasterImage.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace qz::button {
namespace {

using paint::BlendColor;
using paint::ShadeColor;

Rgb FromQ(QRgb c) { return {qRed(c), qGreen(c), qBlue(c)}; }
std::uint32_t V(const Rgb& c) { return paint::MakeRgb(c); }

// A picture with an alpha channel is an icon: it is first drawn at its own size over the key
// colour, so its transparent pixels take the key. A bitmap (no alpha) is used as it is and has a
// key only while the mask colour is in use; an icon's key without it is black.
QImage PictureSource(const QImage& pic, const std::optional<Rgb>& key)
{
    if (!pic.hasAlphaChannel()) return pic;
    QImage src(pic.size(), QImage::Format_RGB32);
    src.fill(key ? qRgb(key->r, key->g, key->b) : qRgb(0, 0, 0));
    QPainter p(&src);
    p.drawImage(0, 0, pic);
    return src;
}

void DrawPicture(QImage& img, const FaceInput& in, const QImage& picture, QRect r, double opacity)
{
    if (picture.isNull()) return;
    std::optional<Rgb> key;
    if (in.useMask) key = in.colors.mask;
    else if (picture.hasAlphaChannel()) key = Rgb{0, 0, 0};
    const QImage pic = PictureSource(picture, key);
    int sx = 0, sy = 0;
    const bool ownSize = in.pictureSize == pic.size();
    if (ownSize) {
        if (r.left() < 0) { sx = -r.left(); r.setLeft(0); }
        if (r.top() < 0) { sy = -r.top(); r.setTop(0); }
        r.setRight(std::min(r.right(), in.w - 1));
        r.setBottom(std::min(r.bottom(), in.h - 1));
    }
    const int rw = r.width(), rh = r.height();
    if (rw < 1 || rh < 1) return;
    const int srcW = (sx > 0 || r.right() == in.w - 1) ? rw : pic.width();
    const int srcH = (sy > 0 || r.bottom() == in.h - 1) ? rh : pic.height();
    QImage p = pic.copy(sx, sy, srcW, srcH).convertToFormat(QImage::Format_RGB32);
    if (p.size() != QSize(rw, rh)) p = p.scaled(rw, rh);
    for (int y = 0; y < rh; ++y) {
        for (int x = 0; x < rw; ++x) {
            // A stretched picture larger than the face is cut at its edges, as the surface clips.
            if (!img.rect().contains(r.left() + x, r.top() + y)) continue;
            const Rgb px = FromQ(p.pixel(x, y));
            const Rgb bg = FromQ(img.pixel(r.left() + x, r.top() + y));
            Rgb out = px;
            if (key && px == *key) out = bg;
            else if (opacity != 1.0) out = BlendPixel(bg, px, opacity);
            img.setPixel(r.left() + x, r.top() + y, qRgb(out.r, out.g, out.b));
        }
    }
}

void DrawCaption(QImage& img, const FaceInput& in, const QRect& r, const Rgb& colour)
{
    if (in.caption.isEmpty()) return;
    QPainter p(&img);
    p.setFont(in.font);
    p.setPen(QColor(colour.r, colour.g, colour.b));
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::TextDontClip,
               in.caption);
}

// The light and dark bands around the flat pressed face of the blue button.
void PressedBands(paint::Raster& r, const Rgb& p, int w, int h)
{
    const std::uint32_t b1 = V(ShadeColor(p, -0.05f)), b2 = V(ShadeColor(p, -0.03f));
    const std::uint32_t b3 = V(ShadeColor(p, 0.02f)), b4 = V(ShadeColor(p, 0.03f));
    r.EdgeLine(2, 1, w - 3, 1, b1);
    r.EdgeLine(1, 2, 1, h - 3, b1);
    r.EdgeLine(2, 2, w - 3, 2, b2);
    r.EdgeLine(2, 3, 2, h - 4, b2);
    r.EdgeLine(2, h - 3, w - 3, h - 3, b3);
    r.EdgeLine(w - 3, 3, w - 3, h - 3, b3);
    r.EdgeLine(2, h - 2, w - 3, h - 2, b4);
    r.EdgeLine(w - 2, 2, w - 2, h - 4, b4);
}

// The rings lighten towards plain white, whatever light end the face gradient was given.
constexpr Rgb kWhite{255, 255, 255};

void HotRing(paint::Raster& r, const Colors& c, int w, int h)
{
    const Rgb l = BlendColor(c.hot, kWhite, 0.5f);
    const Rgb d = ShadeColor(c.hot, -0.02f);
    const Rgb l2 = ShadeColor(l, -0.05f);
    r.EdgeLine(1, 1, w - 2, 1, V(l));
    r.Gradient(V(l), V(d), 50, 1, 2, 1, h - 3);
    r.Gradient(V(l), V(d), 50, w - 2, 2, w - 2, h - 3);
    r.EdgeLine(2, 2, w - 3, 2, V(l2));
    r.Gradient(V(l2), V(c.hot), 50, 2, 2, 2, h - 3);
    r.Gradient(V(l2), V(c.hot), 50, w - 3, 2, w - 3, h - 3);
    r.EdgeLine(2, h - 3, w - 3, h - 3, V(c.hot));
    r.EdgeLine(1, h - 2, w - 2, h - 2, V(ShadeColor(c.hot, -0.05f)));
}

// The blue button's sides run over two columns; the silver one's over one, inside its white frame.
void FocusRing(paint::Raster& r, const Colors& c, int w, int h, Style style)
{
    const Rgb l = BlendColor(c.focus, kWhite, 0.4f);
    r.EdgeLine(1, 1, w - 2, 1, V(ShadeColor(l, 0.05f)));
    r.EdgeLine(2, 2, w - 3, 2, V(l));
    r.EdgeLine(2, h - 3, w - 3, h - 3, V(c.focus));
    r.EdgeLine(1, h - 2, w - 2, h - 2, V(ShadeColor(c.focus, -0.02f)));
    const int inner = style == Style::Blue ? 1 : 0;
    r.Gradient(V(l), V(c.focus), 50, 1, 2, 1 + inner, h - 3);
    r.Gradient(V(l), V(c.focus), 50, w - 2 - inner, 2, w - 2, h - 3);
}

} // namespace

Rgb BlendPixel(const Rgb& bg, const Rgb& pic, double opacity)
{
    auto one = [opacity](int b, int p) { return std::clamp(paint::RoundHalfEven(b + opacity * (p - b)), 0, 255); };
    return {one(bg.r, pic.r), one(bg.g, pic.g), one(bg.b, pic.b)};
}

Colors DeriveColors(std::uint32_t backColor, std::uint32_t foreColor, std::uint32_t maskColor, float pressedShade)
{
    Colors c;
    c.face = paint::SplitRgb(paint::OleToRgb(backColor));
    c.faceDark = ShadeColor(c.face, pressedShade);
    c.focus = {137, 173, 228};
    c.text = paint::SplitRgb(paint::OleToRgb(foreColor));
    c.light = {255, 255, 255};
    c.disabledFace = BlendColor(c.face, c.light, 0.8f);
    c.disabledText = BlendColor(c.text, c.light, 0.6f);
    c.hot = {248, 179, 48};
    c.mask = paint::SplitRgb(paint::OleToRgb(maskColor));
    return c;
}

Layout LayoutFace(int w, int h, QSize text, bool hasCaption, QSize picture, int a)
{
    Layout l;
    const int tw = hasCaption ? text.width() : 0, th = hasCaption ? text.height() : 0;
    l.caption = QRect((w - tw) / 2, (h - th) / 2, tw, th);
    if (picture.isEmpty()) return l;
    const int pw = picture.width(), ph = picture.height();
    QRect& c = l.caption;
    int px = (w - pw) / 2, py = (h - ph) / 2;
    if (a >= 3 && a <= 6) c.moveLeft(0);
    if (a == 1 || a == 2 || a == 7 || a == 8) c.moveTop(0);
    switch (a) {
    case 0: break;
    case 1:
        py = h - ph - 4;
        if (hasCaption) {
            c.moveBottom(py - 1);
            if (c.top() - 4 > 1) c.translate(0, -(c.top() - 4) / 2);
        }
        break;
    case 2:
        if (!hasCaption) break;
        py = th;
        {
            const int d = (h - th - ph) / 2;
            py += d;
            c.translate(0, d);
        }
        break;
    case 3:
        px = 4;
        if (hasCaption) {
            c.moveLeft(4 + pw + 2);
            const int f = w - 4 - (c.right() + 1);
            if (f > 1) c.translate(f / 2, 0);
        }
        break;
    case 4:
        if (!hasCaption) break;
        px = 0;
        c.moveLeft(pw + 2);
        {
            const int d = (w - pw - 2 - tw) / 2;
            px += d;
            c.translate(d, 0);
        }
        break;
    case 5:
        px = w - pw - 4;
        if (hasCaption) {
            c.moveRight(px - 2 - 1);
            const int e = c.left() - 4;
            if (e > 1) c.translate(-e / 2, 0);
        }
        break;
    case 6:
        if (!hasCaption) break;
        px = tw + 2;
        c.moveLeft(0);
        {
            const int d = (w - tw - 2 - pw) / 2;
            px += d;
            c.translate(d, 0);
        }
        break;
    case 7:
        py = 4;
        if (hasCaption) {
            c.moveTop(4 + ph);
            const int f = h - (c.bottom() + 1) - 4;
            if (f > 1) c.translate(0, f / 2);
        }
        break;
    case 8:
        if (!hasCaption) break;
        py = 0;
        c.moveTop(ph);
        {
            const int d = (h - ph - th) / 2;
            py += d;
            c.translate(0, d);
        }
        break;
    default:
        px = py = 0;
        break;
    }
    l.picture = QRect(px, py, pw, ph);
    return l;
}

Layout LayoutFace(const FaceInput& in)
{
    QSize text;
    if (!in.caption.isEmpty())
        text = QFontMetrics(in.font)
                   .boundingRect(QRect(0, 0, in.w, in.h), Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                                 in.caption)
                   .size();
    const QSize picture = in.pictureNormal.isNull() ? QSize() : in.pictureSize;
    Layout l = LayoutFace(in.w, in.h, text, !in.caption.isEmpty(), picture, in.pictureAlignment);
    if (in.caption.isEmpty()) l.caption = QRect(in.w / 2, in.h / 2, 0, 0);
    return l;
}

paint::Region FaceRegion(int w, int h, int shape)
{
    paint::Region r = paint::Region::RoundRect(w, h, 0, 0, w + 1, h + 1, 5, 5);
    const int c = paint::RoundHalfEven(w / 2.0);
    if (shape == 1 || shape == 3) r.Add(paint::Region::Rect(w, h, 0, 0, c, h + 1));
    if (shape == 2 || shape == 3) r.Add(paint::Region::Rect(w, h, c, 0, w + 1, h + 1));
    return r;
}

QImage PaintFace(const FaceInput& in)
{
    const int w = std::max(in.w, 1), h = std::max(in.h, 1);
    QImage img = controls::NewFaceImage(w, h);
    const Colors& c = in.colors;
    const int st = in.state;
    const bool blue = in.style == Style::Blue;
    const int f = (in.checkBoxMode && in.value && in.enabled && st == Pressed) ? Normal : st;
    const Layout layout = LayoutFace(in);
    {
        paint::Raster r = controls::RasterOver(img);
        if (f == Pressed && blue) {
            r.Fill(V(c.faceDark));
            PressedBands(r, c.faceDark, w, h);
        } else if (f == Pressed) {
            r.Gradient(V(c.faceDark), V(c.light), 80, 0, 0, -1, -1);
        } else if (f == Disabled) {
            r.Fill(V(c.disabledFace));
        } else if (f != Normal && f != Hot) {
            // A state outside the four (a damaged stored value) paints no face.
        } else if (in.value) {
            r.Gradient(V(ShadeColor(c.face, -0.1f)), V(c.light), 50, 0, 0, -1, -1);
        } else {
            r.Gradient(V(c.light), V(c.face), 50, 0, 0, -1, -1);
        }
    }

    Rgb border;
    if (st == Disabled) {
        DrawPicture(img, in, in.pictureNormal, layout.picture, 0.2);
        DrawCaption(img, in, layout.caption, c.disabledText);
        border = c.disabledText;
    } else {
        QImage pic = in.pictureNormal;
        if (!pic.isNull()) {
            if (!in.pictureHot.isNull() && st == Hot) pic = in.pictureHot;
            else if (st == Pressed || in.value) {
                const QImage& alt = !in.pictureDown.isNull() ? in.pictureDown : in.pictureHot;
                if (!alt.isNull()) pic = alt;
            }
        }
        DrawPicture(img, in, pic, layout.picture, in.opacity);
        DrawCaption(img, in, layout.caption, c.text);
        paint::Raster r = controls::RasterOver(img);
        const bool hot = (f != Pressed && in.mouseHeld && !in.mouseOver) || st == Hot;
        const bool focusRing = in.formActive && st != Pressed && (in.hasFocus || in.showDefault) && !in.value;
        if (!hot) {
            if (!blue) {
                if (in.formActive && in.hasFocus && st != Pressed && !in.value) r.FrameRect(2, 1, w - 2, h, V(c.light));
                else r.FrameRect(1, 1, w - 1, h, V(c.light));
            }
            if (focusRing) FocusRing(r, c, w, h, in.style);
        } else if (in.value) {
            if (!blue) r.FrameRect(1, 1, w - 1, h, V(c.light));
        } else {
            HotRing(r, c, w, h);
        }
        border = BlendColor(c.focus, Rgb{0, 0, 0}, 0.5f);
    }
    paint::Raster r = controls::RasterOver(img);
    r.FrameRect(0, 0, w, h, V(border));
    if (in.buttonShape != 1 && in.buttonShape != 3) {
        r.SetPixel(1, 1, V(border));
        r.SetPixel(1, h - 2, V(border));
    }
    if (in.buttonShape != 2 && in.buttonShape != 3) {
        r.SetPixel(w - 2, 1, V(border));
        r.SetPixel(w - 2, h - 2, V(border));
    }
    r.ClipTo(FaceRegion(w, h, in.buttonShape));
    return img;
}

} // namespace qz::button
