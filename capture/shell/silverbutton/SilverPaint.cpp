#include "capture/shell/silverbutton/SilverPaint.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace qz::silver {
namespace {

QRgb ToQ(const Rgb& c) { return qRgb(c.r, c.g, c.b); }
Rgb FromQ(QRgb c) { return {qRed(c), qGreen(c), qBlue(c)}; }

class Surface {
public:
    explicit Surface(QImage& img) : img_(img) {}
    void Pixel(int x, int y, const Rgb& c)
    {
        if (x >= 0 && y >= 0 && x < img_.width() && y < img_.height()) img_.setPixel(x, y, ToQ(c));
    }
    // Horizontal and vertical lines include both given end points.
    void Line(const Rgb& c, int x1, int y1, int x2, int y2)
    {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) Pixel(x, y, c);
    }
    // Outline with the right edge at x2 - 1 and the bottom edge at y2 - 1.
    void Frame(const Rgb& c, int x1, int y1, int x2, int y2)
    {
        Line(c, x1, y1, x2 - 1, y1);
        Line(c, x1, y2 - 1, x2 - 1, y2 - 1);
        Line(c, x1, y1, x1, y2 - 1);
        Line(c, x2 - 1, y1, x2 - 1, y2 - 1);
    }
    void Ramp(const Rgb& c1, const Rgb& c2, int percent, int x1, int y1, int x2, int y2)
    {
        if (x2 == -1) x2 = img_.width() - 1;
        if (y2 == -1) y2 = img_.height() - 1;
        x2 = std::max(x2, x1);
        const RampRows rows = GradientRows(c1, c2, percent, y1, y2);
        for (std::size_t i = 0; i < rows.rows.size(); ++i) Line(rows.rows[i], x1, y1 + static_cast<int>(i), x2, y1 + static_cast<int>(i));
    }
    void Fill(const Rgb& c) { img_.fill(ToQ(c)); }

private:
    QImage& img_;
};

void DrawPicture(QImage& img, const FaceInput& in, const QImage& pic, QRect r, double opacity)
{
    if (pic.isNull()) return;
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
            const Rgb px = FromQ(p.pixel(x, y));
            const Rgb bg = FromQ(img.pixel(r.left() + x, r.top() + y));
            Rgb out = px;
            if (in.useMask && px == in.colors.mask) out = bg;
            else if (opacity != 1.0) out = BlendPixel(bg, px, opacity);
            img.setPixel(r.left() + x, r.top() + y, ToQ(out));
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

// Pixels the rounded window region (corner ellipses 5 x 5) leaves out.
void CutCorners(QImage& img, int shape)
{
    const int w = img.width(), h = img.height();
    auto cut = [&](int cx, int cy, int dx, int dy) {
        for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}}) {
            const int px = cx + dx * x, py = cy + dy * y;
            if (px >= 0 && py >= 0 && px < w && py < h) img.setPixel(px, py, qRgba(0, 0, 0, 0));
        }
    };
    if (shape != 1 && shape != 3) {
        cut(0, 0, 1, 1);
        cut(0, h - 1, 1, -1);
    }
    if (shape != 2 && shape != 3) {
        cut(w - 1, 0, -1, 1);
        cut(w - 1, h - 1, -1, -1);
    }
}

} // namespace

Layout LayoutFace(const FaceInput& in)
{
    const int w = in.w, h = in.h;
    Layout l;
    int tw = 0, th = 0;
    if (!in.caption.isEmpty()) {
        const QRect b = QFontMetrics(in.font).boundingRect(QRect(0, 0, w, h),
                                                           Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                                                           in.caption);
        tw = b.width();
        th = b.height();
        l.caption = QRect((w - tw) / 2, (h - th) / 2, tw, th);
    } else {
        l.caption = QRect(w / 2, h / 2, 0, 0);
    }
    if (in.pictureNormal.isNull()) return l;
    const int pw = in.pictureSize.width(), ph = in.pictureSize.height();
    const bool hasCaption = !in.caption.isEmpty();
    QRect& c = l.caption;
    int px = (w - pw) / 2, py = (h - ph) / 2;
    const int a = in.pictureAlignment;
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

QImage PaintFace(const FaceInput& in)
{
    QImage img(std::max(in.w, 1), std::max(in.h, 1), QImage::Format_ARGB32);
    img.fill(qRgba(0, 0, 0, 0));
    Surface s(img);
    const Colors& c = in.colors;
    const int w = in.w, h = in.h;
    const int st = in.state;
    const int f = (in.checkBoxMode && in.value && in.enabled && st == Pressed) ? Normal : st;
    const Layout layout = LayoutFace(in);

    if (f == Pressed) s.Ramp(c.faceDark, c.light, 80, 0, 0, -1, -1);
    else if (f == Disabled) s.Fill(c.disabledFace);
    else if ((f == Normal || f == Hot) && in.value) s.Ramp(ShadeColor(c.face, -0.1f), c.light, 50, 0, 0, -1, -1);
    else if (f == Normal || f == Hot) s.Ramp(c.light, c.face, 50, 0, 0, -1, -1);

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
        if ((f == Pressed || !in.mouseHeld || in.mouseOver) && st != Hot) {
            if (in.formActive && in.hasFocus && st != Pressed && !in.value) s.Frame(c.light, 2, 1, w - 2, h);
            else s.Frame(c.light, 1, 1, w - 1, h);
            if (in.formActive && st != Pressed && (in.hasFocus || in.showDefault) && !in.value) {
                const Rgb l = BlendColor(c.focus, c.light, 0.4f);
                s.Line(ShadeColor(l, 0.05f), 1, 1, w - 2, 1);
                s.Line(l, 2, 2, w - 3, 2);
                s.Line(c.focus, 2, h - 3, w - 3, h - 3);
                s.Line(ShadeColor(c.focus, -0.02f), 1, h - 2, w - 2, h - 2);
                s.Ramp(l, c.focus, 50, 1, 2, 1, h - 3);
                s.Ramp(l, c.focus, 50, w - 2, 2, w - 2, h - 3);
            }
        } else if (in.value) {
            s.Frame(c.light, 1, 1, w - 1, h);
        } else {
            const Rgb l = BlendColor(c.hot, c.light, 0.5f);
            const Rgb d = ShadeColor(c.hot, -0.02f);
            const Rgb l2 = ShadeColor(l, -0.05f);
            s.Line(l, 1, 1, w - 2, 1);
            s.Ramp(l, d, 50, 1, 2, 1, h - 3);
            s.Ramp(l, d, 50, w - 2, 2, w - 2, h - 3);
            s.Line(l2, 2, 2, w - 3, 2);
            s.Ramp(l2, c.hot, 50, 2, 2, 2, h - 3);
            s.Ramp(l2, c.hot, 50, w - 3, 2, w - 3, h - 3);
            s.Line(c.hot, 2, h - 3, w - 3, h - 3);
            s.Line(ShadeColor(c.hot, -0.05f), 1, h - 2, w - 2, h - 2);
        }
        border = BlendColor(c.focus, Rgb{0, 0, 0}, 0.5f);
    }
    s.Frame(border, 0, 0, w, h);
    if (in.buttonShape != 1 && in.buttonShape != 3) {
        s.Pixel(1, 1, border);
        s.Pixel(1, h - 2, border);
    }
    if (in.buttonShape != 2 && in.buttonShape != 3) {
        s.Pixel(w - 2, 1, border);
        s.Pixel(w - 2, h - 2, border);
    }
    CutCorners(img, in.buttonShape);
    return img;
}

} // namespace qz::silver
